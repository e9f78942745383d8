// The PID list file, one gain set per line: parsing any line never crashes, a parsed set formats
// and parses back to itself, and the next set always gets a positive number no set has.

#include "pid/pid_list.h"
#include "fuzz_input.h"

using namespace zvr;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QStringList list = fuzz::lines(data, size);
    for (const QString& line : list) {
        const auto record = PidList::ParseRecord(line);
        if (!record)
            continue;
        const auto back = PidList::ParseRecord(PidList::FormatRecord(*record));
        if (!back || back->number != record->number || back->kp != record->kp ||
            back->ki != record->ki || back->kd != record->kd || back->kg != record->kg)
            fuzz::fail();
    }
    const int next = PidList::NextRecordNumber(list);
    if (next <= 0)
        fuzz::fail();
    for (const QString& line : list) {
        if (const auto record = PidList::ParseRecord(line); record && record->number == next)
            fuzz::fail();
    }
    return 0;
}
