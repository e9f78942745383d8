#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace zvr {

class SettingsStore;

// One end of an entry range: a fixed number, or a store parameter taken when the check runs (the
// AVR setpoint accepts set 3 .. set 4, whatever the sensing voltage last made them).
struct FieldBound {
    double number = 0.0;
    int group = 0; // 0: the fixed number
    int param = 0;

    static FieldBound fixed(double value) { return {value, 0, 0}; }
    static FieldBound fromStore(int group, int param) { return {0.0, group, param}; }
    double resolve(const SettingsStore& store) const;
};

struct FieldRange {
    FieldBound min;
    FieldBound max;
};

// One piece of a help text: literal text, the user's decimal separator, or a store value shown in
// the general number format.
struct HelpPiece {
    enum class Kind { Text, DecimalSeparator, StoreValue };
    Kind kind = Kind::Text;
    QString text;
    int group = 0;
    int param = 0;
};

// Every numeric entry field of the settings screens, declared once. Screens, senders, offline
// entry and reports all read this; nothing keeps a second copy of the mapping.
struct FieldInfo {
    int fieldNumber = -1; // program-wide FieldNumber 0..45
    // CurrentScreen number (0 System configuration, 1 Setting adjustments, 2 Control gains,
    // 4 Protection) and index in that screen's txtGeneric array; -1 for numbers no screen uses.
    int screen = -1;
    int index = -1;
    int group = 0; // SettingGroup; 0: the field stores nothing
    int param = 0;
    int scale = 1; // stored integer = displayed value x scale
    QString name;  // unambiguous name of the field ("Manual Setpoint (%)")
    QString label; // the text beside the field on its screen ("Setpoint (%)")

    // Entry checks, display and help, filled in by the screens.
    std::optional<FieldRange> range;
    std::optional<FieldRange> secondRange; // a second accepted range (PF setpoint)
    QString format;                        // numeric picture shown after the check
    int maxLength = 0;                     // 0: no limit
    QList<HelpPiece> help;

    bool isStored() const { return group != 0; }
    bool isOnScreen() const { return screen >= 0; }
};

constexpr int kFieldNumberCount = 46;

// Indexed by FieldNumber.
const QList<FieldInfo>& fieldTable();
// nullptr outside 0..45.
const FieldInfo* fieldInfo(int fieldNumber);
// nullptr when the screen has no entry field with that index.
const FieldInfo* fieldOnScreen(int screen, int index);
// FieldNumber of index 0 on the screen (0, 6, 21, 30); -1 for screens without entry fields.
int fieldNumberOffset(int screen);

// The store half of an entry made while the link is closed: value x the field's scale, to the
// nearest integer (halves to even), into the field's parameter; the AVR setpoint and the band
// then refresh SetpointBand. False when the number stores nothing (no such field, a field
// without a parameter, or a value with no 32-bit integer).
bool StoreFieldValue(SettingsStore& store, int fieldNumber, double value);

} // namespace zvr
