/*
 * Runs the analysis screen: four tabs, each built by AnalysisTabPage, where a regulation set-point
 * is chosen by box, knob or ribbon and sent to the unit while the unit's response is recorded and
 * plotted. Each tab's boxes are registered by index into boxes_ and boxInfo_, and editable boxes
 * also get a FieldEditAdapter. setpoints_ holds the numbers, and processTab copies them back to
 * the knob and the boxes. StepResponsePoll supplies records, lamps and response text, while logs_
 * collect the samples and the steps that sendSetpoint and ReturnToNominal add. Person-started
 * actions are queued through program_.link.RunOperation, and Identify fits a model to the last AVR
 * step.
 */
#include "screens/analysis_screen.h"

#include "common/number_format.h"
#include "common/numeric_picture.h"
#include "common/rounding.h"
#include "journal/unit_journal.h"
#include "program/program.h"
#include "screens/analysis_tab_page.h"
#include "screens/response_plot.h"
#include "screens/step_test_samples.h"
#include "settings/field_edit_adapter.h"
#include "settings/setting_groups.h"
#include "settings/settings_transfer.h"
#include "settings/unit_vocabulary.h"

#include <QCheckBox>
#include <QDial>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace zvr {

namespace {

const QString kZvrTitle = QStringLiteral("ZVR-100");
const QString kPrompt = QStringLiteral(">");
const AnalysisTabInfo& info(int tab) {
    return analysisTabInfo(tab);
}

// The knob works in tenths (AVR, FCR, VAR) or in hundredths of the PF scale.
int knobFactor(int tab) {
    // Example: an AVR meter of 100.5 sits at knob position 1005, and a PF scale value of 0.37 sits
    // at 37.
    return tab == PfTab ? 100 : 10;
}

} // namespace

// buildTab must run for every tab before initialiseTabs, because it fills boxes_, knobs_ and the
// ribbon arrays that processTab writes to. The tips are set last, because HelpText reads the
// limits that initialiseTabs has just loaded.
AnalysisScreen::AnalysisScreen(Program& program, QWidget* parent)
    : ScreenForm(kTag, ScreenCaption(kTag), parent), program_(program), poll_(program) {
    // A point smaller than the window's: the set-point boxes, the lamps and a plot of a usable
    // height fit the window at its designed size.
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() - 1);
    setFont(small);
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("tabAnalysis"));
    // The captions are read whole: with too little room the bar scrolls rather than cutting them.
    // Each on two lines ("Power Factor" over "Step Response"), so the four sit side by side in
    // the window's designed width.
    tabs_->setElideMode(Qt::ElideNone);
    tabs_->setUsesScrollButtons(true);
    // A caption such as "Power Factor Step Response" becomes "Power Factor" over "Step Response".
    for (int t = 0; t < 4; ++t)
        tabs_->addTab(buildTab(t), QString::fromLatin1(info(t).caption)
                                       .replace(QStringLiteral(" Step Response"),
                                                QStringLiteral("\nStep Response")));
    // The change is queued behind the link's exchange in progress. A change made by ShowActiveTab
    // is ignored by tabChanged, because shownTab_ already equals the new index.
    connect(tabs_, &QTabWidget::currentChanged, this,
            [this](int t) { program_.link.RunOperation([this, t] { tabChanged(t); }); });

    // On two lines, as the tab captions beside it.
    fastCapture_ = new QCheckBox(QStringLiteral("Fast capture\n(records back to back)"), this);
    fastCapture_->setObjectName(QStringLiteral("chkFastCapture"));
    fastCapture_->setToolTip(QStringLiteral(
        "Ask for the next record as soon as the last one is in, as fast as the line's baud rate "
        "allows, for step figures the once-a-second records cannot resolve"));
    // The poll and every plot take the same setting, so the record rate and the plot's handling of
    // it stay in step.
    connect(fastCapture_, &QCheckBox::toggled, this, [this](bool on) {
        poll_.setFastCapture(on);
        for (ResponsePlot* plot : plots_)
            plot->setFastCapture(on);
    });

    // Fast capture, which serves every tab, beside the tabs where the bar has room.
    auto* corner = new QWidget(this);
    auto* cornerLayout = new QHBoxLayout(corner);
    cornerLayout->setContentsMargins(4, 0, 4, 0);
    cornerLayout->addWidget(fastCapture_);
    tabs_->setCornerWidget(corner, Qt::TopRightCorner);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(tabs_, 1);

    // This greys or restores the response labels of all four tabs together, sixteen in all.
    connect(&poll_, &StepResponsePoll::displayEnabled, this, [this](bool on) {
        for (QLabel* label : values_)
            label->setEnabled(on);
    });
    connect(&poll_, &StepResponsePoll::responseShown, this, &AnalysisScreen::showResponse);
    connect(&poll_, &StepResponsePoll::alarmLampsChanged, this, &AnalysisScreen::paintLamps);
    // Fast capture brings tens of records a second; the plot is redrawn a few times a second,
    // which the eye cannot tell from every record.
    plotRefresh_.setSingleShot(true);
    plotRefresh_.setInterval(kPlotRefreshMs);
    // The first sample starts the single-shot timer, and later samples that arrive before it fires
    // add no redraw. The plot redrawn belongs to the tab being polled at the moment the timer
    // fires.
    connect(&plotRefresh_, &QTimer::timeout, this,
            [this] { plots_[static_cast<size_t>(poll_.tab())]->refresh(); });
    connect(&poll_, &StepResponsePoll::sampleTaken, this, [this](const StepSample& sample) {
        const int t = poll_.tab();
        // Each sample goes into the log of the tab being polled, so the step times and the samples
        // of one tab share a log.
        logs_[static_cast<size_t>(t)].addSample(sample);
        if (!plotRefresh_.isActive())
            plotRefresh_.start();
    });
    // The screen can only hide its window when it is hosted in an MDI sub-window; otherwise
    // nothing happens.
    connect(&poll_, &StepResponsePoll::screenReleased, this, [this] {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
            sub->hide();
    });
    initialiseTabs();
    // Each box's double-click help as its tip too, brought up to date each time it shows.
    for (auto it = boxes_.cbegin(); it != boxes_.cend(); ++it)
        it.value()->setToolTip(HelpText(it.key()));
}

