/*
 * Builds the modal PID window and runs its work. Choosing or entering T'do fills the exciter list
 * and calls ComputePIDGains, which writes the four gain boxes and plots the predicted step
 * response; editing a gain box redraws the prediction from the boxes. The list combo holds
 * formatted records: addToList appends them from the boxes, and getFromList puts them back while
 * loadingRecord_ holds off the T'do handler. updateGain copies the gains to the Control gains
 * screen when it is on view, offers to save the list, closes the window, and sends only when the
 * stored stability range means user gains.
 */
#include "pid/pid_form.h"

#include "common/numeric_picture.h"
#include "common/rounding.h"
#include "common/screen_id.h"
#include "common/user_prompts.h"
#include "pid/gain_fields.h"
#include "pid/prediction_chart.h"
#include "program/program.h"
#include "settings/input_validation.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <cmath>

namespace zvr {

namespace {

const QString kGenNameDefault = QStringLiteral("Generator Name");
const QString kFrequency = QStringLiteral("60");
const QString kZvrTitle = QStringLiteral("ZVR-100");
const QString kPidListTitle = QStringLiteral("PID List");
const QString kUpdateListQuestion =
    QStringLiteral("Do you want to UPDATE your changes to the PID List?\r\n\r\n");
const QString kSendQuestion =
    QStringLiteral("Press <Yes> button to send the AVR KP, KI and/or KD values into ZVR-100.");
const QString kSelectTdo = QStringLiteral(
    "Please select Generator Time Constant T'do, and then you can add it to PID List.");
const QString kSelectRecord =
    QStringLiteral("Please select a saved PID set in the PID List, then click <Get from a List>.");
const QString kListNotSaved = QStringLiteral("The PID List could not be saved to %1:\r\n%2");
const QString kNoGains = QStringLiteral("Compute the gains to see the response they predict.");

const QString kTimePicture = QStringLiteral("0.00");
// T'do offered: 1.00 to 15.00 s in steps of 0.05 s.
constexpr int kTdoFirstHundredths = 100;
// Kept in hundredths so the loop steps in integers and cannot drift; (1500 - 100) / 5 + 1 gives
// 281 entries, from 1.00 to 15.00.
constexpr int kTdoLastHundredths = 1500;
constexpr int kTdoStepHundredths = 5;

// The Control gains screen's fields the window fills, and what the unit holds for "user gains".
constexpr int kKpField = 1;
constexpr int kKiField = 2;
constexpr int kKdField = 3;
constexpr int kKgField = 4;
constexpr int kStabilityParam = 11;
// The store keeps the stability range times 100, so range 21 compares as 2100 in updateGain.
constexpr qint32 kUserGainsStored = GainFields::kUserGains * 100;
// Compared with state.CurrentScreen to tell whether the gain fields are on view.
constexpr int kControlGainsScreen = screenNumber(Screen::ControlGains);

// In the order of txtGainPID_: index 0 to 3 are KP, KI, KD and Kg, the order that ComputePIDGains,
// addToList and updateGain rely on.
const std::array<const char*, 4> kGainLabels = {"Gain KP (KP)", "Gain KI (KI)", "Gain KD (KD)",
                                                "Loop Gain (Kg)"};

// Editable so that a value outside the list can be typed. NoInsert keeps typed values out of the
// items, so each list stays as the code builds it and findText matches only built entries.
QComboBox* makeChoice(QWidget* parent, const QString& name) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMaxVisibleItems(15);
    return box;
}

} // namespace

