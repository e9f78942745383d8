// The settings file: its layout, loading rules and a save that cannot finish.

#include "files/settings_file.h"
#include "settings/setting_groups.h"
#include "settings/settings_store.h"
#include "test_registry.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

using namespace zvr;

namespace {

// A store where every parameter holds a value of its own (some negative), none the initial one.
SettingsStore distinctStore() {
    SettingsStore store;
    for (int group = 1; group <= 8; ++group)
        for (int param = 1; param <= SettingsStore::size(group); ++param)
            store.setValue(group, param, (param % 3 == 0 ? -1 : 1) * (group * 1000 + param * 7));
    return store;
}

bool sameValues(const SettingsStore& a, const SettingsStore& b) {
    for (int group = 1; group <= 8; ++group)
        if (a.array(group) != b.array(group))
            return false;
    return true;
}

// A file of the given records, each ended by CR LF.
QByteArray records(const QStringList& lines) {
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1();
}

// The records of one group: its quoted code and the values.
QStringList groupRecords(const QString& code, const QList<qint32>& values) {
    QStringList out{QLatin1Char('"') + code + QLatin1Char('"')};
    for (qint32 v : values)
        out << QString::number(v);
    return out;
}

// A whole, valid file for the store, built here record by record.
QStringList fileRecords(const SettingsStore& store, const QString& header) {
    QStringList out{QLatin1Char('"') + header + QLatin1Char('"')};
    for (int group = 1; group <= 8; ++group)
        out << groupRecords(groupCodes().value(group), store.array(group));
    out << QStringLiteral("\"============= All settings were saved ===============\"");
    return out;
}

} // namespace

class SettingsFileTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    QString write(const QByteArray& contents, const QString& name = QStringLiteral("in.DS1")) {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return {};
        file.write(contents);
        return path;
    }