AnalysisScreen::~AnalysisScreen() = default;

// The page's widgets are kept in per-tab arrays indexed by tab. The response labels go into
// values_ at 4 * tab + k, so tab 2's third label lands at 10.
QWidget* AnalysisScreen::buildTab(int t) {
    const size_t i = static_cast<size_t>(t);
    auto* page = new AnalysisTabPage(t, logs_[i], program_.prompts);
    for (const AnalysisTabPage::BoxSpec& b : page->boxes)
        registerBox(b.edit, b.index, t, b.format, b.editable, b.percent);
    ribbons_[i] = page->ribbons;
    for (int k = 0; k < 3; ++k)
        connect(page->ribbons[static_cast<size_t>(k)], &QPushButton::clicked, this,
                [this, t, k] { program_.link.RunOperation([this, t, k] { PressRibbon(t, k); }); });
    knobs_[i] = page->knob;
    // processTab sets the knob's range and value itself and raises updatingKnob_ while doing so.
    // Without this guard, each redraw would feed the rounded knob position back into the meter.
    connect(page->knob, &QDial::valueChanged, this, [this, t](int v) {
        if (!updatingKnob_)
            knobMoved(t, v);
    });
    sendButtons_[i] = page->send;
    connect(page->send, &QPushButton::clicked, this,
            [this, t] { program_.link.RunOperation([this, t] { sendButton(t); }); });
    for (size_t k = 0; k < 4; ++k)
        values_[4 * i + k] = page->values[k];
    lamps_[i] = page->lamps;
    alarmSignals_[i] = page->alarmSignal;
    plots_[i] = page->plot;
    // designButton_ and identifiedLabel_ hold one pointer each, so a later page that also carried
    // these buttons would replace an earlier page's.
    if (page->identify) {
        connect(page->identify, &QPushButton::clicked, this,
                [this] { program_.link.RunOperation([this] { Identify(); }); });
        connect(page->design, &QPushButton::clicked, this,
                &AnalysisScreen::designForMachineRequested);
        designButton_ = page->design;
        identifiedLabel_ = page->identified;
    }
    return page;
}

// Every box, editable or not, is kept by index so that setBox, HelpText and eventFilter can find
// it. Only editable boxes get an adapter, and its focus-in takes its limits from boxLimits at that
// moment, so the limits follow set-points changed since registration.
void AnalysisScreen::registerBox(QLineEdit* box, int index, int tab, const QString& format,
                                 bool editable, bool percent) {
    boxes_.insert(index, box);
    boxInfo_.insert(index, Box{tab, format, percent});
    box->installEventFilter(this); // double click: the box's range
    if (!editable)
        return;
    auto* adapter = new FieldEditAdapter(box, index, program_.validator);
    adapters_.insert(index, adapter);
    adapter->setFocusInHandler([this, index](FieldEditAdapter& field) {
        const auto [lo, hi] = boxLimits(index);
        program_.validator.BeginFieldEdit(field, lo, hi, 8);
    });
    adapter->setFocusOutHandler([this, index](FieldEditAdapter&) { checkBox(index); });
    adapter->setEnterHandler([this, index](FieldEditAdapter&) { enterBox(index); });
    // Percent boxes take whole numbers only: their filter runs before the number filter.
    if (percent)
        box->installEventFilter(this);
}

