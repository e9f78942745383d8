/*
 * Starts zvr100-cli and the simulated unit that the CLI tests talk to. runCli launches the program
 * with a controlled password variable, gives it optional input, waits for it and gathers the exit
 * code and output into a CliRun. startUnit builds and starts a SimulatedUnit whose device path the
 * tests pass with --port.
 */
#include "cli_process.h"

#include <QProcess>
#include <QTest>

namespace zvr::test {

CliRun runCli(const QStringList& args, const QString& password, const QByteArray& input,
              const QString& stdoutFile) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removed first so that an inherited ZVR100_PASSWORD never reaches the child when password is
    // empty.
    env.remove(QStringLiteral("ZVR100_PASSWORD"));
    if (!password.isEmpty())
        env.insert(QStringLiteral("ZVR100_PASSWORD"), password);
    process.setProcessEnvironment(env);
    if (!stdoutFile.isEmpty())
        process.setStandardOutputFile(stdoutFile);
    process.start(QStringLiteral(ZVR100_CLI_PATH), args);
    CliRun run;
    if (!process.waitForStarted(30000))
        return run;
    if (!input.isEmpty())
        process.write(input);
    process.closeWriteChannel();
    // Generous: the machine may be busy; a hung CLI still ends the test.
    run.finished = process.waitForFinished(120000);
    if (!run.finished) {
        process.kill();
        process.waitForFinished(10000);
    }
    // A crash, or the kill above, gives -1, which no test expects as an exit code.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    run.errLines = err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return run;
}

std::unique_ptr<sim::SimulatedUnit> startUnit(sim::UnitOptions options) {
    auto unit = std::make_unique<sim::SimulatedUnit>(options);
    QString error;
    if (!unit->start(&error)) {
        qWarning("simulated unit did not start: %s", qPrintable(error));
        return nullptr;
    }
    return unit;
}

} // namespace zvr::test
