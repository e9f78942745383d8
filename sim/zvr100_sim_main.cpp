// zvr100-sim: a simulated ZVR-100 behind a pseudo-terminal, for demonstrations, training and
// the benchmarks. Prints the device path first, then runs until interrupted.

#include "common/version_text.h"
#include "sim/simulated_unit.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTextStream>

#include <cstdio>
#include <memory>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif

using namespace zvr::sim;

namespace {

#ifdef Q_OS_UNIX
// Both ends of a connected socket pair. The signal handler writes to end 1 and the notifier in
// quitOnSignals watches end 0; they hold -1 until socketpair succeeds.
int signalPipe[2] = {-1, -1};

// Does nothing but write one byte, a call that is allowed inside a signal handler. The write's
// result is discarded. The quit itself happens later on the event loop, outside signal context,
// when the notifier sees the byte.
void onSignal(int) {
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &c, 1);
}

// SIGINT and SIGTERM end the event loop, so the unit stops and its link is removed.
bool quitOnSignals(QCoreApplication& app) {
    // On failure nothing else is set up, and main reports that the handlers could not be installed
    // and exits with 1.
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return false;
    // Parented to app, so it lives as long as the event loop. Its activated signal arrives on the
    // main thread once the handler's byte is readable.
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    // SA_RESTART makes system calls interrupted by SIGINT or SIGTERM resume instead of failing
    // with EINTR.
    sa.sa_flags = SA_RESTART;
    // The notifier already exists when the handlers go in, so a signal arriving at once still has
    // a reader. This returns true only if both handlers install.
    return sigaction(SIGINT, &sa, nullptr) == 0 && sigaction(SIGTERM, &sa, nullptr) == 0;
}
#endif

// An absent option leaves out untouched, so the UnitOptions default stands. A value that does not
// parse, such as "12ms", or lies outside min..max prints one message and returns false. For
// example, --latency 700000 is refused because its limit is 600000.
bool intOption(const QCommandLineParser& parser, const QString& name, int min, int max, int& out) {
    if (!parser.isSet(name))
        return true;
    bool ok = false;
    const int v = parser.value(name).toInt(&ok);
    if (!ok || v < min || v > max) {
        QTextStream(stderr) << "zvr100-sim: --" << name << " wants a number from " << min << " to "
                            << max << '\n';
        return false;
    }
    out = v;
    return true;
}

