// The predicted step response against the closed loop's poles: the integrated response must be
// the sum of the modes the characteristic polynomial's roots give, and the gains shown must
// regulate the model plant without error.

#include "pid/pid_gains.h"
#include "pid/pid_prediction.h"

#include "test_registry.h"

#include <QTest>

#include <cmath>

using namespace zvr;

Q_DECLARE_METATYPE(zvr::FieldType)

namespace {

using Cx = std::complex<double>;

Polynomial derivative(const Polynomial& a) {
    Polynomial d;
    for (size_t i = 1; i < a.size(); ++i)
        d.push_back(a[i] * static_cast<double>(i));
    return d;
}

// Step response of N/D by partial fractions over D's (simple) roots:
// y(t) = step (N(0)/D(0) + sum N(p) / (p D'(p)) e^(p t)).
double fromPoles(const ClosedLoop& loop, const std::vector<Cx>& poles, double step, double t) {
    Cx y = Evaluate(loop.numerator, 0.0) / Evaluate(loop.characteristic, 0.0);
    const Polynomial dD = derivative(loop.characteristic);
    for (const Cx& p : poles)
        y += Evaluate(loop.numerator, p) / (p * Evaluate(dD, p)) * std::exp(p * t);
    return step * y.real();
}

} // namespace

class PidPredictionTest : public QObject {
    Q_OBJECT
private slots:
    void responseIsTheSumOfItsModes_data();
    void responseIsTheSumOfItsModes();
    void gainsThatDoNotSettle();
};

void PidPredictionTest::responseIsTheSumOfItsModes_data() {
    QTest::addColumn<double>("tdo");
    QTest::addColumn<double>("texc");
    QTest::addColumn<FieldType>("field");
    QTest::newRow("exciter 5") << 5.0 << 5.0 / 6 << FieldType::Exciter;
    QTest::newRow("main 5") << 5.0 << 0.0 << FieldType::Main;
    // Fastest plant offered: the exciter pole is far out, the RK4 step must follow it.
    QTest::newRow("exciter 1, 0.03") << 1.0 << 0.03 << FieldType::Exciter;
    QTest::newRow("exciter 15, 3.00") << 15.0 << 3.0 << FieldType::Exciter;
    QTest::newRow("main 15") << 15.0 << 0.0 << FieldType::Main;
}

void PidPredictionTest::responseIsTheSumOfItsModes() {
    QFETCH(double, tdo);
    QFETCH(double, texc);
    QFETCH(FieldType, field);
    const PidDesign d = DesignPidGains(tdo, texc, field);
    QVERIFY(d.ok);
    // The gains as shown and sent, not the unrounded ones.
    const PidPlant plant{tdo, d.texc, field};
    const PidLoopGains gains{d.shown.kp, d.shown.ki, d.shown.kd, d.kg};
    const PredictedResponse r = PredictStepResponse(plant, gains, 2.0, 0.01);
    QVERIFY(r.settles);
    QCOMPARE(r.samples.front(), QPointF(0.0, 100.0));

    const ClosedLoop loop = ClosedLoopOf(plant, gains);
    double worst = 0.0;
    for (const QPointF& s : r.samples) {
        if (s.x() > 0)
            worst = std::max(worst, std::abs(s.y() - 100.0 - fromPoles(loop, r.poles, 2.0, s.x())));
    }
    QVERIFY2(worst < 1e-6, qPrintable(QString::number(worst)));

    // Integral action: no error left, and the figures were taken from a settled response.
    QVERIFY(r.figures.valid);
    QVERIFY(r.figures.settled);
    QVERIFY2(std::abs(r.figures.finalError) < 1e-4,
             qPrintable(QString::number(r.figures.finalError)));
    QVERIFY(r.figures.settlingTime < r.samples.back().x() / 2);
    QCOMPARE(r.figures.samplePeriod, 0.01);
}

void PidPredictionTest::gainsThatDoNotSettle() {
    // KP below -1 turns the main field's loop around; no integral term leaves a pole at 0.
    const PredictedResponse unstable =
        PredictStepResponse({5.0, 0.0, FieldType::Main}, {-3.0, 10.0, 0.0, 1.0});
    QVERIFY(!unstable.settles);
    QVERIFY(unstable.samples.empty());
    QVERIFY(!unstable.figures.valid);
    QVERIFY(!PredictStepResponse({5.0, 0.5, FieldType::Exciter}, {10.0, 0.0, 2.0, 1.0}).settles);
    QVERIFY(!PredictStepResponse({0.0, 0.0, FieldType::Main}, {0.0, 0.0, 0.0, 0.0}).settles);
}

ZVR_REGISTER_TEST(PidPredictionTest)
#include "pid_prediction_test.moc"
