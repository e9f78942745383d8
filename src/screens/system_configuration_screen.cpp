/*
 * Builds and runs the System Configuration settings screen: four two-choice option frames, five
 * numeric fields, two version boxes and an alarm lamp, all in one scrollable tab. The constructor
 * registers a screen sender and a send preparation with program().transfer, and the destructor
 * clears both again. Activate reads the unit's identity, status and settings while the link is
 * open, then shows the store's values. Option clicks go through the link as operations and write
 * the choice; field edits are snapped to allowed values before the range check and sent through
 * sendField. Closing the screen saves all settings.
 */
#include "screens/system_configuration_screen.h"

#include "common/number_format.h"
#include "common/program_version.h"
#include "common/user_prompts.h"
#include "program/program.h"
#include "settings/field_table.h"
#include "settings/setting_groups.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace zvr {

namespace {

const QString kUnitTitle = QStringLiteral("ZVR-100");

// Inside a frame: enough to read the caption apart from its contents, no more.
const QMargins kFrameMargins(8, 2, 8, 4);

} // namespace

SystemConfigurationScreen::SystemConfigurationScreen(Program& program, QWidget* parent)
    : SettingsScreen(kTag, ScreenCaption(kTag), program, parent) {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->setHorizontalSpacing(10);

    // Left: the four option frames two by two, with the versions and the alarm under them;
    // right: the fields. This fits the screen at the main window's designed size.
    auto* options = new QGridLayout;
    options->setSpacing(4);
    // Each frame gets its store group, parameter index and whether a click re-reads the status; a
    // radio button's id is the stored value, so for Generator Frequency 50 Hz is 1 and 60 Hz is 0.
    options->addWidget(
        buildOptionFrame(
            QStringLiteral("Field Type"), QStringLiteral("opSystemMode"),
            {{{0, QStringLiteral("Exciter Field")}, {1, QStringLiteral("Main Field")}}}, GroupCnf,
            3, false),
        0, 0);
    options->addWidget(
        buildOptionFrame(QStringLiteral("Generator Frequency"), QStringLiteral("opGenFrequency"),
                         {{{1, QStringLiteral("50 Hz")}, {0, QStringLiteral("60 Hz")}}}, GroupCnf,
                         5, false),
        0, 1);
    // The limiter changes what the unit reports as its status, so a click asks for it again.
    options->addWidget(buildOptionFrame(QStringLiteral("Limiter Mode"), QStringLiteral("opLimiter"),
                                        {{{1, QStringLiteral("OEL")}, {0, QStringLiteral("None")}}},
                                        GroupSys, 8, true),
                       1, 0);
    options->addWidget(
        buildOptionFrame(
            QStringLiteral("Sensing Voltage"), QStringLiteral("opPhase"),
            {{{0, QStringLiteral("Single Phase")}, {1, QStringLiteral("Three Phase")}}}, GroupCnf,
            2, false),
        1, 1);

    auto* leftColumn = new QVBoxLayout;
    leftColumn->setSpacing(4);
    leftColumn->addLayout(options);
    leftColumn->addWidget(buildVersionFrame());
    leftColumn->addWidget(buildAlarm());
    leftColumn->addStretch();

    auto* fieldsColumn = new QVBoxLayout;
    fieldsColumn->setSpacing(4);
    fieldsColumn->addWidget(buildFieldFrame(QStringLiteral("Generator PT Ratio"), 0));
    fieldsColumn->addWidget(buildFieldFrame(QStringLiteral("Generator CT Ratio"), 1));
    fieldsColumn->addWidget(buildFieldFrame(QStringLiteral("Bus PT Ratio"), 2));
    fieldsColumn->addWidget(
        buildFieldFrame(QStringLiteral("Regulator Sensing Voltage (V)"), kSensingVoltageField));
    fieldsColumn->addWidget(
        buildFieldFrame(QStringLiteral("Regulator Sensing Current (A)"), kSensingCurrentField));
    fieldsColumn->addStretch();

    grid->addLayout(leftColumn, 0, 0);
    grid->addLayout(fieldsColumn, 0, 1);
    // Column 2 is empty and takes all extra width, so the two real columns keep their natural
    // width at the left.
    grid->setColumnStretch(2, 1);

    // Scrolls rather than squeezes when the window is small or the text large.
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(page);

    tabSystemConfig_ = new QTabWidget(this);
    tabSystemConfig_->setObjectName(QStringLiteral("tabSystemConfig"));
    tabSystemConfig_->addTab(scroll, ScreenCaption(kTag));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(tabSystemConfig_);

    // These calls rely on the build calls above: txtGeneric fields, txtVersion_ boxes and the
    // options_ slots must already exist.
    lockSensingCurrent();
    txtVersion_[0]->setText(ShortProgramVersion());
    PaintControls(program.controls.state());
    showOptions();
    showFields();

    // The sender is cleared in the destructor, so the transfer never calls back into a destroyed
    // screen.
    program.transfer.setScreenSender(kTag, [this] { sendField(); });
    // The sensing voltage is moved onto the allowed set again right before it goes out; the
    // ordinary send follows.
    program.transfer.setSendPreparation(kTag, [this] {
        if (this->program().state.FieldIndex == kSensingVoltageField)
            snapSensingVoltageField();
        return false;
    });
}

