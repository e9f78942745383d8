// The metering poll and the metering and operation screen against the simulated unit.

#include "app/main_window.h"
#include "program/program.h"
#include "program_fixture.h"
#include "screens/metering_screen.h"
#include "test_registry.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace zvr;

namespace {

// The record the simulated unit answers with: 21 fields, the given ones replaced.
QStringList unitRecord(const QMap<int, QString>& fields) {
    // Twenty-one numeric strings in field order; the tests replace only the fields they need, so
    // every other field keeps a readable value.
    QStringList lines = {"1200", "1201", "1199", "1200", "500",  "1040", "832",
                         "624",  "800",  "600",  "1200", "2500", "1500", "24000",
                         "0",    "0",    "0",    "0",    "35",   "0",    "100"};
    // The map keys are field numbers counted from 1, so key 10 replaces lines[9]; any key outside
    // 1 to 21 indexes past the list.
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        lines[it.key() - 1] = it.value();
    return lines;
}

// The five commands of one metering poll, in the order the unit's log records them; a run of n
// polls is expected to log n copies of this list back to back.
const QStringList kCycle = {QStringLiteral("PCMT"), QStringLiteral("STATUS"),
                            QStringLiteral("Read sys 5="), QStringLiteral("Read sys 6="),
                            QStringLiteral("Read sys 9=")};

} // namespace

// The fixture supplies the simulated unit, the port, the program, the scripted prompts and host,
// and the logOn and makeProgram helpers used below.
class MeteringScreenTest : public QObject, public test::ProgramFixture {
    Q_OBJECT

public:
    // The logon happens on another screen: opening the link with the metering screen shown
    // would start metering at once.
    MeteringScreenTest() { screenTag = 0; }

private:
    // Built on *program, so cleanup resets it before the program it refers to.
    std::unique_ptr<MeteringScreen> screen;

    // Sets both the host's active tag and the program's current screen before the screen is built
    // and activated, so Activate sees its own screen as the current one.
    void openScreen() {
        host.activeTag = MeteringScreen::kTag;
        program->state.CurrentScreen = MeteringScreen::kTag;
        screen = std::make_unique<MeteringScreen>(*program);
        screen->show();
        screen->Activate();
        // Clearing the log and prompts after Activate leaves only what the test itself causes in
        // later comparisons.
        unit->clearLog();
        prompts.clear();
    }
    template <class T> T* find(const QString& name) { return screen->findChild<T*>(name); }
    // Reads the integer "colour" property that the screen sets on its lamps and boxes, compared
    // against MeterColour values.
    int colour(const QString& name) { return find<QWidget>(name)->property("colour").toInt(); }
    QString text(const QString& name) { return find<QLabel>(name)->text(); }

    // Metering as the menu runs it: on, until stopWhen says so after a poll (or a generous
    // bound), then off again.
    void meter(const std::function<bool()>& stopWhen) {
        ProgramState& s = program->state;
        // Runs after each displayChanged; metering is switched off only once at least one poll has
        // counted and stopWhen agrees, so an empty stopWhen leaves the stop to the poll itself or
        // to the bound.
        const auto c = connect(&program->metering, &MeteringPoll::displayChanged, this, [&] {
            if (stopWhen && s.PollCount > 0 && stopWhen())
                s.MeteringActive = false;
        });
        // A 90 second single-shot guard: if it fires it clears MeteringActive so RunActivity can
        // return, and the QVERIFY2 below then fails.
        QTimer bound;
        bound.setSingleShot(true);
        connect(&bound, &QTimer::timeout, this, [&] { s.MeteringActive = false; });
        bound.start(90000);
        // MeteringActive must be set before ToggleMetering, and RunActivity is expected to return
        // only once the poll has stopped.
        s.MeteringActive = true;
        program->metering.ToggleMetering();
        program->link.RunActivity();
        disconnect(c);
        // A failed QVERIFY2 returns from meter only; the failure is recorded, but the calling test
        // keeps running its own checks.
        QVERIFY2(bound.isActive(), "metering did not stop by itself");
        // A second toggle with MeteringActive false switches metering off, which must put the menu
        // caption back to the enable caption.
        s.MeteringActive = false;
        program->metering.ToggleMetering();
        QCOMPARE(program->controls.state().meteringEnableCaption, MeteringPoll::kEnableCaption);
    }

