#include "app/main_window.h"

#include "app/about_form.h"
#include "app/change_password_form.h"
#include "app/manual_window.h"
#include "app/new_version_form.h"
#include "app/password_form.h"
#include "app/program_icon.h"
#include "app/qt_user_prompts.h"
#include "app/splash_form.h"
#include "app/wait_box_form.h"
#include "common/number_format.h"
#include "common/numeric_picture.h"
#include "common/rounding.h"
#include "common/screen_id.h"
#include "common/window_position.h"
#include "files/file_form_hooks.h"
#include "files/file_save_form.h"
#include "files/printed_report.h"
#include "firmware/firmware_upload.h"
#include "firmware/settings_error_form.h"
#include "firmware/upload_backup.h"
#include "journal/history_window.h"
#include "link/port_form.h"
#include "link/qt_serial_port.h"
#include "pid/pid_form.h"
#include "program/status_report.h"
#include "screens/all_parameters_view.h"
#include "screens/analysis_screen.h"
#include "screens/analysis_tab_page.h"
#include "screens/control_gains_screen.h"
#include "screens/response_plot.h"
#include "screens/screen_factory.h"
#include "screens/screen_form.h"
#include "settings/input_validation.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>

#include <limits>

namespace zvr {

namespace {

const QString kProgramCaption = QStringLiteral("Veltrix-ZVR-100");
const QString kZvrTitle = QStringLiteral("ZVR-100");
// btnEEPROM's caption and tip; the tip adds what is unsaved, and the count sits on its corner.
const QString kEepromCaption = QStringLiteral("ZVR-100");
const QString kEepromTip = QStringLiteral("Save all settings to ZVR-100");
// A status bar field that asks for attention (an unsaved setting, a failed command): dark orange
// and bold.
void markAttention(QLabel* label, bool on) {
    QPalette palette = QApplication::palette(label);
    if (on)
        palette.setColor(QPalette::WindowText, QColor(0x9a, 0x3c, 0x00));
    label->setPalette(palette);
    QFont font = label->font();
    font.setBold(on);
    label->setFont(font);
}

constexpr int kControlGainScreen = screenNumber(Screen::ControlGains);
// The gain field the P I D button hands the focus to (KD, the fourth box of the screen).
constexpr int kPidFocusField = 3;
constexpr int kAnalysisScreen = screenNumber(Screen::Analysis);
constexpr int kMeteringScreen = screenNumber(Screen::Metering);
// The step-response loop's index at which leaving the screen stops it.
constexpr int kAnalysisStoppableIndex = 3;
// Metering > UpdateTime stores this for any answer that is not a number above 1 s.
constexpr qint16 kDefaultMeteringIntervalMs = 1200;

// The screen table: button caption and tip, Screens menu item, position in the frame (twips).
struct ScreenSlot {
    const char* button;
    const char* tip;
    const char* menu;
    double top;
    double left;
};
constexpr std::array<ScreenSlot, ScreenForm::kScreenCount> kScreenTable = {{
    {"Configure", "System Configuration", "System Configuration", 130, -25},
    {"Settings", "Setting Adjustments", "Setting Adjustments", 130, -25},
    {"Gain", "Control Gain Settings", "Control Gain", 55, -25},
    {"Analysis", "Step Response Analysis", "Analysis", 225, -15},
    {"Protection", "Protection and Relay Settings", "Protection Settings", 130, -10},
    {"Metering", "Metering, Operation and Alarms", "Metering/Operation", 125.5, -25},
}};

// The All Parameters window: one for the run, opened and brought to the front on demand.
void showAllParameters(QWidget* window, Program& program) {
    auto* view = window->findChild<AllParametersView*>(QString(), Qt::FindDirectChildrenOnly);
    if (!view)
        view = new AllParametersView(program, window);
    view->show();
    view->raise();
    view->activateWindow();
}

bool validScreen(int n) {
    return n >= 0 && n < ScreenForm::kScreenCount;
}

// A menu whose own entry in its parent carries the same objectName, so that tests and painting
// can treat every menu entry as an action.
QMenu* addMenu(QWidget* parent, const QString& name, const QString& text) {
    auto* menu = new QMenu(text, parent);
    menu->setObjectName(name);
    menu->menuAction()->setObjectName(name);
    if (auto* bar = qobject_cast<QMenuBar*>(parent))
        bar->addMenu(menu);
    else if (auto* owner = qobject_cast<QMenu*>(parent))
        owner->addMenu(menu);
    return menu;
}

QAction* addItem(QMenu* menu, const QString& name, const QString& text) {
    QAction* action = menu->addAction(text);
    action->setObjectName(name);
    return action;
}

} // namespace

MainWindow::MainWindow(QWidget* parent)
    : MainWindow(std::make_unique<QtSerialPort>(), std::make_unique<QtUserPrompts>(), nullptr,
                 nullptr, AppPassword::DefaultFilePath(), parent, Splash::Show) {}

MainWindow::MainWindow(SerialPort& port, UserPrompts& prompts, QString passwordFile,
                       QWidget* parent, Splash splash)
    : MainWindow(nullptr, nullptr, &port, &prompts, std::move(passwordFile), parent, splash) {}

MainWindow::MainWindow(std::unique_ptr<SerialPort> ownPort, std::unique_ptr<UserPrompts> ownPrompts,
                       SerialPort* port, UserPrompts* prompts, QString passwordFile,
                       QWidget* parent, Splash splash)
    : QMainWindow(parent), ownPort_(std::move(ownPort)), ownPrompts_(std::move(ownPrompts)),
      port_(port ? *port : *ownPort_), prompts_(prompts ? *prompts : *ownPrompts_),
      program_(std::make_unique<Program>(port_, prompts_, *this, std::move(passwordFile))) {
    setObjectName(QStringLiteral("MDI_VORN"));
    // The screens and forms inside take it from here.
    setWindowIcon(ProgramIcon());
    if (auto* qtPrompts = dynamic_cast<QtUserPrompts*>(ownPrompts_.get()))
        qtPrompts->setParentWidget(this);
    // The program's own port starts on the device chosen on the command line, if any.
    if (ownPort_ && !PortForm::preselectedDevice().isEmpty())
        ownPort_->setDevicePath(PortForm::preselectedDevice());

    setDefaultHooks();
    setPollingHooks(program_->metering.pollingHooks(hooks_.polling));
    buildMenus();
    buildToolBar();
    buildScreenBar();
    buildStatusBar();
    buildScreens();
    // The PID aid is offered only while the Control gains screen takes user-defined gains.
    if (auto* gains = qobject_cast<ControlGainsScreen*>(screenForm(kControlGainScreen)))
        connect(gains, &ControlGainsScreen::PidButtonEnabledChanged, btnPIDNumber_,
                &QWidget::setEnabled);
    // The step-response acquisition and the set-point return of the Analysis screen.
    if (auto* analysis = qobject_cast<AnalysisScreen*>(screenForm(kAnalysisScreen))) {
        PollingHooks polling = hooks_.polling;
        polling.StartStepResponse = [analysis] { analysis->poll().Start(); };
        setPollingHooks(std::move(polling));
        hooks_.ReturnToNominal = [analysis] { analysis->ReturnToNominal(0); };
        hooks_.AnalysisLoopIndex = [analysis] { return analysis->poll().LoopIndex(); };
        connect(analysis, &AnalysisScreen::designForMachineRequested, this,
                operation([this] { designForMachine(); }));
    }
    waitBox_ = new WaitBoxForm(prompts_.waitBox(), this);
    connect(&program_->controls, &ShellControls::changed, this, &MainWindow::paintControls);
    connect(&program_->link, &CommandLink::sequenceRunningChanged, this,
            &MainWindow::paintControls);
    startUp(splash);
}

MainWindow::~MainWindow() {
    // It paints state owned here; child widgets would otherwise outlive that state.
    delete waitBox_;
    delete findChild<AllParametersView*>(QString(), Qt::FindDirectChildrenOnly);
    // The screens talk to the program's objects as they go: they go first, while those live
    // (and, forgotten first, the frame they sit in is never looked at while it is destroyed).
    QWidget* frame = takeCentralWidget();
    mdiArea_ = nullptr;
    activeScreen_ = nullptr;
    screens_.fill(nullptr);
    subWindows_.fill(nullptr);
    delete frame;
}

void MainWindow::setDefaultHooks() {
    SettingsFileCommands& files = program_->files;
    files.setHooks(FileFormHooks(files, this));
    hooks_.OpenSettingsFile = [&files] { files.OpenSettingsFile(); };
    hooks_.SaveSettingsFile = [this, &files] {
        FileSaveForm form(files, this);
        form.exec();
    };
    hooks_.PrintReport = [this, &files] {
        ShowPrintReport(files, this, StepTestsForReport(), program_->journal.sessionEntries());
    };
    hooks_.UploadEmbeddedSoftware = [this] {
        FirmwareUpload upload(program_->link, program_->transfer.vocabulary(), program_->state,
                              program_->controls, program_->store, *this, [this] {
                                  SettingsErrorForm form(this);
                                  form.exec();
                              });
        // The window must stay while the loader may be writing to the unit.
        const Exit before = exit_;
        exit_ = Exit::Running;
        upload.UploadEmbeddedSoftware();
        exit_ = before;
    };
    hooks_.EndProgram = [] { QCoreApplication::quit(); };
    hooks_.ShowPidForm = [this] {
        PidForm form(*program_, qobject_cast<ControlGainsScreen*>(screenForm(kControlGainScreen)),
                     this);
        form.exec();
    };
    hooks_.ShowPidFormForMachine = [this](double tdo, double texc,
                                          const std::vector<QPointF>& measured) {
        PidForm form(*program_, qobject_cast<ControlGainsScreen*>(screenForm(kControlGainScreen)),
                     this);
        form.UseMachine(tdo, texc, measured);
        form.exec();
    };
}

void MainWindow::setPollingHooks(PollingHooks hooks) {
    hooks_.polling = hooks;
    program_->connection.setPollingHooks(std::move(hooks));
}

std::function<void()> MainWindow::operation(std::function<void()> command) {
    return [this, command = std::move(command)] { program_->link.RunOperation(command); };
}

std::function<void()> MainWindow::sequence(std::function<void()> command) {
    return [this, command = std::move(command)] { program_->link.RunSequence(command); };
}

void MainWindow::run(const std::function<void()>& hook) {
    if (hook)
        hook();
}

// ---------------------------------------------------------------------------------------------
// Building the window

void MainWindow::buildMenus() {
    QMenuBar* bar = menuBar();
    Connection& connection = program_->connection;

    QMenu* file = addMenu(bar, QStringLiteral("mnuFile"), QStringLiteral("&File"));
    // Opening a file may send it to the unit; saving and printing only wait for the exchange
    // in progress, so that they take what the unit holds.
    QAction* fileOpen = addItem(file, QStringLiteral("mnuFileOpen"), QStringLiteral("&Open"));
    connect(fileOpen, &QAction::triggered, this,
            sequence([this] { run(hooks_.OpenSettingsFile); }));
    sequenceActions_ << fileOpen;
    connect(addItem(file, QStringLiteral("mnuFileSave"), QStringLiteral("&Save")),
            &QAction::triggered, this, operation([this] { run(hooks_.SaveSettingsFile); }));
    file->addSeparator();
    connect(addItem(file, QStringLiteral("mnuFilePrint"), QStringLiteral("&Print")),
            &QAction::triggered, this, operation([this] {
                prompts_.setBusyPointer(false);
                run(hooks_.PrintReport);
            }));
    file->addSeparator();
    connect(addItem(file, QStringLiteral("mnuFileHistory"),
                    QStringLiteral("Commissioning &History...")),
            &QAction::triggered, this,
            [this] { HistoryWindow::showFor(program_->journal, prompts_, this); });
    connect(addItem(file, QStringLiteral("mnuFileExit"), QStringLiteral("&Exit")),
            &QAction::triggered, this, operation([this] { ExitProgram(); }));

    QMenu* comm = addMenu(bar, QStringLiteral("mnuComm"), QStringLiteral("&Communications"));
    mnuCommOpen_ = addMenu(comm, QStringLiteral("mnuCommOpen"), QStringLiteral("&Open Comm Port"));
    QAction* rs232 =
        addItem(mnuCommOpen_, QStringLiteral("mnuCommRS232"), QStringLiteral("&RS-232 Port"));
    connect(rs232, &QAction::triggered, this, sequence([&connection] { connection.OpenLink(); }));
    mnuCommClose_ =
        addItem(comm, QStringLiteral("mnuCommClose"), QStringLiteral("&Close Comm Port"));
    connect(mnuCommClose_, &QAction::triggered, this,
            sequence([&connection] { connection.CloseCommPort(); }));
    mnuCommSendToZVR_ =
        addItem(comm, QStringLiteral("mnuCommSendToZVR"), QStringLiteral("&Send To ZVR"));
    connect(mnuCommSendToZVR_, &QAction::triggered, this,
            sequence([this] { program_->transfer.SendToUnit(); }));
    // Does what "Get Data From ZVR" does rather than nothing.
    mnuCommGetFromZVR_ =
        addItem(comm, QStringLiteral("mnuCommGetFromZVR"), QStringLiteral("&Get From ZVR"));
    connect(mnuCommGetFromZVR_, &QAction::triggered, this, sequence([this] { getFromZvr(); }));
    mnuCommCom1Com2_ =
        addItem(comm, QStringLiteral("mnuCommCom1Com2"), QStringLiteral("&Port Configuration"));
    mnuCommPasswd_ =
        addItem(comm, QStringLiteral("mnuCommPasswd"), QStringLiteral("&Password Change"));
    connect(mnuCommPasswd_, &QAction::triggered, this,
            sequence([this] { ShowChangePasswordForm(); }));
    sequenceActions_ << rs232;

    QMenu* screens = addMenu(bar, QStringLiteral("mnuScreens"), QStringLiteral("&Screens"));
    for (int n = 0; n < ScreenForm::kScreenCount; ++n) {
        QAction* item = addItem(screens, QStringLiteral("mnuScreen%1").arg(n),
                                QString::fromLatin1(kScreenTable[static_cast<size_t>(n)].menu));
        connect(item, &QAction::triggered, this, operation([this, n] { SelectScreen(n); }));
    }
    screens->addSeparator();
    connect(addItem(screens, QStringLiteral("mnuAllParameters"), QStringLiteral("&All Parameters")),
            &QAction::triggered, this, [this] { showAllParameters(this, *program_); });

    mnuMetering_ = addMenu(bar, QStringLiteral("mnuMetering"), QStringLiteral("&Metering"));
    connect(addItem(mnuMetering_, QStringLiteral("mnuMeteringUpdateTime"),
                    QStringLiteral("&UpdateTime")),
            &QAction::triggered, this, &MainWindow::updateMeteringTime);
    mnuMeteringEnable_ = addItem(mnuMetering_, QStringLiteral("mnuMeteringEnable"),
                                 QStringLiteral("&Enable Metering"));
    connect(mnuMeteringEnable_, &QAction::triggered, this,
            operation([this] { toggleMeteringFromMenu(); }));

    mnuFactorySetting_ =
        addMenu(bar, QStringLiteral("mnuFactorySetting"), QStringLiteral("&FactorySetting"));
    addItem(mnuFactorySetting_, QStringLiteral("mnuCalibration"), QStringLiteral("&Calibration"));
    addItem(mnuFactorySetting_, QStringLiteral("mnuTerminal"), QStringLiteral("&Terminal"));
    QAction* factoryDefault =
        addItem(mnuFactorySetting_, QStringLiteral("mnuDefault"), QStringLiteral("&Default"));
    connect(factoryDefault, &QAction::triggered, this,
            sequence([&connection] { connection.FactoryDefault(); }));
    QAction* readOnly =
        addItem(mnuFactorySetting_, QStringLiteral("mnuReadOnly"), QStringLiteral("&Read Only"));
    connect(readOnly, &QAction::triggered, this,
            sequence([&connection] { connection.FactoryReadOnly(); }));
    sequenceActions_ << factoryDefault << readOnly;
    QAction* finalRelease = addItem(mnuFactorySetting_, QStringLiteral("mnuFinalRelease"),
                                    QStringLiteral("&Final Release"));
    finalRelease->setVisible(false);
    finalRelease->setEnabled(false);
    addItem(mnuFactorySetting_, QStringLiteral("mnuZVRLoad"), QStringLiteral("&ZVRLoad"));
    mnuBootLoad_ = addItem(mnuFactorySetting_, QStringLiteral("mnuBootLoad"),
                           QStringLiteral("&Uploading Embedded Software"));
    connect(mnuBootLoad_, &QAction::triggered, this,
            sequence([this] { run(hooks_.UploadEmbeddedSoftware); }));
    QAction* restoreBackup = addItem(mnuFactorySetting_, QStringLiteral("mnuRestoreBackup"),
                                     QStringLiteral("Restore &Backup..."));
    connect(restoreBackup, &QAction::triggered, this, sequence([this] { restoreBackupFile(); }));
    sequenceActions_ << restoreBackup;

    QMenu* help = addMenu(bar, QStringLiteral("mnuHelp"), QStringLiteral("&Help"));
    QAction* manual = addItem(help, QStringLiteral("mnuManual"), QStringLiteral("&Manual"));
    manual->setShortcut(QKeySequence(Qt::Key_F1));
    manual->setShortcutContext(Qt::ApplicationShortcut);
    // F1 opens the manual where it tells about the screen in front.
    connect(manual, &QAction::triggered, this, [this] {
        ManualWindow::showFor(this, activeScreen_
                                        ? ManualWindow::SectionFor(program_->state.CurrentScreen)
                                        : QString());
    });
    connect(addItem(help, QStringLiteral("mnuAbout"), QStringLiteral("&About ")),
            &QAction::triggered, this, [this] {
                AboutForm about(program_->state, program_->controls, prompts_, this);
                about.exec();
            });

    QMenu* beta = addMenu(bar, QStringLiteral("mnuBeta"), QStringLiteral("&Beta"));
    addItem(beta, QStringLiteral("mnuBetaEnabled"), QStringLiteral("&Enabled"));
    addItem(beta, QStringLiteral("mnuBetaDisabled"), QStringLiteral("&Disabled"));
    beta->menuAction()->setVisible(false);
    beta->menuAction()->setEnabled(false);
}

void MainWindow::buildToolBar() {
    cmdToolBar_ = addToolBar(QStringLiteral("Tools"));
    cmdToolBar_->setObjectName(QStringLiteral("cmdToolBar"));
    cmdToolBar_->setMovable(false);
    QStyle* st = style();
    const QIcon printIcon = QIcon::fromTheme(QStringLiteral("document-print"),
                                             st->standardIcon(QStyle::SP_FileDialogContentsView));
    const std::array<std::pair<QIcon, QString>, 4> buttons = {{
        {st->standardIcon(QStyle::SP_FileIcon), QStringLiteral("New")},
        {st->standardIcon(QStyle::SP_DialogOpenButton), QStringLiteral("Open")},
        {st->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("Save")},
        {printIcon, QStringLiteral("Print")},
    }};
    std::array<QAction*, 4> actions{};
    for (size_t i = 0; i < buttons.size(); ++i) {
        actions[i] = cmdToolBar_->addAction(buttons[i].first, buttons[i].second);
        actions[i]->setObjectName(QStringLiteral("cmdToolBar%1").arg(i));
    }
    connect(actions[0], &QAction::triggered, this, &MainWindow::newButton);
    connect(actions[1], &QAction::triggered, this,
            sequence([this] { run(hooks_.OpenSettingsFile); }));
    sequenceActions_ << actions[1];
    connect(actions[2], &QAction::triggered, this,
            operation([this] { run(hooks_.SaveSettingsFile); }));
    connect(actions[3], &QAction::triggered, this, operation([this] {
                prompts_.setBusyPointer(false);
                run(hooks_.PrintReport);
            }));
}

void MainWindow::buildScreenBar() {
    addToolBarBreak();
    pnlScreenBar_ = addToolBar(QStringLiteral("Screens"));
    pnlScreenBar_->setObjectName(QStringLiteral("pnlScreenBar"));
    pnlScreenBar_->setMovable(false);
    pnlScreenBar_->installEventFilter(this);

    // Compact tool buttons: the whole bar fits the window's designed width.
    const auto addButton = [this](const QString& name, const QString& caption, const QString& tip,
                                  const QIcon& icon = {}) {
        auto* button = new QToolButton(pnlScreenBar_);
        button->setObjectName(name);
        button->setText(caption);
        button->setToolTip(tip);
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRaise(false);
        if (!icon.isNull()) {
            button->setIcon(icon);
            button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        } else {
            button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        }
        pnlScreenBar_->addWidget(button);
        return button;
    };
    for (int n = 0; n < ScreenForm::kScreenCount; ++n) {
        const ScreenSlot& slot = kScreenTable[static_cast<size_t>(n)];
        QToolButton* button =
            addButton(QStringLiteral("cmdScreenButton%1").arg(n), QString::fromLatin1(slot.button),
                      QString::fromLatin1(slot.tip));
        button->setCheckable(true);
        screenButtons_.append(button);
        // A click never marks a screen that is not (yet) the current one: the selection may wait
        // for the line, or only stop metering.
        connect(button, &QToolButton::clicked, this, &MainWindow::syncScreenBar);
        connect(button, &QToolButton::clicked, this, operation([this, n] { SelectScreen(n); }));
    }
    // A table picture, named by its tip: with a caption the bar no longer fits the designed
    // width and hides its last button (ZVR-100, the commit) behind an overflow arrow.
    connect(addButton(QStringLiteral("btnAllParameters"), AllParametersView::kTitle,
                      AllParametersView::kTitle + QStringLiteral(": every parameter in one table"),
                      style()->standardIcon(QStyle::SP_FileDialogDetailedView)),
            &QToolButton::clicked, this, [this] { showAllParameters(this, *program_); });
    pnlScreenBar_->addSeparator();
    btnPIDNumber_ = addButton(QStringLiteral("btnPIDNumber"), QStringLiteral("P I D"),
                              QStringLiteral("PID Windows"));
    connect(btnPIDNumber_, &QToolButton::clicked, this, operation([this] { pidButton(); }));
    // The two transfer buttons are arrows, named by their tips.
    btnGetFromZVR_ =
        addButton(QStringLiteral("btnGetFromZVR"), QStringLiteral("Get Data From ZVR"),
                  QStringLiteral("Get Data From ZVR"), style()->standardIcon(QStyle::SP_ArrowDown));
    connect(btnGetFromZVR_, &QToolButton::clicked, this, sequence([this] { getFromZvr(); }));
    btnSendToZVR_ =
        addButton(QStringLiteral("btnSendToZVR"), QStringLiteral("Send Data To ZVR"),
                  QStringLiteral("Send Data To ZVR"), style()->standardIcon(QStyle::SP_ArrowUp));
    connect(btnSendToZVR_, &QToolButton::clicked, this, sequence([this] { sendToZvr(); }));
    // btnEEPROM keeps to the bar's right end, whatever the window's width.
    auto* spacer = new QWidget(pnlScreenBar_);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    pnlScreenBar_->addWidget(spacer);
    btnEEPROM_ = addButton(QStringLiteral("btnEEPROM"), kEepromCaption, kEepromTip);
    connect(btnEEPROM_, &QToolButton::clicked, this, sequence([this] { saveToEeprom(); }));
    // The count of unsaved settings sits on the button's corner, over the bar's margin: a longer
    // caption would no longer fit the bar at the designed width.
    lblEepromCount_ = new QLabel(pnlScreenBar_);
    lblEepromCount_->setObjectName(QStringLiteral("lblEepromCount"));
    lblEepromCount_->setAlignment(Qt::AlignCenter);
    lblEepromCount_->setAttribute(Qt::WA_TransparentForMouseEvents);
    lblEepromCount_->setStyleSheet(QStringLiteral(
        "QLabel { background: #c05800; color: white; border-radius: 7px; padding: 0 3px; "
        "font-weight: bold; }"));
    QFont countFont = lblEepromCount_->font();
    countFont.setPointSizeF(countFont.pointSizeF() * 0.8);
    lblEepromCount_->setFont(countFont);
    lblEepromCount_->hide();
    btnEEPROM_->installEventFilter(this);
}

void MainWindow::buildStatusBar() {
    // The status fields sit on the tool bar's row, right of its buttons: a strip of their own
    // below the screens would take height the screens need at the window's designed size.
    auto* bar = new QStatusBar(cmdToolBar_);
    bar->setObjectName(QStringLiteral("sbrStatus"));
    bar->setSizeGripEnabled(false);
    bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    cmdToolBar_->addSeparator();
    cmdToolBar_->addWidget(bar);
    const auto addLabel = [bar](const QString& name, const QString& tip) {
        auto* label = new QLabel(bar);
        label->setObjectName(name);
        label->setToolTip(tip);
        // Each field in a sunken box of its own, as status bars draw them.
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setContentsMargins(3, 0, 3, 0);
        bar->addPermanentWidget(label);
        return label;
    };
    // The last command's outcome has the menu bar's free room, right of its menus: it is the
    // field most worth reading, and the tool bar's row is full. A long one ends in "...", and its
    // tip holds it whole.
    lblOutcome_ = new QLabel(menuBar());
    lblOutcome_->setObjectName(QStringLiteral("lblStatusOutcome"));
    lblOutcome_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblOutcome_->setContentsMargins(3, 0, 3, 0);
    lblOutcome_->installEventFilter(this);
    menuBar()->installEventFilter(this);
    placeOutcome();
    lblUnsaved_ = addLabel(QStringLiteral("lblStatusUnsaved"), {});
    lblLink_ = addLabel(QStringLiteral("lblStatusLink"), QStringLiteral("The link to the ZVR-100"));
    lblPort_ = addLabel(QStringLiteral("lblStatusPort"), QStringLiteral("Port"));
    lblBaud_ = addLabel(QStringLiteral("lblStatusBaud"), QStringLiteral("Baud rate"));
    lblFirmware_ = addLabel(QStringLiteral("lblStatusFirmware"),
                            QStringLiteral("The ZVR-100's embedded software"));
}

void MainWindow::paintStatusBar(const ShellControls::State& s) {
    lblOutcome_->setToolTip(s.lastOutcome);
    elideOutcome();
    markAttention(lblOutcome_, s.lastOutcomeFailed);

    // The unit's working memory: shown while a unit is connected, and afterwards while it holds
    // settings the program knows are not saved.
    const QString note = StatusReport::UnsavedNote(s.unsavedCount, s.linkOpen);
    lblUnsaved_->setVisible(s.linkOpen || s.unsavedCount > 0);
    lblUnsaved_->setText(QStringLiteral("Unsaved: %1").arg(s.unsavedCount));
    lblUnsaved_->setToolTip(
        s.unsavedCount > 0 ? note + QStringLiteral(" The ZVR-100 button saves them.") : note);
    markAttention(lblUnsaved_, s.unsavedCount > 0);
    lblEepromCount_->setText(QString::number(s.unsavedCount));
    btnEEPROM_->setToolTip(s.unsavedCount > 0 ? kEepromTip + QStringLiteral("\n") + note
                                              : kEepromTip);
    btnEEPROM_->setAccessibleName(
        s.unsavedCount > 0
            ? QStringLiteral("%1 (%2 unsaved)").arg(kEepromCaption).arg(s.unsavedCount)
            : kEepromCaption);
    placeEepromCount();

    lblLink_->setText(s.linkOpen ? QStringLiteral("Connected") : QStringLiteral("Not connected"));
    lblPort_->setText(s.portText);
    lblBaud_->setText(QStringLiteral("%1 baud").arg(s.baudText));
    lblFirmware_->setText(QStringLiteral("Firmware %1").arg(s.firmwareText));
    lblPort_->setVisible(s.linkOpen && !s.portText.isEmpty());
    lblBaud_->setVisible(s.linkOpen && !s.baudText.isEmpty());
    lblFirmware_->setVisible(s.linkOpen && !s.firmwareText.isEmpty());
}

void MainWindow::placeOutcome() {
    QMenuBar* bar = menuBar();
    int menusEnd = 0;
    for (QAction* menu : bar->actions())
        if (menu->isVisible())
            menusEnd = std::max(menusEnd, bar->actionGeometry(menu).right() + 1);
    const int gap = bar->fontMetrics().averageCharWidth() * 2;
    lblOutcome_->setGeometry(menusEnd + gap, 0, std::max(bar->width() - menusEnd - 2 * gap, 0),
                             bar->height());
}

void MainWindow::elideOutcome() {
    const QString text = lblOutcome_->toolTip();
    lblOutcome_->setText(lblOutcome_->fontMetrics().elidedText(
        text, Qt::ElideRight, std::max(lblOutcome_->contentsRect().width(), 0)));
}

void MainWindow::placeEepromCount() {
    const bool shown = program_->controls.state().unsavedCount > 0 && !btnEEPROM_->isHidden();
    lblEepromCount_->setVisible(shown);
    if (!shown)
        return;
    lblEepromCount_->adjustSize();
    const QSize size(std::max(lblEepromCount_->width(), 14), 14);
    const QRect button = btnEEPROM_->geometry();
    lblEepromCount_->setGeometry(
        QRect(QPoint(button.right() - size.width() + 5, std::max(button.top() - 8, 0)), size));
    lblEepromCount_->raise();
}

void MainWindow::restoreBackupFile() {
    const QString path =
        prompts_.openFileName(QStringLiteral("Restore Backup"), UploadBackup::DefaultFolder(),
                              QStringLiteral("ZVR-100 backups (*.DS1);;All Files (*)"));
    if (path.isEmpty())
        return;
    // The upload keeps the calibration beside the settings file.
    QString calibration = path.chopped(4) + QStringLiteral("_calibration.txt");
    if (!QFileInfo::exists(calibration))
        calibration.clear();
    const QString question =
        QStringLiteral("Send the settings of %1%2 to the ZVR-100, save them in it and read them "
                       "back?")
            .arg(QDir::toNativeSeparators(path),
                 calibration.isEmpty() ? QString()
                                       : QStringLiteral(" and the calibration of %1")
                                             .arg(QDir::toNativeSeparators(calibration)));
    if (prompts_.messageBox(question, FirmwareUpload::kTitle, MsgIcon::Question, MsgButtons::YesNo,
                            1) != MsgAnswer::Yes)
        return;
    FirmwareUpload restore(program_->link, program_->transfer.vocabulary(), program_->state,
                           program_->controls, program_->store, *this, {});
    using Result = FirmwareUpload::RestoreResult;
    switch (restore.RestoreBackup(path, calibration)) {
    case Result::Verified:
    case Result::Differs:
    case Result::NotSaved:
    case Result::Incomplete:
        // Something was sent: the screens must show what the unit holds now, not what the
        // program read before the restore. The status bar keeps telling how the restore ended
        // unless the read went wrong.
        if (program_->linkState.isCommOpen()) {
            const ShellControls::State restored = program_->controls.state();
            getFromZvr();
            if (!program_->controls.state().lastOutcomeFailed)
                program_->controls.ReportOutcome(restored.lastOutcome, restored.lastOutcomeFailed);
        }
        break;
    default:
        break; // nothing was sent, and the message said why
    }
}

void MainWindow::syncScreenBar() {
    const int current = ActiveScreenTag();
    for (int n = 0; n < screenButtons_.size(); ++n)
        screenButtons_[n]->setChecked(n == current);
}

void MainWindow::buildScreens() {
    mdiArea_ = new QMdiArea(this);
    mdiArea_->setObjectName(QStringLiteral("mdiArea"));
    mdiArea_->viewport()->installEventFilter(this);
    setCentralWidget(mdiArea_);
    for (int n = 0; n < ScreenForm::kScreenCount; ++n) {
        ScreenForm* form = CreateScreenForm(n, *program_);
        auto* sub = new QMdiSubWindow;
        // Its own icon: the title bar takes the icon the subwindow has when it is made, which
        // without this is Qt's until the application's icon is set.
        sub->setWindowIcon(ProgramIcon());
        sub->setWidget(form);
        // A screen may be closed on its own (the settings screens then commit the unit's settings);
        // it is not deleted on close: the screen table keeps its forms for the whole run, and the
        // screen bar shows a closed screen again.
        sub->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowCloseButtonHint);
        sub->setAttribute(Qt::WA_DeleteOnClose, false);
        mdiArea_->addSubWindow(sub);
        sub->hide();
        screens_[static_cast<size_t>(n)] = form;
        subWindows_[static_cast<size_t>(n)] = sub;
    }
}

