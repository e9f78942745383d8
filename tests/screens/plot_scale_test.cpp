// The axes of the response plot and the trends: round ticks, and labels that tell the ticks
// apart even for a steady reading.

#include "screens/plot_scale.h"
#include "test_registry.h"

#include <QTest>

#include <cmath>

using namespace zvr;

class PlotScaleTest : public QObject {
    Q_OBJECT

private slots:
    void scales_data() {
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        QTest::addColumn<double>("minSpan");
        QTest::addColumn<QStringList>("labels");

        QTest::newRow("a step of Vrms")
            << 117.6 << 122.4 << 0.4
            << QStringList{"117", "118", "119", "120", "121", "122", "123"};
        // "2.0 2.0 2.0 2.0 2.0" was a steady 2 A read on a span of a thousandth.
        QTest::newRow("steady field current")
            << 2.0 << 2.0 << 0.004 << QStringList{"1.998", "1.999", "2.000", "2.001", "2.002"};
        QTest::newRow("steady Vrms")
            << 120.0 << 120.0 << 0.4 << QStringList{"119.8", "119.9", "120.0", "120.1", "120.2"};
        QTest::newRow("power factor across unity")
            << -0.95 << 0.9 << 0.004 << QStringList{"-1.0", "-0.5", "0.0", "0.5", "1.0"};
        QTest::newRow("quarter steps")
            << 0.0 << 1.4 << 0.0
            << QStringList{"0.00", "0.25", "0.50", "0.75", "1.00", "1.25", "1.50"};
        QTest::newRow("no data") << double(NAN) << double(NAN) << 0.0
                                 << QStringList{"0.0", "0.2", "0.4", "0.6", "0.8", "1.0"};
    }

    void scales() {
        QFETCH(double, lo);
        QFETCH(double, hi);
        QFETCH(double, minSpan);
        QFETCH(QStringList, labels);
        const AxisScale a = NiceAxisScale(lo, hi, minSpan, 7);
        QStringList shown;
        for (int k = 0; k < a.ticks; ++k)
            shown << QString::asprintf(a.labelFormat().toLatin1().constData(), a.min + k * a.step);
        QCOMPARE(shown, labels);
        if (std::isfinite(lo))
            QVERIFY(a.min <= lo && a.max >= hi);
    }
};

ZVR_REGISTER_TEST(PlotScaleTest)
#include "plot_scale_test.moc"
