// Every way the program changes a unit leaves one journal entry per change, with the value
// before and after in display units, where it came from and how it ended; a refusal is recorded
// as one and never as a change taken. Runs against the simulated unit over a pseudo-terminal.

#include "firmware/firmware_upload.h"
#include "firmware/setting_ranges.h"
#include "firmware/upload_backup.h"
#include "journal/journal_file.h"
#include "program/program.h"
#include "program_fixture.h"
#include "screens/all_parameters_view.h"
#include "settings/settings_store.h"
#include "sim/simulated_unit.h"
#include "test_registry.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace zvr::test {

namespace {

enum class Caller {
    ScreenEntry,
    AllParameters,
    FileSend,
    Restore,
    UnitCommand,
    RefusedByUnit,
    RefusedBeforeSending,
    NoAnswer,
};

} // namespace

} // namespace zvr::test

Q_DECLARE_METATYPE(zvr::test::Caller)

namespace zvr::test {

class JournalCallersTest : public QObject, public ProgramFixture {
    Q_OBJECT

    JournalFile::Contents journal() const { return JournalFile::read(program->journal.path()); }

    // The entries of one setting (its code), in order.
    QList<JournalEntry> entriesOf(const QString& code) const {
        QList<JournalEntry> out;
        for (const JournalEntry& e : journal().entries)
            if (e.code == code)
                out.append(e);
        return out;
    }

    // A backup of what the unit holds now, as the upload writes one.
    QString backupOfUnit() {
        SettingRanges ranges;
        for (int g = 1; g <= SettingRanges::kGroupCount; ++g)
            for (int p = 1; p <= SettingRanges::paramCount(g); ++p) {
                ranges.at(g, p).value = unit->value(g, p);
                ranges.at(g, p).read = true;
            }
        UploadBackup backup;
        if (!backup.Write(ranges, QStringLiteral("1.04.02"), QDateTime::currentDateTime(),
                          dir.filePath(QStringLiteral("backups"))))
            return {};
        return backup.settingsFile();
    }

    void act(Caller caller) {
        Program& p = *program;
        switch (caller) {
        case Caller::ScreenEntry:
            // What a screen's sender does with a field the person entered.
            p.transfer.setScreenSender(screenTag, [&p] { p.transfer.SendField(6, "121"); });
            p.transfer.SendToUnit();
            break;
        case Caller::AllParameters: {
            AllParametersView view(p);
            view.EnterValue(GroupSet, 2, QStringLiteral("121"));
            QTRY_VERIFY(!p.link.LineBusy());
            break;
        }
        case Caller::FileSend:
            p.store.setEntry(GroupSet, 2, 1210);
            QVERIFY(p.transfer.SendSettingsFile(3).isEmpty());
            break;
        case Caller::Restore: {
            unit->setValue(GroupSet, 2, 1210);
            const QString backup = backupOfUnit();
            QVERIFY(!backup.isEmpty());
            unit->setValue(GroupSet, 2, 1200);
            FirmwareUpload restore(p.link, p.transfer.vocabulary(), p.state, p.controls, p.store,
                                   host, {});
            QCOMPARE(restore.RestoreBackup(backup, {}), FirmwareUpload::RestoreResult::Verified);
            break;
        }
        case Caller::UnitCommand:
            QVERIFY(p.transfer.Operate(GroupSys, 15, 1).done());
            break;
        case Caller::RefusedByUnit: {
            sim::Faults faults;
            faults.reject = {QStringLiteral("Edit set 2")};
            unit->setFaults(faults);
            QCOMPARE(p.transfer.Edit(GroupSet, 2, 1210, EditKind::Entry).outcome,
                     UnitOutcome::Refused);
            break;
        }
        case Caller::RefusedBeforeSending:
            QCOMPARE(p.transfer.Edit(GroupSet, 2, 9000, EditKind::Entry).outcome,
                     UnitOutcome::NotSent);
            break;
        case Caller::NoAnswer: {
            sim::Faults faults;
            faults.silent = true;
            unit->setFaults(faults);
            QVERIFY(p.transfer.Edit(GroupSet, 2, 1210, EditKind::Entry).linkFailed());
            break;
        }
        }
    }

    QString journalPath() const { return dir.filePath(QStringLiteral("journal.jsonl")); }

private slots:
    // Each test starts with an empty journal (the fixture's folder lives for the class).
    void init() {
        QFile::remove(journalPath());
        QDir(journalPath()).removeRecursively();
    }
    void cleanup() {
        program.reset();
        port.reset();
        unit.reset();
    }

