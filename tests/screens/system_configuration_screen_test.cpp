// The System configuration screen against the simulated unit and with the link closed.

#include "link/qt_serial_port.h"
#include "program/program.h"
#include "program_fixture.h"
#include "screens/system_configuration_screen.h"
#include "scripted_prompts.h"
#include "scripted_shell_host.h"
#include "sim/simulated_unit.h"
#include "stop_answering.h"
#include "test_registry.h"

#include <QFrame>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using namespace zvr;

// Drives the System configuration screen the way a person would (focus, typed keys, Return, a
// click at a radio button's text) and checks three things together: the exact command texts the
// simulated unit logged, the values left in the program's store, and what the widgets show. Each
// test builds its program either with logOn, which connects to the started unit, or with
// makeProgram, which leaves the link closed, and then calls showScreen before any input. Prompts
// are scripted, so message texts, titles, icons and beeps are read back rather than shown. Store
// groups map to the command words: group 1 is cnf, 2 is sys, 4 is cnt, and group 3 holds the AVR
// setpoint limits.
class SystemConfigurationScreenTest : public QObject, public test::ProgramFixture {
    Q_OBJECT

public:
    // Every test here works on this one screen, so the fixture's tag is set once, before any test
    // builds its program.
    SystemConfigurationScreenTest() { screenTag = SystemConfigurationScreen::kTag; }

private:
    // Built by showScreen from the current program and released first in cleanup, before the
    // program it was constructed from.
    std::unique_ptr<SystemConfigurationScreen> screen;

    // Key and mouse events only reach an active window, so the wait matters; a failed QVERIFY here
    // returns only from this helper, and the calling test then goes on.
    void showScreen() {
        screen = std::make_unique<SystemConfigurationScreen>(*program);
        screen->show();
        QVERIFY(QTest::qWaitForWindowActive(screen.get()));
    }

    // Indices used below: 0 is the cnf 14 ratio, 1 is cnf 15, 2 is cnf 17, 3 is the sensing
    // voltage (cnf 11) and 4 is the sensing current (cnf 10), which is shown only.
    QLineEdit* field(int index) { return screen->txtGeneric(index); }
    template <class T> T* find(const QString& name) { return screen->findChild<T*>(name); }

    void focus(int index) {
        QLineEdit* edit = field(index);
        QVERIFY(edit);
        edit->setFocus();
        // Typed keys go to the focused widget, so the test waits for focus; selectAll makes the
        // typed text replace the old value rather than append to it.
        QTRY_VERIFY_WITH_TIMEOUT(edit->hasFocus(), 2000);
        edit->selectAll();
    }
    void enter(int index, const QString& text) {
        focus(index);
        QTest::keyClicks(field(index), text);
        // Return is what commits the entry: it validates, stores, and sends when the link is open.
        QTest::keyClick(field(index), Qt::Key_Return);
    }

    // At the button's text: a stretched radio button takes clicks only there.
    void click(const QString& name) {
        auto* button = find<QRadioButton>(name);
        QVERIFY(button);
        // Four pixels in from the left, at half height, lands on the indicator and text, which is
        // the only part of a stretched button that takes clicks.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, button->height() / 2));
    }

private slots:
    // Torn down from the screen down to the unit, so nothing is left holding an object that is
    // already gone.
    void cleanup() {
        screen.reset();
        program.reset();
        port.reset();
        unit.reset();
    }

