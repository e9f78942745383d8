#include "settings/settings_transfer.h"

#include "common/number_format.h"
#include "common/program_state.h"
#include "common/rounding.h"
#include "common/screen_id.h"
#include "common/shell_controls.h"
#include "common/shell_host.h"
#include "common/text_fields.h"
#include "common/user_prompts.h"
#include "link/command_link.h"
#include "link/connection.h"
#include "link/unit_queries.h"
#include "settings/field_table.h"
#include "settings/input_validation.h"
#include "settings/parameter_catalogue.h"
#include "settings/setting_groups.h"
#include "settings/settings_store.h"

#include <QLocale>

#include <utility>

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
const QString kSaveAllCommand = QStringLiteral("Save all");
const QString kSaveAllReply = QStringLiteral("SAVE ALL");
const QString kGlobalAccess = QStringLiteral("GLOBAL");
const QString kCancelAccess = QStringLiteral("Cancel");

// vpf reads and edits get a short time-out of their own, not DefaultTimeout.
constexpr int kVpfTimeoutMs = 500;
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

QString paramKey(int param) {
    return QString::number(param) + QLatin1Char('=');
}

bool isFailure(const QString& reply) {
    return reply.contains(CommandLink::kError) || reply.contains(CommandLink::kTimeout);
}

} // namespace

SettingsTransfer::SettingsTransfer(CommandLink& link, SettingsStore& store, ProgramState& program,
                                   ShellControls& controls, ShellHost& host, QObject* parent)
    : QObject(parent), link_(link), store_(store), program_(program), controls_(controls),
      host_(host) {
    connect(&link_, &CommandLink::portLost, this, [this] {
        if (sending_)
            portLostWhileSending_ = true;
    });
}

QString SettingsTransfer::ReadCommand(int group, int param) {
    return commandWords()[CmdRead] + groupCodes().value(group) + QLatin1Char(' ') + paramKey(param);
}

QString SettingsTransfer::EditCommand(int group, int param, qint32 value) {
    return commandWords()[CmdEdit] + groupCodes().value(group) + QLatin1Char(' ') +
           paramKey(param) + QString::number(value);
}

double SettingsTransfer::toNumber(const QString& text) const {
    return ToNumber(text, program_.DecimalSeparator, program_.Locale);
}