void MainWindow::startUp(Splash splash) {
    if (splash == Splash::Show) {
        SplashForm form;
        form.exec();
    }

    const double dpi = logicalDpi();
    const QSize designed(TwipsToPixels(kWindowSizeTwips.width(), dpi),
                         TwipsToPixels(kWindowSizeTwips.height(), dpi));
    const WindowPosition stored = LoadWindowPosition();
    const QPoint at(TwipsToPixels(stored.left, dpi), TwipsToPixels(stored.top, dpi));
    QList<QRect> areas;
    for (const QScreen* s : QGuiApplication::screens())
        areas.append(s->availableGeometry());
    // The designed size opens the window and is the least it shows every screen whole in; a
    // screen that cannot hold it gets the window maximised (applyWindowSizeRule).
    const QScreen* target = QGuiApplication::screenAt(at);
    if (!target)
        target = QGuiApplication::primaryScreen();
    if (target && target->availableSize().width() >= designed.width() &&
        target->availableSize().height() >= designed.height())
        setMinimumSize(designed);
    resize(designed);
    // The stored position is the frame's; one off every screen (a monitor since unplugged)
    // comes back onto the nearest.
    placeFrameAt_ = FramePositionOnScreens(at, designed, areas);
    placingMoves_ = 0;
    move(*placeFrameAt_);
    // The window system may frame the window late, or not at all: the watch ends anyway.
    QTimer::singleShot(3000, this, [this] { placeFrameAt_.reset(); });
    setWindowTitle(kProgramCaption);
    paintControls();

    ShowScreen(program_->state.CurrentScreen);

    program_->state.MeteringActive = false;
    program_->link.MarkLinkClosed();
    program_->controls.PaintVersionBoxes(false, {});
}

