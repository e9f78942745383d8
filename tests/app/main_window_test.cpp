/*
 * Tests for the main window shell. Each test builds a fresh Shell: a window over a port that is
 * not open, with scripted prompts that record every message and answer from queues. The test then
 * drives menu actions, toolbar buttons or the window's own methods and checks captions,
 * visibility, enabled states, the recorded prompts and the program state. The link tests mark the
 * link open without a unit, or open the port onto a simulated unit. The position tests go through
 * the registry store, which outlives each Shell. Each data-driven test pairs a `_data` slot that
 * fills QTest columns with a slot that fetches one row.
 */
#include "app/main_window.h"
#include "common/cls_registry.h"
#include "common/window_position.h"
#include "link/qt_serial_port.h"
#include "screens/screen_form.h"
#include "scripted_prompts.h"
#include "sim/simulated_unit.h"
#include "test_registry.h"

#include <QAction>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>

#include <memory>

using namespace zvr;
using namespace Qt::StringLiterals;

// These declarations let QTest columns hold these types, so addColumn and QFETCH can carry the
// size rule's verdict and an optional stored position.
Q_DECLARE_METATYPE(zvr::WindowSizeAction)
Q_DECLARE_METATYPE(std::optional<QPoint>)

namespace {

// A main window over a port that is not open, scripted prompts and its own password file; the
// splash is skipped and ending the program only counts.
struct Shell {
    // The password file is created in this directory, so each Shell starts with none and leaves
    // nothing behind.
    QTemporaryDir dir;
    QtSerialPort port;
    test::ScriptedPrompts prompts;
    // Members are destroyed in reverse order, so the window goes before the prompts and port it
    // was built on; window must stay declared after them.
    std::unique_ptr<MainWindow> window;
    // Counts EndProgram calls. The hook below replaces ending the program, so exit paths can be
    // tested without the process quitting.
    int ended = 0;

    Shell() {
        window = std::make_unique<MainWindow>(port, prompts, dir.filePath(u"Confirm.ini"_s),
                                              nullptr, MainWindow::Splash::Skip);
        window->hooks().EndProgram = [this] { ++ended; };
    }
    Program& program() { return window->program(); }
    template <class T> T* find(const QString& name) { return window->findChild<T*>(name); }
    QAction* action(const QString& name) { return find<QAction>(name); }
    // Visibility is read from the form's parent, the MDI sub-window, because selecting a screen
    // shows or hides that frame; closingAScreen also checks the form itself.
    bool subWindowShown(int n) { return !window->screenForm(n)->parentWidget()->isHidden(); }
};

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void startsOnSystemConfigurationClosed();
    void menuTree_data();
    void menuTree();
    void commControlsFollowLinkState_data();
    void commControlsFollowLinkState();
    void showScreen_data();
    void showScreen();
    void selectScreen();
    void selectScreenWaitsForTheLine();
    void closingAScreen_data();
    void closingAScreen();
    void pidButtonFollowsStabilityRange();
    void selectScreenWithLinkOpenDrivesMetering();
    void closeAsksFirst_data();
    void closeAsksFirst();
    void exitMenuDoesNotAsk();
    void exitWithLinkOpenSaysGoodbyeToUnit();
    void windowSizeRule_data();
    void windowSizeRule();
    void frameGoesToStoredPositionEveryStart_data();
    void frameGoesToStoredPositionEveryStart();
    void windowGrowsFromItsDesignedSize();
    void commandsNotBuiltYetSaySo_data();
    void commandsNotBuiltYetSaySo();
    void uploadCommandAsksFirst();
    void doubleClickReleasesScreenBar();
    void meteringInterval_data();
    void meteringInterval();
};

