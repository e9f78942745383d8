// Identify on the Analysis screen's Voltage tab when it cannot identify: what the person is told,
// and that nothing of an earlier result (overlay, Design for this machine) stays offered.

#include "program_fixture.h"
#include "screens/analysis_screen.h"
#include "screens/response_plot.h"
#include "settings/setting_groups.h"
#include "test_registry.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace zvr;

class AnalysisIdentifyTest : public QObject, public test::ProgramFixture {
    Q_OBJECT

    std::unique_ptr<AnalysisScreen> screen;

    void beforeProgram() override { screen.reset(); }
    void afterProgram() override {
        screen = std::make_unique<AnalysisScreen>(*program);
        screen->show();
    }

    QString shown() const {
        return screen->findChild<QLabel*>(QStringLiteral("lblIdentified"))->text();
    }
    bool designOffered() const {
        return screen->findChild<QPushButton*>(QStringLiteral("cmdDesignForMachine"))->isEnabled();
    }

private slots:
    void cleanup() {
        if (program)
            program->state.ScreenNumber = 0;
        screen.reset();
    }

    void linkClosed() {
        makeProgram();
        screen->Identify();
        QCOMPARE(prompts.texts(), QStringList{AnalysisScreen::kNotAvailableMessage});
        QVERIFY(!screen->identification());
    }

    void noStepYet() {
        screenTag = AnalysisScreen::kTag;
        logOn();
        screen->Identify();
        QCOMPARE(prompts.texts(), QStringList{kIdentifyNoStep});
        QCOMPARE(prompts.titles(), QStringList{QStringLiteral("ZVR-100")});
        QCOMPARE(shown(), kIdentifyNoStep);
        QVERIFY(!designOffered());
        // Nothing was asked of the unit for a step that is not there.
        QVERIFY(unit->commandTexts().isEmpty());
    }

    // A step followed by a second of records at the designed one-a-second rate: the gains are
    // read (through the line, between records), then the step is refused as too short.
    void stepTooShort() {
        screenTag = AnalysisScreen::kTag;
        logOn();
        host.activeTag = AnalysisScreen::kTag;
        program->state.ScreenNumber = AnalysisScreen::kTag;
        screen->poll().setPeriodMs(50);
        int records = 0;
        const QMetaObject::Connection c =
            connect(&screen->poll(), &StepResponsePoll::sampleTaken, this, [&] {
                if (++records == 2)
                    screen->findChild<QPushButton*>(QStringLiteral("SSRibbon11"))->click();
                if (records == 4)
                    screen->findChild<QPushButton*>(QStringLiteral("cmdIdentify"))->click();
                if (records > 5)
                    program->state.ScreenNumber = 0;
            });
        screen->Activate();
        QTRY_VERIFY_WITH_TIMEOUT(screen->poll().LoopIndex() == -1 && screen->identification(),
                                 20000);
        disconnect(c);
        QCOMPARE(screen->identification()->refusal, IdentifyRefusal::TooFewSamples);
        QVERIFY(prompts.texts().last().contains(QStringLiteral("too few samples")));
        QCOMPARE(shown(), prompts.texts().last());
        QVERIFY(!designOffered());
        QCOMPARE(screen->plot(0)->modelPointCount(), 0);
        // The present gains and field type were read from the unit first.
        const QStringList sent = unit->commandTexts();
        for (const QString& read : {QStringLiteral("Read cnf 3="), QStringLiteral("Read reg 4="),
                                    QStringLiteral("Read reg 8=")})
            QVERIFY2(sent.contains(read), qPrintable(sent.join(QLatin1Char('|'))));
    }
};

ZVR_REGISTER_TEST(AnalysisIdentifyTest)
#include "analysis_identify_test.moc"
