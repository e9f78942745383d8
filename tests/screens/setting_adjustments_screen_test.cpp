// The Setting adjustments screen against the simulated unit and with the link closed.

#include "link/qt_serial_port.h"
#include "program/program.h"
#include "program_fixture.h"
#include "screens/setting_adjustments_screen.h"
#include "scripted_prompts.h"
#include "scripted_shell_host.h"
#include "sim/simulated_unit.h"
#include "test_registry.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace zvr;

// Drives a SettingAdjustmentsScreen built on the fixture's Program, either logged on to the
// simulated unit with logOn or with the link closed after makeProgram only. Each test shows the
// screen, often activates it, types into its generic line edits through enter, then checks the
// commands the unit logged, the field texts, the store and the messages the scripted prompts
// collected. Fields are addressed by index: 0 is the AVR setpoint, 3 the PF setting, 6 soft start,
// 7 voltage matching speed. Values travel as scaled integers, so the screen converts typed text to
// counts before writing and back after each read.
class SettingAdjustmentsScreenTest : public QObject, public test::ProgramFixture {
    Q_OBJECT

public:
    SettingAdjustmentsScreenTest() { screenTag = SettingAdjustmentsScreen::kTag; }

private:
    std::unique_ptr<SettingAdjustmentsScreen> screen;

    // A new screen is built for every test, and the helper waits for its window to be active
    // because focus and key clicks in enter need it; a failed QVERIFY here returns from this
    // helper only, not from the calling test.
    void showScreen() {
        screen = std::make_unique<SettingAdjustmentsScreen>(*program);
        screen->show();
        QVERIFY(QTest::qWaitForWindowActive(screen.get()));
    }

    // May return null for an index the screen has no edit for, which enter checks before typing.
    QLineEdit* field(int index) { return screen->txtGeneric(index); }

