#include "common/rounding.h"

#include <cmath>
#include <limits>

namespace zvr {

namespace {

template <typename Int> std::optional<Int> roundInto(double v) {
    const double r = RoundHalfEven(v);
    // Comparing in double is exact here: both ends of a 16- or 32-bit type are doubles.
    if (!std::isfinite(r) || r < double(std::numeric_limits<Int>::min()) ||
        r > double(std::numeric_limits<Int>::max()))
        return std::nullopt;
    return static_cast<Int>(r);
}

} // namespace

double RoundHalfEven(double v) {
    if (!std::isfinite(v))
        return v;
    // Done by hand rather than with nearbyint so the result does not hang on the floating-point
    // environment's rounding mode. v - floor(v) is exact for every double.
    const double down = std::floor(v);
    const double diff = v - down;
    if (diff < 0.5)
        return down;
    if (diff > 0.5)
        return down + 1.0;
    return std::fmod(down, 2.0) == 0.0 ? down : down + 1.0;
}

std::optional<qint32> RoundHalfEvenToInt32(double v) {
    return roundInto<qint32>(v);
}

std::optional<qint16> RoundHalfEvenToInt16(double v) {
    return roundInto<qint16>(v);
}

qint32 RoundHalfEvenClamped32(double v) {
    if (std::isnan(v))
        return 0;
    const double r = RoundHalfEven(v);
    if (r <= double(std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    if (r >= double(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    return static_cast<qint32>(r);
}

} // namespace zvr
