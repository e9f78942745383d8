// The main window tells what the unit holds in its working memory only and how the person's last
// command ended, in its status bar and on the ZVR-100 button, and asks about unsaved settings
// before it goes; a screen closed with its own button comes back whole.

#include "app/main_window.h"
#include "files/settings_file.h"
#include "firmware/setting_ranges.h"
#include "firmware/upload_backup.h"
#include "link/qt_serial_port.h"
#include "screens/analysis_screen.h"
#include "screens/screen_form.h"
#include "screens/settings_screen.h"
#include "scripted_prompts.h"
#include "settings/field_table.h"
#include "settings/parameter_catalogue.h"
#include "sim/simulated_unit.h"
#include "test_registry.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace zvr;
using namespace Qt::StringLiterals;

namespace {
constexpr int kProtection = 4;
// Generator overvoltage level on the Protection screen (prt 12).
constexpr int kOvervoltageField = 14;
const QString kOvervoltage = u"Generator overvoltage level"_s;
} // namespace

class StatusBarTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<sim::SimulatedUnit> unit;
    QtSerialPort port;
    test::ScriptedPrompts prompts;
    std::unique_ptr<MainWindow> window;

    Program& program() { return window->program(); }
    template <class W> W* widget(const QString& name) { return window->findChild<W*>(name); }
    QString label(const QString& name) { return widget<QLabel>(name)->text(); }
    // Whole, as its tip holds it: the field shows what room it has.
    QString outcome() { return widget<QLabel>(u"lblStatusOutcome"_s)->toolTip(); }
    QString unsaved() { return label(u"lblStatusUnsaved"_s); }
    // The count on btnEEPROM's corner; empty while it shows none.
    QString eepromCount() {
        auto* count = widget<QLabel>(u"lblEepromCount"_s);
        return count->isHidden() ? QString() : count->text();
    }

    bool quiet() {
        const CommandLink& link = program().link;
        return !link.LineBusy() && !link.ActivityRunning() && !link.ActivityPending() &&
               QApplication::activeModalWidget() == nullptr;
    }

    void logOn() {
        unit = std::make_unique<sim::SimulatedUnit>();
        QString error;
        QVERIFY2(unit->start(&error), qPrintable(error));
        prompts.clear();
        window = std::make_unique<MainWindow>(port, prompts, dir.filePath(u"C.ini"_s), nullptr,
                                              MainWindow::Splash::Skip);
        window->hooks().EndProgram = [] {};
        // File > Open's send question through the scripted prompts.
        program().files.setHooks({});
        qobject_cast<AnalysisScreen*>(window->screenForm(3))->poll().setPeriodMs(50);
        window->show();
        // The logon as the menu runs it, whose whole read starts a new count (the program's
        // settings hook).
        program().link.RunSequence([this] {
            program().connection.OpenSequence(PortChoice{0, unit->devicePath()});
            program().store.forgetUnsaved();
            program().reader.ReadAllSettings();
        });
        QVERIFY(program().linkState.isCommOpen());
        QTRY_VERIFY(quiet());
        prompts.clear();
    }

    // Shows screen n with its button; a poll it starts (metering, step response) ends at once.
    void showScreen(int n) {
        widget<QToolButton>(u"cmdScreenButton%1"_s.arg(n))->click();
        program().state.MeteringActive = false;
        program().state.AnalysisMeteringActive = false;
        QTRY_VERIFY(quiet());
    }

    // Types text into the Protection screen's generator overvoltage level and presses Enter.
    void enterOvervoltage(const QString& text) {
        if (program().state.CurrentScreen != kProtection)
            showScreen(kProtection);
        auto* edit = window->screenForm(kProtection)
                         ->findChild<QLineEdit*>(u"txtGeneric%1"_s.arg(kOvervoltageField));
        QVERIFY(edit);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
        QTRY_VERIFY(quiet());
    }

    void rejectFromUnit(const QStringList& commands) {
        sim::Faults faults;
        faults.reject = commands;
        unit->setFaults(faults);
    }

