#include "screens/step_response_poll.h"

#include "common/shell_host.h"
#include "common/text_fields.h"
#include "common/time_scale.h"
#include "link/serial_port.h"
#include "program/program.h"
#include "settings/setting_groups.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcAnalysis, "zvr.analysis", QtWarningMsg)

namespace zvr {

namespace {
const QString kPcet = QStringLiteral("PCET");
const QString kPrompt = QStringLiteral(">");
const QString kLineFeed = QStringLiteral("\n");
const QString kAnalysisKind = QStringLiteral("AN");
constexpr int kAlarmWordText = 19; // MeterText element shared with the metering poll
constexpr int kStopGraceMs = 500;
} // namespace

StepResponsePoll::StepResponsePoll(Program& program, QObject* parent)
    : QObject(parent), program_(program) {
    clock_.start();
}

bool StepResponsePoll::onAnalysisScreen() const {
    return program_.host.ActiveScreenTag() == kAnalysisScreen;
}

int StepResponsePoll::LoopIndex() const {
    return polling_ ? kAnalysisScreen : -1;
}

void StepResponsePoll::Start() {
    if (!polling_)
        program_.link.StartActivity([this] { PollStepResponse(); });
}

const AnalysisLamps& StepResponsePoll::lamps(int tab) const {
    return lamps_[static_cast<size_t>(std::clamp(tab, 0, 3))];
}

SensingScale StepResponsePoll::sensingScale() const {
    const SettingsStore& store = program_.store;
    return {double(store.value(GroupCnf, 10)), double(store.value(GroupCnf, 14)),
            double(store.value(GroupCnf, 15))};
}

void StepResponsePoll::StartMetering() {
    ProgramState& state = program_.state;
    LinkState& link = program_.linkState;
    if (link.isCommOpen()) {
        EnableAnalysisDisplay(true);
        state.AnalysisMeteringActive = true;
    } else {
        state.AnalysisMeteringActive = false;
        program_.link.AnalysisTimerOnly().stop();
        EnableAnalysisDisplay(false);
    }
}

void StepResponsePoll::StopMetering() {
    program_.prompts.setBusyPointer(true);
    if (program_.state.AnalysisMeteringActive) {
        program_.state.AnalysisMeteringActive = false;
        program_.link.Delay(kStopGraceMs);
    }
    program_.prompts.setBusyPointer(false);
}

void StepResponsePoll::EnableAnalysisDisplay(bool on) {
    if (onAnalysisScreen())
        emit displayEnabled(on);
}

void StepResponsePoll::UpdateAnalysisAlarms(int tab) {
    AnalysisLamps& lamps = lamps_[static_cast<size_t>(std::clamp(tab, 0, 3))];
    const double w = program_.validator.toNumber(program_.state.MeterText[kAlarmWordText]);
    const qint64 word = std::isfinite(w) ? qint64(w) : 0;
    if (word == 0) {
        lamps.lamp.fill(AnalysisLamps::kBlack);
        lamps.alarmSignal = AnalysisLamps::kBlack;
    } else {
        for (size_t i = 0; i < kAlarmBits.size(); ++i) {
            const bool set = (word & kAlarmBits[i]) != 0;
            lamps.lamp[i] = set ? AnalysisLamps::kRed : AnalysisLamps::kBlack;
            // A clear bit never clears the alarm signal lamp.
            if (set)
                lamps.alarmSignal = AnalysisLamps::kRed;
        }
    }
    emit alarmLampsChanged(tab);
}

void StepResponsePoll::decode(const QString& reply, double measuredAt) {
    const SensingScale scale = sensingScale();
    const QChar sep = program_.state.DecimalSeparator;
    std::array<double, kAnalysisFieldCount> shown;
    shown.fill(NAN);
    for (int i = 0; i < kAnalysisFieldCount; ++i) {
        const QString field = GetNthField(reply, kLineFeed, i + 1).trimmed();
        if (!program_.validator.isNumeric(field))
            continue;
        const double raw = program_.validator.toNumber(field);
        const double v = program_.history.RejectSpike(raw, i, kAnalysisKind);
        // The alarm word is shown as received: a new alarm lights on the poll that reports it.
        const double value = i == AlarmWord ? raw : v;
        const std::optional<QString> text = FormatAnalysisField(i, value, scale, sep);
        if (text)
            text_[static_cast<size_t>(i)] = *text;
        // What the display rejected, and a spike the filter replaced by the previous reading,
        // were never measured as such: the plot and the figures leave them out.
        if (text && value == raw)
            shown[static_cast<size_t>(i)] = ScaleAnalysisField(i, value, scale);
        if (i == AlarmWord)
            program_.state.MeterText[kAlarmWordText] = text_[AlarmWord];
    }
    // The filter's history starts at zero, so the first record after start shows zeros that were
    // never measured: it is not plotted.
    if (++records_ == 1)
        return;
    StepSample sample;
    sample.time = measuredAt;
    sample.ifd = shown[FieldCurrent];
    sample.vrms = shown[GeneratorVoltage];
    sample.var = shown[ReactivePower];
    sample.pf = shown[PowerFactor];
    emit sampleTaken(sample);
}

void StepResponsePoll::PollStepResponse() {
    ProgramState& state = program_.state;
    LinkState& link = program_.linkState;
    program_.port.clearInBuffer();
    program_.prompts.setBusyPointer(false);
    if (!onAnalysisScreen() || state.MeteringActive) {
        exitLoop();
        return;
    }
    program_.link.AnalysisTimerOnly().stop();
    polling_ = true;

    for (;;) {
        if (!state.AnalysisMeteringActive || state.ScreenNumber != kAnalysisScreen)
            break;
        // The designed pace waits its full period after each cycle; a fast capture only lets
        // the person's input and the window in between two records.
        program_.link.IdlePause(fast_ ? 0 : periodMs_);
        // Metering and this acquisition never talk to the unit at the same time.
        if (!state.AnalysisMeteringActive || !link.isCommOpen() || state.MeteringActive ||
            state.ScreenNumber != kAnalysisScreen)
            break;
        if (onAnalysisScreen())
            program_.controls.change([](ShellControls::State& s) { s.screenBarEnabled = true; });

        ExchangeResult result;
        double measuredAt = 0;
        {
            const CommandLink::LineHold record =
                program_.link.HoldLine(CommandLink::LineUse::Operation);
            // The unit measures the record as soon as the whole "PCET" line is in, before it
            // answers. Counted from when the command went out, not from when the reply was
            // complete here: a late wake-up of this program moves the one, never the other.
            measuredAt = link.commandInAt(Now(), kPcet);
            result = program_.link.TransactMetering(kPcet, kPrompt, link.DefaultTimeout);
        }
        qCDebug(lcAnalysis).noquote() << "PCET" << result.reply.size() << "characters";

        switch (result.status) {
        case ExchangeStatus::Answered:
            if (result.reply.contains(kPrompt)) {
                decode(result.reply, measuredAt);
                state.NoDataCount = 0;
            }
            break;
        case ExchangeStatus::Refused:
            // The unit answers: an error is not a lost link.
            state.NoDataCount = 1;
            break;
        case ExchangeStatus::NoAnswer:
        case ExchangeStatus::NoEcho:
        case ExchangeStatus::LinkClosed:
            if (result.status != ExchangeStatus::LinkClosed || result.portLost)
                state.NoDataCount = static_cast<qint16>(state.NoDataCount + 1);
            break;
        }
        program_.link.ForgetLoneMiss();

        if (state.NoDataCount == kLossCount) {
            const CommandLink::LineHold closing =
                program_.link.HoldLine(CommandLink::LineUse::Sequence);
            program_.prompts.messageBox(kLossMessage, kLossTitle, MsgIcon::None, MsgButtons::Ok);
            program_.connection.CloseLink();
            program_.prompts.setBusyPointer(false);
            polling_ = false;
            return;
        }
        if (!(state.ScreenNumber == kAnalysisScreen && state.AnalysisMeteringActive &&
              onAnalysisScreen())) {
            program_.link.AnalysisTimerOnly().stop();
            program_.prompts.setBusyPointer(false);
            continue;
        }

        const int tab = tab_;
        emit responseShown(tab, text_[GeneratorVoltage], text_[FieldCurrent], text_[ReactivePower],
                           text_[PowerFactor]);
        UpdateAnalysisAlarms(tab);
        if (!fast_ || !sinceStatus_.isValid() ||
            sinceStatus_.elapsed() >= TimeScale::wallMs(kFastStatusEveryMs)) {
            sinceStatus_.start();
            const CommandLink::LineHold status =
                program_.link.HoldLine(CommandLink::LineUse::Operation);
            program_.transfer.ReadStatus();
        }
        if (!onAnalysisScreen()) {
            program_.link.AnalysisTimerOnly().stop();
            program_.prompts.setBusyPointer(false);
        }
    }
    exitLoop();
}

void StepResponsePoll::exitLoop() {
    ProgramState& state = program_.state;
    program_.link.AnalysisTimerOnly().stop();
    polling_ = false;
    state.AnalysisMeteringActive = false;
    if (onAnalysisScreen())
        program_.host.ShowActiveScreen();
    else
        emit screenReleased();
}

} // namespace zvr
