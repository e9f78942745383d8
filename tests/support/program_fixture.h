#pragma once

#include "link/qt_serial_port.h"
#include "program/program.h"
#include "scripted_prompts.h"
#include "scripted_shell_host.h"
#include "sim/simulated_unit.h"

#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace zvr::test {

// The program a screen test works on: its own password file, scripted prompts and host, a port
// that is not open, and optionally a simulated unit it has logged on to. A test class derives
// from QObject first and from this second, and sets screenTag to the screen it tests.
class ProgramFixture {
public:
    virtual ~ProgramFixture() = default;

protected:
    int screenTag = 0;
    QTemporaryDir dir;
    std::unique_ptr<sim::SimulatedUnit> unit;
    std::unique_ptr<QtSerialPort> port;
    ScriptedPrompts prompts;
    ScriptedShellHost host;
    std::unique_ptr<Program> program;

    // A fresh program with the screen under test current; then afterProgram().
    void makeProgram(QChar separator = QLatin1Char('.')) {
        // What holds the old program goes before it does.
        beforeProgram();
        program.reset();
        port = std::make_unique<QtSerialPort>();
        prompts.clear();
        host = ScriptedShellHost{};
        program = std::make_unique<Program>(*port, prompts, host,
                                            dir.filePath(QStringLiteral("Confirm.ini")),
                                            dir.filePath(QStringLiteral("journal.jsonl")));
        program->SetNumberConventions(separator, program->state.Locale);
        program->state.CurrentScreen = static_cast<qint16>(screenTag);
        afterProgram();
    }
    // What a test needs beside the program (its screen, say), and its release before the program
    // is replaced.
    virtual void afterProgram() {}
    virtual void beforeProgram() {}

    // Logs on to a fresh simulated unit with the password "zvr"; setup runs on the unit before
    // the logon read. The prompts and the unit's command log are emptied afterwards.
    void logOn(const std::function<void(sim::SimulatedUnit&)>& setup = {},
               sim::UnitOptions options = {}) {
        unit = std::make_unique<sim::SimulatedUnit>(options);
        QString error;
        QVERIFY2(unit->start(&error), qPrintable(error));
        if (setup)
            setup(*unit);
        makeProgram();
        host.passwordForm = [this] {
            program->password.SubmitPassword(QStringLiteral("zvr"), program->state, prompts);
        };
        host.portForm = [this] {
            program->connection.OpenSequence(PortChoice{0, unit->devicePath()});
        };
        program->connection.OpenLink();
        QVERIFY(program->linkState.isCommOpen());
        prompts.clear();
        unit->clearLog();
    }
};

} // namespace zvr::test
