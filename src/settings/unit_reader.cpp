/*
 * Reads every group's logon parameters from the unit into the store, in group order, while the
 * wait box shows progress and offers a stop button; SettingsTransfer::ReadGroup does each group's
 * reads. unread_ first lists every logon read, so a closed link or running metering ends the call
 * with all of them unread. The loop ends early on a confirmed stop, or when the link has counted
 * more than two time-outs. In that second case the link is marked closed. Groups never reached are
 * added to the unread list. The screen is then shown again, and a message box and the status bar
 * tell how the read ended.
 */
#include "settings/unit_reader.h"

#include "common/program_state.h"
#include "common/screen_id.h"
#include "common/shell_controls.h"
#include "common/shell_host.h"
#include "common/user_prompts.h"
#include "link/command_link.h"
#include "link/connection.h"
#include "settings/setting_groups.h"
#include "settings/settings_transfer.h"

namespace zvr {

namespace {
const QString kZvrTitle = QStringLiteral("ZVR-100");
const QString kCommErrorTitle = QStringLiteral("Communication Error");
// Every group read adds this much; the end adds kReadEndStep.
constexpr int kReadGroupStep = 14;
constexpr int kReadEndStep = 9;
constexpr int kAnalysisScreen = screenNumber(Screen::Analysis);
} // namespace

UnitReader::UnitReader(CommandLink& link, ProgramState& program, ShellControls& controls,
                       SettingsTransfer& transfer, Connection& connection, ShellHost& host)
    : link_(link), program_(program), controls_(controls), transfer_(transfer),
      connection_(connection), host_(host) {}

void UnitReader::ReadAllSettings() {
    UserPrompts& prompts = link_.prompts();
    WaitBoxState& wait = prompts.waitBox();
    const PollingHooks& hooks = connection_.pollingHooks();
    // Filled before any check, so an early return leaves unreadSettings() naming every logon read
    // rather than a previous read's leftovers.
    unread_.clear();
    for (int group = kFirstGroup; group <= kGroupCount; ++group)
        for (int param : settingGroup(group).logonReads)
            unread_.append(SettingsTransfer::ReadCommand(group, param));
    if (!link_.state().isCommOpen()) {
        controls_.SetCommMenus(QStringLiteral("False"));
        controls_.ReportOutcome(QStringLiteral("Not read: the link is closed"), true);
        prompts.messageBox(Connection::kNotOpenMessage, kZvrTitle, MsgIcon::Exclamation);
        if (program_.MeteringActive) {
            if (hooks.EnableMeterDisplay)
                hooks.EnableMeterDisplay(false);
            program_.MeteringActive = false;
        }
        return;
    }
    if (program_.MeteringActive) {
        controls_.ReportOutcome(QStringLiteral("Not read: metering is running"), true);
        prompts.messageBox(QStringLiteral("Use pull-down menu Metering to Disable Metering."),
                           kZvrTitle);
        return;
    }

    controls_.change([](ShellControls::State& s) { s.screenBarEnabled = false; });
    wait.setCaption(Connection::kReadingCaption);
    // Each group adds kReadGroupStep and the end adds kReadEndStep, so the bar reaches this
    // maximum only when every group was read.
    wait.setProgressMaximum(kGroupCount * kReadGroupStep + kReadEndStep);
    wait.setProgress(0);
    wait.setProgressVisible(true);
    wait.show();

    bool failed = false;
    bool stopped = false;
    // Looked at between two reads, so the question never comes in the middle of an exchange.
    const auto stop = [&] {
        // Latches: once the person answers Yes, the lambda returns true without asking again.
        // takeStopRequest consumes the click, so answering No lets the read go on until the next
        // click.
        stopped = stopped || (wait.takeStopRequest() &&
                              prompts.messageBox(kStopReadingQuestion, kZvrTitle, MsgIcon::Question,
                                                 MsgButtons::YesNo, 1) == MsgAnswer::Yes);
        return stopped;
    };
    wait.setStopText(kStopReadingButton);
    QStringList unread;
    int group = kFirstGroup;
    // group lives outside the loop so that after a break it still names the group that was in
    // progress.
    for (; group <= kGroupCount; ++group) {
        unread += transfer_.ReadGroup(group, stop);
        wait.addProgress(kReadGroupStep);
        if (stopped)
            break;
        // Checked after a whole group, so a group is never cut off halfway by this test; three or
        // more time-outs abandon the rest as failed.
        if (link_.state().timeoutCount() > 2) {
            failed = true;
            break;
        }
    }
    wait.setStopText({});
    // The groups after an abandoned read were never asked.
    for (++group; group <= kGroupCount; ++group)
        for (int param : settingGroup(group).logonReads)
            unread.append(SettingsTransfer::ReadCommand(group, param));
    // Replaces the full list set at the start with what was actually missed.
    unread_ = unread;
    if (failed) {
        link_.MarkLinkClosed();
        controls_.SetCommMenus(QStringLiteral("False"));
        controls_.PaintVersionBoxes(false, {});
        prompts.beep();
        prompts.messageBox(Connection::kNotRespondingMessage, kCommErrorTitle);
    } else if (stopped) {
        // value(0) rather than first(): a stop confirmed after the last read can leave the list
        // empty, and value(0) then gives a default string instead of failing.
        prompts.messageBox(kReadStoppedMessage.arg(unread_.size()).arg(unread_.value(0)), kZvrTitle,
                           MsgIcon::Exclamation);
    } else if (!unread_.isEmpty()) {
        prompts.messageBox(kIncompleteReadMessage.arg(unread_.size()).arg(unread_.first()),
                           kZvrTitle, MsgIcon::Exclamation);
    }

    wait.addProgress(kReadEndStep);
    host_.ShowScreen(host_.ActiveScreenTag());
    // Only restarted when the link is still open after the read; the wait box is hidden first.
    if (program_.CurrentScreen == kAnalysisScreen && link_.state().isCommOpen()) {
        wait.hide();
        // Activated afresh with what was just read (its steps follow the set-point limits); its
        // acquisition starts once this read has given the line back.
        host_.HideActiveScreen();
        host_.ShowActiveScreen();
    }
    controls_.change([](ShellControls::State& s) { s.screenBarEnabled = true; });
    prompts.setBusyPointer(false);
    wait.hide();
    wait.setProgressVisible(false);
    // Same precedence as the message boxes above: a failed link outranks a stop, and a stop
    // outranks an incomplete read.
    if (failed)
        controls_.ReportOutcome(QStringLiteral("No answer: the ZVR-100 stopped answering"), true);
    else if (stopped)
        controls_.ReportOutcome(
            QStringLiteral("Read stopped: %1 settings not read").arg(unread_.size()), true);
    else if (!unread_.isEmpty())
        controls_.ReportOutcome(QStringLiteral("Settings read, %1 not read").arg(unread_.size()),
                                true);
    else
        controls_.ReportOutcome(QStringLiteral("Settings read"));
}

} // namespace zvr
