// The embedded software upload against the simulated unit, with the stand-in loader doing the
// "upload": what the unit receives, what the person is told, and what is kept on disk.

#include "files/settings_file.h"
#include "firmware/firmware_upload.h"
#include "firmware/loader_location.h"
#include "journal/journal_file.h"
#include "journal/unit_journal.h"
#include "program_fixture.h"
#include "settings/settings_store.h"
#include "test_registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPort>
#include <QTimer>

#include <memory>

using namespace zvr;
using namespace Qt::StringLiterals;

namespace {

// One setting, addressed by its group number and its number within the group.
struct Param {
    int group;
    int param;
};

// What the person may set, in the order the upload writes it back, and the style settings.
const QList<Param> kUserSettings = {
    {1, 2},  {1, 5},  {1, 11}, {1, 14}, {1, 15}, {1, 17}, {2, 8}, {2, 14}, {2, 15}, {2, 16},
    {2, 17}, {3, 2},  {3, 6},  {3, 10}, {3, 14}, {4, 3},  {4, 4}, {4, 5},  {4, 7},  {4, 8},
    {4, 10}, {5, 2},  {5, 5},  {5, 6},  {6, 4},  {6, 5},  {6, 6}, {6, 7},  {6, 8},  {6, 10},
    {6, 11}, {6, 12}, {7, 2},  {7, 3},  {7, 4},  {7, 6},  {7, 9}, {7, 10}, {7, 11}, {7, 12},
    {7, 13}, {7, 16}, {8, 6},  {8, 7},  {8, 8},  {8, 9},
};
// Group 1 (CNF) settings that the upload sends back after the user settings, each with the value
// the unit holds afterwards.
const QList<int> kStyleSettings = {6, 7, 9, 10};
// Indexed by group number, with index 0 left empty so groups 1 to 9 index directly. For example,
// group 6 gives "REG".
const char* const kCodes[] = {"", "CNF", "SYS", "SET", "CNT", "LIM", "REG", "PRT", "VPF", "CAL"};

// Builds the command text the unit logs. For example, edit(6, 11, 2000) gives "EDIT REG 11 =2000".
QString edit(int group, int param, qint32 value) {
    return QStringLiteral("EDIT %1 %2 =%3").arg(QLatin1String(kCodes[group])).arg(param).arg(value);
}

} // namespace

// Each test starts its own simulated unit and program through startUnit, and cleanup tears them
// down in order.
class FirmwareUploadTest : public QObject, public test::ProgramFixture {
    Q_OBJECT

    std::unique_ptr<FirmwareUpload> upload;
    // Counts calls of the callback given as the upload's last constructor argument. Only a corrupt
    // calibration read is expected to raise it.
    int settingsErrorShown = 0;

    // A folder inside the fixture's directory. Each startUnit removes it, so checks on its files
    // see only the current upload.
    QString backupFolder() const { return dir.filePath(QStringLiteral("backups")); }

    // A unit (setup runs on it first), a program whose link is closed, and an upload that picks
    // the unit's port on the Communications form.
    void startUnit(const std::function<void(sim::SimulatedUnit&)>& setup = {}) {
        // setup runs on the unit before the program is made, so the program's first reads already
        // see the changed values.
        unit = std::make_unique<sim::SimulatedUnit>();
        QString error;
        QVERIFY2(unit->start(&error), qPrintable(error));
        if (setup)
            setup(*unit);
        makeProgram();
        // When the upload shows the Communications form, this hook picks the simulated unit's
        // device as port 0.
        host.portForm = [this] {
            program->connection.SelectPort(PortChoice{0, unit->devicePath()});
        };
        settingsErrorShown = 0;
        upload = std::make_unique<FirmwareUpload>(program->link, program->transfer.vocabulary(),
                                                  program->state, program->controls, program->store,
                                                  host, [this] { ++settingsErrorShown; });
        // ZVR_TEST_LOADER is a build-time path to the test's loader program. Tests that need the
        // loader to be chosen clear this path again.
        upload->setLoaderPath(QStringLiteral(ZVR_TEST_LOADER));
        upload->setBackupFolder(backupFolder());
        QDir(backupFolder()).removeRecursively();
    }

    QStringList log() const { return unit->commandTexts(); }

    // The loader announces itself to the unit with this command, so its presence in the unit's log
    // shows the loader ran.
    bool loaderRan() const { return log().contains(QStringLiteral("LOADER-INSTALL 1.05.00")); }

