/*
 * Builds the open-failure text and title, which are the same for every error code and add any
 * detail on a line of its own. Also builds the device name of "Comm n".
 */
#include "link/serial_port.h"

namespace zvr {

QString SerialPort::openFailureMessage(int code, const QString& detail) {
    Q_UNUSED(code); // every open failure reads the same to the person
    QString text = QStringLiteral("The selected COM port is either not supported or is being used "
                                  "by another device, select another port.");
    if (!detail.isEmpty())
        text += QLatin1Char('\n') + detail;
    return text;
}

QString SerialPort::openFailureTitle() { return QStringLiteral("Communication Error"); }

QString SerialPort::commPortName(int number) {
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(number);
#else
    // Comm 1 is /dev/ttyS0 here, so the number drops by one; on Windows, Comm 1 stays COM1.
    return QStringLiteral("/dev/ttyS%1").arg(number - 1);
#endif
}

} // namespace zvr
