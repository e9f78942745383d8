// The Analysis screen: tab initialisation, entry rules, the set-point commands, the return to
// nominal, and the response plot's figures and export.

#include "journal/journal_file.h"
#include "journal/unit_journal.h"
#include "program_fixture.h"
#include "screens/analysis_screen.h"
#include "screens/response_plot.h"
#include "settings/setting_groups.h"
#include "test_registry.h"

#include <QDial>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include <cmath>
#include <memory>

using namespace zvr;

class AnalysisScreenTest : public QObject, public test::ProgramFixture {
    Q_OBJECT

    std::unique_ptr<AnalysisScreen> screen;

    void beforeProgram() override { screen.reset(); }
    void afterProgram() override {
        screen = std::make_unique<AnalysisScreen>(*program);
        screen->show();
        screen->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(screen.get()));
    }

    QString box(int index) const { return screen->txtGeneric(index)->text(); }

    void enter(int index, const QString& text) {
        // From another box, so the edit starts afresh (its value is saved on focus).
        screen->txtGeneric(12)->setFocus();
        QLineEdit* edit = screen->txtGeneric(index);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    // Logged on with the screen activated. The acquisition loop runs inside the event loop of
    // whatever waits, as it does in the program, so the test's own steps run from within it: script
    // runs after the first record, and the loop is stopped after the records afterwards.
    void duringAcquisition(const std::function<void()>& script, int recordsAfter = 1) {
        screenTag = AnalysisScreen::kTag;
        logOn();
        // The journal of this test only (the folder lives for the class).
        QFile::remove(program->journal.path());
        host.activeTag = AnalysisScreen::kTag;
        program->state.ScreenNumber = AnalysisScreen::kTag;
        screen->poll().setPeriodMs(50);
        int records = 0;
        bool ran = false;
        const QMetaObject::Connection c =
            connect(&screen->poll(), &StepResponsePoll::sampleTaken, this, [&] {
                if (++records == 1) {
                    script();
                    ran = true;
                }
                if (records > recordsAfter)
                    program->state.ScreenNumber = 0;
            });
        screen->Activate();
        QTRY_VERIFY_WITH_TIMEOUT(ran && screen->poll().LoopIndex() == -1, 20000);
        disconnect(c);
    }

private slots:
    void cleanup() {
        if (program)
            program->state.ScreenNumber = 0;
        screen.reset();
    }

    // Nominal 120 V within set 3 .. set 4: default steps of 2 % or the largest the limits allow,
    // each clamped to its limit.
    void avrTabInitialisation_data() {
        QTest::addColumn<int>("set3");
        QTest::addColumn<int>("set4");
        QTest::addColumn<QString>("increment");
        QTest::addColumn<QString>("decrement");
        QTest::addColumn<QString>("increase");
        QTest::addColumn<QString>("decrease");
        QTest::newRow("10 % each way") << 108 << 132 << "122.4"
                                       << "117.6"
                                       << "2"
                                       << "2";
        QTest::newRow("upper limit 1 % away") << 108 << 121 << "121.0"
                                              << "117.6"
                                              << "1"
                                              << "2";
        // 118.8 is clamped to the lower limit.
        QTest::newRow("lower limit 1 % away") << 119 << 132 << "122.4"
                                              << "119.0"
                                              << "2"
                                              << "1";
        // Both limits 1 % away: both steps clamped, not only the first.
        QTest::newRow("both limits 1 % away") << 119 << 121 << "121.0"
                                              << "119.0"
                                              << "1"
                                              << "1";
    }
    void avrTabInitialisation() {
        QFETCH(int, set3);
        QFETCH(int, set4);
        makeProgram();
        program->store.setValue(GroupSet, 2, 1200);
        program->store.setValue(GroupSet, 3, set3);
        program->store.setValue(GroupSet, 4, set4);
        screen->ShowScreenValues();
        QCOMPARE(box(4), QStringLiteral("120.0"));
        QTEST(box(3), "increment");
        QTEST(box(5), "decrement");
        QTEST(box(66), "increase");
        QTEST(box(67), "decrease");
        QCOMPARE(box(12), QStringLiteral("120.0"));
        auto* knob = screen->findChild<QDial*>(QStringLiteral("MeterAVR"));
        QCOMPARE(knob->minimum(), set3 * 10);
        QCOMPARE(knob->maximum(), set4 * 10);
    }

    // Typed percentages move the increment; out-of-range percentages are refused; the percent
    // boxes take digits only; a zero field current disables the FCR percent boxes.
    void percentBoxes() {
        makeProgram();
        program->store.setValue(GroupSet, 2, 1200);
        program->store.setValue(GroupSet, 3, 108);
        program->store.setValue(GroupSet, 4, 132);
        program->store.setValue(GroupSet, 6, 0);
        screen->ShowScreenValues();
        enter(66, QStringLiteral("5"));
        QCOMPARE(box(3), QStringLiteral("126.0"));
        enter(66, QStringLiteral("11"));
        QCOMPARE(box(66), QStringLiteral("5"));
        QCOMPARE(prompts.titles().last(), QStringLiteral("Input Error"));
        const int beeps = prompts.beeps;
        QTest::keyClicks(screen->txtGeneric(67), QStringLiteral("."));
        QVERIFY(prompts.beeps > beeps);
        enter(3, QStringLiteral("123.6"));
        QCOMPARE(box(66), QStringLiteral("3"));
        QVERIFY(!screen->txtGeneric(56)->isEnabled());
    }

    void checkPFRange_data() {
        QTest::addColumn<double>("pf");
        QTest::addColumn<double>("expected");
        QTest::newRow("lagging inside the band") << 0.3 << 0.6;
        QTest::newRow("leading inside the band") << -0.2 << -0.6;
        QTest::newRow("zero") << 0.0 << 0.6;
        QTest::newRow("lagging outside") << 0.9 << 0.9;
        QTest::newRow("on the lead edge") << -0.6 << -0.6;
        QTest::newRow("leading unity") << -1.0 << -1.0;
    }
    void checkPFRange() {
        QFETCH(double, pf);
        QFETCH(double, expected);
        QCOMPARE(AnalysisSetpoints::CheckPFRange(pf, -0.6, 0.6), expected);
    }

    // A typed increment or decrement PF on the wrong side of nominal, or outside 0.6 .. 1 either
    // way, is replaced by the nominal PF.
    void pfIncrementAndDecrementChecks_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("increment towards lagging") << 15 << "0.85"
                                                   << "0.850";
        QTest::newRow("increment towards leading") << 15 << "-0.95"
                                                   << "0.950";
        QTest::newRow("increment in the band") << 15 << "0.3"
                                               << "0.600";
        QTest::newRow("decrement towards leading") << 18 << "-0.9"
                                                   << "-0.900";
        QTest::newRow("decrement towards lagging") << 18 << "0.8"
                                                   << "0.950";
    }
    void pfIncrementAndDecrementChecks() {
        QFETCH(int, index);
        QFETCH(QString, typed);
        makeProgram();
        program->store.setValue(GroupSet, 14, 950); // lagging 0.95
        screen->ShowScreenValues();
        enter(index, typed);
        QTEST(box(index), "shown");
    }

    void kvarFollowsTheVarSetpoint() {
        makeProgram();
        // 120 V x sqrt 3 x 5 A x ratio 1.00 x CT 10 = 10.39 kVA; set 10 = 50 %.
        program->store.setValue(GroupSet, 10, 500);
        screen->ShowScreenValues();
        QCOMPARE(box(11), QStringLiteral("5.20"));
        enter(11, QStringLiteral("2.6"));
        QCOMPARE(box(1), QStringLiteral("25.0"));
        QCOMPARE(screen->HelpText(11),
                 QStringLiteral("VAR Setpoint in KVAR from -10.39 to 10.39 in 0.01 steps."));
    }

    void sendWithTheLinkClosedTellsAndSendsNothing() {
        makeProgram();
        screen->ShowScreenValues();
        screen->PressRibbon(AvrTab, 1);
        QCOMPARE(prompts.texts(), QStringList{AnalysisScreen::kNotAvailableMessage});
        QCOMPARE(prompts.titles(), QStringList{QStringLiteral("ZVR-100")});
        QVERIFY(screen->lastCommand().isEmpty());
    }

    // The increment ribbon sends the raised set-point, with the acquisition paused around it; the
    // step is marked on the tab's plot, and the acquisition carries on.
    void incrementRibbonSendsTheStep() {
        duringAcquisition(
            [this] {
                QCOMPARE(box(3), QStringLiteral("122.4"));
                unit->clearLog();
                screen->findChild<QPushButton*>(QStringLiteral("SSRibbon11"))->click();
                QCOMPARE(unit->commandTexts(), QStringList{QStringLiteral("EDIT SET 2=1224")});
                QCOMPARE(box(12), QStringLiteral("122.4"));
                // The pressed ribbon shows red, the others grey; pressing it again leaves its
                // palette as it is (a new palette at each record would fill the style's cache).
                const auto ribbon = [this](int i) {
                    return screen->findChild<QPushButton*>(QStringLiteral("SSRibbon1%1").arg(i));
                };
                QCOMPARE(ribbon(1)->palette().color(QPalette::Button), QColor(Qt::red));
                QCOMPARE(ribbon(2)->palette().color(QPalette::Button), QColor(211, 211, 211));
                const qint64 key = ribbon(1)->palette().cacheKey();
                screen->UpdateButton(AvrTab, 1);
                QCOMPARE(ribbon(1)->palette().cacheKey(), key);
                QVERIFY(ribbon(1)->styleSheet().isEmpty());
                // Send on the FCR tab sends its meter value too.
                enter(25, QStringLiteral("5.5"));
                screen->findChild<QPushButton*>(QStringLiteral("cmdSendFCR"))->click();
            },
            2);
        QCOMPARE(unit->commandTexts().mid(0, 2),
                 (QStringList{"EDIT SET 2=1224", "EDIT SET 6=550"}));
        QVERIFY(unit->commandTexts().mid(2).contains(QStringLiteral("PCET")));
        QCOMPARE(unit->value(GroupSet, 2), 1224);
        // Each step is in the journal: the set-point before and after.
        QList<JournalEntry> steps;
        for (const JournalEntry& e : JournalFile::read(program->journal.path()).entries)
            if (e.source == JournalSource::kSetpoint)
                steps << e;
        QCOMPARE(steps.size(), 2);
        QCOMPARE(steps[0].code, QStringLiteral("set 2"));
        QCOMPARE(steps[0].before, QStringLiteral("120.0"));
        QCOMPARE(steps[0].after, QStringLiteral("122.4"));
        QCOMPARE(steps[0].outcome, JournalEntry::kTaken);
        QCOMPARE(steps[1].code, QStringLiteral("set 6"));
        QCOMPARE(screen->log(AvrTab).steps().size(), size_t(1));
        QCOMPARE(screen->log(AvrTab).steps().front().target, 122.4);
    }

    // A step goes into the commissioning journal once it is over (here: when the next begins),
    // with its figures and the AVR gains it was made with; the step still running stays out.
    void eachStepGoesIntoTheJournalWhenOver() {
        duringAcquisition([this] {
            screen->findChild<QPushButton*>(QStringLiteral("SSRibbon11"))->click();
            screen->findChild<QPushButton*>(QStringLiteral("SSRibbon10"))->click();
        });
        QList<JournalEntry> tests;
        for (const JournalEntry& e : JournalFile::read(program->journal.path()).entries)
            if (e.kind == JournalEntry::kStepTest)
                tests << e;
        QCOMPARE(tests.size(), 1);
        QCOMPARE(tests[0].setting, QStringLiteral("AVR step to 122.4 V"));
        QVERIFY2(tests[0].detail.contains(QStringLiteral("AVR gains in force KP ")),
                 qPrintable(tests[0].detail));
    }

    // Leaving the AVR tab away from nominal asks; Yes writes the nominal back, No keeps the
    // set-point and makes it the nominal. The FCR tab never asks.
    void returnToNominal() {
        duringAcquisition([this] {
            screen->findChild<QPushButton*>(QStringLiteral("SSRibbon11"))->click();
            QCOMPARE(unit->value(GroupSet, 2), 1224);

            prompts.clear();
            prompts.answers.enqueue(MsgAnswer::Yes);
            screen->ReturnToNominal(0);
            QCOMPARE(prompts.texts(),
                     QStringList{QStringLiteral("Return to AVR Nominal Setpoint : \r\n\r\n"
                                                "Click YES to return to Nominal Setpoint : 120\r\n"
                                                "Click NO to remain at Current Setpoint :    122.4"
                                                " Volts.")});
            QCOMPARE(prompts.messages.first().buttons, MsgButtons::YesNo);
            QCOMPARE(prompts.titles().first(), QStringLiteral("ZVR-100"));
            QCOMPARE(unit->value(GroupSet, 2), 1200);
            QVERIFY(unit->commandTexts().contains(QStringLiteral("Edit set 2=1200")));
            QCOMPARE(box(12), QStringLiteral("120.0"));

            // At nominal: nothing to ask.
            prompts.clear();
            screen->ReturnToNominal(0);
            QVERIFY(prompts.messages.isEmpty());

            screen->findChild<QPushButton*>(QStringLiteral("SSRibbon12"))->click();
            QCOMPARE(unit->value(GroupSet, 2), 1176);
            unit->clearLog();
            prompts.answers.enqueue(MsgAnswer::No);
            screen->ReturnToNominal(0);
            QCOMPARE(prompts.messages.size(), 1);
            QCOMPARE(screen->setpoints().tab(AvrTab).nominal, 117.6);
            QCOMPARE(unit->value(GroupSet, 2), 1176);

            screen->poll().setTab(FcrTab);
            screen->setpoints().tab(FcrTab).current = 9;
            prompts.clear();
            screen->ReturnToNominal(0);
            QVERIFY(prompts.messages.isEmpty());
        });
    }

    // Leaving a tab away from nominal asks too; Yes presses the tab's nominal ribbon, which
    // sends the nominal; the tab left is the one asked about.
    void leavingATabOffersTheNominal() {
        duringAcquisition([this] {
            screen->findChild<QPushButton*>(QStringLiteral("SSRibbon12"))->click();
            QCOMPARE(unit->value(GroupSet, 2), 1176);
            prompts.clear();
            unit->clearLog();
            prompts.answers.enqueue(MsgAnswer::Yes);
            screen->findChild<QTabWidget*>(QStringLiteral("tabAnalysis"))->setCurrentIndex(PfTab);
            QCOMPARE(prompts.texts().size(), 1);
            QVERIFY(prompts.texts().first().endsWith(QStringLiteral("117.6 Volts.")));
            QCOMPARE(unit->commandTexts(), QStringList{QStringLiteral("EDIT SET 2=1200")});
            QCOMPARE(screen->poll().tab(), int(PfTab));
            QCOMPARE(box(12), QStringLiteral("120.0"));
        });
    }

    // Figures of a first-order response (time constant 1 s) stepped from 120 V to 122.4 V:
    // rise ln 9 s, no overshoot, settled after ln 50 s; then the CSV export.
    void plotShowsTheStepFigures() {
        makeProgram();
        StepResponseLog& log = screen->log(AvrTab);
        const auto sample = [](double t, double v) {
            StepSample s;
            s.time = t;
            s.vrms = v;
            s.ifd = 1.5;
            return s;
        };
        log.addSample(sample(-0.1, 120.0));
        log.addStep(0.0, 122.4);
        for (int k = 0; k <= 1000; ++k) {
            const double t = k * 0.01;
            log.addSample(sample(t, 120.0 + 2.4 * (1 - std::exp(-t))));
        }
        screen->plot(AvrTab)->refresh();
        // Nothing is drawn across the step's own command: the line breaks there.
        QCOMPARE(screen->plot(AvrTab)->pieces(0).size(), 2);
        QCOMPARE(screen->plot(AvrTab)->figuresText(),
                 QStringLiteral("Vrms: Rise 2.20 s  Overshoot 0.0 %  Settling 3.91 s  "
                                "Final error 0.00 V  (sample period 0.01 s)"));

        const QString path = dir.filePath(QStringLiteral("step.csv"));
        prompts.fileNames.enqueue(path);
        QVERIFY(screen->plot(AvrTab)->ExportCsv());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        QCOMPARE(lines.at(0), QStringLiteral("unit_time_s,Vrms_V,Ifd_A,VAR_k,PF,step_target_Vrms"));
        // Time counts from the test's first record, as on the plot.
        QCOMPARE(lines.at(1), QStringLiteral("0,120,1.5,,,"));
        QCOMPARE(lines.at(2), QStringLiteral("0.1,,,,,122.4"));
        QCOMPARE(lines.size(), 1 + 1 + 1 + 1001 + 1);

        // A folder that cannot be written is reported, not passed over.
        QVERIFY(!screen->plot(AvrTab)->WriteCsv(dir.filePath(QStringLiteral("no/such/x.csv"))));
        QCOMPARE(prompts.titles().last(), QStringLiteral("ZVR-100"));

        // A rejected reading and a pause of many sample periods break the line too; the
        // figures end at the pause.
        log.addSample(sample(10.01, NAN));
        log.addSample(sample(10.02, 122.4));
        log.addSample(sample(70.0, 130.0));
        log.addSample(sample(70.01, 130.0));
        screen->plot(AvrTab)->refresh();
        QCOMPARE(screen->plot(AvrTab)->pieces(0).size(), 4);
        QCOMPARE(screen->plot(AvrTab)->pieces(1).size(), 3); // Ifd was read at 10.01
        QVERIFY(screen->plot(AvrTab)->figuresText().contains(QStringLiteral("Final error 0.00 V")));
    }
};

ZVR_REGISTER_TEST(AnalysisScreenTest)
#include "analysis_screen_test.moc"
