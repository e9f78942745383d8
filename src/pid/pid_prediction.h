#pragma once

#include "pid/pid_gains.h"
#include "pid/polynomial.h"
#include "pid/step_figures.h"

#include <QPointF>

#include <complex>
#include <vector>

namespace zvr {

// The model plant the gains are designed on: generator field 1/(1 + sT'do), behind an exciter
// 1/(1 + sTexc) when the regulator drives an exciter.
struct PidPlant {
    double tdo = 0.0;
    double texc = 0.0;
    FieldType field = FieldType::Exciter;
};

// Gains as the unit uses them: controller Kg (KP + KI/s + KD s).
struct PidLoopGains {
    double kp = 0.0;
    double ki = 0.0;
    double kd = 0.0;
    double kg = 1.0;
};

// Closed loop of the controller on the plant with unity feedback: the characteristic polynomial
// (T Te s^3 + (T + Te + Kg KD) s^2 + (1 + Kg KP) s + Kg KI for an exciter field,
// T s^2 + (1 + Kg KP) s + Kg KI for a main field, with Kg KD added to s^2 there when given) and
// the numerator Kg (KD s^2 + KP s + KI) of the set-point to voltage transfer function.
struct ClosedLoop {
    Polynomial numerator;
    Polynomial characteristic;
};
ClosedLoop ClosedLoopOf(const PidPlant& plant, const PidLoopGains& gains);

// The generator voltage after a set-point step, in % of nominal, from 100 % before the step.
struct PredictedResponse {
    bool settles = false; // false: a pole on or right of the imaginary axis (or no model)
    std::vector<std::complex<double>> poles;
    std::vector<QPointF> samples; // (s after the step, % of nominal); empty when it does not settle
    double initial = 100.0;
    double target = 100.0;
    StepFigures figures;
};

// The plant's and controller's set-point step of stepPercent, integrated from the closed loop's
// state-space form and sampled every samplePeriod s for long enough to settle (about fourteen times
// the slowest pole's time constant, 3 s to 120 s).
PredictedResponse PredictStepResponse(const PidPlant& plant, const PidLoopGains& gains,
                                      double stepPercent = 2.0, double samplePeriod = 0.01);

// The loop's answer to a unit set-point step at the given times (s after the step, ascending,
// >= 0): by its modes when the poles are well apart, integrated otherwise. Empty when a pole is on
// or right of the imaginary axis.
std::vector<double> UnitStepAt(const ClosedLoop& loop, const std::vector<double>& times);

} // namespace zvr
