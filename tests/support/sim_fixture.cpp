/*
 * Starts a simulated unit and opens a plain serial port on its device. It then reads replies until
 * a marker arrives or a deadline passes. exchange() sends a command with CR and reads up to the
 * ">" prompt.
 */
#include "sim_fixture.h"

#include <QDeadlineTimer>
#include <QtDebug>

namespace zvr::test {

bool SimFixture::start(const sim::UnitOptions& options, int portBaud) {
    // Closes any port left from an earlier start before the unit it points at is replaced.
    port.close();
    unit = std::make_unique<sim::SimulatedUnit>(options);
    QString error;
    if (!unit->start(&error)) {
        qWarning() << "simulated unit did not start:" << error;
        return false;
    }
    port.setPortName(unit->devicePath());
    if (!port.open(QIODevice::ReadWrite) || !port.setBaudRate(portBaud)) {
        qWarning() << "cannot open" << unit->devicePath() << port.errorString();
        return false;
    }
    return true;
}

QByteArray SimFixture::readUntil(const QByteArray& mark, int timeoutMs) {
    QByteArray received;
    const QDeadlineTimer deadline(timeoutMs);
    while (!received.contains(mark)) {
        received += port.readAll();
        if (received.contains(mark) || deadline.hasExpired() || !port.isOpen())
            break;
        // Blocks in poll(); false on time-out or a port error.
        if (!port.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            break;
    }
    // Drains whatever arrived along with the mark, so bytes after it are kept too.
    return received + port.readAll();
}

QByteArray SimFixture::exchange(const QByteArray& command, int timeoutMs) {
    port.write(command + '\r');
    return readUntil(">", timeoutMs);
}

} // namespace zvr::test
