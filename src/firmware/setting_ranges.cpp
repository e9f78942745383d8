/*
 * Holds the upload's table of parameter limits and read values for groups 1..9, filled from the
 * parameter catalogue, and says which parameters count as user, style or calibration settings. The
 * static lists are built from the catalogue once, on first use. The table is indexed by group
 * number with slot 0 unused, and at() turns 1-based parameter numbers into 0-based list positions.
 */
#include "firmware/setting_ranges.h"

#include "settings/parameter_catalogue.h"
#include "settings/unit_vocabulary.h"

#include <QtGlobal>

namespace zvr {

namespace {

// Groups run from 1 to kGroupCount (9); 0, negative numbers and 10 are rejected before any
// catalogue lookup that needs a real group.
bool validGroup(int group) {
    return group >= 1 && group <= SettingRanges::kGroupCount;
}

QString groupCode(int group) {
    const GroupInfo* g = ParameterCatalogue::group(group);
    return g ? g->uploadCode : QString();
}

} // namespace

// An invalid group gives 0, so every loop over 1..paramCount(g) does nothing for it.
int SettingRanges::paramCount(int group) {
    return validGroup(group) ? ParameterCatalogue::group(group)->unitSize : 0;
}

QString SettingRanges::readCommand(int group) {
    return QStringLiteral("READ ") + groupCode(group) + QLatin1Char(' ');
}

QString SettingRanges::readCommand(int group, int param) {
    return UnitVocabulary::ReadCommand(group, param, Wording::Upload);
}

bool SettingRanges::isRestored(int group, int param) {
    return group == kCalibrationGroup || isUserSetting(group, param) ||
           isStyleSetting(group, param);
}

const QList<int>& SettingRanges::userSettings(int group) {
    // Built on the first call only. Slot 0 stays an empty list, and every invalid group is sent to
    // it, so isUserSetting answers false instead of indexing out of bounds.
    static const std::array<QList<int>, kGroupCount + 1> table = [] {
        std::array<QList<int>, kGroupCount + 1> lists;
        for (int g = 1; g <= kGroupCount; ++g)
            lists[static_cast<size_t>(g)] = ParameterCatalogue::uploadList(g, UploadRole::User);
        return lists;
    }();
    return table[static_cast<size_t>(validGroup(group) ? group : 0)];
}

bool SettingRanges::isUserSetting(int group, int param) {
    return userSettings(group).contains(param);
}

const QList<int>& SettingRanges::styleSettings() {
    static const QList<int> style = ParameterCatalogue::uploadList(kCnfGroup, UploadRole::Style);
    return style;
}

bool SettingRanges::isStyleSetting(int group, int param) {
    return group == kCnfGroup && styleSettings().contains(param);
}

void SettingRanges::InitSettingRanges() {
    for (int g = 1; g <= kGroupCount; ++g) {
        QList<RangeValue>& values = groups_[static_cast<size_t>(g)];
        // Replacing the whole list with paramCount(g) default RangeValues is what clears value,
        // read and unanswered before the limits are copied in.
        values = QList<RangeValue>(paramCount(g));
        for (int p = 1; p <= paramCount(g); ++p) {
            const ParameterInfo& info = ParameterCatalogue::at(g, p);
            RangeValue& r = values[p - 1];
            r.min = info.min;
            r.max = info.max;
            r.endsOnly = info.endsOnly;
        }
    }
}

RangeValue& SettingRanges::at(int group, int param) {
    Q_ASSERT(validGroup(group) && param >= 1 && param <= paramCount(group));
    return groups_[static_cast<size_t>(group)][param - 1];
}

const RangeValue& SettingRanges::at(int group, int param) const {
    Q_ASSERT(validGroup(group) && param >= 1 && param <= paramCount(group));
    return groups_[static_cast<size_t>(group)][param - 1];
}

} // namespace zvr
