#pragma once

#include "cli/cli_arguments.h"
#include "cli/cli_outcome.h"
#include "cli/cli_shell_host.h"
#include "cli/terminal_prompts.h"
#include "link/qt_serial_port.h"
#include "program/program.h"

#include <memory>

namespace zvr::sim {
class SimulatedUnit;
}

namespace zvr::cli {

// One run's program: the logic objects the windows use, over a terminal instead of dialogs,
// the port from the command line (or the built-in simulated unit), and the outcome of the run.
class CliSession {
public:
    explicit CliSession(const CliRequest& request);
    ~CliSession();

    // Starts the simulated unit when asked for; false (outcome set) when it cannot start.
    bool prepareUnit();
    // Application password, port, baud probe, identification and, when asked, the whole-unit
    // read. False (outcome set) when the link is not up afterwards.
    bool logOn(bool wholeRead);
    // Closes the port without a word to the unit, as closing the link does.
    void close();

    Program& program() { return *program_; }
    TerminalPrompts& prompts() { return prompts_; }
    CliOutcome& outcome() { return outcome_; }
    CliShellHost& host() { return host_; }
    const CliRequest& request() const { return request_; }
    // The port as the person named it (or the simulated unit's device).
    QString portName() const { return devicePath_; }
    // The unit took a change this run asked of it: an exit code of 4 (output failed) must not
    // hide it.
    void noteUnitChanged() { unitChanged_ = true; }
    bool unitChanged() const { return unitChanged_; }

private:
    const CliRequest& request_;
    CliOutcome outcome_;
    // The unit outlives the port that talks to it.
    std::unique_ptr<sim::SimulatedUnit> unit_;
    QtSerialPort port_;
    TerminalPrompts prompts_;
    CliShellHost host_;
    std::unique_ptr<Program> program_;
    QString devicePath_;
    bool unitChanged_ = false;
};

} // namespace zvr::cli