// ---------------------------------------------------------------------------------------------
// Painting what logic set

void MainWindow::paintControls() {
    const ShellControls::State& s = program_->controls.state();
    // While a sequence holds the line, what would start another one is unavailable.
    const bool free = !program_->link.SequenceRunning();
    for (QAction* action : sequenceActions_)
        action->setEnabled(free);
    mnuCommOpen_->menuAction()->setText(s.commOpenCaption);
    mnuCommOpen_->menuAction()->setEnabled(s.commOpenEnabled && free);
    mnuCommClose_->setEnabled(s.commCloseEnabled && free);
    mnuCommSendToZVR_->setEnabled(s.sendToZvrEnabled && free);
    mnuCommGetFromZVR_->setEnabled(s.getFromZvrEnabled && free);
    mnuCommCom1Com2_->setEnabled(s.com1Com2Enabled);
    mnuCommPasswd_->setEnabled(s.passwdEnabled && free);
    mnuMetering_->menuAction()->setVisible(s.meteringMenuVisible);
    mnuMeteringEnable_->setText(s.meteringEnableCaption);
    mnuBootLoad_->setEnabled(s.bootLoadEnabled && free);
    mnuFactorySetting_->menuAction()->setVisible(s.factoryMenuVisible);
    mnuFactorySetting_->menuAction()->setEnabled(s.factoryMenuVisible);
    btnGetFromZVR_->setEnabled(s.btnGetFromZvrEnabled && free);
    btnSendToZVR_->setEnabled(s.btnSendToZvrEnabled && free);
    btnEEPROM_->setEnabled(s.btnEepromEnabled && free);
    pnlScreenBar_->setEnabled(s.screenBarEnabled);
    // Step-response analysis is offered only while the unit regulates (not in manual).
    if (auto* button = pnlScreenBar_->findChild<QToolButton*>(QStringLiteral("cmdScreenButton3")))
        button->setEnabled(s.analysisScreenEnabled);
    if (auto* item = menuBar()->findChild<QAction*>(QStringLiteral("mnuScreen3")))
        item->setEnabled(s.analysisScreenEnabled);
    for (ScreenForm* form : screens_)
        form->PaintControls(s);
    paintStatusBar(s);
}

