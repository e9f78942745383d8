#pragma once

#include <QPointF>

#include <vector>

namespace zvr {

// What a step response looks like, in the numbers commissioning engineers quote.
struct StepFigures {
    bool valid = false;          // false: too few samples, or the quantity did not move
    double riseTime = 0.0;       // s, from 10 % to 90 % of the change actually reached
    double overshootPercent = 0; // peak beyond the final value, in % of the change (>= 0)
    double settlingTime = 0.0;   // s after the step, until it stays within +-2 % of the change
                                 // (or within the readings' resolution, if that is coarser)
    bool settled = false;        // false: still outside the band at the last sample
    double finalValue = 0.0;     // mean of the last tenth of the samples
    double finalError = 0.0;     // target - finalValue, in the quantity's units
    double samplePeriod = 0.0;   // s, mean spacing of the samples used
};

// samples: (time in s, value), in time order; those before stepTime are ignored. initial is the
// value just before the step, target the set-point stepped to. Times crossed between samples are
// interpolated linearly. resolution: the smallest step the readings can show; a settling band
// narrower than that could never be met by a real reading.
StepFigures ComputeStepFigures(const std::vector<QPointF>& samples, double stepTime, double initial,
                               double target, double resolution = 0.0);

// The resolution of a set of readings: the smallest difference between two distinct values.
double ReadingResolution(const std::vector<QPointF>& samples);

} // namespace zvr
