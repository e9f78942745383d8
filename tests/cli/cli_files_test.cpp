// zvr100-cli's settings-file and report commands against the simulated unit, compared with what
// the windows do for the same unit.

#include "cli_process.h"
#include "files/settings_file.h"
#include "firmware/setting_ranges.h"
#include "program_fixture.h"
#include "settings/settings_store.h"
#include "test_registry.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace zvr;
using test::CliRun;
using test::runCli;
using namespace Qt::StringLiterals;

namespace {

// Settings a commissioning engineer would have changed, all within the unit's limits.
void commissioned(sim::SimulatedUnit& unit) {
    // The field type is not the program's initial value: the whole-unit read leaves it out.
    unit.setValue(GroupCnf, 3, unit.value(GroupCnf, 3) == 1 ? 0 : 1);
    // Later tests rely on these raws: cnf 14 = 200 shows as 2.0 in the JSON diff, and set 14 =
    // -600 shows as -0.6.
    unit.setValue(GroupCnf, 14, 200);
    unit.setValue(GroupCnf, 17, 100);
    unit.setValue(GroupSet, 2, 1210);
    unit.setValue(GroupSet, 14, -600);
    unit.setValue(GroupPrt, 12, 115);
    unit.setValue(GroupCnt, 3, 500);
}

// An unreadable file gives an empty array.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What a send of a settings file writes, block by block, as the unit receives it.
QStringList expectedEdits(SettingsStore file) {
    // Both ends are inclusive: range(2, 5) gives 2, 3, 4, 5.
    const auto range = [](int from, int to) {
        QList<int> out;
        for (int p = from; p <= to; ++p)
            out << p;
        return out;
    };
    // The order of blocks and parameters the send uses; each block lists only the parameters it
    // writes.
    const QList<std::pair<int, QList<int>>> blocks = {
        {GroupCnf, {2, 5, 11, 14, 15, 17}}, {GroupSys, {5, 6, 8, 9}},
        {GroupSet, range(2, 17)},           {GroupCnt, range(3, 10)},
        {GroupLim, {2, 3, 5, 6, 7, 8}},     {GroupReg, range(4, 12)},
        {GroupPrt, range(2, 16)},           {GroupVpf, range(6, 9)},
    };
    QStringList edits;
    for (const auto& [group, params] : blocks) {
        for (int p : params) {
            // groupCodes() gives the group's text code, as in "Edit cnt 7".
            edits << QStringLiteral("Edit %1 %2=%3")
                         .arg(groupCodes().value(group))
                         .arg(p)
                         .arg(file.value(group, p));
            // A PT ratio brings the sensing ratio along, and the store takes the unit's echo:
            // the later cnt block sends that ratio, not the file's cnt 7.
            if (group == GroupCnf && (p == 14 || p == 17)) {
                edits << QStringLiteral("Edit cnt 7=%1").arg(file.SensingRatio());
                file.setValue(GroupCnt, 7, file.SensingRatio());
            }
        }
    }
    return edits;
}

} // namespace

// The fixture supplies program, unit, port, prompts, dir and logOn used below.
class CliFilesTest : public QObject, public test::ProgramFixture {
    Q_OBJECT

private slots:
    // The command line's file is byte for byte the one File > Save writes after a logon.
    void readMatchesWindowSave() {
        // Logs on through the program to a unit set up by commissioned.
        logOn(commissioned);
        // Showing System configuration after the logon reads the field type.
        QVERIFY(program->transfer.ReadSetting(GroupCnf, 3));
        QCOMPARE(program->store.value(GroupCnf, 3), unit->value(GroupCnf, 3));
        const QString windowFile = dir.filePath(QStringLiteral("window.DS1"));
        prompts.fileNames.enqueue(windowFile);
        // The file name comes from the prompt queued above.
        program->files.SaveFileByType(SettingsFileKind::SettingsFile);
        QVERIFY(QFile::exists(windowFile));
        // The window's port is closed so the command line can open the same unit.
        port->setPortOpen(false);

        const QString cliFile = dir.filePath(QStringLiteral("cli.DS1"));
        const CliRun toFile = runCli({QStringLiteral("--port"), unit->devicePath(),
                                      QStringLiteral("read"), QStringLiteral("-o"), cliFile});
        QCOMPARE(toFile.exitCode, 0);
        QCOMPARE(fileBytes(cliFile), fileBytes(windowFile));

        const CliRun toStdout =
            runCli({QStringLiteral("--port"), unit->devicePath(), QStringLiteral("read")});
        QCOMPARE(toStdout.exitCode, 0);
        // Without -o, the file goes to standard output, byte for byte the same.
        QCOMPARE(toStdout.out, fileBytes(windowFile));
    }