// Checks the state of a freshly built window: screen 0 in front and no other shown, the factory,
// metering and beta menus hidden, the link closed and no metering running.
void MainWindowTest::startsOnSystemConfigurationClosed() {
    Shell shell;
    QCOMPARE(shell.window->objectName(), u"MDI_VORN"_s);
    QCOMPARE(shell.window->windowTitle(), u"Veltrix-ZVR-100 - System Configuration"_s);
    QCOMPARE(shell.window->ActiveScreenTag(), 0);
    QVERIFY(shell.subWindowShown(0));
    QVERIFY(!shell.subWindowShown(1));
    QVERIFY(!shell.action(u"mnuMetering"_s)->isVisible());
    QVERIFY(!shell.action(u"mnuFactorySetting"_s)->isVisible());
    QVERIFY(!shell.action(u"mnuBeta"_s)->isVisible());
    QVERIFY(!shell.action(u"mnuBeta"_s)->isEnabled());
    QVERIFY(!shell.action(u"mnuFinalRelease"_s)->isVisible());
    QVERIFY(!shell.program().linkState.isCommOpen());
    QVERIFY(!shell.program().state.MeteringActive);

    auto* version = shell.find<QLineEdit>(u"txtVersion1"_s);
    QVERIFY(version);
    // While the link is closed the unit's version box shows a placeholder on cyan;
    // commControlsFollowLinkState shows the same box turning yellow with a real version once open.
    QCOMPARE(version->text(), u"x.xx.xx"_s);
    QCOMPARE(version->palette().color(QPalette::Base), QColor(Qt::cyan));
    // The other version box is expected to be filled even offline, and building the window must
    // show no message.
    QVERIFY(!shell.find<QLineEdit>(u"txtVersion0"_s)->text().isEmpty());
    QVERIFY(shell.prompts.messages.isEmpty());
}

void MainWindowTest::menuTree_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    const QList<std::pair<const char*, QString>> items = {
        {"mnuFile", u"&File"_s},
        {"mnuFileOpen", u"&Open"_s},
        {"mnuFileSave", u"&Save"_s},
        {"mnuFilePrint", u"&Print"_s},
        {"mnuFileHistory", u"Commissioning &History..."_s},
        {"mnuFileExit", u"&Exit"_s},
        {"mnuComm", u"&Communications"_s},
        {"mnuCommOpen", u"&Open Comm Port"_s},
        {"mnuCommRS232", u"&RS-232 Port"_s},
        {"mnuCommClose", u"&Close Comm Port"_s},
        {"mnuCommSendToZVR", u"&Send To ZVR"_s},
        {"mnuCommGetFromZVR", u"&Get From ZVR"_s},
        {"mnuCommCom1Com2", u"&Port Configuration"_s},
        {"mnuCommPasswd", u"&Password Change"_s},
        {"mnuScreens", u"&Screens"_s},
        {"mnuScreen0", u"System Configuration"_s},
        {"mnuScreen1", u"Setting Adjustments"_s},
        {"mnuScreen2", u"Control Gain"_s},
        {"mnuScreen3", u"Analysis"_s},
        {"mnuScreen4", u"Protection Settings"_s},
        {"mnuScreen5", u"Metering/Operation"_s},
        {"mnuMetering", u"&Metering"_s},
        {"mnuMeteringUpdateTime", u"&UpdateTime"_s},
        {"mnuMeteringEnable", u"&Enable Metering"_s},
        {"mnuFactorySetting", u"&FactorySetting"_s},
        {"mnuCalibration", u"&Calibration"_s},
        {"mnuTerminal", u"&Terminal"_s},
        {"mnuDefault", u"&Default"_s},
        {"mnuReadOnly", u"&Read Only"_s},
        {"mnuFinalRelease", u"&Final Release"_s},
        {"mnuZVRLoad", u"&ZVRLoad"_s},
        {"mnuBootLoad", u"&Uploading Embedded Software"_s},
        {"mnuHelp", u"&Help"_s},
        {"mnuAbout", u"&About "_s},
        {"mnuBeta", u"&Beta"_s},
        {"mnuBetaEnabled", u"&Enabled"_s},
        {"mnuBetaDisabled", u"&Disabled"_s},
    };
    // Each row is named after the action's object name, so a failing row says which menu item is
    // wrong.
    for (const auto& [name, caption] : items)
        QTest::newRow(name) << QString::fromLatin1(name) << caption;
}

void MainWindowTest::menuTree() {
    QFETCH(QString, name);
    QFETCH(QString, caption);
    Shell shell;
    QAction* item = shell.action(name);
    // QVERIFY2 stops the row with the name before item is used, instead of dereferencing a null
    // action.
    QVERIFY2(item, qPrintable(name));
    QCOMPARE(item->text(), caption);
}

void MainWindowTest::commControlsFollowLinkState_data() {
    QTest::addColumn<QString>("stateText");
    QTest::addColumn<bool>("open");
    QTest::newRow("Close: open column") << u"Close"_s << true;
    // This row expects the open column for "cLOSE", so the state text must be matched without
    // regard to case.
    QTest::newRow("any case") << u"cLOSE"_s << true;
    QTest::newRow("False: closed column") << u"False"_s << false;
}

