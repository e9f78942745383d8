#include "pid/pid_gains.h"

#include "common/leading_number.h"
#include "common/number_format.h"
#include "common/numeric_picture.h"
#include "common/rounding.h"

#include <algorithm>
#include <cmath>

namespace zvr {

const QString kNoTimeConstants = QStringLiteral("Please input the Time constants T'do and Texc");
const QString kPidSettingsTitle = QStringLiteral("PID Settings");

namespace {

const QString kTimePicture = QStringLiteral("0.00");
const QString kGainPicture = QStringLiteral("###0.00");
// The exciter list never goes beyond 3.00 s.
constexpr double kMaxExciterHundredths = 300;

// T'do in hundredths of a second. The lists work in hundredths; snapping the product keeps a
// T'do such as 1.05 from landing a hair off the half it really is before it is rounded.
double hundredths(double seconds) {
    const double h = seconds * 100.0;
    const double whole = std::round(h);
    return std::abs(h - whole) < 1e-9 ? whole : h;
}

// The gain as the box shows it: to 0.01, halves away from zero as the picture rounds.
double toHundredths(double v) {
    return ParseLeadingNumber(FormatPicture(v, kGainPicture));
}

} // namespace

FieldType FieldTypeFromCode(qint32 cnfFieldType) {
    return cnfFieldType == kMainFieldCode ? FieldType::Main : FieldType::Exciter;
}

DesignPoles MainFieldPoles(double tdo) {
    const double a = tdo / 8.0 + 0.5;
    const double p = -4.0 / a;
    return {p, p / 5.0, 0.0};
}

DesignPoles ExciterFieldPoles(double tdo) {
    const double a = tdo / 3.0 + 0.5;
    const double p = -4.0 / a;
    return {p, p / 4.0, 5.0 * p};
}

PidGainValues MainFieldGains(double tdo) {
    const DesignPoles poles = MainFieldPoles(tdo);
    const double p = poles.p;
    const double q = poles.q;
    return {-2.0 * p * tdo - 1.0, tdo * (p * p + q * q), 0.0};
}

PidGainValues ExciterFieldGains(double tdo, double texc, double a) {
    const double T = tdo;
    const double Te = texc;
    const double p = -4.0 / a;
    const double q = p / 4.0;
    const double r = 5.0 * p;
    const double s = p * p - q * q;
    const double A = -(p + s * (T + Te) + T * Te * (p * p * p - 3.0 * p * q * q));
    const double B = -(q + 2.0 * p * q * (T + Te) + T * Te * (3.0 * p * p * q - q * q * q));
    const double C = -r * (1.0 + r * T) * (1.0 + r * Te);
    const double D = 2.0 * p * q * r - q * (p * p + q * q + r * r);
    PidGainValues g;
    g.kp = (-B * (r * r - s) - 2.0 * p * q * (A - C)) / D;
    g.ki = (p * (B * r * r - 2.0 * p * q * C) - A * (r * r * q - 2.0 * p * q * r) +
            s * (C * q - B * r)) /
           D;
    g.kd = (-q * (C - A) - B * (p - r)) / D;
    return g;
}

ExciterChoices ExciterTimeConstants(double tdo, FieldType field, QChar decimalSeparator) {
    ExciterChoices choices;
    const double t = hundredths(tdo);
    double hi = RoundHalfEven(t / 2.0);
    const double lo = RoundHalfEven(t / 51.0);
    const double def = RoundHalfEven(t / 6.0);
    // A negative T'do is no more a time constant than zero is.
    if (!std::isfinite(hi) || hi <= 0)
        return choices;
    hi = std::min(hi, kMaxExciterHundredths);
    const QString mainFieldText = FormatPicture(0.0, kTimePicture, decimalSeparator);
    for (double i = 1; i <= hi - lo; ++i) {
        choices.entries << (field == FieldType::Main
                                ? mainFieldText
                                : FormatPicture((lo + i) / 100.0, kTimePicture, decimalSeparator));
    }
    choices.proposed = field == FieldType::Main
                           ? mainFieldText
                           : FormatPicture(def * 0.01, kTimePicture, decimalSeparator);
    choices.valid = true;
    return choices;
}

PidDesign DesignPidGains(double tdo, double texc, FieldType field, QChar decimalSeparator) {
    PidDesign d;
    if (!std::isfinite(tdo) || !std::isfinite(texc) || tdo <= 0)
        return d;
    if (texc < tdo / 50.0 || texc > tdo / 2.0)
        texc = tdo / 6.0;
    d.texc = texc;
    d.raw = field == FieldType::Exciter ? ExciterFieldGains(tdo, texc, tdo / 3.0 + 0.5)
                                        : MainFieldGains(tdo);
    if (!std::isfinite(d.raw.kp) || !std::isfinite(d.raw.ki) || !std::isfinite(d.raw.kd))
        return d;
    d.shown.kp = toHundredths(d.raw.kp);
    d.shown.ki = toHundredths(d.raw.ki);
    // KD goes to the unit as a whole number: first to 0.01 as shown, then to the nearest whole.
    d.shown.kd = RoundHalfEven(toHundredths(d.raw.kd));
    d.kpText = FormatPicture(d.shown.kp, kGainPicture, decimalSeparator);
    d.kiText = FormatPicture(d.shown.ki, kGainPicture, decimalSeparator);
    d.kdText = FormatGeneral(d.shown.kd, decimalSeparator);
    d.kgText = FormatGeneral(d.kg, decimalSeparator);
    d.ok = true;
    return d;
}

} // namespace zvr
