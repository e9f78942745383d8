#pragma once

#include "sim/generator_plant.h"
#include "sim/live_records.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace zvr::sim {

// The unit's memory and command interpreter, free of any I/O: one command line in (without its
// CR), the complete reply bytes out. Not thread-safe; the runner serialises access.
class UnitModel {
public:
    explicit UnitModel(int sensingCurrent = 5);

    QByteArray execute(const QByteArray& line);

    // Parameter values as the unit reports them (set 3 and 4 in tenths of a volt). Out-of-range
    // group or parameter numbers read as 0 and are ignored on write.
    qint32 value(int group, int param) const;
    qint32 savedValue(int group, int param) const;
    void setValue(int group, int param, qint32 v); // no limit check: tests plant odd values
    qint32 factoryValue(int group, int param) const;

    static int paramCount(int group); // 0 for an unknown group
    static bool withinLimits(int group, int param, qint64 v);

    // The gains the unit loads when reg 11 is written with a built-in stability range (100..2000,
    // sets 1..20): reg 4-9, vpf 6-9 and lim 5-6. Nothing for other sets or parameters.
    static std::optional<qint32> gainSetValue(int set, int group, int param);

    void setStatusWord(qint32 word) { status_ = word; }
    qint32 statusWord() const { return status_; }
    void setFirmware(const QString& version) { firmware_ = version; }
    void setRevision(int revision) { revision_ = revision; }
    void setSensingCurrent(int amps);
    int sensingCurrent() const { return sensingCurrent_; }
    // The 13 characters after "VER ": version padded to 10, ".", two-digit revision.
    QString versionField() const;

    // Lines of the "PCMT" and "PCET" records, sent as given (tests may plant non-numbers). An
    // empty list goes back to the live records built from the plant.
    void setMeteringRecord(const QStringList& lines) { metering_ = lines; }
    void setStepRecord(const QStringList& lines) { step_ = lines; }

    // The generator behind the unit. Time moves only through advance(): the runner calls it with
    // the time since the last command, tests with whatever they want to watch.
    void advance(double seconds);
    void settlePlant(); // jump to the steady state of the present settings
    GeneratorPlant& plant() { return plant_; }
    const GeneratorPlant& plant() const { return plant_; }
    LiveRecords& records() { return records_; }
    RegulatorSettings regulatorSettings() const; // what the unit's memory tells the plant

private:
    using Memory = std::array<QList<qint32>, 10>; // index 1..9

    QByteArray readEditCommand(const QByteArray& line, bool& handled);
    QStringList tableCommand(const QByteArray& key, bool& known);
    void loadFactoryUserSettings();
    void loadGainSet(int set);
    void operate(int group, int param, qint64 v);
    void raiseOrLower(int direction);
    RecordScale recordScale() const;

    Memory working_;
    Memory saved_;
    qint32 status_ = 0;
    QString firmware_ = QStringLiteral("1.04.02");
    int revision_ = 0;
    int sensingCurrent_ = 5;
    QStringList metering_;
    QStringList step_;
    GeneratorPlant plant_;
    LiveRecords records_;
};

} // namespace zvr::sim
