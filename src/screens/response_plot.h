#pragma once

#include "screens/step_response_log.h"

#include <QImage>
#include <QWidget>

class QChart;
class QChartView;
class QLabel;
class QLineSeries;
class QScatterSeries;
class QValueAxis;

namespace zvr {

class UserPrompts;

// One tab's response plot: Vrms, Ifd, VAR and PF against time, the set-point as a staircase with
// a marker at every step sent, and the figures of the tab's regulated quantity after the last
// step. The data is the tab's StepResponseLog; the plot only draws it and exports it.
class ResponsePlot : public QWidget {
    Q_OBJECT
public:
    ResponsePlot(StepResponseLog& log, UserPrompts& prompts, QWidget* parent = nullptr);

    // Redraws after the log changed (a record or a step added, or cleared).
    void refresh();
    QString figuresText() const;
    // A model's answer drawn over the regulated quantity (time, value); empty removes it.
    void setModelOverlay(const std::vector<QPointF>& points);
    int modelPointCount() const;
    // The chart drawn at the given size, whether or not its tab is shown (the printed report).
    QImage Picture(QSize size = QSize(900, 360)) const;
    void setDecimalSeparator(QChar separator) { separator_ = separator; }

    // Ask for a file name and write the log as CSV, or the plot as a PNG picture. False when
    // nothing was written (cancelled or failed; a failure is reported).
    bool ExportCsv();
    bool ExportPng();
    // Writes without asking (the two above, and tests).
    bool WriteCsv(const QString& path);
    bool WritePng(const QString& path);

private:
    void rescale();

    StepResponseLog& log_;
    UserPrompts& prompts_;
    QChar separator_ = QLatin1Char('.');
    QChart* chart_ = nullptr;
    QChartView* view_ = nullptr;
    QLabel* figures_ = nullptr;
    QValueAxis* timeAxis_ = nullptr;
    // Vrms, Ifd, VAR, PF; the regulated one on the left axis with the set-point.
    std::array<QLineSeries*, 4> series_{};
    std::array<QValueAxis*, 4> axes_{};
    QLineSeries* setpoint_ = nullptr;
    QScatterSeries* steps_ = nullptr;
    QLineSeries* model_ = nullptr; // made when first needed
};

} // namespace zvr
