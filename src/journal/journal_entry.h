#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace zvr {

// One line of the commissioning journal: a change the program asked of a unit, or a step test
// or identification made on it, with how it ended.
struct JournalEntry {
    // What was asked.
    static inline const QString kEdit = QStringLiteral("edit");
    static inline const QString kCommand = QStringLiteral("command");
    static inline const QString kSaveAll = QStringLiteral("save all");
    static inline const QString kDefaultAll = QStringLiteral("default all");
    static inline const QString kStepTest = QStringLiteral("step test");
    static inline const QString kIdentification = QStringLiteral("identification");
    // How it ended.
    static inline const QString kTaken = QStringLiteral("taken");
    static inline const QString kRefused = QStringLiteral("refused");
    static inline const QString kNoAnswer = QStringLiteral("no answer");
    static inline const QString kSaved = QStringLiteral("saved");
    static inline const QString kDone = QStringLiteral("done");

    QDateTime time; // UTC
    // Where the program ran: "window" or "command line".
    QString origin;
    // The unit: its port, firmware and style as the logon found them, and the person's tag.
    QString port;
    QString firmware;
    QString style;
    QString tag;
    // One logon of one program run: a Save all commits the edits made before it in the same one.
    QString session;

    QString kind;
    QString code;    // "set 2"; empty for Save all and the like
    QString setting; // the parameter's name, or what was done ("Save all", "Step test")
    QString unit;    // "V", "%", ... of before and after
    // The value before and after in display units ("120.0", "1 (Manual (FCR))"); empty when not
    // known. The raw integers beside them, for sorting and scripts.
    QString before;
    QString after;
    std::optional<qint64> beforeRaw;
    std::optional<qint64> afterRaw;
    // Where the change came from: "screen entry", "file send", "restore", "command line"...
    QString source;
    QString outcome;
    // Why it failed, or the figures of a step test.
    QString detail;

    // An edit the unit took that changed what it held: part of what a Save all commits. The
    // value it already held (the program's own rewrites) changes nothing, as in the store.
    bool changedUnit() const {
        return kind == kEdit && outcome == kTaken &&
               !(beforeRaw && afterRaw && *beforeRaw == *afterRaw);
    }

    QJsonObject toJson() const;
    // Nothing for an object that is not an entry (no time, no kind).
    static std::optional<JournalEntry> fromJson(const QJsonObject& object);
};

// For each entry (oldest first), whether it is an edit the unit took that no later confirmed
// Save all of the same unit committed: still only in the unit's working memory. The same unit is
// the same logon, or the same tag, or (neither tagged) the same port.
QList<bool> NotSavedMarks(const QList<JournalEntry>& oldestFirst);

} // namespace zvr
