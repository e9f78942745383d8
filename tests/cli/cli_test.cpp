// zvr100-cli run as a process against the simulated unit: what it prints, what the unit
// received and holds afterwards, and its exit codes.

#include "cli_process.h"
#include "pid/pid_gains.h"
#include "settings/settings_store.h"
#include "test_registry.h"

#include <QTest>

using namespace zvr;
using test::CliRun;
using test::runCli;

namespace {
// Puts "--port" and the unit's device path before args, so the command talks to that simulated
// unit; args is taken by value and the joined list is returned.
QStringList withPort(const sim::SimulatedUnit& unit, QStringList args) {
    return QStringList{QStringLiteral("--port"), unit.devicePath()} + args;
}

// A failure ends with exactly one line of ours saying why, and it is the last one.
void verifyOneReasonLine(const CliRun& run) {
    // Only lines with the program's "zvr100-cli: " prefix count. Lines without the prefix may come
    // before it, but a second prefixed line, or a prefixed line that is not last, fails.
    const QStringList ours =
        run.errLines.filter(QRegularExpression(QStringLiteral("^zvr100-cli: ")));
    QCOMPARE(ours.size(), 1);
    QCOMPARE(run.lastError(), ours.constFirst());
}
} // namespace

// Each slot starts its own simulated unit where one is needed, runs zvr100-cli as a child process
// through runCli, and checks the exit code, the standard output and what the unit logged and
// holds.
class CliTest : public QObject {
    Q_OBJECT

private slots:
    void getSetRoundTrip() {
        auto unit = test::startUnit();
        QVERIFY(unit);
        // Seeds a known value so that the printed "1234" can only have come from the unit.
        unit->setValue(GroupReg, 4, 1234);

        const CliRun got = runCli(
            withPort(*unit, {QStringLiteral("get"), QStringLiteral("reg"), QStringLiteral("4")}));
        QCOMPARE(got.exitCode, 0);
        QCOMPARE(got.out, QByteArray("1234\n"));

        // A negative value is a plain argument, and the unit options may follow the command.
        const CliRun set =
            runCli({QStringLiteral("set"), QStringLiteral("set"), QStringLiteral("14"),
                    QStringLiteral("-1000"), QStringLiteral("--port"), unit->devicePath()});
        QCOMPARE(set.exitCode, 0);
        QCOMPARE(set.out, QByteArray("-1000\n"));
        // commandTexts holds each command the unit received as text, so the test sees the exact
        // edit that was sent and not only its result.
        QVERIFY(unit->commandTexts().contains(QStringLiteral("Edit set 14=-1000")));
        QCOMPARE(unit->value(GroupSet, 14), -1000);

        // The group is given in capitals here; the same value coming back shows that case does not
        // change which group is read.
        const CliRun back = runCli(
            withPort(*unit, {QStringLiteral("get"), QStringLiteral("SET"), QStringLiteral("14")}));
        QCOMPARE(back.exitCode, 0);
        QCOMPARE(back.out, QByteArray("-1000\n"));
    }

    // Several settings in one logon: get prints them all or nothing; set goes in order and stops
    // at the first refusal.
    void severalSettingsInOneLogon() {
        auto unit = test::startUnit();
        QVERIFY(unit);
        unit->setValue(GroupReg, 4, 1234);
        unit->setValue(GroupSet, 2, 1210);
        // Two GROUP PARAM pairs follow get; the values print in argument order, one per line.
        const CliRun got = runCli(withPort(*unit, {"get", "reg", "4", "set", "2"}));
        QCOMPARE(got.exitCode, 0);
        QCOMPARE(got.out, QByteArray("1234\n1210\n"));
        QCOMPARE(unit->commandTexts().filter(QStringLiteral("gf-ver")).size(), 1); // one logon

        // Only the second read is refused: the first succeeded on the unit, yet the empty output
        // shows that its value was held back.
        unit->setFaults(sim::Faults{.reject = {QStringLiteral("Read set 2=")}});
        const CliRun half = runCli(withPort(*unit, {"get", "reg", "4", "set", "2"}));
        QCOMPARE(half.exitCode, 1);
        QVERIFY(half.out.isEmpty());

        unit->setFaults(sim::Faults{.reject = {QStringLiteral("Edit prt")}});
        // Cleared so that the later absence check sees only this run's commands.
        unit->clearLog();
        const CliRun set = runCli(
            withPort(*unit, {"set", "reg", "4", "1500", "prt", "12", "115", "set", "2", "1200"}));
        QCOMPARE(set.exitCode, 1);
        // Only reg 4 went through before prt 12 was refused, so only its value is printed and
        // stored.
        QCOMPARE(set.out, QByteArray("1500\n"));
        QCOMPARE(unit->value(GroupReg, 4), 1500);
        QVERIFY(!unit->commandTexts().contains(QStringLiteral("Edit set 2=1200")));
        // A trailing group without a parameter is a usage error (2), not a refusal.
        QCOMPARE(runCli(withPort(*unit, {"get", "reg", "4", "set"})).exitCode, 2);
    }

