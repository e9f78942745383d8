// The saved PID sets: lines that give back what was added, the user's file and the earlier
// versions' list next to the program.

#include "pid/pid_list.h"

#include "test_registry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace zvr;

namespace {

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class PidListTest : public QObject {
    Q_OBJECT
private slots:
    void recordRoundTrip_data();
    void recordRoundTrip();
    void otherLinesAreNoRecords();
    void saveAndLoad();
    void legacyListUntilTheUserHasOne();
    void saveFailureIsReported();
};

void PidListTest::recordRoundTrip_data() {
    using R = PidList::Record;
    QTest::addColumn<PidList::Record>("record");
    QTest::newRow("exciter") << R{1,   "156.10", "139.28", "48",
                                  "1", "5.00",   "0.83",   "Generator Name"};
    QTest::newRow("main field") << R{2, "34.56", "65.74", "0", "1", "5.00", "0.00", "G2"};
    QTest::newRow("comma, wide") << R{117, "1000,00", "417,84", "154",
                                      "1", "15,00",   "3,00",   "  Hall 3 {spare} 50% : %1  "};
    QTest::newRow("empty name") << R{3, "1.00", "2.00", "3", "1", "1.00", "0.17", ""};
}

void PidListTest::recordRoundTrip() {
    QFETCH(PidList::Record, record);
    const QString line = PidList::FormatRecord(record);
    const auto back = PidList::ParseRecord(line);
    QVERIFY2(back, qPrintable(line));
    QCOMPARE(*back, record);
    // The gains stand in columns under the heading.
    QCOMPARE(line.indexOf(QLatin1Char('{')), PidList::ColumnHeading().indexOf(QLatin1Char('{')));
}

void PidListTest::otherLinesAreNoRecords() {
    for (const char* line : {"PID Parameter List", "", "1 2 3", "x 1 2 3 4 {1:2} n"})
        QVERIFY2(!PidList::ParseRecord(QString::fromUtf8(line)), line);
    QCOMPARE(PidList::NextRecordNumber({PidList::kEmptyEntry}), 1);
    QCOMPARE(PidList::NextRecordNumber(
                 {PidList::kEmptyEntry,
                  PidList::FormatRecord({7, "1.00", "1.00", "1", "1", "1.00", "0.17", "a"}),
                  PidList::FormatRecord({3, "1.00", "1.00", "1", "1", "1.00", "0.17", "b"})}),
             8);
    // A hand-edited list ending at the largest number: the next set still gets a number the
    // list can read back, one not taken.
    const QStringList full = {
        PidList::FormatRecord({1, "1.00", "1.00", "1", "1", "1.00", "0.17", "a"}),
        PidList::FormatRecord({2147483647, "1.00", "1.00", "1", "1", "1.00", "0.17", "b"})};
    const int next = PidList::NextRecordNumber(full);
    QCOMPARE(next, 2);
    const auto back = PidList::ParseRecord(
        PidList::FormatRecord({next, "1.00", "1.00", "1", "1", "1.00", "0.17", "c"}));
    QVERIFY(back);
    QCOMPARE(back->number, next);
}

void PidListTest::saveAndLoad() {
    QTemporaryDir dir;
    const QString user = dir.filePath(QStringLiteral("data/sub/PIDList.dat"));
    const QString program = dir.filePath(QStringLiteral("program"));
    QCOMPARE(PidList::Load(user, program), QStringList{PidList::kEmptyEntry});

    const QStringList lines = {
        PidList::kEmptyEntry,
        PidList::FormatRecord({1, "156.10", "139.28", "48", "1", "5.00", "0.83", "Gérard's"})};
    QString error;
    QVERIFY2(PidList::Save(lines, user, &error), qPrintable(error));
    QCOMPARE(PidList::Load(user, program), lines);

    // A name cannot break the one-set-per-line file.
    QVERIFY(PidList::Save({QStringLiteral("a\r\nb")}, user, &error));
    QCOMPARE(PidList::Load(user, program), QStringList{QStringLiteral("a  b")});
}

void PidListTest::legacyListUntilTheUserHasOne() {
    QTemporaryDir dir;
    const QString user = dir.filePath(QStringLiteral("data/PIDList.dat"));
    QDir(dir.path()).mkdir(QStringLiteral("program"));
    const QString program = dir.filePath(QStringLiteral("program"));
    // Either spelling earlier versions used; ANSI text and CR LF line ends, blank lines skipped.
    writeFile(
        program + QStringLiteral("/pidlist.dat"),
        "PID Parameter List\r\n  1   156.10   139.28     48     1 {5.00:0.83} Jos\xe9\r\n\r\n");
    const QStringList legacy = PidList::Load(user, program);
    QCOMPARE(legacy.size(), 2);
    QCOMPARE(PidList::ParseRecord(legacy[1])->name, QStringLiteral("José"));

    writeFile(program + QStringLiteral("/PIDList.dat"), "written by the old version\n");
    QCOMPARE(PidList::Load(user, program).first(), QStringLiteral("written by the old version"));

    // Once the user has a list of their own, the program folder is no longer read.
    QString error;
    QVERIFY(PidList::Save({QStringLiteral("mine")}, user, &error));
    QCOMPARE(PidList::Load(user, program), QStringList{QStringLiteral("mine")});
}

void PidListTest::saveFailureIsReported() {
    QTemporaryDir dir;
    // A file where the folder should be.
    writeFile(dir.filePath(QStringLiteral("blocked")), "x");
    QString error;
    QVERIFY(!PidList::Save({QStringLiteral("x")},
                           dir.filePath(QStringLiteral("blocked/PIDList.dat")), &error));
    QVERIFY(!error.isEmpty());
}

ZVR_REGISTER_TEST(PidListTest)
#include "pid_list_test.moc"