    // The commands from "DEFAULT ALL" on, as many as expected holds.
    void verifyAfterLoader(const QStringList& expected) {
        // If "DEFAULT ALL" is missing, at is -1, which cannot exceed the loader's index, so the
        // check fails. A missing loader line (-1) with "DEFAULT ALL" present still passes this
        // check, and loaderRan covers that case separately.
        const QStringList sent = log();
        const qsizetype at = sent.indexOf(QStringLiteral("DEFAULT ALL"));
        QVERIFY2(at > sent.indexOf(QStringLiteral("LOADER-INSTALL 1.05.00")), "no DEFAULT ALL");
        QCOMPARE(sent.mid(at, expected.size()), expected);
        // Then only the check: reads from cnf 1 on.
        QCOMPARE(sent.value(at + expected.size()), QStringLiteral("READ CNF 1="));
    }

    // The twenty calibration settings (group 9, CAL), each with the value the unit holds now.
    QStringList calibrationEdits() const {
        QStringList out;
        for (int p = 1; p <= 20; ++p)
            out << edit(9, p, unit->value(9, p));
        return out;
    }

    // The program's link state, the port, and the boot-load and comm-open controls must all be
    // back to closed, whatever the outcome.
    void verifyLinkClosed() {
        QVERIFY(!program->linkState.isCommOpen());
        QVERIFY(!port->portOpen());
        QVERIFY(program->controls.state().bootLoadEnabled);
        QVERIFY(program->controls.state().commOpenEnabled);
    }

private slots:
    // The upload was built from the program's members, so it is destroyed first, then the program,
    // port and unit. The loader variable is cleared so it cannot leak into the next test.
    void cleanup() {
        qunsetenv("ZVR100_LOADER");
        upload.reset();
        program.reset();
        port.reset();
        unit.reset();
    }

    // Values away from the unit's initial ones are set first, so a reset that was not undone would
    // show up as a mismatch.
    void uploadKeepsTheSettingsAroundTheLoader() {
        startUnit([](sim::SimulatedUnit& u) {
            u.setValue(1, 11, 2400);
            u.setValue(1, 14, 200);
            u.setValue(3, 10, -250);
            u.setValue(6, 4, 4000);
            u.setValue(7, 6, 5);
            u.setValue(8, 9, 222);
            u.setValue(9, 2, 600);
            u.setValue(9, 12, -37);
        });
        // The edit text with value 0 serves only as a unique key per setting. The stored value is
        // what the unit held before the upload.
        QMap<QString, qint32> before;
        for (const Param& s : kUserSettings)
            before[edit(s.group, s.param, 0)] = unit->value(s.group, s.param);
        // The journal file is removed so that the entries counted below are only this upload's.
        QFile::remove(program->journal.path());

        // The wait for the loader must keep the event loop running, with the wait box up.
        bool waitedInEventLoop = false;
        WaitBoxState& wait = prompts.waitBox();
        // A zero-delay timer queued while the waiting caption is up can only fire if the event
        // loop runs during the wait. When it fires, it records whether the box is still showing.
        connect(&wait, &WaitBoxState::changed, this, [&] {
            if (wait.caption() == FirmwareUpload::kWaitingCaption && wait.isVisible())
                QTimer::singleShot(0, this, [&] {
                    waitedInEventLoop =
                        wait.isVisible() && wait.caption() == FirmwareUpload::kWaitingCaption;
                });
        });

        upload->UploadEmbeddedSoftware();
        // Disconnecting here keeps the lambda, which captures locals by reference, from running
        // after the test returns.
        wait.disconnect(this);

        QVERIFY(loaderRan());
        QVERIFY(waitedInEventLoop);
        // The full order after the loader is: DEFAULT ALL, SAVE ALL, gf-ver, the 46 user settings
        // with their earlier values, the 4 style settings, the 20 calibration edits, then SAVE
        // ALL. That is 74 commands.
        QStringList expected{QStringLiteral("DEFAULT ALL"), QStringLiteral("SAVE ALL"),
                             QStringLiteral("gf-ver")};
        for (const Param& s : kUserSettings)
            expected << edit(s.group, s.param, before[edit(s.group, s.param, 0)]);
        for (int p : kStyleSettings)
            expected << edit(1, p, unit->value(1, p));
        expected << calibrationEdits() << QStringLiteral("SAVE ALL");
        verifyAfterLoader(expected);

        // The journal has the reset, each edit sent back and both commits, as the upload's.
        const QList<JournalEntry> journal = JournalFile::read(program->journal.path()).entries;
        // 74 commands minus gf-ver gives 73 journal entries.
        QCOMPARE(journal.size(), expected.size() - 1); // gf-ver is no change
        QCOMPARE(journal.first().kind, JournalEntry::kDefaultAll);
        QCOMPARE(journal.last().kind, JournalEntry::kSaveAll);
        QCOMPARE(journal.last().outcome, JournalEntry::kSaved);
        for (const JournalEntry& e : journal) {
            QCOMPARE(e.source, JournalSource::kUploadRestore);
            QVERIFY(e.outcome != JournalEntry::kRefused && e.outcome != JournalEntry::kNoAnswer);
        }

        // Back in working and non-volatile memory.
        for (const Param& s : kUserSettings) {
            const qint32 v = before[edit(s.group, s.param, 0)];
            QCOMPARE(unit->value(s.group, s.param), v);
            QCOMPARE(unit->savedValue(s.group, s.param), v);
        }
        QCOMPARE(unit->value(9, 2), 600);
        verifyLinkClosed();
        // Two messages in all: the opening question with a critical icon and title, and the
        // closing one naming the backup folder.
        QCOMPARE(prompts.messages.size(), 2);
        QCOMPARE(prompts.messages.first().text, FirmwareUpload::kQuestion);
        QCOMPARE(prompts.messages.first().title, FirmwareUpload::kTitle);
        QCOMPARE(prompts.messages.first().icon, MsgIcon::Critical);
        QVERIFY(prompts.messages.last().text.contains(QDir::toNativeSeparators(backupFolder())));
        QVERIFY(prompts.inputPrompts.isEmpty());
        QCOMPARE(settingsErrorShown, 0);
    }

