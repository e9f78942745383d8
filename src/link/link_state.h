#pragma once

#include "common/vb_bool.h"

#include <QString>

#include <optional>

namespace zvr {

// Program-wide state of the link to the unit, created once at start and shared by reference.
struct LinkState {
    static constexpr int kDefaultTimeoutMs = 2500;

    // The rate the connection found the unit at ("4800" or "9600").
    QString BaudText = QStringLiteral("4800");

    // True from a successful baud probe until the link is closed. Not yet set counts as closed.
    std::optional<bool> CommOpen;
    // What the current (or last) transaction received.
    QString ReplyBuffer;
    // Commands in a row that got no answer of their own (silence, noise, what was left of an
    // earlier reply); an answer resets it.
    qint16 TimeoutCount = 0;
    // True while reads and edits get answers.
    VbBool LastReadOK = true;
    qint16 DefaultTimeout = kDefaultTimeoutMs;

    // Set only by their timers (and by an abort); the waits test them.
    VbBool CommTimedOut;
    VbBool MeterTimedOut;
    VbBool AnalysisTimedOut;
    VbBool DelayElapsed;

    bool isCommOpen() const { return CommOpen.value_or(false); }
};

} // namespace zvr
