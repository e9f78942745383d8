// The History window over a journal of two units: newest first, the filters and the search, the
// edits not saved in their unit marked, damaged lines counted, and the CSV export of the rows
// shown. The printed report's Changes section from the same entries.

#include "files/printed_report.h"
#include "journal/history_window.h"
#include "journal/journal_file.h"
#include "program_fixture.h"
#include "test_registry.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <QTextDocument>

namespace zvr::test {

namespace {

JournalEntry entry(int minute, const QString& tag, const QString& kind, const QString& code,
                   const QString& before, const QString& after, const QString& outcome) {
    JournalEntry e;
    // A local 09:mm on one fixed day, converted to UTC; only the minute tells the entries apart,
    // and it sets their order.
    e.time = QDateTime(QDate(2026, 3, 2), QTime(9, minute)).toUTC();
    e.origin = UnitJournal::kWindow;
    e.port = QStringLiteral("/dev/ttyS0");
    e.tag = tag;
    e.kind = kind;
    e.code = code;
    // An empty code makes the row a Save all, with no unit; any other code becomes "Setting
    // <code>" in volts.
    e.setting = code.isEmpty() ? QStringLiteral("Save all") : QStringLiteral("Setting ") + code;
    e.unit = code.isEmpty() ? QString() : QStringLiteral("V");
    e.before = before;
    e.after = after;
    e.source = JournalSource::kScreenEntry;
    e.outcome = outcome;
    return e;
}

} // namespace

class HistoryWindowTest : public QObject, public ProgramFixture {
    Q_OBJECT

    QList<JournalEntry> written;

    // G1: an edit saved, then one not saved; G2: a refused edit, then an edit, "held" by a Save
    // all of G1 only.
    void writeJournal() {
        const QString g1 = QStringLiteral("G1 AVR");
        const QString g2 = QStringLiteral("G2 AVR");
        // The list is in time order, minute 1 to minute 5, so the window's newest-first order is
        // simply this list reversed.
        written = {
            entry(1, g1, JournalEntry::kEdit, "set 2", "120.0", "121.0", JournalEntry::kTaken),
            entry(2, g1, JournalEntry::kSaveAll, "", "", "", JournalEntry::kSaved),
            entry(3, g2, JournalEntry::kEdit, "set 2", "120.0", "900.0", JournalEntry::kRefused),
            entry(4, g1, JournalEntry::kEdit, "reg 4", "34.56", "40.00", JournalEntry::kTaken),
            entry(5, g2, JournalEntry::kEdit, "set 6", "5.00", "5.50", JournalEntry::kTaken),
        };
        // The old file is removed first, so each test's journal holds exactly these five lines and
        // nothing left over from a test before.
        QFile::remove(program->journal.path());
        const JournalFile file(program->journal.path());
        for (const JournalEntry& e : written)
            QVERIFY(file.append(e));
    }

    // Reads the text of column c in each row, from top to bottom, for comparison with the expected
    // lists.
    QStringList column(const QTableWidget* t, int c) const {
        QStringList out;
        for (int r = 0; r < t->rowCount(); ++r)
            out << t->item(r, c)->text();
        return out;
    }

private slots:
    // Runs before every test: a fresh program, then the five entries written to its journal.
    void init() {
        makeProgram();
        writeJournal();
    }

    void filtersAndMarks_data() {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("tags"); // column 1 of the rows left, newest first
        QTest::addColumn<QStringList>("saved");
        // Minute 5 (G2) is never followed by a Save all of G2, so it is not saved. Minute 4 comes
        // after G1's Save all, so it is not saved either. The refused edit and the Save all row
        // get no mark. Minute 1 is held by the Save all at minute 2, so it is saved.
        QTest::newRow("everything")
            << ""
            << ""
            << "" << QStringList{"G2 AVR", "G1 AVR", "G2 AVR", "G1 AVR", "G1 AVR"}
            << QStringList{"not saved", "not saved", "", "", "saved"};
        QTest::newRow("one unit") << "G2 AVR"
                                  << ""
                                  << "" << QStringList{"G2 AVR", "G2 AVR"}
                                  << QStringList{"not saved", ""};
        // Only minutes 3 and 1 edit set 2; the refused one is unmarked.
        QTest::newRow("one setting")
            << ""
            << "set 2"
            << "" << QStringList{"G2 AVR", "G1 AVR"} << QStringList{"", "saved"};
        // Both words must match, one in the outcome and one in the after value, whatever the case;
        // only minute 3 has both.
        QTest::newRow("search, any case")
            << ""
            << ""
            << "REFUSED 900" << QStringList{"G2 AVR"} << QStringList{""};
        QTest::newRow("nothing found") << ""
                                       << ""
                                       << "G3" << QStringList{} << QStringList{};
    }
    void filtersAndMarks() {
        QFETCH(QString, unit);
        QFETCH(QString, setting);
        QFETCH(QString, search);
        QFETCH(QStringList, tags);
        QFETCH(QStringList, saved);
        HistoryWindow window(program->journal, prompts);
        window.Reload();
        auto* units = window.findChild<QComboBox*>(QStringLiteral("cboUnit"));
        auto* settings = window.findChild<QComboBox*>(QStringLiteral("cboSetting"));
        // One entry more than the two unit tags in the journal.
        QCOMPARE(units->count(), 3);
        // An empty column leaves the list's current choice as it is.
        if (!unit.isEmpty())
            units->setCurrentIndex(units->findData(unit));
        if (!setting.isEmpty())
            settings->setCurrentIndex(settings->findData(setting));
        window.findChild<QLineEdit*>(QStringLiteral("txtSearch"))->setText(search);

        const QTableWidget* t = window.table();
        QCOMPARE(column(t, 1), tags);
        QCOMPARE(column(t, 10), saved);
        // The first cell is coloured exactly on the rows marked not saved, and on no others.
        for (int r = 0; r < t->rowCount(); ++r)
            QCOMPARE(t->item(r, 0)->background() != QBrush(), saved[r] == "not saved");
    }

