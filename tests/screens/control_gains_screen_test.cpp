// The Control gains screen on the simulated unit and offline: reads, the stability-range rules,
// entry limits and help texts.

#include "link/qt_serial_port.h"
#include "program/program.h"
#include "screens/control_gains_screen.h"
#include "scripted_prompts.h"
#include "scripted_shell_host.h"
#include "sim/simulated_unit.h"
#include "sim/unit_model.h"
#include "test_registry.h"

#include <QFrame>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace zvr;

namespace {

// Builds the expected command-log lines for parameter reads. Each name becomes "Read <name>=" in
// the order given, so the list order is the order the unit must see.
QStringList reads(const QStringList& params) {
    QStringList out;
    for (const QString& p : params)
        out << QStringLiteral("Read %1=").arg(p);
    return out;
}

} // namespace

// Each test function calls build for a fresh Program and screen against either a new simulated
// unit or no unit. The cleanup slot tears them down again after every test.
class ControlGainsScreenTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Stays null in offline tests, because build(false) never creates it.
    std::unique_ptr<sim::SimulatedUnit> unit;
    std::unique_ptr<QtSerialPort> port;
    test::ScriptedPrompts prompts;
    test::ScriptedShellHost host;
    // Constructed from the port, prompts and host members. Cleanup resets it before the port it
    // was given.
    std::unique_ptr<Program> program;
    std::unique_ptr<ControlGainsScreen> screen;

    // online: logged on to a fresh simulated unit, its command log cleared.
    void build(bool online) {
        // A new port per build, so no link state carries over from the previous test.
        port = std::make_unique<QtSerialPort>();
        prompts.clear();
        // Replaced with a default host so that password and port callbacks set by an earlier
        // online test cannot fire in an offline one.
        host = test::ScriptedShellHost{};
        program = std::make_unique<Program>(*port, prompts, host,
                                            dir.filePath(QStringLiteral("Confirm.ini")));
        // Both the state and the validator get '.', so typed texts like "0.01" parse and field
        // texts compare against '.'-formatted strings.
        program->state.DecimalSeparator = QLatin1Char('.');
        program->validator.setDecimalSeparator(QLatin1Char('.'));
        program->state.CurrentScreen = ControlGainsScreen::kTag;
        if (online) {
            unit = std::make_unique<sim::SimulatedUnit>();
            QString error;
            // On failure QVERIFY2 returns only from build; the test records the failure, but the
            // calling slot still runs on.
            QVERIFY2(unit->start(&error), qPrintable(error));
            // The scripted host answers the logon password form OpenLink raises by submitting this
            // password.
            host.passwordForm = [this] {
                program->password.SubmitPassword(QStringLiteral("zvr"), program->state, prompts);
            };
            // The port form is answered with the simulated unit's device path as port choice 0.
            host.portForm = [this] {
                program->connection.OpenSequence(PortChoice{0, unit->devicePath()});
            };
            program->connection.OpenLink();
            QVERIFY(program->linkState.isCommOpen());
            // Clears the logon traffic and prompts so tests see only what the screen itself sends
            // and shows.
            unit->clearLog();
            prompts.clear();
        }
        // The screen is created only after the link is open, so its Activate reads from the unit
        // when online.
        screen = std::make_unique<ControlGainsScreen>(*program);
        screen->show();
        QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
        // Activate runs the screen's initial reads. Tests that check those reads clear the log and
        // call it again.
        screen->Activate();
    }

    // Index 0 is the stability range and 1..3 are KP, KI and KD; the other indices are named by
    // the data rows below.
    QLineEdit* field(int i) const { return screen->txtGeneric(i); }

    // selectAll makes the typed text replace the field's content. Return commits the entry, which
    // is when range checks and writes happen.
    void enter(int i, const QString& text) {
        QLineEdit* edit = field(i);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    // The gain fields 1..3 follow the range, and so does the PID button.
    void verifyUserGains(bool user) {
        for (int i = 1; i <= 3; ++i)
            QCOMPARE(field(i)->isEnabled(), user);
        QCOMPARE(screen->PidButtonEnabled(), user);
    }

private slots:
    // Runs after every test function. The screen goes first, then the program, port and unit.
    void cleanup() {
        screen.reset();
        program.reset();
        port.reset();
        unit.reset();
    }

    // The fresh simulated unit reports range 21, so the user gains start enabled. Raw 2100 is
    // shown as "21" and raw 3000 as "30", i.e. values are stored times 100.
    void activationReadsInOrder() {
        build(true);
        unit->clearLog();
        screen->Activate();
        // STATUS comes first, then every gain parameter in exactly this order.
        QCOMPARE(unit->commandTexts(),
                 QStringList{QStringLiteral("STATUS")} +
                     reads({"reg 11", "reg 4", "reg 5", "reg 6", "reg 7", "reg 8", "reg 9",
                            "reg 10", "vpf 6", "vpf 7", "vpf 8", "vpf 9", "lim 5", "lim 6"}));
        QCOMPARE(field(0)->text(), QStringLiteral("21"));
        QCOMPARE(field(1)->text(), QStringLiteral("30"));
        QCOMPARE(field(5)->text(), QStringLiteral("100"));
        verifyUserGains(true);
        QVERIFY(!program->prompts.waitBox().isVisible());
        QVERIFY(!prompts.busyPointer());
        QVERIFY(program->linkState.lastReadOK());
    }

    // A built-in range locks KP/KI/KD and shows the gains the unit loaded; 21 frees them and
    // writes nothing but the range.
    void stabilityRangeSwitchesGainSets() {
        build(true);
        // Spies on the PID button signal to check the value the screen announces, not just the
        // button state.
        QSignalSpy pid(screen.get(), &ControlGainsScreen::PidButtonEnabledChanged);
        unit->clearLog();
        // Range 5 is written as raw 500 (5 × 100). Two rounds of reads follow: first the gains,
        // then a full round starting again with reg 11.
        enter(0, QStringLiteral("5"));
        const QStringList senderReads =
            reads({"reg 4", "reg 5", "reg 6", "reg 8", "reg 9", "vpf 8", "vpf 6", "vpf 7", "vpf 9",
                   "lim 5", "lim 6", "reg 7"});
        const QStringList rangeReads =
            reads({"reg 11", "reg 4", "reg 5", "reg 6", "reg 8", "reg 9", "vpf 6", "vpf 7", "vpf 8",
                   "vpf 9", "reg 7", "lim 5", "lim 6"});
        QCOMPARE(unit->commandTexts(),
                 QStringList{QStringLiteral("Edit reg 11=500")} + senderReads + rangeReads);
        // The store keeps the scaled integer, not the typed text.
        QCOMPARE(program->store.value(GroupReg, 11), 500);
        verifyUserGains(false);
        QVERIFY(!pid.isEmpty());
        // The last emission must be false, since a built-in range locks the PID button.
        QCOMPARE(pid.last().first().toBool(), false);

        // Every gain field shows gain set 5 as the unit reports it.
        const QList<std::tuple<int, int, int>> shown = {
            {1, GroupReg, 4},  {2, GroupReg, 5},  {3, GroupReg, 6}, {4, GroupReg, 8},
            {6, GroupVpf, 8},  {7, GroupVpf, 6},  {8, GroupVpf, 7}, {9, GroupVpf, 9},
            {10, GroupLim, 5}, {11, GroupLim, 6}, {12, GroupReg, 7}};
        // Each field must show the sim model's gain-set-5 value divided by 100; for example raw
        // 3000 would show as "30".
        for (const auto& [index, group, param] : shown) {
            const qint32 expected = *sim::UnitModel::gainSetValue(5, group, param);
            QCOMPARE(program->store.value(group, param), expected);
            QCOMPARE(field(index)->text(), QString::number(expected / 100.0));
        }
        QCOMPARE(field(0)->text(), QStringLiteral("5"));

        unit->clearLog();
        enter(0, QStringLiteral("21"));
        // Back to the user range: a single write of 2100 with no read-back rounds.
        QCOMPARE(unit->commandTexts(), QStringList{QStringLiteral("Edit reg 11=2100")});
        verifyUserGains(true);
        QCOMPARE(pid.last().first().toBool(), true);
        QVERIFY(prompts.messages.isEmpty());
    }

    // With the user's gains an entry writes the field, then whatever of SR, KP, KI, KD and AVR Kg
    // differs from the store.
    void userGainsWriteWhatDiffers_data() {
        // Each row pairs a field index and typed text with the exact write commands expected.
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("commands");
        QTest::newRow("KP") << 1 << QStringLiteral("35") << QStringList{"Edit reg 4=3500"};
        // 0.01 × 100 rounds to raw 1.
        QTest::newRow("KI") << 2 << QStringLiteral("0.01") << QStringList{"Edit reg 5=1"};
        // Typing the value KD already holds sends nothing, because only differences from the store
        // are written.
        QTest::newRow("KD unchanged") << 3 << QStringLiteral("1") << QStringList{};
        QTest::newRow("TD") << 12 << QStringLiteral("0.25") << QStringList{"Edit reg 7=25"};
        // The field write and the differing-parameter pass both concern reg 8, yet only one edit
        // goes out.
        QTest::newRow("AVR Kg, sent once")
            << 4 << QStringLiteral("2.5") << QStringList{"Edit reg 8=250"};
        QTest::newRow("PF loop gain")
            << 9 << QStringLiteral("12.34") << QStringList{"Edit vpf 9=1234"};
        // Lim values scale by 100 as well: 1000 becomes 100000.
        QTest::newRow("OEL KI") << 10 << QStringLiteral("1000") << QStringList{"Edit lim 5=100000"};
    }
    void userGainsWriteWhatDiffers() {
        QFETCH(int, index);
        QFETCH(QString, text);
        QFETCH(QStringList, commands);
        build(true);
        unit->clearLog();
        enter(index, text);
        QCOMPARE(unit->commandTexts(), commands);
        // After a write the field keeps the person's text rather than a reformatted value.
        QCOMPARE(field(index)->text(), text);
        QVERIFY(prompts.messages.isEmpty());
        verifyUserGains(true);
    }

    // Each row gives a rejected text and the Max and Min the error message must quote for that
    // field.
    void outOfRangeIsRefused_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("max");
        QTest::addColumn<QString>("min");
        QTest::newRow("KI below 0.01") << 2 << QStringLiteral("0.005") << "1000"
                                       << "0.01";
        QTest::newRow("TD above 1") << 12 << QStringLiteral("1.5") << "1"
                                    << "0";
        // The stability range accepts 1..21 only, so 22 and 0 both fail.
        QTest::newRow("range 22") << 0 << QStringLiteral("22") << "21"
                                  << "1";
        QTest::newRow("range 0") << 0 << QStringLiteral("0") << "21"
                                 << "1";
        QTest::newRow("gain above 1000") << 11 << QStringLiteral("1000.01") << "1000"
                                         << "0";
    }
    void outOfRangeIsRefused() {
        QFETCH(int, index);
        QFETCH(QString, text);
        QFETCH(QString, max);
        QFETCH(QString, min);
        build(true);
        unit->clearLog();
        // Saved so the test can check the field reverts to its previous text after the refusal.
        const QString before = field(index)->text();
        enter(index, text);
        QCOMPARE(prompts.titles(), QStringList{QStringLiteral("Input Error")});
        // Line breaks are CRLF and the leading spaces are part of the text, so any change to the
        // message layout breaks this comparison.
        QCOMPARE(prompts.texts().first(),
                 QStringLiteral("The input value is out of the range\r\n          Max Value: ") +
                     max + QStringLiteral("\r\n           Min Value: ") + min);
        // A refused entry reaches nothing on the unit.
        QVERIFY(unit->commandTexts().isEmpty());
        QCOMPARE(field(index)->text(), before);
    }

    // Without a unit, entries are scaled into the store and the field keeps the text.
    void offlineEntriesOnlyStore() {
        build(false);
        enter(1, QStringLiteral("35"));
        QCOMPARE(program->store.value(GroupReg, 4), 3500);
        QCOMPARE(field(1)->text(), QStringLiteral("35"));
        QVERIFY(prompts.messages.isEmpty());

        // No unit to load a gain set: the range is stored and the gains stay as they were.
        enter(0, QStringLiteral("5"));
        QCOMPARE(program->store.value(GroupReg, 11), 500);
        QCOMPARE(program->store.value(GroupReg, 4), 3500);
        verifyUserGains(false);

        // A click on any field rechecks the PID button against the range typed so far.
        field(0)->setText(QStringLiteral("21"));
        QTest::mouseClick(field(4), Qt::LeftButton);
        QVERIFY(screen->PidButtonEnabled());
    }

    // ShowScreenValues redraws from the store alone. Raw 300 shows as "3" and 1234 as "12.34";
    // range 3 is built-in, so the gains lock.
    void redisplayFollowsTheStore() {
        build(false);
        program->store.setValue(GroupReg, 11, 300);
        program->store.setValue(GroupLim, 6, 1234);
        screen->ShowScreenValues();
        QCOMPARE(field(0)->text(), QStringLiteral("3"));
        QCOMPARE(field(11)->text(), QStringLiteral("12.34"));
        verifyUserGains(false);
    }

    void helpTextsUseTheSeparator_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("help");
        // The range help has no decimals, so it reads the same with either separator.
        QTest::newRow("range")
            << 0
            << QStringLiteral("Stability Range(SR)from 1 to 20 for factory gain settings and SR "
                              "set to 21 for user defined gain settings. If SR = 21, you can "
                              "click <PID> button to calculate your PID numbers for AVR.");
        // With ',' as the separator, the limits in the help text use commas: 0,01 and 1000,00.
        QTest::newRow("KI") << 2
                            << QStringLiteral(
                                   "AVR Gain KI setting from 0,01 to 1000,00 in 0,01 steps");
        QTest::newRow("TD") << 12
                            << QStringLiteral("AVR Gain TD setting from 0 to 1,00 in 0,01 steps");
        QTest::newRow("VAR Kg") << 8
                                << QStringLiteral(
                                       "VAR Gain Kg setting from 0 to 1000,00 in 0,01 steps");
    }
    void helpTextsUseTheSeparator() {
        QFETCH(int, index);
        QFETCH(QString, help);
        build(false);
        // Only the state's separator changes, after build. The help texts follow it, while the
        // validator keeps '.'.
        program->state.DecimalSeparator = QLatin1Char(',');
        // A double-click on a field raises its help as a single prompt with the application title.
        QTest::mouseDClick(field(index), Qt::LeftButton);
        QCOMPARE(prompts.texts(), QStringList{help});
        QCOMPARE(prompts.titles(), QStringList{QStringLiteral("ZVR-100")});
    }

    void alarmIndicatorFollowsTheShell() {
        build(false);
        // The alarm frame is looked up by its object name, so renaming it breaks this test.
        auto* alarm = screen->findChild<QFrame*>(QStringLiteral("shpAlarm"));
        QVERIFY(alarm);
        ShellControls::State state;
        state.alarmFill = ShellControls::kAlarmOn;
        screen->PaintControls(state);
        // The alarm-on fill paints the frame's Window palette role red.
        QCOMPARE(alarm->palette().color(QPalette::Window), QColor(Qt::red));
        state.alarmFill = ShellControls::kAlarmOff;
        screen->PaintControls(state);
        // The off state is only checked to be not red, whatever colour it uses.
        QVERIFY(alarm->palette().color(QPalette::Window) != QColor(Qt::red));
    }
};

// Adds this class to the suite's test registry so the runner executes it.
ZVR_REGISTER_TEST(ControlGainsScreenTest)
#include "control_gains_screen_test.moc"
