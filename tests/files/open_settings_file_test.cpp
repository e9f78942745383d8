// File > Open and File > Save against the simulated unit: the question, the block-wise transfer,
// a link lost in the middle and the differences offered before sending.

#include "files/settings_file.h"
#include "files/settings_file_commands.h"
#include "firmware/upload_backup.h"
#include "program_fixture.h"
#include "settings/parameter_catalogue.h"
#include "settings/setting_groups.h"
#include "sim/unit_options.h"
#include "test_registry.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace zvr;

namespace {

const QString kTitle = QStringLiteral("ZVR-100");

// The send question, piece by piece as the unit's documentation words it.
QString sendQuestion() {
    return QStringLiteral("WARNING: Poor system performance or equipment damage may ") +
           QStringLiteral("result from improper PID numbers or file transfer ") +
           QStringLiteral("while on-line.  It is recommended that the wire ") +
           QStringLiteral("connected to the ZVR-100's output terminals (VC-/IC-) ") +
           QStringLiteral("be removed ") +
           QStringLiteral("and that a copy of current settings be saved ") +
           QStringLiteral("before transferring files. ") + QStringLiteral("\r\n\r\n") +
           QStringLiteral(" Do you want to send this data to the ZVR-100? ");
}

// What sending a whole file writes, block by block: "ver" ahead of each block, then the block's
// parameters in order (cnf 14 and 17 are each followed by the sensing ratio, cnt 7).
QStringList expectedTransfer(const SettingsStore& file, int blocks = 8) {
    const QList<QPair<int, QList<int>>> table = {
        {GroupCnf, {2, 5, 11, 14, 15, 17}},
        {GroupSys, {5, 6, 8, 9}},
        {GroupSet, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}},
        {GroupCnt, {3, 4, 5, 6, 7, 8, 9, 10}},
        {GroupLim, {2, 3, 5, 6, 7, 8}},
        {GroupReg, {4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {GroupPrt, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
        {GroupVpf, {6, 7, 8, 9}},
    };
    QStringList out;
    for (int b = 0; b < blocks; ++b) {
        out << QStringLiteral("ver");
        const auto& [group, params] = table[b];
        for (int p : params) {
            out << QStringLiteral("Edit %1 %2=%3")
                       .arg(groupCodes().value(group))
                       .arg(p)
                       .arg(file.value(group, p));
            if (group == GroupCnf && (p == 14 || p == 17))
                out << QStringLiteral("Edit cnt 7=%1").arg(file.SensingRatio());
        }
    }
    return out;
}

} // namespace

class OpenSettingsFileTest : public QObject, public test::ProgramFixture {
    Q_OBJECT

    // A file of the logged-on unit's settings with a few changed (all within the unit's limits);
    // cnf 3 is never sent; the file's sensing current (1 A) is not the unit's (5 A).
    QString changedFile(SettingsStore* contents = nullptr) {
        SettingsStore file = program->store;
        file.setValue(GroupSet, 2, 1250);
        file.setValue(GroupCnf, 15, 20);
        file.setValue(GroupPrt, 16, 50);
        file.setValue(GroupCnf, 3, file.value(GroupCnf, 3) == 1 ? 0 : 1);
        file.setValue(GroupCnf, 10, 1);
        const QString path = dir.filePath(QStringLiteral("changed.DS1"));
        if (!SaveZVR100DataToFile(file, path))
            return {};
        if (contents)
            *contents = file;
        return path;
    }

    QStringList sentByUnit() const { return unit->commandTexts(); }

private slots:
    // Fifty backups are kept per folder: a send beyond them removes the oldest.
    void backupsBeyondFiftyRemoveTheOldest() {
        logOn();
        const QString folder = dir.filePath(QStringLiteral("backups"));
        QVERIFY(QDir().mkpath(folder));
        const QDateTime start = QDateTime::currentDateTime().addDays(-10);
        for (int k = 0; k < UploadBackup::kKeep; ++k) {
            QFile f(QDir(folder).filePath(
                QStringLiteral("ZVR100_old_%1.DS1").arg(k, 2, 10, QLatin1Char('0'))));
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.setFileTime(start.addSecs(k), QFileDevice::FileModificationTime));
        }
        program->files.setBackupFolder(folder);
        prompts.fileNames.enqueue(changedFile());
        program->files.OpenSettingsFile();

        const QStringList kept = QDir(folder).entryList({QStringLiteral("*.DS1")}, QDir::Files);
        QCOMPARE(kept.size(), UploadBackup::kKeep);
        QVERIFY(!kept.contains(QStringLiteral("ZVR100_old_00.DS1")));
        QVERIFY(kept.contains(QStringLiteral("ZVR100_old_01.DS1")));
        QVERIFY(QFile::exists(program->files.lastBackup()));
    }

    void offlineLoadAsksNothingAndSendsNothing() {
        logOn();
        SettingsStore file;
        prompts.fileNames.enqueue(changedFile(&file));
        program->link.MarkLinkClosed();
        host.calls.clear();
        program->files.OpenSettingsFile();
        QVERIFY(prompts.messages.isEmpty());
        QVERIFY(sentByUnit().isEmpty());
        for (int group = 1; group <= 8; ++group)
            QCOMPARE(program->store.array(group), file.array(group));
        // Offline the file's own sensing current is what there is.
        QCOMPARE(program->store.value(GroupCnf, 10), 1);
        // The screen shows the file's values; nothing is left waiting.
        QCOMPARE(host.calls, QStringList({QStringLiteral("ShowStoreValues 0")}));
        QVERIFY(!prompts.busyPointer());
        QVERIFY(!prompts.waitBox().isVisible());
    }

    void cancelledChooserChangesNothing() {
        logOn();
        const SettingsStore before = program->store;
        program->files.OpenSettingsFile();
        QVERIFY(prompts.messages.isEmpty());
        QVERIFY(sentByUnit().isEmpty());
        QCOMPARE(program->store.array(GroupSet), before.array(GroupSet));
        QVERIFY(!prompts.busyPointer());
    }

    void answeringNoKeepsTheUnitsSettings() {
        logOn();
        const SettingsStore before = program->store;
        SettingsStore file;
        prompts.fileNames.enqueue(changedFile(&file));
        prompts.answers.enqueue(MsgAnswer::No);
        program->files.OpenSettingsFile();
        QCOMPARE(prompts.messages.size(), 2);
        QCOMPARE(prompts.messages[0].text, sendQuestion());
        QCOMPARE(prompts.messages[0].title, kTitle);
        QCOMPARE(prompts.messages[0].icon, MsgIcon::Question);
        QCOMPARE(prompts.messages[0].buttons, MsgButtons::YesNo);
        QCOMPARE(prompts.messages[1].text,
                 QStringLiteral("The file's settings were not sent to the ZVR-100. The screens "
                                "go on showing the ZVR-100's own settings."));
        QCOMPARE(prompts.messages[1].title, kTitle);
        QCOMPARE(prompts.messages[1].icon, MsgIcon::Exclamation);
        QVERIFY(sentByUnit().isEmpty());
        // Nothing of the file stands for the unit's: the store is what the unit holds.
        QVERIFY(file.value(GroupSet, 2) != before.value(GroupSet, 2));
        for (int group = kFirstGroup; group <= kLastStoredGroup; ++group)
            QCOMPARE(program->store.array(group), before.array(group));
        QCOMPARE(program->store.source(GroupSet, 2), ValueSource::Unit);
    }

    void rejectedFileAsksNothing_data() {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("message");
        QTest::newRow("short header")
            << QByteArray("\"1.02.00.05\"\r\n\"cnf\"\r\n") << QStringLiteral("Wrong file format!");
        QTest::newRow("later format")
            << QByteArray("\"1.02.00.05.01\"\r\n\"cnf\"\r\n")
            << QStringLiteral("This file cannot be loaded into ZVR-100 unit. You need a later "
                              "version of Veltrix ZVR-100 ");
    }
    void rejectedFileAsksNothing() {
        QFETCH(QByteArray, contents);
        QFETCH(QString, message);
        logOn();
        const QString path = dir.filePath(QStringLiteral("bad.DS1"));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(contents);
        out.close();
        const SettingsStore before = program->store;
        prompts.fileNames.enqueue(path);
        program->files.OpenSettingsFile();
        QCOMPARE(prompts.texts(), QStringList{message});
        QCOMPARE(prompts.titles(), QStringList{kTitle});
        QVERIFY(sentByUnit().isEmpty());
        for (int group = 1; group <= 8; ++group)
            QCOMPARE(program->store.array(group), before.array(group));
        QVERIFY(!prompts.busyPointer());
        QVERIFY(!prompts.waitBox().isVisible());
    }

    void sendingWritesTheBlocksInOrderAndCommits() {
        logOn();
        program->files.setBackupFolder(dir.filePath(QStringLiteral("backups")));
        const SettingsStore unitBefore = program->store;
        SettingsStore file;
        prompts.fileNames.enqueue(changedFile(&file));
        QStringList captions;
        WaitBoxState& box = prompts.waitBox();
        QObject scope;
        connect(&box, &WaitBoxState::changed, &scope, [&] {
            if (captions.isEmpty() || captions.last() != box.caption())
                captions << box.caption();
        });

        program->files.OpenSettingsFile();

        // The unit's settings from before the send are kept, and the last word says where.
        const QString backup = program->files.lastBackup();
        QVERIFY(
            backup.startsWith(QDir::toNativeSeparators(dir.filePath(QStringLiteral("backups")))));
        QCOMPARE(
            prompts.texts(),
            (QStringList{sendQuestion(), SettingsFileCommands::kBackupKeptMessage.arg(backup)}));
        SettingsStore kept;
        QVERIFY(LoadZVR100DataFromFile(kept, backup));
        for (int group = 1; group <= 8; ++group)
            QCOMPARE(kept.array(group), unitBefore.array(group));
        const QStringList sent = sentByUnit();
        const QStringList transfer = expectedTransfer(file);
        QCOMPARE(sent.mid(0, transfer.size()), transfer);
        // Then the commit: access level, status, "Save all".
        QCOMPARE(sent.mid(transfer.size()),
                 QStringList({QStringLiteral("ver"), QStringLiteral("STATUS"),
                              QStringLiteral("Save all")}));
        QCOMPARE(unit->savedValue(GroupSet, 2), 1250);
        QCOMPARE(unit->savedValue(GroupCnf, 15), 20);
        QCOMPARE(unit->savedValue(GroupPrt, 16), 50);
        const qsizetype sending =
            captions.indexOf(QStringLiteral("Sending a file into the ZVR-100"));
        QVERIFY(sending >= 0);
        QCOMPARE(captions.value(sending + 1), QStringLiteral("Sending Block #1...(1/8)"));
        QVERIFY(captions.contains(QStringLiteral("Sending Block #8...(8/8)")));
        QVERIFY(captions.contains(QStringLiteral("Saving to ZVR-100")));
        QCOMPARE(box.caption(), WaitBoxState::kDefaultCaption);
        QVERIFY(!box.isVisible());
        QVERIFY(!box.progressVisible());
        QVERIFY(!prompts.busyPointer());
        QVERIFY(program->linkState.isCommOpen());
    }

    // The unit stops answering after block 3 (silent), or the line goes dead (hung up): blocks 4
    // to 8 are not sent, the link ends, and the commit step still runs.
    void linkLostAfterBlockThree_data() {
        QTest::addColumn<bool>("hangUp");
        QTest::newRow("unit silent") << false;
        QTest::newRow("line hung up") << true;
    }
    void linkLostAfterBlockThree() {
        QFETCH(bool, hangUp);
        logOn();
        SettingsStore file;
        prompts.fileNames.enqueue(changedFile(&file));
        const int firstThree = int(expectedTransfer(file, 3).size());
        program->linkState.DefaultTimeout = 400;
        sim::Faults faults;
        int count = 0;
        if (hangUp) {
            faults.hangUpAfter = firstThree;
            unit->setFaults(faults);
        } else {
            // Silent from block 4's first command on.
            unit->setCommandHook([&count, firstThree, this](const sim::LogEntry&) {
                if (++count == firstThree + 1) {
                    sim::Faults silent;
                    silent.silent = true;
                    unit->setFaults(silent);
                }
            });
        }
        QStringList captions;
        WaitBoxState& box = prompts.waitBox();
        QObject scope;
        connect(&box, &WaitBoxState::changed, &scope, [&] { captions << box.caption(); });

        program->files.OpenSettingsFile();
        unit->setCommandHook({});

        const QStringList sent = sentByUnit();
        QCOMPARE(sent.mid(0, firstThree), expectedTransfer(file, 3));
        // What went out after block 3: the dead line takes block 4's "ver" and no more; the
        // silent unit gets commands until the third time-out in a row ends the link.
        const QStringList afterwards = hangUp ? QStringList{QStringLiteral("ver")}
                                              : expectedTransfer(file, 4).mid(firstThree, 3);
        QCOMPARE(sent.mid(firstThree), afterwards);
        QVERIFY(!program->linkState.isCommOpen());
        // A send cut short is not committed, nor is a commit even tried.
        QVERIFY(!captions.contains(QStringLiteral("Saving to ZVR-100")));
        QVERIFY(!prompts.texts().contains(
            QStringLiteral("Comm Port is not open!   Please logon the ZVR-100.")));
        const QString lost = QStringLiteral("Comm Port is not responding.");
        if (hangUp) {
            // The vanished port was reported where it was found; not twice.
            QVERIFY(!prompts.texts().contains(lost));
        } else {
            const int at = int(prompts.texts().indexOf(lost));
            QVERIFY(at > 0);
            QCOMPARE(prompts.messages[at].title, QStringLiteral("Communication Error"));
            QCOMPARE(prompts.messages[at].icon, MsgIcon::Information);
            QVERIFY(prompts.beeps > 0);
        }
        const ShellControls::State& s = program->controls.state();
        QVERIFY(!s.sendToZvrEnabled && !s.btnEepromEnabled && s.commOpenEnabled);
        QCOMPARE(s.versionText, QStringLiteral("x.xx.xx"));
        QVERIFY(!prompts.busyPointer());
        // The store keeps the loaded file.
        QCOMPARE(program->store.value(GroupPrt, 16), 50);
    }

    void differencesListExactlyTheChangedParameters() {
        logOn();
        prompts.fileNames.enqueue(changedFile());
        const SettingsStore unitStore = program->store;
        QList<SettingDifference> shown;
        QString question;
        FileCommandHooks hooks;
        hooks.AskToSendFile = [&](const QString& text, const QString&,
                                  const QList<SettingDifference>& differences) {
            question = text;
            shown = differences;
            return MsgAnswer::No;
        };
        program->files.setHooks(hooks);
        program->files.OpenSettingsFile();

        QCOMPARE(question, sendQuestion());
        QStringList keys;
        for (const SettingDifference& d : shown)
            keys << QStringLiteral("%1 %2").arg(groupCodes().value(d.group)).arg(d.param);
        QStringList expected = {QStringLiteral("cnf 3"), QStringLiteral("cnf 15"),
                                QStringLiteral("set 2"), QStringLiteral("prt 16")};
        // The file's own sensing current is listed, though the unit's stays in the store.
        QCOMPARE(unitStore.value(GroupCnf, 10), 5);
        expected.insert(1, QStringLiteral("cnf 10"));
        QCOMPARE(keys, expected);
        const SettingDifference& current = shown[keys.indexOf(QStringLiteral("cnf 10"))];
        QCOMPARE(current.unitValue, QStringLiteral("5"));
        QCOMPARE(current.fileValue, QStringLiteral("1"));
        QVERIFY(!current.sent);

        const SettingDifference& setpoint = shown[keys.indexOf(QStringLiteral("set 2"))];
        QCOMPARE(setpoint.screen, 1);
        QCOMPARE(setpoint.label, QStringLiteral("AVR Setpoint (V)"));
        QCOMPARE(setpoint.unitValue, QStringLiteral("120"));
        QCOMPARE(setpoint.fileValue, QStringLiteral("125"));
        QVERIFY(setpoint.sent);
        const SettingDifference& delay = shown[keys.indexOf(QStringLiteral("prt 16"))];
        QCOMPARE(delay.fileValue, QStringLiteral("5"));
        const SettingDifference& fieldType = shown[keys.indexOf(QStringLiteral("cnf 3"))];
        QCOMPARE(fieldType.screen, -1);
        QVERIFY(!fieldType.sent);
        QCOMPARE(program->files.lastDifferences().size(), shown.size());
    }

    void savingWritesTheStore() {
        makeProgram();
        program->store.setValue(GroupSet, 14, -600);
        const QString typed = dir.filePath(QStringLiteral("saved"));
        prompts.fileNames.enqueue(typed);
        program->files.SaveFileByType(SettingsFileKind::SettingsFile);
        QVERIFY(prompts.messages.isEmpty());
        // A name typed without an extension gets the settings file's.
        QFile file(typed + QStringLiteral(".DS1"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), SettingsFileContents(program->store));
        QVERIFY(!prompts.waitBox().isVisible());
        QVERIFY(!prompts.busyPointer());

        // A save that fails tells the person.
        prompts.fileNames.enqueue(dir.filePath(QStringLiteral("missing/folder.DS1")));
        program->files.SaveFileByType(SettingsFileKind::SettingsFile);
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY(prompts.messages[0].text.contains(QStringLiteral("could not be written")));
        QCOMPARE(prompts.messages[0].title, kTitle);
    }

    // Connected, a setting the logon could not read would go into the file as the program's own
    // value: the person is asked first, and No writes nothing.
    // The logon's read of set 10 refused, or answered with a value that is no number: nothing
    // is stored for it, and a file holding it is written only when the person says so.
    void savingWithUnreadSettingsAsksFirst_data() {
        QTest::addColumn<QString>("garbled"); // the value the unit sends; null: it refuses
        QTest::addColumn<MsgAnswer>("answer");
        QTest::newRow("refused, no") << QString() << MsgAnswer::No;
        QTest::newRow("refused, yes") << QString() << MsgAnswer::Yes;
        for (const char* value : {"y", "##z@", "1#00", "-", ""})
            QTest::addRow("garbled '%s', no", value) << QString::fromLatin1(value) << MsgAnswer::No;
    }
    void savingWithUnreadSettingsAsksFirst() {
        QFETCH(QString, garbled);
        QFETCH(MsgAnswer, answer);
        sim::Faults faults;
        if (garbled.isNull()) {
            faults.reject = {QStringLiteral("Read set 10=")};
        } else {
            faults.garble = {QStringLiteral("Read set 10=")};
            faults.garbledValue = garbled;
        }
        logOn([&](sim::SimulatedUnit& u) { u.setFaults(faults); });
        unit->setFaults({});
        QCOMPARE(program->store.source(GroupSet, 10), ValueSource::Start);
        QVERIFY(program->store.value(GroupSet, 10) != 0);
        prompts.clear();
        const QString path = dir.filePath(QStringLiteral("unread.DS1"));
        QFile::remove(path);
        prompts.fileNames.enqueue(path);
        prompts.answers.enqueue(answer);
        program->files.SaveFileByType(SettingsFileKind::SettingsFile);
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(prompts.messages[0].text,
                 SettingsFileCommands::kUnreadSettingsQuestion.arg(1).arg(
                     ParameterCatalogue::find(GroupSet, 10)->name + QStringLiteral(" (set 10)")));
        QCOMPARE(prompts.messages[0].buttons, MsgButtons::YesNo);
        QCOMPARE(QFile::exists(path), answer == MsgAnswer::Yes);

        // Once read, the file is written without a question.
        QVERIFY(program->transfer.ReadSetting(GroupSet, 10));
        prompts.clear();
        prompts.fileNames.enqueue(path);
        program->files.SaveFileByType(SettingsFileKind::SettingsFile);
        QVERIFY(prompts.messages.isEmpty());
        QVERIFY(QFile::exists(path));
    }
};

ZVR_REGISTER_TEST(OpenSettingsFileTest)

#include "open_settings_file_test.moc"