    void writeSendsBlocksAndCommits() {
        // One unit supplies the file and a second, fresh one receives it, so differences exist
        // before the write.
        auto source = test::startUnit();
        QVERIFY(source);
        commissioned(*source);
        const QString path = dir.filePath(QStringLiteral("unit.DS1"));
        QCOMPARE(runCli({QStringLiteral("--port"), source->devicePath(), QStringLiteral("read"),
                         QStringLiteral("-o"), path})
                     .exitCode,
                 0);
        SettingsStore file;
        QVERIFY(LoadZVR100DataFromFile(file, path));

        auto target = test::startUnit();
        QVERIFY(target);
        const CliRun diff =
            runCli({QStringLiteral("--port"), target->devicePath(), QStringLiteral("diff"), path});
        QCOMPARE(diff.exitCode, 1); // differences, as diff(1) says it
        // Display values, as the differences view shows them.
        QVERIFY2(diff.out.contains("\nset 14   PF Setpoint") && diff.out.contains("file -0.6\n"),
                 diff.out.constData());
        // diff only reads; it must not edit the unit.
        QVERIFY(!target->commandTexts().join('\n').contains(QStringLiteral("Edit ")));

        target->clearLog();
        const CliRun write = runCli({QStringLiteral("--port"), target->devicePath(),
                                     QStringLiteral("write"), path, QStringLiteral("--yes")});
        QCOMPARE(write.exitCode, 0);
        QVERIFY(write.out.contains("set 14")); // the differences are shown before the send
        const QStringList log = target->commandTexts();
        // The edits must match expectedEdits in order and value, including the inserted cnt 7
        // edits.
        QCOMPARE(log.filter(QRegularExpression(QStringLiteral("^Edit "))), expectedEdits(file));
        // The commit comes after the last edit, not part-way through.
        QVERIFY(log.lastIndexOf(QStringLiteral("Save all")) >
                log.lastIndexOf(QRegularExpression(QStringLiteral("^Edit "))));
        // Each setting commissioned changed must now be both live and saved on the target.
        for (const auto& [group, param] : {std::pair{GroupCnf, 14},
                                           {GroupSet, 2},
                                           {GroupSet, 14},
                                           {GroupPrt, 12},
                                           {GroupCnt, 3}}) {
            QCOMPARE(target->value(group, param), file.value(group, param));
            QCOMPARE(target->savedValue(group, param), file.value(group, param));
        }
        // cnt 7 is saved as the sensing ratio the PT ratio edits brought along, not as the file's
        // own cnt 7.
        QCOMPARE(target->savedValue(GroupCnt, 7), file.SensingRatio());
    }

