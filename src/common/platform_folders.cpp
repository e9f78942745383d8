/*
 * Works out the folders the program reads and writes, and checks whether a path is an existing
 * file. Each folder comes back with native separators and one trailing separator. The
 * ZVR100_COMMON_APPDATA environment variable wins over the system's shared data folder. When no
 * folder is found, callers get the separator alone.
 */
#include "common/platform_folders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include <windows.h>

#include <shlobj.h>
#endif

namespace zvr {

namespace {

QString systemCommonAppData() {
#ifdef Q_OS_WIN
    // On Windows the shell fills a MAX_PATH buffer; a failed call gives an empty text, which
    // withTrailingSeparator turns into the separator alone.
    wchar_t buffer[MAX_PATH] = {};
    if (SUCCEEDED(
            SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buffer)))
        return QString::fromWCharArray(buffer);
    return {};
#else
    const QStringList locations =
        QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    // An empty list of locations gives an empty text rather than indexing an empty list.
    return locations.isEmpty() ? QString() : locations.first();
#endif
}

QString withTrailingSeparator(const QString& folder) {
    const QString separator = QString(QDir::separator());
    if (folder.isEmpty())
        return separator;
    // Separators are converted before the ending is checked, so "C:/data" becomes "C:\data\"
    // without a mixed ending.
    QString path = QDir::toNativeSeparators(folder);
    if (!path.endsWith(separator))
        path += separator;
    return path;
}

} // namespace

QString CommonAppDataFolder() {
    const QString configured = qEnvironmentVariable("ZVR100_COMMON_APPDATA");
    return withTrailingSeparator(configured.isEmpty() ? systemCommonAppData() : configured);
}

QString UserDataFolder() {
    return withTrailingSeparator(
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
}

QString GetSpecialFolder(int folderId) {
    if (folderId == kCommonAppDataFolderId)
        return CommonAppDataFolder();
    return QString(QDir::separator());
}

bool FileExists(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isFile();
}

} // namespace zvr
