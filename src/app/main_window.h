#pragma once

#include "common/shell_host.h"
#include "common/window_geometry.h"
#include "files/printed_report.h"
#include "program/program.h"

#include <QList>
#include <QMainWindow>
#include <QPointF>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;
class QToolButton;

namespace zvr {

class PortForm;
class ScreenForm;
class SerialPort;
class UserPrompts;
class WaitBoxForm;

// What later parts of the program plug into the main window. Empty hooks do nothing; the ones
// for features not built yet say so.
struct ShellHooks {
    // Shared with the connection (metering display, metering toggle, step-response poll).
    // Read-only here: set them with MainWindow::setPollingHooks.
    PollingHooks polling;
    // The analysis screen's offer to put its set-points back when it is left.
    std::function<void()> ReturnToNominal;
    // The step-response loop's index (SelectScreen stops that loop at index 3).
    std::function<int()> AnalysisLoopIndex;
    // The PID design form, shown modally by "P I D".
    std::function<void()> ShowPidForm;
    // The same for an identified machine ("Design for this machine" on the Analysis screen):
    // T'do, Texc and the answer measured with the present gains (see PidForm::UseMachine).
    std::function<void(double, double, const std::vector<QPointF>&)> ShowPidFormForMachine;
    // File > Open / Save / Print and tool buttons 1..3.
    std::function<void()> OpenSettingsFile;
    std::function<void()> SaveSettingsFile;
    std::function<void()> PrintReport;
    // FactorySetting > Uploading Embedded Software.
    std::function<void()> UploadEmbeddedSoftware;
    // The last step of ExitProgram.
    std::function<void()> EndProgram;
};

// MDI_VORN: the frame with the six screens, the menus, the tool bar and the screen button bar.
// Every command starts here and is routed to the logic in Program.
class MainWindow : public QMainWindow, public ShellHost {
    Q_OBJECT
public:
    enum class Splash { Show, Skip };

    // The program's window: its own serial port (on PortForm's preselected device, if any),
    // Qt dialogs for the prompts and the password file in the common application-data folder.
    explicit MainWindow(QWidget* parent = nullptr);
    // Over a given port and prompts (tests).
    MainWindow(SerialPort& port, UserPrompts& prompts, QString passwordFile,
               QWidget* parent = nullptr, Splash splash = Splash::Show);
    ~MainWindow() override;

    Program& program() { return *program_; }
    // Set the hooks one by one (the defaults of the others stay); the polling hooks through
    // setPollingHooks, which gives them to the connection too.
    ShellHooks& hooks() { return hooks_; }
    void setPollingHooks(PollingHooks hooks);

    // ShellHost.
    void ShowPasswordForm() override;
    void ShowPortForm() override;
    void UnloadPortForm() override;
    void ShowNewVersionForm() override;
    void ShowChangePasswordForm() override;
    void ShowScreen(int n) override;
    int ActiveScreenTag() const override;
    void ShowActiveScreen() override;
    void HideActiveScreen() override;
    void ShowScreenValues(int n) override;
    void ShowStoreValues(int n) override;

    // The screen buttons and the Screens menu.
    void SelectScreen(int n);
    // Leaves the program without asking ("&Exit", and Yes to the close question).
    void ExitProgram();

    ScreenForm* screenForm(int n) const;
    ScreenForm* activeScreen() const { return activeScreen_; }

    // Each Analysis tab's last step, for the printed report's "Step tests" section.
    std::vector<StepTestEntry> StepTestsForReport();

