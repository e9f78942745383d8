#pragma once

#include <QObject>
#include <QString>

namespace zvr {

// Enabled and visible states of the main window's menus and buttons, and the few indicators
// logic sets, as plain values. Logic changes them; the main window paints them; tests read them.
class ShellControls : public QObject {
    Q_OBJECT
public:
    static constexpr int kAlarmOff = 0;  // fill colour of an alarm indicator without alarm
    static constexpr int kAlarmOn = 255; // red

    struct State {
        // Communications menu and command buttons (link closed at start).
        QString commOpenCaption = QStringLiteral("&Open Comm Port");
        bool commOpenEnabled = true;      // mnuCommOpen
        bool commCloseEnabled = false;    // mnuCommClose
        bool sendToZvrEnabled = false;    // mnuCommSendToZVR
        bool getFromZvrEnabled = false;   // mnuCommGetFromZVR
        bool com1Com2Enabled = false;     // mnuCommCom1Com2
        bool passwdEnabled = false;       // mnuCommPasswd
        bool meteringMenuVisible = false; // mnuMetering
        bool btnGetFromZvrEnabled = false;
        bool btnSendToZvrEnabled = false;
        bool btnEepromEnabled = false;
        bool bootLoadEnabled = true;                                        // mnuBootLoad
        QString meteringEnableCaption = QStringLiteral("&Enable Metering"); // mnuMeteringEnable
        bool factoryMenuVisible = false; // mnuFactorySetting (shown and enabled together)

        bool screenBarEnabled = true; // pnlScreenBar
        // The Analysis screen button and Screens menu item: off while the unit is in manual.
        bool analysisScreenEnabled = true;

        // Version boxes of the System configuration screen: cyan and "x.xx.xx" while closed,
        // yellow with the firmware version while open.
        bool versionBoxesOpen = false;
        QString versionText = QStringLiteral("x.xx.xx");

        // Alarm indicators of the screens (shpAlarm and the screens' other alarm lamps).
        int alarmFill = kAlarmOff;

        // The status bar: the conversation with the unit, how the person's last command ended,
        // and what the unit holds in its working memory only.
        bool linkOpen = false;
        QString portText;     // the port of the conversation ("/dev/ttyS0", "COM3")
        QString baudText;     // "4800"
        QString firmwareText; // "1.04.02"; empty when the unit did not say
        QString lastOutcome;  // "Saved in the ZVR-100", "Refused: Generator overvoltage level"
        bool lastOutcomeFailed = false;
        // Settings the unit took since its last confirmed Save all (see SettingsStore).
        int unsavedCount = 0;
    };

    const State& state() const { return state_; }

    // Applies a change and tells the painters once.
    template <class Change> void change(Change&& apply) {
        apply(state_);
        emit changed();
    }

    // "Close" (any case) sets the open-link column of the communications rows, anything else
    // the closed-link column. mnuBootLoad is left to the callers.
    void SetCommMenus(const QString& stateText) {
        const bool open = stateText.compare(QLatin1String("Close"), Qt::CaseInsensitive) == 0;
        change([open](State& s) {
            s.commOpenEnabled = !open;
            s.commCloseEnabled = open;
            s.sendToZvrEnabled = open;
            s.getFromZvrEnabled = open;
            s.com1Com2Enabled = open;
            s.passwdEnabled = open;
            s.meteringMenuVisible = open;
            s.btnGetFromZvrEnabled = open;
            s.btnSendToZvrEnabled = open;
            s.btnEepromEnabled = open;
        });
    }

    // How a command the person gave ended, for the status bar. failed: it did not do what was
    // asked (refused, unanswered, not saved).
    void ReportOutcome(const QString& text, bool failed = false) {
        change([&](State& s) {
            s.lastOutcome = text;
            s.lastOutcomeFailed = failed;
        });
    }

    void PaintVersionBoxes(bool open, const QString& version) {
        change([&](State& s) {
            s.versionBoxesOpen = open;
            s.versionText = open ? version : QStringLiteral("x.xx.xx");
        });
    }

signals:
    void changed();

private:
    State state_;
};

} // namespace zvr