    // Commits an entry the way a user does: selectAll makes the typed text replace the old value
    // instead of being appended, and Return triggers the screen's entry handling. Focus is polled
    // for up to 2000 ms since it may arrive only after pending events run.
    void enter(int index, const QString& text) {
        QLineEdit* edit = field(index);
        QVERIFY(edit);
        edit->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(edit->hasFocus(), 2000);
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

private slots:
    // Destroys the screen first, then the program it was built from, then the port and the
    // simulated unit, so nothing outlives what it was created on.
    void cleanup() {
        screen.reset();
        program.reset();
        port.reset();
        unit.reset();
    }

    // Array 1 entries 6 and 7 are 0, unity PF is stored as -1000 and soft start (array 4, entry 3)
    // as 4500, which the field shows as 45, so soft start is shown in hundredths.
    void activationReadsInOrderAndFollowsTheUnit() {
        logOn([](sim::SimulatedUnit& u) {
            u.setValue(1, 6, 0);
            u.setValue(1, 7, 0);
            u.setValue(3, 14, -1000);
            u.setValue(4, 3, 4500);
        });
        showScreen();
        // Cleared after showing so the comparison covers only what Activate sends: STATUS first,
        // then the reads in exactly this order.
        unit->clearLog();
        screen->Activate();

        const QStringList expected = {
            QStringLiteral("STATUS"),       QStringLiteral("Read set 6="),
            QStringLiteral("Read set 2="),  QStringLiteral("Read set 10="),
            QStringLiteral("Read set 14="), QStringLiteral("Read reg 12="),
            QStringLiteral("Read cnt 10="), QStringLiteral("Read cnt 3="),
            QStringLiteral("Read cnt 8="),  QStringLiteral("Read cnt 4="),
            QStringLiteral("Read cnt 5="),  QStringLiteral("Read cnf 6="),
            QStringLiteral("Read cnf 7="),
        };
        QCOMPARE(unit->commandTexts(), expected);
        // Unity PF reported as -1 is kept and shown as +1.
        QCOMPARE(program->store.value(3, 14), 1000);
        QCOMPARE(field(3)->text(), QStringLiteral("1.000"));
        QCOMPARE(field(6)->text(), QStringLiteral("45"));
        // With both option entries at 0, the VAR, PF and matching frames are disabled while frame
        // 0 stays usable, and no prompt appears.
        QVERIFY(!screen->frame(SettingAdjustmentsScreen::kVarFrame)->isEnabled());
        QVERIFY(!screen->frame(SettingAdjustmentsScreen::kPfFrame)->isEnabled());
        QVERIFY(!screen->frame(SettingAdjustmentsScreen::kMatchingFrame)->isEnabled());
        QVERIFY(screen->frame(0)->isEnabled());
        QVERIFY(prompts.messages.isEmpty());

        // The tab re-reads the setpoints, then the sensing voltage and the band.
        unit->setValue(1, 6, 1);
        unit->clearLog();
        // Emitting tabBarClicked directly runs the screen's handler for that tab without a real
        // mouse click.
        screen->findChild<QTabWidget*>(QStringLiteral("tabAdjusments"))->tabBar()->tabBarClicked(0);
        // mid(1, 10) keeps items 1 through 10, "Read set 6=" to "Read cnt 5=", dropping STATUS and
        // the two cnf reads; cnf 11 and reg 12 follow.
        QStringList tabReads = expected.mid(1, 10);
        tabReads << QStringLiteral("Read cnf 11=") << QStringLiteral("Read reg 12=");
        QCOMPARE(unit->commandTexts(), tabReads);
        QVERIFY(!screen->frame(SettingAdjustmentsScreen::kPfFrame)->isEnabled());
    }

    // Each row gives the typed text, the Edit command with its scaled value and the Read that
    // echoes it, e.g. 125.5 becomes 1255 (tenths), -0.85 becomes -850 (thousandths, shown as
    // -0.850) and 30 becomes 3000 (hundredths).
    void enterSendsAndShowsTheEcho_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("shown");
        QTest::newRow("soft start") << 6 << "30"
                                    << "Edit cnt 3=3000"
                                    << "Read cnt 3="
                                    << "30";
        QTest::newRow("AVR setpoint") << 0 << "125.5"
                                      << "Edit set 2=1255"
                                      << "Read set 2="
                                      << "125.5";
        QTest::newRow("leading PF") << 3 << "-0.85"
                                    << "Edit set 14=-850"
                                    << "Read set 14="
                                    << "-0.850";
        QTest::newRow("unity PF as -1") << 3 << "-1"
                                        << "Edit set 14=-1000"
                                        << "Read set 14="
                                        << "-1.000";
    }
    // An accepted entry sends one Edit followed by one Read, shows the read-back value and records
    // the field in state.FieldIndex; on failure the logged commands are printed joined with " | ".
    void enterSendsAndShowsTheEcho() {
        QFETCH(int, index);
        QFETCH(QString, typed);
        QFETCH(QString, edit);
        QFETCH(QString, read);
        QFETCH(QString, shown);
        logOn();
        showScreen();
        screen->Activate();
        unit->clearLog();
        enter(index, typed);
        QVERIFY2(unit->commandTexts() == (QStringList{edit, read}),
                 qPrintable(unit->commandTexts().join(QStringLiteral(" | "))));
        QCOMPARE(field(index)->text(), shown);
        QVERIFY(prompts.messages.isEmpty());
        QCOMPARE(program->state.FieldIndex, qint16(index));
    }