private slots:
    void cleanup() {
        if (window)
            program().state.ScreenNumber = 0;
        window.reset();
        if (port.portOpen())
            port.setPortOpen(false);
        unit.reset();
    }

    // The link's side of the bar follows the conversation.
    void showsTheLink() {
        logOn();
        QCOMPARE(label(u"lblStatusLink"_s), u"Connected"_s);
        QCOMPARE(label(u"lblStatusPort"_s), unit->devicePath());
        QCOMPARE(label(u"lblStatusBaud"_s), u"4800 baud"_s);
        QCOMPARE(label(u"lblStatusFirmware"_s), u"Firmware 1.04.02"_s);
        QCOMPARE(outcome(), u"Settings read"_s);
        QCOMPARE(unsaved(), u"Unsaved: 0"_s);
        QCOMPARE(eepromCount(), QString());

        program().link.RunSequence([this] { program().connection.CloseCommPort(); });
        QTRY_VERIFY(quiet());
        QCOMPARE(label(u"lblStatusLink"_s), u"Not connected"_s);
        QVERIFY(widget<QLabel>(u"lblStatusPort"_s)->isHidden());
        QVERIFY(widget<QLabel>(u"lblStatusFirmware"_s)->isHidden());
        QVERIFY(widget<QLabel>(u"lblStatusUnsaved"_s)->isHidden());
    }

    // An entry the unit took is in its working memory until a Save all it confirms; a refused
    // Save all leaves it there, and says so.
    void unsavedUntilTheUnitConfirmsSaveAll() {
        logOn();
        enterOvervoltage(u"115"_s);
        QCOMPARE(unit->value(7, 12), 115);
        QCOMPARE(outcome(), u"Accepted: Generator overvoltage level = 115 %"_s);
        QCOMPARE(unsaved(), u"Unsaved: 1"_s);
        QCOMPARE(eepromCount(), u"1"_s);
        // On the button's corner, inside the bar, which still shows every button.
        auto* button = widget<QToolButton>(u"btnEEPROM"_s);
        QCOMPARE(button->text(), u"ZVR-100"_s);
        QVERIFY(button->isVisible());
        QVERIFY(button->toolTip().contains(u"1 setting changed"_s));
        auto* count = widget<QLabel>(u"lblEepromCount"_s);
        QVERIFY(count->geometry().intersects(button->geometry()));
        QVERIFY(button->parentWidget()->rect().contains(count->geometry()));

        // Read again: still not saved in the unit.
        widget<QToolButton>(u"btnGetFromZVR"_s)->click();
        QTRY_VERIFY(quiet());
        QCOMPARE(outcome(), u"Settings read"_s);
        QCOMPARE(unsaved(), u"Unsaved: 1"_s);

        rejectFromUnit({u"Save all"_s});
        prompts.clear();
        widget<QToolButton>(u"btnEEPROM"_s)->click();
        QTRY_VERIFY(quiet());
        QCOMPARE(outcome(), u"Not saved: the ZVR-100 refused Save all"_s);
        QCOMPARE(unsaved(), u"Unsaved: 1"_s);
        QCOMPARE(eepromCount(), u"1"_s);
        QCOMPARE(unit->savedValue(7, 12), 120);
        QVERIFY(prompts.texts().join(u'\n').contains(SettingsTransfer::kNotSavedMessage));

        rejectFromUnit({});
        widget<QToolButton>(u"btnEEPROM"_s)->click();
        QTRY_VERIFY(quiet());
        QCOMPARE(outcome(), u"Saved in the ZVR-100"_s);
        QCOMPARE(unsaved(), u"Unsaved: 0"_s);
        QCOMPARE(eepromCount(), QString());
        QCOMPARE(unit->savedValue(7, 12), 115);
    }

    // A refused or unanswered entry names the setting, and changes nothing in the count.
    void aFailedEntryNamesItsSetting_data() {
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QString>("expected");
        QTest::newRow("refused") << false << u"Refused: "_s + kOvervoltage;
        QTest::newRow("no answer") << true << u"No answer: "_s + kOvervoltage;
    }
    void aFailedEntryNamesItsSetting() {
        QFETCH(bool, silent);
        QFETCH(QString, expected);
        logOn();
        showScreen(kProtection);
        program().linkState.DefaultTimeout = 300;
        sim::Faults faults;
        faults.reject = {u"Edit prt 12"_s};
        faults.silent = silent;
        unit->setFaults(faults);
        enterOvervoltage(u"110"_s);
        QCOMPARE(outcome(), expected);
        QCOMPARE(unsaved(), u"Unsaved: 0"_s);
        QCOMPARE(eepromCount(), QString());
    }

    // Send Data To ZVR, File > Open sent and not sent, File > Save: each says how it ended.
    void transfersSayHowTheyEnded() {
        logOn();
        const QString file = dir.filePath(u"UNIT.DS1"_s);
        QVERIFY(SaveZVR100DataToFile(program().store, file));

        // The field last entered, sent again and committed.
        enterOvervoltage(u"115"_s);
        widget<QToolButton>(u"btnSendToZVR"_s)->click();
        QTRY_VERIFY(quiet());
        QCOMPARE(outcome(), u"Sent 1 setting, saved in the ZVR-100"_s);
        QCOMPARE(unsaved(), u"Unsaved: 0"_s);

        int fileSettings = 0;
        for (int g = 1; g <= 8; ++g)
            fileSettings += int(ParameterCatalogue::group(g)->transferred.size());
        prompts.fileNames.enqueue(file);
        prompts.answers.enqueue(MsgAnswer::Yes);
        widget<QAction>(u"mnuFileOpen"_s)->trigger();
        QTRY_VERIFY(quiet());
        QCOMPARE(outcome(), u"Sent %1 settings, saved in the ZVR-100"_s.arg(fileSettings));
        QCOMPARE(unsaved(), u"Unsaved: 0"_s);

        prompts.fileNames.enqueue(file);
        prompts.answers.enqueue(MsgAnswer::No);
        widget<QAction>(u"mnuFileOpen"_s)->trigger();
        QTRY_VERIFY(quiet());
        QCOMPARE(outcome(), u"Not sent: UNIT.DS1 (the ZVR-100's settings kept)"_s);

        prompts.fileNames.enqueue(dir.filePath(u"COPY.DS1"_s));
        program().files.SaveFileByType(SettingsFileKind::SettingsFile);
        QCOMPARE(outcome(), u"Saved to COPY.DS1"_s);
    }

    // Restore Backup: the settings it sent are saved once the unit confirms its SAVE ALL (and
    // with them what was unsaved before); refused, they are all unsaved. The window reads the
    // unit again afterwards, and the bar still tells how the restore ended.
    void restoreLeavesWhatTheUnitDidNotSave_data() {
        QTest::addColumn<bool>("refuseSave");
        QTest::addColumn<QString>("expected");
        QTest::newRow("saved") << false << u"Backup restored and saved in the ZVR-100"_s;
        QTest::newRow("SAVE ALL refused")
            << true << u"Backup sent, not saved: no SAVE ALL from the ZVR-100"_s;
    }
    void restoreLeavesWhatTheUnitDidNotSave() {
        QFETCH(bool, refuseSave);
        QFETCH(QString, expected);
        logOn();
        SettingRanges ranges;
        for (int g = 1; g <= SettingRanges::kGroupCount; ++g)
            for (int p = 1; p <= SettingRanges::paramCount(g); ++p) {
                ranges.at(g, p).value = unit->value(g, p);
                ranges.at(g, p).read = true;
            }
        UploadBackup backup;
        QVERIFY(backup.Write(ranges, u"1.04.02"_s, QDateTime::currentDateTime(),
                             dir.filePath(u"backups"_s)));
        enterOvervoltage(u"115"_s);
        QCOMPARE(unsaved(), u"Unsaved: 1"_s);
        if (refuseSave)
            rejectFromUnit({u"SAVE ALL"_s});

        prompts.fileNames.enqueue(backup.settingsFile());
        widget<QAction>(u"mnuRestoreBackup"_s)->trigger();
        QTRY_VERIFY(quiet());
        QCOMPARE(program().store.value(7, 12), 120); // the backup's, read back
        QCOMPARE(outcome(), expected);
        const int count = program().store.unsavedCount();
        if (refuseSave) {
            // Every setting the restore sent back, the generator overvoltage level among them.
            QVERIFY(count > 20);
            QVERIFY(program().store.isUnsaved(7, 12));
            QVERIFY(program().store.isUnsaved(1, 11));
            QCOMPARE(eepromCount(), QString::number(count));
        } else {
            QCOMPARE(count, 0);
        }
        QCOMPARE(unsaved(), u"Unsaved: %1"_s.arg(count));
    }

    // Closing the window asks first and says whether the unit holds anything unsaved.
    void exitQuestionTellsWhatIsUnsaved_data() {
        QTest::addColumn<bool>("edit");
        QTest::addColumn<QString>("note");
        QTest::newRow("nothing unsaved")
            << false << u"Every setting changed in the ZVR-100 is saved in it."_s;
        QTest::newRow("one unsaved")
            << true
            << u"1 setting changed in the ZVR-100 is not saved in it: the ZVR-100 holds it in its "
               "working memory only and loses it when it is switched off."_s;
    }
    void exitQuestionTellsWhatIsUnsaved() {
        QFETCH(bool, edit);
        QFETCH(QString, note);
        logOn();
        if (edit)
            enterOvervoltage(u"115"_s);
        prompts.clear();
        prompts.answers.enqueue(MsgAnswer::No);
        QVERIFY(!window->close());
        QTRY_COMPARE(prompts.messages.size(), 1);
        QCOMPARE(prompts.messages.first().text, u"Exit this application?\r\n\r\n"_s + note);

        // Leaving with the link open: the save question says it too.
        prompts.clear();
        prompts.answers << MsgAnswer::Yes << MsgAnswer::No;
        window->close();
        QTRY_COMPARE(prompts.messages.size(), 2);
        QCOMPARE(prompts.messages.at(1).title, u"Save to ZVR-100?"_s);
        QVERIFY2(prompts.messages.at(1).text.endsWith(note),
                 qPrintable(prompts.messages.at(1).text));
    }

    // A screen closed with its own button comes back from its screen button whole: the form in
    // its frame, every field showing the unit's value.
    void aClosedScreenComesBackWhole_data() {
        QTest::addColumn<int>("n");
        for (int n = 0; n < ScreenForm::kScreenCount; ++n)
            QTest::addRow("%d", n) << n;
    }
    void aClosedScreenComesBackWhole() {
        QFETCH(int, n);
        logOn();
        showScreen(n);
        ScreenForm* form = window->screenForm(n);
        QVERIFY(form->isVisible());

        QVERIFY(form->parentWidget()->close());
        QTRY_VERIFY(quiet());
        QVERIFY(!form->parentWidget()->isVisible());

        showScreen(n);
        QVERIFY(form->parentWidget()->isVisible());
        QVERIFY(form->isVisible());
        QVERIFY(form->width() > 100 && form->height() > 100);
        if (auto* settings = qobject_cast<SettingsScreen*>(form)) {
            for (const FieldInfo& fi : fieldTable()) {
                if (fi.screen != n || !fi.isStored())
                    continue;
                QLineEdit* edit = settings->txtGeneric(fi.index);
                QVERIFY(edit && edit->isVisible());
                const SettingsScreen::FieldState state = settings->fieldState(fi.index);
                QVERIFY2(state == SettingsScreen::FieldState::Unit ||
                             state == SettingsScreen::FieldState::Unsaved,
                         qPrintable(edit->objectName()));
            }
        }
    }
};

ZVR_REGISTER_TEST(StatusBarTest)
#include "status_bar_test.moc"
