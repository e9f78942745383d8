/*
 * Builds the Communications dialog and turns what the person picks into a PortChoice for the
 * connection. The constructor fills the "Other" list before it selects the current port, because
 * that selection looks the port's path up in the list. choice() reads the radio buttons back,
 * initialize() hands the result to Connection::SelectPort or OpenSequence, and reject() goes to
 * CancelPortForm. busy_ blocks a second start or a cancel while a sequence runs. The preselected
 * device lives in one static shared by every instance of the form.
 */
#include "link/port_form.h"

#include "common/program_state.h"
#include "firmware/loader_location.h"
#include "link/serial_port.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSerialPortInfo>
#include <QVBoxLayout>

namespace zvr {

namespace {

// One device path and the label shown for it in the "Other" list, set through setPreselectedDevice
// and read each time a form is built.
struct Preselection {
    QString path;
    QString label;
};

// A function-local static, built on first use, so every PortForm and the static setters see the
// same preselection.
Preselection& preselection() {
    static Preselection p;
    return p;
}

// The name QSerialPort and the Comm 1..4 mapping use for a port the machine reports.
QString devicePathOf(const QSerialPortInfo& info) {
#ifdef Q_OS_WIN
    return info.portName();
#else
    return info.systemLocation();
#endif
}

// For example "/dev/ttyUSB0" with the description "USB adapter" gives "/dev/ttyUSB0 - USB
// adapter"; an empty description gives the bare path.
QString entryText(const QString& path, const QString& description) {
    return description.isEmpty() ? path : path + QStringLiteral(" - ") + description;
}

} // namespace

void PortForm::setPreselectedDevice(const QString& path, const QString& label) {
    // Only the path is trimmed; the label is kept as given.
    preselection() = {path.trimmed(), label};
}

QString PortForm::preselectedDevice() {
    return preselection().path;
}

PortForm::PortForm(Connection& connection, ProgramState& state, SerialPort& port, QWidget* parent)
    : QDialog(parent), connection_(connection), state_(state), port_(port) {
    setObjectName(QStringLiteral("frmComm"));
    setWindowTitle(QStringLiteral("Comm Port"));

    auto* portFrame = new QGroupBox(QStringLiteral(" Comm Port "), this);
    auto* portGrid = new QGridLayout(portFrame);
    // Slot i holds "Comm i+1": row i/2, column i%2 puts Comm 1 and 2 on row 0 and Comm 3 and 4 on
    // row 1, leaving row 2 for "Other".
    for (int i = 0; i < 4; ++i) {
        auto* option = new QRadioButton(QStringLiteral("Comm %1").arg(i + 1), portFrame);
        option->setObjectName(QStringLiteral("optComm%1").arg(i));
        portGrid->addWidget(option, i / 2, i % 2);
        optComm_[static_cast<size_t>(i)] = option;
    }
    optCommOther_ = new QRadioButton(QStringLiteral("Other"), portFrame);
    optCommOther_->setObjectName(QStringLiteral("optCommOther"));
    cboOtherPort_ = new QComboBox(portFrame);
    cboOtherPort_->setObjectName(QStringLiteral("cboOtherPort"));
    cboOtherPort_->setEditable(true);
    // Typed text stays in the edit field and is never added as an item, so the findText and
    // findData lookups below match only listed entries.
    cboOtherPort_->setInsertPolicy(QComboBox::NoInsert);
    cboOtherPort_->setMinimumContentsLength(24);
    cboOtherPort_->setToolTip(QStringLiteral("Pick a port or type any device path"));
    portGrid->addWidget(optCommOther_, 2, 0);
    portGrid->addWidget(cboOtherPort_, 2, 1);

    auto* settingsFrame = new QGroupBox(QStringLiteral(" Communication Settings"), this);
    auto* settingsGrid = new QGridLayout(settingsFrame);
    const auto addSetting = [&](int row, const QString& caption, const QString& name) {
        auto* value = new QLabel(settingsFrame);
        value->setObjectName(name);
        value->setFrameShape(QFrame::Panel);
        value->setFrameShadow(QFrame::Sunken);
        settingsGrid->addWidget(new QLabel(caption, settingsFrame), row, 0);
        settingsGrid->addWidget(value, row, 1);
        return value;
    };
    lblBaud_ = addSetting(0, QStringLiteral("Baud Rate"), QStringLiteral("lblBaud"));
    lblParity_ = addSetting(1, QStringLiteral("Parity"), QStringLiteral("lblParity"));
    lblDataBits_ = addSetting(2, QStringLiteral("Data Bits"), QStringLiteral("lblDataBits"));
    lblStopBit_ = addSetting(3, QStringLiteral("Stop Bit"), QStringLiteral("lblStopBit"));

    btnInitalize_ = new QPushButton(QStringLiteral("&Initialize"), this);
    btnInitalize_->setObjectName(QStringLiteral("btnInitalize"));
    btnInitalize_->setDefault(true);
    btnCancel_ = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnInitalize_);
    buttons->addWidget(btnCancel_);

    // Before an upload the person sees which loader will run on the chosen port.
    lblLoader_ = new QLabel(this);
    lblLoader_->setObjectName(QStringLiteral("lblLoader"));
    lblLoader_->setWordWrap(true);
    lblLoader_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Shown only in port-select mode; updateLoaderNote also returns early outside it, so the label
    // stays empty in normal mode.
    lblLoader_->setVisible(state_.PortSelect);

