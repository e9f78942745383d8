#pragma once

#include "pid/step_figures.h"
#include "screens/step_response_poll.h"

#include <QString>

#include <cmath>

#include <deque>
#include <vector>

namespace zvr {

// A set-point step as sent: when, and the target in the regulated quantity's display units.
struct StepMark {
    double time = 0;
    double target = 0;
};

// What one tab's response plot shows: the records taken while the tab was active and the steps
// it sent, with the step-response figures of its regulated quantity (AVR: Vrms, FCR: Ifd,
// VAR: VAR, PF: PF) after each step.
class StepResponseLog {
public:
    // Older records make way: with Fast capture, about 85 minutes of records at 4800 baud (about
    // 7 a second) and 50 at 9600 (12 a second); at one a second, ten hours.
    static constexpr size_t kMaxSamples = 36000;

    explicit StepResponseLog(int tab = 0) : tab_(tab) {}

    int tab() const { return tab_; }
    void addSample(const StepSample& sample);
    void addStep(double time, double target);
    void clear();
    // The screen was opened again: the next record starts the time axis anew. Earlier records
    // stay (and export) at negative times.
    void beginTest();
    // The time of the first record of the current test, on the acquisition's clock; NaN before it.
    double origin() const { return origin_; }

    const std::deque<StepSample>& samples() const { return samples_; }
    const std::vector<StepMark>& steps() const { return steps_; }

    // The tab's regulated quantity in a record, its name and unit ("Vrms", "V").
    static double Regulated(const StepSample& sample, int tab);
    static QString RegulatedName(int tab);
    static QString RegulatedUnit(int tab);

    // Figures of step k, from the records between it and the next step. The value just before
    // the step is the last record before it; without one, the figures are not valid.
    StepFigures Figures(size_t k) const;
    // "Rise 0.84 s  Overshoot 3.1 %  Settling 2.60 s  Final error 0.05 V  (sample period
    // 1.00 s)", or why there are none yet.
    // A rise shorter than two sample periods is not shown as a time: the records cannot resolve
    // it ("rise < 2 samples: use fast capture").
    QString FiguresText(size_t k, QChar decimalSeparator = QLatin1Char('.'),
                        bool fastCapture = false) const;

    // The time column of the export: seconds as the unit saw them.
    static inline const QString kUnitTimeColumn = QStringLiteral("unit_time_s");
    // Every record and step as comma-separated text, "." decimals, one header line.
    QString Csv() const;

private:
    int tab_;
    std::deque<StepSample> samples_;
    std::vector<StepMark> steps_;
    double origin_ = NAN;
};

} // namespace zvr