PidForm::PidForm(Program& program, GainFields* gains, QWidget* parent, QString listFile,
                 QString programFolder)
    : QDialog(parent), program_(program), gains_(gains), listFile_(std::move(listFile)) {
    setObjectName(QStringLiteral("PIDForm"));
    setWindowTitle(kCaption);
    setModal(true);
    UserPrompts& prompts = program_.prompts;
    prompts.setBusyPointer(true);

    // Inputs.
    fraInput_ = new QGroupBox(this);
    fraInput_->setObjectName(QStringLiteral("fraInput"));
    auto* input = new QFormLayout(fraInput_);
    txtGenName_ = new QLineEdit(kGenNameDefault, fraInput_);
    txtGenName_->setObjectName(QStringLiteral("txtGenName"));
    cboGenFrequency_ = makeChoice(fraInput_, QStringLiteral("cboGenFrequency"));
    cboGenTimeConst_ = makeChoice(fraInput_, QStringLiteral("cboGenTimeConst"));
    cboExciterTimeConst_ = makeChoice(fraInput_, QStringLiteral("cboExciterTimeConst"));
    input->addRow(QStringLiteral("Generator Information"), txtGenName_);
    input->addRow(QStringLiteral("Generator Frequency      (Hertz)"), cboGenFrequency_);
    input->addRow(QStringLiteral("    Generator Time Constant  T'do (Seconds)"), cboGenTimeConst_);
    input->addRow(QStringLiteral("      Exciter   Time Constant  Texc (Seconds)"),
                  cboExciterTimeConst_);

    // Outputs. The engineer may adjust a gain here and see what it does to the prediction.
    fraOutput_ = new QGroupBox(this);
    fraOutput_->setObjectName(QStringLiteral("fraOutput"));
    auto* output = new QFormLayout(fraOutput_);
    for (int i = 0; i < 4; ++i) {
        auto* edit = new QLineEdit(fraOutput_);
        edit->setObjectName(QStringLiteral("txtGainPID%1").arg(i));
        edit->setAlignment(Qt::AlignRight);
        // An adjusted gain redraws the prediction from the boxes without recomputing the other
        // gains.
        connect(edit, &QLineEdit::editingFinished, this, &PidForm::updatePrediction);
        txtGainPID_[static_cast<size_t>(i)] = edit;
        output->addRow(QString::fromLatin1(kGainLabels[static_cast<size_t>(i)]), edit);
    }

    // The PID list, in a fixed-pitch font so its columns line up under the heading.
    auto* fraPIDList = new QGroupBox(QStringLiteral("PID List"), this);
    fraPIDList->setObjectName(QStringLiteral("fraPIDList"));
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    auto* heading = new QLabel(PidList::ColumnHeading(), fraPIDList);
    heading->setObjectName(QStringLiteral("lblPIDListHeading"));
    heading->setFont(fixed);
    cboPIDList_ = new QComboBox(fraPIDList);
    cboPIDList_->setObjectName(QStringLiteral("cboPIDList"));
    cboPIDList_->setFont(fixed);
    cboPIDList_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cboPIDList_->setMinimumContentsLength(48);
    // autoDefault is off so that Enter in a field never presses a button. A null slot leaves the
    // button unconnected for the caller to wire, as Close is.
    const auto button = [this](const QString& name, const QString& text, void (PidForm::*slot)()) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        if (slot)
            connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    auto* listButtons = new QHBoxLayout;
    listButtons->addWidget(button(QStringLiteral("cmdAddPIDList"),
                                  QStringLiteral("Add to PID List"), &PidForm::addToList));
    listButtons->addWidget(button(QStringLiteral("cmdGetPIDList"),
                                  QStringLiteral("Get from a List"), &PidForm::getFromList));
    listButtons->addWidget(button(QStringLiteral("cmdRemoveRecord"),
                                  QStringLiteral("Remove Record"), &PidForm::removeRecord));
    auto* listLayout = new QVBoxLayout(fraPIDList);
    listLayout->addWidget(heading);
    listLayout->addWidget(cboPIDList_);
    listLayout->addLayout(listButtons);

    auto* commands = new QHBoxLayout;
    commands->addStretch();
    commands->addWidget(button(QStringLiteral("cmdUpdateGain"),
                               QStringLiteral("Update Setting Screen"), &PidForm::updateGain));
    QPushButton* close = button(QStringLiteral("cmdClose"), QStringLiteral("Close"), nullptr);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    commands->addWidget(close);

    // What the gains should do, beside them.
    auto* fraPrediction = new QGroupBox(QStringLiteral("Predicted Response"), this);
    fraPrediction->setObjectName(QStringLiteral("fraPrediction"));
    prediction_ = new PredictionChart(fraPrediction);
    auto* predictionLayout = new QVBoxLayout(fraPrediction);
    predictionLayout->addWidget(prediction_);

    auto* left = new QVBoxLayout;
    left->addWidget(fraInput_);
    left->addWidget(fraOutput_);
    left->addWidget(fraPIDList);
    left->addStretch();
    left->addLayout(commands);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    // Stretch 1 gives the chart all the spare width, while the left column keeps its natural size.
    layout->addWidget(fraPrediction, 1);
    // Roomy where the screen allows; at 150 % a 1280 x 1024 screen has 853 x 683 to offer, and
    // the form, its frame included, stays on it.
    QSize size(1000, 560);
    // The 16 x 48 allowance is for the frame. On the screen above, the bound is 837 x 635, so 1000
    // x 560 becomes 837 x 560; without a screen(), the size stays 1000 x 560.
    if (const QScreen* on = screen())
        size = size.boundedTo(on->availableGeometry().size() - QSize(16, 48));
    resize(size);

    // Key presses of an editable combo box reach its line edit, so the filter goes there;
    // eventFilter tells the boxes apart by comparing against lineEdit().
    for (QComboBox* box : {cboGenFrequency_, cboGenTimeConst_, cboExciterTimeConst_})
        box->lineEdit()->installEventFilter(this);
    // activated fires only on the person's choice, not on setCurrentIndex. So the code's own
    // selections, below and in getFromList, run no handler, and genTimeConstChosen is called by
    // hand where it is needed.
    connectChoice(cboGenFrequency_, &PidForm::frequencyChosen);
    connectChoice(cboGenTimeConst_, &PidForm::genTimeConstChosen);
    connectChoice(cboExciterTimeConst_, &PidForm::exciterTimeConstChosen);

    // Opening: the list, the captions by field type, then T'do 1.00 chosen.
    loadingRecord_ = false;
    cboGenFrequency_->addItem(kFrequency);
    cboGenFrequency_->setCurrentIndex(0);
    if (programFolder.isEmpty())
        programFolder = QCoreApplication::applicationDirPath();
    cboPIDList_->addItems(PidList::Load(listFile_, programFolder));
    cboPIDList_->setCurrentIndex(0);
    if (fieldType() == FieldType::Main) {
        setCaptions(QStringLiteral("Main Field Input Data"),
                    QStringLiteral("Main Field Output Data"));
    } else {
        setCaptions(QStringLiteral("Field Input Data"), QStringLiteral("Field Output Data"));
    }
    setExciterBoxEnabled(fieldType() == FieldType::Exciter);
    prediction_->clear(kNoGains);
    const QChar sep = program_.state.DecimalSeparator;
    // Written with the program's decimal separator, so that number() reads each entry back and
    // getFromList's findText can match a saved T'do.
    for (int h = kTdoFirstHundredths; h <= kTdoLastHundredths; h += kTdoStepHundredths)
        cboGenTimeConst_->addItem(FormatPicture(h / 100.0, kTimePicture, sep));
    cboGenTimeConst_->setCurrentIndex(0);
    genTimeConstChosen();
    prompts.setBusyPointer(false);
}