    void oneEntryPerChange_data() {
        QTest::addColumn<Caller>("caller");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("source");
        // The edits left only in the unit's working memory afterwards: the rest of a file's
        // block holds what the unit held, and the restore ends with a Save all.
        QTest::addColumn<int>("unsaved");
        const QString taken = JournalEntry::kTaken;
        const QString refused = JournalEntry::kRefused;
        QTest::newRow("screen entry") << Caller::ScreenEntry << "set 2"
                                      << "120.0"
                                      << "121.0" << taken << JournalSource::kScreenEntry << 1;
        QTest::newRow("All Parameters") << Caller::AllParameters << "set 2"
                                        << "120.0"
                                        << "121.0" << taken << JournalSource::kAllParameters << 1;
        QTest::newRow("file send") << Caller::FileSend << "set 2"
                                   << "120.0"
                                   << "121.0" << taken << JournalSource::kFileSend << 1;
        QTest::newRow("restore") << Caller::Restore << "set 2"
                                 << "120.0"
                                 << "121.0" << taken << JournalSource::kRestore << 0;
        QTest::newRow("raise") << Caller::UnitCommand << "sys 15"
                               << "0"
                               << "1 (Raise)" << taken << JournalSource::kUnitCommand << 0;
        QTest::newRow("unit answers ?") << Caller::RefusedByUnit << "set 2"
                                        << "120.0"
                                        << "121.0" << refused << JournalSource::kScreenEntry << 0;
        QTest::newRow("outside the limits")
            << Caller::RefusedBeforeSending << "set 2"
            << "120.0"
            << "900.0" << refused << JournalSource::kScreenEntry << 0;
        QTest::newRow("no answer")
            << Caller::NoAnswer << "set 2"
            << "120.0"
            << "121.0" << JournalEntry::kNoAnswer << JournalSource::kScreenEntry << 0;
    }
    void oneEntryPerChange() {
        QFETCH(Caller, caller);
        QFETCH(QString, code);
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, outcome);
        QFETCH(QString, source);
        QFETCH(int, unsaved);
        logOn();
        program->journal.setTag(QStringLiteral("G1 AVR"));
        act(caller);
        if (QTest::currentTestFailed())
            return;

        const QList<JournalEntry> entries = entriesOf(code);
        QCOMPARE(entries.size(), 1);
        const JournalEntry& e = entries.first();
        QCOMPARE(e.before, before);
        QCOMPARE(e.after, after);
        QCOMPARE(e.outcome, outcome);
        QCOMPARE(e.source, source);
        QCOMPARE(e.tag, QStringLiteral("G1 AVR"));
        QCOMPARE(e.port, unit->devicePath());
        QCOMPARE(e.firmware, program->state.VersionInfo[2].trimmed());
        QVERIFY(!e.firmware.isEmpty());
        QCOMPARE(e.style, QStringLiteral("N5")); // the simulated unit senses 5 A
        QCOMPARE(e.origin, UnitJournal::kWindow);
        // A change that did not happen stays out of what the unit holds and of what a Save all
        // would have to commit.
        if (outcome != JournalEntry::kTaken) {
            QCOMPARE(program->store.value(GroupSet, 2), 1200);
            QVERIFY(!NotSavedMarks(journal().entries).contains(true));
            QVERIFY(!e.detail.isEmpty());
        }
        QCOMPARE(NotSavedMarks(journal().entries).count(true), unsaved);
        // Every other entry is of the same source (the rest of a block, the restore's Save all).
        for (const JournalEntry& other : journal().entries)
            QCOMPARE(other.source, source);
    }

    // An edit stays "not saved" until a Save all of that unit is confirmed: the same logon, the
    // same tag, or (neither tagged) the same port. Another unit's Save all does not commit it.
    void saveAllCommitsTheUnitsEdits() {
        logOn();
        QVERIFY(program->transfer.EditSetting(GroupSet, 2, 1210));
        QCOMPARE(NotSavedMarks(journal().entries), QList<bool>{true});

        // Another run's Save all on the same port: another unit once it has a tag of its own.
        JournalEntry otherUnit = journal().entries.first();
        otherUnit.kind = JournalEntry::kSaveAll;
        otherUnit.outcome = JournalEntry::kSaved;
        otherUnit.session = QStringLiteral("another run");
        otherUnit.tag = QStringLiteral("G2 AVR");
        QVERIFY(JournalFile(program->journal.path()).append(otherUnit));
        QCOMPARE(NotSavedMarks(journal().entries), (QList<bool>{true, false}));

        // Tagged halfway: the Save all of the same logon still commits the earlier edit.
        program->journal.setTag(QStringLiteral("G1 AVR"));
        QVERIFY(program->transfer.SaveAll().done());
        QList<JournalEntry> entries = journal().entries;
        QCOMPARE(entries.last().kind, JournalEntry::kSaveAll);
        QCOMPARE(entries.last().outcome, JournalEntry::kSaved);
        QCOMPARE(entries.last().source, JournalSource::kSaveAll);
        QCOMPARE(NotSavedMarks(entries), (QList<bool>{false, false, false}));
        // The session's entries are those of this run since the logon.
        QCOMPARE(program->journal.sessionEntries().size(), 2);

        // A later run's edit of G1, committed by a Save all of G1 in yet another run.
        JournalEntry later = entries.first();
        later.session = QStringLiteral("later run");
        later.tag = QStringLiteral("G1 AVR");
        QVERIFY(JournalFile(program->journal.path()).append(later));
        QCOMPARE(NotSavedMarks(journal().entries).last(), true);
        JournalEntry laterSave = entries.last();
        laterSave.session = QStringLiteral("last run");
        laterSave.port = QStringLiteral("/dev/ttyUSB7");
        QVERIFY(JournalFile(program->journal.path()).append(laterSave));
        QCOMPARE(NotSavedMarks(journal().entries).count(true), 0);
    }

    // A journal that cannot be written is told once, and the unit still takes every change.
    void unwritableJournalIsToldOnce() {
        // A folder where the file should be.
        QVERIFY(QDir().mkpath(journalPath()));
        logOn();
        QVERIFY(program->transfer.EditSetting(GroupSet, 2, 1210));
        QVERIFY(program->transfer.EditSetting(GroupSet, 2, 1220));
        QCOMPARE(unit->value(GroupSet, 2), 1220);
        QCOMPARE(prompts.titles().count(UnitJournal::kNotWrittenTitle), 1);
        // Still kept for this run's report.
        QCOMPARE(program->journal.sessionEntries().size(), 2);
    }
};

ZVR_REGISTER_TEST(JournalCallersTest)

} // namespace zvr::test

#include "journal_callers_test.moc"