// ---------------------------------------------------------------------------------------------
// Screens

double MainWindow::logicalDpi() const {
    return logicalDpiX() > 0 ? logicalDpiX() : 96.0;
}

ScreenForm* MainWindow::screenForm(int n) const {
    return validScreen(n) ? screens_[static_cast<size_t>(n)] : nullptr;
}

QMdiSubWindow* MainWindow::subWindow(int n) const {
    return validScreen(n) ? subWindows_[static_cast<size_t>(n)] : nullptr;
}

void MainWindow::placeScreen(int n) {
    QMdiSubWindow* sub = subWindow(n);
    if (!sub)
        return;
    const ScreenSlot& slot = kScreenTable[static_cast<size_t>(n)];
    const double dpi = logicalDpi();
    const int x = TwipsToPixels(slot.left, dpi);
    const int y = TwipsToPixels(slot.top, dpi);
    const QSize room = mdiArea_->viewport()->size();
    // The screen fills the frame from its position on.
    sub->setGeometry(x, y, std::max(room.width() - x, 1), std::max(room.height() - y, 1));
}

void MainWindow::ShowScreen(int n) {
    if (validScreen(n)) {
        // The screen that gives way unloads.
        if (activeScreen_ && activeScreen_ != screens_[static_cast<size_t>(n)])
            activeScreen_->Unload();
        activeScreen_ = nullptr;
        activeScreen_ = screens_[static_cast<size_t>(n)];
        subWindow(n)->hide();
        placeScreen(n);
        if (n == 0)
            activeScreen_->SelectFirstTab();
        program_->state.CurrentScreen = static_cast<qint16>(n);
        if (n == 0 || n == kMeteringScreen) {
            ShowActiveScreen();
            if (n == kMeteringScreen)
                prompts_.setBusyPointer(false);
        }
        ShowScreenValues(n);
    }
    setWindowTitle(kProgramCaption + QStringLiteral(" - ") +
                   (activeScreen_ ? activeScreen_->Caption() : QString()));
    syncScreenBar();
}