    // Limits follow from a fresh store: a 120.0 V sensing value with a 15 % band gives 120 - 18 =
    // 102 and 120 + 18 = 138.
    void refusedEntries_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("restored");
        // Fresh store: 120.0 V sensing with a 15 % band.
        QTest::newRow("AVR above band")
            << 0 << "140"
            << "The input value is out of the range\r\n          Max Value: 138\r\n"
               "           Min Value: 102"
            << "120";
        QTest::newRow("PF between the ranges")
            << 3 << "0.5"
            << "The setting range should be either between -1 and -0.6\r\nor between 0.6 and "
               "1\r\n"
            << "1";
        QTest::newRow("soft start zero")
            << 6 << "0"
            << "The input value is out of the range\r\n          Max Value: 7200\r\n"
               "           Min Value: 1"
            << "20";
    }
    // The link is closed here, and after a refusal exactly one "Input Error" prompt is shown, the
    // field gets its previous text back and array 3 of the store is left as it was.
    void refusedEntries() {
        QFETCH(int, index);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(QString, restored);
        makeProgram();
        showScreen();
        screen->ShowScreenValues();
        const auto before = program->store.array(3);
        enter(index, typed);
        QCOMPARE(prompts.texts(), QStringList{message});
        QCOMPARE(prompts.titles(), QStringList{QStringLiteral("Input Error")});
        QCOMPARE(field(index)->text(), restored);
        QCOMPARE(program->store.array(3), before);
    }

    // Without leaving the field: an accepted entry, then a refused one. What comes back is the
    // accepted value the unit holds, not the one the field had when it got the focus.
    void refusedEntryPutsBackTheLastAcceptedValue() {
        logOn();
        showScreen();
        screen->Activate();
        // The accepted 30 reaches the unit as 3000; the refused 0 that follows must restore this
        // 30, not the 45-style value the field held before.
        enter(6, QStringLiteral("30"));
        QCOMPARE(unit->value(4, 3), 3000);
        enter(6, QStringLiteral("0"));
        QCOMPARE(prompts.titles(), QStringList{QStringLiteral("Input Error")});
        QCOMPARE(field(6)->text(), QStringLiteral("30"));
        QCOMPARE(program->store.value(4, 3), 3000);
        // Text that is no number gets the same value back.
        enter(6, QStringLiteral("-"));
        QCOMPARE(field(6)->text(), QStringLiteral("30"));
    }

    // With the link closed, Activate reads nothing and each accepted entry only changes the store.
    void offlineEntriesStoreOnly() {
        makeProgram();
        showScreen();
        screen->Activate(); // link closed: nothing to read, shown from the store
        QCOMPARE(field(0)->text(), QStringLiteral("120"));
        enter(6, QStringLiteral("30"));
        QCOMPARE(program->store.value(4, 3), 3000);
        QCOMPARE(field(6)->text(), QStringLiteral("30"));
        enter(3, QStringLiteral("0.6"));
        QCOMPARE(program->store.value(3, 14), 600);
        enter(0, QStringLiteral("130"));
        QCOMPARE(program->store.value(3, 2), 1300);
        // The band follows the new setpoint: 1300 * 1500 * 0.001 = 1950.
        QCOMPARE(program->store.SetpointBand(), 1300 * 1500 * 0.001);
        QVERIFY(prompts.messages.isEmpty());

        // A file loaded with VAR/PF absent and unity PF as -1.
        program->store.setValue(1, 6, 0);
        program->store.setValue(3, 14, -1000);
        screen->ShowScreenValues();
        QVERIFY(!screen->frame(SettingAdjustmentsScreen::kVarFrame)->isEnabled());
        QVERIFY(screen->frame(SettingAdjustmentsScreen::kMatchingFrame)->isEnabled());
        QCOMPARE(field(3)->text(), QStringLiteral("-1.000"));
    }

    // With ',' as separator every number in the help texts uses it, and double-clicking field 7
    // shows its help in a prompt titled "ZVR-100".
    void helpTextsUseTheDecimalSeparator() {
        makeProgram(QLatin1Char(','));
        showScreen();
        QCOMPARE(screen->HelpText(0),
                 QStringLiteral("Setpoint Voltage from 102 to138 in 0,1 steps."));
        QCOMPARE(screen->HelpText(3),
                 QStringLiteral("PF setting from -0,6 (negative value means leading PF) to -1 "
                                "(=1 unit PF) or from 0,6 (positive value means lagging PF) to 1 "
                                "in 0,001 steps."));
        QTest::mouseDClick(field(7), Qt::LeftButton);
        QCOMPARE(prompts.texts(),
                 QStringList{QStringLiteral(
                     "Voltage matching speed setting from 1 to 300,00 seconds in 0,01 second "
                     "steps.")});
        QCOMPARE(prompts.titles(), QStringList{QStringLiteral("ZVR-100")});
    }

    // Closing the screen ends with a "Save all" command to the unit and shows no prompt.
    void closingCommitsToTheUnit() {
        logOn();
        showScreen();
        unit->clearLog();
        screen->close();
        QCOMPARE(unit->commandTexts().last(), QStringLiteral("Save all"));
        QVERIFY(prompts.messages.isEmpty());
    }

    // Only the alarmFill of the shell state is set; kAlarmOn paints the lamp's window colour red
    // and kAlarmOff takes the red away.
    void alarmIndicatorFollowsTheShell() {
        makeProgram();
        showScreen();
        auto* lamp = screen->findChild<QWidget*>(QStringLiteral("shpAlarm"));
        QVERIFY(lamp);
        ShellControls::State state;
        state.alarmFill = ShellControls::kAlarmOn;
        screen->PaintControls(state);
        QCOMPARE(lamp->palette().color(QPalette::Window), QColor(Qt::red));
        state.alarmFill = ShellControls::kAlarmOff;
        screen->PaintControls(state);
        QVERIFY(lamp->palette().color(QPalette::Window) != QColor(Qt::red));
    }
};

ZVR_REGISTER_TEST(SettingAdjustmentsScreenTest)
#include "setting_adjustments_screen_test.moc"