// Works like intOption for doubles. The negated range test also refuses NaN, since every
// comparison with NaN is false.
bool doubleOption(const QCommandLineParser& parser, const QString& name, double min, double max,
                  double& out) {
    if (!parser.isSet(name))
        return true;
    bool ok = false;
    const double v = parser.value(name).toDouble(&ok);
    if (!ok || !(v >= min && v <= max)) {
        QTextStream(stderr) << "zvr100-sim: --" << name << " wants a number from " << min << " to "
                            << max << '\n';
        return false;
    }
    out = v;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zvr100-sim"));
    QCoreApplication::setApplicationVersion(zvr::VersionText());

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "A simulated ZVR-100 behind a pseudo-terminal. Prints the device path on the first "
        "line, then answers commands on it until interrupted (SIGINT or SIGTERM)."));
    parser.addHelpOption();
    parser.addVersionOption();
    // With a value name the option takes a value, as in --latency 50. Without one it is a plain
    // flag tested with isSet.
    const auto opt = [&](const char* name, const char* help, const char* valueName = nullptr) {
        parser.addOption(valueName ? QCommandLineOption(QLatin1String(name), QLatin1String(help),
                                                        QLatin1String(valueName))
                                   : QCommandLineOption(QLatin1String(name), QLatin1String(help)));
    };
    // The help text names two rates, but intOption only bounds this to 1..1000000. The two allowed
    // rates are enforced after parsing.
    opt("baud", "Rate the unit talks at: 4800 (default) or 9600. It is silent to any other.",
        "4800|9600");
    opt("pacing", "Send and receive at wire speed: 10 bit times per character, delivered in "
                  "14-character blocks like a PC's receive FIFO.");
    opt("latency", "Response latency before each reply, in ms (default 0).", "MS");
    opt("firmware", "Firmware version reported by gf-ver (default 1.04.02).", "X.XX.XX");
    opt("revision",
        "Two-digit firmware revision, 0-99 (default 0; above 0 is newer than the "
        "program).",
        "N");
    opt("style", "Unit style: N5 (5 A sensing, default) or N1 (1 A).", "N1|N5");
    opt("link", "Also make a symbolic link PATH to the device; removed at exit.", "PATH");
    opt("silent", "Fault: log commands but never answer.");
    opt("split", "Fault: send each reply in N pieces.", "N");
    opt("gap", "Fault: pause between reply pieces, in ms.", "MS");
    opt("reject-all", "Fault: answer \"?\" to every command.");
    opt("reject", "Fault: answer \"?\" to the commands that start with TEXT (repeatable).", "TEXT");
    opt("garbage", "Fault: noise bytes before each reply.");
    opt("noise-only", "Fault: noise (with a \"?\" in it) instead of every reply.");
    opt("drop-prompt", "Fault: replies lack their final \">\".");
    opt("extra-latency", "Fault: extra latency before each reply, in ms.", "MS");
    opt("hang-up-after", "Fault: answer N commands, send half of the next reply, hang up.", "N");
    opt("tdo", "Generator open-circuit field time constant T'do, in s (default 5).", "S");
    opt("texc", "Exciter time constant Texc, in s (default 0.8; exciter field only).", "S");
    opt("field",
        "Field the unit drives: main (the generator field, default) or exciter (an exciter's "
        "field). The unit's field type setting is made to match.",
        "main|exciter");
    opt("alarm",
        "Alarm bits in the metering record's alarm word, e.g. 40 (overvoltage and "
        "overexcitation shutdown); the mode bits 1 and 2 follow the unit.",
        "WORD");
    opt("switch", "Switch-state word of the metering record, e.g. 101 (default 100).", "WORD");
    opt("spike-every", "One reading spikes (x4) in every Nth metering and step record.", "N");
    opt("no-noise", "Exact readings: no measurement noise in the records.");
    opt("log", "Append each received command (time in ms, rate, text) to FILE.", "FILE");
    opt("verbose", "Print each received command on standard error.");
    // Refused input ends with exit 2 and one line that names the program; --help and --version
    // answer on standard output.
    const auto refuse = [](const QString& reason) {
        return zvr::RefuseInput(QStringLiteral("zvr100-sim"), reason);
    };
    // When the standard parse ends the run, for example for --help, --version or a parse error,
    // main returns the code it gives.
    if (const auto code = zvr::ParseStandardOptions(parser, QCoreApplication::arguments(),
                                                    QStringLiteral("zvr100-sim")))
        return *code;
    if (!parser.positionalArguments().isEmpty())
        return refuse(QStringLiteral("takes no arguments, only options (unexpected '%1')")
                          .arg(parser.positionalArguments().constFirst()));

    // Every field starts from its UnitOptions default and is overwritten only by the options
    // given.
    UnitOptions options;
    options.pacing = parser.isSet(QStringLiteral("pacing"));
    // The && chain stops at the first refused option. Only that option's message is printed, and
    // the options after it are left unparsed.
    bool ok = intOption(parser, QStringLiteral("baud"), 1, 1000000, options.baud) &&
              intOption(parser, QStringLiteral("latency"), 0, 600000, options.latencyMs) &&
              intOption(parser, QStringLiteral("revision"), 0, 99, options.revision) &&
              intOption(parser, QStringLiteral("split"), 0, 10000, options.faults.splitPieces) &&
              intOption(parser, QStringLiteral("gap"), 0, 600000, options.faults.pieceGapMs) &&
              intOption(parser, QStringLiteral("extra-latency"), 0, 600000,
                        options.faults.extraLatencyMs) &&
              intOption(parser, QStringLiteral("hang-up-after"), 0, 1000000000,
                        options.faults.hangUpAfter) &&
              doubleOption(parser, QStringLiteral("tdo"), 0.1, 100, options.plant.tdo) &&
              doubleOption(parser, QStringLiteral("texc"), 0.01, 10, options.plant.texc) &&
              intOption(parser, QStringLiteral("alarm"), 0, 127, options.alarmBits) &&
              intOption(parser, QStringLiteral("switch"), 0, 111, options.switchWord) &&
              intOption(parser, QStringLiteral("spike-every"), 0, 1000000, options.spikeEvery);
    // Runs only if the range checks passed. For example, --baud 9601 gets through intOption but is
    // refused here.
    if (ok && options.baud != 4800 && options.baud != 9600) {
        QTextStream(stderr) << "zvr100-sim: --baud is 4800 or 9600\n";
        ok = false;
    }
    // Unlike the int chain, this check and the style and field checks below all run and report, so
    // several mistakes can show in one run before exit 2.
    if (parser.isSet(QStringLiteral("firmware"))) {
        // The unit's version field has room for exactly this shape.
        static const QRegularExpression version(QStringLiteral("^[0-9]\\.[0-9]{2}\\.[0-9]{2}$"));
        options.firmware = parser.value(QStringLiteral("firmware"));
        if (!version.match(options.firmware).hasMatch()) {
            QTextStream(stderr) << "zvr100-sim: --firmware wants a version like 1.04.02, not '"
                                << options.firmware << "'\n";
            ok = false;
        }
    }
    if (parser.isSet(QStringLiteral("style"))) {
        // Upper-cased first, so "n1" is accepted too. N1 gives 1 A sensing and N5 gives 5 A.
        const QString style = parser.value(QStringLiteral("style")).toUpper();
        if (style == QLatin1String("N1") || style == QLatin1String("N5")) {
            options.sensingCurrent = style == QLatin1String("N1") ? 1 : 5;
        } else {
            QTextStream(stderr) << "zvr100-sim: --style is N1 or N5\n";
            ok = false;
        }
    }
    if (parser.isSet(QStringLiteral("field"))) {
        // Lower-cased first, so "Exciter" is accepted.
        const QString field = parser.value(QStringLiteral("field")).toLower();
        if (field == QLatin1String("main") || field == QLatin1String("exciter")) {
            options.plant.field =
                field == QLatin1String("main") ? FieldType::Main : FieldType::Exciter;
        } else {
            QTextStream(stderr) << "zvr100-sim: --field is main or exciter\n";
            ok = false;
        }
    }
    if (!ok)
        return 2;
    // Applied after validation, since these flags take no value and cannot be refused.
    if (parser.isSet(QStringLiteral("no-noise")))
        options.noise = 0;
    options.faults.silent = parser.isSet(QStringLiteral("silent"));
    options.faults.rejectAll = parser.isSet(QStringLiteral("reject-all"));
    // Holds every occurrence of --reject, in order. The list is empty when the option is absent.
    options.faults.reject = parser.values(QStringLiteral("reject"));
    options.faults.garbage = parser.isSet(QStringLiteral("garbage"));
    options.faults.noiseOnly = parser.isSet(QStringLiteral("noise-only"));
    options.faults.dropPrompt = parser.isSet(QStringLiteral("drop-prompt"));
    // Empty when --link is not given, and an empty linkPath means no link is made.
    options.linkPath = parser.value(QStringLiteral("link"));

    // Shared so the command hook's copy keeps the file open for as long as the unit may call it.
    std::shared_ptr<QFile> logFile;
    if (parser.isSet(QStringLiteral("log"))) {
        logFile = std::make_shared<QFile>(parser.value(QStringLiteral("log")));
        // Append mode keeps the lines of earlier runs; new commands are added after them.
        if (!logFile->open(QIODevice::Append | QIODevice::Text)) {
            QTextStream(stderr) << "zvr100-sim: cannot open " << logFile->fileName() << '\n';
            return 1;
        }
    }
    const bool verbose = parser.isSet(QStringLiteral("verbose"));

