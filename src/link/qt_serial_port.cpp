#include "link/qt_serial_port.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QSerialPortInfo>

#ifdef Q_OS_UNIX
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

Q_LOGGING_CATEGORY(lcSerial, "zvr.serial", QtWarningMsg)

namespace zvr {

QtSerialPort::QtSerialPort(QObject* parent) : SerialPort(parent) {
    devicePath_ = commPortName(1);
    connect(&port_, &QSerialPort::readyRead, this, &SerialPort::dataReceived);
    connect(&port_, &QSerialPort::errorOccurred, this, &QtSerialPort::onError);
}

QtSerialPort::~QtSerialPort() {
    if (port_.isOpen())
        port_.close();
}

void QtSerialPort::setCommPort(int number) {
    setDevicePath(commPortName(number));
}

int QtSerialPort::commPort() const {
    for (int n = 1; n <= 4; ++n) {
        if (devicePath_ == commPortName(n))
            return n;
    }
    return 0;
}

void QtSerialPort::setDevicePath(const QString& path) {
    devicePath_ = path.trimmed();
}

bool QtSerialPort::setSettings(const QString& settings) {
    const QStringList parts = settings.split(QLatin1Char(','));
    bool ok = parts.size() == 4;
    const int baud = ok ? parts[0].trimmed().toInt(&ok) : 0;
    ok = ok && baud > 0;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    if (ok) {
        const QString p = parts[1].trimmed().toUpper();
        if (p == QLatin1String("E"))
            parity = QSerialPort::EvenParity;
        else if (p == QLatin1String("O"))
            parity = QSerialPort::OddParity;
        else if (p == QLatin1String("M"))
            parity = QSerialPort::MarkParity;
        else if (p == QLatin1String("S"))
            parity = QSerialPort::SpaceParity;
        else
            ok = p == QLatin1String("N");
    }
    const int data = ok ? parts[2].trimmed().toInt(&ok) : 0;
    ok = ok && data >= 5 && data <= 8;
    const QString stop = ok ? parts[3].trimmed() : QString();
    ok = ok &&
         (stop == QLatin1String("1") || stop == QLatin1String("2") || stop == QLatin1String("1.5"));
    if (!ok) {
        setLastError(SerialBadSettings);
        return false;
    }
    settings_ = settings;
    baud_ = baud;
    parity_ = parity;
    dataBits_ = static_cast<QSerialPort::DataBits>(data);
    stopBits_ = stop == QLatin1String("2")     ? QSerialPort::TwoStop
                : stop == QLatin1String("1.5") ? QSerialPort::OneAndHalfStop
                                               : QSerialPort::OneStop;
    return !port_.isOpen() || applySettings();
}

bool QtSerialPort::applySettings() {
    const bool ok = port_.setBaudRate(baud_) && port_.setParity(parity_) &&
                    port_.setDataBits(dataBits_) && port_.setStopBits(stopBits_) &&
                    port_.setFlowControl(QSerialPort::NoFlowControl);
    if (!ok)
        setLastError(SerialBadSettings);
    return ok;
}

bool QtSerialPort::setPortOpen(bool open) {
    if (!open) {
        if (port_.isOpen())
            port_.close();
        return true;
    }
    if (port_.isOpen())
        return true;
    setLastError(SerialNoError);
    port_.setPortName(devicePath_);
    if (!port_.open(QIODevice::ReadWrite)) {
        const QSerialPort::SerialPortError error = port_.error();
        qCInfo(lcSerial) << "open" << devicePath_ << "failed:" << port_.errorString();
        switch (error) {
        case QSerialPort::DeviceNotFoundError:
            setLastError(SerialNoSuchPort);
            break;
        case QSerialPort::PermissionError:
            setLastError(SerialPortInUse, accessDetail(devicePath_));
            break;
        default:
            // A path that exists but is no serial device, or a driver refusal: the person can
            // only pick another port.
            setLastError(QFileInfo::exists(devicePath_) ? SerialPortInUse : SerialNoSuchPort);
            break;
        }
        port_.clearError();
        return false;
    }
    if (!applySettings()) {
        port_.close();
        return false;
    }
    port_.clear(QSerialPort::AllDirections);
    qCInfo(lcSerial) << "opened" << devicePath_ << settings_;
    return true;
}

// The extra line for a port the user may not open: on Linux the fix is membership of the
// device's group, which the plain "in use" message would hide.
QString QtSerialPort::accessDetail(const QString& path) {
#ifdef Q_OS_UNIX
    const QByteArray native = QFile::encodeName(path);
    if (::access(native.constData(), R_OK | W_OK) == 0)
        return {};
    struct stat st {};
    QString group = QStringLiteral("dialout");
    if (::stat(native.constData(), &st) == 0) {
        if (const struct group* g = ::getgrgid(st.st_gid))
            group = QString::fromLocal8Bit(g->gr_name);
    }
    return QStringLiteral("Access to %1 was refused: your user must be a member of the group "
                          "that owns the device (for example %2).")
        .arg(path, group);
#else
    Q_UNUSED(path);
    return {};
#endif
}

bool QtSerialPort::output(const QString& text) {
    if (!port_.isOpen()) {
        setLastError(SerialPortNotOpen);
        return false;
    }
    port_.write(text.toLatin1());
    // Out now, not when the event loop next gets round to it: the waits that follow (the baud
    // probe's 100 ms) are timed from the send. flush() never blocks.
    port_.flush();
    return true;
}

int QtSerialPort::inBufferCount() {
    return port_.isOpen() ? static_cast<int>(port_.bytesAvailable()) : 0;
}

void QtSerialPort::clearInBuffer() {
    if (!port_.isOpen())
        return;
    port_.readAll();
    port_.clear(QSerialPort::Input);
}

QString QtSerialPort::input() {
    if (!port_.isOpen())
        return {};
    // What the system has already received counts too, even when the window was too busy (a
    // first paint, say) to let the port read it: the baud probe looks only once after its pause.
    // A zero time-out only looks; it never waits.
    port_.waitForReadyRead(0);
    return QString::fromLatin1(port_.readAll());
}

void QtSerialPort::onError(QSerialPort::SerialPortError error) {
    // A pulled adapter shows as a resource error; a hung-up line as a read that fails for good.
    if ((error != QSerialPort::ResourceError && error != QSerialPort::ReadError) || !port_.isOpen())
        return;
    // The adapter was pulled or the other end hung up: close so that nothing keeps reading a
    // dead descriptor, and tell whoever waits.
    qCWarning(lcSerial) << "port lost:" << devicePath_ << port_.errorString();
    port_.close();
    port_.clearError();
    setLastError(SerialHardwareLost);
    emit portLost();
}

} // namespace zvr
