// The Protection screen offline and on the simulated unit: fields, option pairs and their
// dependent frames, the reads on showing, and what goes over the line.

#include "link/qt_serial_port.h"
#include "program/program.h"
#include "program_fixture.h"
#include "screens/protection_screen.h"
#include "scripted_prompts.h"
#include "scripted_shell_host.h"
#include "settings/settings_store.h"
#include "sim/simulated_unit.h"
#include "sim/unit_options.h"
#include "stop_answering.h"
#include "test_registry.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace zvr;

namespace {
// The exact text, including leading spaces and CRLF line ends, of the message shown when a change
// needs the link and none is open.
const QString kNotAvailable =
    QStringLiteral("             The communication is not available.\r\n\r\n"
                   "Please read Instructions and then open the Comm Port.");
using P = ProtectionScreen;
} // namespace

class ProtectionScreenTest : public QObject, public test::ProgramFixture {
    Q_OBJECT

public:
    // The fixture is told this screen's tag; activationReadsInOrder expects reads on Activate and
    // sets CurrentScreen to 0 only to show the opposite.
    ProtectionScreenTest() { screenTag = P::kScreen; }

private:
    std::unique_ptr<ProtectionScreen> screen;

    // Called before the fixture replaces the program, so the old screen never outlives the program
    // it was built on.
    void beforeProgram() override { screen.reset(); }
    // Each new program gets a fresh shown screen, with the host's active tag set to this screen.
    void afterProgram() override {
        host.activeTag = P::kScreen;
        screen = std::make_unique<ProtectionScreen>(*program);
        screen->show();
    }

    // Focus, select-all and typing replace the whole text, and the Return key is what commits the
    // entry; a failed QVERIFY here returns from this helper only.
    void enter(int index, const QString& text) {
        QLineEdit* edit = screen->txtGeneric(index);
        QVERIFY(edit);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    // Option pairs are addressed by option and button index, 0 or 1.
    bool checked(P::Option option, int index) const {
        return screen->optionButton(option, index)->isChecked();
    }

private slots:
    // Teardown order follows ownership: the screen first, then the program, port and unit.
    void cleanup() {
        screen.reset();
        program.reset();
        port.reset();
        unit.reset();
    }

    // stored is the raw store value, shown the text the box displays for it, typed what the user
    // enters and expected the raw value stored after Return.
    void offlineEnterStoresScaledValue_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("param");
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("expected");
        // OEL level in hundredths: raw 1500 shows as "15", and 12.5 is stored as 1250.
        QTest::newRow("OEL level") << 11 << int(GroupLim) << 2 << 1500 << "15"
                                   << "12.5" << 1250;
        // LOS delay in tenths: raw 100 shows as "10", and 25 is stored as 250.
        QTest::newRow("LOS delay") << 15 << int(GroupPrt) << 16 << 100 << "10"
                                   << "25" << 250;
        // Field overvoltage is stored unscaled: 200 typed is 200 stored.
        QTest::newRow("field OV") << 13 << int(GroupPrt) << 13 << 150 << "150"
                                  << "200" << 200;
    }
    void offlineEnterStoresScaledValue() {
        QFETCH(int, index);
        QFETCH(int, group);
        QFETCH(int, param);
        QFETCH(int, stored);
        QFETCH(QString, shown);
        QFETCH(QString, typed);
        QFETCH(int, expected);
        makeProgram();
        program->store.setValue(group, param, stored);
        screen->ShowScreenValues();
        QCOMPARE(screen->txtGeneric(index)->text(), shown);
        enter(index, typed);
        QCOMPARE(program->store.value(group, param), expected);
        // A committed entry also records the box index as the program's field index.
        QCOMPARE(program->state.FieldIndex, qint16(index));
        QVERIFY(prompts.messages.isEmpty());
    }

