// The test time scale: what a ZVR_TIME_SCALE text means, and how a designed wait or time-out
// lands on the wall clock. At scale 1 every duration is the designed one.

#include "common/time_scale.h"

#include "test_registry.h"

#include <QTest>

using namespace zvr;

// An expected time-out that is the floor: 250 ms, or what ZVR_TIMEOUT_FLOOR_MS sets (the
// sanitizer builds' tests widen it).
constexpr int kFloor = -1;

class TimeScaleTest : public QObject {
    Q_OBJECT
private slots:
    // Any text that is not a factor in the accepted range falls back to 1, real time. This covers
    // empty, zero, negative, non-numeric, above 1 and too small.
    void parse_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<double>("factor");
        QTest::newRow("a tenth") << QByteArray("0.1") << 0.1;
        QTest::newRow("blanks around") << QByteArray(" 0.25 ") << 0.25;
        QTest::newRow("real time") << QByteArray("1") << 1.0;
        QTest::newRow("unset") << QByteArray() << 1.0;
        QTest::newRow("zero") << QByteArray("0") << 1.0;
        QTest::newRow("negative") << QByteArray("-0.5") << 1.0;
        QTest::newRow("not a number") << QByteArray("fast") << 1.0;
        QTest::newRow("slower than real time") << QByteArray("2") << 1.0;
        QTest::newRow("below the smallest") << QByteArray("0.0001") << 1.0;
    }
    void parse() {
        QFETCH(QByteArray, text);
        QFETCH(double, factor);
        QCOMPARE(TimeScale::parse(text), factor);
    }

    void onTheWallClock_data() {
        QTest::addColumn<int>("designed");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("wait");
        QTest::addColumn<int>("timeout");
        QTest::newRow("real time: the designed poll cycle") << 600 << 1.0 << 600 << 600;
        QTest::newRow("real time: a short time-out") << 50 << 1.0 << 50 << 50;
        QTest::newRow("real time: the default time-out") << 2500 << 1.0 << 2500 << 2500;
        // A designed duration of zero stays zero for both the wait and the time-out.
        QTest::newRow("nothing stays nothing") << 0 << 0.1 << 0 << 0;
        // 5 ms at 0.1 is 0.5 ms. The wait becomes 1 rather than 0 so a pause remains, while the
        // time-out rises to the floor.
        QTest::newRow("a short pause stays a pause") << 5 << 0.1 << 1 << kFloor;
        QTest::newRow("scaled cycle") << 600 << 0.1 << 60 << kFloor;
        // 2500 × 0.1 is 250, which only matches the default floor. Marking the row as the floor
        // keeps it right when a build raises the floor.
        QTest::newRow("scaled default time-out, at the floor") << 2500 << 0.1 << 250 << kFloor;
        // 5000 × 0.1 is 500, which stays above the floor and is kept as is.
        QTest::newRow("long time-out scaled") << 5000 << 0.1 << 500 << 500;
        QTest::newRow("short time-out held at the floor") << 50 << 0.1 << 5 << kFloor;
        QTest::newRow("other scale") << 2500 << 0.2 << 500 << 500;
        // 400 × 0.2 is 80, below the floor, so the time-out becomes the floor.
        QTest::newRow("other scale, floored") << 400 << 0.2 << 80 << kFloor;
    }
    void onTheWallClock() {
        QFETCH(int, designed);
        QFETCH(double, scale);
        QFETCH(int, wait);
        QFETCH(int, timeout);
        QCOMPARE(TimeScale::wallMs(designed, scale), wait);
        // Floor rows are compared with timeoutFloorMs(), so the table holds under whatever floor
        // the build sets.
        QCOMPARE(TimeScale::timeoutMs(designed, scale),
                 timeout == kFloor ? TimeScale::timeoutFloorMs() : timeout);
    }
};

ZVR_REGISTER_TEST(TimeScaleTest)
#include "time_scale_test.moc"