// Any object that is not a registered box gets index -1 and falls through to ScreenForm.
bool AnalysisScreen::eventFilter(QObject* watched, QEvent* event) {
    auto* box = qobject_cast<QLineEdit*>(watched);
    const int index = box ? boxes_.key(box, -1) : -1;
    // The limits follow the set-points and the store: the tip is made as it shows.
    if (index >= 0 && event->type() == QEvent::ToolTip)
        box->setToolTip(HelpText(index));
    if (index >= 0 && event->type() == QEvent::MouseButtonDblClick) {
        program_.prompts.messageBox(HelpText(index), kZvrTitle, MsgIcon::Information);
        return true;
    }
    // Key text alone cannot decide this, since Backspace and Tab carry control characters as their
    // text; those keys are listed by code. Keys with no text, such as the arrows, pass. A '-' or a
    // '.' beeps and is dropped.
    if (index >= 0 && event->type() == QEvent::KeyPress && boxInfo_.value(index).percent) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        const bool passes =
            text.isEmpty() || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
            key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Tab ||
            key->key() == Qt::Key_Backtab || key->key() == Qt::Key_Delete ||
            (text.size() == 1 && text[0] >= QLatin1Char('0') && text[0] <= QLatin1Char('9'));
        if (!passes) {
            program_.prompts.beep();
            return true;
        }
    }
    return ScreenForm::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Numbers and boxes

QString AnalysisScreen::formatted(double value, const QString& picture) const {
    // Formats a value to the picture using the decimal separator chosen in the program state.
    return FormatPicture(value, picture, program_.state.DecimalSeparator);
}

double AnalysisScreen::number(const QString& text) const {
    return program_.validator.toNumber(text);
}

// An empty picture means the box's registered format. An index with no box is ignored, because
// boxes_.value returns null for it.
void AnalysisScreen::setBox(int index, double value, const QString& picture) {
    if (QLineEdit* box = boxes_.value(index))
        box->setText(formatted(value, picture.isEmpty() ? boxInfo_.value(index).format : picture));
}

// The kvar box takes its limits from the store, percent boxes run from 0 to the tab's maximum
// change, and all other boxes use the tab's lower and upper limits.
std::pair<double, double> AnalysisScreen::boxLimits(int index) const {
    const Box b = boxInfo_.value(index);
    const SetpointTab& s = setpoints_.tab(b.tab);
    if (index == kKvarBox)
        return {AnalysisSetpoints::KvarMin(program_.store),
                AnalysisSetpoints::KvarMax(program_.store)};
    if (b.percent) {
        const bool increase = index == info(b.tab).increasePct;
        return {0.0, double(increase ? s.maxIncreasePercent : s.maxDecreasePercent)};
    }
    return {s.lower, s.upper};
}

// This follows the same cases, in the same order, as boxLimits, so the tip matches what the check
// enforces. Example: a tab named AVR with lower 100 and upper 140 reads "AVR Setpoint from 100 to
// 140 in 0.1 steps." The step is 0.01 only on FCR.
QString AnalysisScreen::HelpText(int index) const {
    const QChar sep = program_.state.DecimalSeparator;
    const Box b = boxInfo_.value(index);
    const SetpointTab& s = setpoints_.tab(b.tab);
    const QString name = QString::fromLatin1(info(b.tab).name);
    if (index == kKvarBox)
        return QStringLiteral("VAR Setpoint in KVAR from ") +
               formatted(AnalysisSetpoints::KvarMin(program_.store), QStringLiteral("#0.00")) +
               QStringLiteral(" to ") +
               formatted(AnalysisSetpoints::KvarMax(program_.store), QStringLiteral("#0.00")) +
               QStringLiteral(" in ") + FormatGeneral(0.01, sep) + QStringLiteral(" steps.");
    if (b.percent) {
        const bool increase = index == info(b.tab).increasePct;
        return name + QStringLiteral(" Setpoint % change from 0 to ") +
               FormatGeneral(increase ? s.maxIncreasePercent : s.maxDecreasePercent, sep) +
               QStringLiteral(" in step of 1.");
    }
    if (b.tab == PfTab)
        return QStringLiteral("PF Setpoint from ") +
               FormatGeneral(AnalysisSetpoints::kLeadLimit, sep) +
               QStringLiteral(" to -1 and 1 to ") +
               FormatGeneral(AnalysisSetpoints::kLagLimit, sep) + QStringLiteral(" in ") +
               FormatGeneral(0.001, sep) + QStringLiteral(" steps.");
    const double step = b.tab == FcrTab ? 0.01 : 0.1;
    return name + QStringLiteral(" Setpoint from ") + FormatGeneral(s.lower, sep) +
           QStringLiteral(" to ") + FormatGeneral(s.upper, sep) + QStringLiteral(" in ") +
           FormatGeneral(step, sep) + QStringLiteral(" steps.");
}

