/*
 * Lists every stored setting of the unit as report sections for the commissioning record. Each
 * screen in kScreens comes first, with its entry fields in screen order followed by its group's
 * option settings. Then come the System group's option settings as "Operation and Status", then
 * one section per stored group for whatever is still unlisted. The shown set keeps each catalogue
 * entry to one appearance, in the first section that reaches it.
 */
#include "files/report_settings.h"

#include "common/number_format.h"
#include "settings/field_table.h"
#include "settings/parameter_catalogue.h"
#include "settings/setting_groups.h"
#include "settings/settings_store.h"

#include <QSet>

namespace zvr {

namespace {

struct ScreenPart {
    int screen; // CurrentScreen number of the entry fields
    const char* name;
    int optionGroup; // the group whose option settings the screen sets (0: none)
};

// The sections come out in the order of this table.
constexpr ScreenPart kScreens[] = {
    {0, "System Configuration", GroupCnf},
    {1, "Setting Adjustments", 0},
    {2, "Control Gains", 0},
    {4, "Protection", GroupPrt},
};

// An option shows its text with the raw value, e.g. "text (2)", or only the number when the raw
// value has no text. A number is divided by its scale before formatting, e.g. raw 3456 with scale
// 100 gives 34.56, printed with the given separator and the unit after a space.
QString valueText(const ParameterInfo& info, qint32 raw, QChar sep) {
    if (info.isOption()) {
        const QString option = info.optionText(raw);
        return option.isEmpty() ? QString::number(raw)
                                : QStringLiteral("%1 (%2)").arg(option).arg(raw);
    }
    const QString number = FormatGeneral(double(raw) / info.scale, sep);
    return info.unit.isEmpty() ? number : number + QLatin1Char(' ') + info.unit;
}

ReportSetting settingRow(const QString& label, const ParameterInfo& info,
                         const SettingsStore& store, QChar sep) {
    // The row's label is the given label followed by the parameter's code in square brackets.
    return {QStringLiteral("%1 [%2]").arg(label, info.code()),
            valueText(info, store.value(info.group, info.param), sep)};
}

} // namespace

QList<ReportSection> AllSettingsSections(const SettingsStore& store, QChar decimalSeparator) {
    QList<ReportSection> sections;
    QSet<const ParameterInfo*> shown;
    // A parameter the store does not contain is skipped. Pointer identity marks an entry as shown,
    // so one catalogue entry reached through a field and again through its group is listed once.
    const auto add = [&](ReportSection& section, const QString& label, const ParameterInfo& info) {
        if (!SettingsStore::contains(info.group, info.param) || shown.contains(&info))
            return;
        shown.insert(&info);
        section.settings.append(settingRow(label, info, store, decimalSeparator));
    };

    for (const ScreenPart& part : kScreens) {
        // Screen sections are appended even when empty; only the "Other" sections below are
        // dropped when empty.
        ReportSection section{
            QStringLiteral("All Settings: %1").arg(QLatin1String(part.name)), {}, {}};
        // Field indexes 0 to 15 are tried on each screen, and indexes with no field are skipped.
        for (int index = 0; index < 16; ++index) {
            const FieldInfo* field = fieldOnScreen(part.screen, index);
            if (!field)
                continue;
            // The read-only sensing current has no stored parameter of its own in the field.
            const ParameterInfo* info = field->isStored()
                                            ? ParameterCatalogue::find(field->group, field->param)
                                            : ParameterCatalogue::ofField(field->fieldNumber);
            if (info)
                add(section, field->name, *info);
        }
        // An optionGroup of 0 means the screen sets no option settings.
        if (part.optionGroup != 0)
            for (const ParameterInfo* info : ParameterCatalogue::ofGroup(part.optionGroup))
                if (info->isOption())
                    add(section, info->name, *info);
        sections.append(section);
    }

    ReportSection operation{QStringLiteral("All Settings: Operation and Status"), {}, {}};
    // Only the option settings of GroupSys are listed here; the rest of that group falls to its
    // "Other" section.
    for (const ParameterInfo* info : ParameterCatalogue::ofGroup(GroupSys))
        if (info->isOption())
            add(operation, info->name, *info);
    sections.append(operation);

    // Everything else the unit holds, group by group, by the catalogue's names.
    for (int g = kFirstGroup; g <= kLastStoredGroup; ++g) {
        ReportSection rest{QStringLiteral("All Settings: Other %1 Parameters")
                               .arg(ParameterCatalogue::group(g)->code),
                           {},
                           {}};
        for (const ParameterInfo* info : ParameterCatalogue::ofGroup(g))
            add(rest, info->name, *info);
        // A group whose parameters were all listed earlier, or not contained in the store, adds no
        // section.
        if (!rest.settings.isEmpty())
            sections.append(rest);
    }
    return sections;
}

} // namespace zvr
