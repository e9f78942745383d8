/*
 * Runs the life of a conversation with the unit on top of a CommandLink. It opens the chosen port,
 * finds the baud rate by probing, identifies the unit with gf-ver, and closes, quits or resets it.
 * Connection writes its results into ProgramState and the shell's controls, and asks ShellHost for
 * forms and screens. Polling and settings work goes through the hooks set by setPollingHooks and
 * setSettingsHooks; each hook is checked before it is called, so an unset one is skipped. A lost
 * port reported by the link is queued and then run as a Sequence, so it is never handled inside
 * the exchange that noticed it.
 */
#include "link/connection.h"

#include "common/leading_number.h"
#include "common/program_state.h"
#include "common/screen_id.h"
#include "common/shell_controls.h"
#include "common/shell_host.h"
#include "common/text_fields.h"
#include "common/user_prompts.h"
#include "link/command_link.h"
#include "link/port_setting.h"
#include "link/serial_port.h"
#include "link/unit_queries.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcLink)

namespace zvr {

namespace {
const QString kZvrTitle = QStringLiteral("ZVR-100");
const QString kCommErrorTitle = QStringLiteral("Communication Error");
const QString kClosedTitle = QStringLiteral("Comm Closed");
const QString kEnableMeteringCaption = QStringLiteral("&Enable Metering");
constexpr int kMeteringScreen = screenNumber(Screen::Metering);
constexpr int kAnalysisScreen = screenNumber(Screen::Analysis);
} // namespace

Connection::Connection(CommandLink& link, ProgramState& program, ShellControls& controls,
                       ShellHost& host, QObject* parent)
    : QObject(parent), link_(link), program_(program), controls_(controls), host_(host) {
    // Handled once the sequence that noticed it has given the line back, never inside it.
    connect(
        &link_, &CommandLink::portLost, this,
        [this] {
            // WaitTurn with Sequence waits until the line is free, then holds it as a sequence for
            // the whole close and its message box, so commands that start sequences stay
            // unavailable until onPortLost returns.
            link_.PersonAction(CommandLink::WhenBusy::WaitTurn, CommandLink::LineUse::Sequence,
                               [this] { onPortLost(); });
        },
        Qt::QueuedConnection);
}

void Connection::setPollingHooks(PollingHooks hooks) {
    hooks_ = std::move(hooks);
}

void Connection::setSettingsHooks(SettingsHooks hooks) {
    settingsHooks_ = std::move(hooks);
}

void Connection::setProbeRates(const QStringList& rates) {
    probeRates_ = rates;
}

// Goes on only when the password form leaves an AccessLevel containing "GLOBAL". After the port
// form, a non-zero NewerFirmware, which OpenSequence leaves only when the new-version form kept it
// set, just shows the active screen.
void Connection::OpenLink() {
    UserPrompts& prompts = link_.prompts();
    prompts.setBusyPointer(false);
    host_.ShowPasswordForm();
    if (!program_.AccessLevel.contains(QLatin1String("GLOBAL")))
        return;

    program_.PortSelect = false;
    host_.ShowPortForm();

    if (program_.NewerFirmware >= 1) {
        host_.ShowActiveScreen();
        return;
    }
    // A port form that left the link closed enables boot loading and reports the closure through
    // CloseLink; an open link reads the whole unit with the wait box up.
    if (!link_.state().isCommOpen()) {
        controls_.change([](ShellControls::State& s) { s.bootLoadEnabled = true; });
        CloseLink();
    } else {
        controls_.change([](ShellControls::State& s) { s.bootLoadEnabled = false; });
        prompts.waitBox().show();
        if (settingsHooks_.ReadAllSettings)
            settingsHooks_.ReadAllSettings();
    }

    prompts.setBusyPointer(false);
    // On the metering screen with the link open, MeteringActive is flipped and ToggleMetering acts
    // on the new value, with PollCount restarted at 0.
    if (host_.ActiveScreenTag() == kMeteringScreen) {
        if (link_.state().isCommOpen()) {
            program_.PollCount = 0;
            program_.MeteringActive = !program_.MeteringActive;
            if (hooks_.ToggleMetering)
                hooks_.ToggleMetering();
        }
    }
    // The busy pointer was just cleared, so this block is skipped only when a hook above left it
    // set.
    if (!prompts.busyPointer()) {
        prompts.setBusyPointer(true);
        if (program_.ScreenNumber != host_.ActiveScreenTag())
            host_.ShowScreen(program_.ScreenNumber);
        controls_.change([](ShellControls::State& s) { s.screenBarEnabled = true; });
        prompts.waitBox().hide();
        host_.ShowActiveScreen();
        prompts.setBusyPointer(false);
    }
}

// Only comm numbers 1 to 4 pick a numbered port; any other value, 0 or 5 for example, uses
// devicePath instead.
void Connection::applyChoice(const PortChoice& choice) {
    SerialPort& port = link_.port();
    if (choice.comm >= 1 && choice.comm <= 4)
        port.setCommPort(choice.comm);
    else
        port.setDevicePath(choice.devicePath);
}

void Connection::OpenSequence(const PortChoice& choice) {
    UserPrompts& prompts = link_.prompts();
    SerialPort& port = link_.port();
    prompts.setBusyPointer(true);

    // Only a no-such-port or in-use failure stops here; any other open failure falls through to
    // the second attempt below, which shows its own message.
    if (!port.portOpen()) {
        applyChoice(choice);
        if (!port.setPortOpen(true)) {
            const int error = port.lastError();
            if (error == SerialNoSuchPort || error == SerialPortInUse) {
                prompts.messageBox(SerialPort::openFailureMessage(error, port.lastErrorDetail()),
                                   SerialPort::openFailureTitle());
                prompts.setBusyPointer(false);
                return;
            }
        } else {
            // The port chosen is remembered before the unit is even asked.
            SavePortSetting(choice.comm >= 1 && choice.comm <= 4 ? std::optional<int>(choice.comm)
                                                                 : std::nullopt);
        }
    }

    program_.MeteringActive = false;
    if (!port.portOpen() && !port.setPortOpen(true)) {
        prompts.messageBox(QStringLiteral("Unable to open ASCII control. Please try again."),
                           QStringLiteral("ASCII Open Error"));
        prompts.setBusyPointer(false);
        return;
    }

    // Begun before the probe, so misses from an earlier conversation cannot count toward this
    // one's run of three.
    link_.BeginConversation();
    if (!ProbeBaudRate()) {
        CloseLink();
    } else {
        link_.MarkLinkOpen();
        // Reset so that only a version with a minor part, found by IdentifyUnit, leaves it
        // non-zero.
        program_.NewerFirmware = 0;
        IdentifyUnit();
        link_.Delay(10);
        host_.UnloadPortForm();

        if (program_.NewerFirmware > 0) {
            host_.ShowNewVersionForm();
            // Checked again after the form: while the form leaves it non-zero, the port and link
            // are closed without showing any screen.
            if (program_.NewerFirmware > 0) {
                port.setPortOpen(false);
                link_.MarkLinkClosed();
                prompts.setBusyPointer(false);
                return;
            }
        }
        host_.ShowScreen(program_.CurrentScreen);
        controls_.SetCommMenus(QStringLiteral("Close"));
        prompts.setBusyPointer(false);
        // The Analysis screen starts its step tabs from the set-point limits, so it comes up
        // once the whole-unit read that follows has them.
        if (program_.CurrentScreen != kAnalysisScreen)
            host_.ShowActiveScreen();
    }
    // Also reached after a failed probe, where the link is closed, so the boxes are painted
    // closed.
    controls_.PaintVersionBoxes(link_.state().isCommOpen(), program_.VersionInfo[2]);
}

// Records and saves the choice without opening anything; OpenSequence opens the port later.
void Connection::SelectPort(const PortChoice& choice) {
    program_.PortSelectCancelled = false;
    applyChoice(choice);
    SavePortSetting(choice.comm >= 1 && choice.comm <= 4 ? std::optional<int>(choice.comm)
                                                         : std::nullopt);
    link_.prompts().setBusyPointer(false);
}

QString Connection::baudText() const {
    return link_.state().BaudText;
}

void Connection::CancelPortForm() {
    controls_.change(
        [](ShellControls::State& s) { s.commOpenCaption = QStringLiteral("&Open Comm Port"); });
    link_.prompts().setBusyPointer(false);
    // OpenLink clears PortSelect before showing the form, so a cancel from that path leaves
    // PortSelectCancelled false.
    program_.PortSelectCancelled = program_.PortSelect;
}

// Rates are tried in the order setProbeRates gave, each as "<rate>,N,8,1". The first rate whose
// reply holds ">" or "?" wins, and BaudText keeps it. With an empty list, or a send the port
// refuses, it fails at once. On failure BaudText keeps the last rate tried, the link is marked
// closed and the port is closed.
bool Connection::ProbeBaudRate() {
    SerialPort& port = link_.port();
    for (const QString& rate : probeRates_) {
        link_.ClearInput();
        link_.state().BaudText = rate;
        port.setSettings(link_.state().BaudText + QStringLiteral(",N,8,1"));
        // Any answer will do at the right rate, even a refusal: the probe only listens.
        if (!link_.SendRaw(QStringLiteral("read cnf 1=\r")))
            break;
        link_.DelayForAnswer(100);
        const QString reply = link_.TakeRaw();
        if (reply.contains(QLatin1Char('>')) || reply.contains(QLatin1Char('?')))
            return true;
    }
    UserPrompts& prompts = link_.prompts();
    link_.MarkLinkClosed();
    prompts.beep();
    prompts.messageBox(kNotRespondingMessage, kCommErrorTitle, MsgIcon::Information);
    port.setPortOpen(false);
    prompts.setBusyPointer(false);
    return false;
}

// The pauses of 200 ms before and 100 ms after gf-ver give the unit time on either side of the
// exchange; a reply counts only when it was answered and holds ">".
void Connection::IdentifyUnit() {
    link_.Delay(200);
    const QString command = QStringLiteral("gf-ver");
    const ExchangeResult result =
        link_.Transact(command, QStringLiteral(">"), link_.state().DefaultTimeout);
    const QString& reply = result.reply;
    link_.Delay(100);

    if (result.answered() && reply.contains(QLatin1Char('>'))) {
        auto& info = program_.VersionInfo;
        info[1] = QStringLiteral("Style Number");
        const QString line = GetNthField(reply, QStringLiteral("\n"), 3);
        const int at = line.indexOf(QLatin1String("VER "));
        if (at >= 0) {
            // Takes 13 characters after "VER ". For a version text like "aaaaaaaaaa.12", character
            // 10 is ".", so NewerFirmware becomes 12 and VersionInfo[2] gets "aaaaaaa"; without
            // that dot NewerFirmware stays 0.
            const QString version = line.mid(at + 4, 13);
            if (version.size() >= 11 && version.at(10) == QLatin1Char('.'))
                program_.NewerFirmware =
                    static_cast<qint16>(ParseLeadingNumber(version.mid(11, 2)));
            info[2] = version.left(7);
        }
        info[3] = QStringLiteral("DSP");
        info[4] = QStringLiteral("Boot");
    } else if (result.status == ExchangeStatus::NoAnswer ||
               result.status == ExchangeStatus::NoEcho || result.portLost) {
        // A refused gf-ver leaves the version boxes as they are, without a word.
        link_.ShowCommReturn(CommandLink::ReplyText(result, command));
    }
}

void Connection::RestartStepResponse() {
    // Starts only with the link open and the Analysis screen showing. The flag is raised before
    // the hook, since the step-response loop stops polling once it is false.
    if (!link_.state().isCommOpen() || host_.ActiveScreenTag() != kAnalysisScreen)
        return;
    program_.AnalysisMeteringActive = true;
    if (hooks_.StartStepResponse)
        hooks_.StartStepResponse();
}

// Usable whatever state the link is in. Metering is switched off through the hooks first, then
// AbortWaits ends any wait in progress, and only then is the link marked closed and the port
// closed if it is still open.
void Connection::CloseLink() {
    UserPrompts& prompts = link_.prompts();
    prompts.setBusyPointer(false);
    if (program_.MeteringActive) {
        if (hooks_.EnableMeterDisplay)
            hooks_.EnableMeterDisplay(false);
        if (hooks_.ToggleMetering)
            hooks_.ToggleMetering();
        program_.MeteringActive = false;
    }
    program_.AnalysisMeteringActive = false;
    link_.AbortWaits();

    prompts.waitBox().setCaption(kReadingCaption);
    controls_.change(
        [](ShellControls::State& s) { s.meteringEnableCaption = kEnableMeteringCaption; });
    link_.MarkLinkClosed();
    // Closed link, closed colours: the version boxes never show a unit that is gone.
    controls_.PaintVersionBoxes(false, {});
    controls_.SetCommMenus(QStringLiteral("False"));
    if (link_.port().portOpen())
        link_.port().setPortOpen(false);

    prompts.beep();
    host_.ShowActiveScreen();
    prompts.messageBox(kTerminatedMessage, kClosedTitle, MsgIcon::Information);
    controls_.change([](ShellControls::State& s) { s.bootLoadEnabled = true; });
    prompts.setBusyPointer(false);
}

void Connection::CloseCommPort() {
    // With metering running, the full CloseLink is taken and the entered password is cleared.
    // Otherwise a quiet close sends "help", waits 100 ms, and closes an open port; a port already
    // closed does nothing.
    if (program_.MeteringActive) {
        CloseLink();
        program_.EnteredPassword.clear();
        return;
    }
    SerialPort& port = link_.port();
    if (!port.portOpen())
        return;
    controls_.SetCommMenus(QStringLiteral("False"));
    // A goodbye that is not answered; a port that is gone cannot take it, and need not.
    if (!link_.SendRaw(QStringLiteral("help\r")))
        qCDebug(lcLink) << "help not sent: the port is gone";
    link_.Delay(100);
    port.setPortOpen(false);
    link_.MarkLinkClosed();
    host_.ShowScreen(program_.CurrentScreen);
    controls_.PaintVersionBoxes(false, {});
    controls_.change([](ShellControls::State& s) { s.bootLoadEnabled = true; });
    host_.ShowActiveScreen();
    link_.prompts().messageBox(kTerminatedMessage, kClosedTitle, MsgIcon::Information);
}

// Order matters here: polls are stopped, the person is asked about saving, the save runs, then
// "Exit" is sent expecting "EXIT", then "access" is sent raw. The reply to Exit is not looked at,
// and the port is closed regardless.
void Connection::ExitLink() {
    SerialPort& port = link_.port();
    if (!port.portOpen())
        return;
    UserPrompts& prompts = link_.prompts();
    WaitBoxState& wait = prompts.waitBox();
    // The step-response loop must not poll a unit that has been told goodbye.
    program_.AnalysisMeteringActive = false;
    if (program_.MeteringActive) {
        program_.MeteringActive = false;
        if (hooks_.EnableMeterDisplay)
            hooks_.EnableMeterDisplay(false);
        controls_.change(
            [](ShellControls::State& s) { s.meteringEnableCaption = kEnableMeteringCaption; });
        link_.Delay(100);
    }
    QString question = QStringLiteral("Do you want to save the current settings into ZVR-100 "
                                      "before closing this application?\r\n");
    if (const QString note = settingsHooks_.UnsavedNote ? settingsHooks_.UnsavedNote() : QString();
        !note.isEmpty())
        question += QStringLiteral("\r\n") + note;
    const MsgAnswer answer = prompts.messageBox(question, QStringLiteral("Save to ZVR-100?"),
                                                MsgIcon::None, MsgButtons::YesNo);
    if (answer == MsgAnswer::Yes) {
        prompts.setBusyPointer(true);
        wait.setCaption(QStringLiteral("Saving to ZVR-100"));
        wait.show();
        if (settingsHooks_.SaveAllSettings)
            settingsHooks_.SaveAllSettings();
    }
    wait.setCaption(QStringLiteral("Quit ZVR-100"));
    link_.SendCommand(QStringLiteral("Exit"), QStringLiteral("EXIT"), link_.state().DefaultTimeout);
    link_.Delay(100);
    if (!link_.SendRaw(QStringLiteral("access\r")))
        qCDebug(lcLink) << "access not sent: the port is gone";
    link_.Delay(100);
    prompts.setBusyPointer(false);
    wait.hide();
    port.setPortOpen(false);
}

// Reads the access level from the unit, then repeats the password form until SETTING or GLOBAL is
// contained or the level holds TIMEOUT or Cancel.
void Connection::FactoryDefault() {
    if (!link_.state().isCommOpen())
        return;
    program_.AccessLevel = QueryAccessLevel(link_);
    const auto granted = [this] {
        return program_.AccessLevel.contains(QLatin1String("SETTING")) ||
               program_.AccessLevel.contains(QLatin1String("GLOBAL"));
    };
    while (!granted()) {
        host_.ShowPasswordForm();
        if (program_.AccessLevel.contains(QLatin1String("TIMEOUT")) ||
            program_.AccessLevel.contains(QLatin1String("Cancel")))
            return;
    }
    // Unlike the loop's contains test, this is an exact, case-insensitive match, so a level that
    // only contains SETTING or GLOBAL ends the loop but sends nothing.
    if (program_.AccessLevel.compare(QLatin1String("SETTING"), Qt::CaseInsensitive) == 0 ||
        program_.AccessLevel.compare(QLatin1String("GLOBAL"), Qt::CaseInsensitive) == 0) {
        const bool sent = link_.SendRaw(QStringLiteral("Defaultall\r"));
        // The hook learns whether the text went out before any message is shown.
        if (settingsHooks_.FactoryDefaultSent)
            settingsHooks_.FactoryDefaultSent(sent);
        if (!sent)
            link_.prompts().messageBox(kNotOpenMessage, kZvrTitle, MsgIcon::Exclamation);
        link_.Delay(50);
    }
}

void Connection::FactoryReadOnly() {
    if (!link_.state().isCommOpen())
        return;
    if (!link_.SendRaw(QStringLiteral("Exit\r")))
        qCDebug(lcLink) << "Exit not sent: the port is gone";
    // Set to READ ONLY whether or not Exit reached the port.
    program_.AccessLevel = QStringLiteral("READ ONLY");
    link_.Delay(50);
}

void Connection::onPortLost() {
    // portLostPending_ drops a second loss reported while this one's message box or CloseLink is
    // running. After CloseLink the link is closed, so any later report returns at the first test.
    if (!link_.state().isCommOpen() || portLostPending_)
        return;
    portLostPending_ = true;
    qCWarning(lcLink) << "serial port lost:" << link_.port().devicePath();
    link_.prompts().messageBox(
        QStringLiteral("The serial port %1 is no longer available (was the cable or adapter "
                       "unplugged?). The connection to the ZVR-100 is closed; settings not yet "
                       "saved to the unit's memory may need to be sent again.")
            .arg(link_.port().devicePath()),
        kCommErrorTitle, MsgIcon::Exclamation);
    // Counts the losses the person has been told about, one per message box shown.
    ++portLossesTold_;
    CloseLink();
    portLostPending_ = false;
}

} // namespace zvr
