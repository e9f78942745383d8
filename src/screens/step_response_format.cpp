/*
 * Turns the raw values of a step-response record into shown numbers and text. ScaleAnalysisField
 * applies each field's units and the sensing ratios; FormatAnalysisField scales first, then picks
 * a picture by magnitude. A non-finite result, or a value that its field's rule does not cover,
 * gives std::nullopt instead of text.
 */
#include "screens/step_response_format.h"

#include "common/number_format.h"
#include "common/numeric_picture.h"

#include <cmath>

namespace zvr {

namespace {

// Ifd, and Vrms from 10 V up: plain below 1000, thousands with a "k" above.
QString magnitudeText(double x, QChar sep) {
    // Three significant decimals shrink as the value grows; example: 1234.5 falls in the "< 1e4"
    // band and is shown as 1.2345 through "#0.000" with a "k" appended.
    if (x < 10)
        return FormatPicture(x, QStringLiteral("#0.000"), sep);
    if (x < 100)
        return FormatPicture(x, QStringLiteral("##0.00"), sep);
    if (x < 1000)
        return FormatPicture(x, QStringLiteral("###0.0"), sep);
    const double k = x / 1000;
    if (x < 1e4)
        return FormatPicture(k, QStringLiteral("#0.000"), sep) + QLatin1Char('k');
    if (x < 1e5)
        return FormatPicture(k, QStringLiteral("##0.00"), sep) + QLatin1Char('k');
    if (x < 1e6)
        return FormatPicture(k, QStringLiteral("###0.0"), sep) + QLatin1Char('k');
    return FormatPicture(k, QStringLiteral("#####"), sep) + QLatin1Char('k');
}

} // namespace

double ScaleAnalysisField(int field, double raw, const SensingScale& scale) {
    switch (field) {
    case FieldCurrent:
        return raw / 1000;
    case GeneratorVoltage:
        // Example: raw 4800 with voltageRatio 100 (a PT ratio of 1) gives 4800 / 10 * 100 / 100 =
        // 480 V.
        return raw / 10 * scale.voltageRatio / 100;
    case ReactivePower: {
        // Example: raw 1500, voltageRatio 200 and currentRatio 100 give 1500 * 0.01 * (2 * 100) =
        // 3000; with 1 A sensing, 600.
        const double x = raw * 0.01 * (scale.voltageRatio / 100 * scale.currentRatio);
        return scale.sensingCurrent == 1 ? x / 5 : x;
    }
    case PowerFactor:
        return raw / 1000;
    case AlarmWord:
        return std::fabs(raw);
    default:
        return raw;
    }
}

std::optional<QString> FormatAnalysisField(int field, double raw, const SensingScale& scale,
                                           QChar sep) {
    const double x = ScaleAnalysisField(field, raw, scale);
    if (!std::isfinite(x))
        return std::nullopt;
    switch (field) {
    case FieldCurrent:
        // A negative field current is shown as zero with one decimal.
        if (x < 0)
            return QStringLiteral("0") + sep + QLatin1Char('0');
        return magnitudeText(x, sep);
    case GeneratorVoltage:
        return magnitudeText(x, sep);
    case ReactivePower: {
        const double m = std::fabs(x);
        // Zero gets a picture without suffix; the bands are chosen on the magnitude but the sign
        // is kept, and from 1e5 up no text is given, so the field keeps its old one.
        if (m == 0)
            return FormatPicture(0, QStringLiteral("0.000"), sep);
        if (m < 10)
            return FormatPicture(x, QStringLiteral("0.000k"), sep);
        if (m < 100)
            return FormatPicture(x, QStringLiteral("#0.00k"), sep);
        if (m < 1000)
            return FormatPicture(x, QStringLiteral("##0.0k"), sep);
        if (m < 1e4)
            return FormatPicture(x / 1000, QStringLiteral("0.000M"), sep);
        if (m < 1e5)
            return FormatPicture(x / 1000, QStringLiteral("#0.00M"), sep);
        return std::nullopt;
    }
    case PowerFactor:
        return FormatPicture(x, QStringLiteral("#0.000"), sep);
    case AlarmWord:
        return FormatGeneral(x, sep);
    default:
        return std::nullopt;
    }
}

} // namespace zvr
