// The unit's live records and operations: what the metering and analysis screens read from it.

#include "sim/simulated_unit.h"
#include "sim/unit_model.h"

#include "sim_fixture.h"
#include "test_registry.h"

#include <QTest>

#include <cmath>

using namespace zvr;
using zvr::sim::UnitModel;

namespace {

// Fields 1..n of a record reply, as numbers (index 0 is field 1).
QList<double> fields(const QByteArray& reply) {
    QList<double> out;
    const QList<QByteArray> parts = reply.split('\n');
    for (qsizetype k = 1; k + 1 < parts.size(); ++k)
        out.append(parts[k].trimmed().toDouble());
    return out;
}

QList<double> record(UnitModel& unit, const char* command) {
    return fields(unit.execute(command));
}

// A quiet unit in its steady state.
void quiet(UnitModel& unit) {
    unit.records().setNoise(0);
    unit.settlePlant();
}

} // namespace

class LiveUnitTest : public QObject {
    Q_OBJECT

private slots:
    // Decoded the way the program decodes them, the readings describe one machine: the AVR
    // set-point times the PT ratio, S = sqrt(3) V I, PF = P / S, and PCET agrees with PCMT.
    void recordsDescribeOneMachine_data() {
        QTest::addColumn<int>("sensingCurrent");
        QTest::addColumn<int>("sensing");  // cnf 11
        QTest::addColumn<int>("pt");       // cnf 14
        QTest::addColumn<int>("ct");       // cnf 15
        QTest::addColumn<int>("setpoint"); // set 2
        QTest::newRow("factory") << 5 << 1200 << 100 << 10 << 1200;
        QTest::newRow("4160 V machine") << 5 << 1200 << 3467 << 400 << 1240;
        QTest::newRow("1 A unit") << 1 << 1200 << 3467 << 2000 << 1180;
        QTest::newRow("240 V sensing") << 5 << 2400 << 2000 << 600 << 2400;
    }
    void recordsDescribeOneMachine() {
        QFETCH(int, sensingCurrent);
        QFETCH(int, sensing);
        QFETCH(int, pt);
        QFETCH(int, ct);
        QFETCH(int, setpoint);
        UnitModel unit(sensingCurrent);
        quiet(unit);
        for (const QByteArray& edit :
             {"Edit cnf 11=" + QByteArray::number(sensing), "Edit cnf 14=" + QByteArray::number(pt),
              "Edit cnf 17=" + QByteArray::number(pt), "Edit cnf 15=" + QByteArray::number(ct),
              "Edit set 2=" + QByteArray::number(setpoint)})
            QVERIFY(!unit.execute(edit).contains('?'));
        unit.advance(60);
        const QList<double> m = record(unit, "PCMT");
        QCOMPARE(m.size(), 21);
        const double ratio = pt / 100.0;
        const double divisor = sensingCurrent == 1 ? 5.0 : 1.0;
        const double volts = m[3] / 10 * ratio;
        const double amps = m[4] / 1000 * ct / divisor;
        const double power = 0.01 * ratio * ct / divisor; // kilo-units per count
        const double va = m[5] * power * 1000, w = m[6] * power * 1000, var = m[7] * power * 1000;
        const double pf = m[8] / 1000;

        QCOMPARE(m[3], double(setpoint)); // sensing side, tenths of a volt
        QVERIFY(std::abs(volts - setpoint / 10.0 * ratio) < 1e-9);
        for (int k = 0; k < 3; ++k) // the three phases within 0.1 % of their average
            QVERIFY(std::abs(m[k] - m[3]) <= 0.001 * m[3] + 1);
        // Powers come in counts of about 1 % of rated: compare within a count or two.
        const double count = power * 1000;
        QVERIFY2(std::abs(std::sqrt(3.0) * volts * amps - va) < 1.5 * count,
                 qPrintable(QStringLiteral("%1 %2").arg(std::sqrt(3.0) * volts * amps).arg(va)));
        QVERIFY(std::abs(std::hypot(w, var) - va) < 1.5 * count);
        QVERIFY(std::abs(pf - w / va) < 0.02);
        QCOMPARE(pf > 0, var > 0); // lagging when exporting vars
        QVERIFY(std::abs(std::tan(m[17] / 10 * M_PI / 180) - var / w) < 0.03);
        QCOMPARE(m[9], 600.0);
        QCOMPARE(m[10], double(sensing)); // the bus at the machine's rated voltage
        QVERIFY(m[11] > 0 && m[12] > 0 && m[18] > 0 && m[18] <= 1000);
        QCOMPARE(m[19], 0.0);
        QCOMPARE(m[20], 100.0);

        const QList<double> e = record(unit, "PCET");
        QCOMPARE(e.size(), 5);
        QCOMPARE(e[0], m[12]); // field current
        QCOMPARE(e[1], m[3]);  // voltage
        QCOMPARE(e[2], m[7]);  // reactive power
        QCOMPARE(e[3], m[8]);  // power factor
        QCOMPARE(e[4], m[19]); // alarm word
    }

