/*
 * Builds the metering screen and keeps it in step with the metering poll and the unit. The
 * constructor makes the readings, the status lamps, the operation controls, the trend tab and the
 * corner lamps, then connects the poll's displayChanged to paintDisplay, which copies the poll's
 * plain display values onto the widgets. Each button or option click is queued through the link's
 * RunOperation; its handler then asks the operations object's Check whether to run online, store
 * offline or do nothing. Most online paths end with Finish, and each refreshes the set-point boxes
 * and their highlight. While loading_ is set, programmatic option changes are ignored by the click
 * handlers.
 */
#include "screens/metering_screen.h"

#include "common/number_format.h"
#include "common/numeric_picture.h"
#include "common/screen_id.h"
#include "common/user_prompts.h"
#include "program/program.h"
#include "screens/trend_view.h"
#include "settings/field_edit_adapter.h"
#include "settings/field_table.h"

#include <QApplication>
#include <QButtonGroup>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace zvr {

// A round lamp painted in one of the metering colours.
class MeterLamp : public QWidget {
public:
    // Setting the colour here also creates the "colour" property, which the first setColour call
    // depends on.
    MeterLamp(const QString& name, QWidget* parent) : QWidget(parent) {
        setObjectName(name);
        setFixedSize(16, 16);
        setColour(MeterColour::Black);
    }
    void setColour(int colour) {
        // On the first call the property is still invalid, so the constructor's Black is stored
        // even though colour_ already holds Black; after that, repeating the same colour skips the
        // property write and the repaint.
        if (property("colour").isValid() && colour_ == colour)
            return;
        colour_ = colour;
        // Tests read the lamp's colour as the plain value.
        setProperty("colour", colour);
        update();
    }
    int colour() const { return colour_; }

protected:
    // Draws a filled circle inset by one pixel on each side, so the 16 by 16 lamp's outline is not
    // clipped at the widget edge.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(palette().color(QPalette::Dark));
        painter.setBrush(toColor(colour_, palette()));
        painter.drawEllipse(rect().adjusted(1, 1, -1, -1));
    }

public:
    // Colours are packed with red in the low byte, then green, then blue: 0x00FF00 gives QColor(0,
    // 255, 0). Grey is the exception and takes the palette's disabled text colour, so it follows
    // the style.
    static QColor toColor(int colour, const QPalette& palette) {
        if (colour == MeterColour::Grey)
            return palette.color(QPalette::Disabled, QPalette::WindowText);
        return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    }

private:
    int colour_ = MeterColour::Black;
};