int MainWindow::ActiveScreenTag() const {
    return activeScreen_ ? activeScreen_->Tag() : -1;
}

void MainWindow::ShowActiveScreen() {
    if (!activeScreen_)
        return;
    QMdiSubWindow* sub = subWindow(activeScreen_->Tag());
    const bool wasHidden = sub->isHidden();
    // Closing a screen with its own button closes the form inside the frame too; a frame shown
    // again would be empty without it.
    if (activeScreen_->isHidden())
        activeScreen_->show();
    sub->show();
    sub->raise();
    mdiArea_->setActiveSubWindow(sub);
    if (wasHidden)
        activeScreen_->Activate();
}

void MainWindow::HideActiveScreen() {
    if (activeScreen_)
        subWindow(activeScreen_->Tag())->hide();
}

void MainWindow::ShowScreenValues(int n) {
    if (ScreenForm* form = screenForm(n))
        form->ShowScreenValues();
}

void MainWindow::ShowStoreValues(int n) {
    if (ScreenForm* form = screenForm(n))
        form->ShowStoreValues();
}

void MainWindow::SelectScreen(int n) {
    if (!validScreen(n))
        return;
    ProgramState& state = program_->state;
    if (n != kAnalysisScreen && state.AnalysisScreenOpen) {
        run(hooks_.ReturnToNominal);
        state.AnalysisScreenOpen = false;
    }
    state.ScreenNumber = static_cast<qint16>(n);
    if (program_->linkState.isCommOpen()) {
        if (n != kMeteringScreen && program_->metering.Polling() && state.MeteringActive) {
            // Only stops metering; the poll loop ends first and the person selects again.
            state.PollCount = 0;
            state.MeteringActive = false;
            run(hooks_.polling.ToggleMetering);
            return;
        }
        if (n != kMeteringScreen && state.AnalysisMeteringActive && hooks_.AnalysisLoopIndex &&
            hooks_.AnalysisLoopIndex() == kAnalysisStoppableIndex) {
            subWindow(kAnalysisScreen)->hide();
            program_->link.AnalysisTimerOnly().stop();
            prompts_.setBusyPointer(false);
            state.AnalysisMeteringActive = false;
        }
        if (n == kMeteringScreen) {
            state.PollCount = 0;
            state.MeteringActive = !state.MeteringActive;
            run(hooks_.polling.ToggleMetering);
        }
        program_->controls.change([](ShellControls::State& s) { s.screenBarEnabled = false; });
    }
    HideActiveScreen();
    prompts_.setBusyPointer(true);
    if (ActiveScreenTag() != n)
        ShowScreen(n);
    prompts_.waitBox().hide();
    program_->controls.change([](ShellControls::State& s) { s.screenBarEnabled = true; });
    ShowActiveScreen();
    prompts_.setBusyPointer(false);
}

