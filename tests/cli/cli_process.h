#pragma once

#include "sim/simulated_unit.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>

namespace zvr::test {

// One run of zvr100-cli as a child process: its exit code and what it wrote.
struct CliRun {
    int exitCode = -1;
    bool finished = false;
    QByteArray out;
    QStringList errLines;

    QString lastError() const { return errLines.isEmpty() ? QString() : errLines.constLast(); }
};

// Runs zvr100-cli with args and the application password in the environment (unless password
// is empty); the child inherits the test's isolated folders. With stdoutFile, its standard
// output goes there instead of to CliRun::out.
CliRun runCli(const QStringList& args, const QString& password = QStringLiteral("zvr"),
              const QByteArray& input = {}, const QString& stdoutFile = {});

// A simulated unit (no wire pacing, so runs are quick) for the CLI to talk to over --port.
std::unique_ptr<sim::SimulatedUnit> startUnit(sim::UnitOptions options = {});

} // namespace zvr::test
