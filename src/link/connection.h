#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace zvr {

class CommandLink;
class SettingsStore;
class SettingsTransfer;
class ShellControls;
class ShellHost;
struct ProgramState;

// The port picked on the Communications form: "Comm 1".."Comm 4", or any device path.
struct PortChoice {
    int comm = 1;       // 1..4; 0 means devicePath
    QString devicePath; // used when comm is 0
};

// What the metering and step-response loops lend the connection (they come with their screens;
// until then these do nothing).
struct PollingHooks {
    std::function<void(bool)> EnableMeterDisplay;
    std::function<void()> ToggleMetering;
    std::function<void()> StartStepResponse;
};

// Opening and closing the connection to the unit: password, port, baud-rate probe,
// identification, the whole-unit read, and every way the link ends.
class Connection : public QObject {
    Q_OBJECT
public:
    static inline const QString kNotOpenMessage =
        QStringLiteral("Comm Port is not open!   Please logon the ZVR-100.");
    static inline const QString kNotRespondingMessage =
        QStringLiteral("Comm Port is not responding.");
    static inline const QString kIncompleteReadMessage = QStringLiteral(
        "%1 of the ZVR-100's settings could not be read (the first: \"%2\"). The screens show "
        "the program's own values for them, not the unit's: read again with Get Data From ZVR "
        "before relying on them or saving them to a file.");
    // The wait box's stop while the whole unit is read, its question, and what a stopped read
    // leaves.
    static inline const QString kStopReadingButton = QStringLiteral("Stop reading");
    static inline const QString kStopReadingQuestion =
        QStringLiteral("Stop reading the ZVR-100's settings?\n\nThe settings not read yet keep "
                       "the program's own values, not the unit's.");
    static inline const QString kReadStoppedMessage = QStringLiteral(
        "The read was stopped: %1 of the ZVR-100's settings were not read (the first: \"%2\"). "
        "The screens show the program's own values for them, not the unit's: read again with Get "
        "Data From ZVR before relying on them or saving them to a file.");
    static inline const QString kTerminatedMessage =
        QStringLiteral("ZVR-100 Communications terminated.");

    Connection(CommandLink& link, SettingsStore& store, ProgramState& program,
               ShellControls& controls, SettingsTransfer& transfer, ShellHost& host,
               QObject* parent = nullptr);

    void setPollingHooks(PollingHooks hooks);
    // The rates the baud probe tries, in order ("4800", then "9600" unless told otherwise).
    void setProbeRates(const QStringList& rates);

    // Communications > Open Comm Port > RS-232 Port.
    void OpenLink();
    // "&Initialize" on the Communications form in normal mode.
    void OpenSequence(const PortChoice& choice);
    // "&Initialize" in port-select mode: records the port, opens nothing.
    void SelectPort(const PortChoice& choice);
    // "&Cancel" on the Communications form.
    void CancelPortForm();

    bool ProbeBaudRate();
    void IdentifyUnit();
    void ReadAllSettings();
    // The read commands the last ReadAllSettings did not get a value for: the store holds
    // something other than the unit's value there. Empty after a whole read.
    const QStringList& unreadSettings() const { return unread_; }
    // How many times the person has been told that the port vanished.
    int portLossesTold() const { return portLossesTold_; }
    // After the settings-file path has shown the current screen again: restarts the Analysis
    // screen's step-response acquisition when the link is open and that screen is shown.
    void RestartStepResponse();
    void CloseLink();
    // Communications > Close Comm Port.
    void CloseCommPort();
    // The part of leaving the program that talks to the unit: the save question, "Exit",
    // "access", port closed.
    void ExitLink();

    // FactorySetting > Default and > Read Only.
    void FactoryDefault();
    void FactoryReadOnly();

    // The rate the unit was found at ("4800" or "9600").
    QString baudText() const;

private:
    void applyChoice(const PortChoice& choice);
    void onPortLost();

    CommandLink& link_;
    SettingsStore& store_;
    ProgramState& program_;
    ShellControls& controls_;
    SettingsTransfer& transfer_;
    ShellHost& host_;
    PollingHooks hooks_;
    QStringList probeRates_ = {QStringLiteral("4800"), QStringLiteral("9600")};
    QStringList unread_;
    int portLossesTold_ = 0;
    bool portLostPending_ = false;
};

} // namespace zvr
