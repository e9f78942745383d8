// zvr100-cli meter against the simulated unit's metering records.

#include "cli_process.h"
#include "screens/trend_store.h"
#include "settings/settings_store.h"
#include "test_registry.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <memory>

#ifdef Q_OS_UNIX
#include <csignal>
#endif

using namespace zvr;
using test::CliRun;
using test::runCli;
using namespace Qt::StringLiterals;

namespace {

// A fixed record: 120.0 V on the unit's scale for every voltage, 0.8 power factor, 60 Hz.
const QStringList kRecord = {"1200", "1201", "1199", "1200", "500",  "1040", "832",
                             "624",  "800",  "600",  "1200", "2500", "1500", "24000",
                             "0",    "0",    "0",    "0",    "35",   "0",    "100"};

int column(const QString& name) {
    const QList<TrendChannel>& channels = trendChannels();
    for (int c = 0; c < channels.size(); ++c) {
        if (channels[c].name == name)
            return c + 1; // after the time
    }
    return -1;
}

} // namespace

class CliMeterTest : public QObject {
    Q_OBJECT

private slots:
    void headerAndRows_data() {
        QTest::addColumn<bool>("csv");
        QTest::addColumn<QString>("vavg");
        QTest::addColumn<QString>("pf");
        // The generator PT ratio 2.00 doubles the voltages: the unit's ratio, not the default.
        QTest::newRow("csv") << true << QStringLiteral("240") << QStringLiteral("0.8");
        QTest::newRow("display texts")
            << false << QStringLiteral("240.0") << QStringLiteral("0.800");
    }
    void headerAndRows() {
        QFETCH(bool, csv);
        QFETCH(QString, vavg);
        QFETCH(QString, pf);
        auto unit = test::startUnit();
        QVERIFY(unit);
        unit->setMeteringRecord(kRecord);
        unit->setValue(GroupCnf, 14, 200);
        QStringList args = {QStringLiteral("--port"), unit->devicePath(), QStringLiteral("meter"),
                            QStringLiteral("--count"), QStringLiteral("3")};
        if (csv)
            args << QStringLiteral("--csv");
        const CliRun run = runCli(args);
        QCOMPARE(run.exitCode, 0);
        const QStringList lines =
            QString::fromUtf8(run.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 4);
        const QChar sep = csv ? QLatin1Char(',') : QLatin1Char('\t');
        const QStringList header = lines[0].split(sep);
        QCOMPARE(header.size(), int(trendChannels().size()) + 1);
        QCOMPARE(header[0], QStringLiteral("Time"));
        // Every row holds the readings, the first one too: the filter's zeros are not printed.
        for (const QString& line : lines.mid(1)) {
            const QStringList cells = line.split(sep);
            QCOMPARE(cells.size(), header.size());
            QCOMPARE(cells[column(QStringLiteral("Vavg (V)"))], vavg);
            QCOMPARE(cells[column(QStringLiteral("Power factor"))], pf);
        }
        // One more record than rows: the first only primes the spike filter.
        QCOMPARE(unit->commandTexts().count(QStringLiteral("PCMT")), 4);
    }

    // --format json: one object per record and line, every channel by name, numbers as numbers.
    void jsonRows() {
        auto unit = test::startUnit();
        QVERIFY(unit);
        unit->setMeteringRecord(kRecord);
        unit->setValue(GroupCnf, 14, 200);
        const CliRun run =
            runCli({QStringLiteral("--port"), unit->devicePath(), QStringLiteral("meter"),
                    QStringLiteral("--count"), QStringLiteral("2"), QStringLiteral("--format"),
                    QStringLiteral("json")});
        QCOMPARE(run.exitCode, 0);
        const QList<QByteArray> lines = run.out.trimmed().split('\n');
        QCOMPARE(lines.size(), 2);
        for (const QByteArray& line : lines) {
            QJsonParseError error;
            const QJsonObject o = QJsonDocument::fromJson(line, &error).object();
            QCOMPARE(error.error, QJsonParseError::NoError);
            QVERIFY(
                QDateTime::fromString(o.value(u"time"_s).toString(), Qt::ISODateWithMs).isValid());
            QCOMPARE(o.value(u"Vavg (V)"_s).toDouble(), 240.0);
            QCOMPARE(o.value(u"Power factor"_s).toDouble(), 0.8);
            QCOMPARE(o.size(), int(trendChannels().size()) + 1);
        }
    }

    // A unit that falls silent for two records and then answers again: standard error says so
    // once for the whole spell, and standard output holds the same rows as a run without it.
    void silentSpellIsToldOnce() {
        const auto readings = [](const QByteArray& out) {
            QStringList rows;
            for (const QString& line : QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts))
                rows << line.section(u',', 1); // without the time
            return rows;
        };
        const QStringList args = {QStringLiteral("meter"), QStringLiteral("--csv"),
                                  QStringLiteral("--count"), QStringLiteral("3")};
        auto quiet = test::startUnit();
        QVERIFY(quiet);
        quiet->setMeteringRecord(kRecord);
        const CliRun clean =
            runCli(QStringList{QStringLiteral("--port"), quiet->devicePath()} + args);
        QCOMPARE(clean.exitCode, 0);

