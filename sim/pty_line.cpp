/*
 * Gives the simulated unit its end of a pseudo-terminal: a master descriptor it reads and writes,
 * its own slave descriptor, and a self-pipe that lets another thread interrupt a wait. open() has
 * to succeed before read() or write() do anything; until then master_ is -1, so both return -1 and
 * wait() watches only the pipe. wait() polls the pipe and the master together and turns what it
 * finds into Event bits. On platforms without Q_OS_UNIX, open() reports an error and the other
 * calls return 0 or -1.
 */
#include "sim/pty_line.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace zvr::sim {

#ifdef Q_OS_UNIX

namespace {

// Reads errno, so it has to run straight after the failing call, before anything else can change
// errno.
QString systemError(const char* what) {
    return QStringLiteral("%1: %2").arg(QLatin1String(what),
                                        QString::fromLocal8Bit(strerror(errno)));
}

// Resetting to -1 makes a second close harmless, for example close() followed by the destructor,
// and keeps isOpen() correct.
void closeFd(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Non-blocking, so read and write return EAGAIN instead of stopping the unit thread;
// close-on-exec, so a process started with exec does not inherit the descriptor.
bool setFlags(int fd) {
    const int fl = fcntl(fd, F_GETFL);
    return fl >= 0 && fcntl(fd, F_SETFL, fl | O_NONBLOCK) == 0 &&
           fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
}

struct Rate {
    speed_t speed;
    int baud;
};
// Only these rates are known. speedFor() opens any other rate, for example 14400, at 4800 baud,
// and lineBaud() reports 0 for a speed not listed here.
constexpr Rate kRates[] = {{B300, 300},     {B600, 600},      {B1200, 1200},   {B2400, 2400},
                           {B4800, 4800},   {B9600, 9600},    {B19200, 19200}, {B38400, 38400},
                           {B57600, 57600}, {B115200, 115200}};

speed_t speedFor(int baud) {
    for (const Rate& r : kRates) {
        if (r.baud == baud)
            return r.speed;
    }
    return B4800;
}

} // namespace

PtyLine::~PtyLine() {
    close();
    closeFd(wakeRead_);
    closeFd(wakeWrite_);
}

bool PtyLine::open(int baud, QString* error) {
    // The message is built before close(), because closing descriptors may overwrite errno.
    const auto fail = [&](const char* what) {
        if (error)
            *error = systemError(what);
        close();
        return false;
    };
    close();
    // The wake pipe is made once and kept across close() and open(), so wake() always has a
    // descriptor to write to; only the destructor closes it.
    if (wakeRead_ < 0) {
        int fds[2];
        if (pipe(fds) != 0)
            return fail("pipe");
        wakeRead_ = fds[0];
        wakeWrite_ = fds[1];
        if (!setFlags(wakeRead_) || !setFlags(wakeWrite_))
            return fail("fcntl");
    }
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0)
        return fail("posix_openpt");
    if (grantpt(master_) != 0 || unlockpt(master_) != 0)
        return fail("grantpt/unlockpt");
#ifdef Q_OS_LINUX
    char name[PATH_MAX];
    if (ptsname_r(master_, name, sizeof name) != 0)
        return fail("ptsname");
#else
    const char* name = ptsname(master_);
    if (!name)
        return fail("ptsname");
#endif
    slavePath_ = QString::fromLocal8Bit(name);
    if (!setFlags(master_))
        return fail("fcntl");
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slave_ < 0)
        return fail("open slave");
    // Raw until the program sets the line up itself: no echo, no line editing, no CR/LF mapping.
    termios tio{};
    if (tcgetattr(slave_, &tio) != 0)
        return fail("tcgetattr");
    cfmakeraw(&tio);
    // The speed is set on the slave, which is where lineBaud() later reads back whatever rate the
    // program chose.
    cfsetispeed(&tio, speedFor(baud));
    cfsetospeed(&tio, speedFor(baud));
    if (tcsetattr(slave_, TCSANOW, &tio) != 0)
        return fail("tcsetattr");
    return true;
}

void PtyLine::close() {
    // Master first: the program's port then sees the line drop even while ours is still open.
    closeFd(master_);
    closeFd(slave_);
}

