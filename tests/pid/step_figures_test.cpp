#include "pid/step_figures.h"

#include "test_registry.h"

#include <QTest>

#include <cmath>

using namespace zvr;

namespace {

using Samples = std::vector<QPointF>;

// y(t) sampled every dt from the step at t = 1 s for `span` seconds.
template <typename F> Samples sampled(F y, double dt, double span) {
    Samples s{{0.5, y(-0.5)}};
    for (double t = 0.0; t <= span + 1e-9; t += dt)
        s.emplace_back(1.0 + t, y(t));
    return s;
}

} // namespace

class StepFiguresTest : public QObject {
    Q_OBJECT
private slots:
    void firstOrderResponse();
    void underdampedSecondOrder();
    void pausesInBackToBackRecords();
    void stepDownAndOffset();
    void bandNeverFinerThanTheReadings();
    void degenerateInputs();
};

// 100 -> 102 with tau = 1 s: rise 10-90 % = tau ln 9, settling (2 %) = tau ln 50, no overshoot.
void StepFiguresTest::firstOrderResponse() {
    const auto y = [](double t) { return t < 0 ? 100.0 : 100.0 + 2.0 * (1 - std::exp(-t)); };
    const StepFigures f = ComputeStepFigures(sampled(y, 0.01, 20.0), 1.0, 100.0, 102.0);
    QVERIFY(f.valid);
    QVERIFY(f.settled);
    QCOMPARE(std::round(f.riseTime * 100) / 100, std::round(std::log(9.0) * 100) / 100);
    QVERIFY(std::abs(f.settlingTime - std::log(50.0)) < 0.02);
    QVERIFY(f.overshootPercent < 0.01);
    QVERIFY(std::abs(f.finalError) < 1e-3);
    QVERIFY(std::abs(f.samplePeriod - 0.01) < 1e-9);
}

// zeta = 0.5, wn = 1: overshoot exp(-pi zeta / sqrt(1 - zeta^2)) = 16.3 %.
void StepFiguresTest::underdampedSecondOrder() {
    const double z = 0.5;
    const double wd = std::sqrt(1 - z * z);
    const auto y = [&](double t) {
        if (t < 0)
            return 0.0;
        return 1 - std::exp(-z * t) * (std::cos(wd * t) + z / wd * std::sin(wd * t));
    };
    const StepFigures f = ComputeStepFigures(sampled(y, 0.005, 40.0), 1.0, 0.0, 1.0);
    QVERIFY(f.valid);
    QVERIFY(std::abs(f.overshootPercent - 16.30) < 0.05);
    // Last exit from the 2 % band of this response is at about 8.1 s.
    QVERIFY(f.settlingTime > 7.0 && f.settlingTime < 8.5);
}

// Records back to back (every 5 ms) with the pauses a fast capture has now and then (the status
// word, a redraw, a click: 0.3 s here) are still one answer: its figures are the whole one's.
void StepFiguresTest::pausesInBackToBackRecords() {
    const double z = 0.5;
    const double wd = std::sqrt(1 - z * z);
    const auto y = [&](double t) {
        if (t < 0)
            return 0.0;
        return 1 - std::exp(-z * t) * (std::cos(wd * t) + z / wd * std::sin(wd * t));
    };
    Samples s = sampled(y, 0.005, 40.0);
    std::erase_if(s, [](const QPointF& p) { return p.x() > 2.0 && p.x() < 2.3; });
    const StepFigures f = ComputeStepFigures(s, 1.0, 0.0, 1.0);
    QVERIFY(f.valid);
    QVERIFY(std::abs(f.overshootPercent - 16.30) < 0.05);
    QVERIFY(f.settlingTime > 7.0 && f.settlingTime < 8.5);
}

// A step down that ends short of its target: the figures follow the change actually reached and
// the final error keeps its sign.
void StepFiguresTest::stepDownAndOffset() {
    const auto y = [](double t) { return t < 0 ? 50.0 : 50.0 - 9.0 * (1 - std::exp(-t / 2)); };
    const StepFigures f = ComputeStepFigures(sampled(y, 0.1, 60.0), 1.0, 50.0, 40.0);
    QVERIFY(f.valid);
    QVERIFY(std::abs(f.finalValue - 41.0) < 1e-3);
    QVERIFY(std::abs(f.finalError - (-1.0)) < 1e-3);
    QVERIFY(std::abs(f.riseTime - 2 * std::log(9.0)) < 0.1);
}

// 120 V -> 122.4 V read in tenths of a volt: 2 % of the step is 0.048 V, finer than one count,
// so a reading that ends flickering between two counts still settles.
void StepFiguresTest::bandNeverFinerThanTheReadings() {
    int n = 0;
    const auto y = [&n](double t) {
        const double exact = t < 0 ? 120.0 : 120.0 + 2.4 * (1 - std::exp(-t / 0.3));
        // Settled, the last count flickers: 122.4, 122.5, 122.4, ...
        return std::round(exact * 10) / 10 + (t > 3 && n++ % 2 ? 0.1 : 0.0);
    };
    const Samples s = sampled(y, 0.2, 20.0);
    QVERIFY(std::abs(ReadingResolution(s) - 0.1) < 1e-9);
    QVERIFY(!ComputeStepFigures(s, 1.0, 120.0, 122.4).settled);
    const StepFigures f = ComputeStepFigures(s, 1.0, 120.0, 122.4, ReadingResolution(s));
    QVERIFY(f.valid);
    QVERIFY(f.settled);
    QVERIFY(f.settlingTime > 0.5 && f.settlingTime < 2.0);
    QCOMPARE(ReadingResolution({{0, 1}, {1, 1}}), 0.0);

    // A reading one count off a final value of whole counts is inside the band too, whichever
    // way the decimal counts and their mean come out in binary.
    Samples late{{0.8, 118.0}, {1.0, 119.5}, {1.2, 119.9}};
    for (int i = 0; i < 30; ++i)
        late.emplace_back(1.4 + 0.2 * i, i == 20 ? 120.2 : 120.1);
    const StepFigures g = ComputeStepFigures(late, 1.0, 118.0, 120.1, ReadingResolution(late));
    QVERIFY(g.settled);
    QVERIFY2(std::abs(g.settlingTime - 0.4) < 1e-9, qPrintable(QString::number(g.settlingTime)));
}

void StepFiguresTest::degenerateInputs() {
    QVERIFY(!ComputeStepFigures({}, 0.0, 0.0, 1.0).valid);
    QVERIFY(!ComputeStepFigures({{0, 1}, {1, 1}}, 0.0, 0.0, 1.0).valid);
    const Samples flat{{0, 5}, {1, 5}, {2, 5}, {3, 5}};
    const StepFigures f = ComputeStepFigures(flat, 0.0, 5.0, 6.0);
    QVERIFY(!f.valid);
    QCOMPARE(f.finalError, 1.0);
}

ZVR_REGISTER_TEST(StepFiguresTest)
#include "step_figures_test.moc"
