/*
 * Builds one tab of the Analysis screen from the kTabs row for its tab number: a column of
 * labelled set-point boxes, a three-button ribbon, a knob with its meter box and Send button, a
 * response-status group, a group of six alarm lamps, and a response plot below them. Each box it
 * creates is recorded in `boxes` with its txtGeneric index, format, editability and percent flag.
 * The buttons, labels, lamps and plot are kept in public members for the owning screen to wire up.
 * PaintRibbon and PaintLamp are static and take the widget, so they recolour any ribbon or lamp
 * without needing a page. Only the Voltage tab also gets Identify and Design buttons and a hidden
 * result label.
 */
#include "screens/analysis_tab_page.h"

#include "screens/response_plot.h"
#include "screens/step_response_poll.h"

#include <QDial>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zvr {

namespace {

// PaintRibbon compares these colours with the button's current palette colour, so repainting in an
// unchanged state sets nothing.
const QColor kRibbonRed(255, 0, 0);
const QColor kRibbonGrey(211, 211, 211);
// PaintLamp compares a lamp's current sheet with these exact strings before setting one.
const QString kLampBlack = QStringLiteral("background-color: black; border-radius: 6px;");
const QString kLampRed = QStringLiteral("background-color: red; border-radius: 6px;");

// One row per tab number 0..3, in AnalysisTabInfo's field order. A box index of -1 (the VAR and PF
// tabs' percent rows and PF's meter-less entries) makes the constructor's addRow skip that row,
// which is why those rows carry empty captions and formats.
constexpr std::array<AnalysisTabInfo, 4> kTabs = {{
    {"Voltage Step Response", "AVR", 2, 10, 4, 3, 66, 5, 67, 12, 23, "###0.0", "#0",
     "AVR Setpoint (V) (Nominal)", "Increment of AVR Setpoint (V) ", "% increase  AVR Setpoint =",
     "Decrement of AVR Setpoint (V) ", "% decrease  AVR Setpoint =", " Volts."},
    {"Field Current Step Response", "FCR", 6, 100, 7, 6, 56, 8, 57, 20, 25, "#0.00", "#00",
     "FCR Setpoint (A) (Nominal) ", "Increment of FCR Setpoint (A) ", "% increase  FCR Setpoint =",
     "Decrement of FCR Setpoint (A) ", "% decrease  FCR Setpoint =", " Amps."},
    {"Reactive Power Step Response", "VAR", 10, 10, 2, 0, -1, 9, -1, 26, 1, "#0.0", "",
     "VAR Setpoint (%) (Nominal)", "Increment of VAR Setpoint (%) ", "",
     "Decrement of VAR Setpoint (%) ", "", " %."},
    {"Power Factor Step Response", "PF", 14, 1000, 17, 15, -1, 18, -1, 10, 24, "#0.000", "",
     "PF Setpoint (Nominal) ", "Increment of PF Setpoint ", "", "Decrement of PF Setpoint ", "",
     ""},
}};
// Both arrays are indexed by tab number: kMeterNames names the knob and kSendNames the Send
// button.
const std::array<QString, 4> kMeterNames = {QStringLiteral("MeterAVR"), QStringLiteral("MeterFCR"),
                                            QStringLiteral("MeterVAR"), QStringLiteral("MeterPF")};
const std::array<QString, 4> kSendNames = {
    QStringLiteral("cmdSendAVR"), QStringLiteral("cmdSendFCR"), QStringLiteral("cmdSendVAR"),
    QStringLiteral("cmdSendPF")};
// Captions of the four response-status rows, in the same order as the page's `values` array.
const std::array<QString, 4> kValueCaptions = {QStringLiteral("Vrms (Vac)"),
                                               QStringLiteral("Ifd (Adc)"), QStringLiteral("VAR"),
                                               QStringLiteral("PF")};
// Captions of the five lamps in `lamps` order; the sixth, ALARM SIGNAL, is placed separately as
// `alarmSignal`.
const std::array<QString, 5> kLampTexts = {
    QStringLiteral("Loss of Generator Sensing"), QStringLiteral("Generator Overvoltage"),
    QStringLiteral("Overexcitation Limiting"), QStringLiteral("Overexcitation Shutdown"),
    QStringLiteral("Underfrequency Active")};

} // namespace

