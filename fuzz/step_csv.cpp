// A step exported from the Analysis screen, as identify reads it: any text either gives a step
// record or a reason, and a record either gives an identification with its value inside its own
// range, or a refusal with a message. Nothing crashes on the way.

#include "fuzz_input.h"
#include "pid/step_identification.h"
#include "screens/step_test_samples.h"

#include <cmath>

using namespace zvr;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The fit is linear in the records; long inputs only make each run slower.
    if (size > 4096)
        return 0;
    QString error;
    const std::optional<StepTestRecord> record =
        StepRecordFromCsv(fuzz::latin1(data, size), &error);
    if (!record) {
        if (error.isEmpty())
            fuzz::fail();
        return 0;
    }
    const UnitAvrGains unit{{34.56, 65.74, 0.0, 1.0}, 0.0};
    const StepIdentification id = IdentifyFromStep(*record, unit, FieldType::Main);
    if (!id.ok()) {
        if (id.message.isEmpty() || !id.model.empty())
            fuzz::fail();
        return 0;
    }
    if (!(id.tdo.low <= id.tdo.value && id.tdo.value <= id.tdo.high) ||
        !std::isfinite(id.residualPercent))
        fuzz::fail();
    return 0;
}
