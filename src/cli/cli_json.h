#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>

namespace zvr {
class SettingsStore;
struct SettingDifference;
} // namespace zvr

namespace zvr::cli {

// Machine-readable output (--format json). Every parameter is named as the parameter catalogue
// names it: its code ("cnf 11"), group and number, name, unit, the unit's raw integer and the
// value in display units (and the option's text for an option parameter).

// One parameter and its raw value.
QJsonObject ParameterJson(int group, int param, qint32 raw);
// {"settings": [...]} for the parameters given, values from the store.
QByteArray SettingsJson(const SettingsStore& store, const QList<std::pair<int, int>>& which);
// Every stored parameter of groups 1..8, as read.
QByteArray AllSettingsJson(const SettingsStore& store, const QString& firmware);
// {"count": n, "differences": [...]} between the unit and a file.
QByteArray DifferencesJson(const SettingsStore& unit, const SettingsStore& file,
                           const QList<SettingDifference>& differences);

} // namespace zvr::cli