void MainWindowTest::commControlsFollowLinkState() {
    QFETCH(QString, stateText);
    QFETCH(bool, open);
    Shell shell;
    // Start from the other column so that every control has to change.
    shell.program().controls.SetCommMenus(open ? u"False"_s : u"Close"_s);
    shell.program().controls.SetCommMenus(stateText);

    // Open Comm Port is the one control in the open column that is disabled when the link is open;
    // the rest follow open directly.
    QCOMPARE(shell.action(u"mnuCommOpen"_s)->isEnabled(), !open);
    for (const char* name : {"mnuCommClose", "mnuCommSendToZVR", "mnuCommGetFromZVR",
                             "mnuCommCom1Com2", "mnuCommPasswd"})
        QVERIFY2(shell.action(QString::fromLatin1(name))->isEnabled() == open, name);
    QCOMPARE(shell.action(u"mnuMetering"_s)->isVisible(), open);
    for (const char* name : {"btnGetFromZVR", "btnSendToZVR", "btnEEPROM"})
        QVERIFY2(shell.find<QToolButton>(QString::fromLatin1(name))->isEnabled() == open, name);

    // The rows the open and close operations set themselves, and the version boxes.
    shell.program().controls.change([open](ShellControls::State& s) {
        s.bootLoadEnabled = !open;
        s.meteringEnableCaption = open ? u"&Disable Metering"_s : u"&Enable Metering"_s;
        s.factoryMenuVisible = open;
    });
    // With the link open the boxes get the version text passed here; closed, the placeholder comes
    // back whatever text was given.
    shell.program().controls.PaintVersionBoxes(open, u"1.04.02"_s);
    QCOMPARE(shell.action(u"mnuBootLoad"_s)->isEnabled(), !open);
    QCOMPARE(shell.action(u"mnuMeteringEnable"_s)->text(),
             open ? u"&Disable Metering"_s : u"&Enable Metering"_s);
    QCOMPARE(shell.action(u"mnuFactorySetting"_s)->isVisible(), open);
    QCOMPARE(shell.action(u"mnuFactorySetting"_s)->isEnabled(), open);
    for (const char* name : {"txtVersion0", "txtVersion1"})
        QCOMPARE(shell.find<QLineEdit>(QString::fromLatin1(name))->palette().color(QPalette::Base),
                 open ? QColor(Qt::yellow) : QColor(Qt::cyan));
    QCOMPARE(shell.find<QLineEdit>(u"txtVersion1"_s)->text(), open ? u"1.04.02"_s : u"x.xx.xx"_s);
}

void MainWindowTest::showScreen_data() {
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("shownAtOnce");
    QTest::newRow("0") << 0 << u"Veltrix-ZVR-100 - System Configuration"_s << true;
    QTest::newRow("1") << 1 << u"Veltrix-ZVR-100 - Setting Adjustments"_s << false;
    QTest::newRow("2") << 2 << u"Veltrix-ZVR-100 - Control Gain"_s << false;
    QTest::newRow("3") << 3 << u"Veltrix-ZVR-100 - Analysis"_s << false;
    QTest::newRow("4") << 4 << u"Veltrix-ZVR-100 - Protection Settings"_s << false;
    QTest::newRow("5") << 5 << u"Veltrix-ZVR-100 - Metering, Operation and Alarms"_s << true;
}

void MainWindowTest::showScreen() {
    QFETCH(int, n);
    QFETCH(QString, caption);
    QFETCH(bool, shownAtOnce);
    Shell shell;
    // Rows 0 and 5 expect their frame shown at once, and rows 1 to 4 only once selected. Either
    // way the title, CurrentScreen, the tag and the active form's name ZVR0n all follow n.
    shell.window->ShowScreen(n);
    QCOMPARE(shell.window->windowTitle(), caption);
    QCOMPARE(shell.program().state.CurrentScreen, n);
    QCOMPARE(shell.window->ActiveScreenTag(), n);
    QCOMPARE(shell.window->activeScreen()->objectName(), u"ZVR0%1"_s.arg(n));
    QCOMPARE(shell.subWindowShown(n), shownAtOnce);

    // Any other number leaves the screen as it is.
    shell.window->ShowScreen(6);
    QCOMPARE(shell.window->windowTitle(), caption);
    QCOMPARE(shell.program().state.CurrentScreen, n);
    QCOMPARE(shell.window->ActiveScreenTag(), n);
}

