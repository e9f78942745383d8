/*
 * Builds the one shared description of every numeric entry field and answers lookups on it. kRows
 * gives each field its screen, index, name and label. The parameter catalogue adds the scale, and
 * also the store group and parameter unless the parameter is read-only. entryRules adds the range,
 * picture format, length limit and help text. buildTable merges these three sources once, on the
 * first call to fieldTable. fieldInfo and fieldOnScreen look entries up by field number or by
 * screen position, and StoreFieldValue turns a typed value into the scaled integer the store
 * holds.
 */
#include "settings/field_table.h"

#include "common/rounding.h"
#include "common/screen_id.h"
#include "settings/parameter_catalogue.h"
#include "settings/settings_store.h"

#include <QStringList>

#include <utility>
#include <vector>

namespace zvr {

namespace {

// Only where a field sits and what it is called; everything about entry checking lives in
// EntryRule, and buildTable merges the two by fieldNumber.
struct Row {
    int fieldNumber;
    int screen;
    int index;
    const char* name;
    const char* label;
};

// Constant expressions, so they can serve both as table values and as case labels in
// fieldNumberOffset.
constexpr int kSystemConfiguration = screenNumber(Screen::SystemConfiguration);
constexpr int kSettingAdjustments = screenNumber(Screen::SettingAdjustments);
constexpr int kControlGains = screenNumber(Screen::ControlGains);
constexpr int kProtection = screenNumber(Screen::Protection);

// Where each field sits and what it says; the parameter it shows, and its scale, come from the
// parameter catalogue. Numbers missing here (5, 16-20, 34-40) belong to no field.
constexpr Row kRows[] = {
    {0, kSystemConfiguration, 0, "Generator PT Ratio", "Generator PT Ratio"},
    {1, kSystemConfiguration, 1, "Generator CT Ratio", "Generator CT Ratio"},
    {2, kSystemConfiguration, 2, "Bus PT Ratio", "Bus PT Ratio"},
    {3, kSystemConfiguration, 3, "Regulator Sensing Voltage (V)", "Regulator Sensing Voltage (V)"},
    {4, kSystemConfiguration, 4, "Regulator Sensing Current (A)", "Regulator Sensing Current (A)"},
    {6, kSettingAdjustments, 0, "AVR Setpoint (V)", "AVR Setpoint (V)"},
    {7, kSettingAdjustments, 1, "Manual Setpoint (%)", "Setpoint (%)"},
    {8, kSettingAdjustments, 2, "VAR Setpoint (% of rated)", "VAR Setpoint (% of rated)"},
    {9, kSettingAdjustments, 3, "PF Setpoint", "PF Setpoint"},
    {10, kSettingAdjustments, 4, "Fine Voltage Adjustment band (%)", "Band Setting (%)"},
    {11, kSettingAdjustments, 5, "Droop setpoint (%)", "Setpoint (%)"},
    {12, kSettingAdjustments, 6, "Gen Soft Start Time (sec)", "Gen Soft Start Time (sec)"},
    {13, kSettingAdjustments, 7, "Voltage Matching speed (sec)", "Speed (sec)"},
    {14, kSettingAdjustments, 8, "Underfrequency corner frequency (Hz)", "Corner Frequency (Hz)"},
    {15, kSettingAdjustments, 9, "Underfrequency slope (Volts/Hz)", "Slope (Volts/Hz)"},
    {21, kControlGains, 0, "Stability Range", "Stability Range"},
    {22, kControlGains, 1, "Proportional Gain KP", "Proportional Gain KP"},
    {23, kControlGains, 2, "Integral Gain KI (AVR)", "Integral Gain KI"},
    {24, kControlGains, 3, "Derivative Gain KD", "KD <= Derivative Gain => TD"},
    {25, kControlGains, 4, "AVR Loop Gain Kg", "AVR Loop Gain"},
    {26, kControlGains, 5, "FCR Loop Gain Kg", "AVR Loop Gain"},
    {27, kControlGains, 6, "PF Integral Gain KI", "PF Integral Gain KI"},
    {28, kControlGains, 7, "VAR Integral Gain KI", "VAR Integral Gain KI"},
    {29, kControlGains, 8, "VAR Loop Gain Kg", " VAR <= Loop Gain Kg =>PF"},
    {30, kControlGains, 9, "PF Loop Gain Kg", " VAR <= Loop Gain Kg =>PF"},
    {31, kControlGains, 10, "OEL Integral Gain KI", "Integral Gain KI"},
    {32, kControlGains, 11, "OEL Loop Gain Kg", "Loop Gain Kg"},
    {33, kControlGains, 12, "Derivative time constant TD", "KD <= Derivative Gain => TD"},
    {41, kProtection, 11, "OEL current level", "Current Level (A)"},
    {42, kProtection, 12, "OEL alarm time delay", "Alarm Time Delay (sec)"},
    {43, kProtection, 13, "field overvoltage level", "Voltage Level (Vdc)"},
    {44, kProtection, 14, "generator overvoltage level", "Voltage Level (%)"},
    {45, kProtection, 15, "loss of sensing time delay", "Time Delay (sec)"},
};

// Help text pattern: "|" stands for the user's decimal separator, "{g.p}" for the store value of
// group g parameter p; everything else is literal text.
QList<HelpPiece> helpPieces(const char* pattern) {
    // Example: "1|0 to {3.3}" becomes Text "1", DecimalSeparator, Text "0 to ", then StoreValue
    // with group 3 and param 3.
    QList<HelpPiece> pieces;
    const QString text = QString::fromLatin1(pattern);
    QString literal;
    // std::exchange hands the collected text to the piece and leaves literal empty, so the next
    // run of text starts fresh and an empty run adds no piece.
    const auto flush = [&] {
        if (!literal.isEmpty())
            pieces.append({HelpPiece::Kind::Text, std::exchange(literal, QString()), 0, 0});
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('|')) {
            flush();
            pieces.append({HelpPiece::Kind::DecimalSeparator, {}, 0, 0});
        } else if (c == QLatin1Char('{') && text.indexOf(QLatin1Char('}'), i) > i) {
            const qsizetype end = text.indexOf(QLatin1Char('}'), i);
            // Missing or non-numeric parts read as 0: "{3}" gives param 0, because
            // QStringList::value returns an empty string past the end and toInt of that is 0.
            const QStringList gp = text.mid(i + 1, end - i - 1).split(QLatin1Char('.'));
            flush();
            pieces.append(
                {HelpPiece::Kind::StoreValue, {}, gp.value(0).toInt(), gp.value(1).toInt()});
            // Jumps to the closing brace; the loop's ++i then resumes just after it.
            i = end;
        } else {
            literal += c;
        }
    }
    // Text after the last separator or reference would otherwise be lost.
    flush();
    return pieces;
}

// How a field is checked, shown after the check, limited and explained.
struct EntryRule {
    int fieldNumber;
    FieldBound min;
    FieldBound max;
    std::optional<FieldRange> secondRange;
    const char* format;
    // 0 means no length limit, as FieldInfo::maxLength documents.
    int maxLength;
    const char* help; // pattern for helpPieces
};

FieldBound fixed(double v) {
    return FieldBound::fixed(v);
}
// The bound is read from the store each time a check runs, so field 6 follows whatever the store
// holds at that moment.
[[maybe_unused]] FieldBound stored(int group, int param) {
    return FieldBound::fromStore(group, param);
}

// Called only from buildTable, which runs once, so building the vector on each call costs nothing
// afterwards.
std::vector<EntryRule> entryRules() {
    return {
        // --- System configuration entry rules ---
        {0,
         fixed(1),
         fixed(150),
         {},
         "##0.00",
         6,
         "Generator Sensing PT Ratio setting from 1|0 to 150|0 in 0|01 steps. "},
        {1,
         fixed(1),
         fixed(9999),
         {},
         "###0.0",
         6,
         "Generator Sensing CT Ratio setting from 1 to 9999 in 1 step. "},
        {2,
         fixed(1),
         fixed(150),
         {},
         "##0.00",
         6,
         "Bus Sensing PT Ratio setting from 1|00 to 150|00 in 0|01 steps. "},
        {3,
         fixed(100),
         fixed(600),
         {},
         "##0.0",
         6,
         "Regulator Sensing Voltage setting on PT secondary: 100|0 to 140|0, 200|0 to 280|0, "
         "400|0 to 560|0, or 600|0 V in 0|1 V steps. "},
        {4, fixed(1), fixed(5), {}, "#", 0, "Regulator Sensing Current setting: 1 or 5 A. "},
        // --- end System configuration ---
        // --- Setting adjustments entry rules ---
        {6,
         stored(GroupSet, 3),
         stored(GroupSet, 4),
         {},
         "#00.0",
         7,
         "Setpoint Voltage from {3.3} to{3.4} in 0|1 steps."},
        {7, fixed(0), fixed(100), {}, "###.0", 7, "Manuel setting from 0 to 100% in 0|1% steps."},
        {8,
         fixed(-100),
         fixed(100),
         {},
         "#00.0",
         7,
         "VAR setting from -100% (negative value means underexcited) to 100% (positive value "
         "means overexcited) of rated var in 0|1% steps."},
        // Leading and lagging PF: the band between -0.6 and 0.6 is no valid setting.
        {9, fixed(-1), fixed(-0.6), FieldRange{fixed(0.6), fixed(1)}, "0.000", 7,
         "PF setting from -0|6 (negative value means leading PF) to -1 (=1 unit PF) or from 0|6 "
         "(positive value means lagging PF) to 1 in 0|001 steps."},
        {10,
         fixed(0),
         fixed(15),
         {},
         "#0.0",
         7,
         "AVR Generator fine voltage adjustment setting from 0 to 15% in 0|1% steps."},
        {11,
         fixed(0),
         fixed(10),
         {},
         "#0.00",
         7,
         "Droop adjustment setting from 0 to 10% of nominal value in 0|01% steps."},
        {12,
         fixed(1),
         fixed(7200),
         {},
         "###0",
         7,
         "Soft start time setting from 1 to 7200 seconds in one second steps."},
        {13,
         fixed(1),
         fixed(300),
         {},
         "##0.00",
         7,
         "Voltage matching speed setting from 1 to 300|00 seconds in 0|01 second steps."},
        {14,
         fixed(40),
         fixed(65),
         {},
         "#0.00",
         7,
         "Underfrequency setting from 40|00 to 65|00 Hz in 0|01 Hz steps."},
        {15,
         fixed(0),
         fixed(3),
         {},
         "0.00",
         7,
         "Volts per Hertz setting from 0 to 3|00 in 0|01 steps."},
        // --- end Setting adjustments ---
        // --- Control gains entry rules ---
        // Gains are hundredths in the unit, so every help text ends in the 0.01 step.
        {21,
         fixed(1),
         fixed(21),
         {},
         "##0",
         2,
         "Stability Range(SR)from 1 to 20 for factory gain settings and SR set to 21 for user "
         "defined gain settings. If SR = 21, you can click <PID> button to calculate your PID "
         "numbers for AVR."},
        {22,
         fixed(0),
         fixed(1000),
         {},
         "###0.00",
         7,
         "AVR Gain KP setting from 0 to 1000|00 in 0|01 steps"},
        {23,
         fixed(0.01),
         fixed(1000),
         {},
         "###0.00",
         7,
         "AVR Gain KI setting from 0|01 to 1000|00 in 0|01 steps"},
        {24,
         fixed(0),
         fixed(1000),
         {},
         "###0.00",
         7,
         "AVR Gain KD setting from 0 to 1000|00 in 0|01 steps"},
        {25,
         fixed(0),
         fixed(1000),
         {},
         "###0.00",
         7,
         "AVR Gain Kg setting from 0 to 1000|00 in 0|01 steps"},
        {26,
         fixed(0),
         fixed(1000),
         {},
         "###0.00",
         7,
         "FCR Gain Kg setting from 0 to 1000|00 in 0|01 steps"},
        {27,
         fixed(0),
         fixed(1000),
         {},
         "###0.00",
         7,
         "PF Gain KI setting from 0 to 1000|00 in 0|01 steps"},
        {28,
         fixed(0),
         fixed(1000),
         {},
         "###0.00",
         7,
         "VAR Gain KI setting from 0 to 1000|00 in 0|01 steps"},
        {29,
         fixed(0),
         fixed(1000),
         {},
         "###0.00",
         7,
         "VAR Gain Kg setting from 0 to 1000|00 in 0|01 steps"},
        {30,
         fixed(0),
         fixed(1000),
         {},
         "###0.00",
         7,
         "PF Gain Kg setting from 0 to 1000|00 in 0|01 steps"},
        {31,
         fixed(0),
         fixed(1000),
         {},
         "###0.00",
         7,
         "OEL Gain KI setting from 0 to 1000|00 in 0|01 steps"},
        {32,
         fixed(0),
         fixed(1000),
         {},
         "###0.00",
         7,
         "OEL Gain Kg setting from 0 to 1000|00 in 0|01 steps"},
        {33,
         fixed(0),
         fixed(1),
         {},
         "###0.00",
         4,
         "AVR Gain TD setting from 0 to 1|00 in 0|01 steps"},
        // --- end Control gains ---
        // --- Protection entry rules ---
        {41,
         fixed(0),
         fixed(15),
         {},
         "#0.00",
         0,
         "OEL Current Level setting from 0 to 15|00 in 0|01 steps. "},
        {42,
         fixed(0),
         fixed(10),
         {},
         "#0",
         0,
         "OEL Alarm Time Delay setting from 0 to 10 in integer steps. "},
        {43,
         fixed(0),
         fixed(250),
         {},
         "##0",
         0,
         "Field Overvoltage Level setting from 0 to 250 Vdc in integer steps. "},
        {44,
         fixed(100),
         fixed(120),
         {},
         "##0",
         0,
         "Generator Overvoltage Level setting from 100 to 120% in integer steps. "},
        {45,
         fixed(0),
         fixed(25),
         {},
         "#0",
         0,
         "Loss Of Sensing time delay setting from 0 to 25 in integer steps. "},
        // --- end Protection ---
    };
}

// Every fieldNumber in kRows and in the entry rules must be below kFieldNumberCount, because
// table[] is indexed without a bounds check. Numbers with no row keep screen -1 and group 0, so
// they are neither on screen nor stored.
QList<FieldInfo> buildTable() {
    // kFieldNumberCount default entries, so position n is always field number n.
    QList<FieldInfo> table(kFieldNumberCount);
    for (int n = 0; n < kFieldNumberCount; ++n)
        table[n].fieldNumber = n;
    for (const Row& row : kRows) {
        FieldInfo& f = table[row.fieldNumber];
        f.screen = row.screen;
        f.index = row.index;
        // A read-only field shows its parameter but an entry in it stores nothing.
        if (const ParameterInfo* p = ParameterCatalogue::ofField(row.fieldNumber)) {
            f.scale = p->scale;
            if (!p->readOnly) {
                f.group = p->group;
                f.param = p->param;
            }
        }
        f.name = QString::fromLatin1(row.name);
        f.label = QString::fromLatin1(row.label);
    }
    // Fields without a rule keep range empty and maxLength 0.
    for (const EntryRule& rule : entryRules()) {
        FieldInfo& f = table[rule.fieldNumber];
        f.range = FieldRange{rule.min, rule.max};
        f.secondRange = rule.secondRange;
        f.format = QString::fromLatin1(rule.format);
        f.maxLength = rule.maxLength;
        f.help = helpPieces(rule.help);
    }
    return table;
}

} // namespace