const AnalysisTabInfo& analysisTabInfo(int tab) {
    // A tab number outside 0..3 is clamped, so -1 gets the Voltage row and 7 the Power Factor row;
    // the reference is to static storage and outlives every page.
    return kTabs[static_cast<size_t>(std::clamp(tab, 0, 3))];
}

// A ribbon takes its colour as its palette's button colour, set only when it changes. A style
// sheet on a push button hands the button's face to the window style with a palette made anew
// at every paint, and each new palette paints into a new entry of the style's picture cache: a
// ribbon repainted with every record would fill that cache with copies of itself. A lamp is a
// plain frame (no cached face); its sheet too is set only on a change.
void AnalysisTabPage::PaintRibbon(QPushButton* button, bool pressed) {
    const QColor& colour = pressed ? kRibbonRed : kRibbonGrey;
    if (button->palette().color(QPalette::Button) != colour) {
        QPalette palette = button->palette();
        palette.setColor(QPalette::Button, colour);
        button->setPalette(palette);
    }
    // The property is written on every call, even when the colour was already right, so it always
    // holds the last state asked for.
    button->setProperty("pressed", pressed);
}

void AnalysisTabPage::PaintLamp(QFrame* lamp, int colour) {
    // Only kRed gives the red sheet; any other value shows black, while the fillColor property
    // keeps the exact number passed.
    const QString& sheet = colour == AnalysisLamps::kRed ? kLampRed : kLampBlack;
    if (lamp->styleSheet() != sheet)
        lamp->setStyleSheet(sheet);
    lamp->setProperty("fillColor", colour);
}

// The box is owned by the page and named from its index (index 3 gives "txtGeneric3"); the caller
// places it in a layout. Specs are appended in creation order, so `boxes` follows the rows top to
// bottom and then the kvar and meter boxes.
QLineEdit* AnalysisTabPage::addBox(int index, const QString& format, bool editable, bool percent) {
    auto* box = new QLineEdit(this);
    box->setObjectName(QStringLiteral("txtGeneric%1").arg(index));
    box->setMaximumWidth(80);
    box->setAlignment(Qt::AlignRight);
    box->setReadOnly(!editable);
    boxes.append({index, format, editable, percent, box});
    return box;
}

