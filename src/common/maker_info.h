#pragma once

#include <QString>

namespace zvr {

// The maker's name and contact texts, shown by the splash, About and new-version forms and the
// upload's settings error form. Plain texts, so that every form can show them.
inline const QString kProductLineText = QStringLiteral("Digital Voltage Regulator");
inline const QString kMakerName = QStringLiteral("Orvane Duziduza");
inline const QString kMakerNameLines = QStringLiteral("Orvane Duziduza\nExcitation Systems");
inline const QString kMakerContactBlock = QStringLiteral("Veltrix support\n"
                                                         "Orvane Duziduza Excitation Systems\n"
                                                         "Phone: +1 555 0100\n"
                                                         "E-mail: support@example.com");

} // namespace zvr
