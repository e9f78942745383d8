#include "pid/step_figures.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace zvr {

namespace {

// Time at which the response first reaches `level` going in the step's direction.
std::optional<double> firstCrossing(const std::vector<QPointF>& s, double level, double sign) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (sign * (s[i].y() - level) >= 0.0) {
            if (i == 0)
                return s[0].x();
            const QPointF a = s[i - 1];
            const QPointF b = s[i];
            const double dy = b.y() - a.y();
            if (dy == 0.0)
                return b.x();
            return a.x() + (level - a.y()) / dy * (b.x() - a.x());
        }
    }
    return std::nullopt;
}

} // namespace

double ReadingResolution(const std::vector<QPointF>& samples) {
    std::vector<double> values;
    values.reserve(samples.size());
    for (const QPointF& p : samples)
        values.push_back(p.y());
    std::sort(values.begin(), values.end());
    double smallest = 0.0;
    for (std::size_t i = 1; i < values.size(); ++i) {
        const double d = values[i] - values[i - 1];
        // Differences below this are rounding of the scaling, not a step of the reading.
        if (d > 1e-9 * std::max(1.0, std::abs(values[i])) && (smallest == 0.0 || d < smallest))
            smallest = d;
    }
    return smallest;
}

StepFigures ComputeStepFigures(const std::vector<QPointF>& samples, double stepTime, double initial,
                               double target, double resolution) {
    StepFigures f;
    std::vector<QPointF> s;
    for (const QPointF& p : samples)
        if (p.x() >= stepTime)
            s.push_back(p);
    if (s.size() < 3)
        return f;

    const std::size_t tail = std::max<std::size_t>(1, s.size() / 10);
    double sum = 0.0;
    for (std::size_t i = s.size() - tail; i < s.size(); ++i)
        sum += s[i].y();
    f.finalValue = sum / double(tail);
    f.finalError = target - f.finalValue;
    f.samplePeriod = (s.back().x() - s.front().x()) / double(s.size() - 1);

    const double change = f.finalValue - initial;
    const double scale = std::max({std::abs(initial), std::abs(target), 1e-12});
    if (std::abs(change) < 1e-6 * scale)
        return f;
    const double sign = change > 0 ? 1.0 : -1.0;

    const auto t10 = firstCrossing(s, initial + 0.1 * change, sign);
    const auto t90 = firstCrossing(s, initial + 0.9 * change, sign);
    if (t10 && t90)
        f.riseTime = *t90 - *t10;

    double peak = s.front().y();
    for (const QPointF& p : s)
        if (sign * (p.y() - peak) > 0)
            peak = p.y();
    f.overshootPercent = std::max(0.0, sign * (peak - f.finalValue) / std::abs(change) * 100.0);

    // A reading one count from the final value is inside a band of one count, whichever way the
    // decimal counts round in binary (122.5 - 122.4 can come out a hair above 0.1).
    const double band = std::max(0.02 * std::abs(change), resolution) * (1.0 + 1e-9);
    f.settled = std::abs(s.back().y() - f.finalValue) <= band;
    f.settlingTime = 0.0;
    for (std::size_t i = s.size(); i-- > 0;) {
        if (std::abs(s[i].y() - f.finalValue) > band) {
            f.settlingTime = (i + 1 < s.size() ? s[i + 1].x() : s[i].x()) - stepTime;
            break;
        }
    }
    f.valid = t10 && t90;
    return f;
}

} // namespace zvr
