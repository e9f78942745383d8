#include "cli/cli_outcome.h"

#include "link/connection.h"
#include "link/serial_port.h"
#include "settings/unit_vocabulary.h"

namespace zvr::cli {

namespace {
int rank(ExitCode code) {
    switch (code) {
    case ExitDone:
        return 0;
    case ExitRefused:
        return 1;
    case ExitUsage:
        return 2;
    case ExitOutput:
        return 3;
    case ExitLinkFailure:
        return 4;
    }
    return 0;
}
} // namespace

void CliOutcome::fail(ExitCode code, const QString& reason) {
    record(code, reason, false);
}

void CliOutcome::fail(const UnitReply& reply) {
    if (reply.done())
        return;
    record(reply.refused() ? ExitRefused : ExitLinkFailure, reply.describe(), false);
}

void CliOutcome::record(ExitCode code, const QString& reason, bool fromMessage) {
    const bool worse = rank(code) > rank(code_);
    const bool sharper = code == code_ && fromMessage_ && !fromMessage;
    if (!worse && !sharper)
        return;
    code_ = code;
    reason_ = reason;
    fromMessage_ = fromMessage;
}

void CliOutcome::noteMessage(const QString& text, const QString& title) {
    // Titles of the messages that report a dead or missing link.
    if (title == QLatin1String("Communication Error") || title == SerialPort::openFailureTitle() ||
        title == QLatin1String("ASCII Open Error") || title == QLatin1String("Send data to ZVR") ||
        text == Connection::kNotOpenMessage || text.contains(QLatin1String("not responding"))) {
        record(ExitLinkFailure, text, true);
        return;
    }
    // Failed reads, edits and commits arrive typed (fail(UnitReply)); a failed exchange outside
    // them (the identification at logon) still ends the run as failed.
    if (title == QLatin1String("ERROR"))
        record(ExitRefused, QStringLiteral("a command failed (%1)").arg(text.simplified()), true);
}

} // namespace zvr::cli