    // Without noise the same state gives the same record; with it, readings move a little but a
    // fresh unit tells the same story every run.
    void noise() {
        UnitModel exact;
        quiet(exact);
        const QByteArray first = exact.execute("PCMT");
        exact.advance(5);
        QCOMPARE(exact.execute("PCMT"), first);

        UnitModel a;
        UnitModel b;
        const QList<double> ra = record(a, "PCMT");
        QCOMPARE(record(b, "PCMT"), ra);
        const QList<double> again = record(a, "PCMT");
        QVERIFY(again != ra);
        const QList<double> clean = fields(first);
        for (const int k : {0, 3, 4, 11, 12})
            QVERIFY(std::abs(again[k] - clean[k]) < 0.01 * clean[k]);
    }

    // Raise and Lower move whichever set-point governs; the mode and status parameters follow
    // their selections; the alarm and mode word shows the mode.
    void operations_data() {
        QTest::addColumn<QList<QByteArray>>("commands");
        QTest::addColumn<int>("param"); // the set parameter to check
        QTest::addColumn<int>("value");
        QTest::addColumn<QList<int>>("sys"); // sys 5, 6, 9, 12, 15, 16 afterwards
        QTest::addColumn<int>("modeBits");   // alarm word, bits 2 and 1
        using L = QList<QByteArray>;
        QTest::newRow("raise AVR")
            << L{"Edit sys 15=1"} << 2 << 1205 << QList<int>{2, 0, 0, 0, 0, 0} << 0;
        QTest::newRow("lower AVR twice") << L{"Edit sys 16=1", "EDIT SYS 16=1"} << 2 << 1190
                                         << QList<int>{2, 0, 0, 0, 0, 0} << 0;
        QTest::newRow("raise held at set 4")
            << L{"Edit set 2=1378", "Edit sys 15=1", "Edit sys 15=1"} << 2 << 1380
            << QList<int>{2, 0, 0, 0, 0, 0} << 0;
        QTest::newRow("lower held at set 3") << L{"Edit set 2=1020", "Edit sys 16=1"} << 2 << 1020
                                             << QList<int>{2, 0, 0, 0, 0, 0} << 0;
        QTest::newRow("0 is no press")
            << L{"Edit sys 15=0"} << 2 << 1200 << QList<int>{2, 0, 0, 0, 0, 0} << 0;
        // The loaded machine needs (1 + 0.3 x 0.8 + 0.4 x 0.6) / 5 of full output: 29.60 %.
        QTest::newRow("to manual, bumpless")
            << L{"Edit sys 12=1"} << 6 << 2960 << QList<int>{1, 0, 0, 0, 0, 0} << 2;
        QTest::newRow("raise manual") << L{"Edit sys 12=1", "Edit sys 15=1"} << 6 << 3010
                                      << QList<int>{1, 0, 0, 0, 0, 0} << 2;
        QTest::newRow("and back to AVR") << L{"Edit sys 12=1", "Edit sys 12=1", "Edit sys 15=1"}
                                         << 2 << 1205 << QList<int>{2, 0, 0, 0, 0, 0} << 0;
        QTest::newRow("VAR, raise") << L{"Edit sys 14=2", "Edit sys 15=1"} << 10 << 510
                                    << QList<int>{2, 2, 0, 0, 0, 0} << 1;
        QTest::newRow("VAR held at 100 %") << L{"Edit sys 14=2", "Edit set 10=995", "Edit sys 15=1"}
                                           << 10 << 1000 << QList<int>{2, 2, 0, 0, 0, 0} << 1;
        QTest::newRow("PF, raise towards lagging") << L{"Edit sys 14=1", "Edit sys 15=1"} << 14
                                                   << 995 << QList<int>{2, 1, 0, 0, 0, 0} << 1;
        QTest::newRow("PF, lower through unity")
            << L{"Edit sys 14=1", "Edit set 14=-1000", "Edit sys 16=1"} << 14 << -995
            << QList<int>{2, 1, 0, 0, 0, 0} << 1;
        QTest::newRow("PF held at 0.6 leading")
            << L{"Edit sys 14=1", "Edit set 14=-600", "Edit sys 16=1"} << 14 << -600
            << QList<int>{2, 1, 0, 0, 0, 0} << 1;
        QTest::newRow("PF lag 0.6 towards unity")
            << L{"Edit sys 14=1", "Edit set 14=600", "Edit sys 16=1"} << 14 << 605
            << QList<int>{2, 1, 0, 0, 0, 0} << 1;
        QTest::newRow("VAR/PF off again") << L{"Edit sys 14=2", "Edit sys 14=0", "Edit sys 15=1"}
                                          << 2 << 1205 << QList<int>{2, 0, 0, 0, 0, 0} << 0;
        QTest::newRow("VAR selected in manual")
            << L{"Edit sys 12=1", "Edit sys 14=2", "Edit sys 16=1"} << 6 << 2910
            << QList<int>{1, 2, 0, 0, 0, 0} << 2;
        QTest::newRow("voltage matching on")
            << L{"Edit sys 17=1"} << 2 << 1200 << QList<int>{2, 0, 1, 0, 0, 0} << 0;
        QTest::newRow("and off") << L{"Edit sys 17=1", "Edit sys 17=0"} << 2 << 1200
                                 << QList<int>{2, 0, 0, 0, 0, 0} << 0;
    }
    void operations() {
        QFETCH(QList<QByteArray>, commands);
        QFETCH(int, param);
        QFETCH(int, value);
        QFETCH(QList<int>, sys);
        QFETCH(int, modeBits);
        UnitModel unit;
        quiet(unit);
        for (const QByteArray& c : commands) {
            QCOMPARE(unit.execute(c), c + "\r\n>");
            unit.advance(1);
        }
        QCOMPARE(unit.value(3, param), value);
        const QList<int> params = {5, 6, 9, 12, 15, 16};
        for (qsizetype i = 0; i < params.size(); ++i)
            QCOMPARE(unit.value(2, params[i]), sys[i]);
        unit.records().setAlarmBits(64 + 8);
        QCOMPARE(record(unit, "PCMT")[19], double(72 + modeBits));
        QCOMPARE(record(unit, "PCET")[4], double(72 + modeBits));
        // The alarm shows in the status word too; the mode bits do not.
        QCOMPARE(unit.execute("STATUS"), QByteArray("STATUS\r\n72\r\n>"));
    }