    // The unit's values are set at logon: cnf 3 = 1, cnf 5 = 1 and sys 8 = 0 select the checked
    // options below, and cnf 15 = 250 shows as 250 unchanged.
    void activationReadsInOrderAndShowsTheUnit() {
        sim::UnitOptions options;
        options.sensingCurrent = 1;
        logOn(
            [](sim::SimulatedUnit& u) {
                u.setValue(1, 3, 1);
                u.setValue(1, 5, 1);
                u.setValue(2, 8, 0);
                u.setValue(1, 15, 250);
            },
            options);
        showScreen();
        // Changed after the logon, so the 2.5 shown in field 0 (250 / 100) can only come from the
        // read that Activate makes.
        unit->setValue(1, 14, 250); // changed behind the program's back since the logon
        unit->setStatusWord(64);
        unit->clearLog();
        // Activate reads version and status, then each parameter once in this fixed order, and
        // finally writes the cnt 7 sensing ratio: 4000 for cnf 14 = 250, where the ratio test gets
        // 5000 for 200.
        screen->Activate();

        const QStringList expected = {
            QStringLiteral("gf-ver"),       QStringLiteral("STATUS"),
            QStringLiteral("Read cnf 10="), QStringLiteral("Read cnf 2="),
            QStringLiteral("Read cnf 3="),  QStringLiteral("Read cnf 5="),
            QStringLiteral("Read sys 8="),  QStringLiteral("Read cnf 11="),
            QStringLiteral("Read cnf 14="), QStringLiteral("Read cnf 15="),
            QStringLiteral("Read cnf 17="), QStringLiteral("Edit cnt 7=4000"),
        };
        QCOMPARE(unit->commandTexts(), expected);
        QCOMPARE(find<QLineEdit>(QStringLiteral("txtVersion1"))->text(), QStringLiteral("1.04.02"));
        QVERIFY(!find<QLineEdit>(QStringLiteral("txtVersion0"))->text().isEmpty());
        QVERIFY(find<QRadioButton>(QStringLiteral("opSystemMode1"))->isChecked());
        QVERIFY(find<QRadioButton>(QStringLiteral("opGenFrequency1"))->isChecked());
        QVERIFY(find<QRadioButton>(QStringLiteral("opLimiter0"))->isChecked());
        QVERIFY(find<QRadioButton>(QStringLiteral("opPhase0"))->isChecked());
        QCOMPARE(field(0)->text(), QStringLiteral("2.5"));
        QCOMPARE(field(1)->text(), QStringLiteral("250"));
        QCOMPARE(field(3)->text(), QStringLiteral("120"));
        QCOMPARE(field(4)->text(), QStringLiteral("1"));
        QVERIFY(field(4)->isReadOnly());
        // The sensing current from the unit options (1 A) is shown read-only, white on black.
        QCOMPARE(field(4)->palette().color(QPalette::Base), QColor(Qt::black));
        QCOMPARE(field(4)->palette().color(QPalette::Text), QColor(Qt::white));
        // Status word 64 lights the shell's alarm lamp.
        QCOMPARE(program->controls.state().alarmFill, ShellControls::kAlarmOn);
        QVERIFY(!program->prompts.waitBox().isVisible());
        QVERIFY(!prompts.busyPointer());
        QVERIFY(prompts.messages.isEmpty());

        // Re-display reads the sensing current only.
        unit->clearLog();
        screen->ShowScreenValues();
        QCOMPARE(unit->commandTexts(), QStringList{QStringLiteral("Read cnf 10=")});
    }

    // With the link closed, Activate shows the store: cnf 11 = 2400 as 240, cnf 2 = 1 as three
    // phase, and the sensing current's stored 5. The version shows a placeholder and only one tab
    // is present.
    void activationOfflineShowsTheStore() {
        makeProgram();
        program->store.setValue(1, 11, 2400);
        program->store.setValue(1, 2, 1);
        showScreen();
        screen->Activate();
        QCOMPARE(find<QLineEdit>(QStringLiteral("txtVersion1"))->text(), QStringLiteral("x.xx.xx"));
        QCOMPARE(field(3)->text(), QStringLiteral("240"));
        QCOMPARE(field(4)->text(), QStringLiteral("5"));
        QVERIFY(find<QRadioButton>(QStringLiteral("opPhase1"))->isChecked());
        QVERIFY(prompts.messages.isEmpty());
        QCOMPARE(find<QTabWidget>(QStringLiteral("tabSystemConfig"))->count(), 1);

        // The shell's paint: version boxes and the alarm lamp.
        ShellControls::State state;
        state.versionBoxesOpen = true;
        state.versionText = QStringLiteral("1.04.02");
        state.alarmFill = ShellControls::kAlarmOn;
        // PaintControls colours the version boxes with kOpenColour when they are open, and the
        // alarm frame red only while the alarm is on.
        screen->PaintControls(state);
        QCOMPARE(find<QLineEdit>(QStringLiteral("txtVersion1"))->palette().color(QPalette::Base),
                 SystemConfigurationScreen::kOpenColour);
        QCOMPARE(find<QFrame>(QStringLiteral("shpAlarm"))->palette().color(QPalette::Window),
                 QColor(Qt::red));
        state.alarmFill = ShellControls::kAlarmOff;
        screen->PaintControls(state);
        QVERIFY(find<QFrame>(QStringLiteral("shpAlarm"))->palette().color(QPalette::Window) !=
                QColor(Qt::red));
    }

