#pragma once

#include <QString>

namespace zvr {

// How one exchange with the unit ended, as the line saw it.
enum class ExchangeStatus {
    Answered,   // the reply carries this command's own echo and no refusal
    Refused,    // the unit echoed the command and answered "?"
    NoAnswer,   // nothing came back in time (or only part of this command's answer)
    NoEcho,     // something came back, but not this command's answer: noise, or an earlier reply
    LinkClosed, // the link was not open, or the port went away during the exchange
};

// What the line gives back for one command: how it ended and what was received.
struct [[nodiscard]] ExchangeResult {
    ExchangeStatus status = ExchangeStatus::LinkClosed;
    // The whole reply when answered or refused; what had arrived otherwise.
    QString reply;
    // The port went away during this exchange (status is LinkClosed).
    bool portLost = false;

    bool answered() const { return status == ExchangeStatus::Answered; }
};

} // namespace zvr