AnalysisTabPage::AnalysisTabPage(int t, StepResponseLog& log, UserPrompts& prompts, QWidget* parent)
    : QWidget(parent) {
    const AnalysisTabInfo& ti = analysisTabInfo(t);
    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(0);
    // Shared with addRow and the later rows: it advances only when a row is placed, so a skipped
    // row leaves no gap in the grid.
    int row = 0;
    const auto addRow = [&](const char* caption, int index, bool editable, bool percent = false) {
        // A -1 index means the tab has no such box: neither caption nor box is created.
        if (index < 0)
            return;
        grid->addWidget(new QLabel(QString::fromLatin1(caption), this), row, 0);
        QLineEdit* box =
            addBox(index, QString::fromLatin1(percent ? ti.percentFormat : ti.valueFormat),
                   editable, percent);
        grid->addWidget(box, row++, 1);
    };
    addRow(ti.nominalCaption, ti.nominal, false);
    addRow(ti.incrementCaption, ti.increment, true);
    addRow(ti.increaseCaption, ti.increasePct, true, true);
    addRow(ti.decrementCaption, ti.decrement, true);
    addRow(ti.decreaseCaption, ti.decreasePct, true, true);
    addRow("Current Setpoint", ti.current, false);
    // Only the Reactive Power tab adds the kvar box, with its own format and never as a percent.
    if (t == 2) {
        grid->addWidget(new QLabel(QStringLiteral("KVAR"), this), row, 0);
        grid->addWidget(addBox(kKvarBox, QStringLiteral("#0.00"), true), row++, 1);
    }

    // Ribbon: nominal, increment, decrement.
    auto* ribbon = new QHBoxLayout;
    const std::array<QString, 3> ribbonText = {
        QStringLiteral("Nominal"), QStringLiteral("Increment"), QStringLiteral("Decrement")};
    for (size_t i = 0; i < 3; ++i) {
        auto* button = new QPushButton(ribbonText[i], this);
        // Tab number counted from one, then button position: the Field Current tab's Decrement
        // button is "SSRibbon22".
        button->setObjectName(QStringLiteral("SSRibbon%1%2").arg(t + 1).arg(i));
        // Every ribbon starts released and grey.
        PaintRibbon(button, false);
        ribbons[i] = button;
        ribbon->addWidget(button);
    }
    // The ribbon spans both columns of the set-point grid, under the last box row.
    grid->addLayout(ribbon, row++, 0, 1, 2);

    // Knob with its meter value box and Send button beside it.
    auto* knobBox = new QVBoxLayout;
    knobBox->setSpacing(2);
    if (t == 3) {
        auto* caption = new QLabel(QStringLiteral("Leading <== Power Factor ==>Lagging"), this);
        caption->setWordWrap(true);
        caption->setAlignment(Qt::AlignHCenter);
        knobBox->addWidget(caption);
    }
    knob = new QDial(this);
    knob->setObjectName(kMeterNames[static_cast<size_t>(t)]);
    knob->setNotchesVisible(true);
    knob->setWrapping(false);
    // Fixed size keeps the knob from growing with the window.
    knob->setFixedSize(56, 56);
    auto* meter = new QVBoxLayout;
    meter->setSpacing(2);
    meter->addWidget(new QLabel(QStringLiteral("Meter Value"), this));
    // The meter box is editable and uses the tab's value format.
    meter->addWidget(addBox(ti.meter, QString::fromLatin1(ti.valueFormat), true));
    send = new QPushButton(QStringLiteral("Send"), this);
    send->setObjectName(kSendNames[static_cast<size_t>(t)]);
    meter->addWidget(send);
    auto* knobRow = new QHBoxLayout;
    knobRow->addWidget(knob, 0, Qt::AlignTop);
    knobRow->addLayout(meter);
    knobBox->addLayout(knobRow);
    // The stretch keeps the knob, meter box and Send button at the top of their cell.
    knobBox->addStretch(1);

    // Response status and alarm lamps.
    auto* status = new QGroupBox(QStringLiteral("Response Status"), this);
    auto* statusGrid = new QGridLayout(status);
    statusGrid->setContentsMargins(6, 0, 6, 0);
    statusGrid->setVerticalSpacing(1);
    for (int k = 0; k < 4; ++k) {
        statusGrid->addWidget(new QLabel(kValueCaptions[static_cast<size_t>(k)], status), k, 0);
        auto* value = new QLabel(QStringLiteral("0"), status);
        // Names are numbered across all tabs so each is unique: the Reactive Power tab's Ifd row
        // is "lblResponse9".
        value->setObjectName(QStringLiteral("lblResponse%1").arg(4 * t + k));
        // A white box without a frame: the four rows fit the lamps' height.
        value->setAutoFillBackground(true);
        value->setBackgroundRole(QPalette::Base);
        value->setIndent(2);
        value->setMinimumWidth(70);
        value->setEnabled(false);
        values[static_cast<size_t>(k)] = value;
        statusGrid->addWidget(value, k, 1);
    }
    // Two columns of lamps, so the frame fits beside the set-points at the window's designed
    // size without squeezing its rows into each other.
    auto* alarms = new QGroupBox(QStringLiteral("Alarm Signals"), this);
    auto* alarmGrid = new QGridLayout(alarms);
    alarmGrid->setContentsMargins(6, 0, 6, 0);
    alarmGrid->setVerticalSpacing(1);
    alarmGrid->setHorizontalSpacing(4);
    const auto lamp = [&](const QString& name) {
        auto* shape = new QFrame(alarms);
        shape->setObjectName(name);
        shape->setFixedSize(12, 12);
        PaintLamp(shape, AnalysisLamps::kBlack);
        return shape;
    };
    const auto place = [&](QFrame* shape, const QString& text, int k) {
        // Slots 0..2 fill the first lamp and label columns (0 and 1), slots 3..5 the second (2 and
        // 3): slot 4 goes to row 1, lamp in column 2, label in column 3.
        const int row = k % 3;
        const int column = 2 * (k / 3);
        alarmGrid->addWidget(shape, row, column);
        alarmGrid->addWidget(new QLabel(text, alarms), row, column + 1);
    };
    for (int k = 0; k < 5; ++k) {
        // Lamp names are numbered 5 per tab: the Power Factor tab's first lamp is
        // "shpAnalysisAlarm15".
        QFrame* shape = lamp(QStringLiteral("shpAnalysisAlarm%1").arg(5 * t + k));
        lamps[static_cast<size_t>(k)] = shape;
        place(shape, kLampTexts[static_cast<size_t>(k)], k);
    }
    alarmSignal = lamp(QStringLiteral("shpAnalysisAlarmSignal%1").arg(t));
    // Slot 5 puts the summary lamp last, at row 2 of the second column pair.
    place(alarmSignal, QStringLiteral("ALARM SIGNAL"), 5);
    // Only the label columns take spare width, so the lamps stay beside their texts.
    alarmGrid->setColumnStretch(1, 1);
    alarmGrid->setColumnStretch(3, 1);

    // Row 0 holds the knob box and status group, row 1 the alarm group across both columns, row 2
    // the Voltage tab's Identify row, and row 3 the stretch below everything.
    auto* right = new QGridLayout;
    right->setVerticalSpacing(1);
    right->addLayout(knobBox, 0, 0);
    right->addWidget(status, 0, 1, Qt::AlignTop);
    right->addWidget(alarms, 1, 0, 1, 2);
    right->setRowStretch(3, 1);
    // The frames keep to their contents; a wider window goes to nothing here.
    right->setColumnStretch(2, 1);

    auto* left = new QVBoxLayout;
    left->addLayout(grid);
    left->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addLayout(left);
    // The right side takes the spare width; the set-point column keeps its natural width.
    top->addLayout(right, 1);

    // The plot works from the same log and prompts the page was given.
    plot = new ResponsePlot(log, prompts, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->setSpacing(2);
    layout->addLayout(top);
    // The plot takes all spare height below the controls.
    layout->addWidget(plot, 1);
    // Identify under the lamps, beside the set-points: under the plot it would take the plot's
    // height. Its result, a line or two, goes under the plot only once there is one.
    if (t == 0) {
        auto* row = new QHBoxLayout;
        identify = new QPushButton(QStringLiteral("Identify"), this);
        identify->setObjectName(QStringLiteral("cmdIdentify"));
        identify->setToolTip(QStringLiteral("Fit T'do (and Texc) to the last step's response with "
                                            "the unit's present gains"));
        design = new QPushButton(QStringLiteral("Design for this machine"), this);
        design->setObjectName(QStringLiteral("cmdDesignForMachine"));
        // Design starts disabled; nothing in the page enables it.
        design->setEnabled(false);
        identified = new QLabel(this);
        identified->setObjectName(QStringLiteral("lblIdentified"));
        identified->setWordWrap(true);
        row->addWidget(identify);
        row->addWidget(design);
        row->addStretch(1);
        right->addLayout(row, 2, 0, 1, 2);
        // Added to the main column but hidden, so it takes no height until it is shown.
        identified->hide();
        layout->addWidget(identified);
    }
}

} // namespace zvr
