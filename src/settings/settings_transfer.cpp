#include "settings/settings_transfer.h"

#include "common/number_format.h"
#include "common/program_state.h"
#include "common/rounding.h"
#include "common/screen_id.h"
#include "common/shell_controls.h"
#include "common/shell_host.h"
#include "common/text_fields.h"
#include "common/user_prompts.h"
#include "journal/unit_journal.h"
#include "link/command_link.h"
#include "link/connection.h"
#include "link/unit_queries.h"
#include "settings/field_table.h"
#include "settings/input_validation.h"
#include "settings/parameter_catalogue.h"
#include "settings/setting_groups.h"
#include "settings/settings_store.h"
#include "settings/unit_vocabulary.h"

#include <QLocale>
#include <QLoggingCategory>

#include <utility>

Q_LOGGING_CATEGORY(lcTransfer, "zvr.transfer", QtWarningMsg)

namespace zvr {

namespace {

const QString kPrompt = QStringLiteral(">");
const QString kUnitTitle = QStringLiteral("ZVR-100");
const QString kCheckingCaption = QStringLiteral("Checking ZVR comm");
const QString kSendingCaption = QStringLiteral("Sending to ZVR-100");
const QString kSavingCaption = QStringLiteral("Saving to ZVR-100");
const QString kAllSentCaption = QStringLiteral("All data has been transfered.");
const QString kPortGoneMessage = QStringLiteral("Communication port is not open");
const QString kPortGoneTitle = QStringLiteral("Send data to ZVR");
const QString kGlobalAccess = QStringLiteral("GLOBAL");
const QString kCancelAccess = QStringLiteral("Cancel");

constexpr int kStatusTimeoutMs = 400;
constexpr int kProtectionScreen = screenNumber(Screen::Protection);

// Blocks of a settings file transfer, one per stored group in order: what each one writes back
// (the catalogue's file-transfer parameters) and how far each edit moves the progress bar.
// cnf 3 and 10, sys 7 and reg 2 and 3 stay as the unit has them.
struct Block {
    int group;
    QList<int> params;
    int progressStep;
};

const QList<Block>& fileBlocks() {
    static const QList<Block> blocks = [] {
        const std::pair<int, int> steps[] = {{GroupCnf, 19}, {GroupSys, 33}, {GroupSet, 19},
                                             {GroupCnt, 19}, {GroupLim, 43}, {GroupReg, 15},
                                             {GroupPrt, 13}, {GroupVpf, 33}};
        QList<Block> out;
        for (const auto& [group, step] : steps)
            out.append({group, ParameterCatalogue::group(group)->transferred, step});
        return out;
    }();
    return blocks;
}

// The word the Part's "Communications return: " message gives for a failed exchange.
QString commReturnWord(const UnitReply& reply) {
    switch (reply.outcome) {
    case UnitOutcome::Refused:
    case UnitOutcome::NotSent:
        return CommandLink::kError;
    case UnitOutcome::Done:
        return reply.reply;
    default:
        return CommandLink::kTimeout;
    }
}

// The status bar's first word for how an exchange ended.
QString outcomeWord(UnitOutcome outcome) {
    switch (outcome) {
    case UnitOutcome::Done:
        return QStringLiteral("Done");
    case UnitOutcome::Refused:
        return QStringLiteral("Refused");
    case UnitOutcome::NoAnswer:
        return QStringLiteral("No answer");
    case UnitOutcome::NoEcho:
        return QStringLiteral("Garbled answer");
    case UnitOutcome::LinkClosed:
        return QStringLiteral("Link closed");
    case UnitOutcome::NotSent:
        return QStringLiteral("Not sent");
    }
    return {};
}

} // namespace

const QString SettingsTransfer::kNotSavedMessage =
    QStringLiteral("The ZVR-100 did not confirm Save all: the settings are in its working memory "
                   "but not saved, and will be lost when it is switched off. Save all again.");

SettingsTransfer::SettingsTransfer(CommandLink& link, SettingsStore& store, ProgramState& program,
                                   ShellControls& controls, ShellHost& host, QObject* parent)
    : QObject(parent), link_(link), store_(store), program_(program), controls_(controls),
      host_(host), vocabulary_(link) {
    connect(&link_, &CommandLink::portLost, this, [this] {
        if (sending_)
            portLostWhileSending_ = true;
    });
}

QString SettingsTransfer::ReadCommand(int group, int param) {
    return UnitVocabulary::ReadCommand(group, param);
}

QString SettingsTransfer::EditCommand(int group, int param, qint32 value) {
    return UnitVocabulary::EditCommand(group, param, value);
}

void SettingsTransfer::ReportOutcome(const UnitReply& reply, int group, int param) {
    const ParameterInfo* info = ParameterCatalogue::find(group, param);
    const QString what = info                      ? info->name
                         : reply.setting.isEmpty() ? reply.command
                                                   : reply.setting;
    if (!reply.done()) {
        controls_.ReportOutcome(outcomeWord(reply.outcome) + QStringLiteral(": ") + what, true);
        return;
    }
    const std::optional<qint32> raw = RoundHalfEvenToInt32(reply.value.value_or(qQNaN()));
    if (!info || info->command || !raw) {
        controls_.ReportOutcome(QStringLiteral("Done: ") + what);
        return;
    }
    const qint32 value = raw.value_or(0);
    // As the screens show it: the option's words, or the number in display units.
    QString shown = info->optionText(value);
    if (shown.isEmpty()) {
        shown = info->displayValue(value);
        if (info->scale != 1)
            shown.replace(QLatin1Char('.'), program_.DecimalSeparator);
        if (!info->unit.isEmpty())
            shown += QLatin1Char(' ') + info->unit;
    }
    controls_.ReportOutcome(QStringLiteral("Accepted: %1 = %2").arg(what, shown));
}

QString SettingsTransfer::SentText(const Tally& tally) {
    const int sent = tally.taken + tally.failed;
    if (sent == 0)
        return QStringLiteral("Sent no settings");
    if (tally.failed == 0)
        return sent == 1 ? QStringLiteral("Sent 1 setting")
                         : QStringLiteral("Sent %1 settings").arg(sent);
    return QStringLiteral("Sent %1 of %2 settings").arg(tally.taken).arg(sent);
}

QString SettingsTransfer::SentAndSavedText(const Tally& sent, const UnitReply& saved) {
    QString text = SaveAllText(saved);
    if (!text.isEmpty())
        text[0] = text[0].toLower();
    return SentText(sent) + QStringLiteral(", ") + text;
}

QString SettingsTransfer::SaveAllText(const UnitReply& reply) {
    switch (reply.outcome) {
    case UnitOutcome::Done:
        return QStringLiteral("Saved in the ZVR-100");
    case UnitOutcome::Refused:
        return QStringLiteral("Not saved: the ZVR-100 refused Save all");
    case UnitOutcome::NoAnswer:
    case UnitOutcome::NoEcho:
        return QStringLiteral("Not saved: no answer to Save all");
    case UnitOutcome::LinkClosed:
        return QStringLiteral("Not saved: the link is closed");
    case UnitOutcome::NotSent:
        return QStringLiteral("Not saved: ") + reply.reason;
    }
    return {};
}

void SettingsTransfer::ShowRefusal(const UnitReply& reply) {
    if (reply.done())
        return;
    ReportOutcome(reply);
    emit exchangeFailed(reply);
    // The usual text first, then which setting, which command and why (a check's reason names
    // the setting itself).
    const QString setting = reply.setting.isEmpty() || reply.outcome == UnitOutcome::NotSent
                                ? QString()
                                : reply.setting + QStringLiteral(": ");
    link_.prompts().messageBox(QStringLiteral("Communications return: ") + commReturnWord(reply) +
                                   QStringLiteral("\r\n\r\n") + setting + reply.describe(),
                               QStringLiteral("ERROR"), MsgIcon::Exclamation);
}

double SettingsTransfer::toNumber(const QString& text) const {
    return ToNumber(text, program_.DecimalSeparator, program_.Locale);
}

UnitReply SettingsTransfer::readIntoStore(int group, int param, int divisor) {
    UnitReply reply = vocabulary_.read(group, param);
    if (reply.done()) {
        if (const std::optional<qint32> value = RoundHalfEvenToInt32(*reply.value / divisor))
            store_.setFromUnit(group, param, *value);
        settleDoubts();
    }
    return reply;
}

// ---------------------------------------------------------------------------------------------
// Reading

bool SettingsTransfer::ReadSetting(int group, int param) {
    return Read(group, param).done();
}

UnitReply SettingsTransfer::Read(int group, int param) {
    if (!link_.state().isCommOpen()) {
        UnitReply closed;
        closed.command = ReadCommand(group, param);
        return closed;
    }
    if (!SettingsStore::contains(group, param)) {
        // The calibration group is never read into the store.
        UnitReply notStored;
        notStored.outcome = UnitOutcome::NotSent;
        notStored.command = ReadCommand(group, param);
        notStored.reason = QStringLiteral("the settings store does not hold it");
        return notStored;
    }
    return readIntoStore(group, param, 1);
}

QStringList SettingsTransfer::ReadGroup(int group, const std::function<bool()>& stop) {
    QStringList unread;
    if (!isValidGroup(group))
        return unread;
    // The unit reports the AVR setpoint limits in tenths of a volt; the store keeps whole volts.
    const int limitDivisor = 10;
    // vpf answers within its short time-out or not at all: give up on it sooner.
    const int abandonAbove = group == GroupVpf ? 1 : 2;
    const QList<int>& params = settingGroup(group).logonReads;
    for (qsizetype k = 0; k < params.size(); ++k) {
        if (stop && stop()) {
            for (qsizetype rest = k; rest < params.size(); ++rest)
                unread.append(ReadCommand(group, params[rest]));
            return unread;
        }
        const int param = params[k];
        const bool avrLimit = group == GroupSet && (param == 3 || param == 4);
        const UnitReply reply = readIntoStore(group, param, avrLimit ? limitDivisor : 1);
        if (reply.done())
            continue;
        unread.append(ReadCommand(group, param));
        if (reply.outcome == UnitOutcome::Refused) {
            ShowRefusal(reply);
        } else if (reply.linkFailed() && reply.outcome != UnitOutcome::LinkClosed) {
            ShowRefusal(reply);
            if (link_.state().timeoutCount() > abandonAbove) {
                for (qsizetype rest = k + 1; rest < params.size(); ++rest)
                    unread.append(ReadCommand(group, params[rest]));
                return unread;
            }
        }
    }
    return unread;
}

bool SettingsTransfer::ReadStatus() {
    const UnitReply reply = vocabulary_.ask(QStringLiteral("STATUS"), kPrompt, kStatusTimeoutMs);
    // A refused or unanswered STATUS leaves the status word what it was; only a closed link
    // stops what was to follow it.
    const bool linkUp = reply.outcome != UnitOutcome::LinkClosed;
    if (reply.done())
        UnitStatus = FormatGeneral(toNumber(GetNthField(reply.reply, QStringLiteral("\n"), 1)));
    else if (!linkUp)
        link_.Delay(5);

    const double status = toNumber(UnitStatus);
    const bool alarm = !(status == 0 || status == 1 || status == 2 || status == 128);
    AlarmActive = alarm;
    controls_.change([alarm](ShellControls::State& s) {
        s.alarmFill = alarm ? ShellControls::kAlarmOn : ShellControls::kAlarmOff;
    });
    return linkUp;
}

// ---------------------------------------------------------------------------------------------
// Writing

bool SettingsTransfer::EditSetting(int group, int param, qint32 value) {
    return Edit(group, param, value, EditKind::Transfer).done();
}

UnitReply SettingsTransfer::Edit(int group, int param, qint32 value, EditKind kind) {
    const LinkState& state = link_.state();
    UnitReply reply;
    reply.command = EditCommand(group, param, value);
    // Asked for but never sent: the journal records it all the same.
    const auto unsent = [&] {
        if (UnitJournal* journal = vocabulary_.journal())
            journal->recordEdit(group, param, value, reply);
        return reply;
    };
    // Three silent commands in a row: the unit is gone, so treat the link as closed from here on.
    if (state.timeoutCount() > 2) {
        link_.EndSilentConversation();
        return unsent();
    }
    if (!SettingsStore::contains(group, param)) {
        // The calibration group is never written from here.
        reply.outcome = UnitOutcome::NotSent;
        reply.reason = QStringLiteral("the settings store does not hold it");
        return unsent();
    }

    const bool wasOpen = state.isCommOpen();
    reply = vocabulary_.edit(group, param, value, kind);
    // The unit echoes what it took; the store follows the echo, not what was meant.
    if (reply.done()) {
        ++tally_.taken;
        if (const std::optional<qint32> taken = RoundHalfEvenToInt32(*reply.value)) {
            // The value the unit already held (the program's own rewrites, a file of the unit's
            // values) changes nothing in its working memory: it is no more unsaved than before.
            const bool same = store_.source(group, param) == ValueSource::Unit &&
                              store_.value(group, param) == *taken;
            if (same)
                store_.setFromUnit(group, param, *taken);
            else
                store_.setTaken(group, param, *taken);
        }
    } else {
        ++tally_.failed;
        // Something came back, but not the echo: the unit may have taken the edit. (Silence is
        // left to the rule of three silent commands, which a read would hasten.)
        if (reply.outcome == UnitOutcome::NoEcho ||
            (reply.outcome == UnitOutcome::NoAnswer && !reply.reply.isEmpty()))
            readBackAfterLostAnswer(group, param, reply);
        // The command went out, so the unit may hold either value (a port that goes away in the
        // middle of the answer may have carried the whole command): the one known before stays,
        // marked as not known, until a read tells.
        const bool sent = reply.outcome == UnitOutcome::NoEcho ||
                          reply.outcome == UnitOutcome::NoAnswer ||
                          (reply.outcome == UnitOutcome::LinkClosed && wasOpen);
        if (sent && !reply.readBack)
            doubt(group, param);
        if (reply.outcome != UnitOutcome::LinkClosed || state.isCommOpen())
            ShowRefusal(reply);
    }

    if (feedsSensingRatio(group, param))
        UpdateSensingRatio();
    if (reply.done())
        settleDoubts();
    if (reply.done() && reportEdits_)
        ReportOutcome(reply, group, param);
    return reply;
}

void SettingsTransfer::readBackAfterLostAnswer(int group, int param, UnitReply& edit) {
    // The unit may have taken the edit and only its answer was lost: what it holds now is what
    // the screens must show. Not once the link is given up on.
    const LinkState& state = link_.state();
    if (!state.isCommOpen() || state.timeoutCount() > 2)
        return;
    const UnitReply back = vocabulary_.read(group, param);
    if (!back.done())
        return;
    const std::optional<qint32> held = RoundHalfEvenToInt32(*back.value);
    if (!held)
        return;
    edit.readBack = *held;
    if (store_.source(group, param) == ValueSource::Unit && store_.value(group, param) == *held)
        return; // it kept what it had
    // Something other than what the program knew: in its working memory, not known saved.
    store_.setTaken(group, param, *held);
}

bool SettingsTransfer::feedsSensingRatio(int group, int param) {
    // The generator's and the bus's PT ratios.
    return group == GroupCnf && (param == 14 || param == 17);
}

void SettingsTransfer::doubt(int group, int param) {
    store_.setUnknown(group, param);
    const std::pair<int, int> key{group, param};
    if (!doubts_.contains(key))
        doubts_.append(key);
}

void SettingsTransfer::settleDoubts() {
    // Called once the unit answers again, within the operation or sequence that holds the line.
    while (!doubts_.isEmpty()) {
        const auto [group, param] = doubts_.first();
        // A read since (the logon's whole-unit read, a screen's) has told already.
        if (store_.source(group, param) != ValueSource::Unknown) {
            doubts_.removeFirst();
            continue;
        }
        const LinkState& state = link_.state();
        if (!state.isCommOpen() || state.timeoutCount() > 0)
            return;
        const UnitReply back = vocabulary_.read(group, param);
        if (back.outcome == UnitOutcome::Refused) {
            // The unit answers but will not tell: marked until the next logon reads it.
            doubts_.removeFirst();
            continue;
        }
        if (!back.done())
            return; // silent again: the next answer tries once more
        doubts_.removeFirst();
        const std::optional<qint32> held = RoundHalfEvenToInt32(*back.value);
        if (!held)
            continue;
        // What it held before: as it was, saved or not. Anything else it took from the edit.
        if (store_.value(group, param) == *held)
            store_.setFromUnit(group, param, *held);
        else
            store_.setTaken(group, param, *held);
        if (feedsSensingRatio(group, param))
            UpdateSensingRatio();
    }
}

UnitReply SettingsTransfer::Operate(int group, int param, qint32 value) {
    const JournalSource source(vocabulary_.journal(), JournalSource::kUnitCommand);
    UnitReply reply = vocabulary_.operate(group, param, value);
    if (reply.done())
        ReportOutcome(reply, group, param);
    if (reply.done() && SettingsStore::contains(group, param)) {
        // A command word (Raise, a mode switch) is what the unit did, not a setting to save.
        if (const std::optional<qint32> value = RoundHalfEvenToInt32(*reply.value))
            store_.setFromUnit(group, param, *value);
    } else if (!reply.done() && reply.outcome != UnitOutcome::LinkClosed)
        ShowRefusal(reply);
    return reply;
}

void SettingsTransfer::UpdateSensingRatio() {
    // The program's own follow-up write: neither told in the status bar (which keeps telling what
    // the person did) nor counted by a transfer. A failure is shown as any other.
    const Tally before = tally_;
    const JournalSource source(vocabulary_.journal(), JournalSource::kSensingRatio);
    const bool report = std::exchange(reportEdits_, false);
    if (!EditSetting(GroupCnt, 7, store_.SensingRatio()))
        qCDebug(lcTransfer) << "sensing ratio not taken";
    reportEdits_ = report;
    tally_ = before;
}

void SettingsTransfer::SendToUnit() {
    UserPrompts& prompts = link_.prompts();
    WaitBoxState& waitBox = prompts.waitBox();

    if (!link_.state().isCommOpen()) {
        controls_.SetCommMenus(QStringLiteral("False"));
        prompts.messageBox(Connection::kNotOpenMessage, kUnitTitle, MsgIcon::Exclamation);
        if (program_.MeteringActive && stopMetering_)
            stopMetering_();
    } else {
        const JournalSource source(vocabulary_.journal(), JournalSource::kScreenEntry);
        sending_ = true;
        portLostWhileSending_ = false;
        ResetTally();
        waitBox.setCaption(kCheckingCaption);
        waitBox.show();
        prompts.setBusyPointer(true);
        waitBox.setCaption(kSendingCaption);

        // A screen with a step of its own (snapping, gain sets) may send everything itself.
        const int screen = program_.CurrentScreen;
        bool sentByScreen = false;
        if (screen >= 0 && screen < kScreenCount && preparations_[size_t(screen)])
            sentByScreen = preparations_[size_t(screen)]();
        if (!sentByScreen)
            SendScreenSettings();

        prompts.setBusyPointer(false);
        sending_ = false;
        // A single edit (the field last entered) has told its own outcome, naming the setting.
        if (tally_.taken + tally_.failed > 1)
            controls_.ReportOutcome(SentText(tally_), tally_.failed > 0);
    }

    waitBox.setCaption(WaitBoxState::kDefaultCaption);
    waitBox.hide();

    if (std::exchange(portLostWhileSending_, false))
        prompts.messageBox(kPortGoneMessage, kPortGoneTitle, MsgIcon::Exclamation);
}

void SettingsTransfer::SendAndSaveAll() {
    SendToUnit();
    if (!link_.state().isCommOpen())
        return;
    const Tally sent = tally_;
    const UnitReply saved = saveAllSettings();
    // Nothing sent: the Save all has told its own outcome.
    if (sent.taken + sent.failed == 0)
        return;
    controls_.ReportOutcome(SentAndSavedText(sent, saved), sent.failed > 0 || !saved.done());
}

void SettingsTransfer::SendScreenSettings() {
    link_.Delay(10);
    if (!link_.state().isCommOpen())
        return;
    UserPrompts& prompts = link_.prompts();
    prompts.setBusyPointer(true);
    controls_.change([](ShellControls::State& s) { s.btnEepromEnabled = true; });

    const int screen = program_.CurrentScreen;
    if (screen < 0 || screen >= kScreenCount)
        return;
    if (const Sender& send = senders_[size_t(screen)])
        send();
    if (screen == kProtectionScreen) {
        prompts.setBusyPointer(false);
        prompts.waitBox().hide();
    }
}

void SettingsTransfer::SendField(int fieldNumber, const QString& text) {
    const FieldInfo* field = fieldInfo(fieldNumber);
    if (field == nullptr || !field->isStored())
        return;
    // A number with no 32-bit integer would reach the unit as nonsense: send nothing instead.
    const std::optional<qint32> value = RoundHalfEvenToInt32(toNumber(text) * field->scale);
    if (value)
        EditSetting(field->group, field->param, *value);
}

void SettingsTransfer::StoreFieldOffline(int fieldNumber, const QString& text) {
    UserPrompts& prompts = link_.prompts();
    prompts.setBusyPointer(true);
    prompts.waitBox().show();
    StoreFieldValue(store_, fieldNumber, toNumber(text));
    link_.Delay(40);
    prompts.waitBox().hide();
    prompts.setBusyPointer(false);
}

void SettingsTransfer::SaveAllSettings() {
    [[maybe_unused]] const UnitReply reply = saveAllSettings(); // told to the person already
}

UnitReply SettingsTransfer::saveAllSettings() {
    UserPrompts& prompts = link_.prompts();
    WaitBoxState& waitBox = prompts.waitBox();
    if (!link_.state().isCommOpen()) {
        prompts.messageBox(Connection::kNotOpenMessage, kUnitTitle, MsgIcon::Exclamation);
        UnitReply closed;
        closed.command = UnitVocabulary::kSaveAllCommand;
        controls_.ReportOutcome(SaveAllText(closed), true);
        return closed;
    }
    prompts.setBusyPointer(true);
    waitBox.setCaption(kSavingCaption);
    waitBox.show();
    const UnitReply reply = SaveAll();
    prompts.setBusyPointer(false);
    waitBox.setCaption(WaitBoxState::kDefaultCaption);
    waitBox.hide();
    ShowSaveAllFailure(reply);
    return reply;
}

void SettingsTransfer::ShowSaveAllFailure(const UnitReply& reply) {
    // A commit that did not happen must not look like one: the settings would be lost at the
    // unit's next power cycle. A cancelled password was the person's own choice.
    if (reply.done() || reply.outcome == UnitOutcome::NotSent)
        return;
    emit exchangeFailed(reply);
    link_.prompts().messageBox(QStringLiteral("Communications return: ") + commReturnWord(reply) +
                                   QStringLiteral("\r\n\r\n") + kNotSavedMessage,
                               QStringLiteral("ERROR"), MsgIcon::Exclamation);
}

UnitReply SettingsTransfer::SaveAll() {
    UnitReply reply;
    reply.command = UnitVocabulary::kSaveAllCommand;
    if (!link_.state().isCommOpen()) {
        controls_.ReportOutcome(SaveAllText(reply), true);
        return reply;
    }

    QString access = QueryAccessLevel(link_);
    link_.Delay(50);
    while (access != kGlobalAccess) {
        host_.ShowPasswordForm();
        if (program_.AccessLevel == kCancelAccess) {
            reply.outcome = UnitOutcome::NotSent;
            reply.reason = QStringLiteral("the password was not given");
            controls_.ReportOutcome(SaveAllText(reply), true);
            return reply;
        }
        access = QueryAccessLevel(link_);
    }

    ReadStatus();
    const JournalSource source(vocabulary_.journal(), JournalSource::kSaveAll);
    UnitReply saved = vocabulary_.saveAll();
    if (saved.done())
        store_.markSaved();
    controls_.ReportOutcome(SaveAllText(saved), !saved.done());
    return saved;
}

QStringList SettingsTransfer::SendSettingsFile(int block) {
    QStringList refused;
    const QList<Block>& blocks = fileBlocks();
    if (block < 1 || block > blocks.size())
        return refused;
    const Block& b = blocks[block - 1];
    const JournalSource source(vocabulary_.journal(), JournalSource::kFileSend);
    UserPrompts& prompts = link_.prompts();
    WaitBoxState& waitBox = prompts.waitBox();

    link_.Delay(100);
    prompts.setBusyPointer(true);
    waitBox.setCaption(QStringLiteral("Sending Block #%1...(%1/%2)").arg(block).arg(blocks.size()));

    for (int param : b.params) {
        const qint32 value = store_.value(b.group, param);
        if (const UnitReply reply = Edit(b.group, param, value, EditKind::Transfer); !reply.done())
            refused.append(reply.describe());
        if (waitBox.progressVisible())
            waitBox.addProgress(b.progressStep);
    }
    waitBox.setProgress(0);

    if (block == blocks.size()) {
        link_.Delay(20);
        waitBox.setCaption(kAllSentCaption);
    }
    return refused;
}

bool SettingsTransfer::SentWithSettingsFile(int group, int param) {
    for (const Block& b : fileBlocks())
        if (b.group == group)
            return b.params.contains(param);
    return false;
}

void SettingsTransfer::setScreenSender(int screen, Sender sender) {
    if (screen >= 0 && screen < kScreenCount)
        senders_[size_t(screen)] = std::move(sender);
}

void SettingsTransfer::setSendPreparation(int screen, Preparation preparation) {
    if (screen >= 0 && screen < kScreenCount)
        preparations_[size_t(screen)] = std::move(preparation);
}

void SettingsTransfer::setStopMetering(std::function<void()> stop) {
    stopMetering_ = std::move(stop);
}

} // namespace zvr
