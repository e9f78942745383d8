/*
 * Chooses the value to show for each raw reading by comparing it with the two readings remembered
 * for its slot, then shifting the newest reading into that history.
 */
#include "screens/reading_history.h"

#include <algorithm>
#include <cmath>

namespace zvr {

namespace {

// Example: h = 10 accepts 5..20; h = -10 gives bounds -5 and -20, so -20..-5 is accepted; h = 0
// accepts only 0.
bool within(double v, double h) {
    const double low = 0.5 * h;
    const double high = 2.0 * h;
    // For a negative h (signed "AN" values) the bounds swap.
    return v >= std::min(low, high) && v <= std::max(low, high);
}

} // namespace

double ReadingHistory::RejectSpike(double value, int index, const QString& kind) {
    Slot* slot = nullptr;
    bool accepted = false;
    if (kind == QLatin1String("MT") && index >= 1 && index <= int(metering_.size())) {
        slot = &metering_[std::size_t(index - 1)];
        const double m = std::abs(value);
        accepted = within(m, std::abs(slot->h0)) || within(m, std::abs(slot->h1));
    } else if (kind == QLatin1String("AN") && index >= 0 && index < int(analysis_.size())) {
        slot = &analysis_[std::size_t(index)];
        accepted = within(value, slot->h0) || within(value, slot->h1);
    } else {
        return value;
    }
    // The history takes the raw value even when it is rejected, so a lasting jump shows on the
    // next poll: 100, 100, then 300 shows 100, and a second 300 is accepted.
    const double shown = accepted ? value : slot->h0;
    slot->h1 = slot->h0;
    slot->h0 = value;
    return shown;
}

} // namespace zvr
