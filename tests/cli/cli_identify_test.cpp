// zvr100-cli identify on a step exported as the Analysis screen exports it: the same values as
// the Identify button, the refusals with their reason, and files it cannot use.

#include "cli_process.h"
#include "pid/pid_gains.h"
#include "screens/step_response_log.h"
#include "screens/step_test_samples.h"
#include "settings/setting_groups.h"
#include "settings/settings_store.h"
#include "sim/generator_plant.h"
#include "sim/live_records.h"
#include "test_registry.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

using namespace zvr;
using test::CliRun;
using test::runCli;

namespace {

// A main-field machine's answer to a 2 % step, one record every 0.2 s, as the Analysis CSV;
// `length` seconds of records after the step.
QString exportedStep(double tdo, const PidDesign& gains, double length, int tab = 0) {
    // Simulates a plant with the given T'do, regulated with the design's shown KP and KI, no KD
    // and Kg 1, and settles it before any record is taken.
    sim::GeneratorPlant plant;
    sim::PlantConfig config;
    config.tdo = tdo;
    plant.setConfig(config);
    sim::RegulatorSettings reg;
    reg.kp = gains.shown.kp;
    reg.ki = gains.shown.ki;
    reg.kd = 0;
    reg.kg = 1;
    plant.setRegulator(reg);
    plant.settle();
    sim::LiveRecords records;
    StepResponseLog log(tab);
    // The step falls at 2.07 s, between the records at 2.0 and 2.2.
    const double stepTime = 2.07;
    double now = 0;
    // Records every 0.2 s from 0 to 2.0 + length seconds.
    for (int k = 0; k * 0.2 <= 2.0 + length; ++k) {
        const double t = k * 0.2;
        // On the first record past the step time, the plant is advanced exactly to 2.07 s and the
        // set-point raised to 1.02, a 2 % step. The step is logged with target 122.4 for tab 0, or
        // 1.8 for another tab.
        if (now < stepTime && t > stepTime) {
            plant.advance(stepTime - now);
            now = stepTime;
            reg.voltageSetpoint = 1.02;
            plant.setRegulator(reg);
            log.addStep(stepTime, tab == 0 ? 122.4 : 1.8);
        }
        plant.advance(t - now);
        now = t;
        // Raw field 1 divided by 10 gives Vrms and raw field 0 divided by 1000 gives Ifd.
        const QStringList raw = records.step(plant.readings(), sim::RecordScale{});
        StepSample s;
        s.time = t;
        s.vrms = raw[1].toDouble() / 10.0;
        s.ifd = raw[0].toDouble() / 1000.0;
        log.addSample(s);
    }
    return log.Csv();
}

// Returns the path even if the file could not be written.
QString written(const QTemporaryDir& dir, const QString& name, const QString& text) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(text.toUtf8());
    return path;
}

} // namespace

class CliIdentifyTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    void printsWhatTheButtonShows() {
        const PidDesign gains = DesignPidGains(5.0, 0.0, FieldType::Main);
        const QString csv = exportedStep(5.0, gains, 12.0);
        const QString path = written(dir, QStringLiteral("step.csv"), csv);
        const CliRun run = runCli(
            {QStringLiteral("identify"), QStringLiteral("--csv"), path, QStringLiteral("--gains"),
             QStringLiteral("%1,%2,0,1").arg(gains.shown.kp).arg(gains.shown.ki)});
        QCOMPARE(run.exitCode, 0);