namespace {

const QString kZvrTitle = QStringLiteral("ZVR-100");

// unit is the text beside the value box; frame is the caption of the reading's own frame, empty
// when the reading has none.
struct ReadingItem {
    const char* unit;  // lbIterm
    const char* frame; // frmIterms caption
};
// Reading labels 0..15; the four generator voltages share one outer frame.
constexpr std::array<ReadingItem, 16> kReadings = {{
    {"Vab", ""},
    {"Vcb", ""},
    {"Vca", ""},
    {"Vavg", ""},
    {"Ib", "Gen Current (A)"},
    {"Freq", "Gen Frequency (Hz)"},
    {"Vfd", "Field Voltage (V)"},
    {"Ifd", "Field Current (A)"},
    {"Phase Angle (Degree)", ""},
    {"Vbus", "Bus Voltage (V)"},
    {"Vacc", "Aux DC Input (V)"},
    {"Apparent Power (VA)", ""},
    {"Real Power (W)", ""},
    {"Reactive Power (Var)", ""},
    {"Power Factor", ""},
    {"PWM", "Regulator Output (%)"},
}};
// The readings after the voltages, in two columns stacked at their own heights: generator and
// field on the left; on the right the power readings, which have no caption of their own, share
// one frame, and the regulator's own readings follow.
constexpr std::array<int, 5> kLeftReadings = {4, 5, 9, 6, 7};
// Together with the four voltages these lists place each of the 16 readings exactly once: 4 + 5 +
// 5 + 2.
constexpr std::array<int, 5> kPowerReadings = {8, 11, 12, 13, 14};
constexpr std::array<int, 2> kRightReadings = {10, 15};

// Compact frames: the readings and lamps fit the main window at its designed size.
constexpr QMargins kFrameMargins(4, 2, 4, 3);
constexpr int kFrameSpacing = 4;
constexpr int kRowSpacing = 2;

const std::array<QString, 7> kSignalTexts = {
    QStringLiteral("Overexcitation Shutdown"), QStringLiteral("Generator Overvoltage"),
    QStringLiteral("Overexcitation Limiting"), QStringLiteral("Loss of Generator Sensing"),
    QStringLiteral("Underfrequency"),          QStringLiteral("VAR/PF Mode Active"),
    QStringLiteral("Manual Mode Active"),
};

const std::array<QString, 4> kSetpointLabels = {
    QStringLiteral("Voltage (V)"), QStringLiteral("Manual (%)"), QStringLiteral("Var (% of nom.)"),
    QStringLiteral("Power Factor")};

constexpr int kSettingAdjustmentsScreen = screenNumber(Screen::SettingAdjustments);
constexpr int kPfBox = 23;

// Grey maps to the application's window colour for this widget, so a grey label looks like the
// plain window rather than like a grey lamp.
void setBackground(QWidget* widget, int colour) {
    QPalette palette = widget->palette();
    const QColor c = colour == MeterColour::Grey
                         ? QApplication::palette(widget).color(QPalette::Window)
                         : MeterLamp::toColor(colour, palette);
    // Skips the palette change when nothing would change, so an unchanged heartbeat each cycle
    // costs no repaint.
    if (palette.color(QPalette::Window) == c && widget->autoFillBackground())
        return;
    palette.setColor(QPalette::Window, c);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

} // namespace

MeteringScreen::MeteringScreen(Program& program, QWidget* parent)
    : ScreenForm(kTag, ScreenCaption(kTag), parent), p_(program), ops_(program) {
    tabMetering_ = new QTabWidget(this);
    tabMetering_->setObjectName(QStringLiteral("tabMetering"));

    // Readings and lamps side by side on top, the operation below; the page keeps its natural
    // size on a larger window (the stretch takes the rest). At the window's designed size it fits
    // whole, nothing to scroll.
    auto* page = new QWidget;
    // A point smaller than the window's: the readings, lamps and operation frames side by side
    // and one above the other fill the window at its designed size, none left out.
    QFont small = font();
    // Shrinks the page font by one point relative to the screen's font; every frame built below
    // inherits it, and buildReadings derives its value-box widths from this smaller font.
    small.setPointSizeF(small.pointSizeF() - 1);
    page->setFont(small);
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(kFrameSpacing);
    auto* readings = new QWidget(page);
    // buildStatus must run before buildOperation: it creates the Control Status frame without
    // placing it, and buildOperation moves that frame into its own row.
    buildReadings(readings);
    grid->addWidget(readings, 0, 0, Qt::AlignTop);
    grid->addWidget(buildStatus(page), 0, 1, Qt::AlignTop);
    // The operation row spans both columns, under the readings and the lamps.
    grid->addWidget(buildOperation(page), 1, 0, 1, 2, Qt::AlignLeft);
    // Empty row 2 and column 2 take all extra space, so the frames keep their natural size and
    // stay in the top-left corner.
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(2, 1);
    tabMetering_->addTab(page, QStringLiteral("Metering and Operation"));

    trendView_ = new TrendView(p_.metering.trends(), p_.prompts);
    tabMetering_->addTab(trendView_, QStringLiteral("Trends"));
    // tabBarClicked fires even when the current tab is clicked again, so each click on the first
    // page repeats its reads.
    connect(tabMetering_->tabBar(), &QTabBar::tabBarClicked, this,
            &MeteringScreen::tabMetering_Click);

    // The two lamps beside the page tabs, where the bar has room: the alarm and the metering
    // heartbeat, then the poll count.
    auto* lamps = new QWidget(this);
    auto* bottom = new QHBoxLayout(lamps);
    bottom->setContentsMargins(4, 0, 4, 2);
    bottom->setSpacing(4);
    const std::array<QString, 2> lampTexts = {QStringLiteral("ALARM SIGNAL"),
                                              QStringLiteral("METERING SIGNAL")};
    // Only the lamp at index 1 is driven by the poll's heartbeat; the lamp at index 0 follows the
    // shell's alarm state through PaintControls.
    for (int i = 0; i < 2; ++i) {
        shpAlarm_[size_t(i)] = new MeterLamp(QStringLiteral("shpAlarm%1").arg(i), this);
        labAlarm_[size_t(i)] = new QLabel(lampTexts[size_t(i)], this);
        labAlarm_[size_t(i)]->setObjectName(QStringLiteral("labAlarm%1").arg(i));
        labAlarm_[size_t(i)]->setMargin(2);
        bottom->addWidget(shpAlarm_[size_t(i)]);
        bottom->addWidget(labAlarm_[size_t(i)]);
        bottom->addSpacing(8);
    }
    bottom->addWidget(new QLabel(QStringLiteral("Polls:"), this));
    lblMeterCount_ = new QLabel(QStringLiteral("0"), this);
    lblMeterCount_->setObjectName(QStringLiteral("lblMeterCount"));
    // Wide enough for five digits, so the count does not shift the corner widget until it reaches
    // six digits.
    lblMeterCount_->setMinimumWidth(
        lblMeterCount_->fontMetrics().horizontalAdvance(QStringLiteral("00000")));
    bottom->addWidget(lblMeterCount_);
    tabMetering_->setCornerWidget(lamps, Qt::TopRightCorner);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 2);
    layout->setSpacing(2);
    layout->addWidget(tabMetering_);

    // One paint right away shows the poll's current values; after that, repaints come only from
    // displayChanged.
    connect(&p_.metering, &MeteringPoll::displayChanged, this, &MeteringScreen::paintDisplay);
    paintDisplay();
    PaintControls(p_.controls.state());
}

MeteringScreen::~MeteringScreen() = default;

// ---------------------------------------------------------------------------------------------
// Building

