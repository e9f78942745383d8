#pragma once

#include "common/screen_id.h"
#include "common/vb_bool.h"
#include "link/connection.h"
#include "screens/metering_decode.h"
#include "screens/trend_store.h"

#include <QObject>

namespace zvr {

class CommandLink;
class ReadingHistory;
class SettingsStore;
class SettingsTransfer;
class ShellControls;
class ShellHost;
struct ProgramState;

// What the metering screen shows, as plain values: the poll sets them, the screen paints them.
struct MeteringDisplay {
    std::array<QString, kMeteringReadingCount> readings;      // lblSystems 0..15
    bool readingsEnabled = false;                             // EnableMeterDisplay
    std::array<int, kMeteringSignalCount> signalLamps{};      // lblSignals 0..6
    std::array<int, kMeteringSwitchCount> switchLamps{};      // lblSignals 12..14
    std::array<QString, kMeteringSwitchCount> switchTexts = { // lblCircle 12..14
        QStringLiteral("52 JK"), QStringLiteral("52 LM"), QStringLiteral("VM")};
    int heartbeatLamp = MeterColour::Black;  // shpAlarm 1
    int heartbeatBack = MeterColour::Grey;   // labAlarm 1 back colour
    QString pollCount = QStringLiteral("0"); // lblMeterCount
    ModeIndicators modes;
};

// The metering poll: one "PCMT" record at a time while metering is enabled, decoded into
// MeterText and the screen's lamps, with the sys mode reads of every cycle. It runs as the link's
// activity, from the event loop; the person's actions run in its pause between two cycles.
class MeteringPoll : public QObject {
    Q_OBJECT
public:
    static constexpr int kMeteringScreen = screenNumber(Screen::Metering);
    static inline const QString kEnableCaption = QStringLiteral("&Enable Metering");
    static inline const QString kDisableCaption = QStringLiteral("&Disable Metering");
    static inline const QString kTerminateCaption = QStringLiteral("Terminate Metering");
    static inline const QString kDataLostMessage =
        QStringLiteral("The ZVR unit is no longer sending metering data.\r\n") +
        QString(18, QLatin1Char(' ')) + QStringLiteral("Closing Communication Port.");
    static inline const QString kDataLostTitle = QStringLiteral("Communication Error");
    // Pause between records, before the exchange.
    static constexpr int kCycleDelayMs = 600;
    // Failed records in a row that end metering.
    static constexpr int kMaxNoData = 7;

    MeteringPoll(CommandLink& link, SettingsStore& store, ProgramState& state,
                 ShellControls& controls, SettingsTransfer& transfer, Connection& connection,
                 ReadingHistory& history, ShellHost& host, QObject* parent = nullptr);

    // The loop; returns when metering is disabled, the screen is left, the link closes or data
    // is lost. Started through ToggleMetering.
    void PollMetering();
    // Enables (the loop starts as soon as the line is free) or disables metering, as the
    // caption of Metering > Enable/Disable and MeteringActive say.
    void ToggleMetering();
    void EnableMeterDisplay(bool on);
    // The loop is running.
    bool Polling() const { return polling_; }

    // base with its metering hooks pointing here (the step-response hook is kept).
    PollingHooks pollingHooks(PollingHooks base = {});

    const MeteringDisplay& display() const { return display_; }
    TrendStore& trends() { return trends_; }
    // Records decoded since the loop last started. The first of a run was compared with a
    // filter history that is not this run's (all zeros at start-up): the screen shows it, but
    // neither the trends nor the command line's log keep it.
    int recordsThisRun() const { return recordsThisRun_; }
    static bool KeepsRecord(int recordOfRun) { return recordOfRun > 1; }

    VbBool MeteringStarted;

signals:
    // The display values changed; painters repaint.
    void displayChanged();
    // A record with a prompt was decoded (after the spike filter and scaling).
    void recordDecoded(const zvr::MeteringValues& values);

private:
    void refreshReadings();
    void refreshAlways();
    void dataLost();

    CommandLink& link_;
    SettingsStore& store_;
    ProgramState& state_;
    ShellControls& controls_;
    SettingsTransfer& transfer_;
    Connection& connection_;
    ReadingHistory& history_;
    ShellHost& host_;
    bool polling_ = false;
    int recordsThisRun_ = 0;
    MeteringDisplay display_;
    TrendStore trends_;
};

} // namespace zvr
