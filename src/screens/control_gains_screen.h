#pragma once

#include "pid/gain_fields.h"
#include "screens/alarm_lamp.h"
#include "screens/settings_screen.h"

class QFrame;
class QTabWidget;

namespace zvr {

// ZVR02, Control gains: the stability range and the gains of the AVR, FCR, VAR/PF and OEL loops.
// A stability range of 1..20 selects one of the unit's own gain sets (KP, KI and KD locked, the
// gains shown are what the unit loaded); 21 makes them the user's to edit and enables the PID aid.
class ControlGainsScreen : public SettingsScreen, public GainFields {
    Q_OBJECT
public:
    static constexpr int kTag = screenNumber(Screen::ControlGains);

    explicit ControlGainsScreen(Program& program, QWidget* parent = nullptr);
    ~ControlGainsScreen() override;

    // What the unit loads with a built-in stability range, read back after the range was sent.
    static const QList<std::pair<int, int>>& StabilityRangeReadBack();

    void ShowScreenValues() override;
    void Activate() override;
    void SelectFirstTab() override;
    void PaintControls(const ShellControls::State& state) override;

    // The PID aid's way into the gain fields (the main window's btnPIDNumber opens it).
    QLineEdit* gainField(int index) const override { return txtGeneric(index); }
    void FocusGainField(int index) override;
    void PutUnitValuesBack() override { SettingsScreen::PutUnitValuesBack(); }
    // btnPIDNumber is usable only while the Stability Range field holds 21.
    bool PidButtonEnabled() const { return pidButtonEnabled_; }

signals:
    void PidButtonEnabledChanged(bool enabled);

protected:
    void FieldChecked(int index) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    double fieldNumber(int index) const;
    bool userGains() const;
    void showAllFields();
    void applyStabilityRange();
    void updatePidButton();
    void writeIfChanged(int index);
    void readBack(const QList<std::pair<int, int>>& params);
    void sendField();
    bool prepareSend();

    QTabWidget* tabGains_ = nullptr;
    AlarmLamp* shpAlarm_ = nullptr;
    bool pidButtonEnabled_ = false;
};

} // namespace zvr
