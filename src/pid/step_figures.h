#pragma once

#include <QPointF>

#include <cmath>

#include <vector>

namespace zvr {

// Why a step has figures or not.
enum class StepVerdict {
    Valid,         // the figures below hold
    TooFewSamples, // fewer than three records after the step
    Interrupted,   // the records do not run on from just before the step into it
    NoChange,      // the quantity did not move
    NotReached,    // it moved, but never through 10 % and 90 % of the change
};

// What a step response looks like, in the numbers commissioning engineers quote.
struct StepFigures {
    bool valid = false; // verdict == Valid
    StepVerdict verdict = StepVerdict::TooFewSamples;
    double riseTime = 0.0;       // s, from 10 % to 90 % of the change actually reached
    bool riseResolved = false;   // the rise spans at least two sample periods
    double overshootPercent = 0; // peak beyond the final value, in % of the change (>= 0)
    double settlingTime = 0.0;   // s after the step, until it stays within +-2 % of the change
                                 // (or within the readings' resolution, if that is coarser)
    bool settled = false;        // false: still outside the band at the last sample
    double finalValue = 0.0;     // mean of the last tenth of the samples
    double finalError = 0.0;     // target - finalValue, in the quantity's units
    double samplePeriod = 0.0;   // s, mean spacing of the samples used
    int samplesUsed = 0;         // records from the step to the end of its uninterrupted run
};

// A pause between two records longer than this many of their usual spacings ends a run: what
// comes after it belongs to another stretch of time, not to the same response. Records taken
// back to back pause now and then for the status word, a redraw or a click; a pause shorter
// than the designed record period is never a gap.
constexpr double kGapPeriods = 3.0;
constexpr double kMinGapSeconds = 1.0;
// Sending a step pauses the records for its own command (and the acquisition's stop grace): a
// pause that long around a step is part of it, not a gap.
constexpr double kStepPauseSeconds = 2.0;

// The records from the first at or after stepTime up to the first gap (kGapPeriods times the
// median spacing of those records, and at least kMinGapSeconds).
std::vector<QPointF> UninterruptedRun(const std::vector<QPointF>& samples, double stepTime);

// samples: (time in s, value), in time order; those before stepTime are ignored, and so is
// everything after the first gap. initial is the value just before the step, read at initialTime
// (NaN when unknown: it is then taken as current), target the set-point stepped to. Times crossed
// between samples are interpolated linearly. resolution: the smallest step the readings can show;
// a settling band narrower than that could never be met by a real reading.
StepFigures ComputeStepFigures(const std::vector<QPointF>& samples, double stepTime, double initial,
                               double target, double resolution = 0.0, double initialTime = NAN);

// The resolution of a set of readings: the smallest difference between two distinct values.
double ReadingResolution(const std::vector<QPointF>& samples);

} // namespace zvr
