/*
 * Compares the whole decimal point text, so only an exact "," selects ",".
 */
#include "common/decimal_separator.h"

namespace zvr {

QChar DetectDecimalSeparator(const QLocale& locale) {
    return locale.decimalPoint() == QLatin1String(",") ? QLatin1Char(',') : QLatin1Char('.');
}

} // namespace zvr