bool SettingsTransfer::readIntoStore(int group, int param, int divisor, QString* reply) {
    const int timeout = group == GroupVpf ? kVpfTimeoutMs : link_.state().DefaultTimeout;
    const QString command = ReadCommand(group, param);
    *reply = link_.SendCommand(command, kPrompt, timeout);
    const std::optional<QString> value = CommandLink::EchoedValue(*reply, command);
    if (!value)
        return false;
    store_.setRounded(group, param, toNumber(*value) / divisor);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Reading

bool SettingsTransfer::ReadSetting(int group, int param) {
    LinkState& state = link_.state();
    if (!state.isCommOpen()) {
        state.LastReadOK = false;
        return false;
    }
    state.LastReadOK = true;
    if (!SettingsStore::contains(group, param))
        return false; // the calibration group is never read into the store
    QString reply;
    if (readIntoStore(group, param, 1, &reply))
        return true;
    // No answer, a refusal, or an answer to another command: nothing was read.
    state.LastReadOK = false;
    return false;
}

QStringList SettingsTransfer::ReadGroup(int group) {
    QStringList unread;
    if (!isValidGroup(group))
        return unread;
    // The unit reports the AVR setpoint limits in tenths of a volt; the store keeps whole volts.
    const int limitDivisor = 10;
    // vpf answers within its short time-out or not at all: give up on it sooner.
    const int abandonAbove = group == GroupVpf ? 1 : 2;
    const QList<int>& params = settingGroup(group).logonReads;
    for (qsizetype k = 0; k < params.size(); ++k) {
        const int param = params[k];
        const bool avrLimit = group == GroupSet && (param == 3 || param == 4);
        QString reply;
        if (readIntoStore(group, param, avrLimit ? limitDivisor : 1, &reply))
            continue;
        unread.append(ReadCommand(group, param));
        if (reply.contains(CommandLink::kError)) {
            link_.ShowCommReturn(reply);
        } else if (reply.contains(CommandLink::kTimeout)) {
            link_.ShowCommReturn(reply);
            if (link_.state().TimeoutCount > abandonAbove) {
                for (qsizetype rest = k + 1; rest < params.size(); ++rest)
                    unread.append(ReadCommand(group, params[rest]));
                return unread;
            }
        }
    }
    return unread;
}

void SettingsTransfer::ReadStatus() {
    LinkState& state = link_.state();
    const QString reply = link_.SendCommand(QStringLiteral("STATUS"), kPrompt, kStatusTimeoutMs);
    if (reply.contains(QLatin1String("STATUS"))) {
        UnitStatus = FormatGeneral(toNumber(GetNthField(reply, QStringLiteral("\n"), 1)));
        state.LastReadOK = true;
    } else if (isFailure(reply)) {
        state.LastReadOK = true; // the status word stays what it was
    } else if (reply.contains(kPrompt)) {
        state.LastReadOK = true;
        link_.Delay(5);
    } else {
        state.LastReadOK = false;
        link_.Delay(5);
    }

    const double status = toNumber(UnitStatus);
    const bool alarm = !(status == 0 || status == 1 || status == 2 || status == 128);
    AlarmActive = alarm;
    controls_.change([alarm](ShellControls::State& s) {
        s.alarmFill = alarm ? ShellControls::kAlarmOn : ShellControls::kAlarmOff;
    });
}

// ---------------------------------------------------------------------------------------------
// Writing

bool SettingsTransfer::EditSetting(int group, int param, qint32 value) {
    LinkState& state = link_.state();
    // Three silent commands in a row: the unit is gone, so treat the link as closed from here on.
    if (state.TimeoutCount > 2) {
        state.TimeoutCount = 0;
        state.CommOpen = false;
        return false;
    }
    if (!SettingsStore::contains(group, param))
        return false; // the calibration group is never written from here

    const int timeout = group == GroupVpf ? kVpfTimeoutMs : state.DefaultTimeout;
    const QString command = EditCommand(group, param, value);
    const QString reply = link_.SendCommand(command, kPrompt, timeout);
    // The unit echoes what it took; the store follows the echo, not what was meant.
    const std::optional<QString> echoed = CommandLink::EchoedValue(reply, command);
    const bool taken = echoed.has_value();
    if (taken)
        store_.setRounded(group, param, toNumber(*echoed));
    else if (isFailure(reply))
        link_.ShowCommReturn(reply);

    if (group == GroupCnf && (param == 14 || param == 17))
        UpdateSensingRatio();
    return taken;
}

void SettingsTransfer::UpdateSensingRatio() {
    EditSetting(GroupCnt, 7, store_.SensingRatio());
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
        sending_ = true;
        portLostWhileSending_ = false;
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
    }

    waitBox.setCaption(WaitBoxState::kDefaultCaption);
    waitBox.hide();

    if (std::exchange(portLostWhileSending_, false))
        prompts.messageBox(kPortGoneMessage, kPortGoneTitle, MsgIcon::Exclamation);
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
    UserPrompts& prompts = link_.prompts();
    WaitBoxState& waitBox = prompts.waitBox();
    if (!link_.state().isCommOpen()) {
        prompts.messageBox(Connection::kNotOpenMessage, kUnitTitle, MsgIcon::Exclamation);
        return;
    }

    prompts.setBusyPointer(true);
    waitBox.setCaption(kSavingCaption);
    waitBox.show();

    QString access = QueryAccessLevel(link_);
    link_.Delay(50);
    while (access != kGlobalAccess) {
        host_.ShowPasswordForm();
        if (program_.AccessLevel == kCancelAccess) {
            waitBox.hide();
            prompts.setBusyPointer(false);
            return;
        }
        access = QueryAccessLevel(link_);
    }

    ReadStatus();
    const QString reply =
        link_.SendCommand(kSaveAllCommand, kSaveAllReply, link_.state().DefaultTimeout);

    prompts.setBusyPointer(false);
    waitBox.setCaption(WaitBoxState::kDefaultCaption);
    waitBox.hide();

    // A commit that did not happen must not look like one: the settings would be lost at the
    // unit's next power cycle.
    if (isFailure(reply) || !reply.contains(kSaveAllReply))
        link_.ShowCommReturn(reply);
}

QStringList SettingsTransfer::SendSettingsFile(int block) {
    QStringList refused;
    const QList<Block>& blocks = fileBlocks();
    if (block < 1 || block > blocks.size())
        return refused;
    const Block& b = blocks[block - 1];
    UserPrompts& prompts = link_.prompts();
    WaitBoxState& waitBox = prompts.waitBox();

    link_.Delay(100);
    prompts.setBusyPointer(true);
    waitBox.setCaption(QStringLiteral("Sending Block #%1...(%1/%2)").arg(block).arg(blocks.size()));

    for (int param : b.params) {
        const qint32 value = store_.value(b.group, param);
        if (!EditSetting(b.group, param, value))
            refused.append(EditCommand(b.group, param, value));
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
