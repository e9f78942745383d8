#pragma once

#include "link/command_link.h"
#include "sim/simulated_unit.h"

namespace zvr::test {

// The unit misses three commands in a row, as the link counts them, and then answers again with
// its log cleared: what a screen meets after the unit stopped answering.
inline void StopAnswering(CommandLink& link, sim::SimulatedUnit& unit) {
    sim::Faults silent;
    silent.silent = true;
    unit.setFaults(silent);
    for (int i = 0; i < 3; ++i)
        (void)link.Transact(QStringLiteral("STATUS"), QStringLiteral(">"), 30);
    unit.setFaults({});
    unit.clearLog();
}

} // namespace zvr::test
