#pragma once

#include <QString>

namespace zvr {
struct UnitReply;
}

namespace zvr::cli {

// The command line's exit codes.
enum ExitCode : int {
    ExitDone = 0,
    // the unit refused, a value failed, access was refused, a question was answered no, or (diff)
    // the file differs from the unit
    ExitRefused = 1,
    ExitUsage = 2,       // bad arguments or a file that cannot be used
    ExitLinkFailure = 3, // no answer, port missing or busy, link lost
    ExitOutput = 4,      // the output (-o FILE or standard output) could not be written
};

// What went wrong during one run, worst first: a link failure outranks a refusal, and the first
// reason of the worst kind is the one the person is told.
class CliOutcome {
public:
    // A failure the command found itself: its reason replaces one read from a message of the
    // same kind, as it says more precisely what went wrong.
    void fail(ExitCode code, const QString& reason);
    // What the unit's answer means for the run: a refusal (by the unit or by the check before
    // sending) is 1, silence, noise or a closed link 3. Nothing for an answer that was done.
    void fail(const UnitReply& reply);
    // Reads a message the logic showed the person and notes the failure it reports, if any.
    void noteMessage(const QString& text, const QString& title);

    ExitCode code() const { return code_; }
    const QString& reason() const { return reason_; }
    bool ok() const { return code_ == ExitDone; }

private:
    void record(ExitCode code, const QString& reason, bool fromMessage);

    ExitCode code_ = ExitDone;
    bool fromMessage_ = false;
    QString reason_;
};

} // namespace zvr::cli
