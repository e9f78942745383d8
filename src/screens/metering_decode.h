#pragma once

#include <QChar>
#include <QString>

#include <array>
#include <optional>

namespace zvr {

class ReadingHistory;
class SettingsStore;

// Fields of a "PCMT" record, 1..21.
constexpr int kMeteringFieldCount = 21;
// Reading labels lblSystems 0..15 of the metering screen.
constexpr int kMeteringReadingCount = 16;
// Alarm and mode lamps lblSignals 0..6.
constexpr int kMeteringSignalCount = 7;
// Switch lamps lblSignals 12..14, in that order: 52 JK, 52 LM, VM.
constexpr int kMeteringSwitchCount = 3;
constexpr int kFirstSwitchSignal = 12;

// Lamp colours as plain values (window-system RGB, red in the low byte). Grey is no RGB: it is
// whatever the window system uses for disabled text, and the painter picks it.
namespace MeterColour {
constexpr int Black = 0;
constexpr int Red = 255;
constexpr int Green = 65280;
constexpr int Yellow = 65535;
constexpr int White = 16777215;
constexpr int Grey = -1;
} // namespace MeterColour

// The sensing settings the readings are scaled with (cnf 10, 14, 15, 17).
struct MeteringScales {
    qint32 sensingCurrent = 5; // cnf 10: 1 A units divide currents and powers by 5
    qint32 genPtRatio = 100;   // cnf 14, x 100
    qint32 genCtRatio = 10;    // cnf 15
    qint32 busPtRatio = 100;   // cnf 17, x 100

    static MeteringScales fromStore(const SettingsStore& store);
};

// The engineering value x of field (1..21) for a raw reading: volts, amperes, kilo-units of
// power, hertz, degrees, percent; fields without a scale give the raw number.
double MeteringValue(int field, double raw, const MeteringScales& scales);

// The display text of field's value x, or nothing when the field's rule keeps the previous text
// (out of its range: a power factor above 1, a frequency of 0...).
std::optional<QString> MeteringText(int field, double x, QChar decimalSeparator = QLatin1Char('.'));

// Field k of a reply: the text between the k-th and (k+1)-th line feed, as a number when it is
// one (blanks and the carriage return aside); nothing when it is missing or not a number.
std::optional<double> MeteringField(const QString& reply, int field);

// The engineering values of one record, for trends and exports; nothing for fields that were
// missing or not numbers.
using MeteringValues = std::array<std::optional<double>, kMeteringFieldCount>;

// Decodes fields 1..21 of a reply in order: each present field goes through the spike filter,
// is scaled and, where its rule allows, replaces its element of meterText. Returns the values.
// A PCMT reply of exactly the record's shape: the echo, 21 values, one a line, and the prompt.
bool MeteringRecordWellFormed(const QString& reply);

MeteringValues DecodeMeteringRecord(const QString& reply, ReadingHistory& history,
                                    const MeteringScales& scales,
                                    std::array<QString, kMeteringFieldCount>& meterText,
                                    QChar decimalSeparator = QLatin1Char('.'));

// The MeterText element shown by each reading label 0..15.
constexpr std::array<int, kMeteringReadingCount> kReadingSource = {0,  1,  2,  3, 4, 9, 11, 12,
                                                                   17, 10, 13, 5, 6, 7, 8,  18};

// Failed records in a row after a reply: a record (it holds the prompt) resets the count, "ERROR"
// makes it 1, "TIMEOUT" adds one, anything else (the empty reply of a closed link) leaves it.
qint16 NextNoDataCount(qint16 count, const QString& reply);

// Lamps of the alarm and mode word (MeterText element 19).
struct AlarmLamps {
    std::array<int, kMeteringSignalCount> signal{}; // lblSignals 0..6
    // The "ALARM SIGNAL" lamp: red or black when the word says so, nothing when it leaves the
    // lamp as it was (a word with mode bits only).
    std::optional<int> alarm;
};
AlarmLamps DecodeAlarmWord(double word);

// Lamps and texts of the switch word (MeterText element 20): hundreds 52 JK, tens VM, units
// 52 LM. Nothing for a word that is not one of the eight combinations of 0 and 1 digits.
struct SwitchLamps {
    std::array<int, kMeteringSwitchCount> lamp{}; // 52 JK, 52 LM, VM
    std::array<QString, kMeteringSwitchCount> text;
};
std::optional<SwitchLamps> DecodeSwitchWord(double word);

// The unit's modes as the sys group reports them.
struct MeteringModes {
    qint32 controlMode = 2; // sys 5: 1 manual, 2 AVR
    qint32 varPfStatus = 0; // sys 6: 2 VAR, 1 PF, other off
    qint32 matchStatus = 0; // sys 9: 1 on
    qint32 varPfSelect = 0; // sys 14: 2 VAR, 1 PF, other OFF
    qint32 matchSelect = 0; // sys 17: 1 ON

    static MeteringModes fromStore(const SettingsStore& store);
    bool manual() const { return controlMode == 1; }
};

// The mode lamps and option choices of the metering screen.
struct ModeIndicators {
    int avrLamp = MeterColour::Grey;              // AVRFCR 0
    int manualLamp = MeterColour::Grey;           // AVRFCR 1
    bool analysisEnabled = true;                  // screen 3 button and menu item
    std::optional<std::array<int, 3>> varPfLamps; // OffPFVAr 0 OFF, 1 PF, 2 VAR (AVR only)
    std::optional<int> varPfOption;               // optVARPFOFF index (AVR only)
    std::array<int, 2> matchLamps{};              // VoltMachOnOff 0 OFF, 1 ON
    int matchOption = 0;                          // optVM index
};
ModeIndicators ComputeModeIndicators(const MeteringModes& modes);

// The set-point box (txtGeneric 20..23) that governs the present mode, and its set parameter.
int GoverningSetpointBox(const MeteringModes& modes);
int SetpointParam(int box); // 2, 6, 10, 14; 0 for other boxes
int SetpointScale(int box); // 10, 100, 10, 1000; 1 for other boxes

} // namespace zvr