void MeteringScreen::buildReadings(QWidget* page) {
    // Lays out the voltage row on top and two columns of readings below it; each reading's unit
    // label, value box and frame are kept by index for paintDisplay.
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kRowSpacing);
    // The four voltages on one line after their caption, as the single readings below.
    auto* voltages = new QFrame(page);
    voltages->setObjectName(QStringLiteral("frmVoltages"));
    voltages->setFrameShape(QFrame::StyledPanel);
    auto* voltageRow = new QHBoxLayout(voltages);
    voltageRow->setContentsMargins(4, 1, 2, 1);
    voltageRow->setSpacing(6);
    voltageRow->addWidget(new QLabel(QStringLiteral("Gen Voltage (V)"), voltages));
    layout->addWidget(voltages);
    auto* columns = new QHBoxLayout;
    columns->setSpacing(kFrameSpacing);
    layout->addLayout(columns);
    std::array<QVBoxLayout*, 2> column{};
    for (QVBoxLayout*& c : column) {
        c = new QVBoxLayout;
        c->setSpacing(kRowSpacing);
        columns->addLayout(c);
    }
    auto* power = new QGroupBox(page);
    auto* powerRows = new QVBoxLayout(power);
    powerRows->setContentsMargins(kFrameMargins);
    powerRows->setSpacing(kRowSpacing);

    // Fixed value boxes, as wide as the longest text of their kind: the boxes line up and a
    // changing value never moves the layout.
    QFont bold = page->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    // "-00.00M" and "00.00k" are taken as the longest texts a general value and a voltage can
    // show; the bold font is measured because the values are drawn in bold.
    const int valueWidth = metrics.horizontalAdvance(QStringLiteral("-00.00M")) + 6;
    const int voltageWidth = metrics.horizontalAdvance(QStringLiteral("00.00k")) + 6;

    for (int k = 0; k < 16; ++k) {
        const ReadingItem& item = kReadings[size_t(k)];
        QWidget* frame = nullptr;
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        // The first four readings go straight into the voltage row; readings with no frame caption
        // are created in the power group and added to it after the loop, in kPowerReadings order.
        if (k < 4) {
            frame = new QFrame(voltages);
            voltageRow->addWidget(frame);
        } else if (*item.frame == '\0') {
            frame = new QFrame(power);
        } else {
            // A caption of its own: one line, the caption before the reading, in a sunken frame,
            // so the readings and the operation below fit the window at its designed size.
            auto* box = new QFrame(page);
            box->setFrameShape(QFrame::StyledPanel);
            row->setContentsMargins(4, 1, 2, 1);
            auto* caption = new QLabel(QString::fromLatin1(item.frame), box);
            caption->setObjectName(QStringLiteral("lblCaption%1").arg(k));
            row->addWidget(caption);
            row->addStretch();
            frame = box;
        }
        frame->setLayout(row);
        row->setSpacing(kFrameSpacing);
        frame->setObjectName(QStringLiteral("frmIterms%1").arg(k));
        auto* unit = new QLabel(QString::fromLatin1(item.unit), frame);
        unit->setObjectName(QStringLiteral("lbIterm%1").arg(k));
        auto* value = new QLabel(frame);
        value->setObjectName(QStringLiteral("lblSystems%1").arg(k));
        value->setFrameShape(QFrame::Panel);
        value->setFrameShadow(QFrame::Sunken);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setFont(bold);
        value->setFixedWidth(k < 4 ? voltageWidth : valueWidth);
        row->addWidget(unit);
        // Voltage and power rows push the value to the right edge. Captioned rows already have
        // their stretch between the caption and the unit, so the unit sits next to the value.
        if (k < 4 || *item.frame == '\0')
            row->addStretch();
        row->addWidget(value);
        lbIterm_[size_t(k)] = unit;
        lblSystems_[size_t(k)] = value;
        frmIterms_[size_t(k)] = frame;
    }
    // A widget created with one parent and then added to another layout is moved to that layout's
    // widget, so the captioned frames made on page end up inside the columns.
    for (int k : kLeftReadings)
        column[0]->addWidget(frmIterms_[size_t(k)]);
    for (int k : kPowerReadings)
        powerRows->addWidget(frmIterms_[size_t(k)]);
    column[1]->addWidget(power);
    for (int k : kRightReadings)
        column[1]->addWidget(frmIterms_[size_t(k)]);
    for (QVBoxLayout* c : column)
        c->addStretch();
}

