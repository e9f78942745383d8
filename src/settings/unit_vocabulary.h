#pragma once

#include "link/exchange_result.h"

#include <QString>

#include <optional>

namespace zvr {

class CommandLink;
class UnitJournal;
struct ParameterInfo;

// How something asked of the unit ended.
enum class UnitOutcome {
    Done,       // the unit gave the value (read) or took it (edit), or did what was asked
    Refused,    // the unit answered "?"
    NoAnswer,   // nothing, or only part of an answer, came back in time
    NoEcho,     // an answer came back, but not this command's (noise, an earlier reply, or a
                // value that is not a number)
    LinkClosed, // the link was not open, or the port went away
    NotSent,    // refused before anything was sent: no such parameter, not a setting, or a
                // value outside the limits the unit accepts
};

// The answer to one thing asked of the unit. It must be looked at: a caller that drops it cannot
// tell the person what happened.
struct [[nodiscard]] UnitReply {
    UnitOutcome outcome = UnitOutcome::LinkClosed;
    QString command; // what was sent (or would have been)
    // The parameter's name for a read, an edit or a command ("Generator overvoltage level");
    // empty for anything else.
    QString setting;
    QString reply; // what came back
    // Done: the value the unit gave (a read) or echoed as taken (an edit), as it wrote it.
    QString valueText;
    std::optional<double> value;
    // NotSent: why, in words for the person ("outside the limits the ZVR-100 accepts (105 to
    // 120)").
    QString reason;
    // An edit whose answer was lost or garbled: the value a read straight after found in the
    // unit, which tells whether it took the edit after all. Nothing when that read failed too.
    std::optional<qint32> readBack;

    bool done() const { return outcome == UnitOutcome::Done; }
    // The unit may still be there: it refused, or the program refused before sending.
    bool refused() const {
        return outcome == UnitOutcome::Refused || outcome == UnitOutcome::NotSent;
    }
    // The link failed: silence, noise or a closed link.
    bool linkFailed() const { return !done() && !refused(); }
    // One line for the person: "Edit prt 12=130: the ZVR-100 refused it (?)".
    QString describe() const;

private:
    QString describeOutcome() const;
};

// What an edit is for, which decides what may be edited.
enum class EditKind {
    // A value a person entered: settings only, never read-only, derived or command parameters.
    Entry,
    // The program's own writes of what the unit held or a file holds (a file send, a restore, a
    // derived value such as the sensing ratio): anything but the unit's commands.
    Transfer,
};

// How a read or an edit is worded on the wire: as the screens word it ("Read cnf 5=") or as
// the firmware upload does ("READ CNF 5=", the calibration group as "CAL").
enum class Wording { Screens, Upload };

// The unit's vocabulary, in one place: every read, edit, Save all and command of the unit is
// composed here from the parameter catalogue, checked before it is sent, and answered with a
// UnitReply. Every change it is asked for (edit, command, Save all, DEFAULT ALL, the upload's
// restore) is recorded in the journal it is given, whatever came of it; nothing else may change
// the unit (ask refuses to).
class UnitVocabulary {
public:
    // journal: the program's commissioning journal; nothing only where the vocabulary reads.
    explicit UnitVocabulary(CommandLink& link, UnitJournal* journal = nullptr)
        : link_(link), journal_(journal) {}

    void setJournal(UnitJournal* journal) { journal_ = journal; }
    UnitJournal* journal() const { return journal_; }

    // "Read cnf 5=" / "Edit set 14=-600" (or "READ CNF 5=" / "EDIT CNF 5=1").
    static QString ReadCommand(int group, int param, Wording wording = Wording::Screens);
    static QString EditCommand(int group, int param, qint32 value,
                               Wording wording = Wording::Screens);
    static const QString kSaveAllCommand;
    static const QString kSaveAllReply;

    // The check an edit passes before anything is sent; empty when it may be sent.
    static QString EditRefusal(int group, int param, qint32 value, EditKind kind);
    static QString CommandRefusal(int group, int param, qint32 value);
    // "105 to 120" in display units ("1 or 5" for a two-value parameter).
    static QString LimitsText(const ParameterInfo& info);

    // Reads one parameter. Done only when the reply carries this read's echo and a number.
    UnitReply read(int group, int param, Wording wording = Wording::Screens);
    // Edits one parameter after the catalogue's checks. Done when the unit echoed the edit.
    UnitReply edit(int group, int param, qint32 value, EditKind kind,
                   Wording wording = Wording::Screens);
    // One of the unit's commands (Raise, Lower, the mode switches): parameters whose writing
    // operates the unit. Nothing else goes through here, and they go through nothing else.
    UnitReply operate(int group, int param, qint32 value);
    // Copies working memory to non-volatile memory. Done only on the unit's "SAVE ALL" (the
    // upload's wording: "SAVE ALL", done on the prompt).
    UnitReply saveAll(Wording wording = Wording::Screens);
    // The upload's reset of the user settings to the factory's ("DEFAULT ALL").
    UnitReply defaultAll();
    // The upload's restore of a value the unit reported before its loader, worded as the upload
    // words it ("EDIT CNF 5 =1"). No catalogue check: the unit held the value.
    UnitReply restoreValue(int group, int param, double value);
    // Any other command with its own end of reply (calibration reads, gf-ver, STATUS). A command
    // that would change the unit is refused before sending: those go through the above.
    UnitReply ask(const QString& command, const QString& expectedPrompt, int timeoutMs);
    static bool changesUnit(const QString& command);

private:
    UnitReply exchange(const QString& command, const QString& expectedPrompt, int timeoutMs,
                       bool wantValue);
    // Sends the edit when nothing refused it; otherwise NotSent with the reason.
    UnitReply checkedEdit(const QString& command, const QString& refusal, int group);
    int timeoutFor(int group) const;

    CommandLink& link_;
    UnitJournal* journal_ = nullptr;
};

} // namespace zvr
