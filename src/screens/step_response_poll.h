#pragma once

#include "common/screen_id.h"
#include "common/time_scale.h"
#include "screens/step_response_format.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <algorithm>
#include <array>
#include <cmath>

namespace zvr {

class Program;

// One "PCET" record as numbers, for the response plot: seconds on the acquisition's clock, then
// the shown values (NaN where the field was missing).
struct StepSample {
    double time = 0;
    double vrms = NAN;
    double ifd = NAN;
    double var = NAN;
    double pf = NAN;
};

// The colours of one tab's alarm lamps (window-system values: red 255, black 0).
struct AnalysisLamps {
    static constexpr int kRed = 255;
    static constexpr int kBlack = 0;
    // Bits 64, 32, 16, 8, 4 in that order: Loss of Generator Sensing, Generator Overvoltage,
    // Overexcitation Limiting, Overexcitation Shutdown, Underfrequency Active.
    std::array<int, 5> lamp{};
    int alarmSignal = kBlack;
};

// The step-response acquisition: while the Analysis screen is up and metering is off, one "PCET"
// record per period, spike-filtered, scaled and formatted for the active tab's response status,
// its alarm lamps and the response plot. The loop runs as the link's activity, from the event
// loop; the person's actions run in its pause between two records.
class StepResponsePoll : public QObject {
    Q_OBJECT
public:
    static constexpr int kAnalysisScreen = screenNumber(Screen::Analysis);
    static constexpr int kDesignedPeriodMs = 1000;
    // Fast capture asks for the status word about once a second, as the alarm display needs it,
    // and spends the rest of the line on records.
    static constexpr int kFastStatusEveryMs = 1000;
    static constexpr int kLossCount = 7;
    static inline const QString kLossTitle = QStringLiteral("Communication Error");
    static inline const QString kLossMessage =
        QStringLiteral("The ZVR-100 unit is no longer sending step response metering data.") +
        QStringLiteral("\r\n") + QString(28, QLatin1Char(' ')) +
        QStringLiteral("Closing the communication port.\r\n");
    static constexpr std::array<int, 5> kAlarmBits = {64, 32, 16, 8, 4};

    explicit StepResponsePoll(Program& program, QObject* parent = nullptr);

    // The loop. Returns when the acquisition is stopped, the screen is left, the link closes or
    // data is lost. Started through Start.
    void PollStepResponse();
    // Asks the link to run the loop as soon as the line is free (a loop already running simply
    // carries on).
    void Start();
    void StartMetering();
    // Stops the acquisition and gives a running cycle 500 ms to finish.
    void StopMetering();
    void EnableAnalysisDisplay(bool on);
    // The tab's lamps from MeterText element 19 (the alarm word).
    void UpdateAnalysisAlarms(int tab);

    // The screen the running loop serves (3), or -1 when none runs; the main window stops the
    // loop when the person leaves that screen.
    int LoopIndex() const;

    // The pause after each cycle (record and status word): the designed 1000 ms.
    int periodMs() const { return periodMs_; }
    void setPeriodMs(int ms) { periodMs_ = std::max(1, ms); }
    // Fast capture: records back to back at the speed of the line, the status word only every
    // kFastStatusEveryMs. The person's input still runs between two records.
    bool fastCapture() const { return fast_; }
    void setFastCapture(bool on) { fast_ = on; }
    // The Analysis screen's active tab: 0 AVR, 1 FCR, 2 VAR, 3 PF step. The response is shown
    // and recorded on it.
    int tab() const { return tab_; }
    void setTab(int t) { tab_ = std::clamp(t, 0, 3); }

    // Seconds since the acquisition's clock started (the plot's time axis and step marks), in
    // designed time. A record is placed where the unit measured it and a step where the unit
    // could first act on it: once the command's line had crossed the wire, counted from when the
    // command went out.
    double Now() const { return TimeScale::designedSeconds(double(clock_.nsecsElapsed()) / 1e9); }

    // Elements 0..4: Ifd, Vrms, VAR, PF, alarm word.
    const std::array<QString, kAnalysisFieldCount>& AnalysisText() const { return text_; }
    const AnalysisLamps& lamps(int tab) const;
    SensingScale sensingScale() const;

signals:
    // The 16 response-status labels are enabled or greyed.
    void displayEnabled(bool on);
    // The active tab's four labels: Vrms, Ifd, VAR, PF texts.
    void responseShown(int tab, const QString& vrms, const QString& ifd, const QString& var,
                       const QString& pf);
    void alarmLampsChanged(int tab);
    void sampleTaken(const zvr::StepSample& sample);
    // The loop ended while another screen is active: the Analysis screen goes away.
    void screenReleased();

private:
    bool onAnalysisScreen() const;
    void decode(const QString& reply, double measuredAt);
    void exitLoop();

    Program& program_;
    std::array<QString, kAnalysisFieldCount> text_;
    std::array<AnalysisLamps, 4> lamps_{};
    int periodMs_ = kDesignedPeriodMs;
    bool fast_ = false;
    int tab_ = 0;
    QElapsedTimer clock_;
    QElapsedTimer sinceStatus_; // since the status word was last asked for
    bool polling_ = false;
    int records_ = 0;
};

} // namespace zvr
