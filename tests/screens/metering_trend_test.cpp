// The trend page: what it plots from the trend store, pause, zoom and the two exports.

#include "screens/trend_view.h"
#include "scripted_prompts.h"
#include "test_registry.h"

#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QFile>
#include <QMouseEvent>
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

        // A name typed without a suffix gets the export's own; one with a suffix keeps it.
        prompts.fileNames.enqueue(dir.filePath(QStringLiteral("run 1")));
        view.exportCsv();
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("run 1.csv"))));
        prompts.fileNames.enqueue(dir.filePath(QStringLiteral("plot")));
        view.exportPng();
        QVERIFY(QFile(dir.filePath(QStringLiteral("plot.png"))).size() > 0);
        prompts.fileNames.enqueue(dir.filePath(QStringLiteral("run.2.txt")));
        view.exportCsv();
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("run.2.txt"))));

        const QString png = dir.filePath(QStringLiteral("trend.png"));
        QVERIFY(view.exportPngTo(png));
        QVERIFY(QFile(png).size() > 0);

        QVERIFY(!view.exportCsvTo(dir.filePath(QStringLiteral("missing/trend.csv"))));
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY(prompts.texts().value(0).contains(QStringLiteral("could not be written")));
    }

    // The readout under the mouse: the time of the nearest record and every plotted reading of
    // it, a missing one as "-"; the mouse over the plot shows it, off the plot clears it.
    void cursorReadout() {
        TrendStore store;
        test::ScriptedPrompts prompts;
        TrendView view(store, prompts);
        view.resize(900, 500);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCOMPARE(view.cursorText(kStart), QString());
        store.append(kStart, record(120, 1.5));
        store.append(kStart + 1000, record(121.4, std::nullopt));
        store.append(kStart + 2000, record(122, 1.62));
        const QString t1 =
            QDateTime::fromMSecsSinceEpoch(kStart + 1000).toString(QStringLiteral("HH:mm:ss"));
        const QString t2 =
            QDateTime::fromMSecsSinceEpoch(kStart + 2000).toString(QStringLiteral("HH:mm:ss"));
        QCOMPARE(view.cursorText(kStart + 1400),
                 t1 + QStringLiteral("  Vavg (V) 121.4  Real power (kW) -  Reactive power "
                                     "(kvar) -  Field current (A) -"));
        QCOMPARE(view.cursorText(kStart + 99999),
                 t2 + QStringLiteral("  Vavg (V) 122  Real power (kW) -  Reactive power "
                                     "(kvar) -  Field current (A) 1.62"));

        // The plot spans five minutes up to the newest record: at its left edge the nearest
        // record is the oldest.
        QChart* chart = view.chartView()->chart();
        const QPointF edge = chart->plotArea().topLeft() + QPointF(2, 10);
        const QPoint at = view.chartView()->mapFromScene(chart->mapToScene(edge));
        const QString t0 =
            QDateTime::fromMSecsSinceEpoch(kStart).toString(QStringLiteral("HH:mm:ss"));
        // The move as the viewport receives it (a synthetic cursor may already stand there).
        QWidget* viewport = view.chartView()->viewport();
        QMouseEvent move(QEvent::MouseMove, QPointF(at), viewport->mapToGlobal(QPointF(at)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &move);
        QTRY_VERIFY2(view.cursorReadout().startsWith(t0 + QStringLiteral("  Vavg (V) 120  ")),
                     qPrintable(view.cursorReadout()));
        view.showCursorAt(QPoint(-5, -5));
        QCOMPARE(view.cursorReadout(), QString());
    }
};

ZVR_REGISTER_TEST(MeteringTrendTest)
#include "metering_trend_test.moc"