    // A set-point edit acts at once: the voltage starts to move on the next step of time and
    // settles at the new value; the step record shows the same.
    void setpointEditMovesTheMachine() {
        UnitModel unit;
        quiet(unit);
        unit.execute("Edit set 2=1224");
        unit.advance(0.1);
        const double early = record(unit, "PCET")[1];
        QVERIFY2(early > 1200 && early < 1224, qPrintable(QString::number(early)));
        unit.advance(10);
        QCOMPARE(record(unit, "PCET")[1], 1224.0);
        QCOMPARE(record(unit, "PCMT")[3], 1224.0);

        // In manual the voltage follows the field current instead.
        unit.execute("Edit sys 12=1");
        unit.execute("Edit set 6=2500");
        unit.advance(30);
        QCOMPARE(record(unit, "PCET")[0], 0.25 * 5 * 1500); // 25 % of full output, in mA
        QVERIFY(record(unit, "PCMT")[3] < 1000);
    }

    void spikes() {
        UnitModel unit;
        quiet(unit);
        const QList<double> m = record(unit, "PCMT");
        const QList<double> e = record(unit, "PCET");
        unit.records().injectSpike(4, 4.0);
        unit.records().injectSpike(102, 0.25);
        QList<double> spiked = record(unit, "PCMT");
        QCOMPARE(spiked[3], m[3] * 4);
        spiked[3] = m[3];
        QCOMPARE(spiked, m);
        const QList<double> step = record(unit, "PCET");
        QCOMPARE(step[1], e[1] / 4);
        QCOMPARE(record(unit, "PCMT"), m); // once only
        QCOMPARE(record(unit, "PCET"), e);

        unit.records().setSpikeEvery(3);
        for (int i = 1; i <= 6; ++i) {
            const QList<double> r = record(unit, "PCMT");
            int differing = 0;
            for (qsizetype k = 0; k < r.size(); ++k)
                differing += r[k] != m[k] ? 1 : 0;
            QCOMPARE(differing, i % 3 == 0 ? 1 : 0);
        }
    }

