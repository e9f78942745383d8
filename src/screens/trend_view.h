#pragma once

#include "screens/trend_store.h"

#include <QList>
#include <QWidget>

class QCheckBox;
class QChart;
class QChartView;
class QComboBox;
class QDateTimeAxis;
class QGraphicsLineItem;
class QLabel;
class QLineSeries;
class QPushButton;
class QValueAxis;

namespace zvr {

class UserPrompts;

// The trend page of the metering screen: the readings the person ticks, plotted against time
// from the trend store, with pause/resume, zoom and export of the data (CSV) and the plot (PNG).
class TrendView : public QWidget {
    Q_OBJECT
public:
    static inline const QString kExportFailedTitle = QStringLiteral("ZVR-100");

    TrendView(TrendStore& store, UserPrompts& prompts, QWidget* parent = nullptr);

    // Channel indexes (into trendChannels()) now plotted.
    QList<int> tickedChannels() const;
    void setChannelTicked(int channel, bool ticked);
    bool isPaused() const { return paused_; }
    void setPaused(bool paused);
    // The time span shown while following the newest record, in seconds.
    int spanSeconds() const;
    // Points of the plotted series of channel; -1 when it is not plotted.
    int pointCount(int channel) const;
    // Back to following the newest records after a zoom.
    void resetZoom();

    // Export with a file chooser (the prompts' save dialog).
    void exportCsv();
    void exportPng();
    // Straight to a file; false (with a message) when it cannot be written.
    bool exportCsvTo(const QString& path);
    bool exportPngTo(const QString& path);

    QChartView* chartView() const { return chartView_; }

    // The readout under the mouse: the time and every plotted reading of the record nearest to
    // msecs, "10:31:05  Vavg (V) 120.1  Field current (A) 1.52"; empty without records.
    QString cursorText(qint64 msecs) const;
    // Shows the readout and the cursor line at a point of the chart view; off the plot area,
    // both go.
    void showCursorAt(const QPoint& viewPos);
    QString cursorReadout() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Plot {
        int channel;
        QLineSeries* series;
        QValueAxis* axis;
    };

    void rebuild();
    void onAppended(const TrendStore::Sample& sample);
    void fitAxes();
    void paintLegend();
    void reportWriteFailure(const QString& path, const QString& reason);

    TrendStore& store_;
    UserPrompts& prompts_;
    QList<QCheckBox*> checks_;
    QPushButton* btnPause_ = nullptr;
    QComboBox* cboSpan_ = nullptr;
    QChart* chart_ = nullptr;
    QChartView* chartView_ = nullptr;
    QDateTimeAxis* timeAxis_ = nullptr;
    QLabel* cursor_ = nullptr;
    QLabel* legend_ = nullptr; // the ticked readings in their colours
    QGraphicsLineItem* cursorLine_ = nullptr;
    QList<Plot> plots_;
    bool paused_ = false;
    bool following_ = true;
    bool settingAxes_ = false;
};

} // namespace zvr
