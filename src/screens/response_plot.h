#pragma once

#include "screens/step_response_log.h"

#include <QImage>
#include <QWidget>

#include <vector>

class QChart;
class QChartView;
class QCheckBox;
class QLabel;
class QLineSeries;
class QScatterSeries;
class QValueAxis;

namespace zvr {

class UserPrompts;

// One tab's response plot: Vrms, Ifd, VAR and PF against time, each on its own axis in its own
// colour, the set-point as a staircase on the regulated quantity's axis with a marker at every
// step sent, and the figures of the tab's regulated quantity after the last step. Time counts from
// the start of the test (or, ticked, from the last step). A gap in the records is a gap in the
// lines. The data is the tab's StepResponseLog; the plot only draws it and exports it.
class ResponsePlot : public QWidget {
    Q_OBJECT
public:
    // The least height that still shows a response: curves, the value axes and the time axis.
    static constexpr int kUsableHeight = 100;
    // The most points a quantity's line is drawn with: four for every pixel of a wide plot.
    static constexpr int kMaxDrawnPoints = 4000;

    ResponsePlot(StepResponseLog& log, UserPrompts& prompts, QWidget* parent = nullptr);

    // Redraws after the log changed (a record or a step added, or cleared).
    void refresh();
    QString figuresText() const;
    // A model's answer drawn over the regulated quantity (time, value); empty removes it.
    void setModelOverlay(const std::vector<QPointF>& points);
    int modelPointCount() const;
    // The overlay as drawn, in the plot's time.
    QList<QPointF> modelShown() const;
    // The chart drawn at the given size, whether or not its tab is shown (the printed report).
    QImage Picture(QSize size = QSize(900, 360)) const;
    void setDecimalSeparator(QChar separator) { separator_ = separator; }
    // The figures' advice depends on whether fast capture already runs.
    void setFastCapture(bool on);
    // Time from the last step instead of from the start of the test.
    void setTimeFromStep(bool on);
    // The time the axis counts from, on the acquisition's clock.
    double timeOrigin() const;

    QValueAxis* timeAxis() const { return timeAxis_; }
    // The axis of Vrms, Ifd, VAR or PF (0..3).
    QValueAxis* valueAxis(int quantity) const { return axes_[static_cast<size_t>(quantity)]; }
    // The line pieces of a quantity: one per uninterrupted run of records.
    QList<QLineSeries*> pieces(int quantity) const;

    // Ask for a file name and write the log as CSV, or the plot as a PNG picture. False when
    // nothing was written (cancelled or failed; a failure is reported).
    bool ExportCsv();
    bool ExportPng();
    // Writes without asking (the two above, and tests).
    bool WriteCsv(const QString& path);
    bool WritePng(const QString& path);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void drawModel();
    void rescale();
    QLineSeries* newPiece(int quantity);

    StepResponseLog& log_;
    UserPrompts& prompts_;
    QChar separator_ = QLatin1Char('.');
    QChart* chart_ = nullptr;
    QChartView* view_ = nullptr;
    QLabel* figures_ = nullptr;
    QValueAxis* timeAxis_ = nullptr;
    QCheckBox* fromStep_ = nullptr;
    bool fastCapture_ = false;
    // Vrms, Ifd, VAR, PF: each a list of line pieces (the first one named in the legend) and an
    // axis of its own; the regulated quantity's axis also carries the set-point.
    std::array<QList<QLineSeries*>, 4> series_{};
    std::array<QValueAxis*, 4> axes_{};
    QLineSeries* setpoint_ = nullptr;
    QScatterSeries* steps_ = nullptr;
    QLineSeries* model_ = nullptr;     // made when first needed
    std::vector<QPointF> modelPoints_; // in the records' own time
    std::vector<double> spacing_;      // the records' spacings, kept between redraws
};

} // namespace zvr
