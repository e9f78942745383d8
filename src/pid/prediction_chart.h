#pragma once

#include "pid/pid_prediction.h"

#include <QWidget>

class QChart;
class QChartView;
class QLabel;
class QLineSeries;
class QValueAxis;

namespace zvr {

// The predicted set-point step response: the voltage against time with the set-point, and the
// four figures an engineer judges a response by.
class PredictionChart : public QWidget {
    Q_OBJECT
public:
    explicit PredictionChart(QWidget* parent = nullptr);

    void setResponse(const PredictedResponse& response, QChar decimalSeparator);
    // A measured answer to show beside the prediction (s after the step, % of nominal, the same
    // step as the model's), with its figures under the prediction's; empty removes it.
    void setMeasured(const std::vector<QPointF>& points);
    int measuredPointCount() const;
    // Nothing to show (no gains yet, or they could not be computed).
    void clear(const QString& reason);

    // The figures line as shown (tests read it).
    QString figuresText() const;
    int pointCount() const;

private:
    QChart* chart_ = nullptr;
    QChartView* view_ = nullptr;
    QLineSeries* response_ = nullptr;
    QLineSeries* setPoint_ = nullptr;
    QLineSeries* measured_ = nullptr;
    std::vector<QPointF> measuredPoints_;
    QValueAxis* timeAxis_ = nullptr;
    QValueAxis* valueAxis_ = nullptr;
    QLabel* lblPrediction_ = nullptr;
};

} // namespace zvr