// The status column stacks the switch and protection alarm frames; the Control Status frame (n ==
// 0) is kept aside in controlStatus_ for the operation row.
QWidget* MeteringScreen::buildStatus(QWidget* page) {
    auto* column = new QWidget(page);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kFrameSpacing);
    // Returns the frame's grid: column 0 holds a lamp, column 1 its stretching text.
    const auto frame = [&](int n, const QString& caption) {
        auto* box = new QGroupBox(caption, column);
        box->setObjectName(QStringLiteral("frmStatus%1").arg(n));
        if (n == 0)
            controlStatus_ = box;
        else
            layout->addWidget(box);
        auto* g = new QGridLayout(box);
        g->setContentsMargins(kFrameMargins);
        g->setHorizontalSpacing(kFrameSpacing);
        // The lamps touch: five alarms beside the readings in the designed height.
        g->setVerticalSpacing(0);
        g->setColumnStretch(1, 1);
        return g;
    };
    const auto addSignal = [&](QGridLayout* g, int i) {
        lblSignals_[size_t(i)] = new MeterLamp(QStringLiteral("lblSignals%1").arg(i), column);
        lblCircle_[size_t(i)] = new QLabel(kSignalTexts[size_t(i)], column);
        lblCircle_[size_t(i)]->setObjectName(QStringLiteral("lblCircle%1").arg(i));
        // Each signal goes on the row after the last one added to this grid, so signals appear in
        // call order.
        const int row = g->rowCount();
        g->addWidget(lblSignals_[size_t(i)], row, 0);
        g->addWidget(lblCircle_[size_t(i)], row, 1);
    };
    QGridLayout* control = frame(0, QStringLiteral("Control Status"));
    addSignal(control, 5);
    addSignal(control, 6);
    QGridLayout* switches = frame(1, QStringLiteral("Switch Status"));
    // A default MeteringDisplay supplies the switch captions until the first paintDisplay copies
    // the poll's texts.
    const MeteringDisplay initial;
    for (int i = 0; i < kMeteringSwitchCount; ++i) {
        const int n = kFirstSwitchSignal + i;
        switchLamps_[size_t(i)] = new MeterLamp(QStringLiteral("lblSignals%1").arg(n), column);
        switchTexts_[size_t(i)] = new QLabel(initial.switchTexts[size_t(i)], column);
        switchTexts_[size_t(i)]->setObjectName(QStringLiteral("lblCircle%1").arg(n));
        switches->addWidget(switchLamps_[size_t(i)], i, 0);
        switches->addWidget(switchTexts_[size_t(i)], i, 1);
    }
    QGridLayout* alarms = frame(2, QStringLiteral("Protection Alarms"));
    // Protection alarms are signals 0 to 4; signals 5 and 6 went into Control Status above.
    for (int i = 0; i <= 4; ++i)
        addSignal(alarms, i);
    layout->addStretch();
    return column;
}

