#pragma once

#include "screens/alarm_lamp.h"
#include "screens/settings_screen.h"

#include <QColor>

#include <array>

class QButtonGroup;
class QCloseEvent;
class QFrame;
class QLineEdit;
class QTabWidget;

namespace zvr {

// ZVR00, System configuration: how the regulator is wired to the generator (field type,
// frequency, limiter, sensing phases, PT/CT ratios, sensing voltage and current), the version
// numbers of the program and the unit, and the unit's alarm signal.
class SystemConfigurationScreen : public SettingsScreen {
    Q_OBJECT
public:
    static constexpr int kTag = screenNumber(Screen::SystemConfiguration);
    static constexpr int kSensingVoltageField = 3;
    static constexpr int kSensingCurrentField = 4;
    // The version boxes: cyan while the link is closed, yellow while it is open.
    static inline const QColor kClosedColour = QColor(Qt::cyan);
    static inline const QColor kOpenColour = QColor(Qt::yellow);
    static inline const QString kNoVersion = QStringLiteral("x.xx.xx");
    static inline const QString kNotAvailableMessage =
        QStringLiteral("             The communication is not available.\r\n\r\n"
                       "Please read Instructions and then open the Comm Port.");

    explicit SystemConfigurationScreen(Program& program, QWidget* parent = nullptr);
    ~SystemConfigurationScreen() override;

    void ShowScreenValues() override;
    void ShowStoreValues() override;
    void Activate() override;
    void SelectFirstTab() override;
    void PaintControls(const ShellControls::State& state) override;

    // The sensing voltages the unit takes: a value in a gap between the allowed bands moves to
    // the nearer band end (100, 140, 200, 280, 400, 560, 600); others stay as they are.
    static double SnapSensingVoltage(double volts);

protected:
    void BeforeFieldCheck(int index) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // One option group: its store parameter and whether a click also asks for the status.
    struct OptionGroup {
        QButtonGroup* buttons = nullptr;
        int group = 0;
        int param = 0;
        bool readsStatus = false;
    };

    QWidget* buildOptionFrame(const QString& caption, const QString& name,
                              const std::array<std::pair<int, QString>, 2>& options, int group,
                              int param, bool readsStatus);
    QWidget* buildFieldFrame(const QString& caption, int index);
    QWidget* buildVersionFrame();
    QWidget* buildAlarm();

    void optionClicked(const OptionGroup& option, int id);
    void showOptions();
    void showFields();
    // Reads the sensing current while the link is open, then locks its field.
    void refreshSensingCurrent();
    // Read-only, white on black: the unit's hardware decides the sensing current.
    void lockSensingCurrent();
    void snapSensingVoltageField();
    void snapSensingCurrentField();
    void sendField();

    QTabWidget* tabSystemConfig_ = nullptr;
    std::array<OptionGroup, 4> options_{};
    std::array<QLineEdit*, 2> txtVersion_{};
    AlarmLamp* shpAlarm_ = nullptr;
};

} // namespace zvr
