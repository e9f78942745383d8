/*
 * Writes a double as plain decimal text from its DecimalDigits form, never with an exponent.
 */
#include "common/number_format.h"

#include "common/decimal_digits.h"

#include <cmath>

namespace zvr {

QString FormatGeneral(double value, QChar decimalSeparator) {
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Inf") : QStringLiteral("-Inf");

    const DecimalDigits d = ToDecimalDigits(value);
    if (d.isZero())
        return QStringLiteral("0");

    QString out;
    if (d.negative)
        out += QLatin1Char('-');
    const std::string integer = d.integerDigits();
    out += integer.empty() ? QStringLiteral("0") : QString::fromLatin1(integer);
    // 0.001 (digits "1", pointPos -2) gives 3 decimals and "0.001"; 1200 (digits "12", pointPos 4)
    // gives -2, so no separator.
    const int decimals = int(d.digits.size()) - d.pointPos;
    if (decimals > 0) {
        out += decimalSeparator;
        out += QString::fromLatin1(d.fractionDigits(decimals));
    }
    return out;
}

} // namespace zvr
