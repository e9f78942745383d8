#pragma once

#include "journal/journal_entry.h"
#include "journal/journal_file.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace zvr {

class SerialPort;
class SettingsStore;
class UserPrompts;
struct ProgramState;
struct UnitReply;

// The commissioning journal of this run: every change asked of a unit, written as it happens.
// The unit's vocabulary feeds it (so no edit, command or Save all passes unrecorded); callers
// name where a change came from with a JournalSource. It never talks to the unit: what it
// records comes from the reply and, for the value before, from the settings store.
class UnitJournal {
public:
    UnitJournal(const SettingsStore& store, const ProgramState& state, const SerialPort& port,
                UserPrompts& prompts, QString path = JournalFile::DefaultPath());

    static inline const QString kWindow = QStringLiteral("window");
    static inline const QString kCommandLine = QStringLiteral("command line");
    static const QString kNotWrittenTitle;
    static const QString kNotWrittenMessage;

    QString path() const { return file_.path(); }
    // "window" or "command line", on every entry.
    void setOrigin(const QString& origin) { origin_ = origin; }
    // The name the person gives the unit ("G1 AVR"), on every entry from now on.
    void setTag(const QString& tag) { tag_ = tag.simplified(); }
    const QString& tag() const { return tag_; }
    // Where the changes recorded now come from; empty when no caller said.
    const QString& source() const { return source_; }

    // The link opened: the entries from here on are this conversation's (the report's Changes).
    void markConnected();
    QDateTime connectedAt() const { return connectedAt_; }
    // What this run recorded since the last logon, oldest first.
    const QList<JournalEntry>& sessionEntries() const { return sessionEntries_; }

    // Called by the vocabulary with what it sent and how it ended.
    // value: what was asked; nothing when it has no integer (an odd value of the upload's).
    void recordEdit(int group, int param, std::optional<qint32> value, const UnitReply& reply);
    void recordCommand(int group, int param, qint32 value, const UnitReply& reply);
    void recordSaveAll(const UnitReply& reply);
    void recordDefaultAll(const UnitReply& reply);
    // A step test or an identification: what it was and its figures.
    void recordNote(const QString& kind, const QString& what, const QString& figures);

    // Stamps the entry with the time, the unit and the source, writes it, and keeps it for the
    // session. A journal that cannot be written is told once; the change goes on regardless.
    void append(JournalEntry entry);

private:
    friend class JournalSource;
    // Save all and DEFAULT ALL: a change of the whole unit; done is the outcome's word when done.
    void recordWholeUnit(const QString& kind, const QString& what, const QString& done,
                         const UnitReply& reply);
    void recordSetting(const QString& kind, int group, int param, std::optional<qint32> value,
                       const UnitReply& reply);

    const SettingsStore& store_;
    const ProgramState& state_;
    const SerialPort& port_;
    UserPrompts& prompts_;
    JournalFile file_;
    QString origin_ = kWindow;
    QString tag_;
    QString session_;
    QString source_;
    QDateTime connectedAt_;
    QList<JournalEntry> sessionEntries_;
    bool failureTold_ = false;
};

// Names where the changes made while it lives come from ("file send", "PID update"). The
// outermost one wins: a PID update that sends through the screen's entry stays a PID update.
class JournalSource {
public:
    JournalSource(UnitJournal* journal, const QString& source);
    ~JournalSource();
    JournalSource(const JournalSource&) = delete;
    JournalSource& operator=(const JournalSource&) = delete;

    static inline const QString kScreenEntry = QStringLiteral("screen entry");
    static inline const QString kAllParameters = QStringLiteral("All Parameters");
    static inline const QString kFileSend = QStringLiteral("file send");
    static inline const QString kSetpoint = QStringLiteral("Analysis set-point");
    static inline const QString kPidUpdate = QStringLiteral("PID update");
    static inline const QString kRestore = QStringLiteral("restore");
    static inline const QString kUploadRestore = QStringLiteral("upload restore");
    static inline const QString kSaveAll = QStringLiteral("Save all");
    static inline const QString kUnitCommand = QStringLiteral("unit command");
    static inline const QString kSensingRatio = QStringLiteral("sensing ratio (derived)");
    static inline const QString kCommandLine = QStringLiteral("command line");

private:
    UnitJournal* journal_;
    bool named_ = false;
};

} // namespace zvr