    // Editing a PT ratio also writes the sensing ratio, from the unit's ratios (not defaults).
    void ratioEditWritesSensingRatio() {
        auto unit = test::startUnit();
        QVERIFY(unit);
        // The derived cnt 7 value checked below is expected with this cnf 17 of 100.
        unit->setValue(GroupCnf, 17, 100);
        const CliRun run = runCli(withPort(*unit, {QStringLiteral("set"), QStringLiteral("cnf"),
                                                   QStringLiteral("14"), QStringLiteral("200")}));
        QCOMPARE(run.exitCode, 0);
        const QStringList log = unit->commandTexts();
        const qsizetype edit = log.indexOf(QStringLiteral("Edit cnf 14=200"));
        QVERIFY(edit >= 0);
        // log.value returns an empty string past the end, so a missing follow-up edit fails the
        // comparison instead of indexing out of range; the sensing edit must come directly after
        // the PT edit.
        QCOMPARE(log.value(edit + 1), QStringLiteral("Edit cnt 7=5000"));
        QCOMPARE(unit->value(GroupCnt, 7), 5000);
    }

    void saveCommits() {
        auto unit = test::startUnit();
        QVERIFY(unit);
        QCOMPARE(runCli(withPort(*unit, {QStringLiteral("set"), QStringLiteral("set"),
                                         QStringLiteral("2"), QStringLiteral("1210")}))
                     .exitCode,
                 0);
        // set changes only the working value; the saved one stays different until save sends "Save
        // all".
        QVERIFY(unit->savedValue(GroupSet, 2) != 1210);
        const CliRun save = runCli(withPort(*unit, {QStringLiteral("save")}));
        QCOMPARE(save.exitCode, 0);
        QVERIFY(unit->commandTexts().contains(QStringLiteral("Save all")));
        QCOMPARE(unit->savedValue(GroupSet, 2), 1210);
    }

