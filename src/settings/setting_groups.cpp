/*
 * Builds a table of the unit's setting groups from the parameter catalogue, once, on first use.
 * Groups are looked up by number and matched by their short code or upload code. The table also
 * provides the group codes and command words, indexed as the unit uses them. Each group's initial
 * values are its parameters' factory values, which the settings store copies when it resets.
 */
#include "settings/setting_groups.h"

#include "settings/parameter_catalogue.h"
#include "settings/settings_store.h"

#include <QtGlobal>

namespace zvr {

namespace {

// Built once inside a function-local static, so the catalogue is read on first use and not at
// program start.
const std::array<SettingGroupInfo, kGroupCount>& table() {
    static const std::array<SettingGroupInfo, kGroupCount> groups = [] {
        std::array<SettingGroupInfo, kGroupCount> out;
        for (int g = kFirstGroup; g <= kGroupCount; ++g) {
            const GroupInfo& info = *ParameterCatalogue::group(g);
            // Group numbers start at 1 and the array at 0, so group g is stored at index g-1.
            SettingGroupInfo& row = out[static_cast<size_t>(g - 1)];
            row.number = g;
            row.code = info.code;
            row.uploadCode = info.uploadCode;
            row.storeSize = info.storeSize;
            row.unitSize = info.unitSize;
            row.logonReads = info.logonReads;
            // Values the unit computes (the set-point limits) start at 0; the store computes
            // its own at once.
            for (int p = 1; p <= info.storeSize; ++p)
                row.initial.append(ParameterCatalogue::at(g, p).factory.value_or(0));
        }
        return out;
    }();
    return groups;
}

} // namespace

bool isValidGroup(int group) {
    return group >= kFirstGroup && group <= kGroupCount;
}

const SettingGroupInfo& settingGroup(int group) {
    Q_ASSERT(isValidGroup(group));
    return table()[static_cast<size_t>(group - 1)];
}

// Leading and trailing blanks are ignored. The first group whose code or upload code matches wins.
int groupFromCode(const QString& code) {
    const QString c = code.trimmed();
    for (const auto& g : table()) {
        if (c.compare(g.code, Qt::CaseInsensitive) == 0 ||
            c.compare(g.uploadCode, Qt::CaseInsensitive) == 0)
            return g.number;
    }
    return 0;
}

const QStringList& groupCodes() {
    static const QStringList codes = [] {
        // The empty first entry makes a group's index equal to its number.
        QStringList out{QString()};
        for (const auto& g : table())
            out.append(g.code);
        return out;
    }();
    return codes;
}

const QStringList& commandWords() {
    // The order must match CommandWord, since the enum values index this list.
    static const QStringList words{QStringLiteral("Read "),  QStringLiteral("Edit "),
                                   QStringLiteral("Save "),  QStringLiteral("Default"),
                                   QStringLiteral("Meter"),  QStringLiteral("Login "),
                                   QStringLiteral("Exit"),   QStringLiteral("Passwd "),
                                   QStringLiteral("Access"), QStringLiteral("Help")};
    return words;
}

} // namespace zvr
