/*
 * Draws the predicted step response, its set-point and a measured response in one chart, above a
 * label of step figures. The series and axes are made once in the constructor and owned by the
 * chart. setResponse refills the predicted and set-point series, crops the stored measured points
 * to the predicted time span, sets both axis ranges and writes the figures. setMeasured stores the
 * measured points and shows them at once. clear empties the series but keeps the stored points, so
 * the next setResponse draws them again.
 */
#include "pid/prediction_chart.h"

#include "common/numeric_picture.h"

#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QLineSeries>
#include <QPen>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace zvr {

namespace {

const QString kNotSettling =
    QStringLiteral("The closed loop does not settle with these gains: no response to predict.");

// 1, 2 or 5 times a power of ten, at least `raw`: grid lines at round values.
double niceStep(double raw) {
    // Zero, a negative value or NaN gives 1.
    if (!(raw > 0))
        return 1.0;
    // Example: raw 0.37 gives power 0.1 and tries 0.1, 0.2 and 0.5, so the result is 0.5; raw 7
    // passes 1, 2 and 5 and gets 10.
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0}) {
        if (m * power >= raw)
            return m * power;
    }
    return 10.0 * power;
}

} // namespace

PredictionChart::PredictionChart(QWidget* parent) : QWidget(parent) {
    chart_ = new QChart;
    chart_->legend()->setAlignment(Qt::AlignBottom);
    chart_->setMargins(QMargins(4, 4, 4, 4));

    response_ = new QLineSeries(chart_);
    response_->setName(QStringLiteral("Generator voltage"));
    setPoint_ = new QLineSeries(chart_);
    setPoint_->setName(QStringLiteral("Set-point"));
    QPen dashed(Qt::darkGray);
    dashed.setStyle(Qt::DashLine);
    setPoint_->setPen(dashed);
    measured_ = new QLineSeries(chart_);
    measured_->setName(QStringLiteral("Measured (present gains)"));
    QPen measuredPen(QColor(200, 100, 0));
    measuredPen.setWidthF(1.5);
    measured_->setPen(measuredPen);
    chart_->addSeries(setPoint_);
    chart_->addSeries(measured_);
    chart_->addSeries(response_);

    timeAxis_ = new QValueAxis(chart_);
    timeAxis_->setTitleText(QStringLiteral("Time after the step (s)"));
    timeAxis_->setLabelFormat(QStringLiteral("%.3g"));
    valueAxis_ = new QValueAxis(chart_);
    valueAxis_->setTitleText(QStringLiteral("Voltage (% of nominal)"));
    valueAxis_->setLabelFormat(QStringLiteral("%.2f"));
    chart_->addAxis(timeAxis_, Qt::AlignBottom);
    chart_->addAxis(valueAxis_, Qt::AlignLeft);
    // attachAxis needs both the series and the axis already in the chart, hence it comes after
    // addSeries and addAxis.
    for (QLineSeries* s : {response_, setPoint_, measured_}) {
        s->attachAxis(timeAxis_);
        s->attachAxis(valueAxis_);
    }

    // The view takes ownership of the chart.
    view_ = new QChartView(chart_, this);
    view_->setObjectName(QStringLiteral("chtPrediction"));
    view_->setRenderHint(QPainter::Antialiasing);
    view_->setMinimumSize(300, 220);

    lblPrediction_ = new QLabel(this);
    lblPrediction_->setObjectName(QStringLiteral("lblPrediction"));
    lblPrediction_->setWordWrap(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_, 1);
    layout->addWidget(lblPrediction_);
}

