// The step figures as the Analysis screen shows them, from recorded step responses: only one
// step's own uninterrupted, measured records count, and what the sampling cannot resolve is not
// shown as a number.

#include "screens/response_plot.h"
#include "screens/step_response_log.h"
#include "scripted_prompts.h"
#include "test_registry.h"

#include <QLineSeries>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <functional>

using namespace zvr;

namespace {

struct Record {
    double time;
    double vrms; // NaN: a reading the display rejected or the spike filter replaced
};
using Records = QList<Record>;

// Vrms stepping from 120 V to 122.4 V at t = 0 with time constant tau, read in tenths of a volt
// every dt seconds over [from, to].
Records firstOrder(double tau, double dt, double from, double to) {
    Records out;
    const int n = int(std::lround((to - from) / dt));
    for (int k = 0; k <= n; ++k) {
        const double t = from + k * dt;
        const double exact = t < 0 ? 120.0 : 120.0 + 2.4 * (1 - std::exp(-t / tau));
        out.append({t, std::round(exact * 10) / 10});
    }
    return out;
}

StepResponseLog logOf(const Records& records) {
    StepResponseLog log(0);
    bool stepped = false;
    for (const Record& r : records) {
        if (!stepped && r.time >= 0) {
            log.addStep(0.0, 122.4);
            stepped = true;
        }
        StepSample s;
        s.time = r.time;
        s.vrms = r.vrms;
        s.ifd = 1.5;
        log.addSample(s);
    }
    return log;
}

} // namespace

Q_DECLARE_METATYPE(Records)

class StepResponseLogTest : public QObject {
    Q_OBJECT

private slots:
    void recordedSteps_data() {
        QTest::addColumn<Records>("records");
        QTest::addColumn<QString>("text");        // the whole text, or its start when ending in "*"
        QTest::addColumn<double>("rise");         // s, -1: not checked
        QTest::addColumn<double>("samplePeriod"); // s, -1: not checked

        // Fast capture, tau 1 s: rise about ln 9 tau = 2.2 s (2.14 s between readings in tenths
        // of a volt); settled within one count (0.1 V) of the final value after 2.8 s.
        const Records clean = firstOrder(1.0, 0.1, -1.0, 12.0);
        QTest::newRow("clean step") << clean
                                    << "Rise 2.14 s  Overshoot 0.0 %  Settling 2.80 s  Final error "
                                       "0.00 V  (sample period 0.10 s)"
                                    << 2.2 << 0.1;

        // The screen was left 3 s after the step and opened again a minute later at another
        // level: the figures end with the first run, the sample period stays the real one.
        Records gap = firstOrder(1.0, 0.1, -1.0, 8.0);
        for (int k = 0; k <= 70; ++k)
            gap.append({68.0 + k * 0.1, 130.0});
        QTest::newRow("gap inside the step") << gap
                                             << "Rise 2.14 s  Overshoot 0.0 %  Settling 2.80 s  "
                                                "Final error 0.00 V  (sample period 0.10 s)"
                                             << 2.2 << 0.1;

        // A reading the display rejected (a wild value) is not a measurement: it neither moves
        // the figures nor counts as the peak.
        Records rejected = clean;
        rejected[15].vrms = NAN;
        rejected[40].vrms = NAN;
        QTest::newRow("rejected values") << rejected
                                         << "Rise 2.14 s  Overshoot 0.0 %  Settling 2.80 s  Final "
                                            "error 0.00 V  (sample period 0.10 s)"
                                         << 2.2 << -1.0;

        // Once a second, a response with tau 0.2 s is complete at the first record: its rise
        // cannot be told from the records.
        QTest::newRow("step too fast for the sampling")
            << firstOrder(0.2, 1.0, -3.0, 20.0)
            << "Vrms: rise < 2 samples: use fast capture  Overshoot 0.0 %*" << -1.0 << 1.0;

        // The unit did not follow: there is no response to measure.
        Records steady;
        for (int t = -3; t <= 20; ++t)
            steady.append({double(t), 120.0});
        QTest::newRow("steady signal")
            << steady << "Vrms: No figures: Vrms did not move." << -1.0 << -1.0;

        // The last record before the step is from before the screen was left: where the step
        // started from is not known.
        Records stale = firstOrder(1.0, 0.1, 0.0, 12.0);
        stale.prepend({-300.0, 120.0});
        QTest::newRow("record before the step is stale")
            << stale << "Vrms: No figures: the records around the step were interrupted." << -1.0
            << -1.0;

        QTest::newRow("too few records yet")
            << firstOrder(1.0, 0.1, -1.0, 0.1) << "Vrms: No response to the step yet." << -1.0
            << -1.0;
    }

