/*
 * Keeps the folder of the last chosen file in the per-user registry store and turns a command's
 * requested folder or name into a path a dialog can open. It falls back to the documents or home
 * folder when the stored one is gone.
 */
#include "common/dialog_folder.h"

#include "common/cls_registry.h"
#include "common/window_position.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace zvr {

namespace {

const QString kFilesKey = kRegistryKey + QStringLiteral("\\Files");
const QString kLastFolder = QStringLiteral("LastFolder");

bool isFolder(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isDir();
}

} // namespace

QString DialogStartFolder() {
    const QString last =
        clsRegistry().LoadValue(kFilesKey, kLastFolder, QString(), kRegistryHive).toString();
    if (isFolder(last))
        return last;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (isFolder(documents))
        return documents;
    return QDir::homePath();
}

QString DialogDirectory(const QString& requested) {
    if (requested.isEmpty())
        return DialogStartFolder();
    if (QDir::isRelativePath(requested))
        return QDir(DialogStartFolder()).filePath(requested);
    return requested;
}

void RememberDialogFolder(const QString& chosenPath) {
    if (chosenPath.isEmpty())
        return;
    const QString folder = QFileInfo(chosenPath).absolutePath();
    // A QString with asNumber false, so it is stored as text.
    clsRegistry().SaveValue(kFilesKey, kLastFolder, QDir::toNativeSeparators(folder), kRegistryHive,
                            false);
}

} // namespace zvr
