/*
 * Builds the setting adjustments screen: ten setpoint fields in nine group boxes, laid out in two
 * columns on one tab, with an alarm lamp below. Values flow from the unit through SettingsTransfer
 * reads into the SettingsStore; refreshFromStore then recomputes the store's derived bands and
 * shows every field. Activate and a tab click read from the unit first, while ShowScreenValues
 * uses only the store. An edit goes out through the sender registered with the transfer: it writes
 * the field, reads it back and redisplays it. The VAR, PF and voltage matching frames are enabled
 * by GroupCnf parameters 6 and 7.
 */
#include "screens/setting_adjustments_screen.h"

#include "common/user_prompts.h"
#include "program/program.h"
#include "settings/field_table.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

namespace zvr {

namespace {

// Frame of each field, and the frame captions.
constexpr std::array<int, SettingAdjustmentsScreen::kFieldCount> kFieldFrame = {0, 1, 2, 3, 4,
                                                                                5, 6, 7, 8, 8};
// Indexed by frame number; kFieldFrame and kFramePlaces refer to frames in this order.
const std::array<QString, SettingAdjustmentsScreen::kFrameCount> kFrameCaptions = {
    QStringLiteral("Automatic Voltage Regulator (AVR)"),
    QStringLiteral("Manual Control"),
    QStringLiteral("Reactive Power Control (VAR)"),
    QStringLiteral("Power Factor Control (PF)"),
    QStringLiteral("Fine Voltage Adjustment"),
    QStringLiteral("Droop"),
    QStringLiteral("Startup Control"),
    QStringLiteral("Voltage Matching"),
    QStringLiteral("Underfrequency Setting"),
};

// Two columns: the VAR/PF sign captions make a frame too wide for three at 640 pixels. Frames
// stack in their column by row.
struct FramePlace {
    // Used only to order the frames within a column; the value itself sets no position.
    int row;
    int column;
};
// Indexed by frame: the VAR frame (2) heads the right column, and the fine voltage frame (4) is
// third in the left one.
constexpr std::array<FramePlace, SettingAdjustmentsScreen::kFrameCount> kFramePlaces = {{
    {0, 0},
    {1, 0},
    {0, 1},
    {1, 1},
    {2, 0},
    {3, 0},
    {4, 0},
    {2, 1},
    {3, 1},
}};

// The order the unit is asked for the setpoints (by field index).
constexpr std::array<int, SettingAdjustmentsScreen::kFieldCount> kReadOrder = {1, 0, 2, 3, 4,
                                                                               5, 6, 7, 8, 9};

// The AVR setpoint: its send also recomputes the setpoint band, and FieldChecked rejects entries
// below kLowestSetpoint.
constexpr int kAvrField = 0;
// The PF setpoint always shows its three decimals: unity reads 1.000, as the unit's own
// display does.
constexpr int kPfField = 3;
const QString kPfPicture = QStringLiteral("0.000");
// Below this the AVR field cannot hold a real setpoint (the lower limit never goes under it).
constexpr double kLowestSetpoint = 85.0;
// Unity power factor: the unit may report it as -1, the screen shows it as 1.
constexpr qint32 kUnityPfLeading = -1000;
// refreshFromStore(true) rewrites a stored -1000 at GroupSet 14 as 1000.
constexpr qint32 kUnityPf = 1000;

} // namespace

SettingAdjustmentsScreen::SettingAdjustmentsScreen(Program& program, QWidget* parent)
    : SettingsScreen(kTag, ScreenCaption(kTag), program, parent) {
    tabAdjusments_ = new QTabWidget(this);
    tabAdjusments_->setObjectName(QStringLiteral("tabAdjusments"));

    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    // Compact frames: the nine of them fit the screen at the main window's designed size.
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setSpacing(4);
    std::array<QGridLayout*, kFrameCount> frameGrids{};
    for (int f = 0; f < kFrameCount; ++f) {
        auto* box = new QGroupBox(kFrameCaptions[size_t(f)], page);
        box->setObjectName(QStringLiteral("fraSettings%1").arg(f));
        frameGrids[size_t(f)] = new QGridLayout(box);
        frameGrids[size_t(f)]->setContentsMargins(8, 2, 8, 4);
        frameGrids[size_t(f)]->setVerticalSpacing(2);
        fraSettings_[size_t(f)] = box;
    }
    // Each column stacks its frames at their own heights (a grid would give the AVR frame the
    // height of the VAR frame beside it).
    std::array<QVBoxLayout*, 2> columns{};
    for (int c = 0; c < 2; ++c) {
        columns[size_t(c)] = new QVBoxLayout;
        columns[size_t(c)]->setSpacing(4);
        grid->addLayout(columns[size_t(c)], 0, c);
    }
    // The stable sort keeps frames that share a row in frame order, giving 0,2,1,3,4,7,5,8,6; the
    // left column gets 0,1,4,5,6 and the right 2,3,7,8.
    std::array<int, kFrameCount> order{};
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [](int a, int b) {
        return kFramePlaces[size_t(a)].row < kFramePlaces[size_t(b)].row;
    });
    for (int f : order)
        columns[size_t(kFramePlaces[size_t(f)].column)]->addWidget(fraSettings_[size_t(f)]);
    // A trailing stretch keeps the frames packed at the top instead of spread over the column's
    // height.
    for (QVBoxLayout* column : columns)
        column->addStretch();
    // Each field takes the next row of its frame's grid, label left and edit right. An index with
    // no FieldInfo still gets its edit, with an empty label.
    for (int i = 0; i < kFieldCount; ++i) {
        QGroupBox* box = fraSettings_[size_t(kFieldFrame[size_t(i)])];
        QGridLayout* g = frameGrids[size_t(kFieldFrame[size_t(i)])];
        const FieldInfo* fi = fieldOnScreen(kTag, i);
        QLineEdit* edit = addField(i);
        edit->setParent(box);
        edit->setMaximumWidth(90);
        const int row = g->rowCount();
        g->addWidget(new QLabel(fi ? fi->label : QString(), box), row, 0);
        g->addWidget(edit, row, 1);
    }
    // Sign captions span both grid columns on the row after the frame's last field, which is why
    // they are added after the field loop.
    const auto addSignLabel = [&](int f, const QString& text) {
        auto* label = new QLabel(text, fraSettings_[size_t(f)]);
        frameGrids[size_t(f)]->addWidget(label, frameGrids[size_t(f)]->rowCount(), 0, 1, 2);
    };
    addSignLabel(kVarFrame, QStringLiteral("Overexcited (+)                 Underexcited (-)   "));
    addSignLabel(kPfFrame, QStringLiteral("Lagging (+)                 Leading (-)   "));

