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
    // Fixed "PCMT" / "PCET" answer lines in place of the live records; an empty list goes back
    // to the live ones.
    void setMeteringRecord(const QStringList& lines);
    void setStepRecord(const QStringList& lines);

    // The generator behind the unit; a new plant starts in its steady state.
    void setPlant(double tdo, double texc, FieldType field);
    void setPlantConfig(const PlantConfig& config);
    PlantConfig plantConfig() const;
    PlantReadings plantReadings() const;
    // The plant moves with the unit's clock (real time, or faster under a test time scale),
    // integrated whenever a command arrives. Tests stop that (setFreeRunning(false)) and move it
    // themselves with advance(), without waiting.
    void setFreeRunning(bool on);
    void advance(double seconds);
    void settlePlant();              // jump to the steady state of the present settings
    void setNoise(double amplitude); // relative, one standard deviation; 0 for exact records
    void setAlarmBits(int bits);     // bits 4..64 of the alarm and mode word
    void setSwitchWord(int word);    // e.g. 101: 52 JK closed, VM open, 52 LM closed
    // The next record carries field (1..21 metering; 101..105 step record fields 1..5) times
    // factor, once.
    void injectSpike(int field, double factor);
    void setSpikeEvery(int n); // every nth record of each kind has one spiking reading; 0: none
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
