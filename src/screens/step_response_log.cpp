/*
 * Keeps one tab's records and the steps it sent, derives the step-response figures and their text,
 * and exports both as CSV. addSample starts the time origin at the first record of a test and
 * drops the oldest records beyond kMaxSamples. Figures takes the records between step k and the
 * next and hands them, with the last value before the step, to ComputeStepFigures. FiguresText and
 * Csv read the same records, steps, tab and origin.
 */
#include "screens/step_response_log.h"

#include "common/number_format.h"
#include "common/numeric_picture.h"

#include <cmath>

namespace zvr {

// origin_ is NaN after construction, clear and beginTest, so the first record after any of them
// sets the origin.
void StepResponseLog::addSample(const StepSample& sample) {
    if (!std::isfinite(origin_))
        origin_ = sample.time;
    samples_.push_back(sample);
    while (samples_.size() > kMaxSamples)
        samples_.pop_front();
}

void StepResponseLog::addStep(double time, double target) {
    steps_.push_back({time, target});
}

void StepResponseLog::clear() {
    // Swapping with empty containers frees their storage, not only their contents.
    std::deque<StepSample>().swap(samples_);
    std::vector<StepMark>().swap(steps_);
    origin_ = NAN;
}

void StepResponseLog::beginTest() {
    origin_ = NAN;
}

// Tabs 0 to 2 give Vrms, Ifd and VAR; any other tab, negatives included, gives PF.
double StepResponseLog::Regulated(const StepSample& sample, int tab) {
    switch (tab) {
    case 0:
        return sample.vrms;
    case 1:
        return sample.ifd;
    case 2:
        return sample.var;
    default:
        return sample.pf;
    }
}

QString StepResponseLog::RegulatedName(int tab) {
    static const QString names[] = {QStringLiteral("Vrms"), QStringLiteral("Ifd"),
                                    QStringLiteral("VAR"), QStringLiteral("PF")};
    // Clamping keeps any tab inside the array: below 0 gives Vrms, above 3 gives PF.
    return names[std::clamp(tab, 0, 3)];
}

QString StepResponseLog::RegulatedUnit(int tab) {
    static const QString units[] = {QStringLiteral("V"), QStringLiteral("A"),
                                    QStringLiteral("kvar"), QString()};
    return units[std::clamp(tab, 0, 3)];
}

// Example: with steps at 10 s and 20 s, the last finite record before 10 s is the initial value
// and records from 10 s up to, not including, 20 s are the response; the last step runs to
// infinity. Without an initial value, fewer than three response points give TooFewSamples,
// otherwise Interrupted.
StepFigures StepResponseLog::Figures(size_t k) const {
    if (k >= steps_.size())
        return {};
    const StepMark& step = steps_[k];
    const double end = k + 1 < steps_.size() ? steps_[k + 1].time : INFINITY;
    double initial = NAN;
    double initialTime = NAN;
    std::vector<QPointF> points;
    for (const StepSample& s : samples_) {
        // A missing, rejected or filtered reading is not a measurement: it is left out, and the
        // hole it leaves counts as a gap like any other.
        const double v = Regulated(s, tab_);
        if (!std::isfinite(v))
            continue;
        if (s.time < step.time) {
            initial = v;
            initialTime = s.time;
        } else if (s.time < end) {
            points.emplace_back(s.time, v);
        }
    }
    if (!std::isfinite(initial)) {
        StepFigures none;
        none.verdict = points.size() < 3 ? StepVerdict::TooFewSamples : StepVerdict::Interrupted;
        return none;
    }
    // The readings come in counts of the unit's meter; the settling band is never narrower.
    return ComputeStepFigures(points, step.time, initial, step.target, ReadingResolution(points),
                              initialTime);
}

// Final error takes three decimals for PF (tab 3) and two otherwise, and PF has no unit after it;
// fastCapture only changes the hint shown for an unresolved rise.
QString StepResponseLog::FiguresText(size_t k, QChar sep, bool fastCapture) const {
    if (k >= steps_.size())
        return QStringLiteral("No step sent yet.");
    const StepFigures f = Figures(k);
    const QString name = RegulatedName(tab_);
    switch (f.verdict) {
    case StepVerdict::Valid:
        break;
    case StepVerdict::TooFewSamples:
        return QStringLiteral("No response to the step yet.");
    case StepVerdict::Interrupted:
        return QStringLiteral("No figures: the records around the step were interrupted.");
    case StepVerdict::NoChange:
        return QStringLiteral("No figures: %1 did not move.").arg(name);
    case StepVerdict::NotReached:
        return QStringLiteral("No figures: %1 has not passed 90 % of its change.").arg(name);
    }
    const QString unit = RegulatedUnit(tab_);
    const QString pictureValue = tab_ == 3 ? QStringLiteral("0.000") : QStringLiteral("0.00");
    const QString settling =
        f.settled
            ? FormatPicture(f.settlingTime, QStringLiteral("0.00"), sep) + QStringLiteral(" s")
            : QStringLiteral("not settled");
    const QString rise = f.riseResolved
                             ? QStringLiteral("Rise %1 s")
                                   .arg(FormatPicture(f.riseTime, QStringLiteral("0.00"), sep))
                             : (fastCapture ? QStringLiteral("rise < 2 samples")
                                            : QStringLiteral("rise < 2 samples: use fast capture"));
    return QStringLiteral("%1  Overshoot %2 %  Settling %3  Final error %4%5  "
                          "(sample period %6 s)")
        .arg(rise, FormatPicture(f.overshootPercent, QStringLiteral("0.0"), sep), settling,
             FormatPicture(f.finalError, pictureValue, sep),
             unit.isEmpty() ? QString() : QLatin1Char(' ') + unit,
             FormatPicture(f.samplePeriod, QStringLiteral("0.00"), sep));
}

// Each step whose time is at or before a record's time is written just before that record;
// example: records at 1, 2 and 3 s with a step at 2 s give rows 1, step 2, record 2, 3. Non-finite
// values leave their cell empty, and step rows leave the measurement columns empty.
QString StepResponseLog::Csv() const {
    const auto number = [](double v) { return std::isfinite(v) ? FormatGeneral(v) : QString(); };
    // Times count from the start of the test, as on the plot. They are the unit's: a record
    // when the unit measured it, a step when its command had reached the unit; the column's name
    // says so (older exports' "time_s" held when the program queued a step and had a reply).
    const double t0 = std::isfinite(origin_) ? origin_ : 0.0;
    QString out = QStringLiteral("%1,Vrms_V,Ifd_A,VAR_k,PF,step_target_%2\n")
                      .arg(kUnitTimeColumn, RegulatedName(tab_));
    size_t k = 0;
    const auto writeStepsBefore = [&](double time) {
        for (; k < steps_.size() && steps_[k].time <= time; ++k)
            out += QStringLiteral("%1,,,,,%2\n")
                       .arg(number(steps_[k].time - t0), number(steps_[k].target));
    };
    for (const StepSample& s : samples_) {
        writeStepsBefore(s.time);
        out += QStringLiteral("%1,%2,%3,%4,%5,\n")
                   .arg(number(s.time - t0), number(s.vrms), number(s.ifd), number(s.var),
                        number(s.pf));
    }
    // Writes the steps after the last record, or every step when there are no records.
    writeStepsBefore(INFINITY);
    return out;
}

} // namespace zvr
