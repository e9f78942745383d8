#pragma once

#include <QChar>
#include <QLocale>

namespace zvr {

// The person's decimal separator: "," when the locale writes 1.5 as "1,5", else "." (also for
// locales whose decimal point is neither).
QChar DetectDecimalSeparator(const QLocale& locale = QLocale::system());

} // namespace zvr