// Builds the set-point grid, then two rows of mode frames: operating status and voltage matching
// on the first, control mode, fine adjustment and control status on the second.
QWidget* MeteringScreen::buildOperation(QWidget* page) {
    // The set-points on the left; beside them the modes on one line and control mode and raise /
    // lower on the next: one row of five frames is wider than the window.
    auto* row = new QWidget(page);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kFrameSpacing);
    auto* modeRows = new QVBoxLayout;
    modeRows->setSpacing(kFrameSpacing);
    std::array<QHBoxLayout*, 2> modeRow{};
    for (QHBoxLayout*& r : modeRow) {
        r = new QHBoxLayout;
        r->setSpacing(kFrameSpacing);
        modeRows->addLayout(r);
    }
    modeRows->addStretch();
    const auto compact = [](QLayout* l) {
        l->setContentsMargins(kFrameMargins);
        l->setSpacing(kFrameSpacing);
    };
    // A lamp close to its option, the options side by side in the frame.
    const auto lampOption = [](QHBoxLayout* l, QWidget* option, MeterLamp* lamp) {
        l->setSpacing(kRowSpacing);
        if (l->count() > 0)
            l->addSpacing(6);
        l->addWidget(lamp);
        l->addWidget(option);
    };

    // Set-points.
    auto* setpoint = new QGroupBox(QStringLiteral("Setpoint"), row);
    auto* sg = new QGridLayout(setpoint);
    sg->setContentsMargins(kFrameMargins);
    sg->setHorizontalSpacing(6);
    sg->setVerticalSpacing(kRowSpacing);
    // Each box's field index is kFirstSetpointBox + i; the same index drives HelpText, the
    // validator and the operations object.
    for (int i = 0; i < kSetpointBoxCount; ++i) {
        const int index = kFirstSetpointBox + i;
        auto* edit = new QLineEdit(setpoint);
        edit->setObjectName(QStringLiteral("txtGeneric%1").arg(index));
        // Room for the longest set-point ("-100.0", "-0.950") and a little more.
        edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("-000.00")) + 12);
        edit->installEventFilter(this);
        // The double click's help as the tip too, brought up to date each time it shows.
        edit->setToolTip(HelpText(index));
        auto* field = new FieldEditAdapter(edit, index, p_.validator);
        // On focus-in the box index less 20 picks the field's entry on the setting-adjustments
        // screen; its range bounds are resolved against the current store. A field with no entry
        // or no range starts no edit.
        field->setFocusInHandler([this](FieldEditAdapter& f) {
            const FieldInfo* fi = fieldOnScreen(kSettingAdjustmentsScreen, f.index() - 20);
            if (!fi || !fi->range)
                return;
            const double min = fi->range->min.resolve(p_.store);
            const double max = fi->range->max.resolve(p_.store);
            p_.validator.BeginFieldEdit(f, min, max, fi->maxLength);
        });
        field->setFocusOutHandler([this](FieldEditAdapter& f) { lostFocusCheck(f.index()); });
        // Enter is queued on the link so the set-point is sent between poll cycles. Other keys are
        // handled at once with code 0, which only records the box as edited.
        field->setEnterHandler([this](FieldEditAdapter& f) {
            p_.link.RunOperation([this, box = f.index()] { txtGeneric_KeyPress(box, kKeyEnter); });
        });
        field->setKeyHandler([this](FieldEditAdapter& f) { txtGeneric_KeyPress(f.index(), 0); });
        setpoints_[size_t(i)] = edit;
        setpointFields_[size_t(i)] = field;
        sg->addWidget(new QLabel(kSetpointLabels[size_t(i)], setpoint), i, 0);
        sg->addWidget(edit, i, 1);
    }
    layout->addWidget(setpoint, 0, Qt::AlignTop);
    layout->addLayout(modeRows);

    // VAR / PF / OFF.
    auto* status = new QGroupBox(QStringLiteral("Operating Status"), row);
    status->setObjectName(QStringLiteral("fraOperatingStatus"));
    auto* og = new QHBoxLayout(status);
    compact(og);
    auto* varPfGroup = new QButtonGroup(status);
    const std::array<QString, 3> varPfTexts = {QStringLiteral("OFF"), QStringLiteral("PF"),
                                               QStringLiteral("VAR")};
    // Created in the order VAR, PF, OFF from left to right; each button's group id and array slot
    // equal its index, as optVARPFOFF_Click expects.
    for (int i : {2, 1, 0}) {
        auto* option = new QRadioButton(varPfTexts[size_t(i)], status);
        option->setObjectName(QStringLiteral("optVARPFOFF%1").arg(i));
        varPfGroup->addButton(option, i);
        optVARPFOFF_[size_t(i)] = option;
        OffPFVAr_[size_t(i)] = new MeterLamp(QStringLiteral("OffPFVAr%1").arg(i), status);
        lampOption(og, option, OffPFVAr_[size_t(i)]);
        // The click handler does not run inside the signal; it is queued through RunOperation and
        // runs when the link is free.
        connect(option, &QRadioButton::clicked, this,
                [this, i] { p_.link.RunOperation([this, i] { optVARPFOFF_Click(i); }); });
    }
    modeRow[0]->addWidget(status);

    // Voltage matching.
    auto* matching = new QGroupBox(QStringLiteral(" Voltage Matching  "), row);
    auto* mg = new QHBoxLayout(matching);
    compact(mg);
    auto* vmGroup = new QButtonGroup(matching);
    const std::array<QString, 2> vmTexts = {QStringLiteral("OFF"), QStringLiteral("ON")};
    // ON comes before OFF on screen; index 1 is ON and index 0 is OFF.
    for (int i : {1, 0}) {
        auto* option = new QRadioButton(vmTexts[size_t(i)], matching);
        option->setObjectName(QStringLiteral("optVM%1").arg(i));
        vmGroup->addButton(option, i);
        optVM_[size_t(i)] = option;
        VoltMachOnOff_[size_t(i)] =
            new MeterLamp(QStringLiteral("VoltMachOnOff%1").arg(i), matching);
        lampOption(mg, option, VoltMachOnOff_[size_t(i)]);
        connect(option, &QRadioButton::clicked, this,
                [this, i] { p_.link.RunOperation([this, i] { optVM_Click(i); }); });
    }
    modeRow[0]->addWidget(matching);

    // AVR / manual.
    auto* mode = new QGroupBox(QStringLiteral("Control Mode"), row);
    auto* cg = new QGridLayout(mode);
    cg->setContentsMargins(kFrameMargins);
    cg->setHorizontalSpacing(kFrameSpacing);
    cg->setVerticalSpacing(kRowSpacing);
    auto* caption = new QLabel(QStringLiteral("AVR   MANUAL"), mode);
    caption->setObjectName(QStringLiteral("labAVRFCR"));
    AVRFCR_[0] = new MeterLamp(QStringLiteral("AVRFCR0"), mode);
    AVRFCR_[1] = new MeterLamp(QStringLiteral("AVRFCR1"), mode);
    btnFCRAVR_ = new QPushButton(QStringLiteral("AVR / MANUAL"), mode);
    btnFCRAVR_->setObjectName(QStringLiteral("btnFCRAVR"));
    btnFCRAVR_->setToolTip(QStringLiteral("Switch between automatic voltage regulation and "
                                          "manual (field current) control"));
    connect(btnFCRAVR_, &QPushButton::clicked, this,
            [this] { p_.link.RunOperation([this] { btnFCRAVR_Click(); }); });
    cg->addWidget(caption, 0, 0, 1, 3, Qt::AlignHCenter);
    cg->addWidget(AVRFCR_[0], 1, 0);
    cg->addWidget(btnFCRAVR_, 1, 1);
    cg->addWidget(AVRFCR_[1], 1, 2);
    modeRow[1]->addWidget(mode);

    // Raise / lower.
    auto* fine = new QGroupBox(QStringLiteral("Fine Adjustment"), row);
    auto* fg = new QHBoxLayout(fine);
    compact(fg);
    btnRaise_ = new QPushButton(QStringLiteral("Raise"), fine);
    btnRaise_->setObjectName(QStringLiteral("btnRaise"));
    btnLower_ = new QPushButton(QStringLiteral("Lower"), fine);
    btnLower_->setObjectName(QStringLiteral("btnLower"));
    connect(btnRaise_, &QPushButton::clicked, this,
            [this] { p_.link.RunOperation([this] { btnRaise_Click(); }); });
    connect(btnLower_, &QPushButton::clicked, this,
            [this] { p_.link.RunOperation([this] { btnLower_Click(); }); });
    fg->addWidget(btnRaise_);
    fg->addWidget(btnLower_);
    modeRow[1]->addWidget(fine);
    // Moves the Control Status frame out of the status column into the second mode row; without
    // buildStatus having run first this pointer would be null and the frame would be missing.
    if (controlStatus_) {
        controlStatus_->setParent(row);
        modeRow[1]->addWidget(controlStatus_);
    }
    // Buttons as wide as their captions, not the style's usual least width.
    for (QPushButton* b : {btnRaise_, btnLower_, btnFCRAVR_})
        b->setMinimumWidth(b->fontMetrics().horizontalAdvance(b->text()) + 16);
    for (QHBoxLayout* r : modeRow)
        r->addStretch();
    return row;
}

