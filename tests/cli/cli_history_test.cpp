// zvr100-cli history: the journal of what set and save did to a unit, with the values before
// and after, the tag given with --tag, refusals as refusals, and the filters.

#include "cli_process.h"
#include "settings/settings_store.h"
#include "test_registry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace zvr;
using test::CliRun;
using test::runCli;

namespace {

// Other tests of this program write to the same journal: each test here has a tag of its own.
const QString kTag = QStringLiteral("History G1 AVR");

QJsonArray historyEntries(const QStringList& filters) {
    const CliRun run = runCli(
        QStringList{QStringLiteral("history"), QStringLiteral("--format"), QStringLiteral("json")} +
        filters);
    if (run.exitCode != 0)
        qWarning() << run.errLines;
    const QJsonObject o = QJsonDocument::fromJson(run.out).object();
    return o.value(QStringLiteral("entries")).toArray();
}

} // namespace

class CliHistoryTest : public QObject {
    Q_OBJECT

private slots:
    void setChangesAreListedWithBeforeAndAfter() {
        auto unit = test::startUnit();
        QVERIFY(unit);
        const QStringList port{QStringLiteral("--port"), unit->devicePath()};
        const QStringList tag{QStringLiteral("--tag"), kTag};
        QCOMPARE(runCli(port + QStringList{"set", "set", "2", "1210"} + tag).exitCode, 0);
        // The unit refuses the second: journaled as refused, never as a change.
        sim::Faults faults;
        faults.reject = {QStringLiteral("Edit set 2")};
        unit->setFaults(faults);
        QCOMPARE(runCli(port + QStringList{"set", "set", "2", "1220"} + tag).exitCode, 1);

        QJsonArray entries = historyEntries({QStringLiteral("--unit"), kTag});
        QCOMPARE(entries.size(), 2);
        const QJsonObject taken = entries[0].toObject();
        QCOMPARE(taken.value("code").toString(), QStringLiteral("set 2"));
        QCOMPARE(taken.value("setting").toString(), QStringLiteral("AVR set-point"));
        QCOMPARE(taken.value("before").toString(), QStringLiteral("120.0"));
        QCOMPARE(taken.value("after").toString(), QStringLiteral("121.0"));
        QCOMPARE(taken.value("unit").toString(), QStringLiteral("V"));
        QCOMPARE(taken.value("outcome").toString(), QStringLiteral("taken"));
        QCOMPARE(taken.value("tag").toString(), kTag);
        QCOMPARE(taken.value("port").toString(), unit->devicePath());
        QCOMPARE(taken.value("origin").toString(), QStringLiteral("command line"));
        QCOMPARE(taken.value("notSaved").toBool(), true);
        const QJsonObject refused = entries[1].toObject();
        QCOMPARE(refused.value("before").toString(), QStringLiteral("121.0"));
        QCOMPARE(refused.value("after").toString(), QStringLiteral("122.0"));
        QCOMPARE(refused.value("outcome").toString(), QStringLiteral("refused"));
        QCOMPARE(refused.value("notSaved").toBool(), false);

        // A confirmed Save all of the unit commits the edit it took.
        unit->setFaults({});
        QCOMPARE(runCli(port + QStringList{"save"} + tag).exitCode, 0);
        entries = historyEntries({QStringLiteral("--unit"), kTag});
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries[0].toObject().value("notSaved").toBool(), false);
        QCOMPARE(entries[2].toObject().value("outcome").toString(), QStringLiteral("saved"));

        // The filters: another unit's tag, a day still to come.
        QVERIFY(historyEntries({QStringLiteral("--unit"), QStringLiteral("G9")}).isEmpty());
        QVERIFY(
            historyEntries({QStringLiteral("--since"), QStringLiteral("2999-01-01")}).isEmpty());
        QCOMPARE(
            historyEntries({QStringLiteral("--since"), QDate::currentDate().toString(Qt::ISODate),
                            QStringLiteral("--unit"), kTag})
                .size(),
            3);
    }

    void usageErrors_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("bad date") << QStringList{"history", "--since", "yesterday"};
        QTest::newRow("a unit given") << QStringList{"--simulator", "history"};
        QTest::newRow("empty tag") << QStringList{"--simulator", "save", "--tag", " "};
    }
    void usageErrors() {
        QFETCH(QStringList, args);
        QCOMPARE(runCli(args).exitCode, 2);
    }
};

ZVR_REGISTER_TEST(CliHistoryTest)
#include "cli_history_test.moc"
