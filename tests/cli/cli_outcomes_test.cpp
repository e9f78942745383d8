// What each command line verb does with each way the unit can answer: what the unit was sent
// and holds afterwards, what the person is told, and the exit code a script sees. A refusal (by
// the unit or by the check before sending) is 1, a failed link 3, output that could not be
// written 4; nothing is ever reported as done that the unit did not confirm.

#include "cli_process.h"
#include "test_registry.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace zvr;
using test::CliRun;

namespace {

// A metering record as the simulated unit sends it, 21 values.
QStringList meteringRecord() {
    return {"1200", "1201", "1199",  "1200", "500", "1040", "832", "624", "800", "600", "1200",
            "2500", "1500", "24000", "0",    "0",   "0",    "0",   "35",  "0",   "100"};
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class CliOutcomesTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString backup;      // settings of a unit with a few commissioned values
    QString calibration; // its calibration values

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        auto source = test::startUnit();
        QVERIFY(source);
        source->setValue(4, 3, 150);
        source->setValue(9, 2, 600);
        backup = dir.filePath(QStringLiteral("backup.DS1"));
        calibration = dir.filePath(QStringLiteral("backup_calibration.txt"));
        const CliRun read = test::runCli({QStringLiteral("--port"), source->devicePath(),
                                          QStringLiteral("read"), QStringLiteral("-o"), backup,
                                          QStringLiteral("--calibration"), calibration});
        QCOMPARE(read.exitCode, 0);
    }