    // The rows shown go out as CSV; a file that cannot be written is told.
    void exportCsv() {
        HistoryWindow window(program->journal, prompts);
        window.Reload();
        auto* units = window.findChild<QComboBox*>(QStringLiteral("cboUnit"));
        units->setCurrentIndex(units->findData(QStringLiteral("G1 AVR")));
        // The name has no extension; the export adds ".csv", which the file opened below relies
        // on.
        const QString path = dir.filePath(QStringLiteral("history"));
        prompts.fileNames.enqueue(path);
        QVERIFY(window.ExportCsv());
        QFile csv(path + QStringLiteral(".csv"));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = csv.readAll().split('\n');
        // G1's rows are minutes 4, 2 and 1. The final newline leaves an empty piece after the
        // split, which makes five.
        QCOMPARE(lines.size(), 5); // header, three rows, the empty end
        QVERIFY(lines[0].startsWith("Time,Unit tag,Port,"));
        // The first data line is the newest G1 row, minute 4, still unsaved.
        QVERIFY(lines[1].contains(",reg 4,Setting reg 4,34.56,40.00,V,screen entry,taken,"
                                  "not saved,"));

        // The folder does not exist, so the export fails and says so under the History window's
        // title.
        prompts.fileNames.enqueue(dir.filePath(QStringLiteral("no/such/folder/x.csv")));
        QVERIFY(!window.ExportCsv());
        QCOMPARE(prompts.titles().last(), HistoryWindow::kTitle);
        // Cancelled: nothing written, nothing told.
        const qsizetype told = prompts.messages.size();
        // An empty name is the file dialog cancelled: the export returns false and adds no
        // message.
        prompts.fileNames.enqueue(QString());
        QVERIFY(!window.ExportCsv());
        QCOMPARE(prompts.messages.size(), told);
    }

    // A line cut short by a crash is counted, and the rest shown.
    void damagedLineIsCounted() {
        QFile file(program->journal.path());
        QVERIFY(file.open(QIODevice::Append));
        // A record cut off mid-field, with no newline, appended after the five whole lines.
        file.write("{\"time\":\"2026-03-02T09:0");
        file.close();
        HistoryWindow window(program->journal, prompts);
        window.Reload();
        QCOMPARE(window.table()->rowCount(), 5);
        QVERIFY(window.findChild<QLabel*>(QStringLiteral("lblCount"))
                    ->text()
                    .contains(QStringLiteral("1 damaged line")));
    }

    // The tag asked for goes on every entry from now on.
    void tagThisUnit() {
        HistoryWindow window(program->journal, prompts);
        // The spaces at the ends are dropped and the inner runs of spaces are shrunk to one.
        prompts.inputs.enqueue(QStringLiteral("  G7   exciter "));
        window.TagUnit();
        QCOMPARE(program->journal.tag(), QStringLiteral("G7 exciter"));
        // No answer to the question leaves the tag already set in place.
        prompts.inputs.enqueue(std::nullopt);
        window.TagUnit();
        QCOMPARE(program->journal.tag(), QStringLiteral("G7 exciter"));
    }

    // The report's Changes: each entry with its values and units, the unsaved ones marked.
    void reportChanges() {
        ReportContent report;
        report.changes = written;
        const QString text = ReportDocument(report)->toPlainText();
        QVERIFY(text.contains(QStringLiteral("Changes")));
        QVERIFY(text.contains(QStringLiteral("reg 4 Setting reg 4")));
        QVERIFY(text.contains(QStringLiteral("34.56 V")));
        QVERIFY(text.contains(QStringLiteral("taken, not saved in the unit")));
        // Minutes 4 and 5 are the only entries taken but never saved in their unit.
        QCOMPARE(text.count(QStringLiteral("not saved in the unit")), 2);
        // A report with no entries has no Changes section at all.
        QVERIFY(
            !ReportDocument(ReportContent{})->toPlainText().contains(QStringLiteral("Changes")));
    }
};

ZVR_REGISTER_TEST(HistoryWindowTest)

} // namespace zvr::test

#include "history_window_test.moc"
