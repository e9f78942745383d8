#pragma once

#include <QProcessEnvironment>
#include <QString>

namespace zvr {

// How a program run by ShellWait went.
struct ShellWaitResult {
    enum class Outcome {
        NotStarted, // missing, not executable, or refused by the system
        Ended,      // ran and ended (whatever its exit code)
        Abandoned,  // the program is still running but the application is leaving
    };
    Outcome outcome = Outcome::NotStarted;
    int exitCode = 0;
    bool crashed = false;
    QString error; // why it did not start

    bool started() const { return outcome != Outcome::NotStarted; }
};

// Starts the program by its path, with no arguments and no shell, in its own folder with the
// given environment, and waits without a time limit until it ends. The wait runs the event
// loop, so the window keeps painting and the wait box keeps saying what is going on. A program
// still running when the application leaves is never killed: it may be writing to the unit.
ShellWaitResult
ShellWait(const QString& programPath,
          const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

} // namespace zvr
