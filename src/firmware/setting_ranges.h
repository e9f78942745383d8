#pragma once

#include <QList>
#include <QString>

#include <array>

namespace zvr {

// One parameter of the upload's own table: the fixed limits and what the unit reported.
struct RangeValue {
    double min = -100000;
    double max = 100000;
    double value = 0;
    // The unit answered the read with a value (a parameter it rejects has nothing to restore).
    bool read = false;
    // The read got no answer at all: the unit went silent or the port went away.
    bool unanswered = false;

    // Only min or max themselves are valid (a choice of two, such as 1 A or 5 A).
    bool endsOnly = false;

    bool inRange() const {
        return endsOnly ? value == min || value == max : value >= min && value <= max;
    }
};

// SettingRanges: the upload's table of every group it saves and restores, 1..8 and the
// calibration group 9, kept apart from the settings store.
class SettingRanges {
public:
    static constexpr int kGroupCount = 9;
    static constexpr int kCnfGroup = 1;
    static constexpr int kCalibrationGroup = 9;
    // cnf 10: the sensing current in amps (1 or 5), which the style number gives.
    static constexpr int kStyleParam = 10;

    // Parameters in the table of group 1..9 (they run from 1).
    static int paramCount(int group);
    // "READ CNF ", "EDIT CAL "...
    static QString readCommand(int group);
    // "READ CNF 11=": one parameter's whole read command.
    static QString readCommand(int group, int param);
    // Parameters the person may set (written back after the upload), groups 1..8.
    static const QList<int>& userSettings(int group);
    static bool isUserSetting(int group, int param);
    // cnf 6, 7, 9 and 10: they follow the unit's style (1 A or 5 A sensing current).
    static const QList<int>& styleSettings();
    static bool isStyleSetting(int group, int param);
    // What the upload sends back after the loader: user, style and calibration settings.
    static bool isRestored(int group, int param);

    SettingRanges() { InitSettingRanges(); }

    // InitSettingRanges: every limit set, every value cleared and marked unread.
    void InitSettingRanges();

    // Out-of-range group or parameter numbers are a programming fault.
    RangeValue& at(int group, int param);
    const RangeValue& at(int group, int param) const;

private:
    std::array<QList<RangeValue>, kGroupCount + 1> groups_; // index 1..9
};

} // namespace zvr