SystemConfigurationScreen::~SystemConfigurationScreen() {
    program().transfer.setScreenSender(kTag, {});
    program().transfer.setSendPreparation(kTag, {});
}

QWidget*
SystemConfigurationScreen::buildOptionFrame(const QString& caption, const QString& name,
                                            const std::array<std::pair<int, QString>, 2>& options,
                                            int group, int param, bool readsStatus) {
    auto* frame = new QGroupBox(caption);
    auto* box = new QVBoxLayout(frame);
    box->setContentsMargins(kFrameMargins);
    auto* buttons = new QButtonGroup(frame);
    for (const auto& [id, text] : options) {
        auto* button = new QRadioButton(text, frame);
        button->setObjectName(name + QString::number(id));
        buttons->addButton(button, id);
        box->addWidget(button);
    }
    // options_ has fixed slots; each frame takes the first empty one (no buttons yet), and the
    // assertion catches more frames than slots. The click handler keeps a pointer to that slot.
    const auto slot = std::find_if(options_.begin(), options_.end(),
                                   [](const OptionGroup& o) { return o.buttons == nullptr; });
    Q_ASSERT(slot != options_.end());
    *slot = OptionGroup{buttons, group, param, readsStatus};
    const OptionGroup* option = &*slot;
    // idClicked: only the person's clicks, not the screen setting the options from the store.
    connect(buttons, &QButtonGroup::idClicked, this, [this, option](int id) {
        // The click is not handled inside the signal; it is passed to program().link.RunOperation,
        // with the slot pointer and the id captured by value.
        program().link.RunOperation([this, option, id] { optionClicked(*option, id); });
    });
    return frame;
}

QWidget* SystemConfigurationScreen::buildFieldFrame(const QString& caption, int index) {
    auto* frame = new QGroupBox(caption);
    auto* box = new QHBoxLayout(frame);
    box->setContentsMargins(kFrameMargins);
    QLineEdit* edit = addField(index);
    edit->setAlignment(Qt::AlignRight);
    // Ten digits are the most any of these fields holds; the width left goes to the versions.
    edit->setMaximumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")) + 16);
    box->addWidget(edit);
    return frame;
}

QWidget* SystemConfigurationScreen::buildVersionFrame() {
    auto* frame = new QGroupBox(QStringLiteral("Version Numbers"));
    auto* grid = new QGridLayout(frame);
    const std::array<QString, 2> labels = {QStringLiteral("PC Windows Software"),
                                           QStringLiteral("ZVR-100")};
    for (int i = 0; i < 2; ++i) {
        auto* box = new QLineEdit(frame);
        box->setObjectName(QStringLiteral("txtVersion%1").arg(i));
        box->setReadOnly(true);
        box->setFocusPolicy(Qt::NoFocus);
        box->setAlignment(Qt::AlignCenter);
        // Wide enough for a version in the form 00.00.00 plus 16 px of padding.
        box->setMinimumWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("00.00.00")) + 16);
        grid->addWidget(new QLabel(labels[size_t(i)], frame), i, 0);
        grid->addWidget(box, i, 1);
        // Box 0 shows the program's version, box 1 the unit's.
        txtVersion_[size_t(i)] = box;
    }
    return frame;
}

