// The programs as a person starts them: -v and --version everywhere, bad input refused alike,
// the simulated unit's firmware option, and the benchmark without a display.

#include "test_registry.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSerialPort>
#include <QTest>

namespace zvr {

namespace {

// The result of one program run; exitCode stays -1 when the program did not start, timed out or
// did not exit normally, and both streams are decoded with the local 8-bit codec.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// Unlike runCli, this sets no password and writes no input; the caller's environment is used as
// given.
Run run(const QString& program, const QStringList& args, const QProcessEnvironment& env,
        int timeoutMs = 60000) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, args);
    Run r;
    if (!process.waitForStarted(30000))
        return r;
    // A program that outlives timeoutMs is killed and the empty Run is returned, so its -1 exit
    // code fails the caller's check rather than hanging the test.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(10000);
        return r;
    }
    r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(process.readAllStandardError());
    return r;
}

// Neither a display nor a chosen platform: what a fresh machine's console gives.
QProcessEnvironment noDisplay() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removing these from the inherited environment leaves Qt nothing to pick a display or a
    // platform plugin from.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QLatin1String(name));
    return env;
}

} // namespace

// Starts each built program as a child process without a display and checks its version line, its
// refusal of bad input, the simulator's firmware option and the benchmark.
class ProgramsTest : public QObject {
    Q_OBJECT
private slots:
    // Each data tag is the program's name, which versionLine compares with the name the program
    // prints.
    void versionLine_data() {
        QTest::addColumn<QString>("program");
        QTest::newRow("zvr100") << QStringLiteral(ZVR100_PATH);
        QTest::newRow("zvr100-cli") << QStringLiteral(ZVR100_CLI_PATH);
        QTest::newRow("zvr100-bench") << QStringLiteral(ZVR100_BENCH_PATH);
        QTest::newRow("zvr100-sim") << QStringLiteral(ZVR100_SIM_PATH);
    }
    void versionLine() {
        QFETCH(QString, program);
        // One option style for all: -v and --version, answered without a display.
        for (const QString& option : {QStringLiteral("--version"), QStringLiteral("-v")}) {
            const Run r = run(program, {option}, noDisplay());
            QCOMPARE(r.exitCode, 0);
            // The pattern is one line: a name without spaces, a three-part version, the Qt 6
            // version in parentheses, and exactly one newline. It is static so it is compiled once
            // across rows.
            static const QRegularExpression line(
                QStringLiteral("^(\\S+) \\d+\\.\\d+\\.\\d+ \\(Qt 6\\.\\d+\\.\\d+\\)\\n$"));
            const QRegularExpressionMatch m = line.match(r.out);
            QVERIFY2(m.hasMatch(), qPrintable(option + QStringLiteral(": ") + r.out));
            QCOMPARE(m.captured(1), QString::fromUtf8(QTest::currentDataTag()));
        }
    }

    // Bad input: exit 2, nothing on standard output, and one line on standard error that
    // starts with the program's name. No display is needed to be told.
    void badInputIsRefused_data() {
        // Tags read "program: case"; the part before the colon is the name the error line must
        // start with.
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("args");
        const QString window = QStringLiteral(ZVR100_PATH);
        const QString cli = QStringLiteral(ZVR100_CLI_PATH);
        const QString sim = QStringLiteral(ZVR100_SIM_PATH);
        const QString bench = QStringLiteral(ZVR100_BENCH_PATH);
        QTest::newRow("zvr100: unknown option") << window << QStringList{"--no-such-option"};
        QTest::newRow("zvr100: stray argument") << window << QStringList{"stray"};
        QTest::newRow("zvr100: empty port") << window << QStringList{"--port", ""};
        QTest::newRow("zvr100-cli: unknown option") << cli << QStringList{"--no-such-option"};
        QTest::newRow("zvr100-cli: unknown command") << cli << QStringList{"frobnicate"};
        QTest::newRow("zvr100-sim: unknown option") << sim << QStringList{"--no-such-option"};
        QTest::newRow("zvr100-sim: stray argument") << sim << QStringList{"stray"};
        QTest::newRow("zvr100-sim: firmware abc") << sim << QStringList{"--firmware", "abc"};
        QTest::newRow("zvr100-sim: baud 1200") << sim << QStringList{"--baud", "1200"};
        QTest::newRow("zvr100-bench: unknown option") << bench << QStringList{"--no-such-option"};
        QTest::newRow("zvr100-bench: unknown figure") << bench << QStringList{"nonesuch"};
    }
    void badInputIsRefused() {
        QFETCH(QString, program);
        QFETCH(QStringList, args);
        const Run r = run(program, args, noDisplay());
        QCOMPARE(r.exitCode, 2);
        QCOMPARE(r.out, QString());
        // section keeps the text before the first colon, so "zvr100-sim: firmware abc" gives
        // "zvr100-sim".
        const QString name = QString::fromUtf8(QTest::currentDataTag()).section(u':', 0, 0);
        QVERIFY2(r.err.startsWith(name + QStringLiteral(": ")), qPrintable(r.err));
        // A single newline that is also the last character means exactly one line.
        QVERIFY2(r.err.endsWith(u'\n') && r.err.count(u'\n') == 1, qPrintable(r.err));
    }

    void simulatedUnitReportsTheFirmwareAsked() {
        QProcess sim;
        sim.start(QStringLiteral(ZVR100_SIM_PATH),
                  {QStringLiteral("--firmware"), QStringLiteral("1.05.00")});
        QVERIFY(sim.waitForStarted(30000));
        // Waits for a whole line, because the test takes the first line as the simulator's device
        // path.
        while (!sim.canReadLine())
            QVERIFY(sim.waitForReadyRead(30000));
        const QString path = QString::fromLocal8Bit(sim.readLine()).trimmed();

        QSerialPort port(path);
        QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(path));
        port.setBaudRate(4800);
        port.write("gf-ver\r");
        QByteArray reply;
        // Replies may arrive in pieces, so reading goes on until a VER line has come and the
        // prompt '>' ends the buffer; each wait is bounded at 10 s.
        while (!reply.contains("VER ") || !reply.endsWith('>')) {
            QVERIFY2(port.waitForReadyRead(10000), reply.constData());
            reply += port.readAll();
        }
        QVERIFY2(reply.contains("VER 1.05.00"), reply.constData());
        port.close();
        // The simulator is stopped only after the port is closed.
        sim.terminate();
        QVERIFY(sim.waitForFinished(10000));
    }

    // The figures that show nothing run on a machine with no display at all.
    void benchmarkNeedsNoDisplay() {
        // Given 120 s instead of the default 60 s; each figure must print its labelled result
        // line.
        const Run r =
            run(QStringLiteral(ZVR100_BENCH_PATH),
                {QStringLiteral("read-all"), QStringLiteral("wait")}, noDisplay(), 120000);
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.contains(QStringLiteral("read-all-ratio: ")), qPrintable(r.out));
        QVERIFY2(r.out.contains(QStringLiteral("wait-cpu-percent: ")), qPrintable(r.out));
    }
};

ZVR_REGISTER_TEST(ProgramsTest)

} // namespace zvr

#include "programs_test.moc"
