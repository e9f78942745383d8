#pragma once

#include <QtGlobal>

namespace zvr::bench {

struct SoakOptions {
    // 8 simulated hours in about 19 wall minutes.
    static constexpr double kDefaultScale = 0.04;
    double hours = 8;             // simulated hours
    double scale = kDefaultScale; // wall seconds per simulated second
    quint32 seed = 100;           // the faults' random sequence
};

// The long run: metering, trends, fast-capture step tests and setting edits against an
// in-process simulated unit that misbehaves at random, with hang-ups and reconnects. Prints its
// figures on standard output and a progress line on standard error; returns the exit code.
int RunSoak(const SoakOptions& options);

} // namespace zvr::bench