// The check a box gets when it loses the focus and before its Enter action: range and format,
// then for PF boxes the lead/lag band and, for the increment and decrement, the side of nominal.
bool AnalysisScreen::checkBox(int index) {
    FieldEditAdapter* field = adapters_.value(index);
    if (!field)
        return false;
    const Box b = boxInfo_.value(index);
    const auto [lo, hi] = boxLimits(index);
    if (!program_.validator.RangeCheck(*field, lo, hi, b.format))
        return false;
    if (b.tab == PfTab) {
        const double pf = AnalysisSetpoints::CheckPFRange(number(field->text()));
        const AnalysisTabInfo& ti = info(PfTab);
        if ((index == ti.increment || index == ti.decrement) &&
            !setpoints_.PFRangeCheck(pf, index == ti.increment)) {
            field->setText(formatted(setpoints_.tab(PfTab).nominal, QStringLiteral("0.000")));
            return true;
        }
        field->setText(formatted(pf, b.format));
    }
    return true;
}

// Example: 250 kvar on a 1000 kVA rating gives RoundHalfEven(250 / 1000 * 100 * 10) / 10, which is
// 25.0 percent. With a rating of 0 the meter keeps its old value, but the VAR screen is still
// processed.
void AnalysisScreen::enterBox(int index) {
    if (!checkBox(index))
        return;
    const Box b = boxInfo_.value(index);
    const double value = number(boxes_.value(index)->text());
    if (index == kKvarBox) {
        const double kva = AnalysisSetpoints::RatedKVA(program_.store);
        if (kva != 0)
            setpoints_.tab(VarTab).meter = RoundHalfEven(value / kva * 100 * 10) / 10;
        ProcessVARScreen();
        return;
    }
    // The AVR and FCR meter boxes skip ProcessPercentChange. The VAR and PF meters reach it and
    // are set there.
    if ((b.tab == AvrTab || b.tab == FcrTab) && index == info(b.tab).meter) {
        setpoints_.tab(b.tab).meter = value;
        processTab(b.tab);
        return;
    }
    ProcessPercentChange(index);
}

// ---------------------------------------------------------------------------------------------
// The set-point methods

void AnalysisScreen::ProcessPercentChange(int index) {
    const Box b = boxInfo_.value(index);
    const AnalysisTabInfo& ti = info(b.tab);
    const double value = number(boxes_.value(index)->text());
    if (index == ti.increasePct)
        setpoints_.SetIncreasePercent(b.tab, int(value));
    else if (index == ti.decreasePct)
        setpoints_.SetDecreasePercent(b.tab, int(value));
    else if (index == ti.increment)
        setpoints_.SetHigh(b.tab, value);
    else if (index == ti.decrement)
        setpoints_.SetLow(b.tab, value);
    else if (index == ti.meter)
        setpoints_.tab(b.tab).meter = value;
    processTab(b.tab);
}

// AVR and FCR recompute their derived values first. PF clamps its meter through CheckPFRange
// before the knob is placed.
void AnalysisScreen::processTab(int t) {
    const AnalysisTabInfo& ti = info(t);
    if (t == AvrTab)
        setpoints_.ProcessAVR();
    else if (t == FcrTab)
        setpoints_.ProcessFCR();
    SetpointTab& s = setpoints_.tab(t);
    if (t == PfTab)
        s.meter = AnalysisSetpoints::CheckPFRange(s.meter);

    QDial* knob = knobs_[static_cast<size_t>(t)];
    updatingKnob_ = true;
    // The range is scaled only for non-PF tabs, so for PF knobMin and knobMax are already in knob
    // units. Example: AVR limits of 90 to 110 give a range of 900 to 1100.
    knob->setRange(s.knobMin * (t == PfTab ? 1 : knobFactor(t)),
                   s.knobMax * (t == PfTab ? 1 : knobFactor(t)));
    knob->setPageStep(std::max(1, s.knobMajorTick * (t == PfTab ? 1 : knobFactor(t))));
    knob->setSingleStep(1);
    knob->setProperty("majorTick", s.knobMajorTick);
    knob->setProperty("minorTick", s.knobMinorTick);
    const double position = t == PfTab ? AnalysisSetpoints::PFScale(s.meter) : s.meter;
    knob->setValue(int(RoundHalfEven(position * knobFactor(t))));
    updatingKnob_ = false;

    setBox(ti.nominal, s.nominal);
    setBox(ti.meter, s.meter);
    setBox(ti.current, s.current);
    // Only tabs whose percent boxes exist (increasePct >= 0) show and enable them.
    if (ti.increasePct >= 0) {
        setBox(ti.increasePct, s.increasePercent);
        setBox(ti.decreasePct, s.decreasePercent);
        boxes_.value(ti.increasePct)->setEnabled(s.percentEnabled);
        boxes_.value(ti.decreasePct)->setEnabled(s.percentEnabled);
    }
    const QString stepPicture = t == AvrTab ? QStringLiteral("#.0") : QString();
    setBox(ti.increment, s.high, stepPicture);
    setBox(ti.decrement, s.low, stepPicture);
    if (t == VarTab)
        UpdateKVARValue();
}

