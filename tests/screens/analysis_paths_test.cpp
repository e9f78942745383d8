// The ways the step-response acquisition starts and stops in the whole program: leaving the
// Analysis screen and the Metering menu (both offering the set-point back first), the logon that
// re-shows the screen, and the restart after a settings file was opened.

#include "app/main_window.h"
#include "files/settings_file.h"
#include "link/qt_serial_port.h"
#include "screens/analysis_screen.h"
#include "screens/metering_poll.h"
#include "scripted_prompts.h"
#include "settings/setting_groups.h"
#include "sim/simulated_unit.h"
#include "test_registry.h"

#include <QAction>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>

using namespace zvr;

class AnalysisPathsTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<sim::SimulatedUnit> unit;
    QtSerialPort port;
    test::ScriptedPrompts prompts;
    std::unique_ptr<MainWindow> window;

    Program& program() { return window->program(); }
    AnalysisScreen* analysis() { return qobject_cast<AnalysisScreen*>(window->screenForm(3)); }

    // The logon as Communications > Open runs it after the forms: the port, then the whole read.
    void openLink() {
        program().link.RunSequence([this] {
            program().connection.OpenSequence(PortChoice{0, unit->devicePath()});
            program().reader.ReadAllSettings();
        });
        QVERIFY(program().linkState.isCommOpen());
    }

    // Runs script after the next record the acquisition takes (from within its loop, as a click
    // would), then waits for the loop to end, stopping it after a few more records if the script
    // did not.
    void onNextRecord(const std::function<void()>& script, const std::function<void()>& start) {
        int records = 0;
        bool ran = false;
        const QMetaObject::Connection c =
            connect(&analysis()->poll(), &StepResponsePoll::sampleTaken, this, [&] {
                if (++records == 1) {
                    script();
                    ran = true;
                } else if (records > 3) {
                    program().state.ScreenNumber = 0;
                }
            });
        start();
        QTRY_VERIFY_WITH_TIMEOUT(ran && analysis()->poll().LoopIndex() == -1, 20000);
        disconnect(c);
    }

