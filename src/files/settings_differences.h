#pragma once

#include <QChar>
#include <QList>
#include <QString>

namespace zvr {

class SettingsStore;

// One parameter whose value in a loaded settings file differs from the unit's.
struct SettingDifference {
    int group = 0; // SettingGroup 1..8
    int param = 0;
    int screen = -1; // the screen whose field shows it, -1 when none does
    QString label;   // that field's label on its screen, empty when none
    // Both values in display units (the parameter's scale, the person's decimal separator).
    QString unitValue;
    QString fileValue;
    // Whether sending the file writes it (some parameters always stay as the unit has them).
    bool sent = false;
    QString name; // the parameter's name ("Field type")
};

// Every parameter of groups 1..8 whose value differs between the two stores, in group and
// parameter order.
QList<SettingDifference> CompareSettings(const SettingsStore& unit, const SettingsStore& file,
                                         QChar decimalSeparator = QLatin1Char('.'));

} // namespace zvr