// Index -1 followed by edit text lets a T'do that falls between the list's steps stand as given.
// genTimeConstChosen then rebuilds the exciter list and computes the gains as for an empty exciter
// box. Only an exciter field with a positive Texc gets the identified Texc and a second
// computation.
void PidForm::UseMachine(double tdo, double texc, const std::vector<QPointF>& measured) {
    const QChar sep = program_.state.DecimalSeparator;
    prediction_->setMeasured(measured);
    cboGenTimeConst_->setCurrentIndex(-1);
    cboGenTimeConst_->setEditText(FormatPicture(tdo, QStringLiteral("0.00"), sep));
    genTimeConstChosen();
    if (fieldType() == FieldType::Exciter && texc > 0) {
        cboExciterTimeConst_->setEditText(FormatPicture(texc, QStringLiteral("0.00"), sep));
        exciterTimeConstChosen();
    }
}

void PidForm::connectChoice(QComboBox* box, void (PidForm::*handler)()) {
    connect(box, &QComboBox::activated, this, handler);
}

// Read from the store on each call, so a change of configuration applies at the next computation.
FieldType PidForm::fieldType() const {
    return FieldTypeFromCode(program_.store.value(GroupCnf, kFieldTypeParam));
}

double PidForm::number(const QString& text) const {
    return ToNumber(text, program_.state.DecimalSeparator, program_.state.Locale);
}