private slots:
    void init() {
        unit = std::make_unique<sim::SimulatedUnit>();
        QString error;
        QVERIFY2(unit->start(&error), qPrintable(error));
        prompts.clear();
        window = std::make_unique<MainWindow>(port, prompts, dir.filePath(QStringLiteral("C.ini")),
                                              nullptr, MainWindow::Splash::Skip);
        window->hooks().EndProgram = [] {};
        analysis()->poll().setPeriodMs(50);
        window->show();
    }
    void cleanup() {
        if (window)
            program().state.ScreenNumber = 0;
        window.reset();
        if (port.portOpen())
            port.setPortOpen(false);
        unit.reset();
    }

    // Leaving the screen or using the Metering menu after a step asks to go back to nominal, sends
    // the nominal on Yes, and ends the acquisition.
    void leavingReturnsToNominalAndStops_data() {
        QTest::addColumn<bool>("viaMeteringMenu");
        QTest::newRow("another screen") << false;
        QTest::newRow("Metering menu") << true;
    }
    void leavingReturnsToNominalAndStops() {
        QFETCH(bool, viaMeteringMenu);
        openLink();
        onNextRecord(
            [&] {
                analysis()->findChild<QPushButton*>(QStringLiteral("SSRibbon11"))->click();
                QCOMPARE(unit->value(GroupSet, 2), 1224);
                prompts.clear();
                prompts.answers.enqueue(MsgAnswer::Yes);
                unit->clearLog();
                if (viaMeteringMenu) {
                    // Metering starts once the acquisition has ended; one record of it will do.
                    connect(
                        &program().metering, &MeteringPoll::recordDecoded, this,
                        [this] { program().state.MeteringActive = false; },
                        Qt::SingleShotConnection);
                    window->findChild<QAction*>(QStringLiteral("mnuMeteringEnable"))->trigger();
                } else
                    window->SelectScreen(0);
            },
            [&] { window->SelectScreen(3); });
        QCOMPARE(prompts.texts().size(), 1);
        QVERIFY(prompts.texts().first().startsWith(
            QStringLiteral("Return to AVR Nominal Setpoint : ")));
        QCOMPARE(unit->commandTexts().first(), QStringLiteral("Edit set 2=1200"));
        QCOMPARE(unit->value(GroupSet, 2), 1200);
        QVERIFY(!program().state.AnalysisScreenOpen);
        QVERIFY(!program().state.AnalysisMeteringActive);
        // No record is asked for once the person has left.
        QCOMPARE(unit->commandTexts().count(QStringLiteral("PCET")), 0);
        if (!viaMeteringMenu) {
            QCOMPARE(program().state.CurrentScreen, 0);
            QVERIFY(window->screenForm(3)->parentWidget()->isHidden());
        }
    }

    // The Metering menu used while the unit is still answering "PCET" waits for that answer: the
    // metering poll starts only after it, so the two replies never mix.
    void meteringMenuWaitsForTheStepRecord() {
        openLink();
        qint64 asked = -1;
        onNextRecord(
            [&] {
                // The next "PCET" takes the unit a second to answer; every other command is quick.
                unit->setCommandHook([this, slowed = false](const sim::LogEntry& e) mutable {
                    sim::Faults faults;
                    if (e.text == QStringLiteral("PCET") && !slowed) {
                        faults.extraLatencyMs = 1000;
                        slowed = true;
                    }
                    unit->setFaults(faults);
                });
                unit->clearLog();
                connect(
                    unit.get(), &sim::SimulatedUnit::commandReceived, this,
                    [&](const QString& text) {
                        if (asked >= 0 || text != QStringLiteral("PCET"))
                            return;
                        QVERIFY(program().link.LineBusy());
                        asked = unit->commandLog().last().elapsedMs;
                        connect(
                            &program().metering, &MeteringPoll::recordDecoded, this,
                            [this] { program().state.MeteringActive = false; },
                            Qt::SingleShotConnection);
                        window->findChild<QAction*>(QStringLiteral("mnuMeteringEnable"))->trigger();
                    });
            },
            [&] { window->SelectScreen(3); });
        QVERIFY(asked >= 0);
        // Metering starts once the acquisition has ended, and stops after its first record.
        QTRY_VERIFY_WITH_TIMEOUT(
            !program().link.ActivityPending() && !program().link.ActivityRunning(), 20000);
        // Nothing else goes out before the unit has answered (1 s after it was asked), and
        // metering did start after that.
        const QList<sim::LogEntry> log = unit->commandLog();
        const auto next = std::find_if(log.cbegin(), log.cend(),
                                       [&](const sim::LogEntry& e) { return e.elapsedMs > asked; });
        QVERIFY(next != log.cend());
        QVERIFY2(next->elapsedMs - asked >= 1000,
                 qPrintable(next->text + QStringLiteral(" went out during the exchange")));
        QVERIFY(std::any_of(next, log.cend(), [](const sim::LogEntry& e) {
            return e.text == QStringLiteral("PCMT");
        }));
    }

    // Leaving the program while the acquisition runs ends it with the link, quietly.
    void exitEndsTheAcquisition() {
        openLink();
        onNextRecord(
            [&] {
                prompts.clear();
                unit->clearLog();
                prompts.answers.enqueue(MsgAnswer::No); // no save before closing
                window->ExitProgram();
            },
            [&] { window->SelectScreen(3); });
        QCOMPARE(prompts.titles(), QStringList{QStringLiteral("Save to ZVR-100?")});
        QCOMPARE(unit->commandTexts().count(QStringLiteral("PCET")), 0);
    }

    // Logging on while the Analysis screen is shown starts its acquisition.
    void logonRestartsTheAcquisition() {
        window->SelectScreen(3);
        QVERIFY(analysis()->poll().LoopIndex() == -1);
        bool polled = false;
        onNextRecord([&] { polled = analysis()->poll().LoopIndex() != -1; }, [&] { openLink(); });
        QVERIFY(polled);
    }

    // File > Open on the Analysis screen starts the acquisition again once the file is on the
    // screens; elsewhere it starts nothing.
    void fileOpenRestartsTheAcquisition() {
        openLink();
        const QString file = dir.filePath(QStringLiteral("unit.DS1"));
        QVERIFY(SaveZVR100DataToFile(program().store, file));
        // The send question through the scripted prompts: No keeps the file on the screens only.
        program().files.setHooks({});
        const auto openFile = [&] {
            prompts.fileNames.enqueue(file);
            prompts.answers.enqueue(MsgAnswer::No);
            window->findChild<QAction*>(QStringLiteral("mnuFileOpen"))->trigger();
        };
        openFile();
        QCOMPARE(unit->commandTexts().count(QStringLiteral("PCET")), 0);

        onNextRecord([] {}, [&] { window->SelectScreen(3); });
        QVERIFY(analysis()->poll().LoopIndex() == -1);
        unit->clearLog();
        program().state.ScreenNumber = 3;
        onNextRecord([] {}, openFile);
        QVERIFY(unit->commandTexts().contains(QStringLiteral("PCET")));
    }
};

ZVR_REGISTER_TEST(AnalysisPathsTest)
#include "analysis_paths_test.moc"