// ---------------------------------------------------------------------------------------------
// Load, activation, unload

void MeteringScreen::FormLoad() {
    // Restores the tab left open at the last Unload (the first page by default), fills the boxes
    // and enables the reading display and the operations only while metering is active.
    loaded_ = true;
    tabMetering_->setCurrentIndex(rememberedPage_);
    fillSetpointBoxes();
    const bool metering = p_.state.MeteringActive;
    p_.metering.EnableMeterDisplay(metering);
    ops_.SetReady(metering);
}

// Loads the screen first if needed; FormLoad fills the boxes too, so they may be filled twice on a
// first call.
void MeteringScreen::ShowScreenValues() {
    if (!loaded_)
        FormLoad();
    fillSetpointBoxes();
    highlightSetpoints();
}

void MeteringScreen::Activate() {
    if (!loaded_)
        FormLoad();
    p_.prompts.setBusyPointer(true);
    // The busy pointer stays on for the whole series of activation reads and refreshes.
    const bool answered = ops_.ActivationReads();
    // Offline, a click changes the store and says so; online it needs a unit that answers.
    ops_.SetReady(answered || !p_.linkState.isCommOpen());
    // Mode options are read back only from a unit that answered; otherwise they keep their current
    // checks.
    if (answered)
        SyncModeOptions();
    fillSetpointBoxes();
    highlightSetpoints();
    p_.prompts.setBusyPointer(false);
}

void MeteringScreen::Unload() {
    // Safe to call twice: a second call finds loaded_ cleared and does nothing.
    if (!loaded_)
        return;
    rememberedPage_ = tabMetering_->currentIndex();
    ops_.SetReady(false);
    loaded_ = false;
}

void MeteringScreen::SyncModeOptions() {
    // loading_ makes the option handlers return at once while the checks are set from the unit's
    // modes.
    loading_ = true;
    ops_.SyncModeReads();
    const MeteringModes modes = ops_.modes();
    // A selection outside 0..2 (or 0..1 for matching) leaves the options as they are, with no
    // out-of-range index.
    if (modes.varPfSelect >= 0 && modes.varPfSelect <= 2)
        optVARPFOFF_[size_t(modes.varPfSelect)]->setChecked(true);
    if (modes.matchSelect >= 0 && modes.matchSelect <= 1)
        optVM_[size_t(modes.matchSelect)]->setChecked(true);
    loading_ = false;
}

void MeteringScreen::tabMetering_Click(int page) {
    // The trends page (index 1) needs no reads; clicks outside any tab report -1 and are also
    // skipped.
    if (page != 0)
        return;
    ops_.FirstPageReads();
    fillSetpointBoxes();
    highlightSetpoints();
}

// ---------------------------------------------------------------------------------------------
// Painting

void MeteringScreen::fillSetpointBoxes() {
    const QChar sep = p_.state.DecimalSeparator;
    for (int i = 0; i < kSetpointBoxCount; ++i) {
        const int box = kFirstSetpointBox + i;
        const double value = ops_.SetpointValue(box);
        // The power factor box always shows three decimals, such as 0.950; the others use the
        // general format. Both use the program's decimal separator.
        setpoints_[size_t(i)]->setText(box == kPfBox
                                           ? FormatPicture(value, QStringLiteral("0.000"), sep)
                                           : FormatGeneral(value, sep));
    }
}

int MeteringScreen::highlightedBox() const {
    return GoverningSetpointBox(ops_.modes());
}

// Marks the box of the set-point that governs the current mode green and the others white; the
// "colour" property gives the same state as a plain value.
void MeteringScreen::highlightSetpoints() {
    const int governing = highlightedBox();
    for (int i = 0; i < kSetpointBoxCount; ++i) {
        QLineEdit* edit = setpoints_[size_t(i)];
        const bool on = kFirstSetpointBox + i == governing;
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Base, on ? QColor(0, 255, 0) : QColor(Qt::white));
        edit->setPalette(palette);
        edit->setProperty("colour", on ? MeterColour::Green : MeterColour::White);
    }
}