void MainWindowTest::selectScreen() {
    Shell shell;
    // The wait box is shown first so the test can prove that selecting a screen by its button
    // hides it and leaves no busy pointer.
    shell.prompts.waitBox().show();
    shell.find<QToolButton>(u"cmdScreenButton2"_s)->click();
    QCOMPARE(shell.program().state.ScreenNumber, 2);
    QCOMPARE(shell.program().state.CurrentScreen, 2);
    QVERIFY(shell.subWindowShown(2));
    QVERIFY(!shell.subWindowShown(0));
    QVERIFY(!shell.prompts.waitBox().isVisible());
    QVERIFY(!shell.prompts.busyPointer());
    QVERIFY(shell.find<QToolBar>(u"pnlScreenBar"_s)->isEnabled());

    // The Screens menu goes the same way as the button: the new frame shows and the previous one
    // hides.
    shell.action(u"mnuScreen4"_s)->trigger();
    QCOMPARE(shell.window->windowTitle(), u"Veltrix-ZVR-100 - Protection Settings"_s);
    QVERIFY(shell.subWindowShown(4));
    QVERIFY(!shell.subWindowShown(2));

    // The metering screen with the link closed starts nothing.
    shell.window->SelectScreen(5);
    QCOMPARE(shell.program().state.CurrentScreen, 5);
    QVERIFY(!shell.program().state.MeteringActive);
}

void MainWindowTest::closingAScreen_data() {
    QTest::addColumn<int>("n");
    QTest::addColumn<bool>("commits");
    QTest::newRow("system configuration") << 0 << true;
    QTest::newRow("setting adjustments") << 1 << true;
    QTest::newRow("control gains") << 2 << true;
    QTest::newRow("protection") << 4 << false;
}

// Closing a settings screen commits the unit's settings, which offline only says the link is
// closed; the screen is hidden, not lost, and its button shows it again.
void MainWindowTest::closingAScreen() {
    QFETCH(int, n);
    QFETCH(bool, commits);
    Shell shell;
    // Selecting rather than only showing, since screens 1 to 4 are hidden until selected.
    shell.window->SelectScreen(n);
    QVERIFY(shell.subWindowShown(n));
    // The frame must offer a close button at all, or a person could not reach this path.
    QVERIFY(shell.window->screenForm(n)->parentWidget()->windowFlags() & Qt::WindowCloseButtonHint);
    // Clearing the prompts first leaves only the messages the close itself causes.
    shell.prompts.clear();
    // close() returning true means the frame accepted the close.
    QVERIFY(shell.window->screenForm(n)->parentWidget()->close());
    QVERIFY(!shell.subWindowShown(n));
    // The first three rows commit on close and, with no link, expect exactly the not-open message;
    // the protection row expects no message.
    const QStringList expected =
        commits ? QStringList{u"Comm Port is not open!   Please logon the ZVR-100."_s}
                : QStringList{};
    QCOMPARE(shell.prompts.texts(), expected);
    // A closed screen is only hidden: selecting it again must bring back the same form as the
    // active screen.
    shell.window->SelectScreen(n);
    QVERIFY(shell.subWindowShown(n));
    QVERIFY(!shell.window->screenForm(n)->isHidden());
    QCOMPARE(shell.window->activeScreen(), shell.window->screenForm(n));
}

void MainWindowTest::pidButtonFollowsStabilityRange() {
    Shell shell;
    shell.window->show();
    auto* pid = shell.find<QToolButton>(u"btnPIDNumber"_s);
    // A factory gain set: the PID aid has nothing to fill in.
    shell.program().store.setValue(6, 11, 500);
    shell.window->SelectScreen(2);
    QVERIFY(!pid->isEnabled());
    shell.program().store.setValue(6, 11, 2100);
    // The test leaves screen 2 and selects it again after changing the store, so the button's
    // state is expected to follow the store when the screen is selected.
    shell.window->SelectScreen(0);
    shell.window->SelectScreen(2);
    QVERIFY(pid->isEnabled());
    // The PID form itself is tested on its own; here only that the button opens it.
    int pidFormsShown = 0;
    // Only the hook is counted, so the click's effect is proven without opening the form.
    shell.window->hooks().ShowPidForm = [&] { ++pidFormsShown; };
    pid->click();
    QCOMPARE(pidFormsShown, 1);
    QCOMPARE(shell.program().state.CurrentScreen, 2);
    // The window's focus child, whether or not the window system made the window active.
    QCOMPARE(shell.window->focusWidget(),
             static_cast<QWidget*>(
                 shell.window->screenForm(2)->findChild<QLineEdit*>(u"txtGeneric3"_s)));
}