void PidForm::setCaptions(const QString& input, const QString& output) {
    fraInput_->setTitle(input);
    fraOutput_->setTitle(output);
}

void PidForm::setExciterBoxEnabled(bool enabled) {
    cboExciterTimeConst_->setEnabled(enabled);
    // Black when it takes no part (main field), white when it does.
    QPalette palette = cboExciterTimeConst_->palette();
    const QColor base = enabled ? QColor(Qt::white) : QColor(Qt::black);
    // All three groups are set so the colour holds whether the box is enabled or not. The line
    // edit gets the palette too, because it draws the editable text area.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Base, base);
    cboExciterTimeConst_->setPalette(palette);
    cboExciterTimeConst_->lineEdit()->setPalette(palette);
}

bool PidForm::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses are examined; every other event, and every key not handled below, goes to
    // QDialog.
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        // Enter on a typed value is the choice of it: one path, whether the list holds the value
        // or not (the combo box's own Enter handling would choose twice or not at all).
        const std::array<std::pair<QComboBox*, void (PidForm::*)()>, 3> choices = {{
            {cboGenFrequency_, &PidForm::frequencyChosen},
            {cboGenTimeConst_, &PidForm::genTimeConstChosen},
            {cboExciterTimeConst_, &PidForm::exciterTimeConstChosen},
        }};
        // Only the three combo boxes' line edits are handled here. A matching item is selected
        // first so that currentIndex agrees with the text; the handler then reads currentText
        // either way, and returning true keeps the key from the combo box.
        for (const auto& [box, handler] : choices) {
            if (watched != box->lineEdit())
                continue;
            const QString text = box->currentText();
            const int index = box->findText(text);
            if (index >= 0)
                box->setCurrentIndex(index);
            (this->*handler)();
            return true;
        }
        return QDialog::eventFilter(watched, event);
    }
    const QString text = key->text();
    // Keys whose first character is not printable, such as Backspace or the arrows, pass
    // unfiltered, so editing stays possible.
    if (text.isEmpty() || !text.at(0).isPrint())
        return QDialog::eventFilter(watched, event);
    // Each character goes through FilterKey, and a 0 for any one of them swallows the whole key
    // event.
    for (const QChar c : text) {
        if (FilterKey(c.unicode(), program_.state.DecimalSeparator, program_.prompts) == 0)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void PidForm::genTimeConstChosen() {
    // Skipped while getFromList fills the fields, so the record's gains are not replaced by
    // computed ones.
    if (loadingRecord_)
        return;
    UserPrompts& prompts = program_.prompts;
    prompts.setBusyPointer(true);
    // Emptied first, so on the failure path below the exciter box stays blank and the gain boxes
    // keep their old values.
    cboExciterTimeConst_->clear();
    cboExciterTimeConst_->setEditText(QString());
    const double tdo = number(cboGenTimeConst_->currentText());
    const ExciterChoices choices =
        ExciterTimeConstants(tdo, fieldType(), program_.state.DecimalSeparator);
    // A frequency of "0", or no valid choices for this T'do, stops here; the busy pointer is reset
    // before each return.
    if (cboGenFrequency_->currentText() == QLatin1String("0") || !choices.valid) {
        prompts.messageBox(kNoTimeConstants, kPidSettingsTitle, MsgIcon::Information);
        prompts.setBusyPointer(false);
        return;
    }
    cboExciterTimeConst_->addItems(choices.entries);
    // With no selection, currentText is empty. The proposal is written only after the computation,
    // so it cannot alter that case.
    cboExciterTimeConst_->setCurrentIndex(-1);
    // The exciter box is empty now: the gains come out for Texc = T'do/6.
    double texc = number(cboExciterTimeConst_->currentText());
    ComputePIDGains(number(cboGenFrequency_->currentText()), tdo, texc);
    cboExciterTimeConst_->setEditText(choices.proposed);
    prompts.setBusyPointer(false);
}

void PidForm::exciterTimeConstChosen() {
    const double frequency = number(cboGenFrequency_->currentText());
    const double tdo = number(cboGenTimeConst_->currentText());
    double texc = number(cboExciterTimeConst_->currentText());
    // When all three boxes read zero, as when they are empty, nothing is computed.
    if (frequency == 0 && tdo == 0 && texc == 0)
        return;
    // ComputePIDGains may hand back a different Texc, so asked keeps the typed one for the
    // comparison.
    const double asked = texc;
    ComputePIDGains(frequency, tdo, texc);
    // Show the Texc the gains are for, so the box, the list and the prediction agree with them.
    if (texc != asked && fieldType() == FieldType::Exciter)
        cboExciterTimeConst_->setEditText(
            FormatPicture(texc, kTimePicture, program_.state.DecimalSeparator));
}

void PidForm::frequencyChosen() {
    const double tdo = number(cboGenTimeConst_->currentText());
    double texc = number(cboExciterTimeConst_->currentText());
    // Frequency does not enter the formulas, so a new frequency only recomputes with the present
    // T'do and Texc. It does so only when Texc is nonzero and T'do does not round to zero.
    if (texc != 0 && RoundHalfEven(tdo) != 0)
        ComputePIDGains(number(cboGenFrequency_->currentText()), tdo, texc);
}

void PidForm::ComputePIDGains(double frequency, double tdo, double& texc) {
    Q_UNUSED(frequency); // the formulas do not depend on it
    UserPrompts& prompts = program_.prompts;
    prompts.setBusyPointer(true);
    const FieldType field = fieldType();
    const PidDesign d = DesignPidGains(tdo, texc, field, program_.state.DecimalSeparator);
    // On failure, texc, the gain boxes, the captions and the prediction are all left as they were.
    if (!d.ok) {
        prompts.messageBox(kNoTimeConstants, kPidSettingsTitle, MsgIcon::Information);
        prompts.setBusyPointer(false);
        return;
    }
    texc = d.texc;
    if (field == FieldType::Exciter) {
        setCaptions(QStringLiteral("Exciter Field Input Data"),
                    QStringLiteral("Exciter Field Output Data"));
    } else {
        setCaptions(QStringLiteral("Main Field Input Data"),
                    QStringLiteral("Main Field Output Data"));
    }
    setExciterBoxEnabled(field == FieldType::Exciter);
    txtGainPID_[0]->setText(d.kpText);
    txtGainPID_[1]->setText(d.kiText);
    txtGainPID_[2]->setText(d.kdText);
    txtGainPID_[3]->setText(d.kgText);
    // The plant takes d.texc, not the Texc asked for, so the prediction matches the gains shown.
    PidPlant plant{tdo, d.texc, field};
    prediction_->setResponse(PredictStepResponse(plant, {d.shown.kp, d.shown.ki, d.shown.kd, d.kg}),
                             program_.state.DecimalSeparator);
    prompts.setBusyPointer(false);
}

// The prediction for the gains as they stand in the boxes (computed, loaded or adjusted).
void PidForm::updatePrediction() {
    const double tdo = number(cboGenTimeConst_->currentText());
    double texc = number(cboExciterTimeConst_->currentText());
    // Without a positive T'do or a KP there is no plant or gain set to plot.
    if (!(tdo > 0) || txtGainPID_[0]->text().trimmed().isEmpty()) {
        prediction_->clear(kNoGains);
        return;
    }
    // A Texc below T'do/50 or above T'do/2, zero included, falls back to T'do/6. For T'do 3.00 the
    // range is 0.06 to 1.50, and a zero Texc becomes 0.50.
    if (texc < tdo / 50.0 || texc > tdo / 2.0)
        texc = tdo / 6.0;
    const PidLoopGains gains{number(txtGainPID_[0]->text()), number(txtGainPID_[1]->text()),
                             number(txtGainPID_[2]->text()), number(txtGainPID_[3]->text())};
    prediction_->setResponse(PredictStepResponse({tdo, texc, fieldType()}, gains),
                             program_.state.DecimalSeparator);
}

void PidForm::addToList() {
    const QString tdo = cboGenTimeConst_->currentText().trimmed();
    bool gainsShown = true;
    for (QLineEdit* edit : txtGainPID_)
        gainsShown = gainsShown && !edit->text().trimmed().isEmpty();
    // A record needs a positive T'do and all four gains; otherwise the person is asked to choose
    // T'do first.
    if (tdo.isEmpty() || !(number(tdo) > 0) || !gainsShown) {
        program_.prompts.messageBox(kSelectTdo, kZvrTitle);
        return;
    }
    const QChar sep = program_.state.DecimalSeparator;
    QStringList lines;
    // Every present item takes part in choosing the next record number.
    for (int i = 0; i < cboPIDList_->count(); ++i)
        lines << cboPIDList_->itemText(i);
    PidList::Record r;
    r.number = PidList::NextRecordNumber(lines);
    // A gain typed with blanks in it would split its column.
    const auto gain = [&](int i) {
        // simplified collapses the blanks and remove drops them, so "1. 25" is stored as "1.25".
        return txtGainPID_[static_cast<size_t>(i)]->text().simplified().remove(QLatin1Char(' '));
    };
    r.kp = gain(0);
    r.ki = gain(1);
    r.kd = gain(2);
    r.kg = gain(3);
    r.tdo = tdo;
    // A main-field record stores Texc as 0.00, since its exciter box takes no part; an empty
    // exciter box also stores 0.00.
    r.texc = fieldType() == FieldType::Main ? FormatPicture(0.0, kTimePicture, sep)
                                            : cboExciterTimeConst_->currentText().trimmed();
    if (r.texc.isEmpty())
        r.texc = FormatPicture(0.0, kTimePicture, sep);
    r.name = txtGenName_->text();
    // The new record is appended and selected, but it reaches the file only through updateGain.
    cboPIDList_->addItem(PidList::FormatRecord(r));
    cboPIDList_->setCurrentIndex(cboPIDList_->count() - 1);
}

void PidForm::getFromList() {
    const auto record = PidList::ParseRecord(cboPIDList_->currentText());
    // A line that does not parse as a record is refused with a hint.
    if (!record) {
        program_.prompts.messageBox(kSelectRecord, kPidListTitle, MsgIcon::Information);
        return;
    }
    // Set before the T'do is put in, so genTimeConstChosen, should it run, leaves the record's
    // gains alone. The record's T'do is selected when the list holds it, and typed in otherwise.
    loadingRecord_ = true;
    txtGenName_->setText(record->name);
    const int tdoIndex = cboGenTimeConst_->findText(record->tdo);
    if (tdoIndex >= 0)
        cboGenTimeConst_->setCurrentIndex(tdoIndex);
    else
        cboGenTimeConst_->setEditText(record->tdo);
    // The exciter list for the record's T'do, so a later choice there stays in its range.
    const ExciterChoices choices =
        ExciterTimeConstants(number(record->tdo), fieldType(), program_.state.DecimalSeparator);
    // No gains are computed here; the record's own Texc is shown as saved.
    cboExciterTimeConst_->clear();
    cboExciterTimeConst_->addItems(choices.entries);
    cboExciterTimeConst_->setCurrentIndex(-1);
    cboExciterTimeConst_->setEditText(record->texc);
    txtGainPID_[0]->setText(record->kp);
    txtGainPID_[1]->setText(record->ki);
    txtGainPID_[2]->setText(record->kd);
    txtGainPID_[3]->setText(record->kg);
    // Cleared before the prediction, which is drawn from the loaded gains as they stand.
    loadingRecord_ = false;
    updatePrediction();
}

void PidForm::removeRecord() {
    const int index = cboPIDList_->currentIndex();
    if (index < 0)
        return;
    cboPIDList_->removeItem(index);
    // An emptied list keeps its heading entry, so that saving it still writes the file.
    if (cboPIDList_->count() == 0)
        cboPIDList_->addItem(PidList::kEmptyEntry);
    cboPIDList_->setCurrentIndex(0);
}

void PidForm::updateGain() {
    UserPrompts& prompts = program_.prompts;
    // Gains go to the screen only when a GainFields was given and the Control gains screen is on
    // view; the same test decides the send below.
    const bool gainsScreenShown = gains_ && program_.state.CurrentScreen == kControlGainsScreen;
    if (gainsScreenShown) {
        const std::array<int, 3> fields = {kKpField, kKiField, kKdField};
        for (size_t i = 0; i < fields.size(); ++i) {
            const QString text = txtGainPID_[i]->text().trimmed();
            QLineEdit* target = gains_->gainField(fields[i]);
            // KP, KI and KD are copied only when numeric, otherwise the field keeps its value; Kg
            // is copied as it stands, untrimmed and unchecked.
            if (target && program_.validator.isNumeric(text))
                target->setText(text);
        }
        if (QLineEdit* kg = gains_->gainField(kKgField))
            kg->setText(txtGainPID_[3]->text());
    }

    const MsgAnswer list = prompts.messageBox(kUpdateListQuestion, kPidListTitle, MsgIcon::Question,
                                              MsgButtons::YesNoCancel);
    // Cancel leaves the window open and skips both saving and sending; gains already copied to the
    // screen stay there.
    if (list == MsgAnswer::Cancel)
        return;
    // Every item goes to the file, the empty entry included. A failed save is reported, and the
    // rest carries on.
    if (list == MsgAnswer::Yes && cboPIDList_->count() > 0) {
        QStringList lines;
        for (int i = 0; i < cboPIDList_->count(); ++i)
            lines << cboPIDList_->itemText(i);
        QString error;
        if (!PidList::Save(lines, listFile_, &error)) {
            prompts.messageBox(kListNotSaved.arg(QDir::toNativeSeparators(listFile_), error),
                               kPidListTitle, MsgIcon::Exclamation);
        }
    }

    prompts.setBusyPointer(true);
    accept();
    prompts.setBusyPointer(false);

    // Asked whatever screen is shown, but acted on only when the gains are on screen and the
    // stored stability range is user gains (2100).
    const MsgAnswer send =
        prompts.messageBox(kSendQuestion, kZvrTitle, MsgIcon::None, MsgButtons::YesNo);
    if (gainsScreenShown && program_.store.value(GroupReg, kStabilityParam) == kUserGainsStored) {
        // The KP field gets the focus, with FieldIndex kept in step.
        program_.state.FieldIndex = kKpField;
        gains_->FocusGainField(kKpField);
        if (send == MsgAnswer::Yes) {
            // Built for this block, so it lives for the whole of SendToUnit.
            const JournalSource source(&program_.journal, JournalSource::kPidUpdate);
            program_.transfer.SendToUnit();
        }
    }
    // What was not sent, or not taken, is not the unit's: the screen shows the unit's gains.
    if (gainsScreenShown)
        gains_->PutUnitValuesBack();
}

} // namespace zvr
