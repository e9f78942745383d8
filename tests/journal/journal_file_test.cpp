// The journal on disk: a crash while writing (a writer killed mid-line, a file cut short, noise
// after the last line) costs at most the line being written, never the entries before it, and
// the next entry starts on a line of its own.

#include "journal/journal_file.h"
#include "journal_writer.h"
#include "test_registry.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace zvr::test {

JournalEntry numberedEntry(int n) {
    JournalEntry e;
    e.time = QDateTime(QDate(2026, 3, 2), QTime(14, 5), Qt::UTC).addSecs(n);
    e.origin = QStringLiteral("window");
    e.port = QStringLiteral("/dev/ttyUSB0");
    e.firmware = QStringLiteral("1.04.02");
    e.tag = QStringLiteral("G1 AVR");
    e.kind = JournalEntry::kEdit;
    e.code = QStringLiteral("set 2");
    e.setting = QStringLiteral("AVR set-point");
    e.before = QString::number(n);
    e.after = QString::number(n + 1);
    e.beforeRaw = n;
    e.afterRaw = n + 1;
    e.source = QStringLiteral("screen entry");
    e.outcome = JournalEntry::kTaken;
    e.detail = QStringLiteral("entry %1 ").arg(n) + QString(120, QLatin1Char('x'));
    return e;
}

int writeJournalUntilKilled(const QString& path) {
    const JournalFile file(path);
    // A bound, so that a writer whose parent died does not fill the disk.
    for (int n = 0; n < 100000; ++n) {
        if (!file.append(numberedEntry(n)))
            return 1;
        if (n % 50 == 49) {
            // Tells the parent how far it got; the kill lands somewhere in what follows.
            fputs("50\n", stdout);
            fflush(stdout);
        }
    }
    return 0;
}

namespace {

// Every entry read is the one written in its place, unchanged.
void verifyInOrder(const QList<JournalEntry>& entries) {
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const JournalEntry want = numberedEntry(int(i));
        QCOMPARE(entries[i].time, want.time);
        QCOMPARE(entries[i].detail, want.detail);
        QCOMPARE(entries[i].afterRaw, want.afterRaw);
    }
}

} // namespace

class JournalFileTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    QString freshPath(const QString& name) {
        const QString path = dir.filePath(name);
        QFile::remove(path);
        return path;
    }

private slots:
    // A writer killed at an arbitrary moment: every entry it finished is there, at most the one
    // it was writing is lost, and writing goes on after it on a line of its own.
    void killedWriterLosesAtMostOneEntry() {
        const QString path = freshPath(QStringLiteral("killed.jsonl"));
        QProcess writer;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kJournalWriterVariable), path);
        writer.setProcessEnvironment(env);
        int reported = 0;
        connect(&writer, &QProcess::readyReadStandardOutput, this, [&] {
            while (writer.canReadLine())
                reported += writer.readLine().trimmed().toInt();
            if (reported >= 200)
                writer.kill();
        });
        writer.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(writer.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(writer.state() == QProcess::NotRunning, 20000);
        QCOMPARE(writer.exitStatus(), QProcess::CrashExit);

        JournalFile::Contents read = JournalFile::read(path);
        QVERIFY(read.error.isEmpty());
        QVERIFY2(read.entries.size() >= 200, qPrintable(QString::number(read.entries.size())));
        QVERIFY(read.damaged <= 1);
        verifyInOrder(read.entries);

        const qsizetype before = read.entries.size();
        QVERIFY(JournalFile(path).append(numberedEntry(int(before))));
        read = JournalFile::read(path);
        QCOMPARE(read.entries.size(), before + 1);
        verifyInOrder(read.entries);
    }

    // Five entries, then the file as a crash or a bad disk may leave it.
    void damagedFileKeepsEarlierEntries_data() {
        QTest::addColumn<int>("cutFromEnd"); // bytes taken off the end; -1: none
        QTest::addColumn<QByteArray>("appended");
        QTest::addColumn<int>("readable");
        QTest::addColumn<int>("damaged");
        QTest::newRow("last line cut in the middle") << 40 << QByteArray() << 4 << 1;
        QTest::newRow("last line cut after its brace") << 1 << QByteArray() << 5 << 0;
        QTest::newRow("noise after the last line")
            << -1 << QByteArray("\x00\xff\xfe{\"time\":", 10) << 5 << 1;
        QTest::newRow("blank lines and a stray object")
            << -1 << QByteArray("\n\n{\"time\":\"yesterday\",\"kind\":\"edit\"}\n[1,2]\n") << 5
            << 2;
    }
    void damagedFileKeepsEarlierEntries() {
        QFETCH(int, cutFromEnd);
        QFETCH(QByteArray, appended);
        QFETCH(int, readable);
        QFETCH(int, damaged);
        const QString path = freshPath(QStringLiteral("damaged.jsonl"));
        const JournalFile file(path);
        for (int n = 0; n < 5; ++n)
            QVERIFY(file.append(numberedEntry(n)));
        {
            QFile raw(path);
            QVERIFY(raw.open(QIODevice::ReadWrite));
            if (cutFromEnd > 0)
                QVERIFY(raw.resize(raw.size() - cutFromEnd));
            raw.seek(raw.size());
            raw.write(appended);
        }
        JournalFile::Contents read = JournalFile::read(path);
        QCOMPARE(read.entries.size(), readable);
        QCOMPARE(read.damaged, damaged);
        verifyInOrder(read.entries);

        // The next entry is whole, whatever the line before it became.
        QVERIFY(file.append(numberedEntry(readable)));
        read = JournalFile::read(path);
        QCOMPARE(read.entries.size(), readable + 1);
        verifyInOrder(read.entries);
    }

    // Not there is an empty journal; not a file cannot be read and says so.
    void missingOrUnreadableFile() {
        const JournalFile::Contents none = JournalFile::read(dir.filePath(QStringLiteral("no")));
        QVERIFY(none.entries.isEmpty());
        QVERIFY(none.error.isEmpty());
        const JournalFile::Contents folder = JournalFile::read(dir.path());
        QVERIFY(folder.entries.isEmpty());
        QVERIFY(!folder.error.isEmpty());
        QString why;
        QVERIFY(!JournalFile(dir.path()).append(numberedEntry(0), &why));
        QVERIFY(!why.isEmpty());
    }
};

ZVR_REGISTER_TEST(JournalFileTest)

} // namespace zvr::test

#include "journal_file_test.moc"
