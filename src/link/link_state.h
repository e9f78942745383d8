#pragma once

#include "common/vb_bool.h"

#include <QString>

#include <optional>

namespace zvr {

class CommandLink;

// Program-wide state of the link to the unit, created once at start and shared by reference.
// Whether the link is open, the run of unanswered commands and whether reads get answers have
// one writer, the command link: everything else reads them here, or asks the link to open or
// end the conversation.
class LinkState {
public:
    static constexpr int kDefaultTimeoutMs = 2500;

    // The rate the connection found the unit at ("4800" or "9600").
    QString BaudText = QStringLiteral("4800");

    // Designed seconds one character takes on the wire at that rate: a start bit, eight data
    // bits and a stop bit.
    double characterSeconds() const {
        const int baud = BaudText.toInt();
        return 10.0 / (baud > 0 ? baud : 4800);
    }
    // When a command written at `sent` (designed seconds) was whole at the unit: its characters
    // and the carriage return that ends it, one after another at that rate. The unit acts on a
    // command, and measures what it reports, from then on.
    double commandInAt(double sent, const QString& command) const {
        return sent + double(command.trimmed().size() + 1) * characterSeconds();
    }

    // What the current (or last) transaction received.
    QString ReplyBuffer;
    qint16 DefaultTimeout = kDefaultTimeoutMs;

    // Set only by their timers (and by an abort); the waits test them.
    VbBool CommTimedOut;
    VbBool MeterTimedOut;
    VbBool AnalysisTimedOut;
    VbBool DelayElapsed;

    // True from a unit's first answer (the baud probe, the upload's check) until the link is
    // closed. Not yet set counts as closed.
    bool isCommOpen() const { return CommOpen.value_or(false); }
    // Commands in a row that got no answer of their own (silence, noise, what was left of an
    // earlier reply); an answer resets it.
    qint16 timeoutCount() const { return TimeoutCount; }
    // False once the unit stopped answering (three commands in a row, or three metering polls),
    // until the next answer to a read.
    bool lastReadOK() const { return bool(LastReadOK); }

private:
    friend class CommandLink;

    std::optional<bool> CommOpen;
    qint16 TimeoutCount = 0;
    VbBool LastReadOK = true;
};

} // namespace zvr
