#include "screens/response_plot.h"

#include "common/file_suffix.h"
#include "common/user_prompts.h"
#include "screens/plot_scale.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QSaveFile>
#include <QScatterSeries>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <array>
#include <cmath>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace zvr {

namespace {

const QString kTitle = QStringLiteral("ZVR-100");
const std::array<QString, 4> kSeriesNames = {QStringLiteral("Vrms (Vac)"),
                                             QStringLiteral("Ifd (Adc)"), QStringLiteral("VAR"),
                                             QStringLiteral("PF")};
const std::array<QString, 4> kAxisTitles = {QStringLiteral("Vrms (V)"), QStringLiteral("Ifd (A)"),
                                            QStringLiteral("VAR (k)"), QStringLiteral("PF")};
// The smallest span an axis shows: a few counts of the quantity's display.
constexpr std::array<double, 4> kMinSpans = {0.4, 0.004, 0.04, 0.004};
const std::array<QColor, 4> kSeriesColours = {QColor(0, 90, 200), QColor(200, 100, 0),
                                              QColor(0, 140, 60), QColor(140, 0, 160)};

double pick(const StepSample& s, int i) {
    switch (i) {
    case 0:
        return s.vrms;
    case 1:
        return s.ifd;
    case 2:
        return s.var;
    default:
        return s.pf;
    }
}

} // namespace