    auto* frames = new QHBoxLayout;
    frames->addWidget(portFrame);
    frames->addWidget(settingsFrame);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(frames);
    layout->addWidget(lblLoader_);
    layout->addLayout(buttons);

    connect(btnInitalize_, &QPushButton::clicked, this, &PortForm::initialize);
    connect(btnCancel_, &QPushButton::clicked, this, &PortForm::reject);
    connect(optCommOther_, &QRadioButton::toggled, this, &PortForm::updateInitializeEnabled);
    connect(cboOtherPort_, &QComboBox::editTextChanged, this, &PortForm::updateInitializeEnabled);
    // Typing or picking in the list means "Other".
    connect(cboOtherPort_, &QComboBox::activated, optCommOther_,
            [this] { optCommOther_->setChecked(true); });
    connect(cboOtherPort_->lineEdit(), &QLineEdit::textEdited, optCommOther_,
            [this] { optCommOther_->setChecked(true); });

    fillOtherPorts();
    selectPort();
    // The rate shows 4800 until an "&Initialize" run replaces it with the rate the connection
    // found.
    lblBaud_->setText(QStringLiteral("4800"));
    lblParity_->setText(QStringLiteral("No Parity"));
    lblDataBits_->setText(QStringLiteral("8"));
    lblStopBit_->setText(QStringLiteral("1"));
    updateInitializeEnabled();
}

void PortForm::fillOtherPorts() {
    const Preselection& pre = preselection();
    // The preselected device goes first, and the loop skips a reported port with the same path, so
    // it is listed only once.
    if (!pre.path.isEmpty())
        cboOtherPort_->addItem(entryText(pre.path, pre.label), pre.path);
    const auto ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& info : ports) {
        const QString path = devicePathOf(info);
        if (path != pre.path)
            cboOtherPort_->addItem(entryText(path, info.description()), path);
    }
}

void PortForm::selectPort() {
    const int comm = port_.commPort();
    // commPort() gives 1..4 for the Comm names and 0 for any other path, which selects "Other"
    // with that path.
    if (comm >= 1 && comm <= 4) {
        optComm_[static_cast<size_t>(comm - 1)]->setChecked(true);
        return;
    }
    optCommOther_->setChecked(true);
    const QString path = port_.devicePath();
    // findData matches the bare path stored as item data; a path that is not listed is put in the
    // edit field as text.
    const int listed = cboOtherPort_->findData(path);
    if (listed >= 0)
        cboOtherPort_->setCurrentIndex(listed);
    else
        cboOtherPort_->setEditText(path);
}

QString PortForm::otherDevicePath() const {
    const QString text = cboOtherPort_->currentText().trimmed();
    // A listed entry reads "path - description"; anything else is a path as typed.
    const int listed = cboOtherPort_->findText(text);
    if (listed >= 0)
        return cboOtherPort_->itemData(listed).toString();
    return text;
}

PortChoice PortForm::choice() const {
    // The first checked Comm button wins; with none checked the result is comm 0 with the "Other"
    // path, which may be empty.
    for (int i = 0; i < 4; ++i) {
        if (optComm_[static_cast<size_t>(i)]->isChecked())
            return {i + 1, {}};
    }
    return {0, otherDevicePath()};
}

void PortForm::updateLoaderNote() {
    if (!state_.PortSelect)
        return;
    const PortChoice chosen = choice();
    lblLoader_->setText(ChooseLoader(chosen.devicePath, state_.SimulatedDevice).describe());
}

void PortForm::updateInitializeEnabled() {
    updateLoaderNote();
    // "&Initialize" is enabled when nothing is running and either a Comm button is checked or
    // "Other" holds a non-empty path; "&Cancel" is disabled while running.
    btnInitalize_->setEnabled(!busy_ &&
                              (!optCommOther_->isChecked() || !otherDevicePath().isEmpty()));
    btnCancel_->setEnabled(!busy_);
}

void PortForm::initialize() {
    if (busy_)
        return;
    const PortChoice chosen = choice();
    // Repeats the enabling rule here as well, so a call with "Other" and an empty path does
    // nothing.
    if (chosen.comm == 0 && chosen.devicePath.isEmpty())
        return;
    // busy_ is set before either call, so the refresh disables both buttons for as long as the
    // connection works.
    busy_ = true;
    updateInitializeEnabled();
    if (state_.PortSelect) {
        connection_.SelectPort(chosen);
        busy_ = false;
        accept();
        return;
    }
    // On success the sequence unloads this form itself (ShellHost::UnloadPortForm).
    connection_.OpenSequence(chosen);
    // Runs whether or not the sequence succeeded: it shows the rate the connection reports, then
    // clears busy_ and enables the buttons again.
    lblBaud_->setText(connection_.baudText());
    busy_ = false;
    updateInitializeEnabled();
}

void PortForm::reject() {
    // Escape and the title bar also end up here, so while busy_ is set they are ignored and the
    // form stays open.
    if (busy_)
        return;
    connection_.CancelPortForm();
    QDialog::reject();
}

void PortForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Sizing comes first, so the frame geometry used for centring is the final one.
    adjustSize();
    const QWidget* over = parentWidget() ? parentWidget()->window() : nullptr;
    // Centres the form over the parent's top-level window, or over the screen's available area
    // when there is no parent; with neither, the rectangle is invalid and the form stays where it
    // was placed.
    const QRect area =
        over ? over->frameGeometry() : (screen() ? screen()->availableGeometry() : QRect());
    if (area.isValid()) {
        QRect frame = frameGeometry();
        frame.moveCenter(area.center());
        move(frame.topLeft());
    }
}

} // namespace zvr