    void recordedSteps() {
        QFETCH(Records, records);
        QFETCH(QString, text);
        QFETCH(double, rise);
        QFETCH(double, samplePeriod);
        const StepResponseLog log = logOf(records);
        const QString shown = QStringLiteral("Vrms: ") + log.FiguresText(0);
        const QString expected =
            text.startsWith(QLatin1String("Vrms: ")) ? text : QStringLiteral("Vrms: ") + text;
        if (expected.endsWith(QLatin1Char('*')) || expected.contains(QLatin1Char('*'))) {
            const QStringList parts = expected.split(QLatin1Char('*'));
            QVERIFY2(shown.startsWith(parts.first()), qPrintable(shown));
            QVERIFY2(shown.endsWith(parts.last()), qPrintable(shown));
        } else {
            QCOMPARE(shown, expected);
        }
        const StepFigures f = log.Figures(0);
        if (rise >= 0)
            QVERIFY2(std::abs(f.riseTime - rise) < 0.1, qPrintable(QString::number(f.riseTime)));
        if (samplePeriod >= 0)
            QVERIFY2(std::abs(f.samplePeriod - samplePeriod) < 1e-6,
                     qPrintable(QString::number(f.samplePeriod)));
        // Whatever the records, the final value is one the regulated quantity really had after
        // the step, never the other side of a gap.
        if (f.valid)
            QVERIFY2(std::abs(f.finalValue - 122.4) < 0.11,
                     qPrintable(QString::number(f.finalValue)));
    }

    // With fast capture on, the advice to use it is not given again.
    void fastCaptureAdviceOnlyWhenOff() {
        const StepResponseLog log = logOf(firstOrder(0.01, 0.1, -1.0, 5.0));
        QVERIFY(log.FiguresText(0).startsWith(QLatin1String("rise < 2 samples: use fast capture")));
        QVERIFY(log.FiguresText(0, QLatin1Char('.'), true)
                    .startsWith(QLatin1String("rise < 2 samples  ")));
    }

    // A full log of fast capture is drawn with a few thousand points, not a copy of every record:
    // the line still starts and ends where the records do and keeps a one-record spike and dip.
    // It breaks where a hole can be seen (a minute without records), not at each step of a test
    // that steps every minute (a pause far narrower than the line at this scale). Clear empties
    // the log and the plot.
    void longCaptureDrawnWithBoundedPoints() {
        StepResponseLog log(0);
        for (int m = 0; m < 25; ++m)
            log.addStep(10.0 + 60.0 * m + (m >= 12 ? 60.0 : 0.0), m % 2 ? 120.0 : 125.0);
        for (size_t k = 0; k < StepResponseLog::kMaxSamples; ++k) {
            StepSample s;
            // 25 records a second, with a minute's hole in the middle.
            s.time = double(k) * 0.04 + (k >= 18000 ? 60.0 : 0.0);
            // Each step's command leaves a short pause in the records.
            if (k % 1500 == 251)
                continue;
            s.vrms = k == 17500 ? 131.7 : k == 25000 ? 108.2 : 120.0 + 0.1 * double(k % 7);
            s.ifd = 1.5;
            s.var = 10.0;
            s.pf = 0.9;
            log.addSample(s);
        }
        test::ScriptedPrompts prompts;
        ResponsePlot plot(log, prompts);
        const QList<QLineSeries*> pieces = plot.pieces(0);
        QCOMPARE(pieces.size(), 2); // broken at the hole only
        qsizetype drawn = 0;
        double lo = INFINITY;
        double hi = -INFINITY;
        for (const QLineSeries* piece : pieces) {
            drawn += piece->count();
            for (const QPointF& p : piece->points()) {
                lo = std::min(lo, p.y());
                hi = std::max(hi, p.y());
            }
        }
        QVERIFY2(drawn <= ResponsePlot::kMaxDrawnPoints + 8 &&
                     drawn > ResponsePlot::kMaxDrawnPoints / 4,
                 qPrintable(QString::number(drawn)));
        QCOMPARE(lo, 108.2);
        QCOMPARE(hi, 131.7);
        QCOMPARE(pieces.front()->at(0).x(), 0.0);
        QCOMPARE(pieces.back()->at(pieces.back()->count() - 1).x(), log.samples().back().time);

        plot.findChild<QPushButton*>(QStringLiteral("cmdClearPlot0"))->click();
        QVERIFY(log.samples().empty() && log.steps().empty());
        for (int q = 0; q < 4; ++q)
            for (const QLineSeries* piece : plot.pieces(q))
                QCOMPARE(piece->count(), 0);
    }
};

ZVR_REGISTER_TEST(StepResponseLogTest)
#include "step_response_log_test.moc"