// ---------------------------------------------------------------------------------------------
// Forms (ShellHost)

void MainWindow::ShowPasswordForm() {
    PasswordForm form(program_->state, program_->password, prompts_, this);
    form.exec();
}

void MainWindow::ShowPortForm() {
    PortForm form(program_->connection, program_->state, port_, this);
    portForm_ = &form;
    form.exec();
    portForm_.clear();
}

void MainWindow::UnloadPortForm() {
    if (portForm_)
        portForm_->accept();
}

void MainWindow::ShowNewVersionForm() {
    NewVersionForm form(program_->state, this);
    form.exec();
}

void MainWindow::ShowChangePasswordForm() {
    ChangePasswordForm form(program_->state, program_->password, prompts_, this);
    form.exec();
}

// ---------------------------------------------------------------------------------------------
// Commands

void MainWindow::updateMeteringTime() {
    ProgramState& state = program_->state;
    const QChar separator = state.DecimalSeparator;
    const std::optional<QString> answer =
        prompts_.inputBox(QStringLiteral("Enter a value in seconds greater than 0.99 seconds "),
                          QStringLiteral("Metering Interval Setup"),
                          FormatGeneral(meteringInterval_ / 1000.0, separator));
    qint16 interval = kDefaultMeteringIntervalMs;
    if (answer && IsNumeric(*answer, separator)) {
        const double seconds = ToNumber(*answer, separator);
        // A long interval that no longer fits the 16-bit value is kept at its largest.
        if (seconds > 1)
            interval =
                RoundHalfEvenToInt16(seconds * 1000).value_or(std::numeric_limits<qint16>::max());
    }
    meteringInterval_ = interval;
}

