// Where the command line's results go: an output that cannot be written is found before the
// unit is asked anything and ends with exit 4, a full device or standard output too, and a FIFO
// is written in place rather than replaced.

#include "cli_process.h"
#include "test_registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace zvr;
using test::CliRun;

class CliOutputTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    void outputFailures_data() {
        QTest::addColumn<QStringList>("command"); // "%DIR%" is a temporary folder
        QTest::addColumn<QString>("stdoutFile");  // empty: a pipe
        QTest::addColumn<bool>("unitAsked");
        QTest::addColumn<QString>("reason"); // the last line on standard error holds this
        QTest::newRow("read -o in a missing folder")
            << QStringList{"read", "-o", "%DIR%/missing/unit.DS1"} << QString() << false
            << "its folder does not exist";
        QTest::newRow("report -o onto a folder")
            << QStringList{"report", "-o", "%DIR%"} << QString() << false << "is a folder";
#ifdef Q_OS_LINUX
        // A full disk, as the kernel offers one (a bare build root may lack the device).
        const QFileInfo full(QStringLiteral("/dev/full"));
        if (!full.exists() || full.isFile())
            return;
        QTest::newRow("report -o onto a full device")
            << QStringList{"report", "-o", "/dev/full"} << QString() << true << "No space left";
        QTest::newRow("get to a full standard output")
            << QStringList{"get", "set", "2"} << "/dev/full" << true
            << "standard output could not be written";
        QTest::newRow("pid to a full standard output")
            << QStringList{"pid", "--tdo", "5", "--field", "main"} << "/dev/full" << false
            << "standard output could not be written";
#endif
    }
    void outputFailures() {
        QFETCH(QStringList, command);
        QFETCH(QString, stdoutFile);
        QFETCH(bool, unitAsked);
        QFETCH(QString, reason);
        command.replaceInStrings(QStringLiteral("%DIR%"), dir.path());
        auto unit = test::startUnit();
        QVERIFY(unit);
        QStringList args = command;
        if (command.first() != QLatin1String("pid"))
            args = QStringList{QStringLiteral("--port"), unit->devicePath()} + command;
        const CliRun run = test::runCli(args, QStringLiteral("zvr"), {}, stdoutFile);
        QVERIFY(run.finished);
        QVERIFY2(run.exitCode == 4, qPrintable(run.errLines.join(QLatin1Char('\n'))));
        QVERIFY2(run.lastError().contains(reason), qPrintable(run.lastError()));
        QCOMPARE(!unit->commandTexts().isEmpty(), unitAsked);
    }

    // read -o FIFO: the reader at the other end gets the settings file; the FIFO stays a FIFO.
    void fifoIsWrittenInPlace() {
#ifdef Q_OS_UNIX
        const QString fifo = dir.filePath(QStringLiteral("unit.fifo"));
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        QProcess reader;
        reader.start(QStringLiteral("cat"), {fifo});
        QVERIFY(reader.waitForStarted(30000));
        auto unit = test::startUnit();
        QVERIFY(unit);
        const CliRun run = test::runCli({QStringLiteral("--port"), unit->devicePath(),
                                         QStringLiteral("read"), QStringLiteral("-o"), fifo});
        QVERIFY2(run.exitCode == 0, qPrintable(run.errLines.join(QLatin1Char('\n'))));
        QVERIFY(reader.waitForFinished(30000));
        const QByteArray got = reader.readAllStandardOutput();
        QVERIFY2(got.contains("\"cnf\"\r\n") && got.contains("\"vpf\"\r\n"), got.constData());
        const QFileInfo info(fifo);
        QVERIFY(info.exists() && !info.isFile());
#else
        QSKIP("FIFOs are a Unix thing");
#endif
    }
};

ZVR_REGISTER_TEST(CliOutputTest)
#include "cli_output_test.moc"
