#pragma once

#include "pid/step_identification.h"

#include <QString>

#include <optional>

namespace zvr {

class StepResponseLog;

// The records of a tab's last step for identification: from the last records before it (or the
// previous step) to the newest record, each with the set-point in force (the step record does not
// carry the regulator's output). Nothing when no step has been sent.
std::optional<StepTestRecord> LastStepRecord(const StepResponseLog& log);

// The same from the Analysis screen's CSV export ("unit_time_s,Vrms_V,Ifd_A,VAR_k,PF,
// step_target_...": records, and rows with only a time and a step's target; an "output_pct"
// column, when present, is the regulator's output). The step target's column names the loop
// (step_target_Vrms: voltage); an older export's "time_s" gives the program's times. The last
// step in the file is taken.
// Nothing, with the reason in *error, when the text is not such a file or holds no step.
std::optional<StepTestRecord> StepRecordFromCsv(const QString& text, QString* error = nullptr);

} // namespace zvr
