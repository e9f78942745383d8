// Tuning from a step test through the whole window against the simulated unit: a machine whose
// T'do is 7 s runs with gains designed for 3 s; a step, Identify, Design for this machine, the
// gains sent with the person's Yes, and a second step that answers as the new design predicts.
// The plant and the acquisition's clock run on the same designed time: some fifteen seconds of
// it, in real time (see kTimeScale).

#include "app/main_window.h"
#include "common/time_scale.h"
#include "link/qt_serial_port.h"
#include "pid/pid_form.h"
#include "pid/pid_gains.h"
#include "pid/pid_prediction.h"
#include "pid/prediction_chart.h"
#include "screens/analysis_screen.h"
#include "screens/control_gains_screen.h"
#include "screens/response_plot.h"
#include "scripted_prompts.h"
#include "settings/setting_groups.h"
#include "sim/simulated_unit.h"
#include "test_registry.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

using namespace zvr;

namespace {

constexpr double kTrueTdo = 7.0;
constexpr double kDesignedTdo = 3.0;
// Seconds of records kept after each step: the gains for 3 s settle a 7 s machine in about 3 s.
constexpr double kRecordSeconds = 6.0;
// A 5 % step: 60 counts of the meter, so its 2 % settling band is wider than one count.
constexpr double kStepPercent = 5.0;
// The time constants are read off the records' time stamps, taken as each reply is handled: a
// busy machine's late wake-ups would become tenths of a designed second at the suite's scale,
// and under the sanitizers beside another test program they left as few as three records on the
// rise. In designed time they stay a small part of T'do.
constexpr double kTimeScale = 1.0;

qint32 hundredths(double v) {
    return static_cast<qint32>(std::lround(v * 100.0));
}

} // namespace

class StepTuningWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<sim::SimulatedUnit> unit;
    QtSerialPort port;
    test::ScriptedPrompts prompts;
    std::unique_ptr<MainWindow> window;

    Program& program() { return window->program(); }
    AnalysisScreen* analysis() { return qobject_cast<AnalysisScreen*>(window->screenForm(3)); }
    QPushButton* button(const QString& name) { return window->findChild<QPushButton*>(name); }

    // Runs the acquisition from the Analysis screen; `onRecord` sees every record (from within
    // the loop, where a click lands) and returns false once the loop may end.
    void acquire(const std::function<bool(const StepSample&)>& onRecord) {
        bool done = false;
        const QMetaObject::Connection c = connect(
            &analysis()->poll(), &StepResponsePoll::sampleTaken, this, [&](const StepSample& s) {
                if (!done && !onRecord(s))
                    done = true;
            });
        window->SelectScreen(3);
        QTRY_VERIFY_WITH_TIMEOUT(done && analysis()->poll().LoopIndex() == -1, 60000);
        disconnect(c);
    }

    double suiteScale = 1.0;

