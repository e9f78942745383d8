#pragma once

#include <QString>

namespace zvr {

// The program's own version texts, taken from the build's project version.
QString VersionMajor();    // "0"
QString VersionMinor();    // "00"
QString VersionRevision(); // "00"
QString VersionBuild();    // "05"

// "x.xx.xx": major, minor and revision.
QString ShortProgramVersion();
// The short version, the build and ".00": "x.xx.xx.05.00".
QString FullProgramVersion();

} // namespace zvr