// A screen button pressed while a sequence holds the line waits for it; the File > Open that
// would start another sequence is unavailable until then.
void MainWindowTest::selectScreenWaitsForTheLine() {
    Shell shell;
    CommandLink& link = shell.program().link;
    {
        // The hold lasts until the end of this block. While it is held, File > Open is disabled
        // and a screen request must not change the screen yet.
        const CommandLink::LineHold hold = link.HoldLine(CommandLink::LineUse::Sequence);
        QVERIFY(!shell.action(u"mnuFileOpen"_s)->isEnabled());
        shell.action(u"mnuScreen1"_s)->trigger();
        QCOMPARE(shell.program().state.CurrentScreen, 0);
        QVERIFY(shell.subWindowShown(0));
    }
    QVERIFY(shell.action(u"mnuFileOpen"_s)->isEnabled());
    // QTRY_COMPARE is needed because the waiting screen request is carried out later from the
    // event loop, not inside the release itself.
    QTRY_COMPARE(shell.program().state.CurrentScreen, 1);
    QVERIFY(shell.subWindowShown(1));
}

void MainWindowTest::selectScreenWithLinkOpenDrivesMetering() {
    Shell shell;
    ProgramState& state = shell.program().state;
    int toggles = 0;
    int returnsToNominal = 0;
    // Only the middle one of the three polling hooks is replaced, and it only counts calls, so
    // entering the metering screen can be checked without a poll.
    shell.window->setPollingHooks({{}, [&] { ++toggles; }, {}});
    shell.window->hooks().ReturnToNominal = [&] { ++returnsToNominal; };
    // This marks the link open without any port or unit behind it, which is enough for the screen
    // logic here.
    shell.program().link.MarkLinkOpen();

    shell.window->SelectScreen(5);
    QVERIFY(state.MeteringActive);
    // Entering screen 5 with the link open sets MeteringActive and calls the toggle hook exactly
    // once.
    QCOMPARE(toggles, 1);
    QCOMPARE(state.CurrentScreen, 5);

    // No poll runs in this shell (the metering screen's tests run one): another screen shows.
    shell.window->SelectScreen(1);
    QCOMPARE(state.CurrentScreen, 1);
    // Leaving screen 5 must not call the toggle hook again; the count stays at 1.
    QCOMPARE(toggles, 1);

    // Leaving the analysis screen offers its set-points back once.
    state.AnalysisScreenOpen = true;
    shell.window->SelectScreen(3);
    // Entering the analysis screen does not return to nominal. Leaving it does so once and clears
    // AnalysisScreenOpen, and the screen bar stays enabled.
    QCOMPARE(returnsToNominal, 0);
    shell.window->SelectScreen(2);
    QCOMPARE(returnsToNominal, 1);
    QVERIFY(!state.AnalysisScreenOpen);
    QVERIFY(shell.find<QToolBar>(u"pnlScreenBar"_s)->isEnabled());
}

void MainWindowTest::closeAsksFirst_data() {
    QTest::addColumn<MsgAnswer>("answer");
    QTest::newRow("No stays") << MsgAnswer::No;
    QTest::newRow("Yes exits") << MsgAnswer::Yes;
}

void MainWindowTest::closeAsksFirst() {
    QFETCH(MsgAnswer, answer);
    Shell shell;
    shell.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(shell.window.get()));
    // The answer is queued before close() so that the exit question takes it; the test expects
    // exactly one question.
    shell.prompts.answers.enqueue(answer);
    const bool yes = answer == MsgAnswer::Yes;

    // close() returns false on No and the window stays visible; on Yes it returns true, ends the
    // program once and hides the window.
    QCOMPARE(shell.window->close(), yes);
    QCOMPARE(shell.prompts.messages.size(), 1);
    const auto& asked = shell.prompts.messages.first();
    QCOMPARE(asked.text, u"Exit this application?"_s);
    QCOMPARE(asked.title, u"Veltrix-ZVR-100 - System Configuration"_s);
    QCOMPARE(asked.icon, MsgIcon::Question);
    QCOMPARE(asked.buttons, MsgButtons::YesNo);
    QCOMPARE(shell.ended, yes ? 1 : 0);
    QCOMPARE(shell.window->isVisible(), !yes);
    if (yes) {
        // A Yes exit is expected to have written the window position under ScreenPosition, so at
        // least its Top value must exist.
        const QVariant top = clsRegistry().LoadValue(kRegistryKey + u"\\ScreenPosition"_s, u"Top"_s,
                                                     {}, kRegistryHive);
        QVERIFY(top.isValid());
    }
}