QWidget* SystemConfigurationScreen::buildAlarm() {
    auto* holder = new QWidget;
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    shpAlarm_ = new AlarmLamp(QSize(24, 16), holder);
    auto* label = new QLabel(QStringLiteral("ALARM SIGNAL"), holder);
    label->setObjectName(QStringLiteral("labAlarm"));
    row->addWidget(shpAlarm_);
    row->addWidget(label);
    row->addStretch();
    return holder;
}

// ---------------------------------------------------------------------------------------------
// Showing

void SystemConfigurationScreen::SelectFirstTab() {
    tabSystemConfig_->setCurrentIndex(0);
}

void SystemConfigurationScreen::PaintControls(const ShellControls::State& state) {
    // Text is forced to black so it stays readable on both the open and the closed colour.
    const QColor colour = state.versionBoxesOpen ? kOpenColour : kClosedColour;
    for (QLineEdit* box : txtVersion_) {
        QPalette palette = box->palette();
        palette.setColor(QPalette::Base, colour);
        palette.setColor(QPalette::Text, Qt::black);
        box->setPalette(palette);
    }
    // Only the unit's box takes its text from the state; the program's box is set from
    // ShortProgramVersion.
    txtVersion_[1]->setText(state.versionText);

    shpAlarm_->setFill(state.alarmFill);
}

void SystemConfigurationScreen::showOptions() {
    for (const OptionGroup& option : options_) {
        // Any stored value other than 1 selects button 0, so a stored 2 shows as the id-0 choice;
        // a missing button leaves the group as it is.
        const int id = program().store.value(option.group, option.param) == 1 ? 1 : 0;
        if (QAbstractButton* button = option.buttons->button(id))
            button->setChecked(true);
    }
}

void SystemConfigurationScreen::showFields() {
    // Fields below kSensingCurrentField are shown through ShowFieldValue; the sensing current is
    // written straight from its store parameter.
    for (int i = 0; i < kSensingCurrentField; ++i)
        ShowFieldValue(i);
    txtGeneric(kSensingCurrentField)
        ->setText(QString::number(program().store.value(GroupCnf, kSensingCurrentParam)));
}

void SystemConfigurationScreen::lockSensingCurrent() {
    QLineEdit* field = txtGeneric(kSensingCurrentField);
    // Read-only with white text on black to mark the field as display only.
    field->setReadOnly(true);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, Qt::black);
    palette.setColor(QPalette::Text, Qt::white);
    field->setPalette(palette);
}

void SystemConfigurationScreen::refreshSensingCurrent() {
    // Offline nothing is read and the field keeps what the store holds.
    if (program().linkState.isCommOpen())
        program().transfer.ReadSetting(GroupCnf, kSensingCurrentParam);
    lockSensingCurrent();
}

// Unlike ShowStoreValues, this asks the unit for the sensing current again before showing.
void SystemConfigurationScreen::ShowScreenValues() {
    refreshSensingCurrent();
    showOptions();
    showFields();
}

void SystemConfigurationScreen::ShowStoreValues() {
    lockSensingCurrent();
    showOptions();
    showFields();
}

void SystemConfigurationScreen::Activate() {
    Program& p = program();
    UserPrompts& prompts = p.prompts;
    const bool open = p.linkState.isCommOpen();
    // The wait box and busy pointer stay up across all the reads below; the method has no early
    // return, so both are always reset at its end.
    prompts.waitBox().setCaption(WaitBoxState::kDefaultCaption);
    prompts.waitBox().show();
    prompts.setBusyPointer(true);

    if (open) {
        p.connection.IdentifyUnit();
        const QString version = p.state.VersionInfo[2];
        // Only a version text longer than four characters replaces what the box shows.
        if (version.size() > 4)
            txtVersion_[1]->setText(version);
        p.transfer.ReadStatus();
    } else {
        txtVersion_[1]->setText(kNoVersion);
    }
    txtVersion_[0]->setText(ShortProgramVersion());

    refreshSensingCurrent();

    // Settings are read only when the last read succeeded; the first four pairs are the option
    // frames' parameters (GroupCnf 2, 3, 5 and GroupSys 8).
    if (open && p.linkState.lastReadOK()) {
        const std::pair<int, int> reads[] = {{GroupCnf, 2},  {GroupCnf, 3},  {GroupCnf, 5},
                                             {GroupSys, 8},  {GroupCnf, 11}, {GroupCnf, 14},
                                             {GroupCnf, 15}, {GroupCnf, 17}};
        for (const auto& [group, param] : reads)
            p.transfer.ReadSetting(group, param);
    }
    // The sensing ratio is updated whenever the link is open, even after a failed read.
    if (open)
        p.transfer.UpdateSensingRatio();

    showOptions();
    showFields();

    prompts.setBusyPointer(false);
    prompts.waitBox().hide();
}

