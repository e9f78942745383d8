// zvr100-bench: runs the program's own link logic against the simulated unit in a child
// process with wire pacing, and prints one "name: value" line per figure. The soak runs the unit
// in-process instead (soak_run.cpp).

#include "bench_host.h"
#include "soak_run.h"

#include "common/shell_host.h"
#include "common/user_prompts.h"
#include "common/version_text.h"
#include "link/command_link.h"
#include "link/qt_serial_port.h"
#include "program/program.h"
#include "screens/metering_screen.h"
#include "screens/step_response_poll.h"
#include "settings/setting_groups.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>

#include <ctime>
#include <functional>
#include <map>
#include <memory>

namespace {

using namespace zvr;

// Nobody answers prompts in a benchmark: messages go to standard error.
class BenchPrompts : public UserPrompts {
public:
    // The same answer, Ok, is given whatever buttons are offered, so a Yes/No question also gets
    // Ok; the title and text go to standard error so the run's figures on standard output stay one
    // per line.
    MsgAnswer messageBox(const QString& text, const QString& title, MsgIcon, MsgButtons,
                         int) override {
        QTextStream(stderr) << title << ": " << text << '\n';
        return MsgAnswer::Ok;
    }
    // Returns no value, as if every input request were cancelled.
    std::optional<QString> inputBox(const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
    QString openFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFileName(const QString&, const QString&, const QString&) override { return {}; }
    void setBusyPointer(bool) override {}
    bool busyPointer() const override { return false; }
    void beep() override {}
};

// std::clock counts processor time of this process only, so the child simulator's work is not in
// it; the difference of two calls divided as here gives the CPU seconds of that stretch.
double processCpuSeconds() {
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

// Every figure gets three decimals, so a count also prints as, for example, "read-all-commands:
// 120.000".
void print(const char* name, double value) {
    QTextStream(stdout) << name << ": " << QString::number(value, 'f', 3) << Qt::endl;
}

// The simulated unit as a child process; its first output line is the device path.
class SimProcess {
public:
    // The simulator is looked for next to this executable; its standard error is forwarded to ours
    // while its standard output is read here for the device path.
    bool start(const QStringList& args) {
        const QString program =
            QCoreApplication::applicationDirPath() + QStringLiteral("/zvr100-sim");
        process_.setProgram(program);
        process_.setArguments(args);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start();
        if (!process_.waitForStarted(5000)) {
            QTextStream(stderr) << "cannot start " << program << '\n';
            return false;
        }
        // A read may bring part of a line, so the loop waits again, up to 5 s each time, until a
        // whole line is there; an empty first line also counts as failure.
        while (!process_.canReadLine()) {
            if (!process_.waitForReadyRead(5000)) {
                QTextStream(stderr) << "zvr100-sim printed no device path\n";
                return false;
            }
        }
        path_ = QString::fromLocal8Bit(process_.readLine()).trimmed();
        return !path_.isEmpty();
    }
    QString path() const { return path_; }
    // terminate asks the child to end; kill follows only if it has not ended within 3 s, and the
    // last wait lets it be reaped before the QProcess goes away.
    ~SimProcess() {
        process_.terminate();
        if (!process_.waitForFinished(3000))
            process_.kill();
        process_.waitForFinished(3000);
    }

private:
    QProcess process_;
    QString path_;
};

// Members are destroyed in reverse order, so link, declared last, goes before the port, state and
// prompts it was built from.
struct Session {
    QtSerialPort port;
    LinkState state;
    BenchPrompts prompts;
    std::unique_ptr<CommandLink> link;

    // The settings string is baud, no parity, 8 data bits, 1 stop bit; link is made only after the
    // port opened and took them, so after a false return it stays null.
    bool open(const QString& path, int baud) {
        port.setDevicePath(path);
        if (!port.setPortOpen(true) || !port.setSettings(QStringLiteral("%1,N,8,1").arg(baud))) {
            QTextStream(stderr) << "cannot open " << path << '\n';
            return false;
        }
        link = std::make_unique<CommandLink>(port, state, prompts);
        link->MarkLinkOpen();
        return true;
    }
};

// The logon read: every parameter the whole-unit read fetches, one command each.
int benchReadAll() {
    // The same rate is passed to the simulator and to the port, and the wire bound below is
    // computed from it.
    constexpr int kBaud = 9600;
    SimProcess sim;
    if (!sim.start({QStringLiteral("--baud"), QString::number(kBaud), QStringLiteral("--pacing")}))
        return 1;
    Session s;
    if (!s.open(sim.path(), kBaud))
        return 1;

    // One command per logon read of each group from kFirstGroup to kLastStoredGroup, in the form
    // "Read <group code> <param>=".
    QStringList commands;
    for (int g = kFirstGroup; g <= kLastStoredGroup; ++g) {
        for (int p : settingGroup(g).logonReads)
            commands << QStringLiteral("Read %1 %2=").arg(settingGroup(g).code).arg(p);
    }

    // One exchange first so that the line is settled before timing starts.
    s.link->SendCommand(QStringLiteral("STATUS"), QStringLiteral(">"), s.state.DefaultTimeout);
    // The counters are taken after the settling exchange so that only the timed commands are
    // counted.
    const qint64 sent0 = s.link->charactersSent();
    const qint64 received0 = s.link->charactersReceived();

    int failures = 0;
    const double cpu0 = processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    for (const QString& c : commands) {
        const QString reply = s.link->SendCommand(c, QStringLiteral(">"), s.state.DefaultTimeout);
        // A reply counts as failed when it is the link's timeout or error marker or empty.
        if (reply == CommandLink::kTimeout || reply == CommandLink::kError || reply.isEmpty())
            ++failures;
    }
    const double seconds = wall.nsecsElapsed() / 1e9;
    const double cpu = processCpuSeconds() - cpu0;

    const qint64 chars =
        (s.link->charactersSent() - sent0) + (s.link->charactersReceived() - received0);
    // Each character costs 10 bits on the line (start, 8 data, stop), so this is the least time
    // the exchanges could take: 960 characters at 9600 baud gives 1.0 s, and a ratio near 1 means
    // the run was bound by the wire.
    const double wireBound = chars * 10.0 / kBaud;
    print("read-all-commands", commands.size());
    print("read-all-failures", failures);
    print("read-all-seconds", seconds);
    print("wire-bound-seconds", wireBound);
    print("read-all-ratio", seconds / wireBound);
    print("read-all-cpu-percent", 100.0 * cpu / seconds);
    // Exit status 1 when any command failed, even though all figures were printed.
    return failures == 0 ? 0 : 1;
}

// CPU use while the program waits: a 2-second Delay plus a transaction against a silent unit.
int benchWait() {
    // With --silent the unit does not answer, so the transaction below is expected to run to its
    // timeout.
    SimProcess sim;
    if (!sim.start({QStringLiteral("--silent")}))
        return 1;
    Session s;
    if (!s.open(sim.path(), 4800))
        return 1;
    const double cpu0 = processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    // Both waits are timed together, so the CPU figure shows how busy the program stays while
    // nothing arrives.
    s.link->Delay(2000);
    const QString reply =
        s.link->SendCommand(QStringLiteral("STATUS"), QStringLiteral(">"), s.state.DefaultTimeout);
    const double seconds = wall.nsecsElapsed() / 1e9;
    const double cpu = processCpuSeconds() - cpu0;
    print("wait-seconds", seconds);
    print("wait-cpu-percent", 100.0 * cpu / seconds);
    // Success only when the silent unit gave a timeout; any other reply means something answered.
    return reply == CommandLink::kTimeout ? 0 : 1;
}

// The metering poll against the paced unit, with the trend page on screen: mean cycle time,
// its ratio to the pause plus the wire time of the cycle's five exchanges, and CPU use.
int benchMetering() {
    constexpr int kBaud = 4800;
    constexpr int kCycles = 12;
    SimProcess sim;
    if (!sim.start({QStringLiteral("--pacing")}))
        return 1;
    QTemporaryDir dir;
    QtSerialPort port;
    BenchPrompts prompts;
    BenchHost host;
    // Confirm.ini lies in a temporary folder that QTemporaryDir removes when the function returns.
    Program program(port, prompts, host, dir.filePath(QStringLiteral("Confirm.ini")));
    port.setDevicePath(sim.path());
    if (!port.setPortOpen(true) || !port.setSettings(QStringLiteral("%1,N,8,1").arg(kBaud))) {
        QTextStream(stderr) << "cannot open " << sim.path() << '\n';
        return 1;
    }
    // CurrentScreen is set to the Metering tag, the same tag BenchHost reports by default.
    program.link.MarkLinkOpen();
    program.state.CurrentScreen = MeteringScreen::kTag;

    MeteringScreen screen(program);
    screen.resize(1000, 720);
    // The trend page is chosen before the screen is shown, so the trend plot is drawn on every
    // poll being timed.
    screen.tabMetering()->setCurrentIndex(MeteringScreen::kTrendPage);
    screen.show();
    screen.Activate();

    // Timing runs from the end of the first poll to the end of the last, so start-up is out.
    QElapsedTimer wall;
    double cpu0 = 0;
    qint64 chars0 = 0;
    double seconds = 0;
    double cpu = 0;
    qint64 chars = 0;
    int polls = 0;
    const auto totalChars = [&] {
        return program.link.charactersSent() + program.link.charactersReceived();
    };
    // displayChanged also fires without a poll, so a handler call counts only when PollCount
    // moved. Poll 1 starts the clock and poll 13 (kCycles + 1) stops it, so 12 whole cycles are
    // measured; clearing MeteringActive then stops further polls.
    QObject::connect(&program.metering, &MeteringPoll::displayChanged, [&] {
        if (program.state.PollCount == polls)
            return; // not a poll (display on or off)
        polls = program.state.PollCount;
        if (polls == 1) {
            wall.start();
            cpu0 = processCpuSeconds();
            chars0 = totalChars();
        } else if (polls == kCycles + 1) {
            seconds = wall.nsecsElapsed() / 1e9;
            cpu = processCpuSeconds() - cpu0;
            chars = totalChars() - chars0;
            program.state.MeteringActive = false;
        }
    });
    program.state.MeteringActive = true;
    program.metering.ToggleMetering();
    // When the poll ends, fewer than kCycles + 1 polls means it stopped on its own rather than
    // from the handler above.
    program.link.RunActivity();
    if (polls < kCycles + 1) {
        QTextStream(stderr) << "metering stopped after " << polls << " polls\n";
        return 1;
    }

    const double cycle = seconds / kCycles;
    // Characters per cycle times 10 bits over the baud rate: 240 characters a cycle at 4800 baud
    // gives 0.5 s.
    const double wire = double(chars) / kCycles * 10.0 / kBaud;
    print("metering-cycles", kCycles);
    print("metering-cycle-seconds", cycle);
    print("metering-wire-seconds", wire);
    // The expected cycle is the poll's pause plus its wire time; a ratio of 1 means the cycle
    // costs nothing beyond those two.
    print("metering-cycle-ratio", cycle / (MeteringPoll::kCycleDelayMs / 1000.0 + wire));
    print("metering-cpu-percent", 100.0 * cpu / seconds);
    print("metering-trend-samples", double(program.metering.trends().samples().size()));
    // The run fails when the program recorded any NoDataCount during the polls.
    return program.state.NoDataCount == 0 ? 0 : 1;
}

// Fast capture on the Analysis screen against the paced unit at 9600 baud: the mean interval
// between two plotted records, its ratio to the wire time of the characters one record costs
// (its PCET exchange and its share of the status queries), and the record rate.
int benchStepCapture() {
    constexpr int kBaud = 9600;
    constexpr int kRecords = 60;
    SimProcess sim;
    if (!sim.start({QStringLiteral("--baud"), QString::number(kBaud), QStringLiteral("--pacing")}))
        return 1;
    QTemporaryDir dir;
    QtSerialPort port;
    BenchPrompts prompts;
    BenchHost host;
    // The host's tag is set before Program is built, so ActiveScreenTag reports the Analysis
    // screen from the start.
    host.tag = StepResponsePoll::kAnalysisScreen;
    Program program(port, prompts, host, dir.filePath(QStringLiteral("Confirm.ini")));
    port.setDevicePath(sim.path());
    if (!port.setPortOpen(true) || !port.setSettings(QStringLiteral("%1,N,8,1").arg(kBaud))) {
        QTextStream(stderr) << "cannot open " << sim.path() << '\n';
        return 1;
    }
    program.link.MarkLinkOpen();
    program.state.ScreenNumber = StepResponsePoll::kAnalysisScreen;
    program.state.CurrentScreen = StepResponsePoll::kAnalysisScreen;

    StepResponsePoll poll(program);
    poll.setFastCapture(true);
    // Timing runs from the first plotted record to the last, so start-up is out.
    QElapsedTimer wall;
    double cpu0 = 0;
    qint64 chars0 = 0;
    double seconds = 0;
    double cpu = 0;
    qint64 chars = 0;
    int records = 0;
    const auto totalChars = [&] {
        return program.link.charactersSent() + program.link.charactersReceived();
    };
    // Each sampleTaken is one plotted record: record 1 starts the clock and record 61 stops it, so
    // 60 intervals are timed; clearing AnalysisMeteringActive then stops the capture.
    QObject::connect(&poll, &StepResponsePoll::sampleTaken, [&] {
        ++records;
        if (records == 1) {
            wall.start();
            cpu0 = processCpuSeconds();
            chars0 = totalChars();
        } else if (records == kRecords + 1) {
            seconds = wall.nsecsElapsed() / 1e9;
            cpu = processCpuSeconds() - cpu0;
            chars = totalChars() - chars0;
            program.state.AnalysisMeteringActive = false;
        }
    });
    poll.StartMetering();
    poll.Start();
    program.link.RunActivity();
    if (records < kRecords + 1) {
        QTextStream(stderr) << "step capture stopped after " << records << " records\n";
        return 1;
    }
    const double interval = seconds / kRecords;
    // Characters per record times 10 bits over 9600 baud: 96 characters a record gives 0.1 s.
    const double wire = double(chars) / kRecords * 10.0 / kBaud;
    print("step-capture-records", kRecords);
    print("step-capture-interval-seconds", interval);
    print("step-capture-wire-seconds", wire);
    print("step-capture-ratio", interval / wire);
    // The record rate is the inverse of the mean interval: 0.1 s gives 10 Hz.
    print("step-capture-hz", 1.0 / interval);
    print("step-capture-cpu-percent", 100.0 * cpu / seconds);
    return program.state.NoDataCount == 0 ? 0 : 1;
}

// Only the metering figure shows a window (the trend page); the others run without a window
// system at all.
bool needsWidgets(int argc, char** argv) {
    // Options are skipped (help and version need no window at all); a name of metering or soak
    // needs widgets, and no name at all runs every figure, metering included. Examples: "read-all
    // wait" gives false, no argument gives true.
    bool named = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg.startsWith('-')) {
            if (arg == "-h" || arg == "--help" || arg == "-v" || arg == "--version")
                return false;
            continue;
        }
        named = true;
        if (arg == "metering" || arg == "soak")
            return true;
    }
    return !named;
}

std::unique_ptr<QCoreApplication> makeApplication(int& argc, char** argv) {
    if (!needsWidgets(argc, argv))
        return std::make_unique<QCoreApplication>(argc, argv);
#ifdef Q_OS_LINUX
    // Only when no display variable and no platform is set, so a platform chosen by the caller is
    // kept; offscreen lets QApplication start without a display server.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    return std::make_unique<QApplication>(argc, argv);
}

} // namespace