    void writeRefusals_data() {
        // When empty, the file written is a default store's contents.
        QTest::addColumn<QByteArray>("contents"); // empty: a sound file
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("rejectEdits");
        QTest::addColumn<int>("code");
        // Exit 2 is an unusable file or a missing --yes when not at a terminal; exit 1 is a unit
        // that refuses.
        QTest::newRow("wrong file format") << QByteArray("\"1.0\"\r\n") << true << false << 2;
        QTest::newRow("no --yes off a terminal") << QByteArray() << false << false << 2;
        QTest::newRow("unit refuses the edits") << QByteArray() << true << true << 1;
    }
    void writeRefusals() {
        QFETCH(QByteArray, contents);
        QFETCH(bool, yes);
        QFETCH(bool, rejectEdits);
        QFETCH(int, code);
        auto target = test::startUnit();
        QVERIFY(target);
        const QString path = dir.filePath(QStringLiteral("w.DS1"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            SettingsStore store;
            f.write(contents.isEmpty() ? SettingsFileContents(store) : contents);
        }
        if (rejectEdits) {
            // Once an Edit command reaches the unit, the hook switches it to refusing every
            // command.
            target->setCommandHook([&target](const sim::LogEntry& e) {
                if (e.text.startsWith(QLatin1String("Edit ")))
                    target->setFaults(sim::Faults{.rejectAll = true});
            });
        }
        QStringList args = {QStringLiteral("--port"), target->devicePath(), QStringLiteral("write"),
                            path};
        if (yes)
            args << QStringLiteral("--yes");
        const CliRun run = runCli(args);
        QCOMPARE(run.exitCode, code);
        // In the exit-2 rows the refusal comes before any edit is sent.
        if (!rejectEdits)
            QVERIFY(!target->commandTexts().join('\n').contains(QStringLiteral("Edit ")));
    }

    // A backup (settings and calibration) goes back onto a unit at factory values, is saved and
    // read back; a unit that refuses the edits gives exit 1 and names what differs.
    void restoreRoundTripsABackup() {
        auto source = test::startUnit();
        QVERIFY(source);
        commissioned(*source);
        source->setValue(9, 2, 600);
        source->setValue(9, 12, -37);
        // The backup as the command line reads it: settings and calibration.
        const QString settingsFile = dir.filePath(QStringLiteral("b.DS1"));
        const QString calibrationFile = dir.filePath(QStringLiteral("b_calibration.txt"));
        const CliRun read = runCli({QStringLiteral("--port"), source->devicePath(),
                                    QStringLiteral("read"), QStringLiteral("-o"), settingsFile,
                                    QStringLiteral("--calibration"), calibrationFile});
        QCOMPARE(read.exitCode, 0);
        {
            QFile f(calibrationFile);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray text = f.readAll();
            QVERIFY2(text.contains("cal 2=600\r\n") && text.contains("cal 12=-37\r\n"),
                     text.constData());
        }

        auto target = test::startUnit();
        QVERIFY(target);
        const QStringList args = {QStringLiteral("--port"),        target->devicePath(),
                                  QStringLiteral("restore"),       settingsFile,
                                  QStringLiteral("--calibration"), calibrationFile,
                                  QStringLiteral("--yes")};
        const CliRun run = runCli(args);
        QVERIFY2(run.exitCode == 0, qPrintable(run.errLines.join(QLatin1Char('\n'))));
        // Every user setting and every group 9 parameter saved on the target equals the source's
        // live value.
        for (int g = 1; g <= SettingRanges::kGroupCount; ++g)
            for (int p = 1; p <= SettingRanges::paramCount(g); ++p)
                if (SettingRanges::isUserSetting(g, p) || g == 9)
                    QCOMPARE(target->savedValue(g, p), source->value(g, p));
        QCOMPARE(target->value(9, 2), 600);
        QCOMPARE(target->value(1, 3), source->value(1, 3)); // outside the lists: sent on yes

        auto refusing = test::startUnit();
        QVERIFY(refusing);
        // The restore's commands are in capitals, as the expected error text shows; this refuses
        // those containing EDIT.
        refusing->setFaults(sim::Faults{.reject = {QStringLiteral("EDIT")}});
        QStringList again = args;
        again[1] = refusing->devicePath();
        const CliRun refused = runCli(again);
        QCOMPARE(refused.exitCode, 1);
        const QString said = refused.errLines.join(QLatin1Char('\n'));
        // The error names the read of the differing setting with the value it held before.
        QVERIFY2(said.contains(QStringLiteral("READ CNF 14= before 200")), qPrintable(said));
    }

    // The same print-out as File > Save > Text File for the same unit (the time aside).
    // --format json: get, read and diff name every setting as the catalogue does, with the
    // unit's raw integer and the value in display units; a format a command lacks is a usage
    // error.
    void jsonOutput() {
        auto unit = test::startUnit();
        QVERIFY(unit);
        commissioned(*unit);
        const QString port = unit->devicePath();
        // The lambda returns an empty object when the output is not valid JSON, so the checks that
        // follow fail on missing values.
        const auto json = [](const CliRun& run) {
            QJsonParseError error;
            const QJsonObject o = QJsonDocument::fromJson(run.out, &error).object();
            return error.error == QJsonParseError::NoError ? o : QJsonObject();
        };

        const CliRun get =
            runCli({QStringLiteral("--port"), port, QStringLiteral("get"), QStringLiteral("set"),
                    QStringLiteral("14"), QStringLiteral("cnf"), QStringLiteral("3"),
                    QStringLiteral("--format"), QStringLiteral("json")});
        QCOMPARE(get.exitCode, 0);
        const QJsonArray settings = json(get).value(u"settings"_s).toArray();
        // The settings come back in the order they were asked for, each one a separate object.
        QCOMPARE(settings.size(), 2);
        const QJsonObject pf = settings[0].toObject();
        QCOMPARE(pf.value(u"code"_s).toString(), u"set 14"_s);
        QCOMPARE(pf.value(u"name"_s).toString(), u"PF set-point"_s);
        QCOMPARE(pf.value(u"raw"_s).toInt(), -600);
        // The raw -600 becomes the display value -0.6.
        QCOMPARE(pf.value(u"value"_s).toDouble(), -0.6);
        const QJsonObject field = settings[1].toObject();
        QCOMPARE(field.value(u"raw"_s).toInt(), unit->value(GroupCnf, 3));
        QVERIFY(!field.value(u"option"_s).toString().isEmpty());

        const CliRun read = runCli({QStringLiteral("--port"), port, QStringLiteral("read"),
                                    QStringLiteral("--format"), QStringLiteral("json")});
        QCOMPARE(read.exitCode, 0);
        const QJsonArray all = json(read).value(u"settings"_s).toArray();
        // read must list every setting in the stored groups, from kFirstGroup through
        // kLastStoredGroup.
        int stored = 0;
        for (int g = kFirstGroup; g <= kLastStoredGroup; ++g)
            stored += SettingsStore::size(g);
        QCOMPARE(all.size(), stored);
        QVERIFY(!json(read).value(u"firmware"_s).toString().isEmpty());

        // The unit against a file that holds the program's initial values.
        const QString path = dir.filePath(QStringLiteral("initial.DS1"));
        QVERIFY(SaveZVR100DataToFile(SettingsStore(), path));
        const CliRun diff = runCli({QStringLiteral("--port"), port, QStringLiteral("diff"), path,
                                    QStringLiteral("--format"), QStringLiteral("json")});
        QCOMPARE(diff.exitCode, 1);
        const QJsonObject differences = json(diff);
        QVERIFY(differences.value(u"count"_s).toInt() > 0);
        bool ptRatio = false;
        for (const QJsonValue& v : differences.value(u"differences"_s).toArray()) {
            const QJsonObject d = v.toObject();
            if (d.value(u"code"_s).toString() != u"cnf 14"_s)
                continue;
            ptRatio = true;
            // The unit's raw 200 from commissioned shows as 2.0, against the initial-value file's
            // 1.0.
            QCOMPARE(d.value(u"unit_value"_s).toDouble(), 2.0);
            QCOMPARE(d.value(u"file_value"_s).toDouble(), 1.0);
            QVERIFY(d.value(u"sent"_s).toBool());
        }
        QVERIFY(ptRatio);

        // get has no csv format, so asking for it is a usage error with exit 2.
        QCOMPARE(
            runCli({QStringLiteral("--port"), port, QStringLiteral("get"), QStringLiteral("cnf"),
                    QStringLiteral("3"), QStringLiteral("--format"), QStringLiteral("csv")})
                .exitCode,
            2);
    }

    void reportMatchesWindowPrintOut() {
        logOn(commissioned);
        QVERIFY(program->transfer.ReadSetting(GroupCnf, 3)); // as System configuration does
        // The third user-info line is left empty, matching the command line given only --title and
        // --serial.
        program->files.userInfo().text = {QStringLiteral("Unit 7"), QStringLiteral("SN 42"),
                                          QString()};
        const QString windowFile = dir.filePath(QStringLiteral("window.txt"));
        QVERIFY(program->files.WriteTextPrintOut(windowFile));
        port->setPortOpen(false);

        const QString cliFile = dir.filePath(QStringLiteral("cli.txt"));
        const CliRun run =
            runCli({QStringLiteral("--port"), unit->devicePath(), QStringLiteral("report"),
                    QStringLiteral("-o"), cliFile, QStringLiteral("--title"),
                    QStringLiteral("Unit 7"), QStringLiteral("--serial"), QStringLiteral("SN 42")});
        QCOMPARE(run.exitCode, 0);
        // Date and time lines differ between the two runs, so both print-outs drop them before
        // comparing.
        const auto withoutTime = [](const QByteArray& bytes) {
            QStringList lines = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"));
            lines.removeIf([](const QString& l) {
                return l.startsWith(QLatin1String("Date: ")) ||
                       l.startsWith(QLatin1String("Time: "));
            });
            return lines;
        };
        const QStringList cli = withoutTime(fileBytes(cliFile));
        // Checks that --title reached the print-out, so the comparison does not pass on two files
        // that both lack it.
        QVERIFY(cli.contains(QStringLiteral("Unit 7")));
        QCOMPARE(cli, withoutTime(fileBytes(windowFile)));
    }
};

ZVR_REGISTER_TEST(CliFilesTest)
#include "cli_files_test.moc"
