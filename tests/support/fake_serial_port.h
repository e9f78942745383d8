#pragma once

#include "link/serial_port.h"

#include <QStringList>

#include <functional>
#include <utility>

namespace zvr::test {

// A port without a line: the test feeds its input by hand or answers each output with a
// function. For what a pseudo-terminal cannot stage (exact race timing, odd replies).
class FakeSerialPort : public SerialPort {
public:
    QString pending;
    QStringList written;
    bool open = true;
    // Called for every output; what it returns is received at once.
    std::function<QString(const QString&)> answer;

    void setCommPort(int n) override { path_ = commPortName(n); }
    int commPort() const override { return 1; }
    void setDevicePath(const QString& path) override { path_ = path; }
    QString devicePath() const override { return path_; }
    bool setSettings(const QString&) override { return true; }
    QString settings() const override { return QStringLiteral("4800,N,8,1"); }
    int baudRate() const override { return 4800; }
    bool setPortOpen(bool o) override {
        open = o;
        return true;
    }
    bool portOpen() const override { return open; }
    bool output(const QString& text) override {
        written << text;
        if (answer)
            pending += answer(text);
        return true;
    }
    int inBufferCount() override { return static_cast<int>(pending.size()); }
    void clearInBuffer() override { pending.clear(); }
    QString input() override { return std::exchange(pending, QString()); }

private:
    QString path_;
};

} // namespace zvr::test
