/*
 * Builds journal entries from what the vocabulary sent and how the unit replied. The record
 * methods fill in kind, setting, values and outcome, then pass the entry to append, which stamps
 * the time, origin, port, style, firmware, tag, session and source, writes it to the file at once
 * and keeps it in the session list. markConnected starts a new session id and empties that list. A
 * JournalSource alive while a change is made names its source; otherwise append picks one from the
 * origin.
 */
#include "journal/unit_journal.h"

#include "common/program_state.h"
#include "common/rounding.h"
#include "common/user_prompts.h"
#include "link/serial_port.h"
#include "settings/parameter_catalogue.h"
#include "settings/settings_store.h"
#include "settings/unit_vocabulary.h"

#include <QDir>
#include <QUuid>

namespace zvr {

const QString UnitJournal::kNotWrittenTitle = QStringLiteral("Commissioning journal");
const QString UnitJournal::kNotWrittenMessage =
    QStringLiteral("The commissioning journal cannot be written (%1: %2).\r\n\r\nChanges to the "
                   "ZVR-100 go on, but from now on they are not recorded in the journal.");

// A session id exists from construction, so entries recorded before any logon still carry one.
UnitJournal::UnitJournal(const SettingsStore& store, const ProgramState& state,
                         const SerialPort& port, UserPrompts& prompts, QString path)
    : store_(store), state_(state), port_(port), prompts_(prompts), file_(std::move(path)),
      session_(QUuid::createUuid().toString(QUuid::WithoutBraces)) {}

void UnitJournal::markConnected() {
    connectedAt_ = QDateTime::currentDateTimeUtc();
    // A fresh id for each logon is what ties a Save all to the edits of the same logon in
    // NotSavedMarks.
    session_ = QUuid::createUuid().toString(QUuid::WithoutBraces);
    sessionEntries_.clear();
}

namespace {

// done is the outcome word for success: taken for a setting, saved for Save all, done for factory
// defaults.
QString outcomeOf(const UnitReply& reply, const QString& done) {
    if (reply.done())
        return done;
    if (reply.refused())
        return JournalEntry::kRefused;
    return JournalEntry::kNoAnswer;
}

QString detailOf(const UnitReply& reply) {
    return reply.done() ? QString() : reply.describe();
}

} // namespace

void UnitJournal::recordSetting(const QString& kind, int group, int param,
                                std::optional<qint32> value, const UnitReply& reply) {
    JournalEntry e;
    e.kind = kind;
    const ParameterInfo* info = ParameterCatalogue::find(group, param);
    // Without a catalogue entry the raw number is shown as it is, and code and setting come from
    // the reply.
    const auto shown = [info](qint64 raw) {
        return info ? info->displayValue(qint32(raw)) : QString::number(raw);
    };
    e.code = info ? info->code() : reply.command;
    e.setting = info ? info->name : reply.setting;
    e.unit = info ? info->unit : QString();
    // What the unit last gave or took; the store has not yet heard of this reply.
    if (const std::optional<qint32> before = store_.unitValue(group, param)) {
        e.beforeRaw = *before;
        e.before = shown(*before);
    }
    // Taken: what the unit echoed. Otherwise what was asked, for the record of the refusal.
    std::optional<qint32> after = value;
    // When the change is taken and the unit echoed a value, the echo replaces what was asked;
    // otherwise the asked value stays, so a refused edit records what was refused.
    if (reply.done() && reply.value)
        after = RoundHalfEvenToInt32(*reply.value);
    // When neither value is known, after stays empty and changedUnit still counts a taken edit as
    // a change.
    if (after) {
        e.afterRaw = *after;
        e.after = shown(*after);
    }
    e.outcome = outcomeOf(reply, JournalEntry::kTaken);
    e.detail = detailOf(reply);
    append(std::move(e));
}

void UnitJournal::recordEdit(int group, int param, std::optional<qint32> value,
                             const UnitReply& reply) {
    recordSetting(JournalEntry::kEdit, group, param, value, reply);
}

void UnitJournal::recordCommand(int group, int param, qint32 value, const UnitReply& reply) {
    recordSetting(JournalEntry::kCommand, group, param, value, reply);
}

void UnitJournal::recordSaveAll(const UnitReply& reply) {
    recordWholeUnit(JournalEntry::kSaveAll, QStringLiteral("Save all"), JournalEntry::kSaved,
                    reply);
}

void UnitJournal::recordDefaultAll(const UnitReply& reply) {
    recordWholeUnit(JournalEntry::kDefaultAll, QStringLiteral("Factory defaults (DEFAULT ALL)"),
                    JournalEntry::kDone, reply);
}

void UnitJournal::recordWholeUnit(const QString& kind, const QString& what, const QString& done,
                                  const UnitReply& reply) {
    JournalEntry e;
    e.kind = kind;
    e.setting = what;
    e.outcome = outcomeOf(reply, done);
    e.detail = detailOf(reply);
    append(std::move(e));
}

void UnitJournal::recordNote(const QString& kind, const QString& what, const QString& figures) {
    JournalEntry e;
    e.kind = kind;
    e.setting = what;
    e.outcome = JournalEntry::kDone;
    e.detail = figures;
    append(std::move(e));
}

void UnitJournal::append(JournalEntry e) {
    // Each field set here overwrites what the caller filled in, except source, which is kept when
    // a caller set it.
    e.time = QDateTime::currentDateTimeUtc();
    e.origin = origin_;
    e.port = port_.devicePath();
    // The unit's style is its sensing current (cnf 10, 1 or 5 A) as the unit gave it: "N1" or
    // "N5"; empty before the unit gave it. (The version box's first line holds only a caption.)
    if (const std::optional<qint32> amps = store_.unitValue(GroupCnf, 10); amps && *amps > 0)
        e.style = QStringLiteral("N%1").arg(*amps);
    // The firmware is the third line of the version info, trimmed.
    e.firmware = state_.VersionInfo[2].trimmed();
    e.tag = tag_;
    e.session = session_;
    // A change no caller named comes from a screen's fields (or from the command line's own).
    if (e.source.isEmpty())
        e.source = !source_.isEmpty()        ? source_
                   : origin_ == kCommandLine ? JournalSource::kCommandLine
                                             : JournalSource::kScreenEntry;
    QString error;
    // Only the first failure is shown and later ones pass silently; the entry joins the session
    // list whether or not it was written.
    if (!file_.append(e, &error) && !failureTold_) {
        failureTold_ = true;
        prompts_.messageBox(kNotWrittenMessage.arg(QDir::toNativeSeparators(path()), error),
                            kNotWrittenTitle, MsgIcon::Exclamation);
    }
    sessionEntries_.append(std::move(e));
}

JournalSource::JournalSource(UnitJournal* journal, const QString& source) : journal_(journal) {
    // A source already named is left alone, so the outermost JournalSource alone sets it.
    if (journal_ && journal_->source_.isEmpty()) {
        journal_->source_ = source;
        named_ = true;
    }
}

JournalSource::~JournalSource() {
    // Only the JournalSource that set the source clears it, so an inner one leaves the outer one's
    // name in place.
    if (named_)
        journal_->source_.clear();
}

} // namespace zvr