    // The command texts the unit has received since its log was last cleared.
    QStringList log() { return unit->commandTexts(); }

private slots:
    // Teardown runs from the screen down to the unit, so nothing is destroyed while something
    // built on it still exists.
    void cleanup() {
        screen.reset();
        program.reset();
        port.reset();
        unit.reset();
    }

    void firstPollHeldBackThenReadings() {
        logOn([](sim::SimulatedUnit& u) { u.setMeteringRecord(unitRecord({})); });
        openScreen();
        QStringList vavg;
        QList<int> heartbeat;
        // Records the average-voltage label and the heartbeat lamp at each display change,
        // including the one that enables the display before the first poll.
        const auto c = connect(&program->metering, &MeteringPoll::displayChanged, this, [&] {
            vavg << text(QStringLiteral("lblSystems3"));
            heartbeat << colour(QStringLiteral("shpAlarm1"));
        });
        // Two polls: the first record is held back and the second supplies the readings checked
        // below.
        meter([&] { return program->state.PollCount >= 2; });
        disconnect(c);

        // Enabling the display comes first, then one change per poll, then the stop.
        QCOMPARE(vavg.mid(1, 2), (QStringList{QStringLiteral("0.000"), QStringLiteral("120.0")}));
        // The heartbeat lamp changes colour with each poll, yellow on the first and red on the
        // second.
        QCOMPARE(heartbeat.mid(1, 2), (QList<int>{MeterColour::Yellow, MeterColour::Red}));
        QCOMPARE(text(QStringLiteral("lblSystems5")), QStringLiteral("60.00"));
        QCOMPARE(text(QStringLiteral("lblSystems7")), QStringLiteral("1.500"));
        QCOMPARE(text(QStringLiteral("lblSystems12")), QStringLiteral("83.20K"));
        QCOMPARE(text(QStringLiteral("lblMeterCount")), QStringLiteral("2"));
        // Each of the two polls sends the full cycle of five commands.
        QCOMPARE(log(), kCycle + kCycle);
        // The first record's zeros were never measured: the trends start with the second,
        // as the command line's log does, and so does each later run.
        QCOMPARE(program->metering.trends().samples().size(), size_t(1));
        // Trend channel 4 holds the average voltage, 120.0, matching the label shown.
        QCOMPARE(program->metering.trends().samples().front().value(4), std::optional(120.0));
        // The second run stops two polls after its own start: its first record is dropped again,
        // so the trend store grows from 1 sample to 2.
        const int polls = program->state.PollCount;
        meter([&] { return program->state.PollCount >= polls + 2; });
        QCOMPARE(program->metering.trends().samples().size(), size_t(2));
        QCOMPARE(program->metering.trends().samples().back().value(4), std::optional(120.0));
        // Metering off greys the readings.
        QVERIFY(!find<QLabel>(QStringLiteral("lblSystems3"))->isEnabled());
        // A healthy run raises no message.
        QVERIFY(prompts.messages.isEmpty());
    }