ResponsePlot::ResponsePlot(StepResponseLog& log, UserPrompts& prompts, QWidget* parent)
    : QWidget(parent), log_(log), prompts_(prompts) {
    chart_ = new QChart;
    chart_->setMargins(QMargins(0, 0, 0, 0));
    chart_->setBackgroundRoundness(0);
    chart_->legend()->setAlignment(Qt::AlignTop);
    const QFont small(font().family(), 8);
    chart_->legend()->setFont(small);
    timeAxis_ = new QValueAxis;
    timeAxis_->setLabelsFont(small);
    timeAxis_->setTitleFont(small);
    chart_->addAxis(timeAxis_, Qt::AlignBottom);

    const int regulated = log_.tab();
    // Vrms and Ifd on the left, VAR and PF on the right: every quantity is read on its own
    // scale, in its own colour, never against another's.
    for (int i = 0; i < 4; ++i) {
        auto* axis = new QValueAxis;
        const QColor colour = kSeriesColours[static_cast<size_t>(i)];
        axis->setLabelsColor(colour);
        axis->setTitleBrush(colour);
        axis->setTitleText(kAxisTitles[static_cast<size_t>(i)]);
        axis->setLabelsFont(small);
        axis->setTitleFont(small);
        QPen line(colour);
        line.setWidth(i == regulated ? 2 : 1);
        axis->setLinePen(line);
        axis->setGridLineVisible(i == regulated);
        chart_->addAxis(axis, i < 2 ? Qt::AlignLeft : Qt::AlignRight);
        axes_[static_cast<size_t>(i)] = axis;
        newPiece(i);
    }
    setpoint_ = new QLineSeries;
    setpoint_->setName(QStringLiteral("Setpoint"));
    QPen dashed(Qt::red);
    dashed.setStyle(Qt::DashLine);
    setpoint_->setPen(dashed);
    steps_ = new QScatterSeries;
    steps_->setName(QStringLiteral("Step"));
    steps_->setMarkerShape(QScatterSeries::MarkerShapeTriangle);
    steps_->setMarkerSize(9);
    steps_->setColor(Qt::red);
    for (QXYSeries* s : {static_cast<QXYSeries*>(setpoint_), static_cast<QXYSeries*>(steps_)}) {
        chart_->addSeries(s);
        s->attachAxis(timeAxis_);
        s->attachAxis(axes_[static_cast<size_t>(regulated)]);
    }

    view_ = new QChartView(chart_, this);
    view_->setObjectName(QStringLiteral("chartResponse%1").arg(regulated));
    view_->setRenderHint(QPainter::Antialiasing);
    // At the window's designed size the controls above come first and the plot keeps a usable
    // height; it takes every pixel the window grows by.
    view_->setMinimumHeight(kUsableHeight);

    figures_ = new QLabel(this);
    figures_->setObjectName(QStringLiteral("lblStepFigures%1").arg(regulated));
    figures_->setWordWrap(true);
    fromStep_ = new QCheckBox(QStringLiteral("Time from\nstep"), this);
    fromStep_->setObjectName(QStringLiteral("chkTimeFromStep%1").arg(regulated));
    fromStep_->setToolTip(QStringLiteral("Count time from the last step sent instead of from the "
                                         "first record after the screen opened"));
    connect(fromStep_, &QCheckBox::toggled, this, [this] { refresh(); });
    auto* csv = new QPushButton(QStringLiteral("CSV..."), this);
    csv->setObjectName(QStringLiteral("cmdExportCsv%1").arg(regulated));
    csv->setToolTip(QStringLiteral("Save the records and steps as a CSV file"));
    auto* png = new QPushButton(QStringLiteral("PNG..."), this);
    png->setObjectName(QStringLiteral("cmdExportPng%1").arg(regulated));
    png->setToolTip(QStringLiteral("Save the plot as a PNG picture"));
    auto* clear = new QPushButton(QStringLiteral("Clear"), this);
    clear->setObjectName(QStringLiteral("cmdClearPlot%1").arg(regulated));
    connect(csv, &QPushButton::clicked, this, &ResponsePlot::ExportCsv);
    connect(png, &QPushButton::clicked, this, &ResponsePlot::ExportPng);
    connect(clear, &QPushButton::clicked, this, [this] {
        log_.clear();
        setModelOverlay({});
        refresh();
        std::vector<double>().swap(spacing_);
#if defined(__GLIBC__)
        // A long capture's records and points go back to the system, not only to the heap's
        // free lists.
        malloc_trim(0);
#endif
    });

    // The commands beside the plot, in a narrow column (the check box's caption on two lines) so
    // the plot keeps the width its four value axes need; the figures under it on the whole
    // width, one or two lines whatever they say, so the plot keeps its height too.
    auto* side = new QVBoxLayout;
    side->setSpacing(2);
    side->addWidget(fromStep_);
    side->addWidget(csv);
    side->addWidget(png);
    side->addWidget(clear);
    side->addStretch(1);
    auto* plotRow = new QHBoxLayout;
    plotRow->setSpacing(4);
    plotRow->addWidget(view_, 1);
    plotRow->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addLayout(plotRow, 1);
    layout->addWidget(figures_);
    refresh();
}

void ResponsePlot::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // At the window's designed size the plot is short: the legend and the time axis' title give
    // way to the curves (each value axis still names its quantity in its colour).
    const int h = view_->height();
    chart_->legend()->setVisible(h >= 220);
    timeAxis_->setTitleVisible(h >= 160);
    rescale();
}

QLineSeries* ResponsePlot::newPiece(int i) {
    auto* series = new QLineSeries;
    QPen pen(kSeriesColours[static_cast<size_t>(i)]);
    pen.setWidthF(i == log_.tab() ? 2.0 : 1.0);
    series->setPen(pen);
    chart_->addSeries(series);
    series->attachAxis(timeAxis_);
    series->attachAxis(axes_[static_cast<size_t>(i)]);
    QList<QLineSeries*>& list = series_[static_cast<size_t>(i)];
    if (list.isEmpty()) {
        series->setName(kSeriesNames[static_cast<size_t>(i)]);
    } else {
        // Only the first piece stands for the quantity in the legend.
        for (QLegendMarker* marker : chart_->legend()->markers(series))
            marker->setVisible(false);
    }
    list.append(series);
    return series;
}

QList<QLineSeries*> ResponsePlot::pieces(int quantity) const {
    return series_[static_cast<size_t>(std::clamp(quantity, 0, 3))];
}