    auto* scroll = new QScrollArea;
    scroll->setWidget(page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    tabAdjusments_->addTab(scroll, ScreenCaption(kTag));
    // A click on the tab bar runs TabClicked inside link.RunOperation, not directly from the
    // signal.
    connect(tabAdjusments_, &QTabWidget::tabBarClicked, this,
            [this] { this->program().link.RunOperation([this] { TabClicked(); }); });

    shpAlarm_ = new AlarmLamp(QSize(16, 16), this);
    auto* labAlarm = new QLabel(QStringLiteral("ALARM SIGNAL"), this);
    labAlarm->setObjectName(QStringLiteral("labAlarm"));
    auto* alarmRow = new QHBoxLayout;
    alarmRow->addWidget(shpAlarm_);
    alarmRow->addWidget(labAlarm);
    alarmRow->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 2);
    layout->setSpacing(2);
    layout->addWidget(tabAdjusments_);
    layout->addLayout(alarmRow);
    // The lamp starts from the shell's current state instead of waiting for the next paint.
    PaintControls(program.controls.state());

    // The destructor clears this registration, so the transfer keeps no call into a destroyed
    // screen.
    program.transfer.setScreenSender(kTag, [this] { SendSettings(); });
}

SettingAdjustmentsScreen::~SettingAdjustmentsScreen() {
    program().transfer.setScreenSender(kTag, {});
}

// Reads each field's group and parameter in kReadOrder (field 1 before field 0), skipping indices
// without FieldInfo. withFunctions also reads GroupCnf 6 and 7, the switches that enableFrames
// tests.
void SettingAdjustmentsScreen::readSetpoints(bool withFunctions) {
    SettingsTransfer& transfer = program().transfer;
    for (int index : kReadOrder) {
        if (const FieldInfo* fi = fieldOnScreen(kTag, index))
            transfer.ReadSetting(fi->group, fi->param);
    }
    if (withFunctions) {
        transfer.ReadSetting(GroupCnf, 6);
        transfer.ReadSetting(GroupCnf, 7);
    }
}