void MainWindowTest::exitMenuDoesNotAsk() {
    Shell shell;
    // A different caption is set first, so the check below shows that the exit path put the wait
    // box caption back to the reading text.
    shell.prompts.waitBox().setCaption(u"Saving to ZVR-100"_s);
    shell.action(u"mnuFileExit"_s)->trigger();
    // The File > Exit menu ends the program without asking anything.
    QVERIFY(shell.prompts.messages.isEmpty());
    QCOMPARE(shell.ended, 1);
    QCOMPARE(shell.prompts.waitBox().caption(), u"Reading from ZVR-100"_s);
    // Once on the way out, a close request goes through without a question.
    QVERIFY(shell.window->close());
    QVERIFY(shell.prompts.messages.isEmpty());
}

void MainWindowTest::exitWithLinkOpenSaysGoodbyeToUnit() {
    sim::SimulatedUnit unit;
    QString error;
    QVERIFY2(unit.start(&error), qPrintable(error));
    Shell shell;
    // The port really opens onto the simulated unit, so the goodbye commands are observed on the
    // unit's side.
    shell.port.setDevicePath(unit.devicePath());
    QVERIFY(shell.port.setPortOpen(true));
    shell.program().link.MarkLinkOpen();

    shell.prompts.answers << MsgAnswer::Yes << MsgAnswer::No; // exit: yes; save first: no
    QVERIFY(shell.window->close());
    QCOMPARE(shell.prompts.titles(),
             QStringList({u"Veltrix-ZVR-100 - System Configuration"_s, u"Save to ZVR-100?"_s}));
    // The unit is expected to receive Exit and then access, in that order. A 5 s QTRY allows for
    // them going out through the event loop after close() returns.
    QTRY_COMPARE_WITH_TIMEOUT(unit.commandTexts(), QStringList({u"Exit"_s, u"access"_s}), 5000);
    // After exiting, the port is closed and the program has ended once.
    QVERIFY(!shell.port.portOpen());
    QCOMPARE(shell.ended, 1);
}

void MainWindowTest::windowSizeRule_data() {
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<bool>("minimised");
    QTest::addColumn<WindowSizeAction>("action");
    // All sizes here are twips, as the "one twip short" row shows. The rows put the designed least
    // at 9600 by 7200.
    const QSize big(19200, 14400);
    const QSize small(9000, 6000);
    QTest::newRow("designed size") << QSize(9600, 7200) << big << false << WindowSizeAction::Keep;
    QTest::newRow("made larger") << QSize(14000, 9000) << big << false << WindowSizeAction::Keep;
    QTest::newRow("maximised on big screen") << big << big << false << WindowSizeAction::Keep;
    // A window one twip below the least on either axis is restored, provided the screen can hold
    // the least. "screen just holds it" is a screen of exactly 9600 by 7200, which still gives
    // Restore.
    QTest::newRow("too narrow") << QSize(9599, 7200) << big << false << WindowSizeAction::Restore;
    QTest::newRow("too low") << QSize(9600, 7199) << big << false << WindowSizeAction::Restore;
    QTest::newRow("small screen") << QSize(9000, 6000) << small << false
                                  << WindowSizeAction::Maximise;
    QTest::newRow("screen just holds it")
        << QSize(9000, 6000) << QSize(9600, 7200) << false << WindowSizeAction::Restore;
    // A screen one twip lower than the least gives Maximise even for a window already at the
    // designed size. A minimised window is always kept, whatever its size.
    QTest::newRow("screen one twip short")
        << QSize(9600, 7200) << QSize(9600, 7199) << false << WindowSizeAction::Maximise;
    QTest::newRow("minimised") << QSize(2000, 400) << big << true << WindowSizeAction::Keep;
}

void MainWindowTest::windowSizeRule() {
    QFETCH(QSize, window);
    QFETCH(QSize, screen);
    QFETCH(bool, minimised);
    QFETCH(WindowSizeAction, action);
    QCOMPARE(WindowSizeRule(window, screen, minimised), action);
}