void MeteringScreen::paintDisplay() {
    const MeteringDisplay& d = p_.metering.display();
    for (int k = 0; k < 16; ++k) {
        // Text is set only when it differs, so an unchanged reading does not relayout its label
        // each cycle.
        if (lblSystems_[size_t(k)]->text() != d.readings[size_t(k)])
            lblSystems_[size_t(k)]->setText(d.readings[size_t(k)]);
        lblSystems_[size_t(k)]->setEnabled(d.readingsEnabled);
        lbIterm_[size_t(k)]->setEnabled(d.readingsEnabled);
        frmIterms_[size_t(k)]->setEnabled(d.readingsEnabled);
    }
    for (int i = 0; i < kMeteringSignalCount; ++i) {
        lblSignals_[size_t(i)]->setColour(d.signalLamps[size_t(i)]);
        lblCircle_[size_t(i)]->setEnabled(d.readingsEnabled);
    }
    for (int i = 0; i < kMeteringSwitchCount; ++i) {
        switchLamps_[size_t(i)]->setColour(d.switchLamps[size_t(i)]);
        switchTexts_[size_t(i)]->setText(d.switchTexts[size_t(i)]);
    }
    shpAlarm_[1]->setColour(d.heartbeatLamp);
    setBackground(labAlarm_[1], d.heartbeatBack);
    labAlarm_[1]->setProperty("colour", d.heartbeatBack);
    lblMeterCount_->setText(d.pollCount);

    const ModeIndicators& m = d.modes;
    AVRFCR_[0]->setColour(m.avrLamp);
    AVRFCR_[1]->setColour(m.manualLamp);
    // The VAR/PF lamps and option are optional in the indicators; when they are absent the lamps
    // and the checked option keep what they show.
    if (m.varPfLamps) {
        for (int i = 0; i < 3; ++i)
            OffPFVAr_[size_t(i)]->setColour((*m.varPfLamps)[size_t(i)]);
    }
    // Checks the option only when it differs, with loading_ set, so the click handler does not
    // treat the change as a person's choice.
    if (m.varPfOption && !optVARPFOFF_[size_t(*m.varPfOption)]->isChecked()) {
        loading_ = true;
        optVARPFOFF_[size_t(*m.varPfOption)]->setChecked(true);
        loading_ = false;
    }
    for (int i = 0; i < 2; ++i)
        VoltMachOnOff_[size_t(i)]->setColour(m.matchLamps[size_t(i)]);
    if (!optVM_[size_t(m.matchOption)]->isChecked()) {
        loading_ = true;
        optVM_[size_t(m.matchOption)]->setChecked(true);
        loading_ = false;
    }
    // The poll reads the mode every cycle: the governing box follows it.
    highlightSetpoints();
}

void MeteringScreen::PaintControls(const ShellControls::State& state) {
    // The alarm lamp is red only for kAlarmOn; every other alarm fill shows black.
    shpAlarm_[0]->setColour(state.alarmFill == ShellControls::kAlarmOn ? MeterColour::Red
                                                                       : MeterColour::Black);
}

// ---------------------------------------------------------------------------------------------
// Operations

void MeteringScreen::nudge(bool raise) {
    // Raise and lower act only online with a running unit; there is no offline path, and a refused
    // check skips Finish too.
    if (ops_.Check() != MeteringOperations::Guard::Run)
        return;
    // Both buttons stay disabled during the nudge, so a second click cannot queue another nudge
    // while this one runs.
    btnRaise_->setEnabled(false);
    btnLower_->setEnabled(false);
    ops_.Nudge(raise);
    btnRaise_->setEnabled(true);
    btnLower_->setEnabled(true);
    fillSetpointBoxes();
    highlightSetpoints();
    ops_.Finish();
}

void MeteringScreen::btnRaise_Click() {
    nudge(true);
}

void MeteringScreen::btnLower_Click() {
    nudge(false);
}

void MeteringScreen::btnFCRAVR_Click() {
    if (ops_.Check() != MeteringOperations::Guard::Run)
        return;
    // Finish runs even when the person declines the switch, because Check already returned Run.
    if (ops_.ConfirmControlModeSwitch()) {
        btnFCRAVR_->setEnabled(false);
        ops_.SwitchControlMode();
        btnFCRAVR_->setEnabled(true);
        // Only the AVR and manual lamps are repainted here; the rest of the indicators wait for
        // the next paintDisplay.
        const ModeIndicators m = ComputeModeIndicators(ops_.modes());
        AVRFCR_[0]->setColour(m.avrLamp);
        AVRFCR_[1]->setColour(m.manualLamp);
        fillSetpointBoxes();
        highlightSetpoints();
    }
    ops_.Finish();
}

void MeteringScreen::optVARPFOFF_Click(int index) {
    // Ignored while options are being set from the unit or the display, and for an index outside
    // 0..2.
    if (loading_ || index < 0 || index > 2)
        return;
    switch (ops_.Check()) {
    case MeteringOperations::Guard::Offline:
        // Offline, the choice goes to the store and the boxes are refreshed; Finish is not called,
        // since no online operation was started.
        ops_.SelectVarPfOffline(index);
        fillSetpointBoxes();
        highlightSetpoints();
        return;
    case MeteringOperations::Guard::Run:
        break;
    default:
        return;
    }
    // During the send only the chosen option stays enabled, so no other mode can be picked until
    // SelectVarPf returns.
    for (int i = 0; i < 3; ++i)
        optVARPFOFF_[size_t(i)]->setEnabled(i == index);
    ops_.SelectVarPf(index);
    for (QRadioButton* option : optVARPFOFF_)
        option->setEnabled(true);
    // When the indicators carry no VAR/PF lamps, the lamps keep their colours until the poll
    // repaints them.
    if (const auto lamps = ComputeModeIndicators(ops_.modes()).varPfLamps) {
        for (int i = 0; i < 3; ++i)
            OffPFVAr_[size_t(i)]->setColour((*lamps)[size_t(i)]);
    }
    fillSetpointBoxes();
    highlightSetpoints();
    ops_.Finish();
}

