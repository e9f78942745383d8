/*
 * Plots the ticked trend channels from the TrendStore as line series on one chart, with a shared
 * time axis and one value axis per channel. rebuild discards and recreates every series from the
 * store when a tick changes, the store clears, a pause ends or the zoom resets; between rebuilds,
 * onAppended only adds each new record. following_ decides whether the time axis tracks the newest
 * record. Any range change made outside settingAxes_, such as a rubber-band zoom, turns it off. A
 * viewport event filter drives the cursor readout, and the exports go through the prompts' save
 * dialog.
 */
#include "screens/trend_view.h"

#include "common/file_suffix.h"
#include "common/number_format.h"
#include "common/user_prompts.h"
#include "screens/plot_scale.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QGraphicsLineItem>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>
#include <QValueAxis>
#include <QWidgetAction>

#include <algorithm>
#include <array>
#include <cmath>

namespace zvr {

namespace {

struct Span {
    const char* text;
    // Seconds are stored as the combo item's data and read back by spanSeconds.
    int seconds;
};
constexpr Span kSpans[] = {
    {"Last 5 minutes", 5 * 60},
    {"Last 15 minutes", 15 * 60},
    {"Last hour", 60 * 60},
    {"Last 2 hours", 2 * 60 * 60},
};
// Index into kSpans: five minutes.
constexpr int kDefaultSpan = 0;

// The colours of the plotted readings, in the order they are ticked; the check boxes and the
// legend under the plot show them, so nothing in the plot needs eliding.
const std::array<QColor, 8> kColours = {
    QColor(0, 90, 200), QColor(200, 100, 0), QColor(0, 140, 60),  QColor(140, 0, 160),
    QColor(180, 0, 0),  QColor(0, 150, 160), QColor(120, 120, 0), QColor(90, 90, 90)};

// The unit in a channel name ("Reactive power (kvar)" -> "kvar"), else the name itself.
QString axisTitle(const QString& name) {
    const qsizetype open = name.lastIndexOf(QLatin1Char('('));
    if (open >= 0 && name.endsWith(QLatin1Char(')')))
        return name.mid(open + 1, name.size() - open - 2);
    return name;
}

QIcon swatch(const QColor& colour) {
    // A transparent swatch still takes its 12 pixels, which keeps check box widths the same
    // whether plotted or not.
    QPixmap pixmap(12, 12);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

} // namespace

TrendView::TrendView(TrendStore& store, UserPrompts& prompts, QWidget* parent)
    : QWidget(parent), store_(store), prompts_(prompts) {
    setObjectName(QStringLiteral("trendView"));

    // The readings to plot, ticked in a list that drops down from the commands: beside the plot
    // the sixteen of them would need more height than the window has at its designed size.
    auto* list = new QWidget;
    auto* listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(6, 4, 6, 4);
    listLayout->setSpacing(2);
    const QList<int> ticked = defaultTrendChannels();
    const QList<TrendChannel>& channels = trendChannels();
    for (int c = 0; c < channels.size(); ++c) {
        auto* check = new QCheckBox(channels[c].name, list);
        check->setObjectName(QStringLiteral("chkTrend%1").arg(c));
        // c is a channel index, the same numbering defaultTrendChannels uses.
        check->setChecked(ticked.contains(c));
        // Room for the colour swatch from the start, so the list's width never cuts a name.
        check->setIcon(swatch(Qt::transparent));
        // Every tick or untick rebuilds all series from the store.
        connect(check, &QCheckBox::toggled, this, &TrendView::rebuild);
        listLayout->addWidget(check);
        checks_.append(check);
    }
    auto* readings = new QPushButton(QStringLiteral("Readings shown"));
    readings->setObjectName(QStringLiteral("btnTrendReadings"));
    readings->setToolTip(QStringLiteral("Tick the readings to plot"));
    auto* menu = new QMenu(readings);
    auto* listAction = new QWidgetAction(menu);
    listAction->setDefaultWidget(list);
    menu->addAction(listAction);
    readings->setMenu(menu);

    // The commands above the plot.
    btnPause_ = new QPushButton(QStringLiteral("Pause"));
    btnPause_->setObjectName(QStringLiteral("btnTrendPause"));
    btnPause_->setToolTip(QStringLiteral("Freeze the plot; readings are still recorded"));
    // Pausing only stops onAppended from drawing; the store still records.
    connect(btnPause_, &QPushButton::clicked, this, [this] { setPaused(!paused_); });
    cboSpan_ = new QComboBox;
    cboSpan_->setObjectName(QStringLiteral("cboTrendSpan"));
    for (const Span& s : kSpans)
        cboSpan_->addItem(QString::fromLatin1(s.text), s.seconds);
    cboSpan_->setCurrentIndex(kDefaultSpan);
    // A new span also ends any zoom, so the plot follows again over the new span.
    connect(cboSpan_, &QComboBox::currentIndexChanged, this, [this] { resetZoom(); });
    auto* btnReset = new QPushButton(QStringLiteral("Reset Zoom"));
    btnReset->setObjectName(QStringLiteral("btnTrendResetZoom"));
    btnReset->setToolTip(QStringLiteral("Drag across the plot to zoom in; right-click zooms out"));
    connect(btnReset, &QPushButton::clicked, this, &TrendView::resetZoom);
    auto* btnCsv = new QPushButton(QStringLiteral("Export CSV..."));
    btnCsv->setObjectName(QStringLiteral("btnTrendExportCsv"));
    connect(btnCsv, &QPushButton::clicked, this, &TrendView::exportCsv);
    auto* btnPng = new QPushButton(QStringLiteral("Save Plot as PNG..."));
    btnPng->setObjectName(QStringLiteral("btnTrendExportPng"));
    connect(btnPng, &QPushButton::clicked, this, &TrendView::exportPng);
    auto* commands = new QHBoxLayout;
    commands->addWidget(readings);
    commands->addWidget(btnPause_);
    commands->addWidget(cboSpan_);
    commands->addWidget(btnReset);
    commands->addStretch();

    chart_ = new QChart;
    chart_->legend()->setVisible(false);
    chart_->setMargins(QMargins(2, 2, 2, 2));
    timeAxis_ = new QDateTimeAxis;
    timeAxis_->setFormat(QStringLiteral("HH:mm:ss"));
    timeAxis_->setTitleText(QStringLiteral("Time"));
    chart_->addAxis(timeAxis_, Qt::AlignBottom);
    // A zoom by the person stops the plot from following the newest records.
    connect(timeAxis_, &QDateTimeAxis::rangeChanged, this, [this] {
        // rebuild and fitAxes set settingAxes_ around their own setRange calls, so only the
        // person's zooms reach this.
        if (!settingAxes_)
            following_ = false;
    });
    chartView_ = new QChartView(chart_);
    chartView_->setObjectName(QStringLiteral("chtTrend"));
    chartView_->setRenderHint(QPainter::Antialiasing);
    // Zoom acts on time only; value axes are refitted by fitAxes.
    chartView_->setRubberBand(QChartView::HorizontalRubberBand);
    chartView_->setMouseTracking(true);
    chartView_->viewport()->setMouseTracking(true);
    // Mouse moves and leaves on the viewport drive the cursor readout in eventFilter.
    chartView_->viewport()->installEventFilter(this);
    // A child of the chart, so it lives in chart coordinates; z value 100 keeps it above the
    // series.
    cursorLine_ = new QGraphicsLineItem(chart_);
    cursorLine_->setPen(QPen(QColor(90, 90, 90), 1, Qt::DashLine));
    cursorLine_->setZValue(100);
    cursorLine_->hide();
    cursor_ = new QLabel;
    cursor_->setObjectName(QStringLiteral("lblTrendCursor"));
    cursor_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    cursor_->setToolTip(QStringLiteral("The readings of the record under the mouse"));

    // Under the plot, the legend (a second line when many readings are ticked) and the exports:
    // beside the plot commands they would not fit the window at its designed size.
    legend_ = new QLabel;
    legend_->setObjectName(QStringLiteral("lblTrendLegend"));
    legend_->setWordWrap(true);
    legend_->setTextFormat(Qt::RichText);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(legend_, 1);
    bottom->addWidget(btnCsv, 0, Qt::AlignTop);
    bottom->addWidget(btnPng, 0, Qt::AlignTop);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    layout->addLayout(commands);
    layout->addWidget(cursor_);
    layout->addWidget(chartView_, 1);
    layout->addLayout(bottom);

    connect(&store_, &TrendStore::appended, this, &TrendView::onAppended);
    connect(&store_, &TrendStore::cleared, this, &TrendView::rebuild);
    // Builds the first series for the default ticks.
    rebuild();
    // A fixed minimum height stops the layout from jumping as the readout fills and clears.
    cursor_->setMinimumHeight(cursor_->fontMetrics().height());
}

QList<int> TrendView::tickedChannels() const {
    // Indexes come out in list order; rebuild assigns colours and axis sides in this order.
    QList<int> out;
    for (int c = 0; c < checks_.size(); ++c) {
        if (checks_[c]->isChecked())
            out.append(c);
    }
    return out;
}

void TrendView::setChannelTicked(int channel, bool ticked) {
    if (channel >= 0 && channel < checks_.size())
        checks_[channel]->setChecked(ticked);
}

int TrendView::spanSeconds() const {
    return cboSpan_->currentData().toInt();
}

int TrendView::pointCount(int channel) const {
    for (const Plot& p : plots_) {
        if (p.channel == channel)
            return int(p.series->count());
    }
    return -1;
}

void TrendView::setPaused(bool paused) {
    paused_ = paused;
    btnPause_->setText(paused ? QStringLiteral("Resume") : QStringLiteral("Pause"));
    // Back from a pause, the plot catches up with what was recorded meanwhile.
    if (!paused)
        rebuild();
}

void TrendView::resetZoom() {
    // fitAxes does nothing unless following_ is set, so it must be set before rebuilding.
    following_ = true;
    rebuild();
}

void TrendView::rebuild() {
    // Attaching series moves the axes; that is no zoom by the person.
    const QScopedValueRollback<bool> guard(settingAxes_, true);
    for (const Plot& p : plots_) {
        chart_->removeSeries(p.series);
        chart_->removeAxis(p.axis);
        // After removeSeries and removeAxis the chart no longer owns them, so they are deleted
        // here.
        delete p.series;
        delete p.axis;
    }
    plots_.clear();

    const QList<TrendChannel>& channels = trendChannels();
    const qint64 from =
        store_.isEmpty() ? 0 : store_.samples().back().msecs - qint64(spanSeconds()) * 1000;
    int side = 0;
    for (int c : tickedChannels()) {
        auto* series = new QLineSeries;
        series->setName(channels[c].name);
        // Colour follows plot position, not channel, and cycles: the ninth ticked reading gets the
        // first colour again.
        const QColor colour = kColours[size_t(plots_.size()) % kColours.size()];
        series->setPen(QPen(colour, 1.5));
        QList<QPointF> points;
        for (const TrendStore::Sample& s : store_.samples()) {
            const std::optional<double> v = s.value(channels[c].field);
            // Records missing the reading are left out, and the line joins the points on either
            // side of the gap.
            if (v && s.msecs >= from)
                points.append(QPointF(double(s.msecs), *v));
        }
        series->replace(points);
        chart_->addSeries(series);
        auto* axis = new QValueAxis;
        // The unit only: the full name is beside the plot, in the same colour.
        axis->setTitleText(axisTitle(channels[c].name));
        // Axes alternate sides: the first ticked reading is on the left, the second on the right,
        // the third on the left again.
        chart_->addAxis(axis, side++ % 2 == 0 ? Qt::AlignLeft : Qt::AlignRight);
        series->attachAxis(timeAxis_);
        series->attachAxis(axis);
        // The axis carries its series' colour, so four scales on one plot stay readable.
        axis->setLabelsColor(colour);
        axis->setTitleBrush(colour);
        axis->setLinePenColor(colour);
        plots_.append({c, series, axis});
    }
    // The legend reads the series pens, so it needs the new plots_.
    paintLegend();
    fitAxes();
}

void TrendView::onAppended(const TrendStore::Sample& sample) {
    if (paused_)
        return;
    const QList<TrendChannel>& channels = trendChannels();
    // The span counts back from this record, the same rule rebuild uses.
    const qint64 from = sample.msecs - qint64(spanSeconds()) * 1000;
    for (const Plot& p : plots_) {
        if (const std::optional<double> v = sample.value(channels[p.channel].field))
            p.series->append(double(sample.msecs), *v);
        // Points older than the span leave the plot (the store keeps them for export).
        int old = 0;
        // Points arrive in time order, so the ones older than from form a leading run.
        while (old < p.series->count() && p.series->at(old).x() < double(from))
            ++old;
        // While zoomed, old points stay, so a zoomed view keeps the data it shows.
        if (old > 0 && following_)
            p.series->removePoints(0, old);
    }
    fitAxes();
}

void TrendView::fitAxes() {
    if (!following_)
        return;
    // fitAxes runs inside rebuild, where the flag is already true, and from onAppended, where it
    // is false; restoring the outer value keeps rebuild's guard intact.
    const bool outer = settingAxes_;
    settingAxes_ = true;
    const qint64 last =
        store_.isEmpty() ? QDateTime::currentMSecsSinceEpoch() : store_.samples().back().msecs;
    const qint64 first = last - qint64(spanSeconds()) * 1000;
    timeAxis_->setRange(QDateTime::fromMSecsSinceEpoch(first),
                        QDateTime::fromMSecsSinceEpoch(std::max(last, first + 1000)));
    for (const Plot& p : plots_) {
        double lo = NAN;
        double hi = NAN;
        for (const QPointF& pt : p.series->points()) {
            // lo and hi start as NaN and stay NaN for a series without points.
            lo = std::isnan(lo) ? pt.y() : std::min(lo, pt.y());
            hi = std::isnan(hi) ? pt.y() : std::max(hi, pt.y());
        }
        // Round ticks with just the decimals they need, so a label is never wider than the
        // axis gives it; a flat reading still gets a readable scale around it.
        const double floorSpan = std::max(1e-3, 0.01 * std::max(std::abs(lo), std::abs(hi)));
        // With no points, lo is NaN and 1.0 is passed instead of floorSpan.
        const AxisScale a = NiceAxisScale(lo, hi, std::isnan(lo) ? 1.0 : floorSpan, 6);
        p.axis->setRange(a.min, a.max);
        p.axis->setTickCount(a.ticks);
        p.axis->setLabelFormat(a.labelFormat());
    }
    settingAxes_ = outer;
}

void TrendView::reportWriteFailure(const QString& path, const QString& reason) {
    prompts_.messageBox(QStringLiteral("The file %1 could not be written: %2").arg(path, reason),
                        kExportFailedTitle, MsgIcon::Exclamation);
}

void TrendView::exportCsv() {
    const QString path = prompts_.saveFileName(QStringLiteral("Export Trend Data"), QString(),
                                               QStringLiteral("CSV files (*.csv)"));
    // An empty path is taken as no file chosen, and nothing is written.
    if (!path.isEmpty())
        exportCsvTo(WithDefaultSuffix(path, QStringLiteral("csv")));
}

void TrendView::exportPng() {
    const QString path = prompts_.saveFileName(QStringLiteral("Save Trend Plot"), QString(),
                                               QStringLiteral("PNG images (*.png)"));
    if (!path.isEmpty())
        exportPngTo(WithDefaultSuffix(path, QStringLiteral("png")));
}

bool TrendView::exportCsvTo(const QString& path) {
    // The CSV has every channel and every stored record, not only the ticked readings or the span
    // on screen.
    QList<int> all;
    for (int c = 0; c < trendChannels().size(); ++c)
        all.append(c);
    QString error;
    if (store_.writeCsv(path, all, &error))
        return true;
    reportWriteFailure(path, error);
    return false;
}

bool TrendView::exportPngTo(const QString& path) {
    // The image is the chart view as it is now drawn, zoom included.
    if (chartView_->grab().save(path, "PNG"))
        return true;
    reportWriteFailure(path, QStringLiteral("the image could not be saved there"));
    return false;
}

void TrendView::paintLegend() {
    QStringList shown;
    for (int c = 0; c < checks_.size(); ++c) {
        // Unplotted readings get a transparent swatch, so the text stays where it was.
        QIcon icon = swatch(Qt::transparent);
        for (const Plot& p : plots_) {
            if (p.channel != c)
                continue;
            const QColor colour = p.series->pen().color();
            icon = swatch(colour);
            shown << QStringLiteral("<span style=\"color:%1\">&#9632;</span>&nbsp;%2")
                         .arg(colour.name(), checks_[c]->text().toHtmlEscaped());
        }
        checks_[c]->setIcon(icon);
    }
    legend_->setText(shown.join(QStringLiteral(" &nbsp; ")));
}

QString TrendView::cursorText(qint64 msecs) const {
    const std::deque<TrendStore::Sample>& samples = store_.samples();
    if (samples.empty())
        return {};
    // Records are in time order, so lower_bound finds the first record at or after msecs.
    auto at = std::lower_bound(samples.begin(), samples.end(), msecs,
                               [](const TrendStore::Sample& s, qint64 t) { return s.msecs < t; });
    // The earlier neighbour wins when it is strictly nearer or msecs is past the end: with records
    // at 1000 and 2000, msecs 1400 picks 1000, while a tie at 1500 keeps 2000.
    if (at == samples.end() ||
        (at != samples.begin() && msecs - (at - 1)->msecs < at->msecs - msecs))
        --at;
    QString text = QDateTime::fromMSecsSinceEpoch(at->msecs).toString(QStringLiteral("HH:mm:ss"));
    const QList<TrendChannel>& channels = trendChannels();
    for (const Plot& p : plots_) {
        // Only plotted readings are listed, with "-" where this record lacks one.
        const std::optional<double> v = at->value(channels[p.channel].field);
        text += QStringLiteral("  ") + channels[p.channel].name + QLatin1Char(' ') +
                (v ? FormatGeneral(*v) : QStringLiteral("-"));
    }
    return text;
}

QString TrendView::cursorReadout() const {
    return cursor_->text();
}

void TrendView::showCursorAt(const QPoint& viewPos) {
    // The view, scene and chart have separate coordinates; plotArea is in chart coordinates.
    const QPointF scenePos = chartView_->mapToScene(viewPos);
    const QPointF chartPos = chart_->mapFromScene(scenePos);
    const QRectF area = chart_->plotArea();
    // Off the plot area or with no records, both the line and the text are cleared.
    if (!area.contains(chartPos) || store_.isEmpty()) {
        cursorLine_->hide();
        cursor_->clear();
        return;
    }
    // Time along the plot area, from the time axis' range.
    const double f = (chartPos.x() - area.left()) / area.width();
    const double t0 = double(timeAxis_->min().toMSecsSinceEpoch());
    const double t1 = double(timeAxis_->max().toMSecsSinceEpoch());
    cursor_->setText(cursorText(qint64(std::llround(t0 + f * (t1 - t0)))));
    cursorLine_->setLine(chartPos.x(), area.top(), chartPos.x(), area.bottom());
    cursorLine_->show();
}

bool TrendView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == chartView_->viewport()) {
        if (event->type() == QEvent::MouseMove)
            showCursorAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        else if (event->type() == QEvent::Leave)
            showCursorAt(QPoint(-1, -1));
    }
    // The events are never consumed here; the rubber band and the base class still receive them.
    return QWidget::eventFilter(watched, event);
}

} // namespace zvr