        auto unit = test::startUnit();
        QVERIFY(unit);
        unit->setMeteringRecord(kRecord);
        sim::SimulatedUnit* u = unit.get();
        // The hook runs on the unit's thread, before the reply: records 2 and 3 go unanswered.
        auto records = std::make_shared<std::atomic_int>(0);
        unit->setCommandHook([u, records](const sim::LogEntry& e) {
            if (e.text != QLatin1String("PCMT"))
                return;
            const int n = ++*records;
            if (n == 2 || n == 4) {
                sim::Faults faults;
                faults.silent = n == 2;
                u->setFaults(faults);
            }
        });
        const CliRun run = runCli(QStringList{QStringLiteral("--port"), unit->devicePath()} + args);
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 0);
        const QStringList told = run.errLines.filter(QStringLiteral("No answer from the ZVR-100"));
        QCOMPARE(told, QStringList{QStringLiteral(
                           "No answer from the ZVR-100; still trying (record 2)...")});
        QCOMPARE(readings(run.out), readings(clean.out));
        QCOMPARE(readings(run.out).size(), 4); // the header and three rows
    }

    // Ctrl-C ends an endless run cleanly: done, one header, and no half row.
    void interruptEndsTheRun() {
#ifdef Q_OS_UNIX
        auto unit = test::startUnit();
        QVERIFY(unit);
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZVR100_PASSWORD"), QStringLiteral("zvr"));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(ZVR100_CLI_PATH),
                      {QStringLiteral("--port"), unit->devicePath(), QStringLiteral("meter"),
                       QStringLiteral("--csv")});
        QVERIFY(process.waitForStarted(30000));
        QByteArray out;
        while (out.count('\n') < 4 && process.waitForReadyRead(60000))
            out += process.readAllStandardOutput();
        QVERIFY(out.count('\n') >= 4); // the header and three rows
        ::kill(pid_t(process.processId()), SIGINT);
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        out += process.readAllStandardOutput();
        QVERIFY(out.endsWith('\n'));
        const QList<QByteArray> lines = out.split('\n');
        QCOMPARE(std::count_if(lines.begin(), lines.end(),
                               [](const QByteArray& line) { return line.startsWith("Time,"); }),
                 1);
#else
        QSKIP("sends SIGINT");
#endif
    }

    // meter -o FILE: rows reach the file as they come, so even a killed run leaves every
    // complete row and one header.
    void rowsReachTheFileAsTheyCome() {
#ifdef Q_OS_UNIX
        auto unit = test::startUnit();
        QVERIFY(unit);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("run.csv"));
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZVR100_PASSWORD"), QStringLiteral("zvr"));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(ZVR100_CLI_PATH),
                      {QStringLiteral("--port"), unit->devicePath(), QStringLiteral("meter"),
                       QStringLiteral("--csv"), QStringLiteral("-o"), path});
        QVERIFY(process.waitForStarted(30000));
        const auto contents = [&path] {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        QTRY_VERIFY_WITH_TIMEOUT(contents().count('\n') >= 3, 60000);
        process.kill();
        QVERIFY(process.waitForFinished(30000));
        const QByteArray written = contents();
        QVERIFY(written.startsWith("Time,"));
        QCOMPARE(written.count("Time,"), 1);
        QVERIFY(written.endsWith('\n'));
        QVERIFY(process.readAllStandardOutput().isEmpty());
#else
        QSKIP("kills the process");
#endif
    }

    void failures_data() {
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("exitCode");
        // A pulled adapter once metering starts: a link failure.
        QTest::newRow("link lost") << 0 << 3;
        // A unit that answers "?" to every record request: refused, not a run without end.
        QTest::newRow("records refused") << 1 << 1;
    }
    void failures() {
        QFETCH(int, fault);
        QFETCH(int, exitCode);
        auto unit = test::startUnit();
        QVERIFY(unit);
        sim::SimulatedUnit* u = unit.get();
        unit->setCommandHook([u, fault](const sim::LogEntry& e) {
            if (e.text != QLatin1String("PCMT"))
                return;
            sim::Faults faults;
            if (fault == 0)
                faults.hangUpAfter = 0;
            else
                faults.rejectAll = true;
            u->setFaults(faults);
        });
        const CliRun run =
            runCli({QStringLiteral("--port"), unit->devicePath(), QStringLiteral("meter"),
                    QStringLiteral("--count"), QStringLiteral("2")});
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.lastError().startsWith(QStringLiteral("zvr100-cli: ")),
                 qPrintable(run.errLines.join(QLatin1Char('\n'))));
        QVERIFY(run.out.isEmpty());
    }
};

ZVR_REGISTER_TEST(CliMeterTest)
#include "cli_meter_test.moc"
