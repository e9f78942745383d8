#include "firmware/shell_wait.h"

#include "common/user_prompts.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>

namespace zvr {

ShellWaitResult ShellWait(const QString& programPath, const QProcessEnvironment& environment,
                          WaitBoxState* stopFrom, const std::function<bool()>& confirmStop) {
    ShellWaitResult result;
    const QFileInfo info(programPath);
    if (!info.isFile() || !info.isExecutable()) {
        result.error = QStringLiteral("%1 is missing or cannot be run.")
                           .arg(QDir::toNativeSeparators(programPath));
        return result;
    }

    auto* process = new QProcess;
    process->setProgram(info.absoluteFilePath());
    process->setArguments({});
    process->setWorkingDirectory(info.absolutePath());
    process->setProcessEnvironment(environment);
    // The loader talks to the person on its own console or window, never through us.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setInputChannelMode(QProcess::ForwardedInputChannel);

    QEventLoop loop;
    bool failedToStart = false;
    bool ended = false;
    QObject::connect(process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            failedToStart = true;
            loop.quit();
        }
    });
    QObject::connect(process, &QProcess::finished, &loop,
                     [&](int exitCode, QProcess::ExitStatus status) {
                         ended = true;
                         result.exitCode = exitCode;
                         result.crashed = status == QProcess::CrashExit && !result.stopped;
                         loop.quit();
                     });
    // The press only wakes the wait; what it means is decided below, outside the press.
    if (stopFrom)
        QObject::connect(stopFrom, &WaitBoxState::stopRequested, &loop, &QEventLoop::quit);
    process->start();
    // Both may already have been reported from inside start().
    while (!failedToStart && !ended) {
        if (!stopFrom || !stopFrom->stopPending()) {
            // The person's input stays queued, except a press of the stop when the wait box
            // can take it.
            loop.exec(stopFrom && stopFrom->stopReachable() ? QEventLoop::AllEvents
                                                            : QEventLoop::ExcludeUserInputEvents);
            if (failedToStart || ended)
                break;
            // Woken by nothing of ours: the application is leaving.
            if (!stopFrom || !stopFrom->stopPending())
                break;
        }
        stopFrom->takeStopRequest();
        if (confirmStop && !confirmStop())
            continue;
        // The program may have ended on its own while the question waited.
        if (ended || process->state() == QProcess::NotRunning)
            continue;
        result.stopped = true;
        process->kill();
    }

    if (failedToStart) {
        result.error = process->errorString();
        delete process;
        return result;
    }
    if (!ended) {
        // The event loop was told to leave (the application is quitting) while the loader
        // still runs. Deleting the QProcess would kill it halfway through an upload, so it is
        // let go on purpose.
        QObject::disconnect(process, nullptr, &loop, nullptr);
        result.outcome = ShellWaitResult::Outcome::Abandoned;
        return result;
    }
    delete process;
    result.outcome = ShellWaitResult::Outcome::Ended;
    return result;
}

} // namespace zvr
