#pragma once

#include <QtGlobal>

#include <optional>

namespace zvr {

// Nearest integer, halves to even (12.5 -> 12, 13.5 -> 14, -2.5 -> -2), as the unit's values are
// converted before they are stored or sent.
//
// Use the optional forms wherever a value that does not fit must not be stored or sent: they
// give std::nullopt for NaN, infinity and anything outside the target type, so the caller decides.
// Use RoundHalfEvenClamped32 only where some value is needed anyway (a display, a computed limit):
// it saturates at the type's ends and gives 0 for NaN.
std::optional<qint32> RoundHalfEvenToInt32(double v);
std::optional<qint16> RoundHalfEvenToInt16(double v);
qint32 RoundHalfEvenClamped32(double v);

// The rounding itself, kept in double: nearest integral value, halves to even. NaN and infinity
// come back unchanged.
double RoundHalfEven(double v);

} // namespace zvr