void PredictionChart::setResponse(const PredictedResponse& r, QChar sep) {
    if (!r.settles || r.samples.empty()) {
        clear(kNotSettling);
        return;
    }
    const double end = r.samples.back().x();
    // A little of the steady state before the step, so the step shows as the edge it is.
    const double start = -0.03 * end;
    // Example: end 7 s gives start -0.21 s, where a point at the initial value is prepended.
    QList<QPointF> points(r.samples.begin(), r.samples.end());
    points.insert(0, QPointF(start, r.initial));
    response_->replace(points);
    setPoint_->replace({{start, r.initial}, {0.0, r.initial}, {0.0, r.target}, {end, r.target}});

    // lo and hi start from initial and target, so the range covers the step even when the response
    // stays flat.
    double lo = std::min(r.initial, r.target);
    double hi = std::max(r.initial, r.target);
    for (const QPointF& p : r.samples) {
        lo = std::min(lo, p.y());
        hi = std::max(hi, p.y());
    }
    QList<QPointF> measured;
    for (const QPointF& p : measuredPoints_) {
        // Assumes ascending times. Points after the predicted end are left out of the trace, but
        // the measured figures below use them all.
        if (p.x() > end)
            break;
        measured.append(p);
        lo = std::min(lo, p.y());
        hi = std::max(hi, p.y());
    }
    measured_->replace(measured);
    const double pad = 0.08 * (hi - lo);
    timeAxis_->setRange(start, end);
    valueAxis_->setRange(lo - pad, hi + pad);
    for (QValueAxis* axis : {timeAxis_, valueAxis_}) {
        axis->setTickType(QValueAxis::TicksDynamic);
        // Ticks pass through the step instant and through the initial value, with about six round
        // intervals per range. Example: -0.21 to 7 s gives 7.21 / 6 = 1.2, so a tick every 2 s.
        axis->setTickAnchor(axis == timeAxis_ ? 0.0 : r.initial);
        axis->setTickInterval(niceStep((axis->max() - axis->min()) / 6.0));
    }

    const StepFigures& f = r.figures;
    const auto num = [sep](double v, const char* picture) {
        return FormatPicture(v, QString::fromLatin1(picture), sep);
    };
    QString text = QStringLiteral("Rise time (10-90 %): %1 s    Overshoot: %2 %\n"
                                  "Settling time (±2 %): %3 s    Final error: %4 %")
                       .arg(num(f.riseTime, "0.00"), num(f.overshootPercent, "0.0"),
                            f.settled ? num(f.settlingTime, "0.00") : QStringLiteral("-"),
                            num(f.finalError, "0.000"));
    text += QStringLiteral("\nModel: %1 % set-point step, sampled every %2 s.")
                .arg(num(r.target - r.initial, "0"), num(f.samplePeriod, "0.00"));
    if (!measuredPoints_.empty()) {
        // Starts the measured data from (0, initial) like the predicted samples, so both sets of
        // figures are computed alike.
        std::vector<QPointF> from{{0.0, r.initial}};
        from.insert(from.end(), measuredPoints_.begin(), measuredPoints_.end());
        const StepFigures m = ComputeStepFigures(from, 0.0, r.initial, r.target);
        text += QStringLiteral("\nMeasured with the present gains: overshoot %1 %, settling %2 s.")
                    .arg(num(m.overshootPercent, "0.0"),
                         m.settled ? num(m.settlingTime, "0.00") : QStringLiteral("-"));
    }
    lblPrediction_->setText(text);
}

void PredictionChart::setMeasured(const std::vector<QPointF>& points) {
    measuredPoints_ = points;
    // Drawn uncropped until the next setResponse.
    measured_->replace(QList<QPointF>(points.begin(), points.end()));
}

int PredictionChart::measuredPointCount() const {
    // Counts the drawn measured series, which after cropping or clear can differ from the stored
    // points.
    return static_cast<int>(measured_->count());
}

void PredictionChart::clear(const QString& reason) {
    measured_->clear();
    response_->clear();
    setPoint_->clear();
    lblPrediction_->setText(reason);
}

QString PredictionChart::figuresText() const {
    return lblPrediction_->text();
}

int PredictionChart::pointCount() const {
    // One more than the samples, because of the point prepended before the step.
    return static_cast<int>(response_->count());
}

} // namespace zvr
