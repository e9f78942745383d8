/*
 * Builds the Control Gains screen: a stability-range field and alarm lamp above three group boxes
 * of gain fields, all inside one scrollable tab. It registers this screen's single-field sender
 * and its send-preparation step with the program's transfer object, and the destructor removes
 * both. The stability range decides the rest: when it equals kUserGains, KP, KI and KD are enabled
 * and the PID button flag is set, otherwise they are locked. Activation, a checked field and
 * ShowScreenValues all redraw every field and then reapply that rule. Closing queues a save of all
 * settings on the command link before the base close runs.
 */
#include "screens/control_gains_screen.h"

#include "common/rounding.h"
#include "common/user_prompts.h"
#include "program/program.h"
#include "settings/field_table.h"
#include "settings/input_validation.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace zvr {

namespace {

// Fields 0..12: the range, then the gains in the order the frames place them, with TD last as
// field 12.
constexpr int kFieldCount = 13;
constexpr int kStabilityField = 0;
// KP, KI and KD: editable only with the user's own gains.
constexpr int kFirstPidField = 1;
constexpr int kLastPidField = 3;
// prepareSend writes fields 0 through this one separately when the user's gains are in force.
constexpr int kAvrKgField = 4;
// A stability range outside 1..20 is not a built-in set; prepareSend refuses it unless it is the
// user's value.
constexpr int kFirstSet = 1;
constexpr int kLastSet = 20;

using Params = QList<std::pair<int, int>>;

// What the unit loaded for a built-in range, read back after the range itself was written.
const Params kSenderReadBack = {{GroupReg, 4}, {GroupReg, 5}, {GroupReg, 6}, {GroupReg, 8},
                                {GroupReg, 9}, {GroupVpf, 8}, {GroupVpf, 6}, {GroupVpf, 7},
                                {GroupVpf, 9}, {GroupLim, 5}, {GroupLim, 6}, {GroupReg, 7}};
// Read after prepareSend writes a built-in range; it includes reg 11 as well as the gains.
const Params kRangeReadBack = {{GroupReg, 11}, {GroupReg, 4}, {GroupReg, 5}, {GroupReg, 6},
                               {GroupReg, 8},  {GroupReg, 9}, {GroupVpf, 6}, {GroupVpf, 7},
                               {GroupVpf, 8},  {GroupVpf, 9}, {GroupReg, 7}, {GroupLim, 5},
                               {GroupLim, 6}};
// Activation reads after reg 11.
const Params kActivationReads = {{GroupReg, 4}, {GroupReg, 5}, {GroupReg, 6},  {GroupReg, 7},
                                 {GroupReg, 8}, {GroupReg, 9}, {GroupReg, 10}, {GroupVpf, 6},
                                 {GroupVpf, 7}, {GroupVpf, 8}, {GroupVpf, 9},  {GroupLim, 5},
                                 {GroupLim, 6}};

const QString kAlarmText = QStringLiteral("ALARM SIGNAL");

} // namespace

