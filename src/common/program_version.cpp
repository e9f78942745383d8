/*
 * Builds the program's version texts from build-supplied macros. Each part is zero-padded to a
 * fixed width and the parts are joined with dots.
 */
#include "common/program_version.h"

// The build passes these from the project version; the fallbacks keep a stray build compiling.
#ifndef ZVR_VERSION_MAJOR
#define ZVR_VERSION_MAJOR 0
#endif
#ifndef ZVR_VERSION_MINOR
#define ZVR_VERSION_MINOR 0
#endif
#ifndef ZVR_VERSION_REVISION
#define ZVR_VERSION_REVISION 0
#endif
#ifndef ZVR_VERSION_BUILD
#define ZVR_VERSION_BUILD 5
#endif

namespace zvr {

namespace {
QString padded(int value, int width) {
    // Pads with leading zeros up to width but never cuts, so 7 at width 2 gives "07" and 123 gives
    // "123".
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}
} // namespace

QString VersionMajor() {
    return padded(ZVR_VERSION_MAJOR, 1);
}
QString VersionMinor() {
    return padded(ZVR_VERSION_MINOR, 2);
}
QString VersionRevision() {
    return padded(ZVR_VERSION_REVISION, 2);
}
QString VersionBuild() {
    return padded(ZVR_VERSION_BUILD, 2);
}

QString ShortProgramVersion() {
    return VersionMajor() + QLatin1Char('.') + VersionMinor() + QLatin1Char('.') +
           VersionRevision();
}

QString FullProgramVersion() {
    // With the fallback values this gives "0.00.00.05.00"; the last ".00" is fixed text.
    return ShortProgramVersion() + QLatin1Char('.') + VersionBuild() + QStringLiteral(".00");
}

} // namespace zvr
