#pragma once

#include <QString>

#include <array>

namespace zvr {

// The spike filter's memory, shared by the metering poll ("MT", fields 1..21) and the
// step-response acquisition ("AN", fields 0..4). It starts at zero and is never reset, so the
// first real reading after start is held back one poll like any other jump.
class ReadingHistory {
public:
    // The value to show for a raw reading: the reading itself when it lies within a factor of two
    // of one of the two previous readings of its slot, else the previous reading. "MT" compares
    // magnitudes, "AN" signed values. The history shifts either way. An unknown kind or an index
    // outside its range passes the value through and remembers nothing.
    double RejectSpike(double value, int index, const QString& kind);

private:
    struct Slot {
        double h0 = 0.0;
        double h1 = 0.0;
    };
    std::array<Slot, 21> metering_{};
    std::array<Slot, 5> analysis_{};
};

} // namespace zvr
