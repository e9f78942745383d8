// The trend page: what it plots from the trend store, pause, zoom and the two exports.

#include "screens/trend_view.h"
#include "scripted_prompts.h"
#include "test_registry.h"

#include <QChartView>
#include <QDateTimeAxis>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QValueAxis>

using namespace zvr;

namespace {
constexpr int kVavg = 3;
constexpr int kFieldCurrent = 12;
constexpr qint64 kStart = 1'700'000'000'000;

MeteringValues record(double vavg, std::optional<double> fieldCurrent) {
    MeteringValues v;
    v[3] = vavg;
    v[12] = fieldCurrent;
    return v;
}
} // namespace

class MeteringTrendTest : public QObject {
    Q_OBJECT

private slots:
    void plotsFollowsPausesAndExports() {
        TrendStore store;
        test::ScriptedPrompts prompts;
        TrendView view(store, prompts);
        view.resize(900, 500);
        view.show();
        QCOMPARE(view.tickedChannels(), (QList<int>{3, 6, 7, 12}));

        store.append(kStart, record(120, 1.5));
        store.append(kStart + 1000, record(121, std::nullopt));
        QCOMPARE(view.pointCount(kVavg), 2);
        QCOMPARE(view.pointCount(kFieldCurrent), 1); // a missing field is no point
        QCOMPARE(view.pointCount(0), -1);            // Vab not ticked

        // The plot follows the newest record and scales each reading to fit.
        auto* time =
            qobject_cast<QDateTimeAxis*>(view.chartView()->chart()->axes(Qt::Horizontal).value(0));
        QVERIFY(time);
        QCOMPARE(time->max().toMSecsSinceEpoch(), kStart + 1000);
        QCOMPARE(time->min().toMSecsSinceEpoch(), kStart + 1000 - view.spanSeconds() * 1000LL);

        // Records older than the span leave the plot, not the store.
        store.append(kStart + view.spanSeconds() * 1000LL + 500, record(122, 1.6));
        QCOMPARE(view.pointCount(kVavg), 2);
        QCOMPARE(store.samples().size(), size_t(3));

        view.setPaused(true);
        store.append(kStart + view.spanSeconds() * 1000LL + 600, record(123, 1.6));
        QCOMPARE(view.pointCount(kVavg), 2);
        view.setPaused(false);
        QCOMPARE(view.pointCount(kVavg), 3);

        view.setChannelTicked(0, true);
        QCOMPARE(view.pointCount(0), 0);

        QTemporaryDir dir;
        const QString csv = dir.filePath(QStringLiteral("trend.csv"));
        prompts.fileNames.enqueue(csv);
        view.exportCsv();
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 6); // header, four records, final line end
        QVERIFY(lines[0].startsWith(QStringLiteral("Time,Vab (V)")));

        const QString png = dir.filePath(QStringLiteral("trend.png"));
        QVERIFY(view.exportPngTo(png));
        QVERIFY(QFile(png).size() > 0);

        QVERIFY(!view.exportCsvTo(dir.filePath(QStringLiteral("missing/trend.csv"))));
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY(prompts.texts().value(0).contains(QStringLiteral("could not be written")));
    }
};

ZVR_REGISTER_TEST(MeteringTrendTest)
#include "metering_trend_test.moc"