// A store bound is the raw stored integer converted to double; no scale is applied here.
double FieldBound::resolve(const SettingsStore& store) const {
    return group == 0 ? number : double(store.value(group, param));
}

// A function-local static: built on the first call (initialisation is thread-safe since C++11),
// and every later call returns the same table.
const QList<FieldInfo>& fieldTable() {
    static const QList<FieldInfo> table = buildTable();
    return table;
}

// Guards the index so callers may pass any int and get nullptr instead of reading outside the
// table.
const FieldInfo* fieldInfo(int fieldNumber) {
    if (fieldNumber < 0 || fieldNumber >= kFieldNumberCount)
        return nullptr;
    return &fieldTable()[fieldNumber];
}

// Example: Protection with index 11 gives offset 30 + 11 = 41, whose row says Protection, index
// 11, so field 41 is returned.
const FieldInfo* fieldOnScreen(int screen, int index) {
    const int offset = fieldNumberOffset(screen);
    if (offset < 0)
        return nullptr;
    const FieldInfo* f = fieldInfo(offset + index);
    // The offsets overlap (30 is both Control gains field 9 and the protection base), so the
    // entry must really belong to this screen.
    if (f == nullptr || f->screen != screen || f->index != index)
        return nullptr;
    return f;
}

// Each offset is the field number of index 0 on that screen; screens not listed have no entry
// fields and get -1, which fieldOnScreen turns into nullptr.
int fieldNumberOffset(int screen) {
    switch (screen) {
    case kSystemConfiguration:
        return 0;
    case kSettingAdjustments:
        return 6;
    case kControlGains:
        return 21;
    case kProtection:
        return 30;
    default:
        return -1;
    }
}

// Returns false without touching the store when the field is unknown or stores nothing (a
// read-only parameter or an unused number).
bool StoreFieldValue(SettingsStore& store, int fieldNumber, double value) {
    const FieldInfo* f = fieldInfo(fieldNumber);
    if (f == nullptr || !f->isStored())
        return false;
    // Rounds half to even. With scale 1, 2.5 stores 2 and 3.5 stores 4; with scale 100, 0.125
    // becomes 12.5 and stores 12. The result is empty when the product has no 32-bit integer, and
    // then nothing is written.
    const std::optional<qint32> raw = RoundHalfEvenToInt32(value * f->scale);
    if (!raw)
        return false;
    store.setEntry(f->group, f->param, *raw);
    // Field 6 (AVR setpoint) and field 10 (fine voltage adjustment band) feed SetpointBand, so the
    // band is refreshed after the new entry is in the store.
    if (fieldNumber == 6 || fieldNumber == 10)
        store.RecomputeSetpointBand();
    return true;
}

} // namespace zvr
