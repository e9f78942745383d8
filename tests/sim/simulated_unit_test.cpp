// The simulated unit behind its pseudo-terminal, talked to through a real QSerialPort.

#include "common/time_scale.h"
#include "sim_fixture.h"
#include "test_registry.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace zvr;

// Registers Faults with Qt's meta-type system so QFETCH can carry it as a column of faults_data.
Q_DECLARE_METATYPE(zvr::sim::Faults)

class SimulatedUnitTest : public QObject {
    Q_OBJECT

    test::SimFixture fx;

private slots:
    // Runs after every test function and every data row: the port is closed first, then the unit
    // is destroyed, so the next fx.start() always begins with a closed port and a fresh unit.
    void cleanup() {
        fx.port.close();
        fx.unit.reset();
    }

    void exchangeIsLogged() {
        QVERIFY(fx.start());
        // The spy is attached before any traffic so that no commandReceived emission is missed.
        QSignalSpy received(fx.unit.get(), &sim::SimulatedUnit::commandReceived);
        QCOMPARE(fx.exchange("Read cnf 11="), QByteArray("Read cnf 11=1200\r\n>"));
        // A line feed after the CR is no part of the next command.
        fx.port.write("GF-VER\r\nEdit set 14=-600\r");
        // The buffer must end with the GF-VER reply's last line followed directly by the edit's
        // echo, with nothing from the stray LF in between.
        QVERIFY(fx.readUntil("Edit set 14=-600\r\n>")
                    .endsWith("VER 1.04.02   .00\r\n>"
                              "Edit set 14=-600\r\n>"));
        QCOMPARE(fx.unit->value(3, 14), -600);

        QCOMPARE(fx.unit->commandTexts(),
                 QStringList({"Read cnf 11=", "GF-VER", "Edit set 14=-600"}));
        const QList<sim::LogEntry> log = fx.unit->commandLog();
        // With default options the line runs at 4800 baud, and each log entry records the rate its
        // command arrived at.
        QCOMPARE(log[0].baud, 4800);
        QVERIFY(log[0].elapsedMs >= 0 && log[0].elapsedMs <= log[2].elapsedMs);
        // The signal may be counted later than the replies arrive, so the count is polled for up
        // to 2 s instead of compared at once.
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 3, 2000);
        QCOMPARE(received[0][0].toString(), QStringLiteral("Read cnf 11="));

