/*
 * Builds the indented JSON that --format json prints for parameters, whole settings reads and
 * unit-against-file differences. Every parameter's fields come from the parameter catalogue, and
 * each value is given both as the raw integer and as a rounded display number. AllSettingsJson
 * reuses SettingsJson and adds the firmware field, and DifferencesJson places the unit's and the
 * file's values side by side for each difference.
 */
#include "cli/cli_json.h"

#include "files/settings_differences.h"
#include "settings/parameter_catalogue.h"
#include "settings/setting_groups.h"
#include "settings/settings_store.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace zvr::cli {

namespace {

QByteArray document(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

// The value in display units, as exact as the scale allows (1250 at 100 gives 12.5).
double displayNumber(const ParameterInfo& info, qint32 raw) {
    // Raw is divided by the scale and rounded to the parameter's decimals: raw 1257, scale 100,
    // decimals 1 gives 12.57, then 125.7 rounds to 126, which is 12.6.
    const double v = double(raw) / info.scale;
    const double unit = std::pow(10.0, info.decimals);
    return std::round(v * unit) / unit;
}

} // namespace

QJsonObject ParameterJson(int group, int param, qint32 raw) {
    const ParameterInfo& info = ParameterCatalogue::at(group, param);
    QJsonObject o{
        {QStringLiteral("code"), info.code()},
        {QStringLiteral("group"), ParameterCatalogue::group(group)->uploadCode.toLower()},
        {QStringLiteral("param"), param},
        {QStringLiteral("name"), info.name},
        {QStringLiteral("unit"), info.unit},
        {QStringLiteral("raw"), raw},
        {QStringLiteral("value"), displayNumber(info, raw)},
    };
    // The option key appears only when the catalogue has text for this raw value, so plain numeric
    // parameters carry no option.
    if (const QString option = info.optionText(raw); !option.isEmpty())
        o.insert(QStringLiteral("option"), option);
    return o;
}

QByteArray SettingsJson(const SettingsStore& store, const QList<std::pair<int, int>>& which) {
    QJsonArray settings;
    for (const auto& [group, param] : which)
        settings.append(ParameterJson(group, param, store.value(group, param)));
    return document({{QStringLiteral("settings"), settings}});
}

QByteArray AllSettingsJson(const SettingsStore& store, const QString& firmware) {
    QList<std::pair<int, int>> all;
    // Covers every group from kFirstGroup to kLastStoredGroup and parameters 1 to size(g) in each,
    // in that order.
    for (int g = kFirstGroup; g <= kLastStoredGroup; ++g)
        for (int p = 1; p <= SettingsStore::size(g); ++p)
            all.append({g, p});
    // The settings document is parsed back into an object so the firmware string, trimmed, can be
    // added beside the settings array.
    QJsonObject o = QJsonDocument::fromJson(SettingsJson(store, all)).object();
    o.insert(QStringLiteral("firmware"), firmware.trimmed());
    return document(o);
}

QByteArray DifferencesJson(const SettingsStore& unit, const SettingsStore& file,
                           const QList<SettingDifference>& differences) {
    QJsonArray list;
    for (const SettingDifference& d : differences) {
        const ParameterInfo& info = ParameterCatalogue::at(d.group, d.param);
        const qint32 u = unit.value(d.group, d.param);
        const qint32 f = file.value(d.group, d.param);
        list.append(QJsonObject{
            {QStringLiteral("code"), info.code()},
            {QStringLiteral("name"), info.name},
            {QStringLiteral("unit"), info.unit},
            {QStringLiteral("unit_raw"), u},
            {QStringLiteral("file_raw"), f},
            {QStringLiteral("unit_value"), displayNumber(info, u)},
            {QStringLiteral("file_value"), displayNumber(info, f)},
            {QStringLiteral("sent"), d.sent},
        });
    }
    // The count is the size of the differences list as given, and each entry also carries that
    // difference's sent flag.
    return document({{QStringLiteral("count"), int(differences.size())},
                     {QStringLiteral("differences"), list}});
}

} // namespace zvr::cli