private slots:
    void initTestCase() {
        suiteScale = TimeScale::factor();
        TimeScale::setFactor(std::max(suiteScale, kTimeScale));
    }
    void cleanupTestCase() { TimeScale::setFactor(suiteScale); }

    void init() {
        // At the wire's own pace, as a unit answers: the fit places the step and the records by
        // the time their characters take on the wire.
        sim::UnitOptions options;
        options.pacing = true;
        options.baud = 9600;
        unit = std::make_unique<sim::SimulatedUnit>(options);
        unit->setPlant(kTrueTdo, 0.0, sim::FieldType::Main);
        const PidDesign old = DesignPidGains(kDesignedTdo, 0.0, FieldType::Main);
        unit->setValue(GroupCnf, kFieldTypeParam, kMainFieldCode);
        unit->setValue(GroupReg, 11, 2100); // the user's own gains
        unit->setValue(GroupReg, 4, hundredths(old.shown.kp));
        unit->setValue(GroupReg, 5, hundredths(old.shown.ki));
        unit->setValue(GroupReg, 6, 0);
        unit->setValue(GroupReg, 7, 0);
        unit->setValue(GroupReg, 8, 100);
        QString error;
        QVERIFY2(unit->start(&error), qPrintable(error));
        prompts.clear();
        window = std::make_unique<MainWindow>(port, prompts, dir.filePath(QStringLiteral("C.ini")),
                                              nullptr, MainWindow::Splash::Skip);
        window->hooks().EndProgram = [] {};
        analysis()->poll().setPeriodMs(100);
        window->show();
        program().link.RunSequence([this] {
            program().connection.OpenSequence(PortChoice{0, unit->devicePath()});
            program().reader.ReadAllSettings();
        });
        QVERIFY(program().linkState.isCommOpen());
    }
    void cleanup() {
        if (window)
            program().state.ScreenNumber = 0;
        window.reset();
        if (port.portOpen())
            port.setPortOpen(false);
        unit.reset();
    }

    void stepIdentifyDesignSendStepAgain() {
        StepResponseLog& log = analysis()->log(0);
        double designedKp = 0, designedKi = 0;
        double predictedOvershoot = 0, predictedSettling = 0;
        window->hooks().ShowPidFormForMachine = [&](double tdo, double texc,
                                                    const std::vector<QPointF>& measured) {
            PidForm form(program(), qobject_cast<ControlGainsScreen*>(window->screenForm(2)),
                         window.get(), dir.filePath(QStringLiteral("PIDList.dat")));
            form.UseMachine(tdo, texc, measured);
            // The window shows the measured answer beside the prediction for the new gains.
            QVERIFY(form.predictionChart()->measuredPointCount() > 10);
            QVERIFY(form.predictionChart()->figuresText().contains(
                QStringLiteral("Measured with the present gains")));
            // The gains and T'do as the window shows them.
            const auto box = [&form](const QString& name) {
                return form.findChild<QWidget*>(name)->property("currentText").toString();
            };
            const auto gain = [&form](int i) {
                return form.findChild<QLineEdit*>(QStringLiteral("txtGainPID%1").arg(i))
                    ->text()
                    .toDouble();
            };
            designedKp = gain(0);
            designedKi = gain(1);
            const double shownTdo = box(QStringLiteral("cboGenTimeConst")).toDouble();
            QVERIFY(std::abs(shownTdo - tdo) < 0.006);
            const PredictedResponse p = PredictStepResponse(
                {shownTdo, 0.0, FieldType::Main}, {designedKp, designedKi, 0.0, 1.0}, kStepPercent);
            // Judged as the records are: read by the unit's meter, in counts of 0.1 V.
            std::vector<QPointF> read;
            for (const QPointF& q : p.samples)
                read.emplace_back(q.x(), std::round(q.y() * 1.2 * 10.0) / 10.0);
            const StepFigures f = ComputeStepFigures(read, 0.0, 120.0, 120.0 + 1.2 * kStepPercent,
                                                     ReadingResolution(read));
            predictedOvershoot = f.overshootPercent;
            predictedSettling = f.settlingTime;
            // Not into the PID list; Yes to sending.
            prompts.answers.enqueue(MsgAnswer::No);
            prompts.answers.enqueue(MsgAnswer::Yes);
            form.findChild<QPushButton*>(QStringLiteral("cmdUpdateGain"))->click();
        };

        double stepTime = -1;
        // The screen starts each visit with 2 % steps.
        const auto stepUp = [&] {
            analysis()->txtGeneric(66)->setText(QString::number(kStepPercent));
            analysis()->ProcessPercentChange(66);
            button(QStringLiteral("SSRibbon11"))->click();
            stepTime = log.steps().back().time;
        };

        // The first step, with the gains designed for 3 s.
        bool identifyAsked = false;
        acquire([&](const StepSample& s) {
            if (stepTime < 0) {
                stepUp();
            } else if (s.time > stepTime + kRecordSeconds && !identifyAsked) {
                button(QStringLiteral("cmdIdentify"))->click();
                identifyAsked = true;
            } else if (identifyAsked && analysis()->identification()) {
                if (!analysis()->identification()->ok()) {
                    program().state.ScreenNumber = 0;
                    return false;
                }
                // The README's picture of the overlay (and the step as exported), when asked for.
                const QString shot = qEnvironmentVariable("ZVR_DOC_SCREENSHOT");
                if (!shot.isEmpty()) {
                    window->grab().save(shot);
                    analysis()->plot(0)->WriteCsv(shot + QStringLiteral(".csv"));
                }
                prompts.answers.enqueue(MsgAnswer::Yes); // back to nominal on leaving
                button(QStringLiteral("cmdDesignForMachine"))->click();
                return false;
            }
            return true;
        });
        QVERIFY(analysis()->identification());
        QVERIFY2(analysis()->identification()->ok(),
                 qPrintable(analysis()->identification()->message));
        const size_t firstStep = log.steps().size() - 2; // then the return to nominal
        const StepFigures first = log.Figures(firstStep);
        QCOMPARE(log.steps()[firstStep].target, 126.0);
        QVERIFY(first.valid);
        const StepIdentification& id = *analysis()->identification();
        QVERIFY(std::abs(id.tdo.value - kTrueTdo) < 0.15 * kTrueTdo);
        QVERIFY(analysis()->plot(0)->modelPointCount() > 10);
        // The overlay is drawn on the plot's own time axis, over the step it was fitted to.
        const QList<QPointF> model = analysis()->plot(0)->modelShown();
        const double stepOnPlot = log.steps()[firstStep].time - analysis()->plot(0)->timeOrigin();
        QVERIFY2(model.front().x() <= stepOnPlot && model.back().x() > stepOnPlot &&
                     model.front().x() >= -1.0,
                 qPrintable(QStringLiteral("model %1..%2, step at %3")
                                .arg(model.front().x())
                                .arg(model.back().x())
                                .arg(stepOnPlot)));
        QVERIFY(analysis()
                    ->findChild<QLabel*>(QStringLiteral("lblIdentified"))
                    ->text()
                    .startsWith(QStringLiteral("T'do ")));

        // The new gains reached the unit, and only after the Yes.
        QVERIFY(designedKp > 0);
        QCOMPARE(program().state.CurrentScreen, 2);
        QCOMPARE(unit->value(GroupReg, 4), hundredths(designedKp));
        QCOMPARE(unit->value(GroupReg, 5), hundredths(designedKi));

        // The second step, with the new gains, after the return to nominal has settled.
        stepTime = -1;
        double start = -1;
        acquire([&](const StepSample& s) {
            if (start < 0)
                start = s.time;
            if (stepTime < 0 && s.time > start + 3.0) {
                stepUp();
            } else if (stepTime >= 0 && s.time > stepTime + kRecordSeconds) {
                program().state.ScreenNumber = 0;
                return false;
            }
            return true;
        });
        const StepFigures second = log.Figures(log.steps().size() - 1);

        // The record: the Voltage tab's last step with the gains in force and the machine.
        const std::vector<StepTestEntry> record = window->StepTestsForReport();
        QCOMPARE(record.size(), size_t(1));
        QCOMPARE(record[0].title, QStringLiteral("Voltage Step Response"));
        QVERIFY2(record[0].figures.startsWith(QStringLiteral("Vrms: ")) &&
                     record[0].figures.contains(QStringLiteral("Overshoot ")),
                 qPrintable(record[0].figures));
        // Identified on the first step; the second ran with the gains sent since.
        QVERIFY(record[0].identified.startsWith(QStringLiteral("T'do ")));
        QVERIFY(record[0].identified.endsWith(QStringLiteral("(from an earlier step, with the "
                                                             "gains then in force)")));
        QVERIFY(record[0].gains.startsWith(QStringLiteral("KP %1  KI %2  ")
                                               .arg(designedKp, 0, 'f', 2)
                                               .arg(designedKi, 0, 'f', 2)));
        QVERIFY(!record[0].plot.isNull());
        QCOMPARE(log.steps().back().target, 126.0);
        qInfo("identified T'do %.2f s (%.2f to %.2f), residual %.2f %%", id.tdo.value, id.tdo.low,
              id.tdo.high, id.residualPercent);
        qInfo("predicted: overshoot %.1f %%, settling %.2f s", predictedOvershoot,
              predictedSettling);
        qInfo("first step (gains for 3 s): overshoot %.1f %%, settling %.2f s",
              first.overshootPercent, first.settlingTime);
        qInfo("second step (designed gains): overshoot %.1f %%, settling %.2f s",
              second.overshootPercent, second.settlingTime);
        QVERIFY(std::abs(second.overshootPercent - predictedOvershoot) <
                std::abs(first.overshootPercent - predictedOvershoot));
        // Settling: the gains for 3 s already settle this machine about as fast as the design
        // (their fault is the overshoot), so the first step is no yardstick there; the second
        // must land on the prediction, to within two records and the meter's count.
        QVERIFY(std::abs(second.settlingTime - predictedSettling) <
                std::max(0.2 * predictedSettling, 0.2));
    }
};

ZVR_REGISTER_TEST(StepTuningWindowTest)
#include "step_tuning_window_test.moc"
