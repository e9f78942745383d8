// Identify on the Analysis screen's Voltage tab: the machine of the simulated unit identified
// from a step taken as a person takes it (wire pacing, measurement noise, Fast capture), the
// same step exported and identified by zvr100-cli; and, when it cannot identify, what the person
// is told, and that nothing of an earlier result (overlay, Design for this machine) stays
// offered.

#include "common/time_scale.h"
#include "pid/pid_gains.h"
#include "program_fixture.h"
#include "screens/analysis_screen.h"
#include "screens/response_plot.h"
#include "settings/setting_groups.h"
#include "test_registry.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <array>
#include <cmath>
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
    // read (through the line, between records), then the step is refused as too short; or,
    // before any fitting, because the unit is under VAR or PF control.
    void stepRefused_data() {
        QTest::addColumn<int>("varPf");
        QTest::addColumn<int>("refusal");
        QTest::addColumn<QString>("text");
        QTest::newRow("too short")
            << 0 << int(IdentifyRefusal::TooFewSamples) << QStringLiteral("too few samples");
        QTest::newRow("under VAR control")
            << 2 << int(IdentifyRefusal::OtherLoop) << QStringLiteral("under VAR control");
        QTest::newRow("under PF control")
            << 1 << int(IdentifyRefusal::OtherLoop) << QStringLiteral("Switch PF control off");
    }
    void stepRefused() {
        QFETCH(int, varPf);
        QFETCH(int, refusal);
        QFETCH(QString, text);
        screenTag = AnalysisScreen::kTag;
        logOn();
        unit->setValue(GroupSys, 6, varPf);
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
        QCOMPARE(int(screen->identification()->refusal), refusal);
        QVERIFY2(prompts.texts().last().contains(text), qPrintable(prompts.texts().last()));
        QCOMPARE(shown(), prompts.texts().last());
        QVERIFY(!designOffered());
        QCOMPARE(screen->plot(0)->modelPointCount(), 0);
        // The present gains and field type were read from the unit first.
        const QStringList sent = unit->commandTexts();
        for (const QString& read : {QStringLiteral("Read cnf 3="), QStringLiteral("Read reg 4="),
                                    QStringLiteral("Read reg 8="), QStringLiteral("Read sys 6=")})
            QVERIFY2(sent.contains(read), qPrintable(sent.join(QLatin1Char('|'))));
    }
};

ZVR_REGISTER_TEST(AnalysisIdentifyTest)

// The identification table: the program's own simulated unit with its factory gains and its
// measurement noise, a 2 % step with Fast capture at the wire's own pace, through the window and
// then through zvr100-cli on the step as exported. The fit reads the machine off the records'
// times to a few milliseconds; at the suite's time scale the machine's own wake-ups would be
// tens of designed milliseconds, so this runs in real time: about two and a half minutes.
class AnalysisIdentifyTableTest : public QObject, public test::ProgramFixture {
    Q_OBJECT

    std::unique_ptr<AnalysisScreen> screen;
    double suiteScale = 1.0;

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

    // zvr100-cli identify on a file: its exit code and T'do (and Texc) lines as numbers.
    struct CliValues {
        int exitCode = -1;
        IdentifiedValue tdo;
        IdentifiedValue texc;
        QString out;
    };
    static CliValues cliIdentify(const QStringList& args) {
        QProcess process;
        process.start(QStringLiteral(ZVR100_CLI_PATH),
                      QStringList{QStringLiteral("identify")} + args);
        CliValues v;
        if (!process.waitForFinished(120000))
            return v;
        v.exitCode = process.exitCode();
        v.out = QString::fromUtf8(process.readAllStandardOutput()) +
                QString::fromLocal8Bit(process.readAllStandardError());
        static const QRegularExpression line(
            QStringLiteral(R"((T'do|Texc): ([0-9.]+) \(([0-9.]+) to ([0-9.]+)\) s)"));
        for (auto it = line.globalMatch(v.out); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            IdentifiedValue& value = m.captured(1) == QLatin1String("T'do") ? v.tdo : v.texc;
            value = {m.captured(2).toDouble(), m.captured(3).toDouble(), m.captured(4).toDouble()};
        }
        return v;
    }

private slots:
    void initTestCase() {
        suiteScale = TimeScale::factor();
        TimeScale::setFactor(std::max(suiteScale, 1.0));
    }
    void cleanupTestCase() { TimeScale::setFactor(suiteScale); }
    void cleanup() {
        if (program)
            program->state.ScreenNumber = 0;
        screen.reset();
    }