// This refreshes the kvar box's tip only; no limit is stored here.
void AnalysisScreen::CalculateKVARMinMAx() {
    // The kvar box's limits follow the store; they are read where the box is checked.
    boxes_.value(kKvarBox)->setToolTip(HelpText(kKvarBox));
}

// Example: a 1000 kVA rating at a meter of 25 percent shows 250.00.
void AnalysisScreen::UpdateKVARValue() {
    const double kva = AnalysisSetpoints::RatedKVA(program_.store);
    setBox(kKvarBox, kva * setpoints_.tab(VarTab).meter / 100, QStringLiteral("#0.00"));
    CalculateKVARMinMAx();
}

// The nominals are read from the store before any tab is initialised. Each tab is then redrawn
// with no ribbon pressed (-1).
void AnalysisScreen::initialiseTabs() {
    const SettingsStore& store = program_.store;
    setpoints_.LoadNominals(store);
    setpoints_.InitializeAVRScreen(store);
    setpoints_.InitializeFCRScreen(store);
    setpoints_.InitializeVARScreen(store);
    setpoints_.InitializePFScreen();
    for (int t = 0; t < 4; ++t) {
        processTab(t);
        UpdateButton(t, -1);
    }
}

void AnalysisScreen::ShowScreenValues() {
    initialiseTabs();
    // Response values mean nothing while the link is closed.
    if (!program_.linkState.isCommOpen())
        for (QLabel* label : values_)
            label->setEnabled(false);
}

// shownTab_ is set before the index changes, so the queued tabChanged for this change returns at
// once.
void AnalysisScreen::ShowActiveTab() {
    const int t = poll_.tab();
    shownTab_ = t;
    tabs_->setCurrentIndex(t);
}

// Leaving a tab away from its nominal offers the nominal back, as leaving the screen does.
void AnalysisScreen::tabChanged(int t) {
    // Like ShowActiveTab, this sets shownTab_ to the incoming tab before any prompt, which is what
    // makes the index-change check return early.
    if (t == shownTab_ || t < 0)
        return;
    // ReturnToNominal works on poll_.tab(), so the poll points back at the tab being left while
    // the nominal is offered. Only then does it move to the new tab.
    poll_.setTab(shownTab_);
    shownTab_ = t;
    ReturnToNominal(kFromScreen);
    poll_.setTab(t);
}

// The delays run whether or not the link is open, but the reads run only while it is open. A
// LoopIndex below zero is read as no poll loop running.
void AnalysisScreen::Activate() {
    ShowActiveTab();
    program_.link.Delay(50);
    program_.state.AnalysisScreenOpen = true;
    const bool open = program_.linkState.isCommOpen();
    if (open) {
        for (int param : {10, 10, 6, 14, 2})
            program_.transfer.ReadSetting(GroupSet, param);
    }
    // The VAR nominal is read once more after a short pause, as the unit may still be settling
    // from a VAR step.
    program_.link.Delay(100);
    if (open)
        program_.transfer.ReadSetting(GroupSet, 10);
    initialiseTabs();
    // A screen opened anew starts a new test: its time axis counts from the next record.
    if (poll_.LoopIndex() < 0) {
        for (StepResponseLog& log : logs_)
            log.beginTest();
    }
    if (open) {
        StopMetering();
        StartMetering();
        startPolling();
    }
}

// The loop runs as the link's activity once the line is free, so the screen switch (or the logon
// that showed the screen) completes first; a loop already running simply carries on.
void AnalysisScreen::startPolling() {
    poll_.Start();
}

// A pressed value of -1, or any value outside 0 to 2, paints all three ribbons unpressed.
void AnalysisScreen::UpdateButton(int t, int pressed) {
    for (int i = 0; i < 3; ++i)
        AnalysisTabPage::PaintRibbon(ribbons_[static_cast<size_t>(t)][static_cast<size_t>(i)],
                                     i == pressed);
}

// Ribbon 0 takes the nominal box, ribbon 1 the increment box and ribbon 2 the decrement box. The
// box's displayed text becomes both the current set-point and the meter, and is then sent.
void AnalysisScreen::PressRibbon(int t, int index) {
    UpdateButton(t, index);
    if (index < 0 || index > 2)
        return;
    const AnalysisTabInfo& ti = info(t);
    const int box = index == 0 ? ti.nominal : index == 1 ? ti.increment : ti.decrement;
    SetpointTab& s = setpoints_.tab(t);
    s.current = number(boxes_.value(box)->text());
    s.meter = s.current;
    processTab(t);
    sendSetpoint(t);
}