// Only a value of exactly 1 enables; 0 or any other value disables. VAR and PF share switch 6.
void SettingAdjustmentsScreen::enableFrames() {
    const SettingsStore& store = program().store;
    const bool varPf = store.value(GroupCnf, 6) == 1;
    fraSettings_[kVarFrame]->setEnabled(varPf);
    fraSettings_[kPfFrame]->setEnabled(varPf);
    fraSettings_[kMatchingFrame]->setEnabled(store.value(GroupCnf, 7) == 1);
}

// Recomputes the voltage band, the setpoint band and the AVR limits in that order, then redisplays
// all ten fields.
void SettingAdjustmentsScreen::refreshFromStore(bool unityPf) {
    SettingsStore& store = program().store;
    store.RecomputeVoltageBand();
    store.RecomputeSetpointBand();
    store.RecomputeAvrSetpointLimits();
    // The rewrite is made in the store itself, so anything that reads GroupSet 14 afterwards sees
    // 1000.
    if (unityPf && store.value(GroupSet, 14) == kUnityPfLeading)
        store.setValue(GroupSet, 14, kUnityPf);
    for (int i = 0; i < kFieldCount; ++i)
        showField(i);
}

void SettingAdjustmentsScreen::showField(int index) {
    ShowFieldValue(index, index == kPfField ? kPfPicture : QString());
}

// Store only: nothing is read from the unit, and a leading unity PF is shown as stored.
void SettingAdjustmentsScreen::ShowScreenValues() {
    enableFrames();
    refreshFromStore(false);
}

// The setpoints and function switches are read only if the status read succeeds, after Delay(100).
// Frames and fields are refreshed either way, from whatever the store then holds.
void SettingAdjustmentsScreen::Activate() {
    Program& p = program();
    p.prompts.setBusyPointer(true);
    if (p.transfer.ReadStatus()) {
        p.link.Delay(100);
        readSetpoints(true);
    }
    enableFrames();
    refreshFromStore(true);
    p.prompts.setBusyPointer(false);
}

// Setpoints are read only when the last link read succeeded, but GroupCnf 11 and GroupReg 12 are
// read regardless. The function switches are not reread and frame enabling is not redone.
void SettingAdjustmentsScreen::TabClicked() {
    Program& p = program();
    p.prompts.setBusyPointer(true);
    if (p.linkState.lastReadOK())
        readSetpoints(false);
    p.transfer.ReadSetting(GroupCnf, 11);
    p.transfer.ReadSetting(GroupReg, 12);
    refreshFromStore(true);
    p.prompts.setBusyPointer(false);
}

void SettingAdjustmentsScreen::SelectFirstTab() {
    tabAdjusments_->setCurrentIndex(0);
}

void SettingAdjustmentsScreen::PaintControls(const ShellControls::State& state) {
    shpAlarm_->setFill(state.alarmFill);
}

// Sends the field named by the program state's FieldIndex, not one passed in; if that index has no
// FieldInfo or no edit, nothing is sent.
void SettingAdjustmentsScreen::SendSettings() {
    Program& p = program();
    const int index = p.state.FieldIndex;
    const FieldInfo* fi = fieldOnScreen(kTag, index);
    QLineEdit* edit = txtGeneric(index);
    if (!fi || !edit)
        return;
    p.transfer.SendField(fi->fieldNumber, edit->text());
    // The unit needs a moment before it reports the value it took.
    p.link.Delay(50);
    // The read-back updates the store, so showField displays the value the unit accepted rather
    // than the text typed.
    p.transfer.ReadSetting(fi->group, fi->param);
    showField(index);
    // Only an AVR change moves the setpoint band, and it is recomputed after the read-back.
    if (index == kAvrField)
        p.store.RecomputeSetpointBand();
}

void SettingAdjustmentsScreen::FieldChecked(int index) {
    SettingsScreen::FieldChecked(index);
    QLineEdit* edit = txtGeneric(index);
    // After the base check, an AVR entry below 85 (for example 80) is replaced by the field's
    // stored value.
    if (index == kAvrField && edit && program().validator.toNumber(edit->text()) < kLowestSetpoint)
        ShowFieldValue(kAvrField);
}

void SettingAdjustmentsScreen::closeEvent(QCloseEvent* event) {
    // What was entered here are working values in the unit: closing commits them, as soon as
    // the line is free.
    program().link.PersonAction(CommandLink::WhenBusy::WaitTurn, CommandLink::LineUse::Sequence,
                                [this] { program().transfer.SaveAllSettings(); });
    SettingsScreen::closeEvent(event);
}

} // namespace zvr
