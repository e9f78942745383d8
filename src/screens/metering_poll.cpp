/*
 * Runs the metering loop: PollMetering repeatedly holds the line, sends PCMT, reads the status and
 * mode settings, decodes well-formed records into MeterText and the trends, counts failed records,
 * and refreshes display_, announcing it through displayChanged. ToggleMetering starts the loop
 * through the link's StartActivity or stops the metering timer, depending on the enable caption
 * and MeteringActive. The loop ends when MeteringStarted is cleared, metering goes inactive, the
 * link closes, or NoDataCount reaches kMaxNoData, which shows a message and closes the link.
 * polling_ marks a running loop so ToggleMetering can bring back the active screen.
 */
#include "screens/metering_poll.h"

#include "common/number_format.h"
#include "common/program_state.h"
#include "common/shell_controls.h"
#include "common/shell_host.h"
#include "common/user_prompts.h"
#include "link/command_link.h"
#include "link/serial_port.h"
#include "screens/reading_history.h"
#include "settings/input_validation.h"
#include "settings/settings_store.h"
#include "settings/settings_transfer.h"

#include <QDateTime>
#include <QLoggingCategory>

// Only warnings show by default; the per-poll debug line needs the category enabled.
Q_LOGGING_CATEGORY(lcMetering, "zvr.metering", QtWarningMsg)

