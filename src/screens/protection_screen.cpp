/*
 * Builds the Protection Settings page as four limiter boxes of numeric fields and Enable/Disable
 * radio pairs, and keeps the pairs in step with prt parameters of the store. Each OptionPair
 * records its parameter, whether its buttons are swapped, how unexpected stored values are shown
 * and which sub-frame it enables. select and showOption paint the pairs from the store, while
 * clicked writes a choice to the unit (or, offline, to the store) and then repaints from what the
 * store holds. Activate reads the screen's settings from the unit before showing them, and the
 * constructor registers sendField as this screen's field sender, which the destructor removes
 * again.
 */
#include "screens/protection_screen.h"

#include "common/user_prompts.h"
#include "program/program.h"
#include "settings/field_table.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace zvr {

namespace {

const QString kUnitTitle = QStringLiteral("ZVR-100");
const QString kNotAvailable =
    QStringLiteral("             The communication is not available.\r\n\r\n"
                   "Please read Instructions and then open the Comm Port.");

// The numeric fields this screen shows, from txtGeneric11 through txtGeneric15 inclusive;
// ShowScreenValues walks this range.
constexpr int kFirstField = 11;
constexpr int kLastField = 15;
// Pause after an option edit before the stored value is compared with the choice, and again after
// a dependent frame changes.
constexpr int kOptionDelayMs = 20;

// What showing the screen reads, in order; lim 2 is read again at the end.
constexpr std::pair<int, int> kActivationReads[] = {
    {GroupLim, 2},  {GroupPrt, 3},  {GroupPrt, 4},  {GroupPrt, 6},  {GroupPrt, 9}, {GroupPrt, 10},
    {GroupPrt, 11}, {GroupPrt, 12}, {GroupPrt, 13}, {GroupPrt, 16}, {GroupLim, 2},
};

// Wrapping lets a long caption break over lines instead of widening its box.
QLabel* fieldLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

ProtectionScreen::ProtectionScreen(Program& program, QWidget* parent)
    : SettingsScreen(kScreen, QStringLiteral("Protection Settings"), program, parent) {
    // The page sits in a scroll area, so the four boxes stay reachable when the window is smaller
    // than they need.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* page = new QWidget(scroll);
    scroll->setWidget(page);
    auto* grid = new QGridLayout(page);

    const auto limiter = [&](int n, const QString& caption) {
        auto* box = new QGroupBox(caption, page);
        box->setObjectName(QStringLiteral("fraProtectLimiter%1").arg(n));
        return box;
    };
    // Adds a caption and the edit box of one field index on a row; a field with no table entry
    // gets an empty caption, and the box made by addField is moved into the limiter box.
    const auto field = [&](QGroupBox* box, QGridLayout* layout, int row, int index) {
        const FieldInfo* fi = fieldOnScreen(kScreen, index);
        layout->addWidget(fieldLabel(fi ? fi->label : QString(), box), row, 0);
        QLineEdit* edit = addField(index);
        edit->setParent(box);
        edit->setMaximumWidth(80);
        layout->addWidget(edit, row, 1);
    };
    const QString enable = QStringLiteral("Enable");
    const QString disable = QStringLiteral("Disable");
    const QString shutdown = QStringLiteral("Hardware Shutdown");

    // Field Overvoltage
    auto* fov = limiter(0, QStringLiteral("Field Overvoltage"));
    auto* fovLayout = new QGridLayout(fov);
    field(fov, fovLayout, 0, 13);
    // The Alarm pair (prt 2) enables the Hardware Shutdown frame below it only while it holds 1,
    // the default enablesAt.
    fovLayout->addWidget(addOptionFrame(FOVShutdownOption, "opFOVShutdownOption",
                                        QStringLiteral("Alarm"), enable, disable, 2),
                         1, 0, 1, 2);
    QGroupBox* fovShutdown =
        addOptionFrame(FOVShutdown, "opFOVShutdown", shutdown, enable, disable, 11);
    fovLayout->addWidget(fovShutdown, 2, 0, 1, 2);
    options_[FOVShutdownOption].dependent = fovShutdown;

    // Generator Overvoltage
    auto* gov = limiter(1, QStringLiteral("Generator Overvoltage"));
    auto* govLayout = new QGridLayout(gov);
    field(gov, govLayout, 0, 14);
    govLayout->addWidget(
        addOptionFrame(GenOverVoltage, "opGenOverVoltage", shutdown, enable, disable, 9), 1, 0, 1,
        2);
    govLayout->setRowStretch(2, 1);

    // Loss Of Sensing Voltage
    auto* los = limiter(2, QStringLiteral("Loss Of Sensing Voltage"));
    auto* losLayout = new QGridLayout(los);
    field(los, losLayout, 0, 15);
    // These flags are set before addOptionFrame, which fills only param, group and buttons and
    // leaves the other members as they are.
    options_[TransferFCR].inverted = true;
    options_[TransferFCR].threeWay = true;
    options_[TransferFCR].enablesAt = 0;
    // Three-way: when the screen is shown, a stored value other than 0 or 1 leaves the pair's
    // buttons as they were.
    options_[LOSShutdown].threeWay = true;
    losLayout->addWidget(addOptionFrame(TransferFCR, "opTransferFCR", QStringLiteral("LOS Option"),
                                        QStringLiteral("Shutdown Regulator"),
                                        QStringLiteral("Transfer To Manual"), 4),
                         1, 0, 1, 2);
    QGroupBox* losShutdown =
        addOptionFrame(LOSShutdown, "opLOSShutdown", shutdown, enable, disable, 10);
    losLayout->addWidget(losShutdown, 2, 0, 1, 2);
    options_[TransferFCR].dependent = losShutdown;

    // OEL
    auto* oel = limiter(3, QStringLiteral("OEL"));
    auto* oelLayout = new QGridLayout(oel);
    field(oel, oelLayout, 0, 11);
    field(oel, oelLayout, 1, 12);
    oelLayout->addWidget(addOptionFrame(OELShutdown, "opOELShutdown", shutdown, enable, disable, 3),
                         2, 0, 1, 2);
    oelLayout->setRowStretch(3, 1);

    grid->addWidget(fov, 0, 0);
    grid->addWidget(gov, 0, 1);
    grid->addWidget(los, 1, 0);
    grid->addWidget(oel, 1, 1);

    auto* alarmRow = new QHBoxLayout;
    shpAlarm_ = new AlarmLamp(QSize(16, 16), page);
    auto* labAlarm = new QLabel(QStringLiteral("ALARM SIGNAL"), page);
    labAlarm->setObjectName(QStringLiteral("labAlarm"));
    alarmRow->addStretch(1);
    alarmRow->addWidget(shpAlarm_);
    alarmRow->addWidget(labAlarm);
    grid->addLayout(alarmRow, 2, 0, 1, 2);
    grid->setRowStretch(3, 1);
    // Compact frames, nested ones included: the screen fits at the main window's designed size.
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setSpacing(4);
    // findChildren also finds the option frames, because addWidget moved them from the screen into
    // their limiter boxes; every group box here was given a layout, so layout() is never null.
    for (QGroupBox* box : page->findChildren<QGroupBox*>()) {
        box->layout()->setContentsMargins(8, 2, 8, 4);
        box->layout()->setSpacing(2);
    }
    // Paints the alarm lamp at once, which needs shpAlarm_ to be built first.
    PaintControls(program.controls.state());

    // The sender captures this, so the destructor replaces it with an empty one.
    program.transfer.setScreenSender(kScreen, [this] { sendField(); });
}

ProtectionScreen::~ProtectionScreen() {
    program().transfer.setScreenSender(kScreen, {});
}

QGroupBox* ProtectionScreen::addOptionFrame(Option option, const char* name, const QString& caption,
                                            const QString& text1, const QString& text0, int param) {
    // The frame starts as a child of the screen and is reparented by the layout it is added to.
    auto* frame = new QGroupBox(caption, this);
    frame->setObjectName(QStringLiteral("fraProtections%1").arg(int(option)));
    auto* layout = new QHBoxLayout(frame);
    OptionPair& pair = options_[option];
    pair.param = param;
    pair.group = new QButtonGroup(frame);
    const QString texts[2] = {text0, text1};
    // Index 1 (the text1 caption) is added first, so it sits on the left; its button-group id and
    // its slot in buttons equal the index, which is how select finds it.
    for (int index : {1, 0}) {
        auto* button = new QRadioButton(texts[index], frame);
        button->setObjectName(QString::fromLatin1(name) + QString::number(index));
        pair.group->addButton(button, index);
        pair.buttons[index] = button;
        layout->addWidget(button);
        // clicked, not toggled: showing the store's value must not count as a click.
        connect(button, &QRadioButton::clicked, this, [this, option, index] {
            program().link.RunOperation([this, option, index] { clicked(option, index); });
        });
    }
    layout->addStretch(1);
    return frame;
}

QRadioButton* ProtectionScreen::optionButton(Option option, int index) const {
    // An option or index out of range gives null instead of reading past the arrays.
    if (option < 0 || option >= OptionCount || (index != 0 && index != 1))
        return nullptr;
    return options_[option].buttons[index];
}

QGroupBox* ProtectionScreen::dependentFrame(Option option) const {
    if (option < 0 || option >= OptionCount)
        return nullptr;
    return options_[option].dependent;
}

void ProtectionScreen::select(Option option, int value) {
    OptionPair& pair = options_[option];
    // Example: for TransferFCR, value 0 checks button 1 (Shutdown Regulator) and, since enablesAt
    // is 0, enables the LOS Hardware Shutdown frame; value 1 checks Transfer To Manual and
    // disables it.
    const int index = pair.inverted ? 1 - value : value;
    pair.buttons[index]->setChecked(true);
    if (pair.dependent)
        pair.dependent->setEnabled(value == pair.enablesAt);
}

void ProtectionScreen::showOption(Option option, bool twoWay) {
    const OptionPair& pair = options_[option];
    const qint32 stored = program().store.value(GroupPrt, pair.param);
    // Example: a stored 2 on LOSShutdown changes nothing when the screen is shown, but after a
    // failed click (twoWay) it selects value 0.
    if (stored == 1 || stored == 0)
        select(option, stored);
    else if (twoWay || !pair.threeWay)
        select(option, 0);
}

void ProtectionScreen::ShowScreenValues() {
    for (int index = kFirstField; index <= kLastField; ++index)
        ShowFieldValue(index);
    for (int option = 0; option < OptionCount; ++option)
        showOption(Option(option), false);
}

void ProtectionScreen::Activate() {
    Program& p = program();
    LinkState& link = p.linkState;
    UserPrompts& prompts = p.prompts;
    // The wait box and busy pointer are cleared on every path, because ShowScreenValues runs
    // whether or not anything was read.
    prompts.waitBox().show();
    prompts.setBusyPointer(true);
    // Reads only while the port is open and this is the current screen; otherwise the store's
    // values are shown as they are.
    if (link.isCommOpen() && p.state.CurrentScreen == Tag()) {
        // The settings are read only after the status read succeeds, in the order of
        // kActivationReads.
        if (p.transfer.ReadStatus()) {
            for (const auto& [group, param] : kActivationReads)
                p.transfer.ReadSetting(group, param);
        }
    }
    ShowScreenValues();
    prompts.waitBox().hide();
    prompts.setBusyPointer(false);
}

void ProtectionScreen::clicked(Option option, int index) {
    Program& p = program();
    LinkState& link = p.linkState;
    OptionPair& pair = options_[option];
    // The value sent or stored, with TransferFCR's swapped buttons turned back into the stored
    // meaning.
    const int value = pair.inverted ? 1 - index : index;

    if (link.isCommOpen()) {
        if (!link.lastReadOK()) {
            // The unit stopped answering: leave its setting alone.
            showOption(option, true);
            return;
        }
        p.prompts.setBusyPointer(true);
        // The store is compared with the choice after the delay, to see whether the unit took the
        // edit.
        p.transfer.EditSetting(GroupPrt, pair.param, value);
        p.link.Delay(kOptionDelayMs);
        // A refused or unanswered edit leaves the unit as it was: show what it holds.
        if (p.store.value(GroupPrt, pair.param) != value) {
            showOption(option, true);
        } else if (pair.dependent) {
            // The dependent frame follows only a value the store confirms.
            pair.dependent->setEnabled(value == pair.enablesAt);
            p.link.Delay(kOptionDelayMs);
        }
        p.prompts.setBusyPointer(false);
        return;
    }

    // Offline, the user is told the link is unavailable before the choice is handled.
    p.prompts.messageBox(kNotAvailable, kUnitTitle, MsgIcon::Information);
    if (option == FOVShutdown) {
        // The hardware shutdown of the field overvoltage is not changed offline.
        showOption(option, true);
    } else {
        // The other pairs keep the choice in the store alone, and their dependent frame follows
        // it.
        p.store.setEntry(GroupPrt, pair.param, value);
        if (pair.dependent) {
            p.link.Delay(kOptionDelayMs);
            pair.dependent->setEnabled(value == pair.enablesAt);
        }
    }
}

void ProtectionScreen::sendField() {
    // Sends the box of the field index held in the program state, and only when that index is a
    // field of this screen with an edit box.
    const int index = program().state.FieldIndex;
    const FieldInfo* fi = fieldOnScreen(kScreen, index);
    QLineEdit* edit = txtGeneric(index);
    if (fi && edit)
        program().transfer.SendField(fi->fieldNumber, edit->text());
}

void ProtectionScreen::PaintControls(const ShellControls::State& state) {
    // Of the shell's state, only the alarm fill is shown on this screen.
    shpAlarm_->setFill(state.alarmFill);
}

void ProtectionScreen::closeEvent(QCloseEvent* event) {
    // Closing the screen enables the screen bar again before the base class handles the close.
    program().controls.change([](ShellControls::State& s) { s.screenBarEnabled = true; });
    SettingsScreen::closeEvent(event);
}

} // namespace zvr
