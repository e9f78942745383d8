#pragma once

#include "screens/metering_operations.h"
#include "screens/screen_form.h"

#include <array>

class QAbstractButton;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace zvr {

class FieldEditAdapter;
class MeterLamp;
class Program;
class TrendView;

// ZVR05, Metering, Operation and Alarms: the live readings the metering poll decodes, the alarm,
// mode and switch lamps, the regulator's operation (AVR/manual, VAR/PF/OFF, voltage matching,
// raise/lower, typed set-points) and, on its second page, the readings as trends.
class MeteringScreen : public ScreenForm {
    Q_OBJECT
public:
    static constexpr int kTag = screenNumber(Screen::Metering);
    static constexpr int kFirstSetpointBox = 20;
    static constexpr int kSetpointBoxCount = 4;
    static constexpr int kTrendPage = 1;

    explicit MeteringScreen(Program& program, QWidget* parent = nullptr);
    ~MeteringScreen() override;

    void ShowScreenValues() override;
    void Activate() override;
    void Unload() override;
    void PaintControls(const ShellControls::State& state) override;

    // The handlers (the widgets reach them through the link's gate).
    void btnFCRAVR_Click();
    void btnLower_Click();
    void btnRaise_Click();
    void optVARPFOFF_Click(int index);
    void optVM_Click(int index);
    // Enter (13) in set-point box index 20..23; other keys only note the box.
    void txtGeneric_KeyPress(int index, int keyAscii);
    void txtGeneric_DblClick(int index);
    void tabMetering_Click(int page);

    QLineEdit* txtGeneric(int index) const;
    QString HelpText(int index) const;
    // The box that governs the present mode (green).
    int highlightedBox() const;
    TrendView* trendView() const { return trendView_; }
    QTabWidget* tabMetering() const { return tabMetering_; }
    const MeteringOperations& operations() const { return ops_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildReadings(QWidget* page);
    QWidget* buildStatus(QWidget* page);
    QWidget* buildOperation(QWidget* page);
    // Control Status sits with the operation frames it reports on (built with the lamps).
    QGroupBox* controlStatus_ = nullptr;

    void FormLoad();
    void SyncModeOptions();
    void paintDisplay();
    void fillSetpointBoxes();
    void highlightSetpoints();
    bool lostFocusCheck(int index);
    void nudge(bool raise);

    Program& p_;
    MeteringOperations ops_;
    bool loaded_ = false;
    bool loading_ = false;
    int rememberedPage_ = 0;
    int editedBox_ = -1;

    QTabWidget* tabMetering_ = nullptr;
    std::array<QLabel*, 16> lblSystems_{};
    std::array<QLabel*, 16> lbIterm_{};
    std::array<QWidget*, 16> frmIterms_{};
    std::array<MeterLamp*, 7> lblSignals_{};
    std::array<QLabel*, 7> lblCircle_{};
    std::array<MeterLamp*, 3> switchLamps_{};
    std::array<QLabel*, 3> switchTexts_{};
    std::array<MeterLamp*, 2> shpAlarm_{};
    std::array<QLabel*, 2> labAlarm_{};
    QLabel* lblMeterCount_ = nullptr;
    std::array<QLineEdit*, kSetpointBoxCount> setpoints_{};
    std::array<FieldEditAdapter*, kSetpointBoxCount> setpointFields_{};
    std::array<QRadioButton*, 3> optVARPFOFF_{};
    std::array<MeterLamp*, 3> OffPFVAr_{};
    std::array<QRadioButton*, 2> optVM_{};
    std::array<MeterLamp*, 2> VoltMachOnOff_{};
    QPushButton* btnFCRAVR_ = nullptr;
    std::array<MeterLamp*, 2> AVRFCR_{};
    QPushButton* btnLower_ = nullptr;
    QPushButton* btnRaise_ = nullptr;
    TrendView* trendView_ = nullptr;
};

} // namespace zvr