    void alarmAndSwitchWordsLightTheLamps() {
        logOn([](sim::SimulatedUnit& u) {
            // Fields 10, 20 and 21 are replaced; field 10 is not a number, and fields 20 and 21
            // carry the alarm and switch words.
            u.setMeteringRecord(unitRecord({{10, QStringLiteral("abc")},
                                            {20, QStringLiteral("40")},
                                            {21, QStringLiteral("101")}}));
        });
        openScreen();
        meter([&] { return program->state.PollCount >= 2; });

        const QList<int> red = {0, 1}; // Overexcitation Shutdown, Generator Overvoltage
        // Every signal lamp other than the two listed must stay black.
        for (int i = 0; i < kMeteringSignalCount; ++i)
            QCOMPARE(colour(QStringLiteral("lblSignals%1").arg(i)),
                     red.contains(i) ? MeterColour::Red : MeterColour::Black);
        // The alarm lamp is the shell's, which the main window paints on every screen.
        QCOMPARE(program->controls.state().alarmFill, ShellControls::kAlarmOn);
        // The three switch labels are drawn from the switch word in field 21.
        QCOMPARE(text(QStringLiteral("lblCircle12")), QStringLiteral("52 JK switch closed"));
        QCOMPARE(text(QStringLiteral("lblCircle13")), QStringLiteral("52 LM switch closed"));
        QCOMPARE(text(QStringLiteral("lblCircle14")), QStringLiteral("VM switch open"));
        // Signal 14 stays black for this record.
        QCOMPARE(colour(QStringLiteral("lblSignals14")), MeterColour::Black);
        // The unreadable frequency keeps its (empty) text.
        QCOMPARE(text(QStringLiteral("lblSystems5")), QString());
    }

    // A 100 ms timeout makes each unanswered exchange fail quickly; with the unit silent and no
    // stop predicate, only the poll's own limit on failed records can end the run.
    void sevenFailedRecordsCloseTheLink() {
        logOn();
        program->linkState.DefaultTimeout = 100;
        openScreen();
        unit->setFaults(sim::Faults{.silent = true});
        meter({});

        // Exactly two messages in this order: the data-lost notice, then the notice that the
        // connection has been terminated.
        QCOMPARE(prompts.texts(),
                 (QStringList{MeteringPoll::kDataLostMessage, Connection::kTerminatedMessage}));
        QCOMPARE(prompts.titles().value(0), QStringLiteral("Communication Error"));
        // Seven polls, each of them a failed record; the seventh closes the link and switches
        // metering off.
        QCOMPARE(program->state.NoDataCount, qint16(7));
        QCOMPARE(program->state.PollCount, 7);
        QVERIFY(!program->linkState.isCommOpen());
        QVERIFY(!program->state.MeteringActive);
        QVERIFY(!program->metering.Polling());
    }

    void raiseDuringTheExchangeRunsOnceAfterTheReads() {
        logOn();
        openScreen();
        bool pressed = false;
        bool busyAtPress = false;
        // Fires once, on the first PCMT of the first poll, while the exchange is still under way;
        // the pressed flag keeps later polls from clicking again.
        connect(unit.get(), &sim::SimulatedUnit::commandReceived, this, [&](const QString& t) {
            if (t != QStringLiteral("PCMT") || pressed)
                return;
            pressed = true;
            busyAtPress = program->link.LineBusy();
            find<QPushButton>(QStringLiteral("btnRaise"))->click();
        });
        meter([&] { return program->state.PollCount >= 2; });

        // The click must have landed while the line was busy.
        QVERIFY(busyAtPress);
        const QStringList raise = {QStringLiteral("Edit sys 15=1"), QStringLiteral("Read set 2=")};
        // The raise command and its read are queued until the first cycle has finished and then
        // run before the second cycle, once only.
        QCOMPARE(log(), kCycle + raise + kCycle);
    }

    void raiseAndLowerInManualTouchOnlyTheManualSetpoint() {
        // Group 2 parameter 5 set to 1 before logon; with it the screen highlights box 21 in green
        // and leaves boxes 20 to 23 otherwise white.
        logOn([](sim::SimulatedUnit& u) { u.setValue(2, 5, 1); });
        openScreen();
        QCOMPARE(screen->highlightedBox(), 21);
        for (int box = 20; box <= 23; ++box)
            QCOMPARE(screen->txtGeneric(box)->property("colour").toInt(),
                     box == 21 ? MeterColour::Green : MeterColour::White);

        find<QPushButton>(QStringLiteral("btnRaise"))->click();
        find<QPushButton>(QStringLiteral("btnLower"))->click();
        // Raise and lower each send their own sys edit and then read back set 6, the manual
        // setpoint, rather than set 2 as in the raise during metering.
        QCOMPARE(log(),
                 (QStringList{QStringLiteral("Edit sys 15=1"), QStringLiteral("Read set 6="),
                              QStringLiteral("Edit sys 16=1"), QStringLiteral("Read set 6=")}));
        // The raise button stays usable after both commands.
        QVERIFY(find<QPushButton>(QStringLiteral("btnRaise"))->isEnabled());
    }

