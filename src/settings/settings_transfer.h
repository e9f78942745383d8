#pragma once

#include "common/vb_bool.h"
#include "settings/unit_vocabulary.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <utility>

namespace zvr {

class CommandLink;
class SettingsStore;
class ShellControls;
class ShellHost;
struct ProgramState;

// Reading parameters from the unit into the store and writing them back, one command each.
// Screens plug their senders in; everything else is the same for all of them.
class SettingsTransfer : public QObject {
    Q_OBJECT
public:
    SettingsTransfer(CommandLink& link, SettingsStore& store, ProgramState& program,
                     ShellControls& controls, ShellHost& host, QObject* parent = nullptr);

    // "Read cnf 5=" / "Edit set 14=-600".
    static QString ReadCommand(int group, int param);
    static QString EditCommand(int group, int param, qint32 value);

    // Reading. ReadSetting is true when the store holds the unit's value now: the reply carried
    // this read's own echo.
    bool ReadSetting(int group, int param);
    // The same read with its outcome.
    UnitReply Read(int group, int param);
    // The group's logon reads; returns the read commands whose value the store did not get
    // (refused, unanswered, or never sent because the unit stopped answering). stop, asked
    // before each read, ends the group early when it says so: the rest are not read either.
    QStringList ReadGroup(int group, const std::function<bool()>& stop = {});
    // The status word into UnitStatus and the alarm lamps; false when the link is closed (a
    // refused or unanswered STATUS keeps the word it had).
    bool ReadStatus();

    // Writing.
    // True when the unit took the edit and echoed the parameter's value (the store holds it now).
    bool EditSetting(int group, int param, qint32 value);
    // The same edit with its outcome; an Entry is a value the person typed, checked as one.
    // A failure is shown to the person either way.
    UnitReply Edit(int group, int param, qint32 value, EditKind kind);
    // One of the unit's commands (Raise, Lower, the mode switches).
    UnitReply Operate(int group, int param, qint32 value);
    // "Communications return: ERROR" (or TIMEOUT), then which command and why.
    void ShowRefusal(const UnitReply& reply);
    // The status bar's account of a read, an edit or a command the person caused: "Accepted:
    // Generator overvoltage level = 115" (an edit of that parameter), "Refused: ...",
    // "No answer: ...".
    void ReportOutcome(const UnitReply& reply, int group = 0, int param = 0);
    // Edits the unit took and did not take since ResetTally: what a transfer of many settings
    // reports when it ends.
    struct Tally {
        int taken = 0;
        int failed = 0;
    };
    void ResetTally() { tally_ = {}; }
    Tally tally() const { return tally_; }
    // "Sent 68 settings", "Sent 60 of 68 settings".
    static QString SentText(const Tally& tally);
    // "Sent 68 settings, saved in the ZVR-100", "Sent 1 setting, not saved: ...".
    static QString SentAndSavedText(const Tally& sent, const UnitReply& saved);
    UnitVocabulary& vocabulary() { return vocabulary_; }
    void UpdateSensingRatio();
    void SendToUnit();
    // Send Data To ZVR: SendToUnit, then SaveAllSettings; the status bar tells both at once.
    void SendAndSaveAll();
    void SendScreenSettings();
    void StoreFieldOffline(int fieldNumber, const QString& text);
    // The person's Save all: the wait box, the commit, and what went wrong told.
    void SaveAllSettings();
    // The commit itself (access asked for first, then the status word, then "Save all"): done
    // only when the unit confirmed it. Only the status bar tells how it ended.
    UnitReply SaveAll();
    // The status bar's words for a Save all: "Saved in the ZVR-100", "Not saved: ...".
    static QString SaveAllText(const UnitReply& reply);
    // The message for a commit that did not happen: the settings are in the unit's working
    // memory but not saved.
    void ShowSaveAllFailure(const UnitReply& reply);
    static const QString kNotSavedMessage;
    // One block of a loaded settings file; returns the edits the unit did not take, each with
    // its reason.
    QStringList SendSettingsFile(int block);
    // Whether SendSettingsFile writes this parameter in one of its blocks.
    static bool SentWithSettingsFile(int group, int param);

    // One field of the field table: ToNumber(text) x scale to the nearest integer, then
    // EditSetting. What every screen sender does for an ordinary field.
    void SendField(int fieldNumber, const QString& text);

    // Screen n's sender (SendScreenSettings calls it for CurrentScreen).
    using Sender = std::function<void()>;
    void setScreenSender(int screen, Sender sender);
    // Screen n's own step before the send in SendToUnit. Returns true when it has sent
    // everything itself (SendScreenSettings is then skipped).
    using Preparation = std::function<bool()>;
    void setSendPreparation(int screen, Preparation preparation);
    // Stops the metering poll when SendToUnit finds the link closed (the metering screen sets it).
    void setStopMetering(std::function<void()> stop);

signals:
    // A read, edit, command or Save all failed and the person was told (the command line's
    // exit code follows these, not the message's words).
    void exchangeFailed(const zvr::UnitReply& reply);

public:
    // The unit's status word as the last STATUS gave it, and whether it holds an alarm.
    QString UnitStatus;
    VbBool AlarmActive;

private:
    // After an edit whose answer was lost or garbled: reads the setting back into the store and
    // notes on the edit's reply what the unit holds.
    void readBackAfterLostAnswer(int group, int param, UnitReply& edit);
    // An edit went out but no answer told whether the unit took it: the setting is marked as not
    // known and read again (settleDoubts) after the next read or edit the unit answers.
    void doubt(int group, int param);
    // cnf 14 and 17, from which the sensing ratio (cnt 7) is computed.
    static bool feedsSensingRatio(int group, int param);
    void settleDoubts();
    // ToNumber with the person's decimal separator.
    double toNumber(const QString& text) const;
    // One read command for the group's parameter; stores the value (divided by divisor first)
    // when the reply carries the command's own echo, and tells whether it did. The reply goes to
    // *reply.
    UnitReply readIntoStore(int group, int param, int divisor);
    // SaveAllSettings, with its outcome.
    UnitReply saveAllSettings();

    CommandLink& link_;
    SettingsStore& store_;
    ProgramState& program_;
    ShellControls& controls_;
    ShellHost& host_;
    UnitVocabulary vocabulary_;
    std::array<Sender, 6> senders_;
    std::array<Preparation, 6> preparations_;
    std::function<void()> stopMetering_;
    // Set when the port vanishes while SendToUnit runs.
    bool sending_ = false;
    bool portLostWhileSending_ = false;
    Tally tally_;
    // Off while the program writes a value of its own (the sensing ratio).
    bool reportEdits_ = true;
    // Settings whose edit went unanswered, oldest first.
    QList<std::pair<int, int>> doubts_;
};

} // namespace zvr
