#pragma once

#include "screens/metering_decode.h"
#include "screens/metering_poll.h"

#include <QString>

namespace zvr {

class Program;

// What the metering and operation screen sends and reads for each of its controls, free of
// widgets: the common guard, the edits with their reads and waits, the manual-mode warning, and
// the reads of the screen's activation. The screen calls these and paints what the store holds.
class MeteringOperations {
public:
    static inline const QString kNoLinkMessage =
        QStringLiteral("             The communication is not available.\r\n\r\n"
                       "Please read Instructions and then open the Comm Port.");
    static inline const QString kManualWarningTitle =
        QStringLiteral("Warning - Manual Control Mode Operation");
    static inline const QString kManualWarning = QStringLiteral(
        "Manual Control Mode should only be used when troubleshooting or commissioning the "
        "system.\r\n\r\nRefer to ZVR-100 instruction manual for more details.\r\n\r\nDo you still "
        "want to switch to Manual Control Mode?\r\n");

    enum class Guard {
        Offline, // link closed: the message was shown, only the local store changes
        Run,     // go ahead (hourglass and wait box are up: call Finish afterwards)
        Idle,    // nothing to do (no answers from the unit, or closed without a message)
    };

    explicit MeteringOperations(Program& program);

    // Whether the screen takes operations: set from the metering state when it loads, from the
    // unit's answers when it is activated, and cleared when it unloads.
    void SetReady(bool ready) { ready_ = ready; }

    // The check every operation handler runs first (handlers reach here through the link's
    // gate, so the line is theirs).
    Guard Check();
    // Ends a Run: pointer back, wait box hidden.
    void Finish();

    // Raise / Lower: one nudge of the governing set-point, then its read-back. Returns the box.
    int Nudge(bool raise);
    // The manual-mode question before a switch from AVR: false when the person said No.
    bool ConfirmControlModeSwitch();
    // Toggles AVR / manual and reads the new mode and its set-point.
    void SwitchControlMode();
    // VAR (2) / PF (1) / OFF (0).
    void SelectVarPf(int value);
    void SelectVarPfOffline(int value);
    // ON (1) / OFF (0).
    void SelectVoltageMatching(int value);
    void SelectVoltageMatchingOffline(int value);
    // A checked set-point value for box 20..23: sent, or only stored while offline.
    void SendSetpoint(int box, double value);
    void StoreSetpointOffline(int box, double value);

    // Form activation: the modes and set-points from the unit, then the voltage set-point limits.
    // True when the unit answered (the mode options are then read and set too).
    bool ActivationReads();
    // The option reads before the options are set from the store.
    void SyncModeReads();
    // The reads of a click on the first page.
    void FirstPageReads();

    // The value box shows for its set-point (a unity PF stored as -1000 shows as 1).
    double SetpointValue(int box) const;
    MeteringModes modes() const;

    bool manualWarningAnswered() const { return manualWarningAnswered_; }

private:
    void readGoverningSetpoint();
    void enableAnalysisScreen(bool enabled);

    Program& p_;
    bool manualWarningAnswered_ = false;
    bool ready_ = false;
};

} // namespace zvr