    void exitCodes_data() {
        QTest::addColumn<QStringList>("args"); // "%PORT%" is the unit's device
        QTest::addColumn<QString>("password");
        // exitCodes turns the fault number into the unit's silent or rejectAll option.
        QTest::addColumn<int>("fault"); // 0 none, 1 silent, 2 "?" to everything
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("reason");

        const QString zvr = QStringLiteral("zvr");
        // Splits on single spaces, so no argument in this table can hold a space.
        const auto args = [](const char* text) {
            return QString::fromLatin1(text).split(QLatin1Char(' '));
        };
        QTest::newRow("silent unit")
            << args("--port %PORT% get set 2") << zvr << 1 << 3 << "no answer from the unit";
        QTest::newRow("missing port")
            << args("--port /dev/zvr-no-such-port save") << zvr << 0 << 3 << "does not exist";
        // The expected text names the unit's accepted range and says nothing was sent, so the
        // limit check happens before the edit reaches the unit.
        QTest::newRow("value out of the unit's limits")
            << args("--port %PORT% set set 14 -99999") << zvr << 0 << 1
            << "outside the limits the ZVR-100 accepts (-1 to 1); nothing was sent";
        QTest::newRow("unit rejects the read") << args("--port %PORT% get set 2") << zvr << 2 << 1
                                               << "Read set 2=: the ZVR-100 refused it (?)";
        QTest::newRow("wrong password")
            << args("--port %PORT% get set 2") << "nope" << 0 << 1 << "password was not accepted";
        // runCli removes ZVR100_PASSWORD when the password is empty, and the child's standard
        // input is a closed pipe, so there is neither a variable nor a terminal to ask.
        QTest::newRow("no password, no terminal")
            << args("--port %PORT% get set 2") << QString() << 0 << 2 << "ZVR100_PASSWORD";
        QTest::newRow("unknown command")
            << args("--port %PORT% fetch") << zvr << 0 << 2 << "unknown command 'fetch'";
        QTest::newRow("unknown group")
            << args("--port %PORT% get cal 3") << zvr << 0 << 2 << "unknown group 'cal'";
        QTest::newRow("parameter outside the group")
            << args("--port %PORT% get set 18") << zvr << 0 << 2 << "parameters 1 to 17";
        QTest::newRow("value not a number")
            << args("--port %PORT% set set 14 1.5") << zvr << 0 << 2 << "whole number";
        QTest::newRow("missing argument")
            << args("--port %PORT% set set 14") << zvr << 0 << 2 << "GROUP PARAM VALUE";
        QTest::newRow("no records to count")
            << args("--port %PORT% meter --count 0") << zvr << 0 << 2 << "--count takes";
        QTest::newRow("no unit given")
            << args("get set 2") << zvr << 0 << 2 << "--port PATH or --simulator";
        QTest::newRow("both units given")
            << args("--simulator --port %PORT% save") << zvr << 0 << 2 << "not both";
        QTest::newRow("bad rate") << args("--baud 2400 --port %PORT% save") << zvr << 0 << 2
                                  << "--baud takes auto, 4800 or 9600";
        QTest::newRow("unknown option")
            << args("--port %PORT% save --force") << zvr << 0 << 2 << "force";
    }
    // Every row is a refusal, link failure or usage error, so standard output must stay empty and
    // exactly one reason line must end standard error.
    void exitCodes() {
        QFETCH(QStringList, args);
        QFETCH(QString, password);
        QFETCH(int, fault);
        QFETCH(int, code);
        QFETCH(QString, reason);
        sim::UnitOptions options;
        options.faults.silent = fault == 1;
        options.faults.rejectAll = fault == 2;
        auto unit = test::startUnit(options);
        QVERIFY(unit);
        // The placeholder becomes the device of this row's freshly started unit.
        args.replaceInStrings(QStringLiteral("%PORT%"), unit->devicePath());

        const CliRun run = runCli(args, password);
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, code);
        QVERIFY(run.out.isEmpty());
        verifyOneReasonLine(run);
        QVERIFY2(run.lastError().contains(reason), qPrintable(run.errLines.join('\n')));
        // The window's advice to pick another port on its form means nothing in a terminal.
        QVERIFY2(!run.errLines.join('\n').contains(QLatin1String("select another port")),
                 qPrintable(run.errLines.join('\n')));
    }

    // Rows pair the unit's rate with the --baud given; a fixed rate unlike the unit's is expected
    // to end in link failure (3), and auto to succeed.
    void baudRates_data() {
        QTest::addColumn<int>("unitBaud");
        QTest::addColumn<QString>("baud");
        QTest::addColumn<int>("code");
        QTest::newRow("auto finds 9600") << 9600 << "auto" << 0;
        QTest::newRow("9600 asked, 9600 unit") << 9600 << "9600" << 0;
        QTest::newRow("4800 asked, 9600 unit") << 9600 << "4800" << 3;
        QTest::newRow("9600 asked, 4800 unit") << 4800 << "9600" << 3;
    }
    void baudRates() {
        QFETCH(int, unitBaud);
        QFETCH(QString, baud);
        QFETCH(int, code);
        sim::UnitOptions options;
        options.baud = unitBaud;
        auto unit = test::startUnit(options);
        QVERIFY(unit);
        const CliRun run =
            runCli(withPort(*unit, {QStringLiteral("--baud"), baud, QStringLiteral("get"),
                                    QStringLiteral("set"), QStringLiteral("2")}));
        QCOMPARE(run.exitCode, code);
        // With auto several rates may be tried, so the rate of each command is checked only for a
        // fixed --baud.
        if (baud != QLatin1String("auto")) {
            // Only the rate asked for is tried.
            for (const sim::LogEntry& e : unit->commandLog())
                QCOMPARE(e.baud, baud.toInt());
        }
    }

    void helpForEveryCommand() {
        const CliRun general = runCli({QStringLiteral("--help")});
        QCOMPARE(general.exitCode, 0);
        // Each exit code must appear in the general help as its own indented line.
        for (const char* code : {"\n  0  done", "\n  1  refused", "\n  2  usage error",
                                 "\n  3  link failure", "\n  4  the output"})
            QVERIFY2(general.out.contains(code), general.out.constData());
        const QStringList commands = {QStringLiteral("read"), QStringLiteral("write"),
                                      QStringLiteral("diff"), QStringLiteral("report"),
                                      QStringLiteral("get"),  QStringLiteral("set"),
                                      QStringLiteral("save"), QStringLiteral("meter"),
                                      QStringLiteral("pid"),  QStringLiteral("restore")};
        // Widths are counted in bytes of each line, which holds them to 80 columns for ASCII text.
        for (const QByteArray& line : general.out.split('\n'))
            QVERIFY2(line.size() <= 80, line.constData());
        for (const QString& command : commands) {
            // Each command must be listed in the general help as an indented entry followed by a
            // space.
            QVERIFY2(general.out.contains("\n  " + command.toLatin1() + ' '), qPrintable(command));
            // Both "COMMAND --help" and "help COMMAND" must give the same kind of page with exit
            // 0.
            for (const QStringList& args : {QStringList{command, QStringLiteral("--help")},
                                            QStringList{QStringLiteral("help"), command}}) {
                const CliRun help = runCli(args);
                QCOMPARE(help.exitCode, 0);
                QVERIFY2(
                    help.out.startsWith("Usage: zvr100-cli " + command.toLatin1() + " [options]"),
                    help.out.constData());
                // Only real arguments are listed: the command is none.
                QVERIFY2(!help.out.contains("The command."), help.out.constData());
                // About this command, with an example of it, and within a terminal's width.
                QVERIFY2(help.out.contains("\nExample:\n  zvr100-cli ") &&
                             help.out.contains(' ' + command.toLatin1() + ' '),
                         help.out.constData());
                for (const QByteArray& line : help.out.split('\n'))
                    QVERIFY2(line.size() <= 80, line.constData());
            }
        }
    }

    // Rows without --texc pass 0.0 as Texc to DesignPidGains, matching the row that derives Texc
    // from T'do; the CLI must print the same gains the library designs for these inputs.
    void pidMatchesWindow_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<double>("tdo");
        QTest::addColumn<double>("texc");
        QTest::addColumn<bool>("mainField");
        QTest::newRow("exciter, Texc from T'do")
            << QStringList{"--tdo", "5", "--field", "exciter"} << 5.0 << 0.0 << false;
        QTest::newRow("exciter, Texc given")
            << QStringList{"--tdo", "7.35", "--texc", "0.4", "--field", "exciter"} << 7.35 << 0.4
            << false;
        // An out-of-range Texc still exits 0 here, and QVERIFY(d.ok) requires the library to
        // accept the same inputs.
        QTest::newRow("exciter, Texc out of range")
            << QStringList{"--tdo", "2", "--texc", "1.5", "--field", "exciter"} << 2.0 << 1.5
            << false;
        QTest::newRow("main field")
            << QStringList{"--tdo", "5", "--field", "main"} << 5.0 << 0.0 << true;
    }
    void pidMatchesWindow() {
        QFETCH(QStringList, args);
        QFETCH(double, tdo);
        QFETCH(double, texc);
        QFETCH(bool, mainField);
        const CliRun run = runCli(QStringList{QStringLiteral("pid")} + args);
        QCOMPARE(run.exitCode, 0);
        const PidDesign d =
            DesignPidGains(tdo, texc, mainField ? FieldType::Main : FieldType::Exciter);
        QVERIFY(d.ok);
        const QByteArray out = run.out;
        // Each gain must appear as "NAME: text" on its own line, with the library's text trimmed
        // of padding.
        for (const auto& [name, text] :
             {std::pair{"KP", d.kpText}, {"KI", d.kiText}, {"KD", d.kdText}, {"Kg", d.kgText}})
            QVERIFY2(out.contains(QByteArray(name) + ": " + text.trimmed().toLatin1() + '\n'),
                     out.constData());
    }

    void pidKnownDesignAndUnitFieldType() {
        const CliRun exciter =
            runCli({QStringLiteral("pid"), QStringLiteral("--tdo"), QStringLiteral("5"),
                    QStringLiteral("--field"), QStringLiteral("exciter")});
        // Fixed expected output for T'do 5 on an exciter field, so a change in the design shows up
        // even if the CLI and the library change together.
        QCOMPARE(exciter.out, QByteArray("Field: exciter\nT'do: 5.00\nTexc: 0.83\nKP: 156.10\n"
                                         "KI: 139.28\nKD: 48\nKg: 1\n"));

        // Without --field the unit's own field type decides.
        auto unit = test::startUnit();
        QVERIFY(unit);
        // No --field is given below, so the unit's field-type setting must decide; main gives a KP
        // different from the exciter design above.
        unit->setValue(GroupCnf, kFieldTypeParam, kMainFieldCode);
        const CliRun run = runCli(
            withPort(*unit, {QStringLiteral("pid"), QStringLiteral("--tdo"), QStringLiteral("5")}));
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.startsWith("Field: main\n"), run.out.constData());
        QVERIFY(run.out.contains("KP: 34.56\n"));
    }
};

ZVR_REGISTER_TEST(CliTest)
#include "cli_test.moc"
