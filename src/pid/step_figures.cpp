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

std::vector<QPointF> UninterruptedRun(const std::vector<QPointF>& samples, double stepTime) {
    std::vector<QPointF> s;
    for (const QPointF& p : samples)
        if (p.x() >= stepTime)
            s.push_back(p);
    if (s.size() < 2)
        return s;
    std::vector<double> gaps;
    gaps.reserve(s.size() - 1);
    for (std::size_t i = 1; i < s.size(); ++i)
        gaps.push_back(s[i].x() - s[i - 1].x());
    std::nth_element(gaps.begin(), gaps.begin() + std::ptrdiff_t(gaps.size() / 2), gaps.end());
    const double limit = std::max(kGapPeriods * gaps[gaps.size() / 2], kMinGapSeconds);
    for (std::size_t i = 1; i < s.size(); ++i) {
        if (s[i].x() - s[i - 1].x() > limit) {
            s.resize(i);
            break;
        }
    }
    return s;
}

StepFigures ComputeStepFigures(const std::vector<QPointF>& samples, double stepTime, double initial,
                               double target, double resolution, double initialTime) {
    StepFigures f;
    const std::vector<QPointF> s = UninterruptedRun(samples, stepTime);
    f.samplesUsed = int(s.size());
    if (s.size() < 3)
        return f;

    f.samplePeriod = (s.back().x() - s.front().x()) / double(s.size() - 1);
    // The value "just before the step" must be a record of the same run: one taken minutes
    // earlier, before the screen was left, says nothing about where the step started from.
    if (std::isfinite(initialTime) &&
        s.front().x() - initialTime > kGapPeriods * f.samplePeriod + kStepPauseSeconds) {
        f.verdict = StepVerdict::Interrupted;
        return f;
    }

    const std::size_t tail = std::max<std::size_t>(1, s.size() / 10);
    double sum = 0.0;
    for (std::size_t i = s.size() - tail; i < s.size(); ++i)
        sum += s[i].y();
    f.finalValue = sum / double(tail);
    f.finalError = target - f.finalValue;

    const double change = f.finalValue - initial;
    const double scale = std::max({std::abs(initial), std::abs(target), 1e-12});
    if (std::abs(change) < 1e-6 * scale || std::abs(change) < resolution) {
        f.verdict = StepVerdict::NoChange;
        return f;
    }
    const double sign = change > 0 ? 1.0 : -1.0;

    const auto t10 = firstCrossing(s, initial + 0.1 * change, sign);
    const auto t90 = firstCrossing(s, initial + 0.9 * change, sign);
    if (t10 && t90)
        f.riseTime = *t90 - *t10;
    // Crossings interpolated between records that far apart are guesses, not measurements.
    f.riseResolved = f.riseTime >= 2.0 * f.samplePeriod;

    double peak = s.front().y();
    for (const QPointF& p : s)
        if (sign * (p.y() - peak) > 0)
            peak = p.y();
    f.overshootPercent = std::max(0.0, sign * (peak - f.finalValue) / std::abs(change) * 100.0);

    // One count of the readings off the final value is within the band, whatever the last bits
    // of the scaled values say.
    const double band = std::max(0.02 * std::abs(change), resolution) * (1.0 + 1e-9) +
                        1e-12 * std::abs(f.finalValue);
    f.settled = std::abs(s.back().y() - f.finalValue) <= band;
    f.settlingTime = 0.0;
    for (std::size_t i = s.size(); i-- > 0;) {
        if (std::abs(s[i].y() - f.finalValue) > band) {
            f.settlingTime = (i + 1 < s.size() ? s[i + 1].x() : s[i].x()) - stepTime;
            break;
        }
    }
    f.verdict = t10 && t90 ? StepVerdict::Valid : StepVerdict::NotReached;
    f.valid = f.verdict == StepVerdict::Valid;
    return f;
}

} // namespace zvr