void MainWindow::toggleMeteringFromMenu() {
    ProgramState& state = program_->state;
    if (state.AnalysisScreenOpen) {
        // The step-response poll and metering exclude each other; the set-points are offered
        // back to nominal first.
        run(hooks_.ReturnToNominal);
        state.AnalysisMeteringActive = false;
        program_->link.AnalysisTimerOnly().stop();
        state.AnalysisScreenOpen = false;
    }
    state.MeteringActive = !state.MeteringActive;
    run(hooks_.polling.ToggleMetering);
}

void MainWindow::getFromZvr() {
    program_->reader.ReadAllSettings();
    ShowActiveScreen();
}

void MainWindow::sendToZvr() {
    program_->controls.change([](ShellControls::State& s) { s.screenBarEnabled = false; });
    program_->transfer.SendAndSaveAll();
    program_->controls.change([](ShellControls::State& s) { s.screenBarEnabled = true; });
}

void MainWindow::saveToEeprom() {
    program_->controls.change([](ShellControls::State& s) { s.screenBarEnabled = false; });
    program_->transfer.SaveAllSettings();
    program_->controls.change([](ShellControls::State& s) { s.screenBarEnabled = true; });
}

std::vector<StepTestEntry> MainWindow::StepTestsForReport() {
    std::vector<StepTestEntry> entries;
    auto* analysis = qobject_cast<AnalysisScreen*>(screenForm(kAnalysisScreen));
    if (!analysis)
        return entries;
    const QChar sep = program_->state.DecimalSeparator;
    for (int t = 0; t < 4; ++t) {
        const StepResponseLog& log = analysis->log(t);
        if (log.steps().empty())
            continue;
        StepTestEntry e;
        e.title = QString::fromLatin1(analysisTabInfo(t).caption);
        e.plot = analysis->plot(t)->Picture();
        e.figures = StepResponseLog::RegulatedName(t) + QStringLiteral(": ") +
                    log.FiguresText(log.steps().size() - 1, sep);
        if (t == AvrTab) {
            // The gains the identification read when it was made on this step; otherwise the
            // store's, which follow every edit sent since.
            const auto& id = analysis->identification();
            const bool identified = id && id->ok();
            const bool thisStep =
                identified && analysis->identifiedStepTime() == log.steps().back().time;
            UnitAvrGains g = analysis->identifiedGains();
            if (!thisStep) {
                const auto reg = [this](int p) {
                    return program_->store.value(GroupReg, p) / 100.0;
                };
                g = {{reg(4), reg(5), reg(6), reg(8)}, reg(7)};
            }
            const auto n = [sep](double v) {
                return FormatPicture(v, QStringLiteral("0.00"), sep);
            };
            e.gains = QStringLiteral("KP %1  KI %2  KD %3  TD %4 s  Kg %5")
                          .arg(n(g.gains.kp), n(g.gains.ki), n(g.gains.kd), n(g.td), n(g.gains.kg));
            if (identified)
                e.identified = IdentificationText(*id, sep) +
                               (thisStep ? QString()
                                         : QStringLiteral("  (from an earlier step, with the "
                                                          "gains then in force)"));
        }
        entries.push_back(std::move(e));
    }
    return entries;
}

