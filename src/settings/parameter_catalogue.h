#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace zvr {

// What the firmware upload does with a parameter around the loader.
enum class UploadRole {
    None,        // read and compared, offered back only when it changed
    User,        // a setting the person makes: sent back after the loader
    Style,       // follows the unit's style (1 A or 5 A sensing current): sent back
    Calibration, // the calibration group: sent back, and its limits must hold before the loader
};

// One enumerated value of an option parameter and what it means.
struct OptionLabel {
    qint32 value;
    QString text;
};

// Everything the program knows about one parameter of the unit, apart from its value.
struct ParameterInfo {
    int group = 0; // SettingGroup 1..9
    int param = 0; // 1..
    QString name;  // "Generator PT ratio"
    QString label; // short: "Gen PT ratio"
    QString unit;  // "V", "%", "s", "Hz", ... or empty
    // Stored integer = displayed value x scale; decimals is what that scale leaves to show.
    int scale = 1;
    int decimals = 0;
    // The limits the unit accepts, as raw integers; the firmware upload checks every value it
    // reads against the same pair. endsOnly: only the two ends themselves (1 A or 5 A).
    double min = -100000;
    double max = 100000;
    bool endsOnly = false;
    // The factory value (what the unit holds after DEFAULT ALL, and the store before any read).
    // Calibration values have none, nor have the set-point limits the unit computes. The
    // sensing current's is the usual build's 5 A: DEFAULT ALL leaves the unit's own.
    std::optional<qint32> factory;
    QList<OptionLabel> options; // option parameters only
    int fieldNumber = -1;       // the screen entry field that shows it; -1: none
    bool readAtLogon = false;   // part of the whole-unit read
    bool transferred = false;   // sent to the unit with a settings file
    bool computed = false;      // derived by the program or the unit; never entered
    bool readOnly = false;      // shown, never entered: fixed by the unit's hardware
    bool command = false;       // writing it operates the unit (raise, lower, mode switches)
    UploadRole upload = UploadRole::None;
    QString description; // one line

    // "cnf 14"
    QString code() const;
    bool isOption() const { return !options.isEmpty(); }
    // The option's text for a value, or empty when the value has none.
    QString optionText(qint32 value) const;
    // The raw integer in display units ("12.50" for 1250 at scale 100), with the option's text
    // in parentheses when it has one.
    QString displayValue(qint32 raw) const;
};

// A setting group as the unit and the program know it.
struct GroupInfo {
    int number;             // 1..9
    QString code;           // sent after "Read " / "Edit ": "cnf" ... "Calib"
    QString uploadCode;     // upper-case code of the upload's commands: "CNF" ... "CAL"
    int storeSize;          // parameters mirrored in the store (0: the group is not stored)
    int unitSize;           // parameters the unit answers for
    QList<int> logonReads;  // what the whole-unit read fetches, in order
    QList<int> transferred; // what a settings file sends, in order
};

// The catalogue: read-only, built once from the table in parameter_catalogue.cpp.
class ParameterCatalogue {
public:
    static constexpr int kGroupCount = 9;

    // Every parameter, group by group and in number order.
    static const QList<ParameterInfo>& all();
    // nullptr when the unit has no such parameter.
    static const ParameterInfo* find(int group, int param);
    // The record; a parameter the unit does not have is a programming fault.
    static const ParameterInfo& at(int group, int param);
    // nullptr outside 1..9.
    static const GroupInfo* group(int number);
    // The parameters of one group, in number order.
    static QList<const ParameterInfo*> ofGroup(int group);
    // The parameters that play this role for the upload, in number order.
    static QList<int> uploadList(int group, UploadRole role);
    // The parameter a screen entry field shows; nullptr for a field that shows none.
    static const ParameterInfo* ofField(int fieldNumber);
    // Group and parameter of a code such as "prt 12", "PRT12" or "cal 3"; nullptr if none.
    static const ParameterInfo* fromCode(const QString& code);
};

} // namespace zvr