    void outcomes_data() {
        QTest::addColumn<QStringList>("args");    // after --port; %FILE% and %CAL% as above
        QTest::addColumn<QString>("setup");       // what goes wrong
        QTest::addColumn<int>("code");            // the exit code
        QTest::addColumn<QString>("said");        // found in what standard error says
        QTest::addColumn<QString>("unitChanged"); // "no", "working" (not saved) or "saved"

        const QStringList restore = {"restore", "%FILE%", "--calibration", "%CAL%", "--yes"};
        const QStringList write = {"write", "%FILE%", "--yes"};

        QTest::newRow("restore / done") << restore << "" << 0 << "every one matches"
                                        << "saved";
        // Read back now, working memory would match without any commit.
        QTest::newRow("restore / ? to SAVE ALL")
            << restore << "reject SAVE ALL" << 1 << "SAVE ALL was not confirmed"
            << "working";
        QTest::newRow("restore / calibration outside the limits")
            << restore << "calibration 999" << 1 << "557.1 to 680.9); nothing was sent"
            << "no";
        QTest::newRow("restore / backup folder cannot be written")
            << restore << "no backup folder" << 4 << "could not be saved to disk"
            << "no";
        QTest::newRow("restore / ? to a read of the present settings")
            << restore << "reject READ REG 4" << 1 << "READ REG 4="
            << "no";
        QTest::newRow("restore / silent") << restore << "silent" << 3 << ""
                                          << "no";

        QTest::newRow("write / done") << write << "" << 0 << ""
                                      << "saved";
        QTest::newRow("write / backup folder cannot be written")
            << write << "no backup folder" << 4 << "the file was not sent"
            << "no";
        QTest::newRow("write / ? to Save all")
            << write << "reject Save all" << 1 << "did not confirm Save all"
            << "working";

        QTest::newRow("set / done") << QStringList{"set", "cnt", "3", "150"} << "" << 0 << ""
                                    << "working";
        QTest::newRow("set / a command of the unit")
            << QStringList{"set", "sys", "15", "1"} << "" << 1
            << "one of the unit's commands, not a setting; nothing was sent"
            << "no";
        QTest::newRow("set / outside the limits")
            << QStringList{"set", "prt", "12", "130"} << "" << 1
            << "outside the limits the ZVR-100 accepts (105 to 120); nothing was sent"
            << "no";
        QTest::newRow("set / read-only")
            << QStringList{"set", "cnf", "10", "5"} << "" << 1 << "fixed by the unit's hardware"
            << "no";
        QTest::newRow("set / ? from the unit")
            << QStringList{"set", "cnt", "3", "150"} << "reject Edit" << 1
            << "Edit cnt 3=150: the ZVR-100 refused it (?)"
            << "no";

        QTest::newRow("save / ? from the unit")
            << QStringList{"save"} << "reject Save all" << 1 << "Save all: the ZVR-100 refused it"
            << "no";

        QTest::newRow("operate raise / done")
            << QStringList{"operate", "raise", "--yes"} << "" << 0 << ""
            << "no";
        QTest::newRow("operate raise / no --yes, no terminal")
            << QStringList{"operate", "raise"} << "" << 2 << "pass --yes"
            << "no";
        QTest::newRow("operate raise / ? from the unit")
            << QStringList{"operate", "raise", "--yes"} << "reject Edit sys 15" << 1
            << "Edit sys 15=1: the ZVR-100 refused it (?)"
            << "no";
    }
    void outcomes() {
        QFETCH(QStringList, args);
        QFETCH(QString, setup);
        QFETCH(int, code);
        QFETCH(QString, said);
        QFETCH(QString, unitChanged);

        QString cal = calibration;
        if (setup == QLatin1String("calibration 999")) {
            cal = dir.filePath(QStringLiteral("bad_calibration.txt"));
            QByteArray text = readFile(calibration);
            text.replace("cal 2=600\r\n", "cal 2=999\r\n");
            QVERIFY(writeFile(cal, text));
        }
        args.replaceInStrings(QStringLiteral("%FILE%"), backup);
        args.replaceInStrings(QStringLiteral("%CAL%"), cal);

        auto unit = test::startUnit();
        QVERIFY(unit);
        if (setup.startsWith(QLatin1String("reject ")))
            unit->setFaults(sim::Faults{.reject = {setup.mid(7)}});
        else if (setup == QLatin1String("silent"))
            unit->setFaults(sim::Faults{.silent = true});

        // The upload backups live under the data folder; a file in its place cannot hold them.
        const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
        QTemporaryDir blocked;
        if (setup == QLatin1String("no backup folder")) {
            const QString file = blocked.filePath(QStringLiteral("not-a-folder"));
            QVERIFY(writeFile(file, "x"));
            qputenv("XDG_DATA_HOME", file.toLocal8Bit());
        }
        const CliRun run =
            test::runCli(QStringList{QStringLiteral("--port"), unit->devicePath()} + args);
        qputenv("XDG_DATA_HOME", dataHome);

        const QString err = run.errLines.join(QLatin1Char('\n'));
        QVERIFY(run.finished);
        QVERIFY2(run.exitCode == code,
                 qPrintable(QStringLiteral("exit %1\n%2").arg(run.exitCode).arg(err)));
        QVERIFY2(err.contains(said), qPrintable(err));
        // A refusal by the program's own check is one message, and says nothing of the unit.
        if (setup == QLatin1String("calibration 999"))
            QVERIFY2(!err.contains(QLatin1String("stopped answering")), qPrintable(err));

        // What reached the unit and what it keeps.
        const QStringList sent = unit->commandTexts();
        static const QRegularExpression change(QStringLiteral("^(Edit|EDIT|Save all|SAVE ALL)"),
                                               QRegularExpression::CaseInsensitiveOption);
        const bool anyChange = !sent.filter(change).isEmpty();
        if (unitChanged == QLatin1String("no") && !args.contains(QLatin1String("operate")) &&
            args.first() != QLatin1String("save") && setup != QLatin1String("reject Edit"))
            QVERIFY2(!anyChange, qPrintable(sent.join(QLatin1Char('|'))));
        if (args.first() == QLatin1String("restore") || args.first() == QLatin1String("write")) {
            QCOMPARE(unit->value(4, 3) == 150, unitChanged != QLatin1String("no"));
            QCOMPARE(unit->savedValue(4, 3) == 150, unitChanged == QLatin1String("saved"));
        }
        if (args.first() == QLatin1String("set") && code == 0)
            QCOMPARE(unit->value(4, 3), 150);
        if (args.contains(QLatin1String("raise"))) {
            QCOMPARE(sent.contains(QStringLiteral("Edit sys 15=1")), code != 2);
            if (code == 0)
                QVERIFY2(run.out.startsWith("AVR set-point: "), run.out.constData());
        }
    }

