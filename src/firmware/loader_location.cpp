#include "firmware/loader_location.h"

#include "common/platform_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace zvr {

namespace {

const char* const kLoaderVariable = "ZVR100_LOADER";

#ifdef Q_OS_WIN
const QString kLoaderName = QStringLiteral("EmbeddedProgramLoader.exe");
#else
const QString kLoaderName = QStringLiteral("EmbeddedProgramLoader");
#endif

// A folder or a non-executable file at the path does not count, so ChooseLoader falls through to
// its other cases.
bool isProgram(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

} // namespace

QString LoaderChoice::describe() const {
    switch (kind) {
    case Kind::Maker:
        return QStringLiteral("Loader: %1").arg(QDir::toNativeSeparators(path));
    case Kind::StandIn:
        return QStringLiteral("Loader: the stand-in for the simulated unit (%1)")
            .arg(QDir::toNativeSeparators(path));
    case Kind::Missing:
        break;
    }
    // The Missing text names the maker's path as it is worked out now, so a changed environment
    // variable shows here.
    return QStringLiteral("No loader: put the maker's EmbeddedProgramLoader at %1")
        .arg(QDir::toNativeSeparators(MakerLoaderPath()));
}

QString MakerLoaderPath() {
    // A value of only spaces trims to empty and falls back to the fixed folder. A non-empty value
    // is returned without checking that a file is there.
    const QString fromEnvironment = qEnvironmentVariable(kLoaderVariable).trimmed();
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
#ifdef Q_OS_WIN
    return CommonAppDataFolder() + QStringLiteral("Orvane Duziduza/ZVR-100/") + kLoaderName;
#else
    return QStringLiteral("/usr/local/libexec/veltrix-zvr100/") + kLoaderName;
#endif
}

QString StandInLoaderPath() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(kLoaderName);
}

LoaderChoice ChooseLoader(const QString& devicePath, const QString& simulatedDevice) {
    const QString maker = MakerLoaderPath();
    if (isProgram(maker))
        return {LoaderChoice::Kind::Maker, maker};
    if (!simulatedDevice.isEmpty() && devicePath == simulatedDevice)
        return {LoaderChoice::Kind::StandIn, StandInLoaderPath()};
    return {};
}

} // namespace zvr