void MainWindowTest::frameGoesToStoredPositionEveryStart_data() {
    QTest::addColumn<std::optional<QPoint>>("stored"); // twips (left, top); none: first start
    QTest::addColumn<QPoint>("frame");                 // where the frame opens, pixels
    const double dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchX();
    // Positions are written as pixels and stored as twips at the primary screen's DPI, so each
    // expected frame position reads directly in pixels.
    const auto twips = [dpi](int x, int y) {
        return std::optional<QPoint>(QPoint(PixelsToTwips(x, dpi), PixelsToTwips(y, dpi)));
    };
    QTest::newRow("first start") << std::optional<QPoint>() << QPoint(0, 0);
    QTest::newRow("stored") << twips(100, 180) << QPoint(100, 180);
    // A monitor that was left of this one is gone: the window comes back onto the screen.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // A stored left edge 3000 pixels left of the available area must bring the frame back to the
    // area's left edge, keeping y at 180.
    QTest::newRow("off every screen") << twips(area.left() - 3000, 180) << QPoint(area.left(), 180);
    // A top 15 pixels above the available area must be moved down to area.top(), keeping x at 100.
    QTest::newRow("title bar above the top")
        << twips(100, area.top() - 15) << QPoint(100, area.top());
}

// What is saved is what the next start restores, as the frame's position: ten starts and exits
// leave the window where it was.
void MainWindowTest::frameGoesToStoredPositionEveryStart() {
    QFETCH(std::optional<QPoint>, stored);
    QFETCH(QPoint, frame);
    // Deleting the key first gives the "first start" row no stored position, so the frame opens at
    // (0, 0).
    clsRegistry().DeleteKey(kRegistryHive, kRegistryKey + u"\\ScreenPosition"_s);
    if (stored)
        SaveWindowPosition(stored->y(), stored->x(), false);
    std::optional<WindowPosition> first;
    for (int run = 0; run < 10; ++run) {
        Shell shell;
        shell.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(shell.window.get()));
        // QTRY_COMPARE allows the window system time to place the frame after it is exposed.
        QTRY_COMPARE(shell.window->frameGeometry().topLeft(), frame);
        // The client area lies inside the frame, never at the frame's place.
        QCOMPARE(shell.window->geometry().topLeft() - shell.window->frameGeometry().topLeft(),
                 QPoint(shell.window->windowHandle()->frameMargins().left(),
                        shell.window->windowHandle()->frameMargins().top()));
        // Exiting through the menu saves the position. Each of the ten runs must load the same top
        // and left as the first, so starting and saving never drift.
        shell.action(u"mnuFileExit"_s)->trigger();
        QCOMPARE(shell.ended, 1);
        const WindowPosition saved = LoadWindowPosition();
        if (!first)
            first = saved;
        QCOMPARE(saved.top, first->top);
        QCOMPARE(saved.left, first->left);
    }
}

// The designed size opens the window and is its least; it grows and maximises, and the screens
// grow with it.
void MainWindowTest::windowGrowsFromItsDesignedSize() {
    Shell shell;
    shell.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(shell.window.get()));
    const double dpi = shell.window->logicalDpiX();
    // The designed size is kept in twips and converted at the window's own logical DPI for
    // comparison.
    const QSize designed(TwipsToPixels(kWindowSizeTwips.width(), dpi),
                         TwipsToPixels(kWindowSizeTwips.height(), dpi));
    QCOMPARE(shell.window->size(), designed);
    QCOMPARE(shell.window->minimumSize(), designed);
    // With its frame it fits a 1280 x 1024 screen at 150 % (853 x 683 logical pixels).
    QVERIFY(shell.window->frameGeometry().width() <= 1280 * 2 / 3);
    QVERIFY(shell.window->frameGeometry().height() <= 1024 * 2 / 3);
    QVERIFY(shell.window->maximumWidth() > designed.width());
    // Screen 0's height is recorded so the test can check that a window 200 pixels taller gives
    // the screen at least 200 more.
    const int screenHeight = shell.window->screenForm(0)->height();
    shell.window->resize(designed + QSize(300, 200));
    QTRY_COMPARE(shell.window->size(), designed + QSize(300, 200));
    QTRY_VERIFY(shell.window->screenForm(0)->height() >= screenHeight + 200);
    shell.window->showMaximized();
    QTRY_VERIFY(shell.window->isMaximized());
    QTRY_VERIFY(shell.window->width() > designed.width());
}

void MainWindowTest::commandsNotBuiltYetSaySo_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    // One row for now: the New tool button only reports that it is not active, in a box titled
    // ZVR-100.
    QTest::newRow("new") << u"cmdToolBar0"_s << u"This button is not active."_s;
}

