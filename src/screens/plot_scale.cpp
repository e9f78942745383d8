#include "screens/plot_scale.h"

#include <algorithm>
#include <cmath>

namespace zvr {

namespace {

// 1, 2, 2.5 (when quarters are taken) or 5 times a power of ten, the smallest not below x.
double niceStep(double x, AxisSteps steps) {
    const double p = std::pow(10.0, std::floor(std::log10(x)));
    for (const double m : {1.0, 2.0, 2.5, 5.0, 10.0})
        if ((m != 2.5 || steps == AxisSteps::WithQuarters) && m * p >= x * (1 - 1e-9))
            return m * p;
    return 10 * p;
}

} // namespace

AxisScale NiceAxisScale(double lo, double hi, double minSpan, int maxTicks, AxisSteps steps) {
    if (!std::isfinite(lo) || !std::isfinite(hi)) {
        lo = 0;
        hi = 1;
    }
    if (lo > hi)
        std::swap(lo, hi);
    maxTicks = std::max(2, maxTicks);
    // Never narrower than the caller's floor, nor than the doubles can show apart.
    const double floorSpan =
        std::max({minSpan, 1e-9 * std::max(std::abs(lo), std::abs(hi)), 1e-12});
    if (hi - lo < floorSpan) {
        const double mid = (lo + hi) / 2;
        lo = mid - floorSpan / 2;
        hi = mid + floorSpan / 2;
    }
    AxisScale a;
    a.step = niceStep((hi - lo) / (maxTicks - 1), steps);
    a.min = std::floor(lo / a.step + 1e-9) * a.step;
    a.max = std::ceil(hi / a.step - 1e-9) * a.step;
    // Rounding both ends out can need one tick more than asked; a coarser step then fits.
    while (std::lround((a.max - a.min) / a.step) + 1 > maxTicks) {
        a.step = niceStep(a.step * 1.01, steps);
        a.min = std::floor(lo / a.step + 1e-9) * a.step;
        a.max = std::ceil(hi / a.step - 1e-9) * a.step;
    }
    a.ticks = int(std::lround((a.max - a.min) / a.step)) + 1;
    // 2.5 needs one decimal more than its power of ten.
    const double e = std::log10(a.step);
    a.decimals = std::max(0, int(std::ceil(-e - 1e-9)));
    if (std::abs(std::round(a.step / std::pow(10.0, -a.decimals)) * std::pow(10.0, -a.decimals) -
                 a.step) > 1e-9 * a.step)
        ++a.decimals;
    return a;
}

} // namespace zvr
