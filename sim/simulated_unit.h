#pragma once

#include "sim/unit_options.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace zvr::sim {

// A ZVR-100 behind a pseudo-terminal: the program opens devicePath() like any serial port.
// The unit runs on its own thread; every public member may be called from any thread.
class SimulatedUnit : public QObject {
    Q_OBJECT
public:
    // Runs on the unit's thread after a command is logged and before its reply is built; it may
    // call the setters (setFaults, setValue, ...) but not start() or stop().
    using CommandHook = std::function<void(const LogEntry&)>;

    explicit SimulatedUnit(UnitOptions options = {}, QObject* parent = nullptr);
    ~SimulatedUnit() override; // stops the thread, closes the pty, removes the link

    bool start(QString* error = nullptr); // opens the pty and starts the unit's thread
    void stop();
    bool isRunning() const;
    bool isHungUp() const; // the hang-up fault has closed the line
    QString devicePath() const;

    qint32 value(int group, int param) const; // working memory, as the unit reports it
    void setValue(int group, int param, qint32 v);
    qint32 savedValue(int group, int param) const; // non-volatile memory
    void setStatusWord(qint32 word);
    void setFaults(const Faults& faults); // also restarts the count of hangUpAfter
    Faults faults() const;
    void setBaud(int baud);
    int baud() const;
    void setPacing(bool on);
    void setLatencyMs(int ms);
    void setFirmware(const QString& version);
    void setRevision(int revision);
    void setMeteringRecord(const QStringList& lines); // "PCMT" answer lines
    void setStepRecord(const QStringList& lines);     // "PCET" answer lines
    void setCommandHook(CommandHook hook);

    QList<LogEntry> commandLog() const;
    QStringList commandTexts() const;
    void clearLog();

signals:
    // Delivered in the thread that owns this object, after the command is in the log. The unit
    // does not wait for it: use CommandHook to act before the reply.
    void commandReceived(const QString& text);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace zvr::sim
