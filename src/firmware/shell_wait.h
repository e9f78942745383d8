#pragma once

#include <QProcessEnvironment>
#include <QString>

#include <functional>

namespace zvr {

class WaitBoxState;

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
    bool stopped = false; // ended because the person asked for it
    QString error;        // why it did not start

    bool started() const { return outcome != Outcome::NotStarted; }
};

// Starts the program by its path, with no arguments and no shell, in its own folder with the
// given environment, and waits without a time limit until it ends. The wait runs the event
// loop, so the window keeps painting and the wait box keeps saying what is going on. A program
// still running when the application leaves is never killed: it may be writing to the unit.
// With a wait box, its stop button is offered while the program runs (the caller sets its
// text): a press that confirmStop agrees to ends the program (a program that hangs would
// otherwise be waited for forever). confirmStop is asked from this wait, after the press has
// been handled, never from inside it; the program is never killed without its agreement.
ShellWaitResult
ShellWait(const QString& programPath,
          const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
          WaitBoxState* stopFrom = nullptr, const std::function<bool()>& confirmStop = {});

} // namespace zvr