    // Sensing is in tenths of a volt and the expected limits are in volts.
    void setpointLimitsOnActivation_data() {
        QTest::addColumn<int>("sensing");
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("high");
        // 1200 gives 10 % below and above 120 V: 108 and 132.
        QTest::newRow("120 V") << 1200 << 108 << 132;
        // At 70 V the expected low limit is 85 rather than 10 % below, while the high limit is
        // still 77.
        QTest::newRow("70 V, floor") << 700 << 85 << 77;
    }
    void setpointLimitsOnActivation() {
        QFETCH(int, sensing);
        QFETCH(int, low);
        QFETCH(int, high);
        // Group 1 parameter 11 holds the sensing voltage and group 6 parameter 12 is set to 1000,
        // both before the logon reads them.
        logOn([&](sim::SimulatedUnit& u) {
            u.setValue(1, 11, sensing);
            u.setValue(6, 12, 1000);
        });
        openScreen();
        // Activation writes the computed limits into set parameters 3 and 4 of the store, and the
        // help text for box 20 quotes the same numbers.
        QCOMPARE(program->store.value(GroupSet, 3), low);
        QCOMPARE(program->store.value(GroupSet, 4), high);
        QCOMPARE(screen->HelpText(20),
                 QStringLiteral("Setpoint Voltage from %1 to%2 in 0.1 steps.").arg(low).arg(high));
    }

    void manualWarningAskedEveryOtherTime() {
        logOn([](sim::SimulatedUnit& u) {
            u.setValue(2, 5, 2);
            // The unit stays in AVR whatever it is told, so the flag alone decides.
            u.setCommandHook([&u](const sim::LogEntry&) { u.setValue(2, 5, 2); });
        });
        openScreen();
        auto* button = find<QPushButton>(QStringLiteral("btnFCRAVR"));
        const QString edit = QStringLiteral("Edit sys 12=1");

        // Answers are cleared before each enqueue so that no answer left unused by an earlier
        // click is consumed by the next one.
        prompts.answers.clear();
        prompts.answers.enqueue(MsgAnswer::No);
        button->click();
        // The first click asks, and the No answer keeps the edit from being sent.
        QCOMPARE(prompts.titles(), QStringList{MeteringOperations::kManualWarningTitle});
        QCOMPARE(prompts.texts(), QStringList{MeteringOperations::kManualWarning});
        QVERIFY(!log().contains(edit));

        prompts.answers.clear();
        prompts.answers.enqueue(MsgAnswer::Yes);
        button->click();
        // A Yes asks again (second message), sends the edit once and records that the warning was
        // answered.
        QCOMPARE(prompts.messages.size(), 2);
        QCOMPARE(log().count(edit), 1);
        QVERIFY(screen->operations().manualWarningAnswered());

        // With the flag set, the next click sends the edit without asking and clears the flag.
        button->click(); // no question, flag cleared
        QCOMPARE(prompts.messages.size(), 2);
        QCOMPARE(log().count(edit), 2);
        QVERIFY(!screen->operations().manualWarningAnswered());

        prompts.answers.clear();
        prompts.answers.enqueue(MsgAnswer::No);
        // With the flag cleared the question comes back (third message), and No again sends
        // nothing.
        button->click();
        QCOMPARE(prompts.messages.size(), 3);
        QCOMPARE(log().count(edit), 2);
    }

