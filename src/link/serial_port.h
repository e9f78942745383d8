#pragma once

#include <QObject>
#include <QString>

namespace zvr {

// Error numbers of the serial component. The program's messages are keyed on these.
enum SerialErrorCode : int {
    SerialNoError = 0,
    SerialNoSuchPort = 8002,     // no such port, or not a serial device
    SerialPortInUse = 8005,      // busy, locked by another program, or access refused
    SerialHardwareLost = 8010,   // the device went away while open (adapter pulled)
    SerialPortNotOpen = 8012,    // an operation that needs an open port
    SerialBadSettings = 8015,    // the settings text could not be applied
};

// The one serial port of the program. Members follow the unit link's needs: choose a port,
// apply "baud,parity,data,stop", open and close, queue text, count, take and discard what
// has been received. Waiting is the caller's business (it polls while processing events);
// the port only wakes the event loop when something arrives or goes wrong.
class SerialPort : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~SerialPort() override = default;

    // "Comm 1".."Comm 4": the platform's first four serial ports.
    virtual void setCommPort(int number) = 0;
    // 1..4 when the device is one of those four, else 0.
    virtual int commPort() const = 0;
    // Any device path or port name ("/dev/ttyUSB0", "COM7").
    virtual void setDevicePath(const QString& path) = 0;
    virtual QString devicePath() const = 0;

    // "4800,N,8,1". Applies at once, also while the port is open. False on a text that cannot
    // be applied (lastError() tells).
    virtual bool setSettings(const QString& settings) = 0;
    virtual QString settings() const = 0;
    virtual int baudRate() const = 0;

    // True opens, False closes. False on failure; the port then stays closed.
    virtual bool setPortOpen(bool open) = 0;
    virtual bool portOpen() const = 0;

    // Queues the whole text and returns at once. False when the port is not open.
    virtual bool output(const QString& text) = 0;
    // Characters waiting.
    virtual int inBufferCount() = 0;
    // Discards everything received so far (InBufferCount = 0).
    virtual void clearInBuffer() = 0;
    // Everything received so far; empties the buffer.
    virtual QString input() = 0;

    int lastError() const { return lastError_; }
    // An extra line for the person when the plain message does not say enough (for example
    // which group a device belongs to when access is refused). Empty otherwise.
    QString lastErrorDetail() const { return lastErrorDetail_; }

    // Message and title for a port that could not be opened.
    static QString openFailureMessage(int code, const QString& detail = {});
    static QString openFailureTitle();
    // Device path of "Comm n" on this platform.
    static QString commPortName(int number);

signals:
    // Something arrived (wakes waits; nobody needs to connect to it).
    void dataReceived();
    // The device vanished while open; the port is closed now.
    void portLost();

protected:
    void setLastError(int code, const QString& detail = {}) {
        lastError_ = code;
        lastErrorDetail_ = detail;
    }

private:
    int lastError_ = SerialNoError;
    QString lastErrorDetail_;
};

} // namespace zvr