// ---------------------------------------------------------------------------------------------
// Editing

void SystemConfigurationScreen::optionClicked(const OptionGroup& option, int id) {
    Program& p = program();
    UserPrompts& prompts = p.prompts;
    if (p.linkState.isCommOpen()) {
        // The unit stopped answering: leave its setting alone.
        if (p.linkState.lastReadOK()) {
            prompts.setBusyPointer(true);
            WriteOption(option.group, option.param, id);
            // Only the Limiter Mode frame has readsStatus set.
            if (option.readsStatus)
                p.transfer.ReadStatus();
            prompts.setBusyPointer(false);
        }
    } else {
        // Offline the choice still goes into the store, for a settings file.
        prompts.messageBox(kNotAvailableMessage, kUnitTitle, MsgIcon::Information);
        WriteOption(option.group, option.param, id);
    }
    // The options show what the store holds: the unit's echo, or the refusal of the click.
    showOptions();
}

// Values are moved onto the allowed set: 90 gives 100, 150 gives 140, 185 gives 200, 300 gives
// 280, 350 gives 400, 570 gives 560 and 700 gives 600; values in the gaps, such as 120, 250 or
// 450, come back unchanged.
double SystemConfigurationScreen::SnapSensingVoltage(double v) {
    if (v < 100)
        return 100;
    if (v >= 140 && v < 170)
        return 140;
    if (v >= 170 && v < 200)
        return 200;
    if (v >= 280 && v < 340)
        return 280;
    if (v >= 340 && v < 400)
        return 400;
    if (v >= 560 && v < 580)
        return 560;
    if (v >= 580)
        return 600;
    return v;
}

void SystemConfigurationScreen::snapSensingVoltageField() {
    QLineEdit* field = txtGeneric(kSensingVoltageField);
    const InputValidator& v = program().validator;
    // Empty or non-numeric text is left for the range check, which puts the old value back,
    // rather than becoming 100 V.
    if (!v.isNumeric(field->text()))
        return;
    const double entered = v.toNumber(field->text());
    const double snapped = SnapSensingVoltage(entered);
    // Only a changed value is written back, rounded: "185" becomes "200", while "120" stays as
    // typed.
    if (snapped != entered)
        field->setText(QString::number(qRound(snapped)));
}

void SystemConfigurationScreen::snapSensingCurrentField() {
    QLineEdit* field = txtGeneric(kSensingCurrentField);
    const InputValidator& v = program().validator;
    if (!v.isNumeric(field->text()))
        return;
    // Below 3 becomes 1 and anything else 5: 2.9 gives 1, while 3 and 10 give 5.
    field->setText(v.toNumber(field->text()) < 3 ? QStringLiteral("1") : QStringLiteral("5"));
}

// Snapping runs first, so the range check sees the allowed value rather than the typed one.
void SystemConfigurationScreen::BeforeFieldCheck(int index) {
    if (index == kSensingVoltageField)
        snapSensingVoltageField();
    else if (index == kSensingCurrentField)
        snapSensingCurrentField();
}

void SystemConfigurationScreen::sendField() {
    Program& p = program();
    const int index = p.state.FieldIndex;
    // fieldOnScreen gives null for an index not on this screen, and the guard below returns in
    // that case.
    const FieldInfo* field = fieldOnScreen(kTag, index);
    QLineEdit* edit = txtGeneric(index);
    // The sensing current is shown only; it has no parameter to write.
    if (field == nullptr || edit == nullptr || !field->isStored())
        return;
    p.transfer.SendField(field->fieldNumber, edit->text());
    // A sensing voltage change also makes the store recompute the AVR set-point limits after the
    // send.
    if (index == kSensingVoltageField)
        p.store.RecomputeAvrSetpointLimits();
}

void SystemConfigurationScreen::closeEvent(QCloseEvent* event) {
    // Closing the screen commits what was sent to the unit's non-volatile memory.
    program().transfer.SaveAllSettings();
    // The base class's close handling runs only after the save.
    SettingsScreen::closeEvent(event);
}

} // namespace zvr
