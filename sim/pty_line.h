#pragma once

#include <QString>

#include <chrono>
#include <optional>

namespace zvr::sim {

// The unit's end of a pseudo-terminal. The program opens the slave path as its serial port; we
// keep a slave descriptor of our own so that the master never reports a hang-up when the program
// closes its port, and so that we can see the rate the program set on the line.
// One thread uses the line; only wake() may be called from another.
class PtyLine {
public:
    using Clock = std::chrono::steady_clock;

    enum Event { Input = 1, Writable = 2, Woken = 4 };

    PtyLine() = default;
    PtyLine(const PtyLine&) = delete;
    PtyLine& operator=(const PtyLine&) = delete;
    ~PtyLine();

    bool open(int baud, QString* error);
    void close(); // also what a hang-up is: the program's port sees the line drop
    bool isOpen() const { return master_ >= 0; }
    QString slavePath() const { return slavePath_; }

    // The rate the program has set on the line; 0 when it is none we know.
    int lineBaud() const;

    // Blocks until input arrives, the line takes output (only asked for with wantWrite), wake()
    // is called, or the deadline passes. Returns the Event bits that hold.
    int wait(std::optional<Clock::time_point> deadline, bool wantWrite);
    // Both return -1 once the line is dead, else the byte count (0 when it would block).
    qint64 read(char* buffer, qint64 size);
    qint64 write(const char* data, qint64 size);

    void wake();

private:
    int master_ = -1;
    int slave_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    QString slavePath_;
};

} // namespace zvr::sim
