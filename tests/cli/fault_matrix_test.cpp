// The command line against a unit that misbehaves in each of the ways a real line can: it ends
// with the right exit code, gives up after a few commands rather than trying every one, keeps an
// old output file when the read failed, and never commits ("Save all") what it could not send
// whole.

#include "cli_process.h"
#include "files/settings_file.h"
#include "settings/settings_store.h"
#include "test_registry.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace zvr;
using test::CliRun;

namespace {

enum class Fault {
    Silent,
    RejectAll,
    RejectOneRead,
    RejectEdits,
    NoiseOnly,
    Garbage,
    SplitWithGaps,
    HangUpMidway
};

sim::Faults faultsFor(Fault fault) {
    sim::Faults f;
    switch (fault) {
    case Fault::Silent:
        f.silent = true;
        break;
    case Fault::RejectAll:
        f.rejectAll = true;
        break;
    case Fault::RejectOneRead:
        f.reject = {QStringLiteral("Read cnf 11=")};
        break;
    case Fault::RejectEdits:
        f.reject = {QStringLiteral("Edit ")};
        break;
    case Fault::NoiseOnly:
        f.noiseOnly = true;
        break;
    case Fault::Garbage:
        f.garbage = true;
        break;
    case Fault::SplitWithGaps:
        f.splitPieces = 3;
        f.pieceGapMs = 30;
        break;
    case Fault::HangUpMidway:
        f.hangUpAfter = 12;
        break;
    }
    return f;
}

} // namespace

Q_DECLARE_METATYPE(Fault)

class FaultMatrixTest : public QObject {
    Q_OBJECT
private slots:
    void faults_data() {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<int>("code"); // -1: any failure
        // At most this many commands reach the unit before the program gives up (0: no bound).
        QTest::addColumn<int>("maxCommands");

        // "%OUT%" is an output file that already holds an older read.
        const QStringList read = {QStringLiteral("read"), QStringLiteral("-o"),
                                  QStringLiteral("%OUT%")};
        const QStringList get = {QStringLiteral("get"), QStringLiteral("cnf"),
                                 QStringLiteral("11")};
        const QStringList set = {QStringLiteral("set"), QStringLiteral("cnf"), QStringLiteral("11"),
                                 QStringLiteral("2400")};
        const QStringList save = {QStringLiteral("save")};
        // "%FILE%" is a settings file of the program's own values.
        const QStringList write = {QStringLiteral("write"), QStringLiteral("%FILE%"),
                                   QStringLiteral("--yes")};
        const QStringList meter = {QStringLiteral("meter"), QStringLiteral("--count"),
                                   QStringLiteral("2")};

        QTest::newRow("silent / read") << Fault::Silent << read << 3 << 2;
        QTest::newRow("silent / set") << Fault::Silent << set << 3 << 2;
        QTest::newRow("? to everything / read") << Fault::RejectAll << read << 1 << 0;
        QTest::newRow("? to one read / read") << Fault::RejectOneRead << read << 1 << 0;
        QTest::newRow("? to everything / get") << Fault::RejectAll << get << 1 << 0;
        QTest::newRow("? to everything / set") << Fault::RejectAll << set << 1 << 0;
        // Noise with a "?" in it is no answer: a few of them end the conversation as silence
        // does, instead of one refusal per parameter.
        QTest::newRow("noise only / read") << Fault::NoiseOnly << read << 3 << 8;
        QTest::newRow("noise only / set") << Fault::NoiseOnly << set << 3 << 8;
        QTest::newRow("noise only / save") << Fault::NoiseOnly << save << 3 << 8;
        // Noise before a whole reply, and replies in pieces, are still answers.
        QTest::newRow("noise first / read") << Fault::Garbage << read << 0 << 0;
        QTest::newRow("noise first / set") << Fault::Garbage << set << 0 << 0;
        QTest::newRow("pieces with gaps / get") << Fault::SplitWithGaps << get << 0 << 0;
        QTest::newRow("hang-up mid-read / read") << Fault::HangUpMidway << read << 3 << 0;
        QTest::newRow("silent / write") << Fault::Silent << write << 3 << 2;
        QTest::newRow("? to one read / write") << Fault::RejectOneRead << write << 1 << 0;
        QTest::newRow("? to every edit / write") << Fault::RejectEdits << write << 1 << 0;
        QTest::newRow("noise only / write") << Fault::NoiseOnly << write << -1 << 8;
        QTest::newRow("hang-up mid-send / write") << Fault::HangUpMidway << write << -1 << 0;
        QTest::newRow("silent / meter") << Fault::Silent << meter << 3 << 2;
        QTest::newRow("noise only / meter") << Fault::NoiseOnly << meter << -1 << 0;
    }
    void faults() {
        QFETCH(Fault, fault);
        QFETCH(QStringList, command);
        QFETCH(int, code);
        QFETCH(int, maxCommands);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("settings.DS1"));
        QVERIFY(SaveZVR100DataToFile(SettingsStore(), file));
        command.replaceInStrings(QStringLiteral("%FILE%"), file);
        const QString out = dir.filePath(QStringLiteral("out.DS1"));
        const QByteArray older = "an older read\r\n";
        {
            QFile f(out);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(older) == older.size());
        }
        command.replaceInStrings(QStringLiteral("%OUT%"), out);
        auto unit = test::startUnit();
        QVERIFY(unit);
        unit->setFaults(faultsFor(fault));

        const CliRun run =
            test::runCli(QStringList{QStringLiteral("--port"), unit->devicePath()} + command);
        QVERIFY(run.finished);
        const bool expected = code < 0 ? run.exitCode > 0 : run.exitCode == code;
        QVERIFY2(expected, qPrintable(QStringLiteral("exit %1: %2")
                                          .arg(run.exitCode)
                                          .arg(run.errLines.join(QLatin1Char('\n')))));
        const QStringList sent = unit->commandTexts();
        if (maxCommands > 0)
            QVERIFY2(sent.size() <= maxCommands, qPrintable(sent.join(QLatin1Char('|'))));
        if (command.contains(out)) {
            QFile f(out);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll() == older, code != 0);
        }
        // What could not be sent whole is never committed.
        if (code != 0)
            QVERIFY2(!sent.contains(QStringLiteral("Save all")) ||
                         command == QStringList{QStringLiteral("save")},
                     qPrintable(sent.join(QLatin1Char('|'))));
    }
};

ZVR_REGISTER_TEST(FaultMatrixTest)
#include "fault_matrix_test.moc"
