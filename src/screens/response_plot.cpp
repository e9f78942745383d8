#include "screens/response_plot.h"

#include "common/user_prompts.h"

#include <QChart>
#include <QChartView>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QScatterSeries>
#include <QVBoxLayout>
#include <QValueAxis>

#include <cmath>

namespace zvr {

namespace {

const QString kTitle = QStringLiteral("ZVR-100");
const std::array<QString, 4> kSeriesNames = {QStringLiteral("Vrms (Vac)"),
                                             QStringLiteral("Ifd (Adc)"), QStringLiteral("VAR"),
                                             QStringLiteral("PF")};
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
    chart_->setMargins(QMargins(2, 2, 2, 2));
    chart_->legend()->setAlignment(Qt::AlignTop);
    chart_->legend()->setFont(QFont(font().family(), 7));
    timeAxis_ = new QValueAxis;
    timeAxis_->setTitleText(QStringLiteral("s"));
    timeAxis_->setLabelFormat(QStringLiteral("%.0f"));
    timeAxis_->setLabelsFont(QFont(font().family(), 7));
    timeAxis_->setTitleFont(QFont(font().family(), 7));
    timeAxis_->setTickCount(6);
    chart_->addAxis(timeAxis_, Qt::AlignBottom);

    const int regulated = log_.tab();
    // AVR 0 -> Vrms, FCR 1 -> Ifd, VAR 2 -> VAR, PF 3 -> PF: the same order as the series.
    for (int i = 0; i < 4; ++i) {
        auto* series = new QLineSeries;
        series->setName(kSeriesNames[static_cast<size_t>(i)]);
        QPen pen(kSeriesColours[static_cast<size_t>(i)]);
        pen.setWidthF(i == regulated ? 2.0 : 1.0);
        series->setPen(pen);
        chart_->addSeries(series);
        auto* axis = new QValueAxis;
        axis->setLabelsColor(kSeriesColours[static_cast<size_t>(i)]);
        axis->setLabelFormat(i == 3 ? QStringLiteral("%.2f") : QStringLiteral("%.1f"));
        axis->setLabelsFont(QFont(font().family(), 7));
        // The regulated quantity gets the left axis; the others stay readable on the right.
        chart_->addAxis(axis, i == regulated ? Qt::AlignLeft : Qt::AlignRight);
        axis->setVisible(i == regulated);
        series->attachAxis(timeAxis_);
        series->attachAxis(axis);
        series_[static_cast<size_t>(i)] = series;
        axes_[static_cast<size_t>(i)] = axis;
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
    view_->setMinimumHeight(170);

    figures_ = new QLabel(this);
    figures_->setObjectName(QStringLiteral("lblStepFigures%1").arg(regulated));
    figures_->setWordWrap(true);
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
    });

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(figures_, 1);
    bottom->addWidget(csv);
    bottom->addWidget(png);
    bottom->addWidget(clear);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(view_, 1);
    layout->addLayout(bottom);
    refresh();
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
    model_->replace(QList<QPointF>(points.begin(), points.end()));
    model_->setVisible(!points.empty());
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

void ResponsePlot::refresh() {
    for (int i = 0; i < 4; ++i) {
        QList<QPointF> points;
        for (const StepSample& s : log_.samples()) {
            const double v = pick(s, i);
            if (std::isfinite(v))
                points.append({s.time, v});
        }
        series_[static_cast<size_t>(i)]->replace(points);
    }
    QList<QPointF> staircase;
    QList<QPointF> marks;
    const auto& steps = log_.steps();
    for (size_t k = 0; k < steps.size(); ++k) {
        if (k > 0)
            staircase.append({steps[k].time, steps[k - 1].target});
        staircase.append({steps[k].time, steps[k].target});
        marks.append({steps[k].time, steps[k].target});
    }
    if (!steps.empty() && !log_.samples().empty())
        staircase.append(
            {std::max(log_.samples().back().time, steps.back().time), steps.back().target});
    setpoint_->replace(staircase);
    steps_->replace(marks);
    figures_->setText(log_.RegulatedName(log_.tab()) + QStringLiteral(": ") +
                      log_.FiguresText(steps.empty() ? 0 : steps.size() - 1, separator_));
    rescale();
}

void ResponsePlot::rescale() {
    double t0 = INFINITY;
    double t1 = -INFINITY;
    std::array<double, 4> lo;
    std::array<double, 4> hi;
    lo.fill(INFINITY);
    hi.fill(-INFINITY);
    for (const StepSample& s : log_.samples()) {
        t0 = std::min(t0, s.time);
        t1 = std::max(t1, s.time);
        for (size_t i = 0; i < 4; ++i) {
            const double v = pick(s, int(i));
            if (std::isfinite(v)) {
                lo[i] = std::min(lo[i], v);
                hi[i] = std::max(hi[i], v);
            }
        }
    }
    const size_t regulated = static_cast<size_t>(log_.tab());
    for (const StepMark& m : log_.steps()) {
        t0 = std::min(t0, m.time);
        t1 = std::max(t1, m.time);
        lo[regulated] = std::min(lo[regulated], m.target);
        hi[regulated] = std::max(hi[regulated], m.target);
    }
    if (!std::isfinite(t0)) {
        t0 = 0;
        t1 = 10;
    }
    timeAxis_->setRange(t0, std::max(t1, t0 + 10));
    timeAxis_->applyNiceNumbers();
    for (size_t i = 0; i < 4; ++i) {
        double a = std::isfinite(lo[i]) ? lo[i] : 0;
        double b = std::isfinite(hi[i]) ? hi[i] : 1;
        const double margin = std::max((b - a) * 0.1, std::max(std::fabs(b) * 0.005, 1e-3));
        axes_[i]->setRange(a - margin, b + margin);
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
    return !path.isEmpty() && WriteCsv(path);
}

bool ResponsePlot::ExportPng() {
    const QString path = prompts_.saveFileName(QStringLiteral("Save Step Response Plot"), QString(),
                                               QStringLiteral("PNG pictures (*.png)"));
    return !path.isEmpty() && WritePng(path);
}

} // namespace zvr