    // Values differing from the unit's initial ones are set, including a large one (4,7) and
    // calibration values.
    void backupHoldsWhatWasRead() {
        startUnit([](sim::SimulatedUnit& u) {
            u.setValue(1, 11, 2400);
            u.setValue(4, 7, 1234567);
            u.setValue(7, 16, 180);
            u.setValue(9, 2, 600);
            u.setValue(9, 12, -37);
        });
        // The unit's image as the file should hold it (set 3 and 4 in whole volts).
        SettingsStore expected;
        // The expected image is built from the unit's own values through setRounded. Group 3
        // settings 3 and 4 are divided by 10 first, because the file holds them in whole volts.
        for (int g = 1; g <= 8; ++g) {
            for (int p = 1; p <= SettingsStore::size(g); ++p)
                expected.setRounded(
                    g, p, unit->value(g, p) / (g == 3 && (p == 3 || p == 4) ? 10.0 : 1.0));
        }
        upload->UploadEmbeddedSoftware();
        QVERIFY(loaderRan());

        const QStringList files = QDir(backupFolder()).entryList(QDir::Files);
        // The settings backup is recognised by ".DS1" in its name. Exactly one is expected, which
        // relies on startUnit having emptied the folder.
        const QStringList settings = files.filter(QStringLiteral(".DS1"));
        QCOMPARE(settings.size(), 1);
        QVERIFY2(settings.first().startsWith(QStringLiteral("ZVR100_1.04.02_")),
                 qPrintable(settings.first()));
        SettingsStore loaded;
        QString error;
        QVERIFY2(
            LoadZVR100DataFromFile(loaded, QDir(backupFolder()).filePath(settings.first()), &error),
            qPrintable(error));
        for (int g = 1; g <= 8; ++g) {
            for (int p = 1; p <= SettingsStore::size(g); ++p) {
                if (g == 1 && p == 10)
                    continue; // never taken from a file
                QCOMPARE(loaded.value(g, p), expected.value(g, p));
            }
        }
        QCOMPARE(loaded.value(1, 11), 2400);
        QCOMPARE(loaded.value(4, 7), 1234567);

        const QStringList calibration = files.filter(QStringLiteral("_calibration.txt"));
        QCOMPARE(calibration.size(), 1);
        // Named with the version read before the upload, not the new one.
        QVERIFY2(calibration.first().startsWith(QStringLiteral("ZVR100_1.04.02_")),
                 qPrintable(calibration.first()));
        QFile file(QDir(backupFolder()).filePath(calibration.first()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.value(0), QStringLiteral("ZVR-100 calibration values"));
        QCOMPARE(lines.value(1), QStringLiteral("Firmware: 1.04.02"));
        QVERIFY(lines.value(2).startsWith(QStringLiteral("Read: ")));
        QCOMPARE(lines.value(4), QStringLiteral("cal 2=600"));
        QCOMPARE(lines.value(14), QStringLiteral("cal 12=-37"));
        QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^cal \\d+="))).size(), 20);
    }

    // cnf 10 reading 3 twice: the style number is asked; a lower-case answer with a trailing
    // blank counts, and cnf 6, 7 go back as 1 with cnf 10 from the answer.
    void styleOutOfRangeAsksForTheStyleNumber() {
        // A style value of 3 is set before the upload reads it. The queued answer is lower case
        // with a trailing space.
        startUnit([](sim::SimulatedUnit& u) { u.setValue(1, 10, 3); });
        prompts.inputs.enqueue(QStringLiteral("zvr-100-n5 "));
        upload->UploadEmbeddedSoftware();

        QVERIFY(loaderRan());
        QCOMPARE(prompts.inputPrompts, QStringList{FirmwareUpload::kStylePrompt});
        // Two reads before the loader and one in the check afterwards make three.
        QCOMPARE(log().count(QStringLiteral("READ CNF 10=")), 2 + 1); // twice before, once after
        const QStringList sent = log();
        QVERIFY(sent.contains(QStringLiteral("EDIT CNF 10 =5")));
        QVERIFY(sent.contains(QStringLiteral("EDIT CNF 6 =1")));
        QVERIFY(sent.contains(QStringLiteral("EDIT CNF 7 =1")));
        QCOMPARE(unit->value(1, 10), 5);
        QVERIFY(!prompts.texts().contains(FirmwareUpload::kInvalidStyle));
    }

    void invalidStyleAnswersKeepTheValueRead() {
        startUnit([](sim::SimulatedUnit& u) { u.setValue(1, 10, 3); });
        // Four answers are queued, one of them empty (std::nullopt). Three invalid-style messages
        // are expected, and value 3 is sent back unchanged.
        prompts.inputs << QStringLiteral("N5") << std::nullopt << QStringLiteral("ZVR-100-N2")
                       << QStringLiteral("ZVR-100-N1");
        upload->UploadEmbeddedSoftware();

        QCOMPARE(prompts.texts().count(FirmwareUpload::kInvalidStyle), 3);
        QVERIFY(log().contains(QStringLiteral("EDIT CNF 10 =3")));
        // The check after the upload finds 3 again and asks once more, but writes nothing back.
        QCOMPARE(prompts.inputPrompts.size(), 4);
        QVERIFY(!log().contains(QStringLiteral("EDIT CNF 10 =1")));
        QCOMPARE(unit->value(1, 10), 3);
    }

    // reg 11 reading 2200 twice: the restore could not send it back, so the loader's reset
    // would lose it. The upload stops before the loader, naming it; nothing is sent.
    void userSettingOutsideTheRestoreLimitsStopsBeforeTheLoader() {
        // Group 6 is REG, so reg 11 holds 2200 on every read. The message expects the restore
        // range 100 to 2100.
        startUnit([](sim::SimulatedUnit& u) {
            u.setValue(6, 11, 2200);
            u.setValue(1, 11, 2400);
        });
        upload->UploadEmbeddedSoftware();

        QVERIFY(!loaderRan());
        QVERIFY(!log().contains(QStringLiteral("DEFAULT ALL")));
        // No EDIT of any kind may be sent, so the unit's settings stay exactly as they were.
        for (const QString& command : log())
            QVERIFY2(!command.startsWith(QLatin1String("EDIT")), qPrintable(command));
        const QString text = prompts.texts().last();
        // section(u'%', 0, 0) keeps the message text before its first placeholder, so only the
        // fixed opening is compared.
        QVERIFY2(text.startsWith(FirmwareUpload::kOutsideRestoreLimits.section(u'%', 0, 0)),
                 qPrintable(text));
        QVERIFY2(text.contains(u"READ REG 11=  2200  (the restore takes 100 to 2100)"_s),
                 qPrintable(text));
        QCOMPARE(unit->value(6, 11), 2200);
        QCOMPARE(unit->value(1, 11), 2400);
        verifyLinkClosed();
    }

    // Out of range on the first read and inside on the second: taken as read the second time.
    void secondReadInRangeIsAccepted() {
        startUnit([](sim::SimulatedUnit& u) {
            u.setValue(6, 11, 2200);
            // The unit copies the hook for each command: the count lives outside it.
            auto reads = std::make_shared<int>(0);
            // The hook counts reads of reg 11 and brings the value to 2000 on the second. The
            // upload must then accept 2000 and send it back.
            u.setCommandHook([&u, reads](const sim::LogEntry& e) {
                if (e.text == QLatin1String("READ REG 11=") && ++*reads == 2)
                    u.setValue(6, 11, 2000);
            });
        });
        upload->UploadEmbeddedSoftware();

        QVERIFY(loaderRan());
        QVERIFY(!prompts.texts().contains(FirmwareUpload::kUserSettingsOutOfRange));
        QVERIFY(log().contains(QStringLiteral("EDIT REG 11 =2000")));
        QCOMPARE(unit->value(6, 11), 2000);
    }

    // Calibration 2 reading 700 twice: the error form, and the loader never runs.
    void corruptCalibrationStopsBeforeTheLoader() {
        // A calibration read of 700, repeated, must raise the settings error form once. It must
        // also keep the backup folder from being created.
        startUnit([](sim::SimulatedUnit& u) { u.setValue(9, 2, 700); });
        upload->UploadEmbeddedSoftware();

        QCOMPARE(settingsErrorShown, 1);
        QCOMPARE(log().count(QStringLiteral("READ CAL 2=")), 2);
        QVERIFY(!loaderRan());
        QVERIFY(!log().contains(QStringLiteral("DEFAULT ALL")));
        QVERIFY(!QDir(backupFolder()).exists());
        QCOMPARE(unit->value(9, 2), 700);
        verifyLinkClosed();
    }

    void missingLoaderTouchesNoSettings() {
        startUnit([](sim::SimulatedUnit& u) { u.setValue(1, 11, 2400); });
        // The loader path points into a folder that does not exist. The closing message is the
        // time-out text, with no icon.
        upload->setLoaderPath(
            dir.filePath(QStringLiteral("nowhere/") + FirmwareUpload::LoaderFileName()));
        upload->UploadEmbeddedSoftware();

        QCOMPARE(prompts.texts().last(), FirmwareUpload::kTimeOut);
        QCOMPARE(prompts.messages.last().icon, MsgIcon::None);
        const QStringList sent = log();
        QVERIFY(!sent.contains(QStringLiteral("DEFAULT ALL")));
        QVERIFY(sent.filter(QRegularExpression(QStringLiteral("^(EDIT|SAVE)"))).isEmpty());
        QCOMPARE(unit->value(1, 11), 2400);
        verifyLinkClosed();
    }

    // With no loader fixed by the caller, the port decides: the maker's loader wherever it is
    // installed, the stand-in only for the built-in simulated unit, and for a real unit without
    // the maker's loader nothing at all is sent.
    void loaderFollowsThePort_data() {
        QTest::addColumn<bool>("makerInstalled");
        QTest::addColumn<bool>("builtInUnit");
        QTest::addColumn<QString>("runs"); // "maker", "stand-in" or empty
        QTest::newRow("maker's loader, real unit") << true << false << "maker";
        QTest::newRow("maker's loader, built-in unit") << true << true << "maker";
        QTest::newRow("stand-in for the built-in unit") << false << true << "stand-in";
        QTest::newRow("real unit, no maker's loader") << false << false << "";
    }
    void loaderFollowsThePort() {
        QFETCH(bool, makerInstalled);
        QFETCH(bool, builtInUnit);
        QFETCH(QString, runs);
        // The maker's loader: a copy of the stand-in in a folder of the test's own.
        const QString maker = dir.filePath(u"maker/"_s + FirmwareUpload::LoaderFileName());
        QDir(dir.path()).mkpath(u"maker"_s);
        QFile::remove(maker);
        if (makerInstalled)
            QVERIFY(QFile::copy(QStringLiteral(ZVR_TEST_LOADER), maker));
        // ZVR100_LOADER names where the maker's loader is looked for. It is set before startUnit
        // and cleared in cleanup.
        qputenv("ZVR100_LOADER", maker.toLocal8Bit());
        startUnit();
        // Clearing the fixed path leaves the choice to ChooseLoader. Setting SimulatedDevice to
        // the unit's path marks the unit as the built-in one.
        upload->setLoaderPath({});
        if (builtInUnit)
            program->state.SimulatedDevice = unit->devicePath();

        // The choice is computed separately with the same inputs the upload uses, so its kind and
        // path can be compared.
        const LoaderChoice choice =
            ChooseLoader(unit->devicePath(), program->state.SimulatedDevice);
        upload->UploadEmbeddedSoftware();

        if (runs.isEmpty()) {
            // With no usable loader, the description and the closing message both name the maker's
            // path, and the unit receives no command at all.
            QVERIFY(!choice.usable());
            QVERIFY(choice.describe().contains(maker));
            QCOMPARE(prompts.texts().last(), FirmwareUpload::kNoLoader.arg(maker));
            QVERIFY2(log().isEmpty(), qPrintable(log().join(u'|')));
        } else {
            QCOMPARE(choice.kind,
                     runs == u"maker"_s ? LoaderChoice::Kind::Maker : LoaderChoice::Kind::StandIn);
            // canonicalFilePath resolves relative parts and links, so the two paths compare as the
            // same file.
            QCOMPARE(
                QFileInfo(choice.path).canonicalFilePath(),
                QFileInfo(runs == u"maker"_s ? maker : StandInLoaderPath()).canonicalFilePath());
            QVERIFY(choice.describe().contains(choice.path));
            QVERIFY(loaderRan());
        }
        verifyLinkClosed();
    }

    void portTroubleStopsBeforeAnyRead_data() {
        QTest::addColumn<QString>("trouble");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::newRow("port busy")
            << "busy"
            << "The selected COM port is either not supported or is being used by another "
               "device, select another port."
            << "Communication Error";
        // The silent-unit row expects kCouldNotOpen under the title "ZVR-100". The other two rows
        // expect the port error text under "Communication Error".
        QTest::newRow("unit silent") << "silent" << FirmwareUpload::kCouldNotOpen << "ZVR-100";
        QTest::newRow("no such port") << "missing"
                                      << "The selected COM port is either not supported or is "
                                         "being used by another device, select another port."
                                      << "Communication Error";
    }
    void portTroubleStopsBeforeAnyRead() {
        QFETCH(QString, trouble);
        QFETCH(QString, text);
        QFETCH(QString, title);
        startUnit();
        // For "busy", a second serial port holds the unit's device open before the upload tries
        // it.
        QSerialPort other;
        if (trouble == QLatin1String("busy")) {
            other.setPortName(unit->devicePath());
            QVERIFY(other.open(QIODevice::ReadWrite));
        } else if (trouble == QLatin1String("silent")) {
            sim::Faults faults;
            faults.silent = true;
            unit->setFaults(faults);
        } else {
            // For "missing", the form picks a device path that does not exist in the test folder.
            host.portForm = [this] {
                program->connection.SelectPort(
                    PortChoice{0, dir.filePath(QStringLiteral("no-such-tty"))});
            };
        }
        upload->UploadEmbeddedSoftware();

        // Two messages: the opening question and the port error. No READ may have been sent.
        QCOMPARE(prompts.messages.size(), 2);
        QVERIFY2(prompts.messages.last().text.startsWith(text),
                 qPrintable(prompts.messages.last().text));
        QCOMPARE(prompts.messages.last().title, title);
        QVERIFY(log().filter(QStringLiteral("READ")).isEmpty());
        QVERIFY(!loaderRan());
        verifyLinkClosed();
    }

    void nothingHappensWithoutGoAhead_data() {
        QTest::addColumn<QString>("case_");
        QTest::newRow("answer No") << "no";
        QTest::newRow("port form cancelled") << "cancel";
        QTest::newRow("link open") << "open";
    }
    // In every row, only the opening question is shown and the unit's log stays empty.
    void nothingHappensWithoutGoAhead() {
        QFETCH(QString, case_);
        startUnit();
        if (case_ == QLatin1String("no"))
            prompts.answers.enqueue(MsgAnswer::No);
        if (case_ == QLatin1String("cancel"))
            host.portForm = [this] { program->connection.CancelPortForm(); };
        if (case_ == QLatin1String("open"))
            program->link.MarkLinkOpen();
        upload->UploadEmbeddedSoftware();

        QCOMPARE(prompts.texts(), QStringList{FirmwareUpload::kQuestion});
        QVERIFY(log().isEmpty());
        // The port form is reached only in the cancel row. The No answer and an open link both
        // stop before it.
        QCOMPARE(host.calls.contains(QStringLiteral("PortForm")), case_ == QLatin1String("cancel"));
    }

    // The unit goes quiet halfway through the first read: what was not read cannot be put back,
    // so the loader is not started.
    void unitSilentWhileReadingStopsBeforeTheLoader() {
        startUnit([](sim::SimulatedUnit& u) {
            // The hook silences the unit as soon as it logs "READ SET 5=". That read stays
            // unanswered and is the last command in the log.
            u.setCommandHook([&u](const sim::LogEntry& e) {
                if (e.text == QLatin1String("READ SET 5=")) {
                    sim::Faults faults;
                    faults.silent = true;
                    u.setFaults(faults);
                }
            });
        });
        upload->UploadEmbeddedSoftware();

        QVERIFY(upload->ReadIncomplete);
        QVERIFY(!loaderRan());
        QCOMPARE(log().last(), QStringLiteral("READ SET 5="));
        QVERIFY(prompts.texts().last().contains(QStringLiteral("stopped answering")));
        verifyLinkClosed();
    }

    // Whatever goes wrong, the closing message never claims more than was checked: "?" to a
    // read stops the upload before the loader, a failed loader is followed by nothing, refused
    // or unanswered restore edits end in a warning, and only a read-back match is a success.
    void neverSuccessUnlessChecked_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message"); // the closing message starts with this
        QTest::addColumn<bool>("warning");
        QTest::addColumn<bool>("loaderRuns");
        QTest::addColumn<bool>("defaultAll");
        // upTo keeps a template's text before the given mark. For "loader exit 3", the text before
        // %2 is kept and arg fills %1 with "exit code 3", so the fixed start of the message is
        // what gets compared.
        const auto upTo = [](const QString& text, const char* mark) {
            return text.left(text.indexOf(QLatin1String(mark)));
        };
        QTest::newRow("? to calibration reads")
            << "reject cal" << FirmwareUpload::kNotRead.arg(QStringLiteral("READ CAL 1=")) << true
            << false << false;
        QTest::newRow("loader exit 3")
            << "exit:3" << upTo(FirmwareUpload::kLoaderFailed, "%2").arg(u"exit code 3"_s) << true
            << true << false;
        QTest::newRow("loader crashed")
            << "crash" << upTo(FirmwareUpload::kLoaderFailed, "%2").arg(u"it crashed"_s) << true
            << true << false;
        QTest::newRow("loader hangs, stopped")
            << "hang" << upTo(FirmwareUpload::kLoaderFailed, "%2").arg(u"it was stopped"_s) << true
            << true << false;
        QTest::newRow("? to restore edits")
            << "reject edits" << upTo(FirmwareUpload::kRestoreDiffers, "%1") << true << true
            << true;
        QTest::newRow("silent from the first restore edit")
            << "silent edits" << upTo(FirmwareUpload::kRestoreIncomplete, "%1") << true << true
            << true;
        // Read back now, working memory matches without a commit: not a success.
        QTest::newRow("? to SAVE ALL after the restore")
            << "reject save" << upTo(FirmwareUpload::kUploadNotSaved, "%1") << true << true << true;
        QTest::newRow("normal upload")
            << "" << upTo(FirmwareUpload::kFinished, "%1") << false << true << true;
    }
    void neverSuccessUnlessChecked() {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        QFETCH(bool, warning);
        QFETCH(bool, loaderRuns);
        QFETCH(bool, defaultAll);
        // Group 1 setting 11 and calibration 2 are changed from their initial values. A failed
        // restore therefore leaves a visible difference.
        startUnit([&fault](sim::SimulatedUnit& u) {
            // Not the factory values: a restore that fails leaves them changed.
            u.setValue(1, 11, 2400);
            u.setValue(9, 2, 600);
            if (fault == QLatin1String("reject cal"))
                u.setFaults(sim::Faults{.reject = {QStringLiteral("READ CAL")}});
            if (fault == QLatin1String("reject save"))
                u.setFaults(sim::Faults{.reject = {QStringLiteral("SAVE ALL")}});
            if (fault.endsWith(QLatin1String("edits")))
                u.setCommandHook(
                    [&u, fault, installed = std::make_shared<bool>(false)](const sim::LogEntry& e) {
                        if (e.text.startsWith(QLatin1String("LOADER-INSTALL"))) {
                            *installed = true;
                            if (fault == QLatin1String("reject edits"))
                                u.setFaults(sim::Faults{.reject = {QStringLiteral("EDIT")}});
                        } else if (*installed && fault == QLatin1String("silent edits") &&
                                   e.text.startsWith(QLatin1String("EDIT"))) {
                            u.setFaults(sim::Faults{.silent = true});
                        }
                    });
        });
        // Loader faults are passed through ZVR100_LOADER_FAULT, which is set only around this
        // upload and cleared right after.
        const bool loaderFault = fault == QLatin1String("crash") ||
                                 fault == QLatin1String("hang") || fault.startsWith(u"exit:"_s);
        if (loaderFault)
            qputenv("ZVR100_LOADER_FAULT", fault.toLatin1());
        // A loader that hangs is stopped the way a person would: the wait box's button, then Yes.
        WaitBoxState& wait = prompts.waitBox();
        bool stopPressed = false;
        // For a hang, the stop request is queued once, the first time the wait box shows the stop
        // button. Queuing it lets the upload's own wait handle the request.
        if (fault == QLatin1String("hang"))
            connect(&wait, &WaitBoxState::changed, this, [&wait, &stopPressed] {
                if (!stopPressed && wait.isVisible() &&
                    wait.stopText() == FirmwareUpload::kStopLoaderButton) {
                    stopPressed = true;
                    QTimer::singleShot(0, &wait, &WaitBoxState::requestStop);
                }
            });
        upload->UploadEmbeddedSoftware();
        qunsetenv("ZVR100_LOADER_FAULT");
        disconnect(&wait, &WaitBoxState::changed, this, nullptr);
        // After the upload, the wait box must no longer offer a stop button.
        QVERIFY(wait.stopText().isEmpty());

        const QStringList sent = log();
        QVERIFY2(prompts.texts().last().startsWith(message), qPrintable(prompts.texts().last()));
        QCOMPARE(prompts.messages.last().icon,
                 warning ? MsgIcon::Exclamation : MsgIcon::Information);
        // The loader counts as having run when GF-VER was sent and the backup folder exists. The
        // row says whether both are expected.
        QCOMPARE(sent.contains(QStringLiteral("GF-VER")) && QDir(backupFolder()).exists(),
                 loaderRuns);
        QCOMPARE(sent.contains(QStringLiteral("DEFAULT ALL")), defaultAll);
        if (loaderRuns)
            QVERIFY(prompts.texts().last().contains(QDir::toNativeSeparators(backupFolder())));
        if (fault == QLatin1String("reject edits"))
            QVERIFY(prompts.texts().last().contains(QStringLiteral("READ CNF 11=  before 2400")));
        // A silent unit costs a few time-outs, not one per setting.
        if (fault == QLatin1String("silent edits"))
            QVERIFY(sent.filter(QRegularExpression(QStringLiteral("^EDIT"))).size() <= 3);
        // With any fault, the closing message must not begin as the success message does.
        if (!fault.isEmpty())
            QVERIFY(!prompts.texts().last().startsWith(FirmwareUpload::kFinished.left(
                FirmwareUpload::kFinished.indexOf(QLatin1String("%1")))));
        verifyLinkClosed();
    }