    // Metering > UpdateTime's interval in ms (0 until asked).
    qint16 meteringInterval() const { return meteringInterval_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // port and prompts null: the owned ones.
    MainWindow(std::unique_ptr<SerialPort> ownPort, std::unique_ptr<UserPrompts> ownPrompts,
               SerialPort* port, UserPrompts* prompts, QString passwordFile, QWidget* parent,
               Splash splash);

    void buildMenus();
    void buildToolBar();
    void buildScreenBar();
    // The status bar: the last command's outcome, the unsaved count and the link.
    void buildStatusBar();
    void paintStatusBar(const ShellControls::State& s);
    void placeOutcome();
    // The outcome as much of it as its field holds (all of it in the tip).
    void elideOutcome();
    // Keeps btnEEPROM's count at its top right corner, and shown only with the button.
    void placeEepromCount();
    // FactorySetting > Restore Backup: a backup (and the calibration file beside it) sent back.
    void restoreBackupFile();
    // Shows the current screen's button pressed and no other.
    void syncScreenBar();
    void buildScreens();
    void setDefaultHooks();
    void startUp(Splash splash);
    void paintControls();
    void placeScreen(int n);
    void applyWindowSizeRule();
    double logicalDpi() const;
    // The top-left corner of the window frame as it stands (of its normal place when maximised):
    // what is saved at exit, and what the next start puts the frame back at.
    QPoint framePosition() const;
    // Puts the frame (not the client area) at placeFrameAt_ once the window system has told the
    // frame's size; it may only know that after the window is shown.
    void keepFramePlaced();
    QMdiSubWindow* subWindow(int n) const;
    void releaseScreenBar();

    // Commands.
    void updateMeteringTime();
    void toggleMeteringFromMenu();
    void getFromZvr();
    void sendToZvr();
    void saveToEeprom();
    void pidButton();
    void designForMachine();
    void newButton();
    static void run(const std::function<void()>& hook);
    // What a menu item, tool or screen-bar button runs: the command through the link's gate.
    // An operation waits for the exchange in progress; a sequence is unavailable while another
    // runs (and shown so).
    std::function<void()> operation(std::function<void()> command);
    std::function<void()> sequence(std::function<void()> command);
    // The question and the goodbye of closing the window.
    void askToExit();

    std::unique_ptr<SerialPort> ownPort_;
    std::unique_ptr<UserPrompts> ownPrompts_;
    SerialPort& port_;
    UserPrompts& prompts_;
    std::unique_ptr<Program> program_;
    ShellHooks hooks_;

    QMdiArea* mdiArea_ = nullptr;
    std::array<ScreenForm*, 6> screens_{};
    std::array<QMdiSubWindow*, 6> subWindows_{};
    ScreenForm* activeScreen_ = nullptr;
    WaitBoxForm* waitBox_ = nullptr;
    QPointer<PortForm> portForm_;

    QToolBar* cmdToolBar_ = nullptr;
    QToolBar* pnlScreenBar_ = nullptr;
    // cmdScreenButton 0..5: the one of the current screen is shown pressed.
    QList<QToolButton*> screenButtons_;
    QToolButton* btnGetFromZVR_ = nullptr;
    QToolButton* btnSendToZVR_ = nullptr;
    QToolButton* btnEEPROM_ = nullptr;
    QToolButton* btnPIDNumber_ = nullptr;
    // The number of unsaved settings on btnEEPROM's corner.
    QLabel* lblEepromCount_ = nullptr;

    QLabel* lblOutcome_ = nullptr;
    QLabel* lblUnsaved_ = nullptr;
    QLabel* lblLink_ = nullptr;
    QLabel* lblPort_ = nullptr;
    QLabel* lblBaud_ = nullptr;
    QLabel* lblFirmware_ = nullptr;

    QMenu* mnuCommOpen_ = nullptr;
    QMenu* mnuMetering_ = nullptr;
    QMenu* mnuFactorySetting_ = nullptr;
    QAction* mnuCommClose_ = nullptr;
    QAction* mnuCommSendToZVR_ = nullptr;
    QAction* mnuCommGetFromZVR_ = nullptr;
    QAction* mnuCommCom1Com2_ = nullptr;
    QAction* mnuCommPasswd_ = nullptr;
    QAction* mnuMeteringEnable_ = nullptr;
    QAction* mnuBootLoad_ = nullptr;
    // Commands that start a sequence and have no enabled state of their own (File > Open, the
    // RS-232 item, the factory items): unavailable while a sequence runs. The others combine
    // that with their own state in paintControls.
    QList<QAction*> sequenceActions_;

    // Running: ExitProgram is talking to the unit, the window must stay. Done: close for good.
    enum class Exit { No, Running, Done };
    Exit exit_ = Exit::No;
    bool sizing_ = false;
    // The metering interval asked by Metering > UpdateTime, in ms (only that dialog shows it).
    qint16 meteringInterval_ = 0;
    // From start-up until the window system has framed the window: where the frame goes.
    std::optional<QPoint> placeFrameAt_;
    int placingMoves_ = 0;
};

} // namespace zvr
