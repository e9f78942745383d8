#pragma once

#include <QString>

namespace zvr {

// Which embedded software loader an upload runs. The maker's loader lives where the package
// never writes (an upgrade or a removal leaves it alone); the stand-in that comes with the
// program only knows the simulated unit, so it is chosen only for the built-in one.
struct LoaderChoice {
    enum class Kind {
        Maker,   // the maker's loader, found at MakerLoaderPath()
        StandIn, // the stand-in beside the program, for the simulated unit
        Missing, // a real unit and no maker's loader: the upload must not start
    };
    Kind kind = Kind::Missing;
    QString path; // the program to run (empty when Missing)

    bool usable() const { return kind != Kind::Missing; }
    // One line for the person: which loader will run, or where the maker's one belongs.
    QString describe() const;
};

// Where the maker's loader goes: $ZVR100_LOADER when set; otherwise
// /usr/local/libexec/veltrix-zvr100/EmbeddedProgramLoader (Unix) or the common application-data
// folder's "Orvane Duziduza/ZVR-100/EmbeddedProgramLoader.exe" (Windows).
QString MakerLoaderPath();
// The stand-in installed beside the program.
QString StandInLoaderPath();
// The loader for an upload over devicePath; simulatedDevice is the built-in simulated unit's
// device (empty when none runs).
LoaderChoice ChooseLoader(const QString& devicePath, const QString& simulatedDevice);

} // namespace zvr