QString ResponsePlot::figuresText() const {
    return figures_->text();
}

void ResponsePlot::setModelOverlay(const std::vector<QPointF>& points) {
    if (!model_) {
        if (points.empty())
            return;
        model_ = new QLineSeries;
        model_->setName(QStringLiteral("Model"));
        QPen pen(Qt::black);
        pen.setStyle(Qt::DashDotLine);
        pen.setWidthF(1.5);
        model_->setPen(pen);
        chart_->addSeries(model_);
        model_->attachAxis(timeAxis_);
        model_->attachAxis(axes_[static_cast<size_t>(log_.tab())]);
    }
    modelPoints_ = points;
    drawModel();
}

void ResponsePlot::drawModel() {
    if (!model_)
        return;
    // The model is given in the records' own time; the plot counts from its time origin.
    const double t0 = timeOrigin();
    QList<QPointF> shifted;
    shifted.reserve(qsizetype(modelPoints_.size()));
    for (const QPointF& p : modelPoints_)
        shifted.append({p.x() - t0, p.y()});
    model_->replace(shifted);
    model_->setVisible(!shifted.isEmpty());
}

QList<QPointF> ResponsePlot::modelShown() const {
    return model_ ? model_->points() : QList<QPointF>();
}

int ResponsePlot::modelPointCount() const {
    return model_ ? int(model_->count()) : 0;
}

QImage ResponsePlot::Picture(QSize size) const {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    // The chart lays itself out for the picture and goes back to its own size afterwards.
    const QSizeF shown = chart_->size();
    chart_->resize(size);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        chart_->scene()->render(&painter, QRectF(QPointF(0, 0), size),
                                QRectF(chart_->pos(), QSizeF(size)));
    }
    chart_->resize(shown);
    return image;
}

void ResponsePlot::setFastCapture(bool on) {
    fastCapture_ = on;
    refresh();
}

void ResponsePlot::setTimeFromStep(bool on) {
    fromStep_->setChecked(on);
}

double ResponsePlot::timeOrigin() const {
    if (fromStep_->isChecked() && !log_.steps().empty())
        return log_.steps().back().time;
    if (std::isfinite(log_.origin()))
        return log_.origin();
    return log_.steps().empty() ? 0.0 : log_.steps().front().time;
}