// Example: on AVR, position 1005 becomes a meter of 100.5. On PF, position 37 goes through
// PFFromScale(0.37) and is rounded to 0.01.
void AnalysisScreen::knobMoved(int t, int position) {
    SetpointTab& s = setpoints_.tab(t);
    if (t == PfTab)
        s.meter = RoundHalfEven(AnalysisSetpoints::PFFromScale(position / 100.0) * 100) / 100;
    else
        s.meter = RoundHalfEven(double(position)) / knobFactor(t);
    processTab(t);
}

// The meter box's text is what gets sent. Afterwards the ribbons are cleared, because the value
// sent need not be any of the three.
void AnalysisScreen::sendButton(int t) {
    SetpointTab& s = setpoints_.tab(t);
    s.current = number(boxes_.value(info(t).meter)->text());
    sendSetpoint(t);
    s.meter = s.current;
    processTab(t);
    UpdateButton(t, -1);
}

// Example: for AVR, a set-point of 100 with stored configuration value 14 at 480 gives a plot
// target of 480.
double AnalysisScreen::plotTarget(int t, double setpoint) const {
    switch (t) {
    case AvrTab: // the set-point is on the PT secondary, Vrms on the generator side
        return setpoint * double(program_.store.value(GroupCnf, 14)) / 100;
    case VarTab:
        return AnalysisSetpoints::RatedKVA(program_.store) * setpoint / 100;
    default:
        return setpoint;
    }
}

// Metering is stopped around the exchange and restarted before the plot is refreshed. A refusal is
// shown only after both, so the screen keeps updating behind the message.
void AnalysisScreen::sendSetpoint(int t) {
    if (!program_.linkState.isCommOpen()) {
        program_.prompts.messageBox(kNotAvailableMessage, kZvrTitle, MsgIcon::Information);
        return;
    }
    const AnalysisTabInfo& ti = info(t);
    const double setpoint = setpoints_.tab(t).current;
    // Example: a scale of 10 turns 122.4 into 1224. RoundHalfEvenToInt16 returns nothing for a
    // result outside the 16-bit range.
    const std::optional<qint16> raw = RoundHalfEvenToInt16(setpoint * ti.scale);
    if (!raw)
        return; // a value the unit's 16-bit parameter cannot hold; the boxes never allow it
    const double target = plotTarget(t, setpoint);
    StopMetering();
    // "EDIT SET 2=1224": the set-point step goes through the unit's vocabulary, checked first.
    const JournalSource source(&program_.journal, JournalSource::kSetpoint);
    // The previous step's figures go to the journal before this step is added to the log.
    journalLastStep(t);
    // Taken last before the command goes out: the journal's write is not the step's.
    const double sent = poll_.Now();
    const UnitReply reply = program_.transfer.vocabulary().edit(GroupSet, ti.param, *raw,
                                                                EditKind::Entry, Wording::Upload);
    // commandInAt turns the time taken before the exchange into the time the command went in, and
    // the step is logged at that time.
    logs_[static_cast<size_t>(t)].addStep(program_.linkState.commandInAt(sent, reply.command),
                                          target);
    lastCommand_ = reply.command;
    lastReply_ = reply.reply;
    // The store follows what the unit took, so every other view shows the set-point in force.
    if (reply.done()) {
        // The store is updated only when the unit accepted the value, and then with the value the
        // unit reports, not the one sent.
        if (const std::optional<qint32> taken = RoundHalfEvenToInt32(*reply.value))
            program_.store.setTaken(GroupSet, ti.param, *taken);
        program_.transfer.ReportOutcome(reply, GroupSet, ti.param);
    }
    StartMetering();
    plots_[static_cast<size_t>(t)]->refresh();
    if (!reply.done())
        program_.transfer.ShowRefusal(reply);
}

// Only the newest step of the tab is journaled. journaledStep_ keeps its time, so the calls from a
// tab change, a return to nominal and the next send record it once.
void AnalysisScreen::journalLastStep(int t) {
    const StepResponseLog& log = logs_[static_cast<size_t>(t)];
    if (log.steps().empty())
        return;
    const size_t k = log.steps().size() - 1;
    const StepMark& step = log.steps()[k];
    double& journaled = journaledStep_[static_cast<size_t>(t)];
    if (journaled == step.time)
        return;
    journaled = step.time;
    const QChar sep = program_.state.DecimalSeparator;
    QString figures = log.FiguresText(k, sep, fastCapture_ && fastCapture_->isChecked());
    // The AVR gains the step was made with, as the unit last gave them.
    QStringList gains;
    const std::array<std::pair<const char*, int>, 5> avrGains = {
        {{"KP", 4}, {"KI", 5}, {"KD", 6}, {"Kg", 8}, {"TD", 7}}};
    // A gain is reported only when the store holds it as read from the unit or as unsaved. The
    // stored value is divided by 100, so 250 reads 2.5.
    for (const auto& [name, param] : avrGains) {
        if (program_.store.held(GroupReg, param) != Held::Unit &&
            program_.store.held(GroupReg, param) != Held::Unsaved)
            continue;
        gains << QString::fromLatin1(name) + QLatin1Char(' ') +
                     FormatGeneral(program_.store.value(GroupReg, param) / 100.0, sep);
    }
    if (!gains.isEmpty())
        figures += QStringLiteral("; AVR gains in force ") + gains.join(QLatin1Char(' '));
    program_.journal.recordNote(JournalEntry::kStepTest,
                                QStringLiteral("%1 step to %2 %3")
                                    .arg(QString::fromLatin1(info(t).name),
                                         FormatGeneral(step.target, sep),
                                         StepResponseLog::RegulatedUnit(t)),
                                figures);
}