    // The program's own simulated unit, its factory gains and measurement noise, a 2 % step
    // with Fast capture at the wire's own pace: the window finds the machine, and so does the
    // command line on the step as exported.
    void identifiesTheSimulatedUnit_data() {
        QTest::addColumn<double>("tdo");
        QTest::addColumn<double>("texc");
        QTest::addColumn<bool>("exciter");
        QTest::addColumn<int>("baud");
        QTest::addColumn<QString>("gains"); // KP,KI,KD,Kg,TD as the unit holds them
        QTest::addColumn<int>("latencyMs"); // the unit's pause between measuring and answering
        // The unit's factory gains; a machine as quick as T'do 2 s would answer them within a
        // record or two, so it runs with the gains the PID window designs for it.
        const QString factory = QStringLiteral("30,60,1,1,0");
        const PidDesign quick = DesignPidGains(2.0, 0.0, FieldType::Main);
        const QString forQuick =
            QStringLiteral("%1,%2,0,1,0").arg(quick.shown.kp).arg(quick.shown.ki);
        for (const int baud : {4800, 9600}) {
            for (const double tdo : {2.0, 5.0, 9.0})
                QTest::addRow("main %g, %d", tdo, baud)
                    << tdo << 0.0 << false << baud << (tdo < 3 ? forQuick : factory) << 0;
            QTest::addRow("exciter 5, 0.5, %d", baud) << 5.0 << 0.5 << true << baud << factory << 0;
        }
        // A unit slow to answer, or a PC slow to read the answer, must not move the records:
        // they are placed from when their command went out.
        QTest::addRow("main 5, 9600, answers 40 ms late")
            << 5.0 << 0.0 << false << 9600 << factory << 40;
    }
    void identifiesTheSimulatedUnit() {
        QFETCH(double, tdo);
        QFETCH(double, texc);
        QFETCH(bool, exciter);
        QFETCH(int, baud);
        QFETCH(QString, gains);
        QFETCH(int, latencyMs);
        const QStringList gain = gains.split(QLatin1Char(','));
        sim::UnitOptions options;
        options.pacing = true;
        options.baud = baud;
        options.latencyMs = latencyMs;
        options.plant.tdo = tdo;
        options.plant.texc = texc;
        options.plant.field = exciter ? sim::FieldType::Exciter : sim::FieldType::Main;
        screenTag = AnalysisScreen::kTag;
        logOn(
            [&](sim::SimulatedUnit& u) {
                u.setValue(GroupCnf, kFieldTypeParam, exciter ? 0 : kMainFieldCode);
                u.setValue(GroupReg, 11, 2100); // the user's own gains
                const std::array<int, 5> params = {4, 5, 6, 8, 7};
                for (size_t i = 0; i < params.size(); ++i)
                    u.setValue(GroupReg, params[i],
                               qint32(std::lround(gain[qsizetype(i)].toDouble() * 100)));
            },
            options);
        host.activeTag = AnalysisScreen::kTag;
        program->state.ScreenNumber = AnalysisScreen::kTag;
        screen->findChild<QCheckBox*>(QStringLiteral("chkFastCapture"))->setChecked(true);

        // Two seconds of records, the step, then long enough for the answer to settle.
        const double settle = exciter ? 25.0 : 5.0;
        double first = -1, stepAt = -1;
        bool asked = false;
        const QMetaObject::Connection c = connect(
            &screen->poll(), &StepResponsePoll::sampleTaken, this, [&](const StepSample& s) {
                if (first < 0)
                    first = s.time;
                if (stepAt < 0 && s.time > first + 1.5) {
                    screen->findChild<QPushButton*>(QStringLiteral("SSRibbon11"))->click();
                    if (!screen->log(0).steps().empty())
                        stepAt = screen->log(0).steps().back().time;
                } else if (stepAt >= 0 && !asked && s.time > stepAt + settle) {
                    screen->findChild<QPushButton*>(QStringLiteral("cmdIdentify"))->click();
                    asked = true;
                } else if (asked && screen->identification()) {
                    program->state.ScreenNumber = 0;
                }
            });
        screen->Activate();
        QTRY_VERIFY_WITH_TIMEOUT(screen->poll().LoopIndex() == -1 && screen->identification(),
                                 60000);
        disconnect(c);
        // The step the unit took: 2 % up from 120 V.
        QCOMPARE(unit->value(GroupSet, 2), 1224);
        const StepIdentification& id = *screen->identification();
        // The same step as exported (kept in ZVR_STEP_CSV_DIR when that is set), through the
        // command line.
        const QString csv =
            QDir(qEnvironmentVariable("ZVR_STEP_CSV_DIR", dir.path()))
                .filePath(QStringLiteral("step-%1.csv")
                              .arg(QString::fromLatin1(QTest::currentDataTag())
                                       .replace(QLatin1String(", "), QLatin1String("-"))
                                       .replace(QLatin1Char(' '), QLatin1Char('-'))));
        {
            QFile file(csv);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(screen->log(0).Csv().toUtf8());
        }
        QVERIFY2(id.ok(), qPrintable(id.message + QLatin1Char(' ') + csv));
        // A T'do 2 s machine under its own gains answers within about 0.3 s: three or four
        // records on the rise, each rounded to the meter's count (a 24th of the step), so its
        // range is some 14 % either way. Every range must hold the machine; a main field's
        // value is held to 5 %, an exciter's to 15 %.
        const double tolerance = exciter ? 0.15 : 0.05;
        const auto holds = [](const IdentifiedValue& v, double truth) {
            return v.low <= truth && truth <= v.high;
        };

        const CliValues cli =
            cliIdentify({QStringLiteral("--csv"), csv, QStringLiteral("--gains"), gains,
                         QStringLiteral("--field"),
                         exciter ? QStringLiteral("exciter") : QStringLiteral("main")});
        qInfo("%s  window: T'do %.2f (%.2f to %.2f)  Texc %.2f (%.2f to %.2f)  residual %.1f %% "
              "(%d records)  |  cli: T'do %.2f (%.2f to %.2f)  Texc %.2f (%.2f to %.2f)",
              QTest::currentDataTag(), id.tdo.value, id.tdo.low, id.tdo.high, id.texc.value,
              id.texc.low, id.texc.high, id.residualPercent, id.samplesUsed, cli.tdo.value,
              cli.tdo.low, cli.tdo.high, cli.texc.value, cli.texc.low, cli.texc.high);

        QVERIFY(std::abs(id.tdo.value - tdo) <= tolerance * tdo);
        QVERIFY(holds(id.tdo, tdo));
        if (exciter)
            QVERIFY(holds(id.texc, texc));
        QVERIFY(shown().startsWith(QStringLiteral("T'do ")));
        QVERIFY(designOffered());

        QVERIFY2(cli.exitCode == 0, qPrintable(cli.out));
        QVERIFY(std::abs(cli.tdo.value - tdo) <= tolerance * tdo);
        QVERIFY(holds(cli.tdo, tdo));
        if (exciter)
            QVERIFY(holds(cli.texc, texc));
        // The export keeps the times: the command line finds what the window found.
        QVERIFY(std::abs(cli.tdo.value - id.tdo.value) <= 0.011);
    }
};

ZVR_REGISTER_TEST(AnalysisIdentifyTableTest)
#include "analysis_identify_test.moc"