    // max and min are the texts the refusal message quotes for each box.
    void outOfRangeIsRefused_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("max");
        QTest::addColumn<QString>("min");
        QTest::newRow("gen OV above") << 14 << "121"
                                      << "120"
                                      << "100";
        QTest::newRow("gen OV below") << 14 << "99"
                                      << "120"
                                      << "100";
        // 15.01 is refused although it differs from the maximum 15 only in its second decimal.
        QTest::newRow("OEL level") << 11 << "15.01"
                                   << "15"
                                   << "0";
        QTest::newRow("LOS delay") << 15 << "26"
                                   << "25"
                                   << "0";
    }
    void outOfRangeIsRefused() {
        QFETCH(int, index);
        QFETCH(QString, typed);
        QFETCH(QString, max);
        QFETCH(QString, min);
        makeProgram();
        // The three parameters behind the tested boxes are preset to in-range values so that a
        // refused entry must leave them as they were.
        program->store.setValue(GroupPrt, 12, 110);
        program->store.setValue(GroupLim, 2, 1000);
        program->store.setValue(GroupPrt, 16, 50);
        screen->ShowScreenValues();
        // A copy of the store, taken before the entry, to compare each value against.
        const SettingsStore before = program->store;
        enter(index, typed);
        QVERIFY(!prompts.messages.isEmpty());
        // The message text must match exactly, including its CRLF line ends and padding spaces.
        QCOMPARE(prompts.messages.first().text,
                 QStringLiteral("The input value is out of the range\r\n          Max Value: ") +
                     max + QStringLiteral("\r\n           Min Value: ") + min);
        QCOMPARE(prompts.messages.first().title, QStringLiteral("Input Error"));
        QCOMPARE(program->store.value(GroupPrt, 12), before.value(GroupPrt, 12));
        QCOMPARE(program->store.value(GroupLim, 2), before.value(GroupLim, 2));
        QCOMPARE(program->store.value(GroupPrt, 16), before.value(GroupPrt, 16));
    }

    void losOptionShowsStoreAndFrame() {
        makeProgram();
        // The dependent frame of the LOS transfer option, enabled or disabled with the option's
        // value.
        QGroupBox* frame = screen->dependentFrame(P::TransferFCR);
        QVERIFY(frame);
        // Prt 4 equal to 0 checks the second button, "Shutdown Regulator", and enables the frame;
        // 1 checks the first and disables it.
        program->store.setValue(GroupPrt, 4, 0);
        screen->ShowScreenValues();
        QVERIFY(checked(P::TransferFCR, 1));
        QCOMPARE(screen->optionButton(P::TransferFCR, 1)->text(),
                 QStringLiteral("Shutdown Regulator"));
        QVERIFY(frame->isEnabled());

        program->store.setValue(GroupPrt, 4, 1);
        screen->ShowScreenValues();
        QVERIFY(checked(P::TransferFCR, 0));
        QVERIFY(!frame->isEnabled());

        // Any other value changes nothing.
        program->store.setValue(GroupPrt, 4, 2);
        screen->ShowScreenValues();
        QVERIFY(checked(P::TransferFCR, 0));
        QVERIFY(!frame->isEnabled());

        // The field overvoltage alarm: 1 enables its hardware shutdown frame, anything else not.
        program->store.setValue(GroupPrt, 2, 1);
        screen->ShowScreenValues();
        QVERIFY(checked(P::FOVShutdownOption, 1));
        QVERIFY(screen->dependentFrame(P::FOVShutdownOption)->isEnabled());
        program->store.setValue(GroupPrt, 2, 7);
        screen->ShowScreenValues();
        QVERIFY(checked(P::FOVShutdownOption, 0));
        QVERIFY(!screen->dependentFrame(P::FOVShutdownOption)->isEnabled());
    }

    void offlineClicks() {
        makeProgram();
        // Prt 4 is set to 0 and the others to 1, so both dependent frames start enabled and each
        // pair starts on its second button.
        for (int p : {2, 3, 4, 9, 10, 11})
            program->store.setValue(GroupPrt, p, p == 4 ? 0 : 1);
        screen->ShowScreenValues();

        // The field overvoltage hardware shutdown click is undone.
        screen->optionButton(P::FOVShutdown, 0)->click();
        QCOMPARE(prompts.texts(), QStringList{kNotAvailable});
        QCOMPARE(prompts.messages.first().title, QStringLiteral("ZVR-100"));
        QCOMPARE(prompts.messages.first().icon, MsgIcon::Information);
        QVERIFY(checked(P::FOVShutdown, 1));
        QCOMPARE(program->store.value(GroupPrt, 11), 1);

        // The others go into the store, the dependent frames follow.
        prompts.clear();
        // This click also shows the no-link message, yet its new value 0 still reaches the store.
        screen->optionButton(P::GenOverVoltage, 0)->click();
        QCOMPARE(prompts.texts(), QStringList{kNotAvailable});
        QCOMPARE(program->store.value(GroupPrt, 9), 0);

        // The two frame-controlling options change the store and disable their frames without any
        // further check on the link.
        screen->optionButton(P::TransferFCR, 0)->click();
        QCOMPARE(program->store.value(GroupPrt, 4), 1);
        QVERIFY(!screen->dependentFrame(P::TransferFCR)->isEnabled());

        screen->optionButton(P::FOVShutdownOption, 0)->click();
        QCOMPARE(program->store.value(GroupPrt, 2), 0);
        QVERIFY(!screen->dependentFrame(P::FOVShutdownOption)->isEnabled());
        // Offline clicks leave the last read marked as successful.
        QVERIFY(program->linkState.lastReadOK());
    }

    void helpTextUsesDecimalSeparator() {
        makeProgram();
        // The comma is used in both decimals of the OEL help text, while the integer-step help
        // text has no decimal in it.
        program->state.DecimalSeparator = QLatin1Char(',');
        QCOMPARE(screen->HelpText(11),
                 QStringLiteral("OEL Current Level setting from 0 to 15,00 in 0,01 steps. "));
        QCOMPARE(screen->HelpText(14),
                 QStringLiteral("Generator Overvoltage Level setting from 100 to 120% in integer "
                                "steps. "));
    }

    void activationReadsInOrder() {
        logOn();
        // Unit values set after logon are picked up only by the reads that Activate makes.
        unit->setValue(GroupPrt, 4, 1);
        unit->setValue(GroupLim, 2, 1250);
        screen->Activate();
        // STATUS first, then the reads in a fixed order; lim 2 is read both first and last.
        QStringList expected{QStringLiteral("STATUS")};
        for (const char* read : {"lim 2", "prt 3", "prt 4", "prt 6", "prt 9", "prt 10", "prt 11",
                                 "prt 12", "prt 13", "prt 16", "lim 2"})
            expected << QStringLiteral("Read %1=").arg(QLatin1String(read));
        QCOMPARE(unit->commandTexts(), expected);
        // Raw 1250 from lim 2 shows as 12.5, and prt 4 equal to 1 checks the first TransferFCR
        // button.
        QCOMPARE(screen->txtGeneric(11)->text(), QStringLiteral("12.5"));
        QVERIFY(checked(P::TransferFCR, 0));
        QVERIFY(program->linkState.lastReadOK());
        // After the reads, neither the wait box nor the busy pointer is left showing.
        QVERIFY(!prompts.waitBox().isVisible());
        QVERIFY(!prompts.busyPointer());

        // Another screen active: nothing is read.
        unit->clearLog();
        // With another screen current, Activate sends nothing to the unit.
        program->state.CurrentScreen = 0;
        screen->Activate();
        QVERIFY(unit->commandTexts().isEmpty());
    }

    void onlineClickAndEnterSend() {
        logOn();
        unit->setValue(GroupPrt, 4, 0);
        screen->Activate();
        unit->clearLog();

        // Online, a click sends a single edit and, once it succeeds, updates the store and the
        // dependent frame without any message.
        screen->optionButton(P::TransferFCR, 0)->click();
        QCOMPARE(unit->commandTexts(), QStringList{QStringLiteral("Edit prt 4=1")});
        QCOMPARE(program->store.value(GroupPrt, 4), 1);
        QVERIFY(!screen->dependentFrame(P::TransferFCR)->isEnabled());
        QVERIFY(prompts.messages.isEmpty());

        unit->clearLog();
        // 7.25 is sent in hundredths as 725, and both the unit and the store end up holding 725.
        enter(11, QStringLiteral("7.25"));
        QCOMPARE(unit->commandTexts(), QStringList{QStringLiteral("Edit lim 2=725")});
        QCOMPARE(unit->value(GroupLim, 2), 725);
        QCOMPARE(program->store.value(GroupLim, 2), 725);
        QVERIFY(!prompts.waitBox().isVisible());
        QVERIFY(!prompts.busyPointer());

        unit->clearLog();
        // The LOS delay is sent in tenths: 20 goes out as 200.
        enter(15, QStringLiteral("20"));
        QCOMPARE(unit->commandTexts(), QStringList{QStringLiteral("Edit prt 16=200")});
    }

    void refusedClickShowsWhatTheUnitHolds() {
        logOn();
        unit->setValue(GroupPrt, 4, 0);
        screen->Activate();
        sim::Faults faults;
        // rejectAll makes the unit refuse every command.
        faults.rejectAll = true;
        unit->setFaults(faults);
        unit->clearLog();

        // The edit is still sent, but on refusal the store keeps 0, the pair goes back to its
        // second button and the frame stays enabled.
        screen->optionButton(P::TransferFCR, 0)->click();
        QCOMPARE(unit->commandTexts(), QStringList{QStringLiteral("Edit prt 4=1")});
        QCOMPARE(program->store.value(GroupPrt, 4), 0);
        QVERIFY(checked(P::TransferFCR, 1));
        QVERIFY(screen->dependentFrame(P::TransferFCR)->isEnabled());
    }

    void alarmIndicatorFollowsTheShell() {
        makeProgram();
        // The lamp is painted from the shell's state passed to PaintControls, not from anything
        // the screen reads itself.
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

    void clickWhileFillingShowsStore() {
        logOn();
        program->store.setValue(GroupPrt, 9, 1);
        screen->ShowScreenValues();
        // After StopAnswering, a click on the first button sends nothing, raises no message and
        // leaves the pair showing the stored value 1.
        test::StopAnswering(program->link, *unit);
        screen->optionButton(P::GenOverVoltage, 0)->click();
        QVERIFY(checked(P::GenOverVoltage, 1));
        QVERIFY(unit->commandTexts().isEmpty());
        QVERIFY(prompts.messages.isEmpty());
    }
};

// Q_OBJECT in a .cpp file needs the moc output included at the end of the file.
ZVR_REGISTER_TEST(ProtectionScreenTest)
#include "protection_screen_test.moc"
