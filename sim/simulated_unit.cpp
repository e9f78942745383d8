#include "sim/simulated_unit.h"

#include "common/time_scale.h"
#include "sim/pty_line.h"
#include "sim/unit_model.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <atomic>
#include <deque>
#include <thread>

namespace zvr::sim {

namespace {

using Clock = PtyLine::Clock;
using Nanos = std::chrono::nanoseconds;

// Noise before a reply: nothing the program could mistake for "?" or ">".
const QByteArray kNoise("\xff\x00\x85\xfe\x13", 5);
// What a unit on a noisy line or at a wrong setting might send back instead of an answer.
const QByteArray kNoiseReply("\x85?\xfe#\x13\r\n>", 9);
// Lines longer than this are cut; a real unit has a small input buffer too.
constexpr qsizetype kMaxLine = 512;
// A PC's serial port hands received characters over in blocks: the UART raises its interrupt at
// the receive FIFO's trigger level, and at once when the line falls idle. Paced output is
// delivered the same way, so the program sees what it sees on real hardware.
constexpr qsizetype kRxFifo = 14;
// After a half reply the line stays up this long, so the program can take what was sent. Wall
// time: the program's reading does not speed up with a test time scale.
constexpr auto kHangUpDelay = std::chrono::milliseconds(50);

// The unit's durations are designed ones and pass on the program's clock: under a test time
// scale the wire, the latency, the pauses between reply pieces and the generator all run faster
// by the same factor.
Nanos wallTime(Nanos designed) {
    return zvr::TimeScale::wall(designed);
}
// One character's time on the wire at baud.
Nanos characterTime(int baud) {
    return wallTime(Nanos(10'000'000'000LL / baud));
}

// One stretch of output. Character i of it leaves at start + (i + 1) * perChar, which is when
// it would have finished crossing the wire.
struct Segment {
    QByteArray data;
    Clock::time_point earliest;
    Clock::duration gapBefore{}; // after the end of the segment before it
    Nanos perChar{};             // zero: all at once
    bool hangUp = false;         // close the line once this has gone out
};

} // namespace

struct SimulatedUnit::Impl {
    SimulatedUnit* q;

    mutable QMutex mutex; // guards the members up to the line
    UnitOptions options;
    UnitModel model;
    QList<LogEntry> log;
    CommandHook hook;
    bool freeRunning = true;
    Clock::time_point lastAdvance = Clock::now(); // when the plant was last brought up to date
    int answered = 0; // commands answered since the faults were last set
    QString devicePath;
    QString linkMade;

    PtyLine line;
    std::thread thread;
    std::atomic<bool> stopping{false};
    std::atomic<bool> running{false};
    std::atomic<bool> hungUp{false};
    Clock::time_point started;

    // The unit thread's own state.
    QByteArray pending;
    Clock::time_point rxFree;
    std::deque<Segment> out;
    bool headStarted = false;
    Clock::time_point headStart;
    qsizetype headWritten = 0;
    Clock::time_point lastEnd;
    bool hangUpScheduled = false;

    Impl(SimulatedUnit* owner, UnitOptions o)
        : q(owner), options(std::move(o)), model(options.sensingCurrent) {
        model.setFirmware(options.firmware);
        model.setRevision(options.revision);
        model.plant().setConfig(options.plant);
        model.settlePlant();
        model.records().setNoise(options.noise);
        model.records().setAlarmBits(options.alarmBits);
        model.records().setSwitchWord(options.switchWord);
        model.records().setSpikeEvery(options.spikeEvery);
    }

    // Under the mutex. Lazy: the plant only moves when someone looks, so an idle unit costs
    // nothing; a long gap is cut short by the plant itself. A command is carried out when its
    // last character has crossed the wire, which may lie a little ahead of the clock: the plant
    // is then ahead too, and is not moved again over the same time.
    void catchUp(Clock::time_point now) {
        if (now <= lastAdvance)
            return;
        if (freeRunning)
            model.advance(zvr::TimeScale::designedSeconds(
                std::chrono::duration<double>(now - lastAdvance).count()));
        lastAdvance = now;
    }

    void run();
    void takeInput(const char* data, qsizetype size, Clock::time_point now);
    void handleCommand(const QByteArray& text, Clock::time_point arrival, Clock::time_point now);
    // Writes what is due; returns when it next needs to write, and whether it waits for room.
    std::optional<Clock::time_point> pumpOutput(Clock::time_point now, bool& wantWrite);
};

void SimulatedUnit::Impl::run() {
    char buffer[4096];
    while (!stopping.load()) {
        bool wantWrite = false;
        const std::optional<Clock::time_point> next = pumpOutput(Clock::now(), wantWrite);
        if (hungUp.load())
            break;
        const int events = line.wait(next, wantWrite);
        if (events & PtyLine::Input) {
            const qint64 n = line.read(buffer, sizeof buffer);
            if (n < 0) {
                // Nothing we did: the line died under us. Stop rather than spin on it.
                line.close();
                hungUp = true;
                break;
            }
            takeInput(buffer, n, Clock::now());
        }
    }
    running = false;
}

void SimulatedUnit::Impl::takeInput(const char* data, qsizetype size, Clock::time_point now) {
    Nanos perChar{};
    {
        QMutexLocker lock(&mutex);
        if (options.pacing && options.baud > 0)
            perChar = characterTime(options.baud);
    }
    // Characters written together reach the unit one character time apart.
    const Clock::time_point base = std::max(now, rxFree);
    for (qsizetype i = 0; i < size; ++i) {
        const char c = data[i];
        if (c == '\r') {
            handleCommand(pending, base + perChar * (i + 1), now);
            pending.clear();
        } else if (c != '\n' && pending.size() < kMaxLine) {
            pending.append(c);
        }
    }
    rxFree = base + perChar * size;
}

void SimulatedUnit::Impl::handleCommand(const QByteArray& text, Clock::time_point arrival,
                                        Clock::time_point now) {
    // The rate is taken as the command arrives: the program may change it right afterwards.
    // The time is the unit's own, in designed ms.
    const LogEntry entry{std::chrono::duration_cast<std::chrono::milliseconds>(
                             zvr::TimeScale::designed(now - started))
                             .count(),
                         line.lineBaud(), QString::fromLatin1(text)};
    CommandHook callHook;
    {
        QMutexLocker lock(&mutex);
        log.append(entry);
        callHook = hook;
    }
    QMetaObject::invokeMethod(
        q, [owner = q, t = entry.text] { emit owner->commandReceived(t); }, Qt::QueuedConnection);
    if (callHook)
        callHook(entry);

    QMutexLocker lock(&mutex);
    // The unit acts on a command, and measures what it reports, once the whole line is in.
    catchUp(std::max(now, arrival));
    if (hangUpScheduled || entry.baud != options.baud)
        return; // at another rate the unit hears only noise
    const Faults f = options.faults;
    if (f.silent)
        return;
    const QString command = QString::fromLatin1(text);
    const bool refused =
        f.rejectAll || std::any_of(f.reject.begin(), f.reject.end(), [&](const QString& start) {
            return command.startsWith(start, Qt::CaseInsensitive);
        });
    const bool garbled = std::any_of(f.garble.begin(), f.garble.end(), [&](const QString& start) {
        return command.startsWith(start, Qt::CaseInsensitive);
    });
    QByteArray reply = f.noiseOnly ? kNoiseReply
                       : refused   ? text + "\r\n?\r\n>"
                                   : model.execute(text);
    // The unit did what was asked; only its answer is spoilt.
    if (garbled && !f.noiseOnly && !refused)
        reply = text.left(text.indexOf('=') + 1) + f.garbledValue.toLatin1() + "\r\n>";
    if (f.dropPrompt && reply.endsWith('>'))
        reply.chop(1);
    if (f.garbage)
        reply.prepend(kNoise);
    const bool hangUp = f.hangUpAfter >= 0 && ++answered > f.hangUpAfter;
    if (hangUp) {
        reply.truncate(reply.size() / 2);
        hangUpScheduled = true;
    }

    const Nanos perChar =
        options.pacing && options.baud > 0 ? characterTime(options.baud) : Nanos{};
    const Clock::time_point earliest =
        arrival + wallTime(std::chrono::milliseconds(std::max(0, options.latencyMs) +
                                                     std::max(0, f.extraLatencyMs)));
    const qsizetype pieces =
        hangUp ? 1 : std::clamp<qsizetype>(f.splitPieces, 1, std::max<qsizetype>(1, reply.size()));
    const Nanos gap = wallTime(std::chrono::milliseconds(std::max(0, f.pieceGapMs)));
    qsizetype from = 0;
    for (qsizetype k = 0; k < pieces; ++k) {
        const qsizetype to = reply.size() * (k + 1) / pieces;
        out.push_back({reply.mid(from, to - from), earliest, k == 0 ? Clock::duration{} : gap,
                       perChar, false});
        from = to;
    }
    if (hangUp)
        out.push_back({QByteArray(), earliest, kHangUpDelay, Nanos{}, true});
}

std::optional<Clock::time_point> SimulatedUnit::Impl::pumpOutput(Clock::time_point now,
                                                                 bool& wantWrite) {
    while (!out.empty()) {
        Segment& s = out.front();
        if (!headStarted) {
            headStart = std::max(s.earliest, lastEnd + s.gapBefore);
            headWritten = 0;
            headStarted = true;
        }
        if (now < headStart)
            return headStart;
        const qsizetype size = s.data.size();
        qsizetype due = s.perChar.count() == 0
                            ? size
                            : std::min<qsizetype>(size, (now - headStart) / s.perChar);
        if (due < size)
            due -= due % kRxFifo;
        if (due > headWritten) {
            const qint64 n = line.write(s.data.constData() + headWritten, due - headWritten);
            if (n < 0) {
                hungUp = true;
                return std::nullopt;
            }
            headWritten += n;
            if (headWritten < due) {
                wantWrite = true; // the program is not reading; wait for room
                return std::nullopt;
            }
        }
        if (headWritten < size)
            return headStart + s.perChar * std::min(size, (headWritten / kRxFifo + 1) * kRxFifo);
        lastEnd = headStart + s.perChar * size;
        const bool hangUp = s.hangUp;
        out.pop_front();
        headStarted = false;
        if (hangUp) {
            line.close();
            hungUp = true;
            return std::nullopt;
        }
    }
    return std::nullopt;
}

SimulatedUnit::SimulatedUnit(UnitOptions options, QObject* parent)
    : QObject(parent), d(std::make_unique<Impl>(this, std::move(options))) {}

SimulatedUnit::~SimulatedUnit() {
    stop();
}

bool SimulatedUnit::start(QString* error) {
    if (d->thread.joinable()) {
        if (error)
            *error = QStringLiteral("The simulated unit is already running.");
        return false;
    }
    int baud;
    QString linkPath;
    {
        QMutexLocker lock(&d->mutex);
        baud = d->options.baud;
        linkPath = d->options.linkPath;
        d->answered = 0;
        d->lastAdvance = Clock::now();
    }
    if (!d->line.open(baud, error))
        return false;
    if (!linkPath.isEmpty()) {
        // A link left behind by an earlier run is replaced; anything else at that path is not ours.
        const QFileInfo existing(linkPath);
        if (existing.isSymLink())
            QFile::remove(linkPath);
        if (!QFile::link(d->line.slavePath(), linkPath)) {
            if (error)
                *error = QStringLiteral("Cannot make the link %1").arg(linkPath);
            d->line.close();
            return false;
        }
    }
    {
        QMutexLocker lock(&d->mutex);
        d->devicePath = d->line.slavePath();
        d->linkMade = linkPath;
    }
    d->pending.clear();
    d->out.clear();
    d->headStarted = false;
    d->hangUpScheduled = false;
    d->started = d->rxFree = d->lastEnd = Clock::now();
    d->stopping = false;
    d->hungUp = false;
    d->running = true;
    d->thread = std::thread([impl = d.get()] { impl->run(); });
    return true;
}

void SimulatedUnit::stop() {
    if (d->thread.joinable()) {
        d->stopping = true;
        d->line.wake();
        d->thread.join();
    }
    d->running = false;
    d->line.close();
    QMutexLocker lock(&d->mutex);
    if (!d->linkMade.isEmpty() && QFileInfo(d->linkMade).isSymLink())
        QFile::remove(d->linkMade);
    d->linkMade.clear();
}

bool SimulatedUnit::isRunning() const {
    return d->running.load();
}
bool SimulatedUnit::isHungUp() const {
    return d->hungUp.load();
}

QString SimulatedUnit::devicePath() const {
    QMutexLocker lock(&d->mutex);
    return d->devicePath;
}

qint32 SimulatedUnit::value(int group, int param) const {
    QMutexLocker lock(&d->mutex);
    return d->model.value(group, param);
}

void SimulatedUnit::setValue(int group, int param, qint32 v) {
    QMutexLocker lock(&d->mutex);
    d->catchUp(Clock::now());
    d->model.setValue(group, param, v);
}

qint32 SimulatedUnit::savedValue(int group, int param) const {
    QMutexLocker lock(&d->mutex);
    return d->model.savedValue(group, param);
}

void SimulatedUnit::setStatusWord(qint32 word) {
    QMutexLocker lock(&d->mutex);
    d->model.setStatusWord(word);
}

void SimulatedUnit::setFaults(const Faults& faults) {
    QMutexLocker lock(&d->mutex);
    d->options.faults = faults;
    d->answered = 0;
}

Faults SimulatedUnit::faults() const {
    QMutexLocker lock(&d->mutex);
    return d->options.faults;
}

void SimulatedUnit::setBaud(int baud) {
    QMutexLocker lock(&d->mutex);
    d->options.baud = baud;
}

int SimulatedUnit::baud() const {
    QMutexLocker lock(&d->mutex);
    return d->options.baud;
}

void SimulatedUnit::setPacing(bool on) {
    QMutexLocker lock(&d->mutex);
    d->options.pacing = on;
}

void SimulatedUnit::setLatencyMs(int ms) {
    QMutexLocker lock(&d->mutex);
    d->options.latencyMs = ms;
}

void SimulatedUnit::setFirmware(const QString& version) {
    QMutexLocker lock(&d->mutex);
    d->options.firmware = version;
    d->model.setFirmware(version);
}

void SimulatedUnit::setRevision(int revision) {
    QMutexLocker lock(&d->mutex);
    d->options.revision = revision;
    d->model.setRevision(revision);
}

void SimulatedUnit::setMeteringRecord(const QStringList& lines) {
    QMutexLocker lock(&d->mutex);
    d->model.setMeteringRecord(lines);
}

void SimulatedUnit::setStepRecord(const QStringList& lines) {
    QMutexLocker lock(&d->mutex);
    d->model.setStepRecord(lines);
}

void SimulatedUnit::setPlant(double tdo, double texc, FieldType field) {
    PlantConfig config = plantConfig();
    config.tdo = tdo;
    config.texc = texc;
    config.field = field;
    setPlantConfig(config);
}

void SimulatedUnit::setPlantConfig(const PlantConfig& config) {
    QMutexLocker lock(&d->mutex);
    d->catchUp(Clock::now());
    d->options.plant = config;
    d->model.plant().setConfig(config);
    d->model.settlePlant();
}

PlantConfig SimulatedUnit::plantConfig() const {
    QMutexLocker lock(&d->mutex);
    return d->model.plant().config();
}

PlantReadings SimulatedUnit::plantReadings() const {
    QMutexLocker lock(&d->mutex);
    return d->model.plant().readings();
}

void SimulatedUnit::setFreeRunning(bool on) {
    QMutexLocker lock(&d->mutex);
    d->catchUp(Clock::now());
    d->freeRunning = on;
}

void SimulatedUnit::advance(double seconds) {
    QMutexLocker lock(&d->mutex);
    d->catchUp(Clock::now());
    d->model.advance(seconds);
}

void SimulatedUnit::settlePlant() {
    QMutexLocker lock(&d->mutex);
    d->catchUp(Clock::now());
    d->model.settlePlant();
}

void SimulatedUnit::setNoise(double amplitude) {
    QMutexLocker lock(&d->mutex);
    d->options.noise = amplitude;
    d->model.records().setNoise(amplitude);
}

void SimulatedUnit::setAlarmBits(int bits) {
    QMutexLocker lock(&d->mutex);
    d->options.alarmBits = bits;
    d->model.records().setAlarmBits(bits);
}

void SimulatedUnit::setSwitchWord(int word) {
    QMutexLocker lock(&d->mutex);
    d->options.switchWord = word;
    d->model.records().setSwitchWord(word);
}

void SimulatedUnit::injectSpike(int field, double factor) {
    QMutexLocker lock(&d->mutex);
    d->model.records().injectSpike(field, factor);
}

void SimulatedUnit::setSpikeEvery(int n) {
    QMutexLocker lock(&d->mutex);
    d->options.spikeEvery = n;
    d->model.records().setSpikeEvery(n);
}

void SimulatedUnit::setCommandHook(CommandHook hook) {
    QMutexLocker lock(&d->mutex);
    d->hook = std::move(hook);
}

QList<LogEntry> SimulatedUnit::commandLog() const {
    QMutexLocker lock(&d->mutex);
    return d->log;
}

QStringList SimulatedUnit::commandTexts() const {
    QMutexLocker lock(&d->mutex);
    QStringList texts;
    for (const LogEntry& e : d->log)
        texts.append(e.text);
    return texts;
}

void SimulatedUnit::clearLog() {
    QMutexLocker lock(&d->mutex);
    d->log.clear();
}

} // namespace zvr::sim
