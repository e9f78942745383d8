#pragma once

#include <QChar>
#include <QString>

#include <optional>

namespace zvr {

// The sensing settings the step-response values are scaled with (CnfSettings 10, 14 and 15).
struct SensingScale {
    double sensingCurrent = 5; // cnf 10: 1 or 5 A; with 1 A the powers are divided by 5
    double voltageRatio = 100; // cnf 14: generator PT ratio x 100
    double currentRatio = 1;   // cnf 15: generator CT ratio
};

// The five fields of a "PCET" record, in reply order.
enum AnalysisField { FieldCurrent = 0, GeneratorVoltage, ReactivePower, PowerFactor, AlarmWord };
constexpr int kAnalysisFieldCount = 5;

// The shown value of a field from its raw value: Ifd in A, Vrms in V, VAR in kilo-units, PF, and
// the alarm word's magnitude.
double ScaleAnalysisField(int field, double raw, const SensingScale& scale);

// The display text of a field from its spike-filtered raw value (for the alarm word: the raw
// value itself, which is never filtered). std::nullopt when the value lies outside the field's
// rule: the field then keeps the text it had.
std::optional<QString> FormatAnalysisField(int field, double raw, const SensingScale& scale,
                                           QChar decimalSeparator = QLatin1Char('.'));

} // namespace zvr
