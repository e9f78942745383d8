#pragma once

#include "settings/setting_groups.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>

namespace zvr {

// SettingGroup numbers by name, for code that addresses one parameter directly.
enum SettingGroupNumber : int {
    GroupCnf = 1,
    GroupSys = 2,
    GroupSet = 3,
    GroupCnt = 4,
    GroupLim = 5,
    GroupReg = 6,
    GroupPrt = 7,
    GroupVpf = 8,
    GroupCalib = 9,
};

// Where a stored value came from, which decides how a screen may show it.
enum class ValueSource : quint8 {
    Start, // the program's starting value: the unit never gave it
    Unit,  // the unit gave it (a read) or took it (an echoed edit)
    Entry, // typed while the link was closed, or taken from a file: the unit does not hold it
    // An edit of it went unanswered: the unit may have taken it or not. The value is the one
    // the program knew before, until a read tells.
    Unknown,
};

// How a stored value stands against the unit, as every view of it marks it.
enum class Held : quint8 {
    Unit,      // the unit's value, saved in it as far as the program knows
    Unsaved,   // the unit took it: in its working memory, not yet saved
    NotInUnit, // typed while the link was closed, or taken from a file
    NotRead,   // the program's starting value: the unit never gave it
    Unknown,   // an edit of it went unanswered: not known whether the unit took it
};

// The line a view's tip starts with for a value held so; empty for the unit's own.
QString HeldText(Held held);

// The program's image of the unit's settings: one array of raw scaled integers per stored group
// (1..8), parameter n at element n-1, plus the values derived from them, and for each value where
// it came from and whether the unit holds it only in its working memory. One instance lives for
// the whole run and is passed by reference.
//
// A group or parameter outside the table is a programming fault: it asserts in debug builds and
// is ignored (reads give 0) in release builds, so no access ever leaves the arrays.
class SettingsStore {
public:
    SettingsStore();

    // Initial values of every group, then the derived values and the AVR setpoint limits.
    void reset();

    // Parameters held for the group: 0 for the calibration group and invalid numbers.
    static int size(int group);
    static bool contains(int group, int param);

    qint32 value(int group, int param) const;
    // Writes a value and leaves its source as it was (derived values, the program's own fixes).
    void setValue(int group, int param, qint32 value);
    // The unit gave the value (a read).
    void setFromUnit(int group, int param, qint32 value);
    // The unit took the value (an echoed edit): it is in the unit's working memory, not saved.
    void setTaken(int group, int param, qint32 value);
    // The person typed it with the link closed, or a file holds it: not the unit's.
    void setEntry(int group, int param, qint32 value);
    // An edit of it went unanswered: the value stays the one known before, marked as not known
    // to be the unit's, until a read gives the unit's (setFromUnit or setTaken).
    void setUnknown(int group, int param);

    // What the unit last gave or took for the parameter, whatever the store shows now (an entry,
    // a file's value); nothing when the unit has not given it since the last reset.
    std::optional<qint32> unitValue(int group, int param) const;

    ValueSource source(int group, int param) const;
    // The source and the unsaved mark together; Unit for what the store does not hold.
    Held held(int group, int param) const;
    // True when the unit took the value since its last confirmed Save all.
    bool isUnsaved(int group, int param) const;
    int unsavedCount() const;
    // The unit confirmed Save all: everything it took is saved now.
    void markSaved();
    // A new conversation with a unit: what was taken before is not known to be unsaved in it.
    void forgetUnsaved() { markSaved(); }
    // Stores a number from the unit or the user as the nearest integer (halves to even). A value
    // that has no 32-bit integer (NaN, infinite, out of range) leaves the store unchanged and
    // gives false.
    bool setRounded(int group, int param, double value);

    // The whole array of a group, for readers that walk it (file writer, upload); empty for the
    // calibration group and invalid numbers.
    const QList<qint32>& array(int group) const;

    // Fine voltage adjustment band about the sensing voltage and about the AVR setpoint, in
    // hundredths of a volt.
    double VoltageBand() const { return voltageBand_; }
    double SetpointBand() const { return setpointBand_; }
    void RecomputeVoltageBand();
    void RecomputeSetpointBand();
    // set 3 and set 4 (whole volts) from the sensing voltage and the band, then the 85 V / 660 V
    // clamp. VoltageBand is refreshed first so the limits never use a stale band.
    void RecomputeAvrSetpointLimits();

    // The bus-to-generator sensing ratio written to cnt 7: 10000 x cnf 17 / cnf 14 to the
    // nearest integer, 10000 when cnf 14 is 0.
    qint32 SensingRatio() const;

private:
    std::array<QList<qint32>, kLastStoredGroup> arrays_;
    std::array<QList<ValueSource>, kLastStoredGroup> sources_;
    std::array<QList<bool>, kLastStoredGroup> unsaved_;
    std::array<QList<std::optional<qint32>>, kLastStoredGroup> unitValues_;
    double voltageBand_ = 0.0;
    double setpointBand_ = 0.0;
};

} // namespace zvr
