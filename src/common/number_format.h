#pragma once

#include <QChar>
#include <QString>

namespace zvr {

// The general number format: the shortest plain decimal text of the value, from at most 15
// significant digits (0.1 + 0.2 gives "0.3"). Never an exponent, no trailing zeros after the
// separator and no trailing separator; "-" for negatives, "0" for zero and -0. 1200 -> "1200",
// 1.5 -> "1.5" (or "1,5" with a "," separator), 0.001 -> "0.001", 1e20 -> "100000000000000000000".
// NaN and infinities, which no valid input produces, give "NaN", "Inf" and "-Inf".
QString FormatGeneral(double value, QChar decimalSeparator = QLatin1Char('.'));

} // namespace zvr