void MeteringScreen::optVM_Click(int index) {
    if (loading_ || index < 0 || index > 1)
        return;
    switch (ops_.Check()) {
    case MeteringOperations::Guard::Offline:
        // Offline, the store takes the choice and the lamps are left as they are.
        ops_.SelectVoltageMatchingOffline(index);
        return;
    case MeteringOperations::Guard::Run:
        break;
    default:
        return;
    }
    ops_.SelectVoltageMatching(index);
    const ModeIndicators m = ComputeModeIndicators(ops_.modes());
    for (int i = 0; i < 2; ++i)
        VoltMachOnOff_[size_t(i)]->setColour(m.matchLamps[size_t(i)]);
    ops_.Finish();
}

QLineEdit* MeteringScreen::txtGeneric(int index) const {
    // Maps a field index to its box: kFirstSetpointBox gives the first box, and any index outside
    // the set-point range gives null.
    const int i = index - kFirstSetpointBox;
    return i >= 0 && i < kSetpointBoxCount ? setpoints_[size_t(i)] : nullptr;
}

bool MeteringScreen::lostFocusCheck(int index) {
    const int i = index - kFirstSetpointBox;
    const FieldInfo* fi = fieldOnScreen(kSettingAdjustmentsScreen, i);
    // Returns false for a box outside the set-point range or a field with no range, so
    // txtGeneric_KeyPress sends nothing for it.
    if (i < 0 || i >= kSetpointBoxCount || !fi || !fi->range)
        return false;
    FieldEditAdapter& field = *setpointFields_[size_t(i)];
    const double min = fi->range->min.resolve(p_.store);
    const double max = fi->range->max.resolve(p_.store);
    // A field with a second range is checked against both range pairs at once.
    if (fi->secondRange)
        return p_.validator.RangeCheck(field, min, max, fi->format,
                                       fi->secondRange->min.resolve(p_.store),
                                       fi->secondRange->max.resolve(p_.store));
    return p_.validator.RangeCheck(field, min, max, fi->format);
}

void MeteringScreen::txtGeneric_KeyPress(int index, int keyAscii) {
    QLineEdit* edit = txtGeneric(index);
    if (!edit)
        return;
    // Any key but Enter only records the box as edited; validation and the send wait for Enter.
    if (keyAscii != kKeyEnter) {
        editedBox_ = index;
        return;
    }
    if (!lostFocusCheck(index))
        return;
    // The text is converted through the validator rather than parsed directly, so the program's
    // decimal separator is honoured.
    const double value = p_.validator.toNumber(edit->text());
    switch (ops_.Check()) {
    case MeteringOperations::Guard::Offline:
        ops_.StoreSetpointOffline(index, value);
        break;
    case MeteringOperations::Guard::Run:
        ops_.SendSetpoint(index, value);
        ops_.Finish();
        break;
    default:
        // When the check allows neither path, the boxes are not refreshed and the edit is not
        // accepted, so the typed text stays in the box.
        return;
    }
    fillSetpointBoxes();
    highlightSetpoints();
    // The box index is known to be valid here, since txtGeneric already returned a box for it.
    p_.validator.AcceptFieldEdit(*setpointFields_[size_t(index - kFirstSetpointBox)]);
}

QString MeteringScreen::HelpText(int index) const {
    const QChar sep = p_.state.DecimalSeparator;
    switch (index) {
    // The voltage bounds are read from the store each time, so the text follows the unit's current
    // range.
    case 20:
        return QStringLiteral("Setpoint Voltage from ") +
               FormatGeneral(p_.store.value(GroupSet, 3), sep) + QStringLiteral(" to") +
               FormatGeneral(p_.store.value(GroupSet, 4), sep) + QStringLiteral(" in 0.1 steps.");
    case 21:
        return QStringLiteral("Manuel setting from 0 to 100") + QStringLiteral("% in 0") + sep +
               QStringLiteral("1% steps.");
    case 22:
        return QStringLiteral("VAR setting from -100 to 100% of rated in 0.1% steps.");
    case 23:
        return QStringLiteral("PF setting from -0.6 (negative value means lead PF) to -1 (=1) or "
                              "from 0.6 (positive value means lag PF) to 1 in 0.001 steps.");
    default:
        // Any other index gives an empty text, which txtGeneric_DblClick takes as no help.
        return {};
    }
}

void MeteringScreen::txtGeneric_DblClick(int index) {
    const QString text = HelpText(index);
    if (!text.isEmpty())
        p_.prompts.messageBox(text, kZvrTitle, MsgIcon::Information);
}

bool MeteringScreen::eventFilter(QObject* watched, QEvent* event) {
    // Rebuilds the tip just before it shows, then lets the base class display it, so a store
    // change is seen without rebuilding the screen.
    if (event->type() == QEvent::ToolTip) {
        // The voltage range follows the store: the tip is made as it shows.
        for (int i = 0; i < kSetpointBoxCount; ++i) {
            if (setpoints_[size_t(i)] == watched)
                setpoints_[size_t(i)]->setToolTip(HelpText(kFirstSetpointBox + i));
        }
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
        for (int i = 0; i < kSetpointBoxCount; ++i) {
            if (setpoints_[size_t(i)] == watched) {
                txtGeneric_DblClick(kFirstSetpointBox + i);
                // The double click is consumed after showing the help, so the line edit's own
                // double click handling does not run.
                return true;
            }
        }
    }
    return ScreenForm::eventFilter(watched, event);
}

} // namespace zvr