int PtyLine::lineBaud() const {
    termios tio{};
    if (slave_ < 0 || tcgetattr(slave_, &tio) != 0)
        return 0;
    const speed_t speed = cfgetospeed(&tio);
    for (const Rate& r : kRates) {
        if (r.speed == speed)
            return r.baud;
    }
    return 0;
}

int PtyLine::wait(std::optional<Clock::time_point> deadline, bool wantWrite) {
    pollfd fds[2] = {{wakeRead_, POLLIN, 0},
                     {master_, short(POLLIN | (wantWrite ? POLLOUT : 0)), 0}};
    // Before open(), or after a hang-up, only the wake pipe is watched.
    const nfds_t count = master_ >= 0 ? 2 : 1;
    int rc;
#ifdef Q_OS_LINUX
    // Nanosecond timeouts: wire pacing at 9600 baud needs better than poll()'s milliseconds.
    timespec ts{};
    timespec* timeout = nullptr;
    if (deadline) {
        // A deadline already past is clamped to zero, so the call returns at once instead of
        // getting a negative timeout. For example, 1.5 s left gives tv_sec 1 and tv_nsec
        // 500000000.
        const auto left = std::max(*deadline - Clock::now(), Clock::duration::zero());
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        ts.tv_sec = static_cast<time_t>(ns / 1000000000);
        ts.tv_nsec = static_cast<long>(ns % 1000000000);
        timeout = &ts;
    }
    rc = ppoll(fds, count, timeout, nullptr);
#else
    int ms = -1;
    if (deadline) {
        const auto left = std::max(*deadline - Clock::now(), Clock::duration::zero());
        // Rounding up means 0.2 ms left waits 1 ms rather than 0, so the loop does not spin until
        // the deadline.
        ms = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
    }
    rc = poll(fds, count, ms);
#endif
    // A timeout or an interrupted call returns no events; the caller works out again what is due.
    if (rc <= 0)
        return 0;
    int events = 0;
    if (fds[0].revents & POLLIN) {
        char drain[64];
        // Every wake byte is drained, so several wake() calls give one Woken and the pipe stops
        // polling readable. The non-blocking read ends the loop at EAGAIN.
        while (::read(wakeRead_, drain, sizeof drain) > 0) {
        }
        events |= Woken;
    }
    if (count == 2) {
        // An error or hang-up counts as input so that the reader finds out and stops.
        if (fds[1].revents & (POLLIN | POLLERR | POLLHUP | POLLNVAL))
            events |= Input;
        if (fds[1].revents & POLLOUT)
            events |= Writable;
    }
    return events;
}

qint64 PtyLine::read(char* buffer, qint64 size) {
    if (master_ < 0)
        return -1;
    const ssize_t n = ::read(master_, buffer, static_cast<size_t>(size));
    if (n > 0)
        return n;
    // End of file counts as a dead line; only would-block and interrupted reads return 0.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return 0;
    return -1;
}

qint64 PtyLine::write(const char* data, qint64 size) {
    if (master_ < 0)
        return -1;
    const ssize_t n = ::write(master_, data, static_cast<size_t>(size));
    if (n >= 0)
        return n;
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
        return 0;
    return -1;
}

void PtyLine::wake() {
    if (wakeWrite_ >= 0) {
        const char c = 1;
        // If the pipe is full the write fails, but a wake is already pending, so the result does
        // not matter.
        [[maybe_unused]] const ssize_t n = ::write(wakeWrite_, &c, 1);
    }
}

#else // no pseudo-terminals here

PtyLine::~PtyLine() = default;

bool PtyLine::open(int, QString* error) {
    if (error)
        *error = QStringLiteral("The simulated unit is not supported on this platform.");
    return false;
}

void PtyLine::close() {}
int PtyLine::lineBaud() const {
    return 0;
}
int PtyLine::wait(std::optional<Clock::time_point>, bool) {
    return 0;
}
qint64 PtyLine::read(char*, qint64) {
    return -1;
}
qint64 PtyLine::write(const char*, qint64) {
    return -1;
}
void PtyLine::wake() {}

#endif

} // namespace zvr::sim