    // The settings the upload does not send back itself are compared too, and sent back on Yes.
    void settingsOutsideTheRestoreListsAreOffered() {
        // cnf 3 is set to the opposite of its starting value (1 becomes 0, anything else becomes
        // 1), and sys 18 to 1. Neither is among the settings the upload sends back itself.
        qint32 fieldType = 0;
        startUnit([&fieldType](sim::SimulatedUnit& u) {
            fieldType = u.value(1, 3) == 1 ? 0 : 1;
            u.setValue(1, 3, fieldType);
            u.setValue(2, 18, 1);
        });
        upload->UploadEmbeddedSoftware();

        // The backup holds what the unit held, not a default of the program's.
        SettingsStore backedUp;
        // The backup must hold the 1 the unit had for sys 18.
        QVERIFY(LoadZVR100DataFromFile(backedUp, upload->backup().settingsFile()));
        QCOMPARE(backedUp.value(2, 18), 1);

        const QStringList texts = prompts.texts();
        // The offer of the extra settings is the second-to-last message, just before the success
        // message.
        const QString question = texts.value(texts.size() - 2);
        QVERIFY2(question.startsWith(FirmwareUpload::kExtrasQuestion.left(
                     FirmwareUpload::kExtrasQuestion.indexOf(QLatin1String("%1")))),
                 qPrintable(texts.join(QLatin1Char('|'))));
        QVERIFY(question.contains(QStringLiteral("READ CNF 3=  before %1").arg(fieldType)));
        QVERIFY(question.contains(QStringLiteral("READ SYS 18=  before 1")));
        // The answer to the offer sends both settings back, into working and saved memory.
        QCOMPARE(unit->value(1, 3), fieldType);
        QCOMPARE(unit->savedValue(1, 3), fieldType);
        QCOMPARE(unit->savedValue(2, 18), 1);
        QVERIFY(texts.last().startsWith(FirmwareUpload::kFinished.left(
            FirmwareUpload::kFinished.indexOf(QLatin1String("%1")))));
        QCOMPARE(prompts.messages.last().icon, MsgIcon::Information);
    }