namespace zvr {

namespace {
// The prompt ends the wait for a PCMT reply; a malformed reply that holds it still counts as a
// failed record from a unit that answers.
const QString kPrompt = QStringLiteral(">");
constexpr int kAlarmWordElement = 19;
constexpr int kSwitchWordElement = 20;
} // namespace

MeteringPoll::MeteringPoll(CommandLink& link, SettingsStore& store, ProgramState& state,
                           ShellControls& controls, SettingsTransfer& transfer,
                           Connection& connection, ReadingHistory& history, ShellHost& host,
                           QObject* parent)
    : QObject(parent), link_(link), store_(store), state_(state), controls_(controls),
      transfer_(transfer), connection_(connection), history_(history), host_(host) {
    // The mode indicators are filled from the store so the first paint has them before any poll.
    display_.modes = ComputeModeIndicators(MeteringModes::fromStore(store_));
}

PollingHooks MeteringPoll::pollingHooks(PollingHooks base) {
    base.EnableMeterDisplay = [this](bool on) { EnableMeterDisplay(on); };
    base.ToggleMetering = [this] { ToggleMetering(); };
    return base;
}

void MeteringPoll::EnableMeterDisplay(bool on) {
    display_.readingsEnabled = on;
    emit displayChanged();
}

void MeteringPoll::ToggleMetering() {
    UserPrompts& prompts = link_.prompts();
    const QString caption = controls_.state().meteringEnableCaption;
    // Starting needs the enable caption with MeteringActive already true; stopping needs the
    // disable caption with MeteringActive false. Any other combination changes nothing here.
    if (caption == kEnableCaption && state_.MeteringActive) {
        prompts.setBusyPointer(true);
        state_.MeteringActive = true;
        host_.ShowScreen(kMeteringScreen);
        controls_.change(
            [](ShellControls::State& s) { s.meteringEnableCaption = kDisableCaption; });
        EnableMeterDisplay(true);
        MeteringStarted = true;
        prompts.beep();
        link_.StartActivity([this] { PollMetering(); });
        prompts.setBusyPointer(false);
    } else if (caption == kDisableCaption && !state_.MeteringActive) {
        WaitBoxState& wait = prompts.waitBox();
        prompts.setBusyPointer(true);
        wait.setCaption(kTerminateCaption);
        wait.show();
        link_.MeteringTimerOnly().stop();
        link_.state().MeterTimedOut = false;
        EnableMeterDisplay(false);
        controls_.change([](ShellControls::State& s) { s.meteringEnableCaption = kEnableCaption; });
        prompts.setBusyPointer(false);
        wait.hide();
        wait.setCaption(WaitBoxState::kDefaultCaption);
    }
    // Only while the loop is running is the active screen shown again.
    if (polling_)
        host_.ShowActiveScreen();
}

void MeteringPoll::PollMetering() {
    LinkState& link = link_.state();
    UserPrompts& prompts = link_.prompts();
    // Stale input is dropped first; the loop only starts on the metering screen with metering
    // active.
    link_.port().clearInBuffer();
    prompts.setBusyPointer(false);
    if (host_.ActiveScreenTag() != kMeteringScreen || !state_.MeteringActive)
        return;
    link_.MeteringTimerOnly().setInterval(0);
    link_.MeteringTimerOnly().stop();

    polling_ = true;
    // The count restarts each run, so KeepsRecord judges records by their place within this run.
    recordsThisRun_ = 0;
    for (;;) {
        if (!MeteringStarted)
            break;
        // Activity and the open link are checked after the pause, just before the line is used.
        link_.IdlePause(kCycleDelayMs);
        if (!state_.MeteringActive || !link.isCommOpen())
            break;

        ++state_.PollCount;
        QString reply;
        {
            // The record and the mode reads are one cycle: a person's action waits for its end.
            const CommandLink::LineHold cycle = link_.HoldLine(CommandLink::LineUse::Operation);
            reply =
                link_.SendMeteringCommand(QStringLiteral("PCMT"), kPrompt, 2 * link.DefaultTimeout);
            link_.Delay(10);
            transfer_.ReadStatus();
            link_.Delay(10);
            transfer_.ReadSetting(GroupSys, 5);
            transfer_.ReadSetting(GroupSys, 6);
            transfer_.ReadSetting(GroupSys, 9);
        }

        const bool wellFormed = MeteringRecordWellFormed(reply);
        if (wellFormed) {
            const MeteringValues values =
                DecodeMeteringRecord(reply, history_, MeteringScales::fromStore(store_),
                                     state_.MeterText, state_.DecimalSeparator);
            if (KeepsRecord(++recordsThisRun_))
                trends_.append(QDateTime::currentMSecsSinceEpoch(), values);
            emit recordDecoded(values);
        }

        // A whole reply of the wrong shape is a failed record from a unit that answers, as an
        // error reply is: not shown, not kept, and not taken for a lost link.
        state_.NoDataCount = wellFormed                ? qint16(0)
                             : reply.contains(kPrompt) ? qint16(1)
                                                       : NextNoDataCount(state_.NoDataCount, reply);
        // Metering keeps its own count; the link's three-time-out warning is not for it.
        link_.ForgetLoneMiss();
        qCDebug(lcMetering) << "poll" << state_.PollCount << "no data" << state_.NoDataCount;

        // The test is for equality, so the count must step onto kMaxNoData exactly.
        if (state_.NoDataCount == kMaxNoData) {
            dataLost();
            break;
        }
        // Readings refresh only while metering is started; the heartbeat and modes refresh every
        // cycle.
        if (MeteringStarted)
            refreshReadings();
        refreshAlways();
        prompts.setBusyPointer(false);
    }
    polling_ = false;
}

void MeteringPoll::dataLost() {
    // The line is held for the whole message and close, so no operation runs between them.
    const CommandLink::LineHold closing = link_.HoldLine(CommandLink::LineUse::Sequence);
    UserPrompts& prompts = link_.prompts();
    prompts.messageBox(kDataLostMessage, kDataLostTitle, MsgIcon::None, MsgButtons::Ok);
    connection_.CloseLink();
    prompts.setBusyPointer(false);
}

void MeteringPoll::refreshReadings() {
    // Each label copies its element through kReadingSource, e.g. label 5 shows element 9 and label
    // 8 shows element 17.
    for (int i = 0; i < kMeteringReadingCount; ++i)
        display_.readings[size_t(i)] = state_.MeterText[size_t(kReadingSource[size_t(i)])];

    const QChar sep = state_.DecimalSeparator;
    const AlarmLamps alarms =
        DecodeAlarmWord(ToNumber(state_.MeterText[kAlarmWordElement], sep, state_.Locale));
    display_.signalLamps = alarms.signal;
    // The alarm fill changes only when the word sets the lamp: red gives kAlarmOn, black
    // kAlarmOff.
    if (alarms.alarm) {
        const int fill =
            *alarms.alarm == MeterColour::Red ? ShellControls::kAlarmOn : ShellControls::kAlarmOff;
        if (controls_.state().alarmFill != fill)
            controls_.change([fill](ShellControls::State& s) { s.alarmFill = fill; });
    }
    // An invalid switch word keeps the previous lamps and texts; a word such as 101 lights 52 JK
    // and 52 LM with VM off.
    if (const std::optional<SwitchLamps> switches =
            DecodeSwitchWord(ToNumber(state_.MeterText[kSwitchWordElement], sep, state_.Locale))) {
        display_.switchLamps = switches->lamp;
        display_.switchTexts = switches->text;
    }
}

void MeteringPoll::refreshAlways() {
    // The heartbeat alternates each cycle between yellow on green and red on red.
    if (display_.heartbeatLamp != MeterColour::Yellow) {
        display_.heartbeatLamp = MeterColour::Yellow;
        display_.heartbeatBack = MeterColour::Green;
    } else {
        display_.heartbeatLamp = MeterColour::Red;
        display_.heartbeatBack = MeterColour::Red;
    }
    display_.pollCount = QString::number(state_.PollCount);

    const ModeIndicators modes = ComputeModeIndicators(MeteringModes::fromStore(store_));
    // The lamps and options of VAR/PF follow the unit only in AVR; in manual they stay.
    if (!modes.varPfLamps) {
        ModeIndicators kept = modes;
        kept.varPfLamps = display_.modes.varPfLamps;
        kept.varPfOption = display_.modes.varPfOption;
        display_.modes = kept;
    } else {
        display_.modes = modes;
    }
    // The analysis screen follows the mode on every cycle, changing shell state only when it
    // differs.
    if (controls_.state().analysisScreenEnabled != modes.analysisEnabled) {
        const bool enabled = modes.analysisEnabled;
        controls_.change([enabled](ShellControls::State& s) { s.analysisScreenEnabled = enabled; });
    }
    emit displayChanged();
}

} // namespace zvr
