// The soak: hours of simulated use, compressed by the test time scale, against a simulated unit
// that misbehaves at random. Everything is driven by timers from the event loop.

#include "soak_run.h"

#include "bench_host.h"
#include "common/rounding.h"
#include "common/shell_host.h"
#include "common/time_scale.h"
#include "common/user_prompts.h"
#include "link/qt_serial_port.h"
#include "program/program.h"
#include "screens/analysis_screen.h"
#include "screens/metering_screen.h"
#include "screens/response_plot.h"
#include "screens/step_response_log.h"
#include "settings/parameter_catalogue.h"
#include "settings/setting_groups.h"
#include "sim/simulated_unit.h"

#include <QApplication>
#include <QChartView>
#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsScene>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace zvr::bench {
namespace {

constexpr double kMinute = 60.0;
// A progress line (and an RSS sample) every ten simulated minutes.
constexpr double kProgressSeconds = 10 * kMinute;
// Metering and fast capture take turns in spells of this length.
constexpr double kPhaseSeconds = 15 * kMinute;
// During fast capture the AVR set-point steps up, then back to nominal, this often.
constexpr double kStepSeconds = 60;
// Faults are spaced at random between these (simulated seconds after the last one recovered).
constexpr double kFaultGapMin = 2 * kMinute;
constexpr double kFaultGapMax = 8 * kMinute;
// A person's edit of a protection setting this often.
constexpr double kEditSeconds = 5 * kMinute;
// No new fault this close to the end, so the last one has time to be recovered from.
constexpr double kQuietEndSeconds = 5 * kMinute;
// The password the program starts with.
const QString kPassword = QStringLiteral("zvr");

// VmRSS or VmHWM of this process in MB (the simulated unit runs in it too); 0 where the kernel
// does not say.
double statusMb(const QByteArray& key) {
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(key + ':'))
            return line.mid(key.size() + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// What the heap holds for the program in MB (less than the RSS by what the allocator keeps free
// but has not given back); 0 where the C library does not say.
double heapInUseMb() {
#if defined(__GLIBC__)
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
#else
    return 0;
#endif
}

// Nobody answers: every question gets its first answer, every message is counted.
class SoakPrompts : public UserPrompts {
public:
    MsgAnswer messageBox(const QString& text, const QString&, MsgIcon, MsgButtons buttons,
                         int) override {
        ++messages;
        lastMessage = text.simplified();
        return buttons == MsgButtons::YesNo || buttons == MsgButtons::YesNoCancel ? MsgAnswer::Yes
                                                                                  : MsgAnswer::Ok;
    }
    std::optional<QString> inputBox(const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
    QString openFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFileName(const QString&, const QString&, const QString&) override { return {}; }
    void setBusyPointer(bool) override {}
    bool busyPointer() const override { return false; }
    void beep() override {}

    int messages = 0;
    QString lastMessage;
};

enum class FaultKind { Silence, Reject, Noise, Garbage, Split, DropPrompt, Latency, HangUp };
constexpr int kFaultKinds = 8;

const char* faultName(FaultKind kind) {
    switch (kind) {
    case FaultKind::Silence:
        return "silence";
    case FaultKind::Reject:
        return "reject";
    case FaultKind::Noise:
        return "noise";
    case FaultKind::Garbage:
        return "garbage";
    case FaultKind::Split:
        return "split";
    case FaultKind::DropPrompt:
        return "drop-prompt";
    case FaultKind::Latency:
        return "latency";
    case FaultKind::HangUp:
        return "hang-up";
    }
    return "?";
}

// One injected fault and what the program made of it, from the typed outcomes of the exchanges
// that ended while it lasted and until the first answered one after it.
struct Episode {
    FaultKind kind = FaultKind::Silence;
    double startSeconds = 0;
    int exchanges = 0; // ended while the fault was on
    int failed = 0;    // ... or after it, before the first answer: not Answered
    bool ended = false;
    bool recovered = false; // an exchange was answered after the fault ended
    int extensions = 0;
};

class Soak : public QObject {
public:
    explicit Soak(const SoakOptions& options) : options_(options), rng_(options.seed) {}

    int run();

private:
    enum class Phase { Metering, Capture };

    double simSeconds() const { return TimeScale::designedSeconds(wall_.nsecsElapsed() / 1e9); }
    static int wallMs(double simSeconds) { return TimeScale::wallMs(int(simSeconds * 1000)); }
    double uniform(double lo, double hi) { return std::uniform_real_distribution(lo, hi)(rng_); }
    int uniformInt(int lo, int hi) { return std::uniform_int_distribution(lo, hi)(rng_); }
    bool linkOpen() const { return program_->linkState.isCommOpen(); }

    bool startUnit(std::unique_ptr<sim::SimulatedUnit>& unit);
    bool logOn();
    void supervise();
    void stopPoll();
    void showPhaseScreen();
    void reconnect();
    void replaceHungUpUnit();

    void scheduleFault(double delaySeconds);
    void startFault();
    void checkFaultEnd();
    void endFault();
    void onExchange(ExchangeStatus status);

    void step();
    void edit();
    void progress();
    void finish();
    // Differences of the store from the unit; entries: those marked as not the unit's.
    int storeMismatches(int* entries) const;
    // The line pieces the Analysis screen's plots hold: one for each unbroken run of records.
    int plotPieces() const;
    // The items the plots' scenes hold: the pieces' drawings, their legend entries, the axes.
    int chartItems() const;

    SoakOptions options_;
    std::mt19937 rng_;
    QElapsedTimer wall_;
    QTemporaryDir dir_;
    QString linkPath_;
    sim::UnitOptions unitOptions_;
    std::unique_ptr<sim::SimulatedUnit> unit_;
    QtSerialPort port_;
    SoakPrompts prompts_;
    BenchHost host_;
    std::unique_ptr<Program> program_;
    std::unique_ptr<MeteringScreen> meteringScreen_;
    std::unique_ptr<AnalysisScreen> analysisScreen_;

    QTimer progressTimer_;
    QTimer superviseTimer_;
    QTimer stepTimer_;
    QTimer editTimer_;
    QTimer faultTimer_;
    QTimer faultEndTimer_;

    Phase phase_ = Phase::Metering;
    double phaseEndsAt_ = 0;     // simulated seconds
    double nextLogonAt_ = 0;     // after a failed logon, the next try
    bool pollStarted_ = false;   // this phase's poll was started
    bool stopRequested_ = false; // the running poll was asked to end
    bool finishing_ = false;     // the soak's time is up
    bool blocking_ = false; // the soak itself is inside a call that waits (logon, screen reads)
    bool stepUp_ = false;
    bool finished_ = false;
    int exitCode_ = 0;

    std::vector<Episode> episodes_;
    int activeFault_ = -1;   // the episode whose fault is on
    int awaitingFault_ = -1; // the episode that ended and waits for an answered exchange

    qint64 exchanges_ = 0;
    qint64 failedExchanges_ = 0;
    qint64 unexplainedFailures_ = 0; // failed with no fault on or waiting
    int reconnects_ = 0;
    int failedLogons_ = 0;
    int unitsReplaced_ = 0;
    int activityEnds_ = 0; // a poll loop ended without being asked to
    int edits_ = 0;
    int editsDone_ = 0;
    int steps_ = 0;

    // Caps: the AVR step log holds StepResponseLog::kMaxSamples, the trend history stops growing
    // once an append drops its oldest sample.
    size_t lastTrendSize_ = 0;
    bool trendCapped_ = false;
    double stepLogFullAt_ = -1;
    double trendFullAt_ = -1;
    struct RssSample {
        double seconds;
        double mb;
    };
    std::vector<RssSample> rssSamples_;
};

bool Soak::startUnit(std::unique_ptr<sim::SimulatedUnit>& unit) {
    unit = std::make_unique<sim::SimulatedUnit>(unitOptions_);
    QString error;
    if (!unit->start(&error)) {
        QTextStream(stderr) << "cannot start the simulated unit: " << error << '\n';
        return false;
    }
    QFile::remove(linkPath_);
    return QFile::link(unit->devicePath(), linkPath_);
}

// Communications > Open, through the gate every person's command passes.
bool Soak::logOn() {
    blocking_ = true;
    const bool ran = program_->link.RunSequence([this] { program_->connection.OpenLink(); });
    blocking_ = false;
    return ran && linkOpen();
}

int Soak::run() {
    // Every duration of the link, the polls and the unit runs on this clock from here on.
    TimeScale::setFactor(options_.scale);
    qputenv(TimeScale::kVariable, QByteArray::number(options_.scale));
    linkPath_ = dir_.filePath(QStringLiteral("ttyZVR"));
    unitOptions_.pacing = true;
    if (!startUnit(unit_))
        return 1;

    program_ = std::make_unique<Program>(port_, prompts_, host_,
                                         dir_.filePath(QStringLiteral("Confirm.ini")));
    host_.passwordForm = [this] {
        (void)program_->password.SubmitPassword(kPassword, program_->state, prompts_);
    };
    host_.portForm = [this] { program_->connection.OpenSequence(PortChoice{0, linkPath_}); };
    meteringScreen_ = std::make_unique<MeteringScreen>(*program_);
    meteringScreen_->resize(1000, 720);
    meteringScreen_->tabMetering()->setCurrentIndex(MeteringScreen::kTrendPage);
    analysisScreen_ = std::make_unique<AnalysisScreen>(*program_);
    analysisScreen_->resize(1000, 720);
    if (auto* fast = analysisScreen_->findChild<QCheckBox*>(QStringLiteral("chkFastCapture")))
        fast->setChecked(true);
    if (!analysisScreen_->poll().fastCapture()) {
        QTextStream(stderr) << "the Analysis screen has no fast capture\n";
        return 1;
    }

    connect(&program_->link, &CommandLink::exchangeEnded, this,
            [this](const QString&, ExchangeStatus status) { onExchange(status); });
    connect(&program_->link, &CommandLink::linkOpenChanged, this, [this](bool open) {
        if (!open && activeFault_ >= 0 && episodes_[size_t(activeFault_)].kind == FaultKind::HangUp)
            QTimer::singleShot(0, this, [this] { endFault(); });
    });
    TrendStore& trends = program_->metering.trends();
    connect(&trends, &TrendStore::appended, this, [this, &trends] {
        const size_t size = trends.samples().size();
        if (size <= lastTrendSize_ && !trendCapped_) {
            trendCapped_ = true;
            trendFullAt_ = simSeconds();
        }
        lastTrendSize_ = size;
    });
    connect(&trends, &TrendStore::cleared, this, [this] { lastTrendSize_ = 0; });

    wall_.start();
    if (!logOn()) {
        QTextStream(stderr) << "the first logon failed: " << prompts_.lastMessage << '\n';
        return 1;
    }

    connect(&progressTimer_, &QTimer::timeout, this, [this] { progress(); });
    progressTimer_.start(wallMs(kProgressSeconds));
    connect(&superviseTimer_, &QTimer::timeout, this, [this] { supervise(); });
    superviseTimer_.start(wallMs(1));
    connect(&stepTimer_, &QTimer::timeout, this, [this] { step(); });
    connect(&editTimer_, &QTimer::timeout, this, [this] { edit(); });
    editTimer_.start(wallMs(kEditSeconds));
    faultTimer_.setSingleShot(true);
    connect(&faultTimer_, &QTimer::timeout, this, [this] { startFault(); });
    faultEndTimer_.setSingleShot(true);
    connect(&faultEndTimer_, &QTimer::timeout, this, [this] { checkFaultEnd(); });
    scheduleFault(uniform(kFaultGapMin, kFaultGapMax));
    QTimer::singleShot(wallMs(options_.hours * 3600), this, [this] {
        finishing_ = true;
        faultTimer_.stop();
        if (activeFault_ >= 0)
            endFault();
    });

    phaseEndsAt_ = kPhaseSeconds;
    return QCoreApplication::exec() == 0 ? exitCode_ : 1;
}

// The one place that decides what runs next, once a simulated second: a logon when the link is
// closed (once the fault is over, as a person would after seeing the message), the end of a
// phase when its time is up, and the phase's poll again when it ended by itself.
void Soak::supervise() {
    if (blocking_ || finished_)
        return;
    const bool pollRunning = program_->link.ActivityRunning() || program_->link.ActivityPending();
    const bool timeUp = finishing_ || simSeconds() >= phaseEndsAt_;
    if (pollRunning) {
        if (timeUp)
            stopPoll();
        return;
    }
    // Whatever else holds the line (a person's operation) finishes first.
    if (program_->link.LineBusy())
        return;
    // Nothing polls: the menu caption goes back to "Enable" (a no-op when it already is).
    if (program_->state.MeteringActive || stopRequested_) {
        program_->state.MeteringActive = false;
        program_->metering.ToggleMetering();
    }
    if (finishing_) {
        finish();
        return;
    }
    if (timeUp) {
        phase_ = phase_ == Phase::Metering ? Phase::Capture : Phase::Metering;
        phaseEndsAt_ = simSeconds() + kPhaseSeconds;
        pollStarted_ = false;
    }
    stopRequested_ = false;
    if (!linkOpen()) {
        if (activeFault_ < 0 && simSeconds() >= nextLogonAt_)
            reconnect();
        return;
    }
    if (pollStarted_)
        ++activityEnds_; // it ended by itself (data lost, link closed): start it again
    pollStarted_ = true;
    stepTimer_.stop();
    blocking_ = true;
    // A screen is shown as a person's operation: nothing else talks until its reads are over.
    program_->link.RunOperation([this] { showPhaseScreen(); });
    blocking_ = false;
}

// Asks the running poll to end; supervise() moves on once it has.
void Soak::stopPoll() {
    if (std::exchange(stopRequested_, true))
        return;
    stepTimer_.stop();
    program_->state.MeteringActive = false;
    if (linkOpen() && host_.tag == AnalysisScreen::kTag) {
        // As a person would: back to nominal, then away from the screen.
        program_->link.RunOperation([this] {
            if (linkOpen())
                analysisScreen_->PressRibbon(AvrTab, 0);
            program_->state.ScreenNumber = 0;
        });
    } else {
        program_->state.ScreenNumber = 0;
    }
}

void Soak::showPhaseScreen() {
    if (phase_ == Phase::Metering) {
        analysisScreen_->hide();
        meteringScreen_->show();
        host_.tag = MeteringScreen::kTag;
        program_->state.CurrentScreen = MeteringScreen::kTag;
        program_->state.ScreenNumber = MeteringScreen::kTag;
        meteringScreen_->Activate();
        program_->state.MeteringActive = true;
        program_->metering.ToggleMetering();
    } else {
        meteringScreen_->hide();
        analysisScreen_->show();
        host_.tag = AnalysisScreen::kTag;
        program_->state.CurrentScreen = AnalysisScreen::kTag;
        program_->state.ScreenNumber = AnalysisScreen::kTag;
        analysisScreen_->Activate();
        stepUp_ = false;
        stepTimer_.start(wallMs(kStepSeconds));
    }
}

void Soak::reconnect() {
    if (unit_->isHungUp())
        replaceHungUpUnit();
    if (logOn()) {
        ++reconnects_;
    } else {
        ++failedLogons_;
        nextLogonAt_ = simSeconds() + 20;
    }
}

// The unit that hung up is gone for good; a new one behind the same path holds what it held in
// working memory, as one that was only unplugged would.
void Soak::replaceHungUpUnit() {
    std::unique_ptr<sim::SimulatedUnit> next;
    if (!startUnit(next)) {
        exitCode_ = 1;
        return;
    }
    for (const ParameterInfo& p : ParameterCatalogue::all())
        next->setValue(p.group, p.param, unit_->value(p.group, p.param));
    unit_ = std::move(next);
    ++unitsReplaced_;
}

void Soak::scheduleFault(double delaySeconds) {
    faultTimer_.start(wallMs(delaySeconds));
}

void Soak::startFault() {
    if (simSeconds() > options_.hours * 3600 - kQuietEndSeconds)
        return;
    // Only on a working link, and one fault at a time: the last one recovered first.
    if (!linkOpen() || awaitingFault_ >= 0 || blocking_ || !program_->link.ActivityRunning()) {
        scheduleFault(30);
        return;
    }
    Episode e;
    e.kind = FaultKind(uniformInt(0, kFaultKinds - 1));
    e.startSeconds = simSeconds();
    sim::Faults f;
    double seconds = uniform(5, 45);
    switch (e.kind) {
    case FaultKind::Silence:
        f.silent = true;
        break;
    case FaultKind::Reject:
        f.rejectAll = true;
        break;
    case FaultKind::Noise:
        f.noiseOnly = true;
        break;
    case FaultKind::Garbage:
        f.garbage = true;
        break;
    case FaultKind::Split:
        f.splitPieces = uniformInt(2, 6);
        f.pieceGapMs = uniformInt(20, 700);
        break;
    case FaultKind::DropPrompt:
        f.dropPrompt = true;
        break;
    case FaultKind::Latency:
        f.extraLatencyMs = uniformInt(200, 4000);
        break;
    case FaultKind::HangUp:
        f.hangUpAfter = uniformInt(0, 20);
        seconds = 60; // ends when the link closes; this is only the check
        break;
    }
    episodes_.push_back(e);
    activeFault_ = int(episodes_.size()) - 1;
    unit_->setFaults(f);
    faultEndTimer_.start(wallMs(seconds));
}

void Soak::checkFaultEnd() {
    if (activeFault_ < 0)
        return;
    Episode& e = episodes_[size_t(activeFault_)];
    // A fault no exchange met tells nothing: it stays on a little longer.
    const bool waiting = e.kind == FaultKind::HangUp ? !unit_->isHungUp() : e.exchanges == 0;
    if (waiting && e.extensions < 20) {
        ++e.extensions;
        faultEndTimer_.start(wallMs(5));
        return;
    }
    endFault();
}

void Soak::endFault() {
    if (activeFault_ < 0)
        return;
    faultEndTimer_.stop();
    if (!unit_->isHungUp())
        unit_->setFaults({});
    episodes_[size_t(activeFault_)].ended = true;
    awaitingFault_ = activeFault_;
    activeFault_ = -1;
    scheduleFault(uniform(kFaultGapMin, kFaultGapMax));
}

void Soak::onExchange(ExchangeStatus status) {
    const bool answered = status == ExchangeStatus::Answered;
    ++exchanges_;
    if (!answered)
        ++failedExchanges_;
    if (activeFault_ >= 0) {
        Episode& e = episodes_[size_t(activeFault_)];
        ++e.exchanges;
        if (!answered)
            ++e.failed;
    } else if (awaitingFault_ >= 0) {
        Episode& e = episodes_[size_t(awaitingFault_)];
        if (answered) {
            e.recovered = true;
            awaitingFault_ = -1;
        } else {
            ++e.failed; // what the fault left behind (a late reply, a closed link)
        }
    } else if (!answered) {
        ++unexplainedFailures_;
    }
}

// Fast capture: the AVR set-point steps up, and back to nominal a step later.
void Soak::step() {
    if (!linkOpen() || stopRequested_ || blocking_)
        return;
    stepUp_ = !stepUp_;
    ++steps_;
    program_->link.RunOperation([this, up = stepUp_] {
        if (linkOpen() && !stopRequested_)
            analysisScreen_->PressRibbon(AvrTab, up ? 1 : 0);
    });
}

// A person types a new value of a protection setting (never a command or a derived one) within
// the unit's limits, near its factory value.
void Soak::edit() {
    if (!linkOpen() || finishing_ || blocking_)
        return;
    QList<const ParameterInfo*> pool;
    for (const ParameterInfo* p : ParameterCatalogue::ofGroup(7)) {
        if (p->readAtLogon && p->factory && p->options.isEmpty() && !p->computed && !p->readOnly &&
            !p->command && !p->endsOnly && p->min < p->max)
            pool << p;
    }
    if (pool.isEmpty())
        return;
    const ParameterInfo& p = *pool[uniformInt(0, int(pool.size()) - 1)];
    const double span = std::max(1.0, (p.max - p.min) / 10);
    const double f = double(*p.factory);
    const qint32 value =
        qint32(std::lround(uniform(std::max(p.min, f - span), std::min(p.max, f + span))));
    ++edits_;
    program_->link.RunOperation([this, &p, value] {
        // Typed for the unit: when the link closed before its turn, the person does not type it.
        if (!linkOpen())
            return;
        const UnitReply reply = program_->transfer.Edit(p.group, p.param, value, EditKind::Entry);
        if (reply.done())
            ++editsDone_;
    });
}

void Soak::progress() {
    const double hours = simSeconds() / 3600;
    const double rss = statusMb("VmRSS");
    const size_t stepLog = analysisScreen_->log(AvrTab).samples().size();
    if (stepLogFullAt_ < 0 && stepLog >= StepResponseLog::kMaxSamples)
        stepLogFullAt_ = simSeconds();
    rssSamples_.push_back({simSeconds(), rss});
    // The unit's command log is the simulator's, not the program's: it would grow for ever.
    unit_->clearLog();
    int reported = 0;
    for (const Episode& e : episodes_)
        reported += e.failed > 0 || e.recovered;
    QTextStream(stderr) << QStringLiteral("soak: %1 h simulated, %2 s wall, rss %3 MB, faults "
                                          "%4 (%5 reported or recovered), exchanges %6, trend %7, "
                                          "step log %8, heap in use %9 MB, objects %10, "
                                          "widgets %11, plot pieces %12, chart items %13")
                               .arg(hours, 0, 'f', 2)
                               .arg(wall_.elapsed() / 1000.0, 0, 'f', 0)
                               .arg(rss, 0, 'f', 1)
                               .arg(episodes_.size())
                               .arg(reported)
                               .arg(exchanges_)
                               .arg(lastTrendSize_)
                               .arg(stepLog)
                               .arg(heapInUseMb(), 0, 'f', 1)
                               .arg(analysisScreen_->findChildren<QObject*>().size() +
                                    meteringScreen_->findChildren<QObject*>().size())
                               .arg(QApplication::allWidgets().size())
                               .arg(plotPieces())
                               .arg(chartItems())
                        << Qt::endl;
}

int Soak::plotPieces() const {
    int n = 0;
    for (int tab = 0; tab < 4; ++tab) {
        if (const ResponsePlot* plot = analysisScreen_->plot(tab)) {
            for (int i = 0; i < 4; ++i)
                n += int(plot->pieces(i).size());
        }
    }
    return n;
}

int Soak::chartItems() const {
    int n = 0;
    for (const QChartView* view : analysisScreen_->findChildren<QChartView*>()) {
        if (view->scene())
            n += int(view->scene()->items().size());
    }
    return n;
}

int Soak::storeMismatches(int* entries) const {
    int n = 0;
    *entries = 0;
    for (const ParameterInfo& p : ParameterCatalogue::all()) {
        if (!p.readAtLogon || p.group > kLastStoredGroup)
            continue;
        const qint32 unit = unit_->value(p.group, p.param);
        // The unit holds the AVR set-point limits in tenths of a volt, the store in whole volts
        // (as the whole-unit read converts them).
        const bool avrLimit = p.group == GroupSet && (p.param == 3 || p.param == 4);
        const qint32 expected = avrLimit ? RoundHalfEvenToInt32(unit / 10.0).value_or(0) : unit;
        const qint32 held = program_->store.value(p.group, p.param);
        if (held == expected)
            continue;
        // A value marked as the person's entry, or as not known since an edit of it went
        // unanswered, is shown as not the unit's: a difference by design, counted on its own.
        const Held mark = program_->store.held(p.group, p.param);
        const bool entry = mark == Held::NotInUnit || mark == Held::Unknown;
        ++(entry ? *entries : n);
        QTextStream(stderr) << "store differs: " << settingGroup(p.group).code << ' ' << p.param
                            << " program " << held << (entry ? " (marked)" : "") << " unit " << unit
                            << '\n';
    }
    return n;
}

void print(const char* name, double value, int decimals = 3) {
    QTextStream(stdout) << name << ": " << QString::number(value, 'f', decimals) << Qt::endl;
}

void Soak::finish() {
    if (std::exchange(finished_, true))
        return;
    progressTimer_.stop();
    editTimer_.stop();
    stepTimer_.stop();
    superviseTimer_.stop();
    int failedReported = 0;
    int recovered = 0;
    int accounted = 0;
    for (const Episode& e : episodes_) {
        failedReported += e.failed > 0;
        recovered += e.recovered;
        accounted += e.failed > 0 || e.recovered;
    }
    // Growth: the least-squares slope of RSS over simulated hours, from the samples taken with
    // the caps full: the step log at its cap, and the trend history no longer growing. When the
    // trend history never stopped growing within the run, from the step log's cap on (and
    // soak-trend-capped says 0: its growth is in the figure).
    const double capsFullAt =
        stepLogFullAt_ < 0
            ? -1
            : (trendCapped_ ? std::max(stepLogFullAt_, trendFullAt_) : stepLogFullAt_);
    double growth = NAN;
    std::vector<RssSample> measured;
    for (const RssSample& s : rssSamples_) {
        if (capsFullAt >= 0 && s.seconds >= capsFullAt)
            measured.push_back(s);
    }
    if (measured.size() >= 2) {
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (const RssSample& s : measured) {
            const double h = s.seconds / 3600;
            sx += h;
            sy += s.mb;
            sxx += h * h;
            sxy += h * s.mb;
        }
        const double n = double(measured.size());
        const double d = n * sxx - sx * sx;
        if (d > 0)
            growth = (n * sxy - sx * sy) / d;
    }
    int entries = 0;
    const int mismatches = storeMismatches(&entries);
    print("soak-simulated-hours", simSeconds() / 3600);
    print("soak-wall-seconds", wall_.elapsed() / 1000.0, 1);
    print("soak-scale", options_.scale);
    print("soak-rss-mb-max", statusMb("VmHWM"), 1);
    print("soak-rss-mb-end", statusMb("VmRSS"), 1);
    print("soak-rss-growth-mb-per-hour", growth);
    print("soak-caps-full-at-hours", capsFullAt < 0 ? NAN : capsFullAt / 3600, 2);
    print("soak-rss-samples-measured", double(measured.size()), 0);
    print("soak-trend-capped", trendCapped_ ? 1 : 0, 0);
    print("soak-trend-samples", double(lastTrendSize_), 0);
    print("soak-step-log-samples", double(analysisScreen_->log(AvrTab).samples().size()), 0);
    print("soak-faults", double(episodes_.size()), 0);
    print("soak-faults-reported", accounted, 0);
    print("soak-faults-failed-exchange", failedReported, 0);
    print("soak-faults-recovered", recovered, 0);
    print("soak-exchanges", double(exchanges_), 0);
    print("soak-exchanges-failed", double(failedExchanges_), 0);
    print("soak-failures-without-fault", double(unexplainedFailures_), 0);
    print("soak-reconnects", reconnects_, 0);
    print("soak-units-replaced", unitsReplaced_, 0);
    print("soak-poll-restarts", activityEnds_, 0);
    print("soak-steps", steps_, 0);
    print("soak-edits", edits_, 0);
    print("soak-edits-done", editsDone_, 0);
    print("soak-messages", prompts_.messages, 0);
    print("soak-store-mismatches", mismatches, 0);
    print("soak-store-marked-entries", entries, 0);
    std::array<int, kFaultKinds> byKind{};
    for (const Episode& e : episodes_)
        ++byKind[size_t(e.kind)];
    QTextStream err(stderr);
    err << "faults by kind:";
    for (int k = 0; k < kFaultKinds; ++k)
        err << ' ' << faultName(FaultKind(k)) << ' ' << byKind[size_t(k)];
    err << '\n';
    for (const Episode& e : episodes_) {
        if (!e.failed && !e.recovered)
            QTextStream(stderr) << "fault not reported nor recovered: " << faultName(e.kind)
                                << " at " << e.startSeconds / 3600 << " h\n";
    }
    const bool met = accounted == int(episodes_.size()) && mismatches == 0;
    QCoreApplication::exit(met ? 0 : 1);
}

} // namespace

int RunSoak(const SoakOptions& options) {
    Soak soak(options);
    return soak.run();
}

} // namespace zvr::bench
