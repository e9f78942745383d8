/*
 * Composes each read, edit, command, Save all and DEFAULT ALL from catalogue group words and turns
 * the link's ExchangeStatus into a UnitReply. Reads and edits go through exchange with wantValue
 * set, which accepts a value only when the reply echoes the command and a plain number follows;
 * otherwise the outcome becomes NoEcho. Edits and commands first pass checkedEdit, which sends
 * nothing and returns NotSent with the refusal's words when a catalogue check failed. Every change
 * is passed to the journal, when one is set, whatever its outcome. ask refuses anything
 * changesUnit recognises.
 */
#include "settings/unit_vocabulary.h"

#include "common/number_format.h"
#include "common/rounding.h"
#include "journal/unit_journal.h"
#include "link/command_link.h"
#include "settings/parameter_catalogue.h"
#include "settings/setting_groups.h"

#include <QRegularExpression>

namespace zvr {

namespace {

// The end of reply awaited for reads, edits, DEFAULT ALL, restores and the upload's Save all.
const QString kPrompt = QStringLiteral(">");
// vpf reads and edits get a short time-out of their own, not DefaultTimeout.
constexpr int kVpfTimeoutMs = 500;
// timeoutFor gives this group kVpfTimeoutMs and every other group the link's DefaultTimeout.
constexpr int kVpfGroup = 8;

// A number as the unit writes one: digits with an optional sign and decimal point, nothing else.
std::optional<double> unitNumber(const QString& text) {
    // Accepts "12", "-600", " 1.5 " and ".5"; rejects "1e3", "12abc", an empty text and a text of
    // blanks alone.
    static const QRegularExpression number(
        QStringLiteral("^[ \\t]*[-+]?(\\d+\\.?\\d*|\\.\\d+)[ \\t]*$"));
    if (!number.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

// Upload wording takes the catalogue's uploadCode, or a default string when the catalogue has no
// such group; screen wording looks the group up in groupCodes().
QString groupWord(int group, Wording wording) {
    if (wording == Wording::Upload) {
        const GroupInfo* info = ParameterCatalogue::group(group);
        return info ? info->uploadCode : QString();
    }
    return groupCodes().value(group);
}

// Each ExchangeStatus maps to the UnitOutcome of the same name; LinkClosed, and any value not
// listed, fall through to LinkClosed.
UnitOutcome outcomeOf(ExchangeStatus status) {
    switch (status) {
    case ExchangeStatus::Answered:
        return UnitOutcome::Done;
    case ExchangeStatus::Refused:
        return UnitOutcome::Refused;
    case ExchangeStatus::NoAnswer:
        return UnitOutcome::NoAnswer;
    case ExchangeStatus::NoEcho:
        return UnitOutcome::NoEcho;
    case ExchangeStatus::LinkClosed:
        break;
    }
    return UnitOutcome::LinkClosed;
}

} // namespace

const QString UnitVocabulary::kSaveAllCommand = QStringLiteral("Save all");
const QString UnitVocabulary::kSaveAllReply = QStringLiteral("SAVE ALL");

QString UnitReply::describe() const {
    const QString text = describeOutcome();
    // For example: "Edit prt 12=130: the ZVR-100 did not answer; read back, the ZVR-100 holds
    // 130".
    return readBack ? text + QStringLiteral("; read back, the ZVR-100 holds %1").arg(*readBack)
                    : text;
}

QString UnitReply::describeOutcome() const {
    switch (outcome) {
    case UnitOutcome::Done:
        return QStringLiteral("%1: done").arg(command);
    case UnitOutcome::Refused:
        return QStringLiteral("%1: the ZVR-100 refused it (?)").arg(command);
    case UnitOutcome::NoAnswer:
        return QStringLiteral("%1: the ZVR-100 did not answer").arg(command);
    case UnitOutcome::NoEcho:
        return QStringLiteral("%1: the answer was not this command's (noise or a garbled reply)")
            .arg(command);
    case UnitOutcome::LinkClosed:
        return QStringLiteral("%1: the link to the ZVR-100 is closed").arg(command);
    case UnitOutcome::NotSent:
        return QStringLiteral("%1: not sent, %2").arg(command, reason);
    }
    return command;
}

QString UnitVocabulary::ReadCommand(int group, int param, Wording wording) {
    const QString read =
        wording == Wording::Upload ? QStringLiteral("READ ") : commandWords()[CmdRead];
    return read + groupWord(group, wording) + QLatin1Char(' ') + QString::number(param) +
           QLatin1Char('=');
}

// Traced: group word "set", param 14 and value -600 give the edit word, then "set 14=-600", with
// no blank around '='.
QString UnitVocabulary::EditCommand(int group, int param, qint32 value, Wording wording) {
    const QString edit =
        wording == Wording::Upload ? QStringLiteral("EDIT ") : commandWords()[CmdEdit];
    return edit + groupWord(group, wording) + QLatin1Char(' ') + QString::number(param) +
           QLatin1Char('=') + QString::number(value);
}

QString UnitVocabulary::LimitsText(const ParameterInfo& info) {
    // Limits are stored raw and shown divided by scale: min 1050, max 1200 and scale 10 give "105
    // to 120".
    const auto shown = [&](double raw) { return FormatGeneral(raw / info.scale); };
    if (info.endsOnly)
        return QStringLiteral("%1 or %2").arg(shown(info.min), shown(info.max));
    return QStringLiteral("%1 to %2").arg(shown(info.min), shown(info.max));
}

namespace {
QString rangeRefusal(const ParameterInfo& p, qint32 value) {
    // The catalogue's widest pair stands for "no narrower range stated": the unit decides.
    constexpr double kUnstated = 100000;
    // Both limits at or beyond ±100000 mean no range is checked, and any value is sent.
    if (p.min <= -kUnstated && p.max >= kUnstated)
        return {};
    // A two-value parameter accepts exactly min or max and nothing between them. A parameter with
    // a range accepts both ends.
    const bool inside =
        p.endsOnly ? (value == p.min || value == p.max) : (value >= p.min && value <= p.max);
    if (inside)
        return {};
    // With min 1050, max 1200 and scale 10, a value of 1300 is refused as "... 130 is outside the
    // limits the ZVR-100 accepts (105 to 120)".
    return QStringLiteral("%1 (%2) %3 is outside the limits the ZVR-100 accepts (%4)")
        .arg(p.name, p.code(), FormatGeneral(double(value) / p.scale),
             UnitVocabulary::LimitsText(p));
}
} // namespace

// Checks run in order: unknown parameter, unit command, then for an Entry only read-only and
// derived, then the range. A Transfer skips the middle two but not the range.
QString UnitVocabulary::EditRefusal(int group, int param, qint32 value, EditKind kind) {
    const ParameterInfo* p = ParameterCatalogue::find(group, param);
    if (p == nullptr)
        return QStringLiteral("the ZVR-100 has no parameter %1 %2")
            .arg(groupCodes().value(group))
            .arg(param);
    if (p->command)
        return QStringLiteral("%1 (%2) is one of the unit's commands, not a setting")
            .arg(p->name, p->code());
    if (kind == EditKind::Entry && p->readOnly)
        return QStringLiteral("%1 (%2) is fixed by the unit's hardware").arg(p->name, p->code());
    if (kind == EditKind::Entry && p->computed)
        return QStringLiteral("%1 (%2) is derived from other settings and is never entered")
            .arg(p->name, p->code());
    return rangeRefusal(*p, value);
}

// The reverse of EditRefusal's command check: only command parameters pass, and then only within
// their range.
QString UnitVocabulary::CommandRefusal(int group, int param, qint32 value) {
    const ParameterInfo* p = ParameterCatalogue::find(group, param);
    if (p == nullptr || !p->command)
        return QStringLiteral("%1 %2 is not one of the unit's commands")
            .arg(groupCodes().value(group))
            .arg(param);
    return rangeRefusal(*p, value);
}

int UnitVocabulary::timeoutFor(int group) const {
    return group == kVpfGroup ? kVpfTimeoutMs : link_.state().DefaultTimeout;
}

UnitReply UnitVocabulary::exchange(const QString& command, const QString& expectedPrompt,
                                   int timeoutMs, bool wantValue) {
    const ExchangeResult result = link_.Transact(command, expectedPrompt, timeoutMs);
    UnitReply out;
    out.command = command;
    out.reply = result.reply;
    out.outcome = outcomeOf(result.status);
    // A failed exchange, or one that wants no value, returns with valueText and value left empty.
    if (out.outcome != UnitOutcome::Done || !wantValue)
        return out;
    // The text after this command's echo, cut at the first '>' when the unit ended the value with
    // the prompt instead of a line end.
    std::optional<QString> text = CommandLink::EchoedValue(result.reply, command);
    // The value runs to the end of its line, or to the prompt when the unit sent no line end.
    if (text) {
        if (const qsizetype prompt = text->indexOf(QLatin1Char('>')); prompt >= 0)
            text->truncate(prompt);
    }
    const std::optional<double> number = text ? unitNumber(*text) : std::nullopt;
    // Also reached when no echo was found at all: an answered exchange without its echo becomes
    // NoEcho, not Done.
    if (!number) {
        // The echo came, but what follows it is no number: a garbled reply is not a value.
        out.outcome = UnitOutcome::NoEcho;
        return out;
    }
    out.valueText = text->trimmed();
    out.value = number;
    return out;
}

UnitReply UnitVocabulary::checkedEdit(const QString& command, const QString& refusal, int group) {
    // An empty refusal means every catalogue check passed.
    if (refusal.isEmpty())
        return exchange(command, kPrompt, timeoutFor(group), true);
    UnitReply out;
    out.outcome = UnitOutcome::NotSent;
    out.command = command;
    out.reason = refusal;
    return out;
}

namespace {
// The setting's name is filled only when the catalogue knows the parameter; otherwise it stays
// empty.
UnitReply named(UnitReply reply, int group, int param) {
    if (const ParameterInfo* p = ParameterCatalogue::find(group, param))
        reply.setting = p->name;
    return reply;
}
} // namespace

UnitReply UnitVocabulary::read(int group, int param, Wording wording) {
    return named(exchange(ReadCommand(group, param, wording), kPrompt, timeoutFor(group), true),
                 group, param);
}

UnitReply UnitVocabulary::edit(int group, int param, qint32 value, EditKind kind, Wording wording) {
    UnitReply reply = named(checkedEdit(EditCommand(group, param, value, wording),
                                        EditRefusal(group, param, value, kind), group),
                            group, param);
    // Journalled even when NotSent, so refused entries are recorded as well.
    if (journal_)
        journal_->recordEdit(group, param, value, reply);
    return reply;
}

UnitReply UnitVocabulary::operate(int group, int param, qint32 value) {
    UnitReply reply = named(
        checkedEdit(EditCommand(group, param, value), CommandRefusal(group, param, value), group),
        group, param);
    if (journal_)
        journal_->recordCommand(group, param, value, reply);
    return reply;
}

UnitReply UnitVocabulary::saveAll(Wording wording) {
    // Screen wording sends "Save all" and treats the unit's "SAVE ALL" as the end of reply. Upload
    // wording sends "SAVE ALL" and waits for the prompt. In both cases Done means the awaited end
    // arrived in time.
    UnitReply reply =
        wording == Wording::Upload
            ? exchange(kSaveAllReply, kPrompt, link_.state().DefaultTimeout, false)
            : exchange(kSaveAllCommand, kSaveAllReply, link_.state().DefaultTimeout, false);
    if (journal_)
        journal_->recordSaveAll(reply);
    return reply;
}

UnitReply UnitVocabulary::defaultAll() {
    UnitReply reply =
        exchange(QStringLiteral("DEFAULT ALL"), kPrompt, link_.state().DefaultTimeout, false);
    if (journal_)
        journal_->recordDefaultAll(reply);
    return reply;
}

UnitReply UnitVocabulary::restoreValue(int group, int param, double value) {
    // Worded with a blank before '=' and the value in FormatGeneral's form, so a fractional value
    // is sent as it is rather than rounded.
    const QString command = QStringLiteral("EDIT ") + groupWord(group, Wording::Upload) +
                            QLatin1Char(' ') + QString::number(param) + QStringLiteral(" =") +
                            FormatGeneral(value);
    UnitReply reply =
        named(exchange(command, kPrompt, link_.state().DefaultTimeout, false), group, param);
    if (journal_)
        journal_->recordEdit(group, param, RoundHalfEvenToInt32(value), reply);
    return reply;
}

bool UnitVocabulary::changesUnit(const QString& command) {
    // simplified() trims and collapses blanks before the prefix test, so "  EDIT cnf 5=1", "Save
    // all" and "default all" are all caught. Any text that begins with these words matches too.
    const QString word = command.simplified().toLower();
    return word.startsWith(QLatin1String("edit")) || word.startsWith(QLatin1String("save")) ||
           word.startsWith(QLatin1String("default"));
}

UnitReply UnitVocabulary::ask(const QString& command, const QString& expectedPrompt,
                              int timeoutMs) {
    // Refused without sending and without a journal entry, since nothing reached the unit.
    if (changesUnit(command)) {
        UnitReply out;
        out.outcome = UnitOutcome::NotSent;
        out.command = command;
        out.reason = QStringLiteral("a change to the unit goes through its edit, command or "
                                    "Save all");
        return out;
    }
    return exchange(command, expectedPrompt, timeoutMs, false);
}

} // namespace zvr
