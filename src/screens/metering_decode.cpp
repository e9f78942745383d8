/*
 * Turns a metering reply into display text and lamp states. A reply is first checked with
 * MeteringRecordWellFormed. DecodeMeteringRecord then takes each numbered field, passes it through
 * the reading history's spike filter, scales it with ratios read from the settings store, and
 * formats it through a per-field ladder of numeric pictures. A field whose number or text cannot
 * be made keeps its previous text in the caller's array. Separate decoders turn the alarm word and
 * switch word into lamp colours and the stored modes into mode indicators. The last three
 * functions pick the set-point box for the present mode and that box's parameter and scale.
 */
#include "screens/metering_decode.h"

#include "common/number_format.h"
#include "common/numeric_picture.h"
#include "common/text_fields.h"
#include "link/command_link.h"
#include "screens/reading_history.h"
#include "settings/input_validation.h"
#include "settings/settings_store.h"

#include <algorithm>
#include <cmath>

namespace zvr {

namespace {

using Text = std::optional<QString>;

// The unit writes plain decimal numbers, whatever the person's separator.
constexpr QChar kUnitSeparator = QLatin1Char('.');

// The three pictures every ladder starts with: below 10, below 100, below 1000.
Text small(double x, double m, const QString& suffix, QChar sep) {
    // The magnitude m chooses the picture but x is what gets formatted, so -42.7 and 42.7 both use
    // "#0.00".
    if (m < 10)
        return FormatPicture(x, QStringLiteral("0.000") + suffix, sep);
    if (m < 100)
        return FormatPicture(x, QStringLiteral("#0.00") + suffix, sep);
    return FormatPicture(x, QStringLiteral("##0.0") + suffix, sep);
}

Text voltage(double x, QChar sep) {
    // Zero or below shows a fixed "0.000" string, whatever the separator.
    if (x <= 0)
        return QStringLiteral("0.000");
    if (x < 1000)
        return small(x, x, {}, sep);
    // From 1000 the value is shown in thousands: 12345 becomes 12.345 under "#0.00k".
    if (x < 1e4)
        return FormatPicture(x / 1000, QStringLiteral("0.000k"), sep);
    if (x < 1e5)
        return FormatPicture(x / 1000, QStringLiteral("#0.00k"), sep);
    // Exactly 100000 gives no text, so the box keeps its old text; larger values use "#0.0k".
    if (x == 1e5)
        return std::nullopt;
    return FormatPicture(x / 1000, QStringLiteral("#0.0k"), sep);
}

Text current(double x, QChar sep) {
    // Negative currents and currents of 100000 or more give no text.
    if (x < 0)
        return std::nullopt;
    if (x < 1000)
        return small(x, x, {}, sep);
    if (x < 1e4)
        return FormatPicture(x / 1000, QStringLiteral("0.000k"), sep);
    if (x < 1e5)
        return FormatPicture(x / 1000, QStringLiteral("#0.00k"), sep);
    return std::nullopt;
}

Text power(double x, QChar sep) {
    const double m = std::abs(x);
    // A zero power shows as a plain zero rather than an empty box.
    if (m == 0)
        return FormatPicture(0, QStringLiteral("0.000"), sep);
    // Each band divides by a thousand more and changes the suffix: 2500 gives 2.5 under "0.000M",
    // and -2500 the same picture with a minus.
    if (m < 1000)
        return small(x, m, QStringLiteral("K"), sep);
    if (m < 1e6)
        return small(x / 1000, m / 1000, QStringLiteral("M"), sep);
    if (m < 1e8)
        return small(x / 1e6, m / 1e6, QStringLiteral("G"), sep);
    // From 1e8 up the value stays in units of 1e6 under "####0G".
    return FormatPicture(x / 1e6, QStringLiteral("####0G"), sep);
}

Text powerFactor(double x, QChar sep) {
    // A factor outside -1..1 gives no text.
    if (x > 1 || x < -1)
        return std::nullopt;
    return FormatPicture(x, QStringLiteral("#0.000"), sep);
}

// Frequency, and the field voltage which shows a zero instead of keeping its text.
Text upToThousand(double x, bool zeroShown, QChar sep) {
    if (x <= 0)
        return zeroShown ? Text(QStringLiteral("0.000")) : std::nullopt;
    if (x < 1000)
        return small(x, x, {}, sep);
    return std::nullopt;
}

Text fieldCurrent(double x, QChar sep) {
    // Zero or below shows "0.000"; 10000 and above gives no text.
    if (x <= 0)
        return QStringLiteral("0.000");
    if (x < 1000)
        return small(x, x, {}, sep);
    if (x < 1e4)
        return FormatPicture(x / 1000, QStringLiteral("0.000k"), sep);
    return std::nullopt;
}

Text busVoltage(double x, QChar sep) {
    // Like current, except that zero or below shows "0.000" instead of no text.
    if (x <= 0)
        return QStringLiteral("0.000");
    return current(x, sep);
}

Text auxDc(double x, QChar sep) {
    // Every value gets text: four bands by sign and size, with fewer decimals for larger
    // magnitudes.
    if (x <= -10)
        return FormatPicture(x, QStringLiteral("##0.00"), sep);
    if (x < 0)
        return FormatPicture(x, QStringLiteral("#0.000"), sep);
    if (x < 10)
        return FormatPicture(x, QStringLiteral("0.000"), sep);
    return FormatPicture(x, QStringLiteral("#0.00"), sep);
}

Text angle(double x, QChar sep) {
    const double m = std::abs(x);
    // Both signs use the same bands by magnitude; 100000 or more in magnitude gives no text.
    if (m < 1000)
        return small(x, m, {}, sep);
    if (m < 1e4)
        return FormatPicture(x / 1000, QStringLiteral("0.000k"), sep);
    if (m < 1e5)
        return FormatPicture(x / 1000, QStringLiteral("#0.00k"), sep);
    return std::nullopt;
}

Text regulatorOutput(double x, QChar sep) {
    // Everything below 10 uses "0.0", with negatives shown as 0.0.
    if (x <= 0 || x < 10)
        return FormatPicture(x <= 0 ? 0.0 : x, QStringLiteral("0.0"), sep);
    if (x < 100)
        return FormatPicture(x, QStringLiteral("#0.0"), sep);
    if (x < 1000)
        return FormatPicture(x, QStringLiteral("##0.0"), sep);
    // From 1000 to 9999 the value is shown in thousands, such as 2500 as "2.5k"; 10000 and above
    // gives no text.
    if (x < 1e4)
        return FormatPicture(x / 1000, QStringLiteral("##0.0k"), sep);
    return std::nullopt;
}

// Bits of the alarm and mode word by lamp (lblSignals 0..6), and whether each is an alarm.
struct AlarmBit {
    int lamp;
    int bit;
    bool alarm;
};
// Two of the seven bits are mode bits (alarm false): they light their own lamp but never the
// summary alarm.
constexpr AlarmBit kAlarmBits[] = {
    {3, 64, true}, // Loss of Generator Sensing
    {1, 32, true}, // Generator Overvoltage
    {2, 16, true}, // Overexcitation Limiting
    {0, 8, true},  // Overexcitation Shutdown
    {4, 4, true},  // Underfrequency
    {6, 2, false}, // Manual Mode Active
    {5, 1, false}, // VAR/PF Mode Active
};

} // namespace

MeteringScales MeteringScales::fromStore(const SettingsStore& store) {
    // Four configuration values, in the order MeteringValue reads them from the scales.
    return {store.value(GroupCnf, 10), store.value(GroupCnf, 14), store.value(GroupCnf, 15),
            store.value(GroupCnf, 17)};
}

double MeteringValue(int field, double raw, const MeteringScales& s) {
    // A sensing-current setting of 1 divides currents and powers by 5; any other setting leaves
    // them as they are.
    const double oneAmpUnit = s.sensingCurrent == 1 ? 5.0 : 1.0;
    switch (field) {
    case 1:
    case 2:
    case 3:
    case 4:
        // Line voltages: raw 1204 with a ratio of 100 gives 1204 / 10 * 100 / 100 = 120.4.
        return raw / 10 * s.genPtRatio / 100;
    case 5:
        // Raw 2500 with a ratio of 200 and the 5 A divisor gives 2.5 * 200 / 5 = 100.
        return raw / 1000 * s.genCtRatio / oneAmpUnit;
    case 6:
    case 7:
    case 8:
        // Powers take both the voltage and current ratios.
        return raw * 0.01 * (s.genPtRatio / 100.0 * s.genCtRatio) / oneAmpUnit;
    case 9:
        return raw / 1000;
    case 10:
        return raw / 10;
    case 11:
        return raw / 10 * s.busPtRatio / 100;
    case 12:
        return raw / 100;
    case 13:
    case 14:
        return raw / 1000;
    case 18:
    case 19:
        return raw / 10;
    default:
        // Fields 15..17, 20, 21 and any unlisted field pass through unscaled.
        return raw;
    }
}

std::optional<QString> MeteringText(int field, double x, QChar sep) {
    switch (field) {
    case 1:
    case 2:
    case 3:
    case 4:
        return voltage(x, sep);
    case 5:
        return current(x, sep);
    case 6:
    case 7:
    case 8:
        return power(x, sep);
    case 9:
        return powerFactor(x, sep);
    case 10:
        return upToThousand(x, false, sep);
    case 11:
        return busVoltage(x, sep);
    case 12:
        return upToThousand(x, true, sep);
    case 13:
        return fieldCurrent(x, sep);
    case 14:
        return auxDc(x, sep);
    case 18:
        return angle(x, sep);
    case 19:
        return regulatorOutput(x, sep);
    case 15:
    case 16:
    case 17:
    case 20:
    case 21:
        return FormatGeneral(x, sep);
    default:
        // Fields without a formatter give no text, so their boxes keep their text.
        return std::nullopt;
    }
}

std::optional<double> MeteringField(const QString& reply, int field) {
    // Fields count from 1 up to kMeteringFieldCount; anything outside gives nothing.
    if (field < 1 || field > kMeteringFieldCount)
        return std::nullopt;
    const QString text = GetNthField(reply, QStringLiteral("\n"), field).trimmed();
    // Parsed with '.' whatever the person's separator. A blank, non-numeric or non-finite field
    // counts as missing.
    if (text.isEmpty() || !IsNumeric(text, kUnitSeparator))
        return std::nullopt;
    const double value = ToNumber(text, kUnitSeparator);
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

bool MeteringRecordWellFormed(const QString& reply) {
    QStringList lines;
    // Blank lines are dropped before counting, so stray empty lines do not reject a record.
    for (const QString& line : reply.split(QLatin1Char('\n'))) {
        const QString text = line.trimmed();
        if (!text.isEmpty())
            lines << text;
    }
    // The echo, one value a line, the prompt: a line missing or added shifts every value after
    // it into the wrong column, so such a record is no record at all. (A single value that is
    // no number is only that value missing.)
    return lines.size() == kMeteringFieldCount + 2 && lines.last() == QLatin1String(">") &&
           CommandLink::AnswersCommand(lines.first(), QStringLiteral("PCMT"));
}

MeteringValues DecodeMeteringRecord(const QString& reply, ReadingHistory& history,
                                    const MeteringScales& scales,
                                    std::array<QString, kMeteringFieldCount>& meterText,
                                    QChar sep) {
    MeteringValues values;
    for (int k = 1; k <= kMeteringFieldCount; ++k) {
        const std::optional<double> number = MeteringField(reply, k);
        if (!number)
            continue;
        // The spike filter sees the raw unit number, under the "MT" key, before any scaling.
        const double raw = history.RejectSpike(*number, k, QStringLiteral("MT"));
        const double x = MeteringValue(k, raw, scales);
        // Skipped fields leave their entry in `values` as MeteringValues left it.
        values[size_t(k - 1)] = x;
        if (const std::optional<QString> text = MeteringText(k, x, sep))
            meterText[size_t(k - 1)] = *text;
    }
    return values;
}

qint16 NextNoDataCount(qint16 count, const QString& reply) {
    // Checked in this order: a reply with the prompt counts as answered even if it also says
    // ERROR. ERROR restarts the count at 1, TIMEOUT adds one, and any other reply leaves it
    // unchanged.
    if (reply.contains(QLatin1Char('>')))
        return 0;
    if (reply.contains(QLatin1String("ERROR")))
        return 1;
    if (reply.contains(QLatin1String("TIMEOUT")))
        return static_cast<qint16>(count + 1);
    return count;
}

AlarmLamps DecodeAlarmWord(double word) {
    AlarmLamps lamps;
    lamps.signal.fill(MeterColour::Black);
    // A zero word turns every lamp and the summary black.
    if (word == 0) {
        lamps.alarm = MeterColour::Black;
        return lamps;
    }
    // A word beyond the 16-bit range has no meaning: read its low bits like the unit would.
    const qint64 bits = std::isfinite(word) ? qint64(std::fmod(std::trunc(word), 65536.0)) : 0;
    for (const AlarmBit& b : kAlarmBits) {
        const bool set = (bits & b.bit) != 0;
        lamps.signal[size_t(b.lamp)] = set ? MeterColour::Red : MeterColour::Black;
        if (set && b.alarm)
            lamps.alarm = MeterColour::Red;
    }
    return lamps;
}

std::optional<SwitchLamps> DecodeSwitchWord(double word) {
    static const double kValid[] = {111, 110, 101, 100, 11, 10, 1, 0};
    // Only words whose decimal digits are each 0 or 1 are accepted; any other word gives nothing.
    if (std::find(std::begin(kValid), std::end(kValid), word) == std::end(kValid))
        return std::nullopt;
    const int s = int(word);
    // Digit of each switch (hundreds, units, tens) and its name, in lamp order.
    struct Switch {
        int divisor;
        const char* name;
    };
    static constexpr Switch kSwitches[kMeteringSwitchCount] = {
        {100, "52 JK switch "}, {1, "52 LM switch "}, {10, "VM switch "}};
    SwitchLamps lamps;
    for (int i = 0; i < kMeteringSwitchCount; ++i) {
        // For 101 the hundreds and units digits are 1, so the JK and LM switches are closed and
        // the VM switch, from the tens digit, is open.
        const bool closed = (s / kSwitches[i].divisor) % 10 == 1;
        lamps.lamp[size_t(i)] = closed ? MeterColour::Red : MeterColour::Black;
        lamps.text[size_t(i)] = QString::fromLatin1(kSwitches[i].name) +
                                (closed ? QStringLiteral("closed") : QStringLiteral("open"));
    }
    return lamps;
}

MeteringModes MeteringModes::fromStore(const SettingsStore& store) {
    return {store.value(GroupSys, 5), store.value(GroupSys, 6), store.value(GroupSys, 9),
            store.value(GroupSys, 14), store.value(GroupSys, 17)};
}

ModeIndicators ComputeModeIndicators(const MeteringModes& m) {
    ModeIndicators out;
    // The manual and AVR lamps are always opposite, and analysis is enabled only outside manual
    // mode.
    if (m.manual()) {
        out.manualLamp = MeterColour::Green;
        out.avrLamp = MeterColour::Grey;
        out.analysisEnabled = false;
    } else {
        out.avrLamp = MeterColour::Green;
        out.manualLamp = MeterColour::Grey;
        out.analysisEnabled = true;
    }
    // The VAR/PF lamps and option are filled in only for control mode 2. Status 2 lights the third
    // lamp green, 1 the second, and anything else lights the first red.
    if (m.controlMode == 2) {
        std::array<int, 3> lamps = {MeterColour::Grey, MeterColour::Grey, MeterColour::Grey};
        if (m.varPfStatus == 2)
            lamps[2] = MeterColour::Green;
        else if (m.varPfStatus == 1)
            lamps[1] = MeterColour::Green;
        else
            lamps[0] = MeterColour::Red;
        out.varPfLamps = lamps;
        // Select values other than 1 and 2 count as option 0.
        out.varPfOption = m.varPfSelect == 2 ? 2 : m.varPfSelect == 1 ? 1 : 0;
    }
    if (m.matchStatus == 1)
        out.matchLamps = {MeterColour::Grey, MeterColour::Green};
    else
        out.matchLamps = {MeterColour::Red, MeterColour::Grey};
    // Any match select other than 1 counts as option 0.
    out.matchOption = m.matchSelect == 1 ? 1 : 0;
    return out;
}

int GoverningSetpointBox(const MeteringModes& m) {
    // Box 21 maps below to the Field Current tab's parameter and scale, 22 to the VAR tab's, 23 to
    // the PF tab's and 20 to the Voltage tab's.
    if (m.manual())
        return 21;
    if (m.varPfStatus == 2)
        return 22;
    if (m.varPfStatus == 1)
        return 23;
    return 20;
}

int SetpointParam(int box) {
    // These pairs match the param values in kTabs: 2, 6, 10 and 14. An unknown box gives 0.
    switch (box) {
    case 20:
        return 2;
    case 21:
        return 6;
    case 22:
        return 10;
    case 23:
        return 14;
    default:
        return 0;
    }
}

int SetpointScale(int box) {
    // Matches the kTabs scales (10, 100, 10 and 1000); an unknown box gives 1, so a value is left
    // unscaled.
    switch (box) {
    case 20:
    case 22:
        return 10;
    case 21:
        return 100;
    case 23:
        return 1000;
    default:
        return 1;
    }
}

} // namespace zvr
