// Metering ("PCMT") and step-response ("PCET") records as the unit sends them: decoding any
// record never crashes and every value shown is a finite number's text.

#include "fuzz_input.h"
#include "screens/metering_decode.h"
#include "screens/reading_history.h"
#include "screens/step_response_format.h"

#include <cmath>

using namespace zvr;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString reply = fuzz::latin1(data, size);
    ReadingHistory history;
    MeteringScales scales;
    std::array<QString, 21> text;
    for (int pass = 0; pass < 2; ++pass) // the second pass meets a filled spike filter
        (void)DecodeMeteringRecord(reply, history, scales, text, QLatin1Char('.'));
    (void)NextNoDataCount(3, reply);
    for (int field = 0; field < 21; ++field) {
        if (const std::optional<double> v = MeteringField(reply, field)) {
            if (!std::isfinite(*v))
                fuzz::fail();
            (void)MeteringText(field, MeteringValue(field, *v, scales));
        }
    }
    const SensingScale scale{5, 200, 10};
    for (int field = 0; field < kAnalysisFieldCount; ++field) {
        if (const std::optional<double> v = MeteringField(reply, field))
            (void)FormatAnalysisField(field, *v, scale, QLatin1Char('.'));
    }
    return 0;
}
