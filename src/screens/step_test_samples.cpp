/*
 * Builds a step-test record for identification from the last step, taken either from a live
 * response log or from a CSV export. Both paths turn their input into time-ordered rows of time,
 * regulated value and regulator output plus a list of step marks, and hand them to lastStep.
 * lastStep keeps the records from the previous step onward, trims those before the step to the
 * last ten and gives each the set-point in force. The CSV path also picks the loop from the step
 * target's column name and reports why a text is rejected.
 */
#include "screens/step_test_samples.h"

#include "screens/step_response_log.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace zvr {

namespace {

// Records kept from before the step: enough for the value it started from.
constexpr int kRecordsBefore = 10;

// One record as the cut needs it; output stays NaN when the source has no regulator output, as in
// the log path.
struct Row {
    double time = NAN;
    double value = NAN;
    double output = NAN;
};

// Cuts the last step out of the records and steps (both in time order).
std::optional<StepTestRecord> lastStep(const std::vector<Row>& rows,
                                       const std::vector<StepMark>& steps) {
    if (steps.empty())
        return std::nullopt;
    const StepMark& step = steps.back();
    // Records before the previous step belong to the earlier response and are skipped; with a
    // single step, -INFINITY keeps every record.
    const double previousTime = steps.size() > 1 ? steps[steps.size() - 2].time : -INFINITY;
    // Before the first step the set-point is not in the records: the value it held stands in.
    double before = steps.size() > 1 ? steps[steps.size() - 2].target : NAN;
    StepTestRecord record;
    record.stepTime = step.time;
    std::vector<StepTestSample> earlier;
    for (const Row& r : rows) {
        // Records with a missing value (NaN) are dropped here, so they never reach the samples.
        if (!std::isfinite(r.value) || r.time < previousTime)
            continue;
        // A record before the step gets the previous target as its set-point; one at or after the
        // step time gets the new target.
        if (r.time < step.time) {
            earlier.push_back({r.time, r.value, before, r.output});
        } else {
            record.samples.push_back({r.time, r.value, step.target, r.output});
        }
    }
    // With 25 records before the step, the first 15 are erased and the 10 nearest the step remain.
    if (earlier.size() > size_t(kRecordsBefore))
        earlier.erase(earlier.begin(), earlier.end() - kRecordsBefore);
    // For the first step the last pre-step value stands in: if the last of the ten reads 240.0,
    // all ten get set-point 240.0.
    if (!std::isfinite(before) && !earlier.empty())
        for (StepTestSample& s : earlier)
            s.setpoint = earlier.back().value;
    // Pre-step records go in front, so the samples stay in time order as long as the rows were.
    record.samples.insert(record.samples.begin(), earlier.begin(), earlier.end());
    return record;
}

} // namespace

std::optional<StepTestRecord> LastStepRecord(const StepResponseLog& log) {
    std::vector<Row> rows;
    rows.reserve(log.samples().size());
    for (const StepSample& s : log.samples())
        rows.push_back({s.time, StepResponseLog::Regulated(s, log.tab()), NAN});
    std::optional<StepTestRecord> record = lastStep(rows, log.steps());
    if (record)
        record->loop = static_cast<StepLoop>(std::clamp(log.tab(), 0, 3));
    return record;
}

std::optional<StepTestRecord> StepRecordFromCsv(const QString& text, QString* error) {
    const auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // Trimming also strips the carriage return of CRLF lines; blank lines are removed, so the line
    // numbers in errors count non-blank lines only.
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& l : lines)
        l = l.trimmed();
    lines.removeAll(QString());
    if (lines.isEmpty())
        return fail(QStringLiteral("the file is empty"));
    const QStringList header = lines.takeFirst().split(QLatin1Char(','));
    // Older exports have "time_s": the program's times, not the unit's.
    qsizetype time = header.indexOf(StepResponseLog::kUnitTimeColumn);
    const bool unitTimes = time >= 0;
    if (!unitTimes)
        time = header.indexOf(QStringLiteral("time_s"));
    // When several columns start with step_target, the last one is taken.
    qsizetype target = -1;
    for (qsizetype i = 0; i < header.size(); ++i)
        if (header[i].startsWith(QStringLiteral("step_target")))
            target = i;
    if (time < 0 || target < 0)
        return fail(QStringLiteral("not a step response export (no %1 and step_target columns)")
                        .arg(StepResponseLog::kUnitTimeColumn));
    // The step's own column names its loop: "step_target_Vrms" is the voltage loop's.
    const QString loopName = header[target].mid(QStringLiteral("step_target_").size());
    // A name matching none of tabs 1..3 leaves the loop at Voltage; valueColumns is indexed by the
    // loop's number 0..3.
    StepLoop loop = StepLoop::Voltage;
    for (int tab = 1; tab < 4; ++tab)
        if (loopName == StepResponseLog::RegulatedName(tab))
            loop = static_cast<StepLoop>(tab);
    // The quantity the loop regulates.
    const QStringList valueColumns = {QStringLiteral("Vrms_V"), QStringLiteral("Ifd_A"),
                                      QStringLiteral("VAR_k"), QStringLiteral("PF")};
    const qsizetype value = header.indexOf(valueColumns[static_cast<int>(loop)]);
    const qsizetype output = header.indexOf(QStringLiteral("output_pct"));
    if (value < 0)
        return fail(QStringLiteral("not a step response export (no %1 column)")
                        .arg(valueColumns[static_cast<int>(loop)]));

    std::vector<Row> rows;
    std::vector<StepMark> steps;
    int lineNumber = 1;
    for (const QString& line : lines) {
        ++lineNumber;
        const QStringList cells = line.split(QLatin1Char(','));
        // An empty cell, or a column past the end of a short row, reads as NaN and still counts as
        // valid; non-numeric or infinite text does not.
        const auto number = [&](qsizetype i, bool* ok) -> double {
            const QString cell = cells.value(i).trimmed();
            if (cell.isEmpty()) {
                *ok = true;
                return NAN;
            }
            const double v = cell.toDouble(ok);
            *ok = *ok && std::isfinite(v);
            return v;
        };
        // okOutput starts true so that a file without an output column passes the check.
        bool okTime = false, okValue = false, okOutput = true, okTarget = false;
        const double t = number(time, &okTime);
        const double v = number(value, &okValue);
        const double o = output >= 0 ? number(output, &okOutput) : NAN;
        const double s = number(target, &okTarget);
        // Only the time must be present; value, output and target may be empty.
        if (!okTime || !std::isfinite(t) || !okValue || !okOutput || !okTarget)
            return fail(QStringLiteral("line %1 is not a record: %2").arg(lineNumber).arg(line));
        // A row with a target becomes a step mark at its time; any other row becomes a record,
        // even with an empty value.
        if (std::isfinite(s))
            steps.push_back({t, s});
        else
            rows.push_back({t, v, o});
    }
    // Steps are taken in file order, and lastStep relies on that being time order.
    std::optional<StepTestRecord> record = lastStep(rows, steps);
    if (!record)
        return fail(QStringLiteral("the file holds no step"));
    record->loop = loop;
    record->unitTimes = unitTimes;
    return record;
}

} // namespace zvr
