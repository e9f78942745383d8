// The axes of the response plot and the trends: round ticks, and labels that tell the ticks
// apart even for a steady reading.

#include "screens/plot_scale.h"
#include "test_registry.h"

#include <QTest>

#include <cmath>

using namespace zvr;

Q_DECLARE_METATYPE(AxisSteps)

class PlotScaleTest : public QObject {
    Q_OBJECT

private slots:
    void scales_data() {
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        QTest::addColumn<double>("minSpan");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<AxisSteps>("steps");

        QTest::newRow("a step of Vrms")
            << 117.6 << 122.4 << 0.4 << QStringList{"117", "118", "119", "120", "121", "122", "123"}
            << AxisSteps::WithQuarters;
        // "2.0 2.0 2.0 2.0 2.0" was a steady 2 A read on a span of a thousandth.
        QTest::newRow("steady field current")
            << 2.0 << 2.0 << 0.004 << QStringList{"1.998", "1.999", "2.000", "2.001", "2.002"}
            << AxisSteps::WithQuarters;
        QTest::newRow("steady Vrms")
            << 120.0 << 120.0 << 0.4 << QStringList{"119.8", "119.9", "120.0", "120.1", "120.2"}
            << AxisSteps::WithQuarters;
        QTest::newRow("power factor across unity")
            << -0.95 << 0.9 << 0.004 << QStringList{"-1.0", "-0.5", "0.0", "0.5", "1.0"}
            << AxisSteps::WithQuarters;
        QTest::newRow("quarter steps")
            << 0.0 << 1.4 << 0.0
            << QStringList{"0.00", "0.25", "0.50", "0.75", "1.00", "1.25", "1.50"}
            << AxisSteps::WithQuarters;
        // The response plot's value axes: the labels of a steady Vrms and a steady field
        // current were shortened to "120..." and "2.2..." at 150 %.
        QTest::newRow("halves, not quarters")
            << 119.8 << 120.25 << 0.4 << QStringList{"119.5", "120.0", "120.5"} << AxisSteps::Short;
        QTest::newRow("no quarter of a thousandth")
            << 2.218 << 2.2222 << 0.004 << QStringList{"2.215", "2.220", "2.225"}
            << AxisSteps::Short;
        QTest::newRow("no data") << double(NAN) << double(NAN) << 0.0
                                 << QStringList{"0.0", "0.2", "0.4", "0.6", "0.8", "1.0"}
                                 << AxisSteps::WithQuarters;
    }

    void scales() {
        QFETCH(double, lo);
        QFETCH(double, hi);
        QFETCH(double, minSpan);
        QFETCH(QStringList, labels);
        QFETCH(AxisSteps, steps);
        const AxisScale a =
            NiceAxisScale(lo, hi, minSpan, steps == AxisSteps::Short ? 3 : 7, steps);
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