        const std::optional<StepTestRecord> record = StepRecordFromCsv(csv);
        QVERIFY(record);
        // Running the same identification in-process gives the exact text the command line must
        // print.
        const StepIdentification id = IdentifyFromStep(
            *record, {{gains.shown.kp, gains.shown.ki, 0.0, 1.0}, 0.0}, FieldType::Main);
        QVERIFY(id.ok());
        // The fitted T'do must be within 0.25 s of the plant's 5.0.
        QVERIFY(std::abs(id.tdo.value - 5.0) < 0.25);
        const QString expected =
            QStringLiteral("Field: main\nT'do: %1 (%2 to %3) s\nResidual: %4 % of the step\n")
                .arg(id.tdo.value, 0, 'f', 2)
                .arg(id.tdo.low, 0, 'f', 2)
                .arg(id.tdo.high, 0, 'f', 2)
                .arg(id.residualPercent, 0, 'f', 1);
        QCOMPARE(QString::fromUtf8(run.out), expected);
    }

    void refusalsAndUnusableInput_data() {
        // For an empty content, the path names missing.csv, which is never written.
        QTest::addColumn<QString>("content"); // empty: no file at all
        QTest::addColumn<QString>("gains");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("reason");
        const PidDesign gains = DesignPidGains(5.0, 0.0, FieldType::Main);
        const QString given = QStringLiteral("%1,%2,0,1").arg(gains.shown.kp).arg(gains.shown.ki);
        // Only 1 s of records after the step is too short to identify, and gives exit 1.
        QTest::newRow("records end too soon")
            << exportedStep(5.0, gains, 1.0) << given << 1 << QStringLiteral("too few samples");
        // A sound header with one record and no step is unusable input, and gives exit 2.
        QTest::newRow("no step in the file")
            << QStringLiteral("time_s,Vrms_V,Ifd_A,VAR_k,PF,step_target_Vrms\n0,120,,,,\n") << given
            << 2 << QStringLiteral("holds no step");
        QTest::newRow("not an export") << QStringLiteral("Hello\n1,2\n") << given << 2
                                       << QStringLiteral("not a step response export");
        QTest::newRow("missing file") << QString() << given << 2 << QStringLiteral("missing.csv");
        QTest::newRow("three gains") << exportedStep(5.0, gains, 12.0) << QStringLiteral("1,2,3")
                                     << 2 << QStringLiteral("--gains KP,KI,KD,Kg");
        // Exported from the Field Current tab: its own columns say so.
        QTest::newRow("another loop's step")
            << exportedStep(5.0, gains, 12.0, 1) << given << 1
            << QStringLiteral("the step is the field current (FCR) loop's");
    }
    void refusalsAndUnusableInput() {
        QFETCH(QString, content);
        QFETCH(QString, gains);
        const QString path = content.isEmpty() ? dir.filePath(QStringLiteral("missing.csv"))
                                               : written(dir, QStringLiteral("bad.csv"), content);
        const CliRun run = runCli({QStringLiteral("identify"), QStringLiteral("--csv"), path,
                                   QStringLiteral("--gains"), gains});
        QTEST(run.exitCode, "exitCode");
        // On a refusal nothing reaches standard output, only the reason on the error side.
        QVERIFY(run.out.isEmpty());
        QFETCH(QString, reason);
        QVERIFY2(run.lastError().contains(reason), qPrintable(run.lastError()));
    }

    // With a unit given, its field type and gains are read from it; an option overrides one.
    void takesWhatTheUnitHolds() {
        const PidDesign gains = DesignPidGains(5.0, 0.0, FieldType::Main);
        const QString path =
            written(dir, QStringLiteral("unit.csv"), exportedStep(5.0, gains, 12.0));
        // The baseline run gives the gains and field type explicitly and uses no unit.
        const CliRun given = runCli(
            {QStringLiteral("identify"), QStringLiteral("--csv"), path, QStringLiteral("--gains"),
             QStringLiteral("%1,%2,0,1").arg(gains.shown.kp).arg(gains.shown.ki),
             QStringLiteral("--field"), QStringLiteral("main")});
        QCOMPARE(given.exitCode, 0);

        std::unique_ptr<sim::SimulatedUnit> unit = test::startUnit();
        QVERIFY(unit);
        // reg 4 and 5 hold KP and KI times 100, and reg 8 holds 100, so the unit's values match
        // the gains given to the baseline run.
        unit->setValue(GroupCnf, kFieldTypeParam, kMainFieldCode);
        unit->setValue(GroupReg, 4, qint32(std::lround(gains.shown.kp * 100)));
        unit->setValue(GroupReg, 5, qint32(std::lround(gains.shown.ki * 100)));
        unit->setValue(GroupReg, 6, 0);
        unit->setValue(GroupReg, 7, 0);
        unit->setValue(GroupReg, 8, 100);
        const CliRun read = runCli({QStringLiteral("--port"), unit->devicePath(),
                                    QStringLiteral("identify"), QStringLiteral("--csv"), path});
        QVERIFY2(read.exitCode == 0, qPrintable(read.errLines.join(QLatin1Char('\n'))));
        // Reading from the unit must print exactly what the explicit options printed.
        QCOMPARE(read.out, given.out);
        const QStringList sent = unit->commandTexts();
        for (const QString& asked : {QStringLiteral("Read cnf 3="), QStringLiteral("Read reg 4="),
                                     QStringLiteral("Read reg 7=")})
            QVERIFY2(sent.contains(asked), qPrintable(sent.join(QLatin1Char('|'))));

        // --field says otherwise: the unit's field type is not asked for.
        unit->clearLog();
        const CliRun exciter = runCli({QStringLiteral("--port"), unit->devicePath(),
                                       QStringLiteral("identify"), QStringLiteral("--csv"), path,
                                       QStringLiteral("--field"), QStringLiteral("exciter")});
        // With --field given, cnf 3 is not read, but the gains still are.
        QVERIFY(!unit->commandTexts().contains(QStringLiteral("Read cnf 3=")));
        QVERIFY(unit->commandTexts().contains(QStringLiteral("Read reg 4=")));
        // The exciter run's exit code is not checked; only when it succeeds is its first line
        // checked.
        if (exciter.exitCode == 0)
            QVERIFY(exciter.out.startsWith("Field: exciter\n"));
    }

    // An export from before the times were the unit's: the step when it was queued and each
    // record when its reply was in, 33 ms early and 125 ms late at 4800 baud. It is still read,
    // and its range allows for the offset rather than leaving the machine out.
    void readsAnOlderExport() {
        const PidDesign gains = DesignPidGains(5.0, 0.0, FieldType::Main);
        QStringList lines = exportedStep(5.0, gains, 12.0).split(QLatin1Char('\n'));
        // Newer exports start with unit_time_s; renaming it to time_s makes this file look like an
        // older export.
        QVERIFY(lines[0].startsWith(QStringLiteral("unit_time_s,")));
        lines[0].replace(QStringLiteral("unit_time_s,"), QStringLiteral("time_s,"));
        for (qsizetype i = 1; i < lines.size(); ++i) {
            QStringList cells = lines[i].split(QLatin1Char(','));
            if (cells.size() < 6)
                continue;
            // The step row is the one with an empty Vrms cell: it is moved 33 ms earlier, and
            // every record is moved 125 ms later.
            const bool step = cells[1].isEmpty();
            cells[0] = QString::number(cells[0].toDouble() + (step ? -0.033 : 0.125), 'g', 10);
            lines[i] = cells.join(QLatin1Char(','));
        }
        const QString path =
            written(dir, QStringLiteral("older.csv"), lines.join(QLatin1Char('\n')));
        const CliRun run = runCli(
            {QStringLiteral("identify"), QStringLiteral("--csv"), path, QStringLiteral("--gains"),
             QStringLiteral("%1,%2,0,1").arg(gains.shown.kp).arg(gains.shown.ki)});
        QCOMPARE(run.exitCode, 0);
        // The command line tells, on its error side, that it is reading an older export.
        QVERIFY(run.errLines.join(QLatin1Char(' ')).contains(QStringLiteral("an older export")));
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral(R"(T'do: ([0-9.]+) \(([0-9.]+) to ([0-9.]+)\) s)"))
                .match(QString::fromUtf8(run.out));
        QVERIFY2(m.hasMatch(), run.out.constData());
        // The reported range must still contain the plant's 5.0 despite the shifted times.
        QVERIFY2(m.captured(2).toDouble() <= 5.0 && 5.0 <= m.captured(3).toDouble(),
                 run.out.constData());
    }

    // The built-in simulated unit says it drives a main field, as its machine is.
    void simulatorReportsItsField() {
        const CliRun run = runCli({QStringLiteral("--simulator"), QStringLiteral("get"),
                                   QStringLiteral("cnf"), QStringLiteral("3")});
        QCOMPARE(run.exitCode, 0);
        // Prints only the raw field-type value and a newline.
        QCOMPARE(run.out, QByteArray("1\n"));
    }
};

ZVR_REGISTER_TEST(CliIdentifyTest)
#include "cli_identify_test.moc"
