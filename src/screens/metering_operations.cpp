/*
 * Turns each control of the metering screen into link traffic: a write or operate command, a fixed
 * wait in milliseconds, then read-backs that refresh the settings store the screen paints from.
 * Handlers call Check first and, only on Run, Finish afterwards; on Offline they use the Offline
 * variants, which change only the store. The governing set-point box is derived from the modes in
 * the store, so the mode reads must land before readGoverningSetpoint picks its parameter. A unity
 * power factor held as -1000 is rewritten or shown as 1000, so the PF box reads 1.
 */
#include "screens/metering_operations.h"

#include "common/rounding.h"
#include "common/user_prompts.h"
#include "program/program.h"

namespace zvr {

namespace {
const QString kZvrTitle = QStringLiteral("ZVR-100");
// The power-factor box: parameter 14 of the set group, scaled by 1000.
constexpr int kPfBox = 23;
// Unity power factor: the unit may hold it as -1 (leading), the screen shows it as 1.
constexpr qint32 kUnityPfLeading = -1000;
constexpr qint32 kUnityPf = 1000;
} // namespace

MeteringOperations::MeteringOperations(Program& program) : p_(program) {}

MeteringModes MeteringOperations::modes() const {
    return MeteringModes::fromStore(p_.store);
}

// The tests run in order: not ready gives Idle with no message, a closed link shows the message
// and gives Offline, a failed last read gives Idle, and only then do the busy pointer and wait box
// go up.
MeteringOperations::Guard MeteringOperations::Check() {
    LinkState& link = p_.linkState;
    if (!ready_)
        return Guard::Idle;
    if (!link.isCommOpen()) {
        p_.prompts.messageBox(kNoLinkMessage, kZvrTitle, MsgIcon::Information);
        return Guard::Offline;
    }
    if (!link.lastReadOK())
        return Guard::Idle;
    p_.prompts.setBusyPointer(true);
    p_.prompts.waitBox().show();
    return Guard::Run;
}

void MeteringOperations::Finish() {
    p_.prompts.setBusyPointer(false);
    p_.prompts.waitBox().hide();
}

void MeteringOperations::readGoverningSetpoint() {
    const int box = GoverningSetpointBox(modes());
    p_.transfer.ReadSetting(GroupSet, SetpointParam(box));
    // Example: in PF mode box 23 reads parameter 14; a stored -1000 becomes 1000 in the store,
    // which SetpointValue shows as 1.
    if (box == kPfBox && p_.store.value(GroupSet, 14) == kUnityPfLeading)
        p_.store.setValue(GroupSet, 14, kUnityPf);
}

void MeteringOperations::enableAnalysisScreen(bool enabled) {
    // The shell state changes only when the flag differs from its present value.
    if (p_.controls.state().analysisScreenEnabled != enabled)
        p_.controls.change(
            [enabled](ShellControls::State& s) { s.analysisScreenEnabled = enabled; });
}

int MeteringOperations::Nudge(bool raise) {
    // A refusal was shown; the read-back shows where the set-point really is. A link that
    // failed has nothing to read back.
    if (p_.transfer.Operate(GroupSys, raise ? 15 : 16, 1).linkFailed())
        return GoverningSetpointBox(modes());
    p_.link.Delay(20);
    readGoverningSetpoint();
    return GoverningSetpointBox(modes());
}

bool MeteringOperations::ConfirmControlModeSwitch() {
    // The question is asked only while the store reads AVR (sys 5 = 2) and no Yes is pending.
    // After a Yes, a second call that still sees AVR passes without asking and clears the flag, as
    // any call in manual does.
    if (p_.store.value(GroupSys, 5) == 2 && !manualWarningAnswered_) {
        const MsgAnswer answer = p_.prompts.messageBox(kManualWarning, kManualWarningTitle,
                                                       MsgIcon::Exclamation, MsgButtons::YesNo);
        if (answer != MsgAnswer::Yes)
            return false;
        manualWarningAnswered_ = true;
        return true;
    }
    manualWarningAnswered_ = false;
    return true;
}

void MeteringOperations::SwitchControlMode() {
    const qint32 mode = p_.store.value(GroupSys, 5);
    // The analysis screen is disabled when leaving AVR and enabled when leaving manual, before the
    // command, so this happens even if the link then fails.
    if (mode == 2)
        enableAnalysisScreen(false);
    else if (mode == 1)
        enableAnalysisScreen(true);
    if (p_.transfer.Operate(GroupSys, 12, 1).linkFailed())
        return;
    p_.link.Delay(30);
    // Sys 5 is read before the set-point because the governing box depends on the new mode.
    p_.transfer.ReadSetting(GroupSys, 5);
    readGoverningSetpoint();
}

void MeteringOperations::SelectVarPf(int value) {
    if (p_.transfer.Operate(GroupSys, 14, value).linkFailed())
        return;
    p_.link.Delay(20);
    // The status (sys 6) is read back before the set-point, whose box follows VAR/PF.
    p_.transfer.ReadSetting(GroupSys, 6);
    readGoverningSetpoint();
}

void MeteringOperations::SelectVarPfOffline(int value) {
    // Status and selection are both set, so the mode indicators computed from the store agree
    // offline.
    p_.store.setEntry(GroupSys, 6, value);
    p_.store.setEntry(GroupSys, 14, value);
}

void MeteringOperations::SelectVoltageMatching(int value) {
    if (p_.transfer.Operate(GroupSys, 17, value).linkFailed())
        return;
    p_.link.Delay(50);
    p_.transfer.ReadSetting(GroupSys, 9);
}

void MeteringOperations::SelectVoltageMatchingOffline(int value) {
    p_.store.setEntry(GroupSys, 9, value);
    p_.store.setEntry(GroupSys, 17, value);
}

void MeteringOperations::SendSetpoint(int box, double value) {
    const int param = SetpointParam(box);
    if (param == 0)
        return;
    // A value with no 32-bit integer would reach the unit as nonsense: nothing is sent.
    if (const std::optional<qint32> raw = RoundHalfEvenToInt32(value * SetpointScale(box))) {
        p_.transfer.EditSetting(GroupSet, param, *raw);
        p_.link.Delay(10);
        p_.transfer.ReadSetting(GroupSet, param);
        p_.link.Delay(5);
    }
    // The band is recomputed even when nothing was sent, from whatever the store holds.
    if (param == 2)
        p_.store.RecomputeSetpointBand();
}

void MeteringOperations::StoreSetpointOffline(int box, double value) {
    const int param = SetpointParam(box);
    if (param == 0)
        return;
    if (const std::optional<qint32> raw = RoundHalfEvenToInt32(value * SetpointScale(box)))
        p_.store.setEntry(GroupSet, param, *raw);
    if (param == 2)
        p_.store.RecomputeSetpointBand();
}

bool MeteringOperations::ActivationReads() {
    SettingsTransfer& t = p_.transfer;
    const bool answered = t.ReadSetting(GroupSys, 5);
    // The further reads run only when sys 5 answered; the limits below are recomputed in either
    // case.
    if (answered) {
        p_.link.Delay(100);
        t.ReadSetting(GroupSys, 6);
        t.ReadSetting(GroupSys, 9);
        for (int param : {2, 6, 10, 14})
            t.ReadSetting(GroupSet, param);
    }
    // The voltage set-point accepts the sensing voltage plus or minus the fine adjustment band.
    p_.store.RecomputeSetpointBand();
    p_.store.RecomputeAvrSetpointLimits();
    return answered;
}

void MeteringOperations::SyncModeReads() {
    p_.transfer.ReadSetting(GroupSys, 10);
    p_.transfer.ReadSetting(GroupSys, 14);
}

void MeteringOperations::FirstPageReads() {
    SettingsTransfer& t = p_.transfer;
    p_.link.Delay(300);
    // The rest of the reads run only when sys 12 answers after the 300 ms wait.
    if (t.ReadSetting(GroupSys, 12)) {
        t.ReadSetting(GroupSys, 13);
        t.ReadSetting(GroupSys, 14);
        for (int param : {2, 6, 10, 14})
            t.ReadSetting(GroupSet, param);
        t.ReadStatus();
    }
}

double MeteringOperations::SetpointValue(int box) const {
    const int param = SetpointParam(box);
    if (param == 0)
        return 0;
    qint32 raw = p_.store.value(GroupSet, param);
    if (box == kPfBox && raw == kUnityPfLeading)
        raw = kUnityPf;
    // Example: box 23 holding 850 shows 0.85; box 20 holding 1205 shows 120.5.
    return double(raw) / SetpointScale(box);
}

} // namespace zvr