int main(int argc, char** argv) {
    // The application object comes first, before any other Qt use; argc goes by reference as
    // QCoreApplication requires.
    const std::unique_ptr<QCoreApplication> app = makeApplication(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zvr100-bench"));
    QCoreApplication::setApplicationVersion(VersionText());
    // std::map keeps the names sorted, so with no argument the figures run as metering, read-all,
    // step-capture, wait.
    const std::map<QString, std::function<int()>> benches = {
        {QStringLiteral("read-all"), benchReadAll},
        {QStringLiteral("wait"), benchWait},
        {QStringLiteral("metering"), benchMetering},
        {QStringLiteral("step-capture"), benchStepCapture},
    };
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Measures the link against the simulated unit (zvr100-sim, started as a "
                       "child process from this program's folder).\nNo argument runs every "
                       "figure; a name runs one: read-all, wait, metering, step-capture.\n"
                       "soak runs hours of simulated use against a misbehaving unit (only when "
                       "named)."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("name"),
                                 QStringLiteral("read-all, wait, metering, step-capture or soak"),
                                 QStringLiteral("[name]"));
    const QCommandLineOption hoursOption(QStringLiteral("hours"),
                                         QStringLiteral("soak: simulated hours (default 8)."),
                                         QStringLiteral("N"), QStringLiteral("8"));
    const QCommandLineOption scaleOption(
        QStringLiteral("scale"),
        QStringLiteral("soak: wall seconds per simulated second, 0.001 to 1 (default %1).")
            .arg(bench::SoakOptions::kDefaultScale),
        QStringLiteral("F"), QString::number(bench::SoakOptions::kDefaultScale));
    const QCommandLineOption seedOption(
        QStringLiteral("seed"),
        QStringLiteral("soak: seed of the random faults (default %1).")
            .arg(bench::SoakOptions{}.seed),
        QStringLiteral("S"), QString::number(bench::SoakOptions{}.seed));
    parser.addOptions({hoursOption, scaleOption, seedOption});
    // Refused input: exit 2 and one line that names the program.
    const auto refuse = [](const QString& reason) {
        return RefuseInput(QStringLiteral("zvr100-bench"), reason);
    };
    // When a code comes back, the run ends there with that exit status.
    if (const auto code = ParseStandardOptions(parser, QCoreApplication::arguments(),
                                               QStringLiteral("zvr100-bench")))
        return *code;

    const QStringList names = parser.positionalArguments();
    // All names are checked before any run, so one unknown name stops the whole run before any
    // figure is measured.
    for (const QString& n : names) {
        if (n != QLatin1String("soak") && benches.find(n) == benches.end())
            return refuse(QStringLiteral("unknown benchmark '%1' (read-all, wait, metering, "
                                         "step-capture or soak)")
                              .arg(n));
    }
    if (names.contains(QStringLiteral("soak"))) {
        bench::SoakOptions options;
        bool hoursOk = false;
        bool scaleOk = false;
        bool seedOk = false;
        options.hours = parser.value(hoursOption).toDouble(&hoursOk);
        options.scale = parser.value(scaleOption).toDouble(&scaleOk);
        options.seed = parser.value(seedOption).toUInt(&seedOk);
        // Comparisons are written negated so that a NaN, which fails every comparison, is refused
        // as well; --scale 0.0005 or --hours 0 is refused.
        if (!hoursOk || !(options.hours > 0) || !scaleOk || !(options.scale >= 0.001) ||
            !(options.scale <= 1) || !seedOk) {
            return refuse(QStringLiteral("soak needs --hours > 0, --scale from 0.001 to 1 and a "
                                         "whole --seed"));
        }
        // The option check comes first, so a soak with other names and bad options reports the
        // options.
        if (names.size() > 1)
            return refuse(QStringLiteral("soak runs on its own"));
        return bench::RunSoak(options);
    }
    int rc = 0;
    // Iterating the map runs a name given twice only once; rc is ORed so that any failing figure
    // gives 1 while the rest still run.
    for (const auto& [name, run] : benches) {
        if (!names.isEmpty() && !names.contains(name))
            continue;
        rc |= run();
    }
    return rc;
}