        fx.unit->clearLog();
        QVERIFY(fx.unit->commandLog().isEmpty());
    }

    // The unit listens at 9600 while the port is opened at 4800: the first command gets no reply
    // within 300 ms, yet it is still logged, with the port's rate, as the two-entry log shows.
    void silentWhileRatesDiffer() {
        sim::UnitOptions options;
        options.baud = 9600;
        QVERIFY(fx.start(options, 4800));
        QCOMPARE(fx.exchange("read cnf 1=", 300), QByteArray());
        QVERIFY(fx.port.setBaudRate(9600));
        QCOMPARE(fx.exchange("read cnf 1="), QByteArray("read cnf 1=0\r\n>"));
        const QList<sim::LogEntry> log = fx.unit->commandLog();
        QCOMPARE(log.size(), 2);
        QCOMPARE(log[0].baud, 4800);
        QCOMPARE(log[1].baud, 9600);
    }

    // until is what readUntil waits for and reply is what must arrive: rejectAll answers "?",
    // dropPrompt stops at the CRLF with no ">", garbage puts bytes ahead of a normal reply with
    // added latency, and silent sends nothing.
    void faults_data() {
        QTest::addColumn<sim::Faults>("faults");
        QTest::addColumn<QByteArray>("until");
        QTest::addColumn<QByteArray>("reply");
        sim::Faults f;
        f.rejectAll = true;
        QTest::newRow("reject all") << f << QByteArray(">") << QByteArray("Read cnf 11=\r\n?\r\n>");
        f = {};
        f.dropPrompt = true;
        QTest::newRow("dropped prompt")
            << f << QByteArray("\r\n") << QByteArray("Read cnf 11=1200\r\n");
        f = {};
        f.garbage = true;
        f.extraLatencyMs = 20;
        // The length of 24 is given because the embedded zero byte would end the literal early if
        // its length were counted as a C string.
        QTest::newRow("garbage") << f << QByteArray(">")
                                 << QByteArray("\xff\x00\x85\xfe\x13Read cnf 11=1200\r\n>", 24);
        f = {};
        f.silent = true;
        QTest::newRow("silent") << f << QByteArray(">") << QByteArray();
    }
    void faults() {
        QFETCH(sim::Faults, faults);
        QFETCH(QByteArray, until);
        QFETCH(QByteArray, reply);
        QVERIFY(fx.start());
        fx.unit->setFaults(faults);
        fx.port.write("Read cnf 11=\r");
        // The silent row waits only 300 ms since nothing is expected; the others allow up to 2 s.
        QCOMPARE(fx.readUntil(until, reply.isEmpty() ? 300 : 2000), reply);
        // Whatever the fault, the command itself is logged once.
        QCOMPARE(fx.unit->commandTexts(), QStringList{"Read cnf 11="});
        // Cleared at run time, the unit answers normally again.
        fx.unit->setFaults({});
        QCOMPARE(fx.exchange("STATUS"), QByteArray("STATUS\r\n0\r\n>"));
    }

    // The reply is split into 4 pieces 60 ms apart; reading continues until ">" arrives or 2 s
    // pass with no data, and at least two reads show that more than one piece arrived separately
    // while the joined text is unchanged.
    void splitPiecesArriveInOrder() {
        QVERIFY(fx.start());
        sim::Faults f;
        f.splitPieces = 4;
        f.pieceGapMs = 60;
        fx.unit->setFaults(f);
        fx.port.write("gf-ver\r");
        QByteArray joined;
        int reads = 0;
        while (!joined.endsWith('>') && fx.port.waitForReadyRead(2000)) {
            joined += fx.port.readAll();
            ++reads;
        }
        QCOMPARE(joined, QByteArray("gf-ver\r\nZVR-100 DIGITAL VOLTAGE REGULATOR\r\n"
                                    "STYLE ZVR-100-N5\r\nVER 1.04.02   .00\r\n>"));
        QVERIFY2(reads >= 2, QByteArray::number(reads).constData());
    }

    void pacingHoldsTheWireSpeed() {
        sim::UnitOptions options;
        options.pacing = true;
        QVERIFY(fx.start(options));
        QElapsedTimer timer;
        timer.start();
        const QByteArray reply = fx.exchange("Read cnf 11=");
        QCOMPARE(reply, QByteArray("Read cnf 11=1200\r\n>"));
        // 13 characters in, 19 out, 10 bit times each at 4800 baud; never faster than that, on
        // the unit's clock.
        const double ms = TimeScale::designedSeconds(double(timer.nsecsElapsed()) / 1e9) * 1000;
        // 13 characters is "Read cnf 11=" plus CR; in integer arithmetic (13 + 19) * 10 * 1000 /
        // 4800 = 320000 / 4800 = 66 ms, the fraction truncated.
        QVERIFY2(ms >= (13 + 19) * 10 * 1000 / 4800, QByteArray::number(ms).constData());
    }

    // With hangUpAfter set to 1, the first exchange is answered normally and the second command
    // triggers the hang-up.
    void hangUpAfterN() {
        QVERIFY(fx.start());
        sim::Faults f;
        f.hangUpAfter = 1;
        fx.unit->setFaults(f);
        QSignalSpy errors(&fx.port, &QSerialPort::errorOccurred);
        QCOMPARE(fx.exchange("STATUS"), QByteArray("STATUS\r\n0\r\n>"));

        fx.port.write("Read reg 9=\r");
        const QByteArray half = fx.readUntil(">", 2000);
        // Whatever came back before the hang-up must be a prefix of the full reply, so an empty or
        // cut-off reply also passes.
        QVERIFY2(QByteArray("Read reg 9=135389\r\n>").startsWith(half), half.constData());
        QTRY_VERIFY_WITH_TIMEOUT(fx.unit->isHungUp(), 2000);
        QTRY_VERIFY_WITH_TIMEOUT(fx.port.error() == QSerialPort::ResourceError ||
                                     fx.port.error() == QSerialPort::ReadError,
                                 2000);
        QVERIFY(!errors.isEmpty());
        fx.port.close();
        QVERIFY(!fx.unit->isRunning());
    }

    // The hook runs when a command is received and before its reply, so the silence it sets
    // already suppresses the answer to "quiet" and stays in force for STATUS; both commands are
    // still logged.
    void hookActsBeforeTheReply() {
        QVERIFY(fx.start());
        fx.unit->setCommandHook([unit = fx.unit.get()](const sim::LogEntry& e) {
            if (e.text == QLatin1String("quiet"))
                unit->setFaults({.silent = true});
        });
        QCOMPARE(fx.exchange("quiet", 300), QByteArray());
        QCOMPARE(fx.exchange("STATUS", 300), QByteArray());
        QCOMPARE(fx.unit->commandTexts(), QStringList({"quiet", "STATUS"}));
    }

    void linkFollowsTheUnit() {
        QTemporaryDir dir;
        sim::UnitOptions options;
        options.linkPath = dir.filePath(QStringLiteral("zvr-port"));
        QVERIFY(fx.start(options));
        QCOMPARE(QFileInfo(options.linkPath).symLinkTarget(), fx.unit->devicePath());
        fx.port.close();
        fx.port.setPortName(options.linkPath);
        QVERIFY(fx.port.open(QIODevice::ReadWrite));
        QVERIFY(fx.port.setBaudRate(4800));
        QCOMPARE(fx.exchange("STATUS"), QByteArray("STATUS\r\n0\r\n>"));
        fx.port.close();
        fx.unit->stop();
        QVERIFY(!QFileInfo::exists(options.linkPath));
        // isSymLink is checked as well because exists() follows the link and would also be false
        // for a dangling link left behind.
        QVERIFY(!QFileInfo(options.linkPath).isSymLink());
    }
};

ZVR_REGISTER_TEST(SimulatedUnitTest)
#include "simulated_unit_test.moc"