#ifdef Q_OS_UNIX
    // Installed before the unit starts, so a signal that arrives after the device path is printed
    // still quits the loop and reaches unit.stop.
    if (!quitOnSignals(app)) {
        QTextStream(stderr) << "zvr100-sim: cannot install signal handlers\n";
        return 1;
    }
#endif

    SimulatedUnit unit(options);
    // cnf 3: 1 main field, 0 exciter field; the PID aid designs for what the unit says it drives.
    unit.setValue(1, 3, options.plant.field == FieldType::Main ? 1 : 0);
    // The hook is set only when something will consume it.
    if (logFile || verbose) {
        // On the unit's thread, in arrival order; only this hook touches the file.
        unit.setCommandHook([logFile, verbose](const LogEntry& e) {
            // One line per command, such as "1234 4800 Read cnt 8=". Text outside Latin-1 cannot
            // be written as is.
            const QByteArray line = QByteArray::number(e.elapsedMs) + ' ' +
                                    QByteArray::number(e.baud) + ' ' + e.text.toLatin1() + '\n';
            if (logFile) {
                logFile->write(line);
                // Flushed per line, so the log is complete up to the last command even if the
                // process is killed.
                logFile->flush();
            }
            if (verbose) {
                std::fputs(line.constData(), stderr);
                std::fflush(stderr);
            }
        });
    }
    QString error;
    // On failure start fills error, which is printed after the program name before exiting with 1.
    if (!unit.start(&error)) {
        QTextStream(stderr) << "zvr100-sim: " << error << '\n';
        return 1;
    }
    {
        QTextStream out(stdout);
        out << unit.devicePath() << Qt::endl; // endl flushes: the parent waits for this line
    }
    const int rc = app.exec();
    // Reached only after the event loop returns. The exit code is that of exec, normally 0 after a
    // signal-driven quit.
    unit.stop();
    return rc;
}