    void typedSetpointAndUnityPf() {
        // Set parameter 14 preset to -1000 before logon; box 23 must show it as "1.000".
        logOn([](sim::SimulatedUnit& u) { u.setValue(3, 14, -1000); });
        openScreen();
        QCOMPARE(screen->txtGeneric(23)->text(), QStringLiteral("1.000"));

        QLineEdit* box = screen->txtGeneric(20);
        // Keyboard focus only reaches the box once the window is active, so the test waits for
        // that first and then up to 5 s for the focus itself.
        QVERIFY(QTest::qWaitForWindowActive(screen.get()));
        box->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(box->hasFocus(), 5000);
        box->selectAll();
        QTest::keyClicks(box, QStringLiteral("121.5"));
        // Return commits the entry: 121.5 is sent in tenths as 1215 and then read back, and the
        // box and the store keep the read value.
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(log(),
                 (QStringList{QStringLiteral("Edit set 2=1215"), QStringLiteral("Read set 2=")}));
        QCOMPARE(box->text(), QStringLiteral("121.5"));
        QCOMPARE(program->store.value(GroupSet, 2), 1215);
    }

    void offlineOptionChangesOnlyTheStore() {
        // makeProgram without logOn leaves no link; the screen is built and activated but never
        // shown.
        makeProgram();
        host.activeTag = MeteringScreen::kTag;
        program->state.CurrentScreen = MeteringScreen::kTag;
        screen = std::make_unique<MeteringScreen>(*program);
        screen->Activate();
        // With no link the click still updates sys 6 and sys 14 in the store and moves the
        // highlight to box 23, but shows the no-link message.
        find<QRadioButton>(QStringLiteral("optVARPFOFF1"))->click();
        QCOMPARE(prompts.texts(), QStringList{MeteringOperations::kNoLinkMessage});
        QCOMPARE(program->store.value(GroupSys, 6), 1);
        QCOMPARE(program->store.value(GroupSys, 14), 1);
        QCOMPARE(screen->highlightedBox(), 23);
    }

    void selectingAnotherScreenWhilePollingOnlyStopsMetering() {
        // Builds a real main window on a serial port opened to the simulated unit, instead of the
        // fixture's program.
        unit = std::make_unique<sim::SimulatedUnit>();
        QVERIFY(unit->start());
        MainWindow window(*(port = std::make_unique<QtSerialPort>()), prompts,
                          dir.filePath(QStringLiteral("Confirm.ini")), nullptr,
                          MainWindow::Splash::Skip);
        // Replacing EndProgram with a no-op keeps the window's end-of-program path from running
        // during the test.
        window.hooks().EndProgram = [] {};
        Program& p = window.program();
        p.connection.OpenSequence(PortChoice{0, unit->devicePath()});
        QVERIFY(p.linkState.isCommOpen());

        int switches = 0;
        // Switches to screen 2 from inside the first display change after a poll has counted;
        // switches++ makes sure it happens only once.
        connect(&p.metering, &MeteringPoll::displayChanged, this, [&] {
            if (p.state.PollCount >= 1 && switches++ == 0)
                window.SelectScreen(2);
        });
        QTimer bound;
        bound.setSingleShot(true);
        connect(&bound, &QTimer::timeout, this, [&] { p.state.MeteringActive = false; });
        bound.start(90000);
        // Selecting screen 5 starts the poll, and RunActivity runs it until the switch stops it.
        window.SelectScreen(5);
        p.link.RunActivity(); // the poll runs until the switch stops it
        QVERIFY(bound.isActive());
        // The switch made while polling stops metering but leaves screen 5 active, with the poll
        // count back at 0 and the menu caption reset to enable.
        QCOMPARE(window.ActiveScreenTag(), 5);
        QVERIFY(!p.state.MeteringActive);
        QVERIFY(!p.metering.Polling());
        QCOMPARE(p.state.PollCount, 0);
        QCOMPARE(window.findChild<QAction*>(QStringLiteral("mnuMeteringEnable"))->text(),
                 MeteringPoll::kEnableCaption);

        // A second selection, made with metering already off, does change the screen.
        window.SelectScreen(2);
        QCOMPARE(window.ActiveScreenTag(), 2);
        QVERIFY(!p.state.MeteringActive);
        p.connection.CloseLink();
    }
};

// Q_OBJECT in a .cpp file needs the moc output included at the end of the file.
ZVR_REGISTER_TEST(MeteringScreenTest)
#include "metering_screen_test.moc"
