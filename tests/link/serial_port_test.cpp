/*
 * Checks QtSerialPort's port handling without a real line: numbered COM ports mapping to platform
 * device paths, failed opens that leave the port closed with an error code and message, and
 * checking of the baud,parity,data,stop settings text. Each slot builds its own port, so no state
 * passes from one test to the next.
 */
#include "link/qt_serial_port.h"
#include "test_registry.h"

#include <QTemporaryDir>
#include <QTest>

using namespace zvr;

class SerialPortTest : public QObject {
    Q_OBJECT
private slots:
    // Setting a number from 1 to 4 must read back through commPort() and give the same path as
    // commPortName(n); a free device path that is no numbered port reads back as port 0.
    void commPortsMapToPlatformNames() {
        QtSerialPort port;
        for (int n = 1; n <= 4; ++n) {
            port.setCommPort(n);
            QCOMPARE(port.commPort(), n);
            QCOMPARE(port.devicePath(), SerialPort::commPortName(n));
        }
        port.setDevicePath(QStringLiteral("/dev/ttyUSB0"));
        QCOMPARE(port.commPort(), 0);
#ifndef Q_OS_WIN
        // Off Windows the device name counts from zero, so COM port 3 maps to /dev/ttyS2.
        QCOMPARE(SerialPort::commPortName(3), QStringLiteral("/dev/ttyS2"));
#endif
    }

    // FILE is a marker, not a path: the test swaps it for a plain file made in a temporary folder,
    // which exists but is no serial device.
    void openFailuresKeepThePortClosed_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("code");
        QTest::newRow("missing device") << "/dev/zvr-no-such-port" << int(SerialNoSuchPort);
        QTest::newRow("not a serial device") << "FILE" << int(SerialPortInUse);
    }
    void openFailuresKeepThePortClosed() {
        QFETCH(QString, path);
        QFETCH(int, code);
        // The folder lives for the whole slot, so the plain file still exists when the open is
        // tried.
        QTemporaryDir dir;
        if (path == QLatin1String("FILE")) {
            path = dir.filePath(QStringLiteral("plain"));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QtSerialPort port;
        port.setDevicePath(path);
        QVERIFY(!port.setPortOpen(true));
        QVERIFY(!port.portOpen());
        QCOMPARE(port.lastError(), code);
        // Both error codes lead to the same first line of the failure message; only that first
        // line is compared, and the detail after the newline is left out.
        QCOMPARE(SerialPort::openFailureMessage(port.lastError(), port.lastErrorDetail())
                     .section(QLatin1Char('\n'), 0, 0),
                 QStringLiteral("The selected COM port is either not supported or is being used "
                                "by another device, select another port."));
        QCOMPARE(SerialPort::openFailureTitle(), QStringLiteral("Communication Error"));
        // Writing after a failed open must also fail, and it replaces the open error with
        // SerialPortNotOpen.
        QVERIFY(!port.output(QStringLiteral("STATUS\r")));
        QCOMPARE(port.lastError(), int(SerialPortNotOpen));
    }

    // A rejected text leaves the baud rate at 4800, the value a fresh port reports, so every
    // failing row expects 4800; the parity letter is accepted in either case.
    void settingsTextIsChecked_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("baud");
        QTest::newRow("4800") << "4800,N,8,1" << true << 4800;
        QTest::newRow("9600") << "9600,n,8,1" << true << 9600;
        QTest::newRow("garbage") << "fast" << false << 4800;
        QTest::newRow("bad parity") << "9600,Q,8,1" << false << 4800;
        QTest::newRow("bad stop") << "9600,N,8,3" << false << 4800;
    }
    void settingsTextIsChecked() {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(int, baud);
        QtSerialPort port;
        QCOMPARE(port.setSettings(text), ok);
        QCOMPARE(port.baudRate(), baud);
        if (!ok)
            QCOMPARE(port.lastError(), int(SerialBadSettings));
    }
};

ZVR_REGISTER_TEST(SerialPortTest)
#include "serial_port_test.moc"
