/*
 * The SerialPort implementation built on QSerialPort. One QSerialPort member does all the opening
 * and I/O, and portOpen() asks it directly rather than keeping a flag of its own. Alongside it sit
 * the chosen device path, the settings text, and the baud, parity, data bits and stop bits that
 * text names.
 */
#pragma once

#include "link/serial_port.h"

#include <QSerialPort>

namespace zvr {

// SerialPort over QSerialPort: a real port, a USB adapter, or the simulated unit's
// pseudo-terminal.
class QtSerialPort : public SerialPort {
    Q_OBJECT
public:
    explicit QtSerialPort(QObject* parent = nullptr);
    ~QtSerialPort() override;

    void setCommPort(int number) override;
    int commPort() const override;
    void setDevicePath(const QString& path) override;
    QString devicePath() const override { return devicePath_; }

    bool setSettings(const QString& settings) override;
    QString settings() const override { return settings_; }
    int baudRate() const override { return baud_; }

    bool setPortOpen(bool open) override;
    bool portOpen() const override { return port_.isOpen(); }

    bool output(const QString& text) override;
    int inBufferCount() override;
    void clearInBuffer() override;
    QString input() override;

private:
    void onError(QSerialPort::SerialPortError error);
    bool applySettings();
    static QString accessDetail(const QString& path);

    QSerialPort port_;
    QString devicePath_;
    // These defaults agree with each other: "4800,N,8,1" is baud_ 4800, NoParity, Data8 and
    // OneStop. So settings() and baudRate() already match before any setSettings call.
    QString settings_ = QStringLiteral("4800,N,8,1");
    int baud_ = 4800;
    QSerialPort::Parity parity_ = QSerialPort::NoParity;
    QSerialPort::DataBits dataBits_ = QSerialPort::Data8;
    QSerialPort::StopBits stopBits_ = QSerialPort::OneStop;
};

} // namespace zvr