private slots:
    void savedLayoutAndRoundTrip() {
        const SettingsStore saved = distinctStore();
        const QString path = dir.filePath(QStringLiteral("unit.DS1"));
        QString error;
        QVERIFY2(SaveZVR100DataToFile(saved, path, &error), qPrintable(error));

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QList<QByteArray> lines = bytes.split('\n');
        QCOMPARE(lines.takeLast(), QByteArray());
        QCOMPARE(lines.size(), 119);
        for (const QByteArray& line : lines)
            QVERIFY2(line.endsWith('\r') && line.count('\r') == 1, line.constData());
        QVERIFY(QRegularExpression(QStringLiteral("^\"\\d+\\.\\d\\d\\.\\d\\d\\.05\\.00\"\r$"))
                    .match(QString::fromLatin1(lines[0]))
                    .hasMatch());
        QCOMPARE(SettingsFileHeader().size(), lines[0].size() - 3);
        // The whole file, record by record, as the layout gives it.
        QCOMPARE(bytes, records(fileRecords(saved, SettingsFileHeader())));
        QCOMPARE(lines[1], QByteArray("\"cnf\"\r"));
        QCOMPARE(lines[2], QByteArray("1007\r"));
        QCOMPARE(lines[4], QByteArray("-1021\r"));
        QCOMPARE(lines[108], QByteArray("\"vpf\"\r"));

        SettingsStore loaded;
        QVERIFY2(LoadZVR100DataFromFile(loaded, path, &error), qPrintable(error));
        for (int group = 1; group <= 8; ++group)
            QCOMPARE(loaded.array(group), saved.array(group));
    }

    void header_data() {
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("message"); // empty: accepted
        QTest::newRow("12 characters ending 00") << "1.02.00.0500"
                                                 << "";
        QTest::newRow("11 characters") << "1.02.00.500" << kWrongFileFormatMessage;
        QTest::newRow("empty") << "" << kWrongFileFormatMessage;
        QTest::newRow("format 01") << "1.02.00.05.01" << kLaterVersionMessage;
        QTest::newRow("format 10") << "1.02.00.05.10" << kLaterVersionMessage;
        QTest::newRow("format -1") << "1.02.00.05-1"
                                   << "";
        QTest::newRow("two letters") << "1.02.00.05.ab"
                                     << "";
        QTest::newRow("this program's") << SettingsFileHeader() << "";
    }
    void header() {
        QFETCH(QString, header);
        QFETCH(QString, message);
        const SettingsStore file = distinctStore();
        const SettingsStore before;
        SettingsStore store;
        QString error;
        const bool loaded =
            LoadZVR100DataFromFile(store, write(records(fileRecords(file, header))), &error);
        if (message.isEmpty()) {
            QVERIFY2(loaded, qPrintable(error));
            QCOMPARE(store.value(GroupVpf, 9), file.value(GroupVpf, 9));
        } else {
            QVERIFY(!loaded);
            QCOMPARE(error, message);
            QVERIFY(sameValues(store, before));
        }
    }

    // The code record decides: a group whose code is missing keeps its values, and the next
    // group's code is looked for in the very next record.
    void missingGroupCode() {
        const SettingsStore file = distinctStore();
        QStringList lines{QStringLiteral("\"1.02.00.05.00\""), QStringLiteral("\"nothing\"")};
        for (int group = 2; group <= 8; ++group)
            lines << groupRecords(groupCodes().value(group), file.array(group));
        SettingsStore store;
        const SettingsStore before;
        QVERIFY(LoadZVR100DataFromFile(store, write(records(lines))));
        QCOMPARE(store.array(GroupCnf), before.array(GroupCnf));
        for (int group = 2; group <= 8; ++group)
            QCOMPARE(store.array(group), file.array(group));

        // "set" missing in the middle: its 17 values are then taken for code records, none of
        // which holds "cnt", "lim"... so nothing after sys is read.
        lines = fileRecords(file, SettingsFileHeader());
        lines[39] = QStringLiteral("\"xyz\"");
        store = SettingsStore{};
        QVERIFY(LoadZVR100DataFromFile(store, write(records(lines))));
        QCOMPARE(store.array(GroupSys), file.array(GroupSys));
        for (int group = GroupSet; group <= 8; ++group)
            QCOMPARE(store.array(group), before.array(group));
    }

    // Damaged files load what they can; everything else keeps its value.
    void tolerantLoading_data() {
        QTest::addColumn<int>("line");     // 0-based record to change
        QTest::addColumn<QString>("text"); // its new text; "<cut>" ends the file before it
        QTest::addColumn<int>("group");    // the parameter to look at
        QTest::addColumn<int>("param");
        QTest::addColumn<qint32>("expected");
        const SettingsStore file = distinctStore();
        const SettingsStore old;
        // Record 41 is set 2, record 44 set 5.
        QTest::newRow("not a number") << 41 << "abc" << 3 << 2 << old.value(GroupSet, 2);
        QTest::newRow("blank record") << 41 << "" << 3 << 2 << old.value(GroupSet, 2);
        QTest::newRow("after a bad one") << 41 << "abc" << 3 << 3 << file.value(GroupSet, 3);
        QTest::newRow("too large") << 41 << "99999999999" << 3 << 2 << old.value(GroupSet, 2);
        QTest::newRow("blanks around") << 41 << "  4021 " << 3 << 2 << 4021;
        QTest::newRow("decimal") << 41 << "12.5" << 3 << 2 << 12;
        QTest::newRow("cut: before") << 44 << "<cut>" << 3 << 4 << file.value(GroupSet, 4);
        QTest::newRow("cut: from there") << 44 << "<cut>" << 3 << 5 << old.value(GroupSet, 5);
        QTest::newRow("cut: later group") << 44 << "<cut>" << 8 << 9 << old.value(GroupVpf, 9);
    }
    void tolerantLoading() {
        QFETCH(int, line);
        QFETCH(QString, text);
        QFETCH(int, group);
        QFETCH(int, param);
        QFETCH(qint32, expected);
        QStringList lines = fileRecords(distinctStore(), SettingsFileHeader());
        if (text == QLatin1String("<cut>"))
            lines = lines.mid(0, line);
        else
            lines[line] = text;
        SettingsStore store;
        QVERIFY(LoadZVR100DataFromFile(store, write(records(lines))));
        QCOMPARE(store.value(group, param), expected);
    }

    void otherLineEnds() {
        const SettingsStore file = distinctStore();
        for (const char* end : {"\n", "\r"}) {
            SettingsStore store;
            QByteArray bytes = records(fileRecords(file, SettingsFileHeader()));
            bytes.replace("\r\n", end);
            QVERIFY(LoadZVR100DataFromFile(store, write(bytes)));
            QCOMPARE(store.array(GroupVpf), file.array(GroupVpf));
        }
    }

    void unreadableFile() {
        SettingsStore store;
        QString error;
        QVERIFY(!LoadZVR100DataFromFile(store, dir.filePath(QStringLiteral("none.DS1")), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(sameValues(store, SettingsStore{}));
    }

    // The old file stays whole when the new one cannot be finished.
    void failedSaveKeepsOldFile() {
        const QByteArray old = records(fileRecords(SettingsStore{}, SettingsFileHeader()));
        const QString path = write(old, QStringLiteral("keep.DS1"));
        const SettingsStore store = distinctStore();
        QString error;

        // No folder for the temporary file.
        QVERIFY(!SaveZVR100DataToFile(store, dir.filePath(QStringLiteral("no/such.DS1")), &error));
        QVERIFY(!error.isEmpty());

#ifdef Q_OS_UNIX
        // The disk fills up in the middle: the process may write no more than 200 bytes a file.
        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit small = saved;
        small.rlim_cur = 200;
        auto* previous = std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        error.clear();
        const bool savedOk = SaveZVR100DataToFile(store, path, &error);
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
        QVERIFY(!savedOk);
        QVERIFY(!error.isEmpty());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), old);
        // Nothing half-written is left beside it.
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("keep*")}, QDir::Files),
                 QStringList{QStringLiteral("keep.DS1")});
#endif
    }
};

ZVR_REGISTER_TEST(SettingsFileTest)

#include "settings_file_test.moc"