// The last step is journaled even when nothing else follows, that is when the link is closed, the
// tab is FCR or the set-point is already at nominal.
void AnalysisScreen::ReturnToNominal(int caller) {
    const int t = poll_.tab();
    journalLastStep(t);
    if (!program_.linkState.isCommOpen() || t == FcrTab)
        return;
    SetpointTab& s = setpoints_.tab(t);
    if (s.current == s.nominal)
        return;
    const QChar sep = program_.state.DecimalSeparator;
    const AnalysisTabInfo& ti = info(t);
    const QString name = QString::fromLatin1(ti.name);
    const QString text = QStringLiteral("Return to ") + name +
                         QStringLiteral(" Nominal Setpoint : \r\n\r\n") +
                         QStringLiteral("Click YES to return to Nominal Setpoint : ") +
                         FormatGeneral(s.nominal, sep) + QStringLiteral("\r\n") +
                         QStringLiteral("Click NO to remain at Current Setpoint :    ") +
                         FormatGeneral(s.current, sep) + QString::fromLatin1(ti.returnUnit);
    const MsgAnswer answer =
        program_.prompts.messageBox(text, kZvrTitle, MsgIcon::Question, MsgButtons::YesNo);
    if (answer == MsgAnswer::Yes) {
        // From the screen, a Yes goes through ribbon 0, which sends the nominal box's text and
        // handles a refusal. Other callers send the nominal directly through EditSetting, with a
        // clamped raw value.
        if (caller == kFromScreen) {
            PressRibbon(t, 0);
            return;
        }
        s.current = s.nominal;
        s.meter = s.nominal;
        const qint32 raw = RoundHalfEvenClamped32(s.nominal * ti.scale);
        const double target = plotTarget(t, s.nominal);
        const double sent = poll_.Now();
        program_.transfer.EditSetting(GroupSet, ti.param, raw);
        // The step time is placed at the moment the edit command built here went in, as in
        // sendSetpoint.
        logs_[static_cast<size_t>(t)].addStep(
            program_.linkState.commandInAt(sent,
                                           SettingsTransfer::EditCommand(GroupSet, ti.param, raw)),
            target);
        processTab(t);
        UpdateButton(t, -1);
        return;
    }
    // Staying at the set-point makes it the tab's nominal.
    s.nominal = s.current;
    if (caller == kFromScreen) {
        if (t == AvrTab)
            setpoints_.InitializeAVRScreen(program_.store);
        else if (t == VarTab)
            setpoints_.InitializeVARScreen(program_.store);
        else
            setpoints_.InitializePFScreen();
        processTab(t);
    }
}

// ---------------------------------------------------------------------------------------------
// Response status

void AnalysisScreen::showResponse(int t, const QString& vrms, const QString& ifd,
                                  const QString& var, const QString& pf) {
    const std::array<QString, 4> texts = {vrms, ifd, var, pf};
    for (int k = 0; k < 4; ++k)
        values_[static_cast<size_t>(4 * t + k)]->setText(texts[static_cast<size_t>(k)]);
}

// The five lamps and the alarm signal are painted from the poll's latest state for tab t.
void AnalysisScreen::paintLamps(int t) {
    const AnalysisLamps& lamps = poll_.lamps(t);
    const auto paint = &AnalysisTabPage::PaintLamp;
    for (size_t k = 0; k < 5; ++k)
        paint(lamps_[static_cast<size_t>(t)][k], lamps.lamp[k]);
    paint(alarmSignals_[static_cast<size_t>(t)], lamps.alarmSignal);
}

// ---------------------------------------------------------------------------------------------
// Identification from the last step

namespace {

const QString kGainsNotRead =
    QStringLiteral("Cannot identify the machine: the unit's present gains could not be read.");
// reg 4 KP, 5 KI, 6 KD, 7 TD, 8 Kg, each x 100.
constexpr std::array<int, 5> kGainParams = {4, 5, 6, 7, 8};
// sys 6: 2 VAR control, 1 PF control, anything else off.
constexpr int kVarPfStatusParam = 6;
const QString kIdentifyUnderVarPf = QStringLiteral(
    "Cannot identify the machine: the ZVR-100 is under %1 control, so the step shows the %1 "
    "loop as well as the voltage loop. Switch %1 control off, step the Voltage tab again, then "
    "Identify.");

} // namespace

