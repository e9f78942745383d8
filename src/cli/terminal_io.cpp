/*
 * Gives the command line a small platform layer over the standard streams. Prompts go to standard
 * error, so standard output carries only the command's result. Line reads come from std::cin.
 * Hidden reads wrap the read in EchoOff, whose destructor restores the saved terminal mode.
 * Standard output is written as raw bytes.
 */
#include "cli/terminal_io.h"

#include <QTextStream>

#include <cstdio>
#include <iostream>
#include <string>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

namespace zvr::cli {

namespace {

std::optional<QString> readStdinLine() {
    std::string line;
    if (!std::getline(std::cin, line))
        return std::nullopt;
    // Strips a trailing CR, so a line ended with CR LF compares the same as one ended with LF.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromLocal8Bit(line.data(), qsizetype(line.size()));
}

void writePrompt(const QString& prompt) {
    QTextStream err(stderr);
    err << prompt;
    err.flush();
}

// Switches terminal echo off for its lifetime; restores it even when reading fails.
class EchoOff {
public:
    EchoOff() {
#ifdef Q_OS_WIN
        handle_ = GetStdHandle(STD_INPUT_HANDLE);
        // When standard input is not a console, the mode cannot be read, active_ stays false, and
        // nothing is read.
        if (GetConsoleMode(handle_, &saved_))
            active_ = SetConsoleMode(handle_, saved_ & ~DWORD(ENABLE_ECHO_INPUT)) != 0;
#else
        if (tcgetattr(STDIN_FILENO, &saved_) == 0) {
            termios quiet = saved_;
            quiet.c_lflag &= ~tcflag_t(ECHO);
            // TCSAFLUSH throws away input typed before the switch, so text typed ahead with echo
            // on is never taken as the secret.
            active_ = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
        }
#endif
    }
    ~EchoOff() {
        if (!active_)
            return;
#ifdef Q_OS_WIN
        SetConsoleMode(handle_, saved_);
#else
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
#endif
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

    bool active() const {
        return active_;
    }

private:
    bool active_ = false;
#ifdef Q_OS_WIN
    HANDLE handle_ = nullptr;
    DWORD saved_ = 0;
#else
    termios saved_{};
#endif
};

} // namespace

bool StdinIsTerminal() {
#ifdef Q_OS_WIN
    return _isatty(_fileno(stdin)) != 0;
#else
    return isatty(STDIN_FILENO) != 0;
#endif
}

bool StderrIsTerminal() {
#ifdef Q_OS_WIN
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(STDERR_FILENO) != 0;
#endif
}

std::optional<QString> ReadHiddenLine(const QString& prompt) {
    if (!StdinIsTerminal())
        return std::nullopt;
    writePrompt(prompt);
    std::optional<QString> line;
    {
        EchoOff quiet;
        // Never read a secret with echo on: without a quiet terminal there is no prompt.
        if (quiet.active())
            line = readStdinLine();
    }
    // The Enter the person pressed was not echoed, so the cursor is moved to a new line here.
    writePrompt(QStringLiteral("\n"));
    return line;
}

bool WriteStdout(const QByteArray& bytes) {
#ifdef Q_OS_WIN
    // A settings file's CR LF must reach a redirected file as written.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    // The first flush sends out anything buffered earlier. The second flush decides the result
    // together with the byte count, so a write error that is held back still reports false.
    std::fflush(stdout);
    const size_t written = std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    return std::fflush(stdout) == 0 && written == size_t(bytes.size());
}

std::optional<QString> ReadLine(const QString& prompt) {
    writePrompt(prompt);
    return readStdinLine();
}

} // namespace zvr::cli