    // A value that is not a number is a failed read: get prints nothing for it, read writes no
    // file with it, and both end as a garbled reply does.
    void garbledValueIsAFailedRead_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("value");
        for (const char* command : {"get", "read"})
            for (const char* value : {"y", "##z@", "1#00", "-", ""})
                QTest::addRow("%s '%s'", command, value) << command << value;
    }
    void garbledValueIsAFailedRead() {
        QFETCH(QString, command);
        QFETCH(QString, value);
        auto unit = test::startUnit();
        QVERIFY(unit);
        unit->setFaults(
            sim::Faults{.garble = {QStringLiteral("Read cnt 8=")}, .garbledValue = value});
        const QString file = dir.filePath(QStringLiteral("garbled.ds1"));
        QFile::remove(file);
        const QStringList args =
            command == QLatin1String("get")
                ? QStringList{QStringLiteral("get"), QStringLiteral("cnt"), QStringLiteral("8")}
                : QStringList{QStringLiteral("read"), QStringLiteral("-o"), file};
        const CliRun run =
            test::runCli(QStringList{QStringLiteral("--port"), unit->devicePath()} + args);
        QVERIFY(run.finished);
        QVERIFY2(run.exitCode == 3, qPrintable(QStringLiteral("exit %1\n%2")
                                                   .arg(run.exitCode)
                                                   .arg(run.errLines.join(QLatin1Char('\n')))));
        QVERIFY2(run.lastError().contains(QLatin1String("Read cnt 8=")),
                 qPrintable(run.lastError()));
        QCOMPARE(run.out, QByteArray());
        QVERIFY(!QFile::exists(file));
    }

    // meter -o onto an existing log: a run that fails before its first record leaves the log as
    // it was; a record of the wrong shape (a line missing) is not logged, and seven in a row end
    // the run as refused.
    void meterKeepsTheLogAndDropsMisshapenRecords_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("logKept");
        QTest::newRow("silent unit") << "silent" << 3 << true;
        QTest::newRow("wrong password") << "password" << 1 << true;
        QTest::newRow("a line missing in every record") << "short" << 1 << true;
        QTest::newRow("records") << "" << 0 << false;
    }
    void meterKeepsTheLogAndDropsMisshapenRecords() {
        QFETCH(QString, setup);
        QFETCH(int, code);
        QFETCH(bool, logKept);
        const QString log = dir.filePath(QStringLiteral("meter.log"));
        const QByteArray older = "Time\tolder rows\n";
        QVERIFY(writeFile(log, older));
        auto unit = test::startUnit();
        QVERIFY(unit);
        if (setup == QLatin1String("silent"))
            unit->setFaults(sim::Faults{.silent = true});
        QStringList record = meteringRecord();
        if (setup == QLatin1String("short"))
            record.removeAt(4);
        unit->setMeteringRecord(record);

        const CliRun run = test::runCli(
            {QStringLiteral("--port"), unit->devicePath(), QStringLiteral("meter"),
             QStringLiteral("--count"), QStringLiteral("2"), QStringLiteral("-o"), log},
            setup == QLatin1String("password") ? QStringLiteral("no") : QStringLiteral("zvr"));
        QVERIFY2(run.exitCode == code, qPrintable(QStringLiteral("exit %1\n%2")
                                                      .arg(run.exitCode)
                                                      .arg(run.errLines.join(QLatin1Char('\n')))));
        const QByteArray now = readFile(log);
        QCOMPARE(now == older, logKept);
        if (!logKept)
            QCOMPARE(now.count('\n'), 3); // the header and two rows
    }
};

ZVR_REGISTER_TEST(CliOutcomesTest)
#include "cli_outcomes_test.moc"
