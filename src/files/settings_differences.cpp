/*
 * Compares two settings stores parameter by parameter over the stored groups and lists each
 * parameter whose raw integer differs. Each entry carries its name, the screen field that shows it
 * and both values scaled for display. The parameter catalogue gives the name and scale, and a scan
 * of the field table finds the screen field.
 */
#include "files/settings_differences.h"

#include "common/number_format.h"
#include "settings/field_table.h"
#include "settings/parameter_catalogue.h"
#include "settings/setting_groups.h"
#include "settings/settings_store.h"
#include "settings/settings_transfer.h"

namespace zvr {

namespace {

// The on-screen field that shows the parameter, if any.
const FieldInfo* screenField(int group, int param) {
    // Returns the first matching on-screen field, so a parameter with several fields gets the
    // first one in the table's order.
    for (const FieldInfo& field : fieldTable())
        if (field.isOnScreen() && field.group == group && field.param == param)
            return &field;
    return nullptr;
}

} // namespace

QList<SettingDifference> CompareSettings(const SettingsStore& unit, const SettingsStore& file,
                                         QChar decimalSeparator) {
    QList<SettingDifference> out;
    for (int group = kFirstGroup; group <= kLastStoredGroup; ++group) {
        for (int param = 1; param <= SettingsStore::size(group); ++param) {
            const qint32 before = unit.value(group, param);
            const qint32 after = file.value(group, param);
            // The comparison uses the raw stored integers, before any scaling.
            if (before == after)
                continue;
            SettingDifference d;
            d.group = group;
            d.param = param;
            d.sent = SettingsTransfer::SentWithSettingsFile(group, param);
            const FieldInfo* field = screenField(group, param);
            const ParameterInfo& info = ParameterCatalogue::at(group, param);
            const int scale = info.scale;
            d.name = info.name;
            // With no field, screen stays -1 and label stays empty, as the struct's defaults give.
            if (field) {
                d.screen = field->screen;
                d.label = field->label;
            }
            // Example: a stored 1500 with scale 100 is divided to 15.0 and then formatted with the
            // given separator.
            d.unitValue = FormatGeneral(double(before) / scale, decimalSeparator);
            d.fileValue = FormatGeneral(double(after) / scale, decimalSeparator);
            out.append(d);
        }
    }
    return out;
}

} // namespace zvr