    void sensingVoltageSnapsOntoTheAllowedSet_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("shown");
        // The AVR setpoint limits follow the new sensing voltage (15 % band, 85..660 V).
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("high");
        // Traced rows: 150 in the 140..200 gap goes down to 140.0, and 170 goes up to 200.0. The
        // command carries volts × 10. The limits are the new voltage ±15 % rounded: 140 gives 119
        // and 161, and 600 gives 510, with the high end held at 660 where 690 would exceed it.
        QTest::newRow("in a gap, down") << "150"
                                        << "Edit cnf 11=1400"
                                        << "140.0" << 119 << 161;
        QTest::newRow("in a gap, up") << "170"
                                      << "Edit cnf 11=2000"
                                      << "200.0" << 170 << 230;
        QTest::newRow("below 100") << "99"
                                   << "Edit cnf 11=1000"
                                   << "100.0" << 85 << 115;
        QTest::newRow("above 580") << "590"
                                   << "Edit cnf 11=6000"
                                   << "600.0" << 510 << 660;
        QTest::newRow("280..340") << "300"
                                  << "Edit cnf 11=2800"
                                  << "280.0" << 238 << 322;
        // A value already inside a band passes through: 120.5 gives 102.425 and 138.575, which
        // round to 102 and 139.
        QTest::newRow("inside a band") << "120.5"
                                       << "Edit cnf 11=1205"
                                       << "120.5" << 102 << 139;
    }
    void sensingVoltageSnapsOntoTheAllowedSet() {
        QFETCH(QString, typed);
        QFETCH(QString, edit);
        QFETCH(QString, shown);
        QFETCH(int, low);
        QFETCH(int, high);
        logOn();
        showScreen();
        // Each row makes exactly one Edit command and raises no prompt.
        enter(SystemConfigurationScreen::kSensingVoltageField, typed);
        QCOMPARE(unit->commandTexts(), QStringList{edit});
        QCOMPARE(field(3)->text(), shown);
        QVERIFY(prompts.messages.isEmpty());
        QCOMPARE(program->store.value(3, 3), low);
        QCOMPARE(program->store.value(3, 4), high);
    }

    // Callers of SendToUnit other than the Enter key get the same snapping.
    void sendToUnitSnapsTheSensingVoltage() {
        logOn();
        showScreen();
        field(3)->setText(QStringLiteral("350"));
        // SendToUnit acts on the field named by FieldIndex, so it is set by hand here: 350 becomes
        // 400, and the high limit 460 is 400 × 1.15.
        program->state.FieldIndex = SystemConfigurationScreen::kSensingVoltageField;
        program->transfer.SendToUnit();
        QCOMPARE(unit->commandTexts(), QStringList{QStringLiteral("Edit cnf 11=4000")});
        QCOMPARE(field(3)->text(), QStringLiteral("400"));
        QCOMPARE(program->store.value(3, 4), 460);
    }

    void ratioFieldsWriteAndUpdateTheSensingRatio() {
        logOn();
        showScreen();
        // The ratio goes out × 100 (2 becomes 200), followed by the matching cnt 7 write, and
        // shows with two decimals.
        enter(0, QStringLiteral("2"));
        QCOMPARE(unit->commandTexts(), QStringList({QStringLiteral("Edit cnf 14=200"),
                                                    QStringLiteral("Edit cnt 7=5000")}));
        QCOMPARE(field(0)->text(), QStringLiteral("2.00"));
        QCOMPARE(program->store.value(4, 7), 5000);

        unit->clearLog();
        // cnf 15 is sent as typed, with no scaling and no ratio write, and the entry leaves
        // FieldIndex on field 1.
        enter(1, QStringLiteral("400"));
        QCOMPARE(unit->commandTexts(), QStringList{QStringLiteral("Edit cnf 15=400")});
        QCOMPARE(program->store.value(1, 15), 400);
        QCOMPARE(program->state.FieldIndex, qint16(1));
    }

    void outOfRangeIsRefusedAndNothingSent() {
        logOn();
        showScreen();
        // Field 0 accepts 1 to 150. The refusal shows the range, leaves the field at 1 and sends
        // nothing.
        enter(0, QStringLiteral("151"));
        QCOMPARE(prompts.titles(), QStringList{QStringLiteral("Input Error")});
        QCOMPARE(
            prompts.texts().value(0),
            QStringLiteral("The input value is out of the range\r\n          Max Value: 150\r\n"
                           "           Min Value: 1"));
        QCOMPARE(field(0)->text(), QStringLiteral("1"));
        QVERIFY(unit->commandTexts().isEmpty());

        // An emptied sensing voltage keeps its value rather than snapping to 100 V.
        prompts.clear();
        focus(3);
        // An emptied field is not read as zero and snapped up to 100 V: the text returns to 120.0
        // and the store keeps 1200.
        field(3)->clear();
        QTest::keyClick(field(3), Qt::Key_Return);
        QCOMPARE(field(3)->text(), QStringLiteral("120.0"));
        QVERIFY(!unit->commandTexts().contains(QStringLiteral("Edit cnf 11=1000")));
        QCOMPARE(program->store.value(1, 11), 1200);
    }

    void offlineEntriesStoreWithoutSending() {
        makeProgram();
        showScreen();
        // Offline entries snap and store the same way, with nothing sent: 150 is stored as 1400,
        // and 1.5 in field 2 as cnf 17 = 150.
        enter(3, QStringLiteral("150"));
        QCOMPARE(field(3)->text(), QStringLiteral("140.0"));
        QCOMPARE(program->store.value(1, 11), 1400);
        enter(2, QStringLiteral("1.5"));
        QCOMPARE(program->store.value(1, 17), 150);

        // The sensing current is shown only: an entry moves to 1 or 5 and stores nothing.
        focus(4);
        // The field is reset to 1 while the store's cnf 10 stays 5, with no prompt.
        field(4)->setText(QStringLiteral("2"));
        QTest::keyClick(field(4), Qt::Key_Return);
        QCOMPARE(field(4)->text(), QStringLiteral("1"));
        QCOMPARE(program->store.value(1, 10), 5);
        QVERIFY(prompts.messages.isEmpty());
    }

    void optionClicksOnline_data() {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("param");
        QTest::addColumn<int>("value");
        QTest::newRow("main field")
            << "opSystemMode1" << QStringList{"Edit cnf 3=1"} << 1 << 3 << 1;
        QTest::newRow("50 Hz") << "opGenFrequency1" << QStringList{"Edit cnf 5=1"} << 1 << 5 << 1;
        QTest::newRow("three phase") << "opPhase1" << QStringList{"Edit cnf 2=1"} << 1 << 2 << 1;
        // Only the limiter option is followed by a status query.
        QTest::newRow("no limiter, then status")
            << "opLimiter0" << QStringList{"Edit sys 8=0", "STATUS"} << 2 << 8 << 0;
    }
    void optionClicksOnline() {
        QFETCH(QString, option);
        QFETCH(QStringList, sent);
        QFETCH(int, group);
        QFETCH(int, param);
        QFETCH(int, value);
        logOn();
        showScreen();
        click(option);
        QCOMPARE(unit->commandTexts(), sent);
        QCOMPARE(program->store.value(group, param), value);
        QVERIFY(find<QRadioButton>(option)->isChecked());
        QVERIFY(prompts.messages.isEmpty());

        // With the unit no longer answering reads, a click changes nothing.
        test::StopAnswering(program->link, *unit);
        // Flips the option's last digit: opPhase1 with value 1 becomes opPhase0, and opLimiter0
        // with value 0 becomes opLimiter1.
        const QString other = option.left(option.size() - 1) + QChar(value == 1 ? u'0' : u'1');
        click(other);
        QVERIFY(unit->commandTexts().isEmpty());
        QCOMPARE(program->store.value(group, param), value);
        QVERIFY(find<QRadioButton>(option)->isChecked());
    }

    void optionClickOfflineTellsAndStores() {
        makeProgram();
        showScreen();
        screen->Activate(); // a closed link must not leave the clicks dead
        // Offline, the click still stores cnf 3 = 1, shows the not-available message once with an
        // information icon, and leaves lastReadOK true.
        click(QStringLiteral("opSystemMode1"));
        QCOMPARE(prompts.texts(), QStringList{SystemConfigurationScreen::kNotAvailableMessage});
        QCOMPARE(prompts.texts().value(0),
                 QStringLiteral("             The communication is not available.\r\n\r\n"
                                "Please read Instructions and then open the Comm Port."));
        QCOMPARE(prompts.titles(), QStringList{QStringLiteral("ZVR-100")});
        QCOMPARE(prompts.messages[0].icon, MsgIcon::Information);
        QCOMPARE(program->store.value(1, 3), 1);
        QVERIFY(program->linkState.lastReadOK());
    }

    void commaSeparatorInHelpAndKeys() {
        makeProgram(QLatin1Char(','));
        showScreen();
        // A double click shows the field's help, with the allowed voltages written using the
        // configured comma.
        QTest::mouseDClick(field(3), Qt::LeftButton);
        QCOMPARE(prompts.texts().value(0),
                 QStringLiteral("Regulator Sensing Voltage setting on PT secondary: 100,0 to "
                                "140,0, 200,0 to 280,0, 400,0 to 560,0, or 600,0 V in 0,1 V "
                                "steps. "));
        QCOMPARE(prompts.titles().value(0), QStringLiteral("ZVR-100"));
        QCOMPARE(prompts.messages[0].icon, MsgIcon::Information);

        // The point is no decimal separator here.
        prompts.clear();
        focus(0);
        // With a comma separator, the period is refused with one beep and the text is left
        // unchanged.
        QTest::keyClick(field(0), Qt::Key_Period);
        QCOMPARE(prompts.beeps, 1);
        QCOMPARE(field(0)->text(), QStringLiteral("1"));
    }

    // With a decimal comma "1,25" is read as 1.25 by the field and by the send alike.
    void commaDecimalEndToEnd() {
        logOn();
        // The conventions are switched after logon, so both the field's parsing and the value sent
        // use the German decimal comma: 1,25 goes out as 125.
        program->SetNumberConventions(QLatin1Char(','), QLocale(QLocale::German, QLocale::Germany));
        showScreen();
        unit->clearLog();
        focus(0);
        QTest::keyClicks(field(0), QStringLiteral("1,25"));
        QTest::keyClick(field(0), Qt::Key_Return);
        QVERIFY(prompts.messages.isEmpty());
        QVERIFY(unit->commandTexts().contains(QStringLiteral("Edit cnf 14=125")));
        QCOMPARE(program->store.value(1, 14), 125);
    }

    void closingSavesToTheUnit() {
        makeProgram();
        showScreen();
        // Closing tries to save to the unit; with the link closed, this only brings up the
        // connection's not-open message.
        screen->close();
        QCOMPARE(prompts.texts(), QStringList{Connection::kNotOpenMessage});
    }
};

ZVR_REGISTER_TEST(SystemConfigurationScreenTest)
#include "system_configuration_screen_test.moc"
