#pragma once

#include "screens/alarm_lamp.h"
#include "screens/settings_screen.h"

#include <array>

class QFrame;
class QGroupBox;
class QTabWidget;

namespace zvr {

// ZVR01, Setting adjustments: the AVR, manual, VAR and PF setpoints, the fine voltage band, droop,
// soft start, voltage matching speed and the underfrequency characteristic. The VAR/PF and the
// voltage matching frames follow what the unit says it has (cnf 6, cnf 7).
class SettingAdjustmentsScreen : public SettingsScreen {
    Q_OBJECT
public:
    static constexpr int kTag = screenNumber(Screen::SettingAdjustments);
    static constexpr int kFieldCount = 10;
    static constexpr int kFrameCount = 9;
    static constexpr int kVarFrame = 2;
    static constexpr int kPfFrame = 3;
    static constexpr int kMatchingFrame = 7;

    explicit SettingAdjustmentsScreen(Program& program, QWidget* parent = nullptr);
    ~SettingAdjustmentsScreen() override;

    void ShowScreenValues() override;
    void Activate() override;
    void SelectFirstTab() override;
    void PaintControls(const ShellControls::State& state) override;

    // Re-reads the setpoints when the tab is clicked.
    void TabClicked();
    // The screen's sender: writes the field FieldIndex, then reads it back and shows the echo.
    void SendSettings();

    QGroupBox* frame(int index) const { return fraSettings_[static_cast<size_t>(index)]; }

protected:
    void FieldChecked(int index) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Reads the setpoint parameters in the screen's order (cnf 6 and 7 too on activation).
    void readSetpoints(bool withFunctions);
    void enableFrames();
    // Band, setpoint limits and the unity PF, then the fields from the store.
    void showField(int index);
    void refreshFromStore(bool unityPf);

    QTabWidget* tabAdjusments_ = nullptr;
    std::array<QGroupBox*, kFrameCount> fraSettings_{};
    AlarmLamp* shpAlarm_ = nullptr;
};

} // namespace zvr