ControlGainsScreen::ControlGainsScreen(Program& program, QWidget* parent)
    : SettingsScreen(kTag, ScreenCaption(kTag), program, parent) {
    tabGains_ = new QTabWidget(this);
    tabGains_->setObjectName(QStringLiteral("tabGains"));
    auto* scroll = new QScrollArea(tabGains_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget(scroll);
    scroll->setWidget(page);
    tabGains_->addTab(scroll, ScreenCaption(kTag));

    // Every gain box holds the widest gain whole ("1000.00"): KI 139.28 never loses a digit.
    const int fieldWidth = fontMetrics().horizontalAdvance(QStringLiteral("00000.00")) + 12;
    // Minimum and maximum are the same width, so every gain box has one fixed width and the
    // columns line up.
    const auto field = [&](int index) {
        QLineEdit* edit = addField(index);
        edit->setMinimumWidth(fieldWidth);
        edit->setMaximumWidth(fieldWidth);
        edit->setAlignment(Qt::AlignRight);
        return edit;
    };

    // Stability range and the alarm indicator above the frames.
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Stability Range"), page));
    top->addWidget(field(kStabilityField));
    top->addStretch();
    // The lamp's fill follows the controls' alarm state through PaintControls.
    shpAlarm_ = new AlarmLamp(QSize(18, 18), page);
    auto* labAlarm = new QLabel(kAlarmText, page);
    labAlarm->setObjectName(QStringLiteral("labAlarm"));
    top->addWidget(shpAlarm_);
    top->addWidget(labAlarm);

    const auto frame = [&](int n, const QString& caption) {
        auto* box = new QGroupBox(caption, page);
        // Frames are named fraControlGain0..2 in the order AVR, VAR/PF, OEL.
        box->setObjectName(QStringLiteral("fraControlGain%1").arg(n));
        return box;
    };
    // One row: label, left field, optional right field.
    // A long caption takes a second line rather than squeezing the boxes beside it.
    const auto row = [&](QGroupBox* box, QGridLayout* grid, int r, const QString& label, int left,
                         int right = -1) {
        auto* caption = new QLabel(label, box);
        caption->setWordWrap(true);
        grid->addWidget(caption, r, 0);
        // The caption's column takes the frame's spare width, so it wraps only when it must.
        grid->setColumnStretch(0, 1);
        grid->addWidget(field(left), r, 1);
        // A negative right index, the default, means the row has a single field.
        if (right >= 0)
            grid->addWidget(field(right), r, 2);
    };

    QGroupBox* avr = frame(0, QStringLiteral("AVR"));
    auto* avrGrid = new QGridLayout(avr);
    row(avr, avrGrid, 0, QStringLiteral("Proportional Gain KP"), 1);
    row(avr, avrGrid, 1, QStringLiteral("Integral Gain KI"), 2);
    // KD (field 3) and TD (field 12) share one row.
    row(avr, avrGrid, 2, QStringLiteral("KD <= Derivative Gain => TD"), 3, 12);
    row(avr, avrGrid, 3, QStringLiteral("AVR Loop Gain"), 4, 5);
    // The empty row under the AVR gains takes the frame's spare height.
    avrGrid->setRowStretch(4, 1);

    QGroupBox* varPf = frame(1, QStringLiteral("VAR/PF"));
    auto* varPfGrid = new QGridLayout(varPf);
    row(varPf, varPfGrid, 0, QStringLiteral("PF Integral Gain KI"), 6);
    row(varPf, varPfGrid, 1, QStringLiteral("VAR Integral Gain KI"), 7);
    row(varPf, varPfGrid, 2, QStringLiteral(" VAR <= Loop Gain Kg =>PF"), 8, 9);

    QGroupBox* oel = frame(2, QStringLiteral("OEL"));
    auto* oelGrid = new QGridLayout(oel);
    row(oel, oelGrid, 0, QStringLiteral("Integral Gain KI"), 10);
    row(oel, oelGrid, 1, QStringLiteral("Loop Gain Kg"), 11);

    auto* frames = new QGridLayout;
    // AVR spans both rows on the left, with VAR/PF and OEL stacked on the right.
    frames->addWidget(avr, 0, 0, 2, 1);
    frames->addWidget(varPf, 0, 1);
    frames->addWidget(oel, 1, 1);

    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->addLayout(top);
    pageLayout->addLayout(frames);
    pageLayout->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabGains_);

    // Both callbacks capture `this`; the destructor clears them so the transfer object cannot call
    // into a destroyed screen.
    program.transfer.setScreenSender(kTag, [this] { sendField(); });
    program.transfer.setSendPreparation(kTag, [this] { return prepareSend(); });
    // The lamp takes its fill from the current state at once rather than waiting for the next
    // change.
    PaintControls(program.controls.state());
}

const QList<std::pair<int, int>>& ControlGainsScreen::StabilityRangeReadBack() {
    // Returns the same list sendField reads back after the range is sent alone.
    return kSenderReadBack;
}

ControlGainsScreen::~ControlGainsScreen() {
    program().transfer.setScreenSender(kTag, {});
    program().transfer.setSendPreparation(kTag, {});
}

double ControlGainsScreen::fieldNumber(int index) const {
    const QLineEdit* edit = txtGeneric(index);
    // A field index with no box counts as 0, which is never the user's range. Text is parsed with
    // the person's decimal separator.
    return edit ? ToNumber(edit->text(), program().state.DecimalSeparator) : 0.0;
}

bool ControlGainsScreen::userGains() const {
    return fieldNumber(kStabilityField) == kUserGains;
}

void ControlGainsScreen::showAllFields() {
    // The range field is redrawn last, after all twelve gain fields.
    for (int i = 1; i < kFieldCount; ++i)
        ShowFieldValue(i);
    ShowFieldValue(kStabilityField);
}

void ControlGainsScreen::applyStabilityRange() {
    const bool user = userGains();
    // Only KP, KI and KD follow the range; the other gain fields stay enabled whatever the range.
    for (int i = kFirstPidField; i <= kLastPidField; ++i)
        txtGeneric(i)->setEnabled(user);
    updatePidButton();
}

void ControlGainsScreen::updatePidButton() {
    // The signal is emitted on every call, even when the flag did not change.
    pidButtonEnabled_ = userGains();
    emit PidButtonEnabledChanged(pidButtonEnabled_);
}

void ControlGainsScreen::ShowScreenValues() {
    showAllFields();
    // A loaded settings file may change the range while the screen is up.
    applyStabilityRange();
}