void ResponsePlot::refresh() {
    const auto& samples = log_.samples();
    const double t0 = timeOrigin();
    drawModel();
    // A pause of more than a few usual spacings (the screen was left, the line was busy) or a
    // reading that was left out breaks the line: nothing is drawn where nothing was measured.
    // The short pause a step's own command makes does not.
    spacing_.clear();
    for (size_t k = 1; k < samples.size(); ++k)
        spacing_.push_back(samples[k].time - samples[k - 1].time);
    double gap = INFINITY;
    if (!spacing_.empty()) {
        std::nth_element(spacing_.begin(), spacing_.begin() + std::ptrdiff_t(spacing_.size() / 2),
                         spacing_.end());
        gap = std::max(kGapPeriods * spacing_[spacing_.size() / 2], kStepPauseSeconds);
    }
    // A long capture holds far more records than the plot has pixels: each slice of the time
    // axis then draws its first, lowest, highest and last reading, in their order, so the line
    // looks as it would with every record and no peak is lost, and the chart holds a few
    // thousand points, not a second copy of every record.
    const double first = samples.empty() ? 0.0 : samples.front().time;
    const double slice = samples.size() > size_t(kMaxDrawnPoints)
                             ? (samples.back().time - first) / (kMaxDrawnPoints / 4)
                             : 0.0;
    const auto& marks = log_.steps();
    for (int i = 0; i < 4; ++i) {
        QList<QList<QPointF>> runs(1);
        // The records of the slice being gathered.
        struct Slice {
            long long index = -1;
            int count = 0;
            std::array<QPointF, 4> points; // first, lowest, highest, last
        } pending;
        const auto flush = [&] {
            if (pending.count == 0)
                return;
            std::array<QPointF, 4> p = pending.points;
            std::sort(p.begin(), p.end(),
                      [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
            for (size_t j = 0; j < p.size(); ++j)
                if (j == 0 || p[j].x() != p[j - 1].x())
                    runs.back().append(p[j]);
            pending.count = 0;
        };
        const auto breakRun = [&] {
            flush();
            if (!runs.back().isEmpty())
                runs.append(QList<QPointF>());
        };
        double last = NAN;
        size_t k = 0; // the next step mark
        long long n = 0;
        // A step, a left-out reading or a pause since the last drawn record.
        bool broken = false;
        for (const StepSample& s : samples) {
            ++n;
            // Nothing was measured while a step's command went out: a straight line across that
            // pause would show the response starting before the step.
            for (; k < marks.size() && marks[k].time <= s.time; ++k)
                broken = broken || (std::isfinite(last) && marks[k].time > last);
            const double v = pick(s, i);
            if (!std::isfinite(v)) {
                broken = broken || std::isfinite(last);
                continue;
            }
            if (std::isfinite(last) && s.time - last > gap)
                broken = true;
            // Where a slice of the time axis holds many records, a hole narrower than the slice
            // is narrower than the line drawn across it: the line breaks only where the hole
            // can be seen (each break costs the chart a series of its own, and a long capture
            // has a step every minute).
            if (broken && (slice <= 0 || s.time - last >= slice))
                breakRun();
            broken = false;
            const QPointF point(s.time - t0, v);
            const long long index =
                slice > 0 ? static_cast<long long>(std::floor((s.time - first) / slice)) : n;
            if (pending.count > 0 && index != pending.index)
                flush();
            if (pending.count == 0) {
                pending.index = index;
                pending.points.fill(point);
            } else {
                if (v < pending.points[1].y())
                    pending.points[1] = point;
                if (v > pending.points[2].y())
                    pending.points[2] = point;
                pending.points[3] = point;
            }
            ++pending.count;
            last = s.time;
        }
        flush();
        if (runs.size() > 1 && runs.back().isEmpty())
            runs.removeLast();
        QList<QLineSeries*>& list = series_[static_cast<size_t>(i)];
        while (list.size() < runs.size())
            newPiece(i);
        while (list.size() > runs.size()) {
            QLineSeries* spare = list.takeLast();
            chart_->removeSeries(spare);
            delete spare;
        }
        for (qsizetype r = 0; r < runs.size(); ++r)
            list[r]->replace(runs[r]);
    }
    QList<QPointF> staircase;
    QList<QPointF> triangles;
    const auto& steps = log_.steps();
    for (size_t k = 0; k < steps.size(); ++k) {
        if (k > 0)
            staircase.append({steps[k].time - t0, steps[k - 1].target});
        staircase.append({steps[k].time - t0, steps[k].target});
        triangles.append({steps[k].time - t0, steps[k].target});
    }
    if (!steps.empty() && !samples.empty())
        staircase.append(
            {std::max(samples.back().time, steps.back().time) - t0, steps.back().target});
    setpoint_->replace(staircase);
    steps_->replace(triangles);
    figures_->setText(
        log_.RegulatedName(log_.tab()) + QStringLiteral(": ") +
        log_.FiguresText(steps.empty() ? 0 : steps.size() - 1, separator_, fastCapture_));
    rescale();
}

void ResponsePlot::rescale() {
    const double origin = timeOrigin();
    // The current test: from its first record on (from a little before the step when the time
    // counts from the step).
    double from = std::isfinite(log_.origin()) ? log_.origin() - origin : 0.0;
    double to = from;
    std::array<double, 4> lo;
    std::array<double, 4> hi;
    std::array<std::vector<QPointF>, 4> shown;
    lo.fill(INFINITY);
    hi.fill(-INFINITY);
    for (const StepSample& s : log_.samples())
        to = std::max(to, s.time - origin);
    for (const StepMark& m : log_.steps())
        to = std::max(to, m.time - origin);
    if (fromStep_->isChecked() && !log_.steps().empty())
        from = std::max(from, -std::max(2.0, 0.1 * to));
    // The meter's resolution is read off the newest readings shown: a few thousand tell it.
    const auto& samples = log_.samples();
    for (auto it = samples.rbegin(); it != samples.rend(); ++it) {
        const StepSample& s = *it;
        if (s.time - origin < from)
            continue;
        for (size_t i = 0; i < 4; ++i) {
            const double v = pick(s, int(i));
            if (std::isfinite(v)) {
                lo[i] = std::min(lo[i], v);
                hi[i] = std::max(hi[i], v);
                if (shown[i].size() < size_t(kMaxDrawnPoints))
                    shown[i].emplace_back(s.time, v);
            }
        }
    }
    const size_t regulated = static_cast<size_t>(log_.tab());
    for (const StepMark& m : log_.steps()) {
        if (m.time - origin < from)
            continue;
        lo[regulated] = std::min(lo[regulated], m.target);
        hi[regulated] = std::max(hi[regulated], m.target);
    }
    const AxisScale time = NiceAxisScale(from, std::max(to, from + 10), 10, 7);
    // As many value ticks as the plot's height has room for labels.
    const int maxTicks = std::clamp(view_->height() / 45, 3, 6);
    timeAxis_->setRange(time.min, time.max);
    timeAxis_->setTickCount(time.ticks);
    timeAxis_->setLabelFormat(time.labelFormat());
    timeAxis_->setTitleText(fromStep_->isChecked() && !log_.steps().empty()
                                ? QStringLiteral("Time from the last step (s)")
                                : QStringLiteral("Time from the start of the test (s)"));
    for (size_t i = 0; i < 4; ++i) {
        // A steady reading still gets a few counts of its meter's resolution, so the ticks
        // differ and the line sits mid-axis.
        const double floorSpan = std::max(kMinSpans[i], 4 * ReadingResolution(shown[i]));
        // Four value axes share two fifths of the plot's width (the chart squeezes them beyond
        // that and shortens their labels): no quarter steps and their extra decimal.
        const AxisScale a =
            NiceAxisScale(std::isfinite(lo[i]) ? lo[i] : NAN, std::isfinite(hi[i]) ? hi[i] : NAN,
                          floorSpan, maxTicks, AxisSteps::Short);
        axes_[i]->setRange(a.min, a.max);
        axes_[i]->setTickCount(a.ticks);
        axes_[i]->setLabelFormat(a.labelFormat());
    }
}

bool ResponsePlot::WriteCsv(const QString& path) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text) || file.write(log_.Csv().toUtf8()) < 0 ||
        !file.commit()) {
        prompts_.messageBox(QStringLiteral("The response could not be saved to ") + path + '.',
                            kTitle, MsgIcon::Exclamation);
        return false;
    }
    return true;
}

bool ResponsePlot::WritePng(const QString& path) {
    if (!view_->grab().save(path, "PNG")) {
        prompts_.messageBox(QStringLiteral("The plot could not be saved to ") + path + '.', kTitle,
                            MsgIcon::Exclamation);
        return false;
    }
    return true;
}

bool ResponsePlot::ExportCsv() {
    const QString path = prompts_.saveFileName(QStringLiteral("Save Step Response"), QString(),
                                               QStringLiteral("CSV files (*.csv)"));
    return !path.isEmpty() && WriteCsv(WithDefaultSuffix(path, QStringLiteral("csv")));
}

bool ResponsePlot::ExportPng() {
    const QString path = prompts_.saveFileName(QStringLiteral("Save Step Response Plot"), QString(),
                                               QStringLiteral("PNG pictures (*.png)"));
    return !path.isEmpty() && WritePng(WithDefaultSuffix(path, QStringLiteral("png")));
}

} // namespace zvr