// The earlier result and record are cleared before any check, so a refusal leaves MeasuredPercent
// with nothing to return. refuse shows the message in the label and in a box, removes the model
// overlay and disables the design button.
void AnalysisScreen::Identify() {
    if (!program_.linkState.isCommOpen()) {
        program_.prompts.messageBox(kNotAvailableMessage, kZvrTitle, MsgIcon::Information);
        return;
    }
    const auto refuse = [this](const QString& message) {
        identifiedLabel_->setText(message);
        identifiedLabel_->show();
        plots_[AvrTab]->setModelOverlay({});
        designButton_->setEnabled(false);
        program_.prompts.messageBox(message, kZvrTitle, MsgIcon::Information);
    };
    const std::optional<StepTestRecord> record = LastStepRecord(logs_[AvrTab]);
    identification_.reset();
    identifiedRecord_.reset();
    if (!record) {
        refuse(kIdentifyNoStep);
        return;
    }

    // The gains in force now are the ones the step was made with: nothing else edits them while
    // this screen is up.
    StopMetering();
    // The reads stop at the first failure, because && skips the rest. Metering restarts either
    // way.
    bool read = program_.transfer.ReadSetting(GroupCnf, kFieldTypeParam);
    for (const int param : kGainParams)
        read = read && program_.transfer.ReadSetting(GroupReg, param);
    read = read && program_.transfer.ReadSetting(GroupSys, kVarPfStatusParam);
    StartMetering();
    if (!read) {
        refuse(kGainsNotRead);
        return;
    }
    // Under VAR or PF control the voltage set-point is not what the unit holds the machine to.
    if (const qint32 varPf = program_.store.value(GroupSys, kVarPfStatusParam);
        varPf == 1 || varPf == 2) {
        StepIdentification other;
        other.refusal = IdentifyRefusal::OtherLoop;
        other.message =
            kIdentifyUnderVarPf.arg(varPf == 2 ? QStringLiteral("VAR") : QStringLiteral("PF"));
        identification_ = other;
        refuse(other.message);
        return;
    }
    const auto reg = [this](int param) { return program_.store.value(GroupReg, param) / 100.0; };
    // The gains are stored as KP, KI, KD, Kg, with TD held apart, which is why parameter 8 comes
    // before 7.
    identifiedGains_ = {{reg(4), reg(5), reg(6), reg(8)}, reg(7)};
    const FieldType field = FieldTypeFromCode(program_.store.value(GroupCnf, kFieldTypeParam));

    identification_ = IdentifyFromStep(*record, identifiedGains_, field);
    if (!identification_->ok()) {
        refuse(identification_->message);
        return;
    }
    // The record is kept only on success, and MeasuredPercent draws its samples from it.
    identifiedRecord_ = record;
    const QString identified =
        IdentificationText(*identification_, program_.state.DecimalSeparator);
    // For the commissioning record: what was found, and the gains it was found with.
    const PidLoopGains& g = identifiedGains_.gains;
    program_.journal.recordNote(JournalEntry::kIdentification,
                                QStringLiteral("Identification from the AVR step"),
                                QStringLiteral("%1; gains in force KP %2 KI %3 KD %4 Kg %5 TD %6 s")
                                    .arg(identified.simplified())
                                    .arg(g.kp)
                                    .arg(g.ki)
                                    .arg(g.kd)
                                    .arg(g.kg)
                                    .arg(identifiedGains_.td));
    identifiedLabel_->setText(identified);
    identifiedLabel_->show();
    plots_[AvrTab]->setModelOverlay(identification_->model);
    designButton_->setEnabled(true);
}

// The measured step is rescaled so that the level before it reads 100 and the full change reads
// 100 + stepPercent. Example: with stepPercent 5, initial 480 and change 24, a sample of 492 gives
// 100 + 5 * 12 / 24 = 102.5. Samples before the step, and samples that are not finite, are left
// out, and the step time becomes zero.
std::vector<QPointF> AnalysisScreen::MeasuredPercent(double stepPercent) const {
    std::vector<QPointF> out;
    if (!identification_ || !identification_->ok() || !identifiedRecord_)
        return out;
    const StepIdentification& id = *identification_;
    for (const StepTestSample& s : identifiedRecord_->samples) {
        if (s.time >= identifiedRecord_->stepTime && std::isfinite(s.value))
            out.emplace_back(s.time - identifiedRecord_->stepTime,
                             100.0 + stepPercent * (s.value - id.initial) / id.change);
    }
    return out;
}

} // namespace zvr
