/*
 * Routes Ctrl-C and termination requests to InterruptWatch::onSignal on the event loop's thread,
 * where onSignal sets the flag and emits interruptRequested. On POSIX the signal handler writes
 * one byte into a socket pair, and a QSocketNotifier on the other end wakes the loop. On Windows
 * the console handler queues the call through the meta-object system. The global gWatch points to
 * the one live instance: the constructor sets it and the destructor clears it.
 */
#include "cli/interrupt_watch.h"

#include <QMetaObject>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace zvr::cli {

namespace {
InterruptWatch* gWatch = nullptr;
#ifndef Q_OS_WIN
// The signal handler only writes one byte here; the notifier wakes the event loop with it.
int gSignalFds[2] = {-1, -1};

void onPosixSignal(int) {
    const char byte = 1;
    // write() may be called from a signal handler, and this end is non-blocking, so a full buffer
    // drops the byte instead of stalling the handler.
    [[maybe_unused]] const ssize_t n = ::write(gSignalFds[0], &byte, 1);
}
#else
// Returning TRUE stops the default handling that would end the process. Any other event goes on to
// the next handler. Windows runs this on its own thread, hence the queued call.
BOOL WINAPI onConsoleCtrl(DWORD type) {
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT && type != CTRL_CLOSE_EVENT)
        return FALSE;
    if (gWatch != nullptr)
        QMetaObject::invokeMethod(gWatch, "onSignal", Qt::QueuedConnection);
    return TRUE;
}
#endif
} // namespace

struct InterruptWatch::Platform {
#ifndef Q_OS_WIN
    std::unique_ptr<QSocketNotifier> notifier;
    struct sigaction oldInt {};
    struct sigaction oldTerm {};
#endif
};

InterruptWatch::InterruptWatch() : platform_(std::make_unique<Platform>()) {
    gWatch = this;
#ifdef Q_OS_WIN
    SetConsoleCtrlHandler(onConsoleCtrl, TRUE);
#else
    // When the socket pair fails, no handler is installed and the notifier stays null, so Ctrl-C
    // keeps its default effect and the destructor restores nothing.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, gSignalFds) != 0)
        return;
    for (int fd : gSignalFds)
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    ::fcntl(gSignalFds[0], F_SETFL, O_NONBLOCK);
    platform_->notifier = std::make_unique<QSocketNotifier>(gSignalFds[1], QSocketNotifier::Read);
    connect(platform_->notifier.get(), &QSocketNotifier::activated, this, [this] {
        char buffer[16];
        // Drains up to 16 waiting bytes, so signals that arrive together mostly give one wake-up.
        [[maybe_unused]] const ssize_t n = ::read(gSignalFds[1], buffer, sizeof buffer);
        onSignal();
    });
    struct sigaction action {};
    action.sa_handler = onPosixSignal;
    sigemptyset(&action.sa_mask);
    // System calls that the signal interrupts resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, &platform_->oldInt);
    ::sigaction(SIGTERM, &action, &platform_->oldTerm);
#endif
}

InterruptWatch::~InterruptWatch() {
#ifdef Q_OS_WIN
    SetConsoleCtrlHandler(onConsoleCtrl, FALSE);
#else
    if (platform_->notifier) {
        ::sigaction(SIGINT, &platform_->oldInt, nullptr);
        ::sigaction(SIGTERM, &platform_->oldTerm, nullptr);
        platform_->notifier.reset();
        for (int& fd : gSignalFds) {
            ::close(fd);
            fd = -1;
        }
    }
#endif
    gWatch = nullptr;
}

void InterruptWatch::onSignal() {
    interrupted_ = true;
    emit interruptRequested();
}

} // namespace zvr::cli
