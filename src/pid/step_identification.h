#pragma once

#include "pid/pid_prediction.h"
#include "pid/step_figures.h"

#include <QChar>
#include <QPointF>
#include <QString>

#include <cmath>
#include <vector>

namespace zvr {

// One record of a step test: seconds on the capture's clock, the regulated quantity, the
// set-point in force when it was taken, and the regulator's output in % of its range (NaN when
// not recorded: the step record itself does not carry it).
struct StepTestSample {
    double time = 0.0;
    double value = NAN;
    double setpoint = NAN;
    double output = NAN;
};

// The loop a step was made on: the Analysis screen's tab. Only the voltage loop's step is the
// answer the model describes.
enum class StepLoop { Voltage, FieldCurrent, ReactivePower, PowerFactor };

// The records of one completed step: a few from before it, then the uninterrupted answer up to
// the end of the capture or the next step. Times as the unit saw them: a record when the unit
// measured it, the step when its command had reached the unit (unitTimes false: an older
// export's times, the step when it was queued and each record when its reply was in).
struct StepTestRecord {
    double stepTime = 0.0;
    std::vector<StepTestSample> samples;
    StepLoop loop = StepLoop::Voltage;
    bool unitTimes = true;
};

// The unit's AVR gains as it holds them: reg 4 KP, 5 KI, 6 KD, 7 TD (derivative filter, s),
// 8 Kg, each stored x 100.
struct UnitAvrGains {
    PidLoopGains gains;
    double td = 0.0;
};

enum class IdentifyRefusal {
    None,
    NoStep,
    OtherLoop,
    TooFewSamples,
    TooNoisy,
    Saturated,
    NotSettled,
    NoFit
};

// A fitted value with the range over which the fit stays nearly as good.
struct IdentifiedValue {
    double value = 0.0;
    double low = 0.0;
    double high = 0.0;
};

struct StepIdentification {
    IdentifyRefusal refusal = IdentifyRefusal::NoStep;
    QString message; // why not, when refused
    FieldType field = FieldType::Main;
    IdentifiedValue tdo;
    IdentifiedValue texc;         // exciter field only
    double residualPercent = 0.0; // rms of (recorded - model), in % of the fitted step
    double scatter = 0.0;         // the records' own scatter (one standard deviation)
    double initial = 0.0;         // the fitted value before the step
    double change = 0.0;          // the fitted size of the step, in the quantity's units
    int samplesUsed = 0;
    StepFigures recorded; // the figures of the recorded answer
    // The model's answer at the recorded times, from the last record before the step on.
    std::vector<QPointF> model;

    bool ok() const { return refusal == IdentifyRefusal::None; }
    PidPlant plant() const {
        return {tdo.value, field == FieldType::Exciter ? texc.value : 0.0, field};
    }
};

// Fits T'do (and Texc for an exciter field) so that the closed loop of the present gains on the
// model plant reproduces the recorded answer, by least squares over the step's own records. The
// size of the step and the value before it are fitted too, so a meter that reads a little off the
// set-point does not bend the time constants. The fit and the settling are judged against the
// records' own scatter, read from the records before the step. Refuses, and says which, when the
// step is not the voltage loop's, has too few records, is lost in the scatter, hit the
// regulator's output limit (a run of records at 0 or 100 %, or, with no output recorded, a fit
// that the scatter cannot explain), or had not settled when the records end.
// The ranges hold what the records allow: the scatter, and the few milliseconds by which the
// times of the records and of the step may be off.
StepIdentification IdentifyFromStep(const StepTestRecord& record, const UnitAvrGains& unit,
                                    FieldType field);

// "T'do 5.02 s (4.90 to 5.15 s)  Texc 0.81 s (0.75 to 0.88 s)  Residual 1.2 % of the step",
// or the refusal.
QString IdentificationText(const StepIdentification& id, QChar decimalSeparator = QLatin1Char('.'));

// The unit cannot take a derivative faster than it samples: a TD under this acts as this.
inline constexpr double kUnitDerivativeSeconds = 0.02;

// The closed loop of the unit's gains on the plant, with its derivative filter
// KD s / (1 + s TD), TD never under kUnitDerivativeSeconds (no KD: exactly ClosedLoopOf).
ClosedLoop UnitClosedLoop(const PidPlant& plant, const UnitAvrGains& unit);

// The refusal texts.
extern const QString kIdentifyNoStep;
extern const QString kIdentifyOtherLoop;
extern const QString kIdentifyNoisy;
extern const QString kIdentifyTooFew;
extern const QString kIdentifySaturated;
extern const QString kIdentifyNotSettled;
extern const QString kIdentifyNoFit;
extern const QString kIdentifyPoorFit;

} // namespace zvr