void MainWindow::designForMachine() {
    auto* analysis = qobject_cast<AnalysisScreen*>(screenForm(kAnalysisScreen));
    if (!analysis || !analysis->identification() || !analysis->identification()->ok())
        return;
    const PidPlant plant = analysis->identification()->plant();
    const std::vector<QPointF> measured = analysis->MeasuredPercent();
    // The PID window hands its gains to the Control gains screen and, on Yes, to the unit: that
    // screen must be the current one when it closes.
    SelectScreen(kControlGainScreen);
    if (program_->state.CurrentScreen != kControlGainScreen)
        return;
    if (hooks_.ShowPidFormForMachine)
        hooks_.ShowPidFormForMachine(plant.tdo, plant.texc, measured);
}

void MainWindow::pidButton() {
    prompts_.setBusyPointer(true);
    run(hooks_.ShowPidForm);
    // The gains the PID form computes are entered on the Control gains screen.
    if (ActiveScreenTag() != kControlGainScreen) {
        HideActiveScreen();
        ShowScreen(kControlGainScreen);
    }
    ShowActiveScreen();
    if (auto* gains = qobject_cast<ControlGainsScreen*>(screenForm(kControlGainScreen)))
        gains->FocusGainField(kPidFocusField);
    prompts_.setBusyPointer(false);
}

void MainWindow::newButton() {
    releaseScreenBar();
    prompts_.messageBox(QStringLiteral("This button is not active."), kZvrTitle);
}

void MainWindow::releaseScreenBar() {
    prompts_.waitBox().hide();
    program_->controls.change([](ShellControls::State& s) { s.screenBarEnabled = true; });
}

// ---------------------------------------------------------------------------------------------
// Window events and exit

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    const bool frame = mdiArea_ && watched == mdiArea_->viewport();
    if (event->type() == QEvent::MouseButtonDblClick && (frame || watched == pnlScreenBar_)) {
        // The way out when a command left the bar disabled.
        releaseScreenBar();
        return true;
    }
    if (frame && event->type() == QEvent::Resize && activeScreen_)
        placeScreen(activeScreen_->Tag());
    if (watched == menuBar() && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        placeOutcome();
    if (watched == lblOutcome_ && event->type() == QEvent::Resize)
        elideOutcome();
    if (watched == btnEEPROM_ &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
         event->type() == QEvent::Show || event->type() == QEvent::Hide))
        placeEepromCount();
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    applyWindowSizeRule();
}

bool MainWindow::event(QEvent* event) {
    const bool handled = QMainWindow::event(event);
    if (placeFrameAt_ && (event->type() == QEvent::Move || event->type() == QEvent::Show ||
                          event->type() == QEvent::WinIdChange))
        keepFramePlaced();
    return handled;
}

void MainWindow::keepFramePlaced() {
    if (!placeFrameAt_ || !isVisible() || isMaximized() || isFullScreen())
        return;
    // Until the window system has put its frame around the window, the frame and the client
    // area are one; once it has, the frame goes where it was asked to, once or twice at most.
    const bool framed = frameGeometry() != geometry();
    if (pos() != *placeFrameAt_ && placingMoves_ < 3) {
        ++placingMoves_;
        move(*placeFrameAt_);
        return;
    }
    if (framed)
        placeFrameAt_.reset();
}

QPoint MainWindow::framePosition() const {
    if ((isMaximized() || isFullScreen()) && windowHandle()) {
        const QMargins m = windowHandle()->frameMargins();
        return normalGeometry().topLeft() - QPoint(m.left(), m.top());
    }
    return pos(); // a top-level widget's position is its frame's
}

void MainWindow::applyWindowSizeRule() {
    if (sizing_ || !isVisible())
        return;
    const double dpi = logicalDpi();
    const QScreen* on = QMainWindow::screen();
    if (!on)
        return;
    const QSize window(PixelsToTwips(width(), dpi), PixelsToTwips(height(), dpi));
    const QSize room(PixelsToTwips(on->availableSize().width(), dpi),
                     PixelsToTwips(on->availableSize().height(), dpi));
    const WindowSizeAction action = WindowSizeRule(window, room, isMinimized());
    if (action == WindowSizeAction::Keep)
        return;
    sizing_ = true;
    if (action == WindowSizeAction::Restore) {
        if (isMaximized() || isFullScreen())
            showNormal();
        resize(TwipsToPixels(kWindowSizeTwips.width(), dpi),
               TwipsToPixels(kWindowSizeTwips.height(), dpi));
    } else if (!isMaximized()) {
        showMaximized();
    }
    sizing_ = false;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (exit_ == Exit::Done) {
        event->accept();
        return;
    }
    // The window stays while the program talks to the unit; the question comes once the line
    // is free, so an edit or a Save all is never cut in half.
    event->ignore();
    if (exit_ == Exit::No)
        program_->link.PersonAction(CommandLink::WhenBusy::WaitTurn, CommandLink::LineUse::Sequence,
                                    [this] { askToExit(); });
    // Answered at once: this very close goes through (a close() from inside it would not).
    if (exit_ == Exit::Done)
        event->accept();
}

void MainWindow::askToExit() {
    QString question = QStringLiteral("Exit this application?");
    const QString note =
        StatusReport::UnsavedNote(program_->store.unsavedCount(), program_->linkState.isCommOpen());
    if (!note.isEmpty())
        question += QStringLiteral("\r\n\r\n") + note;
    const MsgAnswer answer =
        prompts_.messageBox(question, windowTitle(), MsgIcon::Question, MsgButtons::YesNo);
    if (answer == MsgAnswer::Yes)
        ExitProgram();
}

void MainWindow::ExitProgram() {
    if (exit_ != Exit::No)
        return;
    exit_ = Exit::Running;
    if (port_.portOpen())
        program_->connection.ExitLink();
    const double dpi = logicalDpi();
    const QPoint frame = framePosition();
    SaveWindowPosition(PixelsToTwips(frame.y(), dpi), PixelsToTwips(frame.x(), dpi), isMinimized());
    prompts_.waitBox().setCaption(WaitBoxState::kDefaultCaption);
    exit_ = Exit::Done;
    close();
    run(hooks_.EndProgram);
}

} // namespace zvr
