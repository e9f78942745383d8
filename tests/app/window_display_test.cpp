// What the window shows after the person acts is what the store and the unit hold: a loaded file
// redisplays without talking to the unit, and the screen bar marks the screen actually shown.

#include "app/main_window.h"
#include "files/settings_file.h"
#include "firmware/firmware_upload.h"
#include "firmware/setting_ranges.h"
#include "firmware/upload_backup.h"
#include "link/qt_serial_port.h"
#include "screens/all_parameters_view.h"
#include "screens/metering_poll.h"
#include "screens/screen_form.h"
#include "scripted_prompts.h"
#include "settings/field_table.h"
#include "settings/parameter_table_model.h"
#include "settings/setting_groups.h"
#include "sim/simulated_unit.h"
#include "test_registry.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <memory>

using namespace zvr;

class WindowDisplayTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<sim::SimulatedUnit> unit;
    QtSerialPort port;
    test::ScriptedPrompts prompts;
    std::unique_ptr<MainWindow> window;

    Program& program() { return window->program(); }
    QToolButton* screenButton(int n) {
        return window->findChild<QToolButton*>(QStringLiteral("cmdScreenButton%1").arg(n));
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
        window = std::make_unique<MainWindow>(port, prompts, dir.filePath(QStringLiteral("C.ini")),
                                              nullptr, MainWindow::Splash::Skip);
        window->hooks().EndProgram = [] {};
        window->show();
        program().link.RunSequence([this] {
            program().connection.OpenSequence(PortChoice{0, unit->devicePath()});
            program().reader.ReadAllSettings();
        });
        QVERIFY(program().linkState.isCommOpen());
        QTRY_VERIFY(quiet());
        prompts.clear();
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

    // File > Open answered No: the unit hears nothing at all, and the store and the screen go on
    // holding the unit's values, shown as the unit's (nothing of the file stands for them).
    void fileOpenAnsweredNoOnlyRedisplays_data() {
        QTest::addColumn<int>("screen");
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("param");
        QTest::addColumn<int>("fileValue");
        QTest::newRow("System configuration") << 0 << int(GroupCnf) << 11 << 2400;
        QTest::newRow("Setting adjustments") << 1 << int(GroupSet) << 2 << 1250;
        QTest::newRow("Protection") << 4 << int(GroupPrt) << 16 << 50;
    }
    void fileOpenAnsweredNoOnlyRedisplays() {
        QFETCH(int, screen);
        QFETCH(int, group);
        QFETCH(int, param);
        QFETCH(int, fileValue);
        logOn();
        screenButton(screen)->click();
        QTRY_VERIFY(quiet());
        QCOMPARE(window->ActiveScreenTag(), screen);
        // README's picture of the window after logon, when ZVR_DOC_SCREENSHOT names a file.
        if (const QString shot = qEnvironmentVariable("ZVR_DOC_SCREENSHOT");
            screen == 0 && !shot.isEmpty())
            QVERIFY(window->grab().save(shot));

        SettingsStore file = program().store;
        QVERIFY(file.value(group, param) != fileValue);
        file.setValue(group, param, fileValue);
        file.setValue(GroupCnf, kSensingCurrentParam, 1);
        const QString path = dir.filePath(QStringLiteral("file.DS1"));
        QVERIFY(SaveZVR100DataToFile(file, path));
        const qint32 unitSensingCurrent = program().store.value(GroupCnf, kSensingCurrentParam);
        QCOMPARE(unitSensingCurrent, 5);

        unit->clearLog();
        prompts.fileNames.enqueue(path);
        QTimer::singleShot(0, this, [] {
            QWidget* box = QApplication::activeModalWidget();
            if (auto* no = box ? box->findChild<QPushButton*>(QStringLiteral("cmdNo")) : nullptr)
                no->click();
        });
        window->findChild<QAction*>(QStringLiteral("mnuFileOpen"))->trigger();
        QTRY_VERIFY(quiet());

        QCOMPARE(unit->commandTexts(), QStringList());
        const qint32 unitValue = unit->value(group, param);
        QVERIFY(unitValue != fileValue);
        QCOMPARE(program().store.value(group, param), unitValue);
        QCOMPARE(program().store.value(GroupCnf, kSensingCurrentParam), unitSensingCurrent);
        const FieldInfo* shown = nullptr;
        for (const FieldInfo& f : fieldTable())
            if (f.screen == screen && f.group == group && f.param == param)
                shown = &f;
        QVERIFY(shown);
        auto* edit = window->screenForm(screen)->findChild<QLineEdit*>(
            QStringLiteral("txtGeneric%1").arg(shown->index));
        QVERIFY(edit);
        QCOMPARE(edit->text().toDouble(), double(unitValue) / shown->scale);
        QCOMPARE(edit->property("valueState").toByteArray(), QByteArray("unit"));
    }

    // FactorySetting > Restore Backup puts a backup (with the calibration file beside it) back
    // and says so only once it has read every value back.
    void restoreBackupMenuSendsAndChecks() {
        logOn();
        unit->setValue(GroupCnf, 11, 2400);
        unit->setValue(9, 2, 600);
        SettingRanges ranges;
        for (int g = 1; g <= SettingRanges::kGroupCount; ++g)
            for (int p = 1; p <= SettingRanges::paramCount(g); ++p) {
                ranges.at(g, p).value = unit->value(g, p);
                ranges.at(g, p).read = true;
            }
        UploadBackup backup;
        QVERIFY(backup.Write(ranges, QStringLiteral("1.04.02"), QDateTime::currentDateTime(),
                             dir.filePath(QStringLiteral("backups"))));
        unit->setValue(GroupCnf, 11, 1200);
        unit->setValue(9, 2, 50);

        prompts.fileNames.enqueue(backup.settingsFile());
        window->findChild<QAction*>(QStringLiteral("mnuRestoreBackup"))->trigger();
        QTRY_VERIFY(quiet());

        QCOMPARE(unit->savedValue(GroupCnf, 11), 2400);
        QCOMPARE(unit->value(9, 2), 600);
        const QString done = FirmwareUpload::kBackupRestored;
        QVERIFY2(prompts.texts().last().startsWith(done.left(done.indexOf(QLatin1String("%1")))),
                 qPrintable(prompts.texts().join(QLatin1Char('|'))));
        QVERIFY(prompts.texts().first().contains(QStringLiteral("_calibration.txt")));
        // What the unit held before is kept as a backup of its own.
        QVERIFY(prompts.texts().last().contains(QStringLiteral("before the restore")));
        QVERIFY(program().linkState.isCommOpen());
    }

    // At the designed size the screen bar shows every button: none waits behind the bar's
    // overflow arrow (the last one, ZVR-100, commits the settings).
    void screenBarFitsTheDesignedSize() {
        logOn();
        auto* bar = window->findChild<QToolBar*>(QStringLiteral("pnlScreenBar"));
        QVERIFY(bar);
        QTRY_VERIFY(bar->isVisible());
        QCOMPARE(window->size(), window->minimumSize());
        auto* overflow = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
        QVERIFY(!overflow || !overflow->isVisible());
        for (QToolButton* button : bar->findChildren<QToolButton*>())
            if (button != overflow)
                QVERIFY2(button->isVisible(), qPrintable(button->objectName()));
    }

    // A screen button clicked while metering only stops the metering: the bar keeps showing
    // Metering, and the next click moves both the screen and the bar.
    void screenBarFollowsTheCurrentScreen() {
        logOn();
        QVERIFY(screenButton(0)->isChecked());
        // Metering polls inside the click that starts it; the person acts once it polls.
        bool meteringShown = false;
        QMetaObject::Connection during;
        during = connect(
            unit.get(), &sim::SimulatedUnit::commandReceived, this, [&](const QString& command) {
                if (command != QLatin1String("PCMT"))
                    return;
                disconnect(during);
                meteringShown = window->ActiveScreenTag() == 5 && screenButton(5)->isChecked();
                screenButton(1)->click();
            });
        screenButton(5)->click();
        QTRY_VERIFY(quiet() && !program().metering.Polling());
        QVERIFY(meteringShown);
        QCOMPARE(window->ActiveScreenTag(), 5);
        QVERIFY(screenButton(5)->isChecked());
        QVERIFY(!screenButton(1)->isChecked());

        screenButton(1)->click();
        QTRY_VERIFY(quiet());
        QCOMPARE(window->ActiveScreenTag(), 1);
        QVERIFY(screenButton(1)->isChecked());
        for (int n : {0, 2, 3, 4, 5})
            QVERIFY(!screenButton(n)->isChecked());
    }

    // The screen bar's button and the Screens menu open the one All Parameters window, and it
    // shows what Get Data From ZVR brought.
    void allParametersShowsWhatWasRead() {
        logOn();
        window->findChild<QToolButton*>(QStringLiteral("btnAllParameters"))->click();
        auto* view = window->findChild<AllParametersView*>();
        QVERIFY(view && view->isVisible());
        window->findChild<QAction*>(QStringLiteral("mnuAllParameters"))->trigger();
        QCOMPARE(window->findChildren<AllParametersView*>().size(), 1);

        const ParameterTableModel& table = view->table();
        const int row = table.rowOf(GroupPrt, 13);
        const auto shown = [&](int column) { return table.index(row, column).data().toString(); };
        QCOMPARE(shown(ParameterTableModel::ColValue), QStringLiteral("100"));
        unit->setValue(GroupPrt, 13, 150);
        window->findChild<QToolButton*>(QStringLiteral("btnGetFromZVR"))->click();
        QTRY_VERIFY(quiet());
        QCOMPARE(shown(ParameterTableModel::ColValue), QStringLiteral("150"));
        QCOMPARE(shown(ParameterTableModel::ColModified), ParameterTableModel::kModifiedMark);
    }
};

ZVR_REGISTER_TEST(WindowDisplayTest)
#include "window_display_test.moc"
