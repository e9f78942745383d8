// EmbeddedProgramLoader (stand-in): puts a "new version" into the simulated ZVR-100, so that an
// embedded software upload can be tried end to end without a real unit or firmware image.
//
// It is started by the program with no arguments and finds the port the way the program tells
// it: ZVR100_PORT (device path) and ZVR100_BAUD. It asks the unit for its version, then sends
// the simulated unit's one private command, LOADER-INSTALL, with the next minor version. Like a
// real upload, that leaves the user settings at their factory defaults. A real unit refuses the
// command, and nothing is changed on it.
//
// For trying the program's handling of a loader that fails, ZVR100_LOADER_FAULT makes it fail
// before it installs anything: "exit:N" ends it with exit code N, "crash" aborts it, "hang"
// waits for ever without writing anything (until it is killed).

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSerialPort>
#include <QTextStream>

#include <cstdlib>

namespace {

constexpr int kReplyTimeoutMs = 5000;

QTextStream& out() {
    static QTextStream stream(stdout);
    return stream;
}

QTextStream& err() {
    static QTextStream stream(stderr);
    return stream;
}

// Sends one command and collects the reply up to the unit's prompt. Blocks in the port's own
// wait; this program has no window to keep alive.
QByteArray exchange(QSerialPort& port, const QByteArray& command) {
    port.clear(QSerialPort::Input);
    port.write(command + '\r');
    QByteArray reply;
    while (!reply.contains('>')) {
        if (port.bytesToWrite() > 0 && !port.waitForBytesWritten(kReplyTimeoutMs))
            break;
        if (!port.waitForReadyRead(kReplyTimeoutMs))
            break;
        reply += port.readAll();
    }
    return reply;
}

// "1.04.02" -> "1.05.00"; a version that does not read gives "1.05.00".
QString nextVersion(const QByteArray& reply) {
    static const QRegularExpression re(QStringLiteral(R"(VER (\d+)\.(\d+)\.(\d+))"));
    const QRegularExpressionMatch m = re.match(QString::fromLatin1(reply));
    if (!m.hasMatch())
        return QStringLiteral("1.05.00");
    return QStringLiteral("%1.%2.00")
        .arg(m.captured(1))
        .arg(m.captured(2).toInt() + 1, 2, 10, QLatin1Char('0'));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString path = qEnvironmentVariable("ZVR100_PORT");
    bool baudOk = false;
    int baud = qEnvironmentVariableIntValue("ZVR100_BAUD", &baudOk);
    if (!baudOk || baud <= 0)
        baud = 4800;
    if (path.isEmpty()) {
        err() << "EmbeddedProgramLoader: no port given (ZVR100_PORT is empty).\n";
        return 2;
    }

    QSerialPort port;
    port.setPortName(path);
    if (!port.open(QIODevice::ReadWrite) || !port.setBaudRate(baud) ||
        !port.setDataBits(QSerialPort::Data8) || !port.setParity(QSerialPort::NoParity) ||
        !port.setStopBits(QSerialPort::OneStop)) {
        err() << "EmbeddedProgramLoader: cannot open " << path << ": " << port.errorString()
              << '\n';
        return 3;
    }
    out() << "EmbeddedProgramLoader: unit on " << path << " at " << baud << " baud\n";

    const QByteArray identity = exchange(port, "GF-VER");
    if (!identity.contains("ZVR-100")) {
        err() << "EmbeddedProgramLoader: no ZVR-100 answers on " << path << '\n';
        return 4;
    }
    const QString fault = qEnvironmentVariable("ZVR100_LOADER_FAULT");
    if (fault == QLatin1String("crash")) {
        err() << "EmbeddedProgramLoader: crashing as asked (ZVR100_LOADER_FAULT).\n";
        err().flush();
        std::abort();
    }
    if (fault == QLatin1String("hang")) {
        err() << "EmbeddedProgramLoader: hanging as asked (ZVR100_LOADER_FAULT).\n";
        err().flush();
        return app.exec();
    }
    if (fault.startsWith(QLatin1String("exit:"))) {
        err() << "EmbeddedProgramLoader: failing as asked (ZVR100_LOADER_FAULT).\n";
        return fault.mid(5).toInt();
    }
    const QString version = nextVersion(identity);
    out() << "EmbeddedProgramLoader: installing version " << version << '\n';
    out().flush();

    const QByteArray reply = exchange(port, "LOADER-INSTALL " + version.toLatin1());
    if (!reply.contains("INSTALLED")) {
        err() << "EmbeddedProgramLoader: the unit refused the new version (only the simulated "
                 "ZVR-100 takes it).\n";
        return 5;
    }
    out() << "EmbeddedProgramLoader: done.\n";
    return 0;
}