void MainWindowTest::commandsNotBuiltYetSaySo() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    Shell shell;
    QAction* command = shell.action(name);
    QVERIFY(command);
    command->trigger();
    QCOMPARE(shell.prompts.texts(), QStringList{text});
    QCOMPARE(shell.prompts.titles(), QStringList{u"ZVR-100"_s});
}

void MainWindowTest::uploadCommandAsksFirst() {
    Shell shell;
    // Answering No to the first question keeps the upload from going further. Only the question's
    // title and the start of its text are checked.
    shell.prompts.answers.enqueue(MsgAnswer::No);
    shell.action(u"mnuBootLoad"_s)->trigger();
    QCOMPARE(shell.prompts.titles(), QStringList{u"ZVR-100 Embedded Software Uploading"_s});
    QVERIFY(shell.prompts.texts().value(0).startsWith(u"Make sure your ZVR-100 device"_s));
}

void MainWindowTest::doubleClickReleasesScreenBar() {
    Shell shell;
    auto* bar = shell.find<QToolBar>(u"pnlScreenBar"_s);
    // It disables the screen bar and shows the wait box, the stuck state that each of the three
    // gestures below must undo.
    const auto stuck = [&] {
        shell.program().controls.change(
            [](ShellControls::State& s) { s.screenBarEnabled = false; });
        shell.prompts.waitBox().show();
        QVERIFY(!bar->isEnabled());
    };
    stuck();
    // A double click on the screen bar itself re-enables it and hides the wait box.
    QTest::mouseDClick(bar, Qt::LeftButton);
    QVERIFY(bar->isEnabled());
    QVERIFY(!shell.prompts.waitBox().isVisible());

    stuck();
    shell.window->ShowScreen(1); // screen 1 is hidden until selected: the frame is empty
    QTest::mouseDClick(shell.find<QMdiArea>(u"mdiArea"_s)->viewport(), Qt::LeftButton);
    QVERIFY(bar->isEnabled());
    QVERIFY(!shell.prompts.waitBox().isVisible());

    stuck();
    // Triggering the New tool button also releases the bar, on top of showing its message.
    shell.action(u"cmdToolBar0"_s)->trigger();
    QVERIFY(bar->isEnabled());
    QVERIFY(!shell.prompts.waitBox().isVisible());
}

void MainWindowTest::meteringInterval_data() {
    QTest::addColumn<std::optional<QString>>("answer");
    QTest::addColumn<int>("stored");
    // Answers are seconds, stored as milliseconds: "1.5" gives 1500. "1", "0.5", text that is not
    // a number and a cancel all give 1200. "40" would be 40000, which is beyond 16 bits, and gives
    // 32767.
    QTest::newRow("2 s") << std::optional<QString>(u"2"_s) << 2000;
    QTest::newRow("1.5 s") << std::optional<QString>(u"1.5"_s) << 1500;
    QTest::newRow("1 s is not above 1") << std::optional<QString>(u"1"_s) << 1200;
    QTest::newRow("half a second") << std::optional<QString>(u"0.5"_s) << 1200;
    QTest::newRow("not a number") << std::optional<QString>(u"fast"_s) << 1200;
    QTest::newRow("cancel") << std::optional<QString>() << 1200;
    QTest::newRow("beyond 16 bits") << std::optional<QString>(u"40"_s) << 32767;
}

void MainWindowTest::meteringInterval() {
    QFETCH(std::optional<QString>, answer);
    QFETCH(int, stored);
    Shell shell;
    // An earlier answer first: whatever comes next replaces it.
    shell.prompts.inputs.enqueue(std::optional<QString>(u"3"_s));
    shell.action(u"mnuMeteringUpdateTime"_s)->trigger();
    QCOMPARE(shell.window->meteringInterval(), 3000);
    shell.prompts.inputs.enqueue(answer);
    shell.action(u"mnuMeteringUpdateTime"_s)->trigger();
    // Each trigger asks once, so two prompts are recorded, the last with the stated wording.
    QCOMPARE(shell.prompts.inputPrompts.size(), 2);
    QCOMPARE(shell.prompts.inputPrompts.last(),
             u"Enter a value in seconds greater than 0.99 seconds "_s);
    QCOMPARE(shell.window->meteringInterval(), stored);
}

// Registers the class with the test registry, which the other test files use in the same way.
ZVR_REGISTER_TEST(MainWindowTest)
#include "main_window_test.moc"
