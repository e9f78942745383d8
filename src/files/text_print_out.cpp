#include "files/text_print_out.h"

#include "app/program_version.h"
#include "common/number_format.h"
#include "settings/settings_store.h"

#include <QStringList>

#include <functional>

namespace zvr {

const QString kTextPrintOutEnd =
    QStringLiteral("================ All settings were saved =================");
const QString kPrintedReportEnd =
    QStringLiteral("================== All settings were printed ===================");

namespace {

const QString kLineEnd = QStringLiteral("\r\n");
// Values start in this column, whatever the label's length.
constexpr int kValueColumn = 45;
// The firmware version line starts at print position 14: 13 blanks ahead of it.
constexpr int kFirmwareIndent = 13;
// The time follows the date in the next print zone (zones are 14 characters wide).
constexpr int kPrintZone = 14;

// One row of a section: label, how its value is made, unit.
struct Row {
    const char* label;
    std::function<QString(const SettingsStore&, QChar)> value;
    const char* unit = "";
};

// The store value divided, in the general number format.
std::function<QString(const SettingsStore&, QChar)> divided(int group, int param, int by) {
    return [=](const SettingsStore& s, QChar sep) {
        return FormatGeneral(double(s.value(group, param)) / by, sep);
    };
}

// One text when the store value equals `when`, another otherwise.
std::function<QString(const SettingsStore&, QChar)> choice(int group, int param, qint32 when,
                                                           const char* yes, const char* no) {
    return [=](const SettingsStore& s, QChar) {
        return QString::fromLatin1(s.value(group, param) == when ? yes : no);
    };
}

std::function<QString(const SettingsStore&, QChar)> fixed(const char* text) {
    return [=](const SettingsStore&, QChar) { return QString::fromLatin1(text); };
}

struct Section {
    const char* name;
    const char* banner;
    QList<Row> rows;
};

const QList<Section>& sections() {
    static const QList<Section> table = {
        {"System Configuration",
         "******************* System Configuration *******************",
         {
             {"Control Mode:", choice(GroupSys, 5, 1, "MANUEL", "AVR (Auto)")},
             {"Operating Status:",
              [](const SettingsStore& s, QChar) {
                  switch (s.value(GroupSys, 6)) {
                  case 2:
                      return QStringLiteral("VAR");
                  case 1:
                      return QStringLiteral("PF");
                  default:
                      return QStringLiteral("Droop (VAR/PF Off)");
                  }
              }},
             {"Voltage Matching:", choice(GroupSys, 9, 1, "On", "Off")},
             {"Sensing Voltage Type:", choice(GroupCnf, 2, 1, "Three Phase", "Single Phase")},
             {"Generator Frequency:", choice(GroupCnf, 5, 1, "50 Hz", "60 Hz")},
             {"Regulator Sensing Voltage:", divided(GroupCnf, 11, 10), " V"},
             {"Regulator Sensing Current:", divided(GroupCnf, 10, 1), " A"},
             {"Generator PT Ratio:", divided(GroupCnf, 14, 100)},
             {"Generator CT Ratio:", divided(GroupCnf, 15, 1)},
             {"Bus PT Ratio:", divided(GroupCnf, 17, 100)},
             // The System configuration screen's field-type option shows cnf 3.
             {"Field Type (Main or Exciter)", choice(GroupCnf, 3, 1, "Main", "Exciter")},
         }},
        {"Setting Adjustments",
         "******************** Setting Adjustments *******************",
         {
             {"AVR Setpoint:", divided(GroupSet, 2, 10), " V"},
             {"AVR Minimum Setpoint:", divided(GroupSet, 3, 1), " V"},
             {"AVR Maximum Setpoint:", divided(GroupSet, 4, 1), " V"},
             {"Fine Voltage Adjustment Band:", divided(GroupReg, 12, 100), "%"},
             {"Droop Setting:", divided(GroupCnt, 10, 100), "%"},
             {"Manuel Setpoint:", divided(GroupSet, 6, 100), "%"},
             {"VAR Setpoint:", divided(GroupSet, 10, 10), "%"},
             {"Maximum Underexcited Setpoint:", fixed("-100"), "%"},
             {"Maximum Overexcited Setpoint:", fixed("100"), "%"},
             {"PF Setpoint:", divided(GroupSet, 14, 1000)},
             {"Maximum Leading PF Setpoint:",
              [](const SettingsStore&, QChar sep) { return QStringLiteral("-0") + sep + u'6'; }},
             {"Maximum Lagging PF Setpoint:",
              [](const SettingsStore&, QChar sep) { return QStringLiteral("0") + sep + u'6'; }},
             {"Generator Voltage Soft Start Time:", divided(GroupCnt, 3, 100), " sec"},
             {"Voltage Matching Speed:", divided(GroupCnt, 8, 100), " sec"},
             {"Underfrequency Setting - Corner Frequency:", divided(GroupCnt, 4, 100), " Hz"},
             {"Underfrequency Setting - Slope:", divided(GroupCnt, 5, 100), " V/Hz"},
         }},
        {"Control Gains",
         "*********************** Control Gains **********************",
         {
             {"Stability Range:", divided(GroupReg, 11, 100)},
             {"AVR - Proportional Gain KP:", divided(GroupReg, 4, 100)},
             {"AVR - Integral Gain KI:", divided(GroupReg, 5, 100)},
             {"AVR - Derivative Gain KD:", divided(GroupReg, 6, 100)},
             {"AVR - Gain TD:", divided(GroupReg, 7, 100)},
             {"AVR - Loop Gain Kg:", divided(GroupReg, 8, 100)},
             {"PF - Integral Gain KI:", divided(GroupVpf, 8, 100)},
             {"VAR - Integral Gain KI:", divided(GroupVpf, 6, 100)},
             {"VAR - Loop Gain Kg:", divided(GroupVpf, 7, 100)},
             {"PF - Loop Gain Kg:", divided(GroupVpf, 9, 100)},
         }},
        {"Protection Settings",
         "******************** Protection Settings *******************",
         {
             {"Loss of Sensing Voltage Option:",
              choice(GroupPrt, 4, 0, "Shutdown Regulator", "Transfer To FCR")},
             {"Loss of Sensing Time Delay:", divided(GroupPrt, 16, 10), " sec"},
             {"Loss of Sensing Hardware Shutdown:",
              [](const SettingsStore& s, QChar) {
                  const bool on = s.value(GroupPrt, 10) == 1 && s.value(GroupPrt, 4) == 0;
                  return on ? QStringLiteral("Enabled") : QStringLiteral("Disabled");
              }},
             {"Generator Overvoltage Level:", divided(GroupPrt, 12, 1), "%"},
             {"Generator Overvoltage:", choice(GroupPrt, 9, 1, "Enabled", "Disabled")},
         }},
    };
    return table;
}

} // namespace

QString UserInfoHeading() {
    return QString(10, u'=') + QStringLiteral("User Specified Information") + QString(10, u'=');
}

QString SettingLine(const ReportSetting& setting) {
    return setting.label.leftJustified(kValueColumn) + setting.value;
}

ReportContent BuildReport(const SettingsStore& store, const ReportInputs& inputs) {
    ReportContent report;
    report.heading = QStringLiteral("****** Veltrix-ZVR-100 Windows Software Version ") +
                     ShortProgramVersion() + QStringLiteral(" ******");
    report.online = inputs.online;
    report.firmwareVersion = inputs.firmwareVersion;
    report.date = inputs.locale.toString(inputs.when.date(), QLocale::LongFormat);
    // Through the date and time, so the long format's zone is the moment's own.
    report.time =
        inputs.locale.toString(inputs.when, inputs.locale.timeFormat(QLocale::LongFormat));
    report.userInfo = inputs.userInfo;
    for (const Section& section : sections()) {
        ReportSection out{
            QString::fromLatin1(section.name), QString::fromLatin1(section.banner), {}};
        for (const Row& row : section.rows)
            out.settings.append(
                {QString::fromLatin1(row.label),
                 row.value(store, inputs.decimalSeparator) + QString::fromLatin1(row.unit)});
        report.sections.append(out);
    }
    return report;
}

QString TextPrintOut(const ReportContent& report) {
    QStringList lines;
    lines << report.heading;
    lines << (!report.online ? QString()
                             : QString(kFirmwareIndent, u' ') +
                                   QStringLiteral("ZVR-100 Embedded Software Version: ") +
                                   report.firmwareVersion);
    QString dateLine = QStringLiteral("Date: ") + report.date;
    dateLine = dateLine.leftJustified((dateLine.size() / kPrintZone + 1) * kPrintZone);
    lines << dateLine + QStringLiteral("Time: ") + report.time;
    lines << UserInfoHeading();
    for (const QString& text : report.userInfo.text)
        lines << text;
    for (const ReportSection& section : report.sections) {
        lines << QString() << section.banner;
        for (const ReportSetting& setting : section.settings)
            lines << SettingLine(setting);
    }
    lines << QString() << kTextPrintOutEnd;
    return lines.join(kLineEnd) + kLineEnd;
}

} // namespace zvr