    // A unit that no longer answers after the loader: the person is told where the backup is.
    void unitLostAfterTheLoaderPointsToTheBackup() {
        startUnit([](sim::SimulatedUnit& u) {
            // Silent from the first command after the loader's own.
            u.setCommandHook(
                [&u, installed = std::make_shared<bool>(false)](const sim::LogEntry& e) {
                    if (e.text.startsWith(QLatin1String("LOADER-INSTALL")))
                        *installed = true;
                    else if (*installed)
                        u.setFaults(sim::Faults{.silent = true});
                });
        });
        upload->UploadEmbeddedSoftware();

        const QStringList texts = prompts.texts();
        // kCouldNotOpen comes second-to-last. The last message names the backup folder and the
        // calibration file's name, taken after its last separator.
        QCOMPARE(texts.value(texts.size() - 2), FirmwareUpload::kCouldNotOpen);
        QVERIFY(texts.last().contains(QDir::toNativeSeparators(backupFolder())));
        QVERIFY(texts.last().contains(
            upload->backup().calibrationFile().section(QDir::separator(), -1)));
        QVERIFY(QFile::exists(upload->backup().calibrationFile()));
        // With the unit lost, DEFAULT ALL is never sent, while the calibration backup stays on
        // disk.
        QVERIFY(!log().contains(QStringLiteral("DEFAULT ALL")));
        verifyLinkClosed();
    }
};

ZVR_REGISTER_TEST(FirmwareUploadTest)

#include "firmware_upload_test.moc"
