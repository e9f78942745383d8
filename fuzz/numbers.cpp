// The number routines every typed value and every reply goes through: what IsPlainNumber calls a
// number is what the leading-number parse reads, the general format reads back as the number it
// shows, and rounding into 16 and 32 bits never overflows.

#include "common/leading_number.h"
#include "common/number_format.h"
#include "common/rounding.h"
#include "fuzz_input.h"

#include <cmath>
#include <cstring>

using namespace zvr;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = fuzz::latin1(data, size);
    const double parsed = ParseLeadingNumber(text);
    if (IsPlainNumber(text)) {
        bool ok = false;
        const double expected = text.trimmed().toDouble(&ok);
        if (ok && std::isfinite(expected) && parsed != expected &&
            std::fabs(parsed - expected) > 1e-9 * std::max(1.0, std::fabs(expected)))
            fuzz::fail();
    }
    if (size >= sizeof(double)) {
        double value = 0;
        std::memcpy(&value, data, sizeof value);
        // Within any magnitude a setting or a reading can have (at the very edge of the double
        // range the shortest text rounds past the largest double).
        if (std::isfinite(value) && std::fabs(value) < 1e300) {
            const QString shown = FormatGeneral(value);
            const double back = ParseLeadingNumber(shown);
            if (std::fabs(back - value) > 1e-12 * std::max(1.0, std::fabs(value)))
                fuzz::fail();
        }
        (void)RoundHalfEvenToInt16(value);
        (void)RoundHalfEvenClamped32(value);
    }
    return 0;
}