    // A fixed record set by a test wins over the live one until it is cleared.
    void fixedRecordsOverride() {
        UnitModel unit;
        quiet(unit);
        const QByteArray live = unit.execute("PCMT");
        QStringList fixed;
        for (int k = 1; k <= 21; ++k)
            fixed.append(QString::number(k));
        unit.setMeteringRecord(fixed);
        unit.setStepRecord({"1", "2", "3", "4", "64"});
        QCOMPARE(record(unit, "PCMT").size(), 21);
        QCOMPARE(record(unit, "PCMT")[20], 21.0);
        QCOMPARE(unit.execute("PCET"), QByteArray("PCET\r\n1\r\n2\r\n3\r\n4\r\n64\r\n>"));
        unit.setMeteringRecord({});
        unit.setStepRecord({});
        QCOMPARE(unit.execute("PCMT"), live);
        QCOMPARE(record(unit, "PCET").size(), 5);
    }

    // Through the line: the unit integrates on its own clock as commands arrive, and the words
    // set on it arrive in the record.
    void liveOverTheLine() {
        test::SimFixture fx;
        sim::UnitOptions options;
        options.noise = 0;
        options.switchWord = 101;
        QVERIFY(fx.start(options));
        fx.unit->setAlarmBits(32);
        QCOMPARE(fields(fx.exchange("PCMT"))[19], 32.0);
        QCOMPARE(fields(fx.exchange("PCMT"))[20], 101.0);
        fx.exchange("Edit set 2=1230");
        // Its clock moves it: most of the way within a designed second or so.
        QTRY_VERIFY_WITH_TIMEOUT(fields(fx.exchange("PCET")).value(1) > 1225, 20000);

        // Frozen, it moves only when told to.
        fx.unit->setFreeRunning(false);
        fx.exchange("Edit set 2=1190");
        const QList<double> before = fields(fx.exchange("PCET"));
        QCOMPARE(fields(fx.exchange("PCET")), before);
        fx.unit->advance(20);
        QCOMPARE(fields(fx.exchange("PCET")).value(1), 1190.0);
        QVERIFY(std::abs(fx.unit->plantReadings().voltage - 1190.0 / 1200) < 1e-6);
    }
};

Q_DECLARE_METATYPE(QList<QByteArray>)

ZVR_REGISTER_TEST(LiveUnitTest)
#include "live_unit_test.moc"
