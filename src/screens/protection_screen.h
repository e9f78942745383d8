#pragma once

#include "common/screen_id.h"
#include "screens/alarm_lamp.h"
#include "screens/settings_screen.h"

#include <array>

class QButtonGroup;
class QFrame;
class QGroupBox;
class QRadioButton;

namespace zvr {

class Program;

// ZVR04, Protection Settings: field overvoltage, generator overvoltage, loss of sensing voltage
// and the OEL alarm. Five numeric fields (txtGeneric11..15) and six Enable/Disable pairs, all
// bound to lim and prt parameters of the store.
class ProtectionScreen : public SettingsScreen {
    Q_OBJECT
public:
    static constexpr int kScreen = screenNumber(Screen::Protection);

    // The option pairs; each has index 1 and index 0 (opOELShutdown1 / opOELShutdown0 ...).
    enum Option {
        OELShutdown,
        FOVShutdownOption,
        FOVShutdown,
        GenOverVoltage,
        LOSShutdown,
        TransferFCR,
        OptionCount
    };

    explicit ProtectionScreen(Program& program, QWidget* parent = nullptr);
    ~ProtectionScreen() override;

    // The option button index (0 or 1) of a pair.
    QRadioButton* optionButton(Option option, int index) const;
    // The sub-frame an option enables: Field Overvoltage and Loss Of Sensing "Hardware Shutdown".
    QGroupBox* dependentFrame(Option option) const;

    void ShowScreenValues() override;
    void Activate() override;
    void PaintControls(const ShellControls::State& state) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct OptionPair {
        int param = 0;         // prt parameter
        bool inverted = false; // opTransferFCR: index 1 stores 0
        bool threeWay = false; // on showing, values other than 0 and 1 change nothing
        QGroupBox* dependent = nullptr;
        int enablesAt = 1; // the value that enables the dependent frame
        QButtonGroup* group = nullptr;
        QRadioButton* buttons[2] = {nullptr, nullptr};
    };

    QGroupBox* addOptionFrame(Option option, const char* name, const QString& caption,
                              const QString& text1, const QString& text0, int param);
    // Selects the button the store holds; with twoWay every value other than the "1" value
    // selects the other button.
    void showOption(Option option, bool twoWay);
    // Selects the button of value (0 or 1) and sets the dependent frame to match.
    void select(Option option, int value);
    void clicked(Option option, int index);
    // Sends the entered field (the protection sender).
    void sendField();

    std::array<OptionPair, OptionCount> options_{};
    AlarmLamp* shpAlarm_ = nullptr;
};

} // namespace zvr
