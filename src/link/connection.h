#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace zvr {

class CommandLink;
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

// What the settings side lends the connection: the whole-unit read that follows the logon, and
// the commit offered before leaving. The link knows no parameter; the composition root plugs
// these in.
struct SettingsHooks {
    std::function<void()> ReadAllSettings;
    std::function<void()> SaveAllSettings;
    // What the save question before goodbye adds about settings the unit holds unsaved.
    std::function<QString()> UnsavedNote;
    // The factory mode's "Defaultall" went out (sent) or could not (the port is gone): the
    // settings side records it, as it records every change asked of the unit.
    std::function<void(bool sent)> FactoryDefaultSent;
};

// Opening and closing the connection to the unit: password, port, baud-rate probe,
// identification, and every way the link ends. The whole-unit read after the logon and the save
// before goodbye are the settings side's, run through the settings hooks.
class Connection : public QObject {
    Q_OBJECT
public:
    static inline const QString kNotOpenMessage =
        QStringLiteral("Comm Port is not open!   Please logon the ZVR-100.");
    static inline const QString kNotRespondingMessage =
        QStringLiteral("Comm Port is not responding.");
    static inline const QString kTerminatedMessage =
        QStringLiteral("ZVR-100 Communications terminated.");
    // The wait box's caption while settings are read; closing the link puts it back.
    static inline const QString kReadingCaption = QStringLiteral("Reading from ZVR-100");

    Connection(CommandLink& link, ProgramState& program, ShellControls& controls, ShellHost& host,
               QObject* parent = nullptr);

    void setPollingHooks(PollingHooks hooks);
    const PollingHooks& pollingHooks() const { return hooks_; }
    void setSettingsHooks(SettingsHooks hooks);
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
    ProgramState& program_;
    ShellControls& controls_;
    ShellHost& host_;
    PollingHooks hooks_;
    SettingsHooks settingsHooks_;
    QStringList probeRates_ = {QStringLiteral("4800"), QStringLiteral("9600")};
    int portLossesTold_ = 0;
    bool portLostPending_ = false;
};

} // namespace zvr