void ControlGainsScreen::Activate() {
    LinkState& link = program().linkState;
    UserPrompts& prompts = program().prompts;
    SettingsTransfer& transfer = program().transfer;

    // The wait box and busy pointer cover the reads; with the link closed the screen only redraws
    // from the store.
    prompts.waitBox().show();
    prompts.setBusyPointer(true);
    if (link.isCommOpen()) {
        program().link.Delay(100);
        // The status read comes first and its result is not checked; only the range read decides
        // whether the gains are read.
        transfer.ReadStatus();
        // A unit that did not answer the range will not answer the gains either.
        if (transfer.ReadSetting(GroupReg, 11))
            readBack(kActivationReads);
    }
    showAllFields();
    applyStabilityRange();
    prompts.waitBox().hide();
    prompts.setBusyPointer(false);
}

void ControlGainsScreen::SelectFirstTab() {
    tabGains_->setCurrentIndex(0);
}

void ControlGainsScreen::PaintControls(const ShellControls::State& state) {
    shpAlarm_->setFill(state.alarmFill);
}

void ControlGainsScreen::FocusGainField(int index) {
    if (QLineEdit* edit = txtGeneric(index))
        edit->setFocus(Qt::OtherFocusReason);
}

void ControlGainsScreen::FieldChecked(int index) {
    // The base check runs first, so the redraw and lock rule see the checked value.
    SettingsScreen::FieldChecked(index);
    showAllFields();
    applyStabilityRange();
}

bool ControlGainsScreen::eventFilter(QObject* watched, QEvent* event) {
    // A press or release on any watched widget refreshes the PID flag; the event still goes on to
    // the base filter.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)
        updatePidButton();
    return SettingsScreen::eventFilter(watched, event);
}

void ControlGainsScreen::readBack(const Params& params) {
    // Each read is tried in list order and its result is ignored, so one failure does not stop the
    // rest.
    for (const auto& [group, param] : params)
        program().transfer.ReadSetting(group, param);
}

void ControlGainsScreen::writeIfChanged(int index) {
    const FieldInfo* fi = fieldOnScreen(kTag, index);
    if (!fi)
        return;
    // The field is scaled to the unit's integer with half-even rounding: "0.125" with scale 100
    // gives 12.5, rounded to 12. No value (the rounding gives none) and a value equal to the store
    // are both skipped, so nothing is written.
    const std::optional<qint32> value = RoundHalfEvenToInt32(fieldNumber(index) * fi->scale);
    if (!value || *value == program().store.value(fi->group, fi->param))
        return;
    program().transfer.EditSetting(fi->group, fi->param, *value);
    // Redrawn after the edit so the box shows the value as stored.
    ShowFieldValue(index);
}

// The screen's sender: the one field last entered.
void ControlGainsScreen::sendField() {
    // Sends only the field last entered; an index not on this screen sends nothing.
    const int index = program().state.FieldIndex;
    const FieldInfo* fi = fieldOnScreen(kTag, index);
    if (!fi)
        return;
    program().transfer.SendField(fi->fieldNumber, txtGeneric(index)->text());
    // A new range makes the unit load a gain set, so the gains are read back. Any other field only
    // has its own box redrawn.
    if (index == kStabilityField)
        readBack(kSenderReadBack);
    else
        ShowFieldValue(index);
}

// SendToUnit's step for this screen. With the user's gains only what differs from the store is
// written; a built-in range is written and the gain set the unit loaded for it read back.
bool ControlGainsScreen::prepareSend() {
    SettingsTransfer& transfer = program().transfer;
    const int index = program().state.FieldIndex;
    if (userGains()) {
        // Fields past KD, such as the loop gains, trigger a send of the whole screen's settings
        // before the writes below.
        if (index > kLastPidField)
            transfer.SendScreenSettings();
        // Entering the range alone writes just the range. Any other field writes the range and
        // fields 1..4, each only where it differs from the store.
        if (index == kStabilityField) {
            writeIfChanged(kStabilityField);
        } else {
            for (int i = kStabilityField; i <= kAvrKgField; ++i)
                writeIfChanged(i);
        }
        return true;
    }
    const double range = fieldNumber(kStabilityField);
    // A built-in range outside 1..20 returns false and writes nothing.
    if (range < kFirstSet || range > kLastSet)
        return false;
    transfer.SendScreenSettings();
    // After the range is written, the gains the unit loaded for it are read back and shown.
    readBack(kRangeReadBack);
    showAllFields();
    return true;
}

void ControlGainsScreen::closeEvent(QCloseEvent* event) {
    // Gains entered here are working values in the unit: closing commits them, as soon as the
    // line is free.
    program().link.PersonAction(CommandLink::WhenBusy::WaitTurn, CommandLink::LineUse::Sequence,
                                [this] { program().transfer.SaveAllSettings(); });
    // The save is only queued; the base close runs at once, without waiting for it.
    SettingsScreen::closeEvent(event);
}

} // namespace zvr
