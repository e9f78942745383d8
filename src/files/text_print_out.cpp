/*
 * Builds the settings report from the store and writes it out as CR LF text. BuildReport copies
 * the inputs into a ReportContent and walks a fixed table of sections, where each row pairs a
 * label with a function that turns store values into text, followed by a unit. TextPrintOut then
 * lays that content out in order: the heading, the firmware line or a blank line, date and time,
 * the user information, each section under its banner, and the closing line. SettingLine and
 * UserInfoHeading are declared in the header so the same layout can be used outside this file.
 */
#include "files/text_print_out.h"

#include "common/number_format.h"
#include "common/program_version.h"
#include "files/report_settings.h"
#include "settings/parameter_catalogue.h"
#include "settings/settings_store.h"

#include <QStringList>

#include <functional>

namespace zvr {

// Both closing lines sit outside the anonymous namespace so the header's extern declarations link
// to them; TextPrintOut writes only the first.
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
    // Called with the store and the decimal separator each time a report is built, so values
    // always come from the store's current contents.
    std::function<QString(const SettingsStore&, QChar)> value;
    // Appended straight after the value, so a unit that needs a blank carries it itself (" V"
    // against "%").
    const char* unit = "";
};

// The store value in display units (divided by the parameter's scale), in the general number
// format.
std::function<QString(const SettingsStore&, QChar)> scaled(int group, int param) {
    // The scale is looked up once, when the row is built (the table is static, so on the first
    // report), and captured by value. The division is done in double, so a stored 2400 with scale
    // 10 gives 240 before formatting.
    const int by = ParameterCatalogue::at(group, param).scale;
    return [=](const SettingsStore& s, QChar sep) {
        return FormatGeneral(double(s.value(group, param)) / by, sep);
    };
}

// One text when the store value equals `when`, another otherwise.
std::function<QString(const SettingsStore&, QChar)> choice(int group, int param, qint32 when,
                                                           const char* yes, const char* no) {
    // Ignores the separator. Any value other than `when`, including an unexpected one, gives the
    // `no` text.
    return [=](const SettingsStore& s, QChar) {
        return QString::fromLatin1(s.value(group, param) == when ? yes : no);
    };
}

std::function<QString(const SettingsStore&, QChar)> fixed(const char* text) {
    // Used for rows whose value is not read from the store at all.
    return [=](const SettingsStore&, QChar) { return QString::fromLatin1(text); };
}

struct Section {
    const char* name;
    const char* banner;
    QList<Row> rows;
};

// Built on the first call and kept for the program's life; the order of sections and rows here is
// the order they appear in the report.
const QList<Section>& sections() {
    static const QList<Section> table = {
        {"System Configuration",
         "******************* System Configuration *******************",
         {
             {"Control Mode:", choice(GroupSys, 5, 1, "MANUEL", "AVR (Auto)")},
             {"Operating Status:",
              [](const SettingsStore& s, QChar) {
                  // Only 1 and 2 have their own texts; every other value, 0 included, prints the
                  // droop text.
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
             {"Regulator Sensing Voltage:", scaled(GroupCnf, 11), " V"},
             {"Regulator Sensing Current:", scaled(GroupCnf, 10), " A"},
             {"Generator PT Ratio:", scaled(GroupCnf, 14)},
             {"Generator CT Ratio:", scaled(GroupCnf, 15)},
             {"Bus PT Ratio:", scaled(GroupCnf, 17)},
             // The System configuration screen's field-type option shows cnf 3.
             {"Field Type (Main or Exciter)", choice(GroupCnf, 3, 1, "Main", "Exciter")},
         }},
        {"Setting Adjustments",
         "******************** Setting Adjustments *******************",
         {
             {"AVR Setpoint:", scaled(GroupSet, 2), " V"},
             {"AVR Minimum Setpoint:", scaled(GroupSet, 3), " V"},
             {"AVR Maximum Setpoint:", scaled(GroupSet, 4), " V"},
             {"Fine Voltage Adjustment Band:", scaled(GroupReg, 12), "%"},
             {"Droop Setting:", scaled(GroupCnt, 10), "%"},
             {"Manuel Setpoint:", scaled(GroupSet, 6), "%"},
             {"VAR Setpoint:", scaled(GroupSet, 10), "%"},
             {"Maximum Underexcited Setpoint:", fixed("-100"), "%"},
             {"Maximum Overexcited Setpoint:", fixed("100"), "%"},
             {"PF Setpoint:", scaled(GroupSet, 14)},
             {"Maximum Leading PF Setpoint:",
              [](const SettingsStore&, QChar sep) { return QStringLiteral("-0") + sep + u'6'; }},
             {"Maximum Lagging PF Setpoint:",
              [](const SettingsStore&, QChar sep) { return QStringLiteral("0") + sep + u'6'; }},
             {"Generator Voltage Soft Start Time:", scaled(GroupCnt, 3), " sec"},
             {"Voltage Matching Speed:", scaled(GroupCnt, 8), " sec"},
             {"Underfrequency Setting - Corner Frequency:", scaled(GroupCnt, 4), " Hz"},
             {"Underfrequency Setting - Slope:", scaled(GroupCnt, 5), " V/Hz"},
         }},
        {"Control Gains",
         "*********************** Control Gains **********************",
         {
             {"Stability Range:", scaled(GroupReg, 11)},
             {"AVR - Proportional Gain KP:", scaled(GroupReg, 4)},
             {"AVR - Integral Gain KI:", scaled(GroupReg, 5)},
             {"AVR - Derivative Gain KD:", scaled(GroupReg, 6)},
             {"AVR - Gain TD:", scaled(GroupReg, 7)},
             {"AVR - Loop Gain Kg:", scaled(GroupReg, 8)},
             {"PF - Integral Gain KI:", scaled(GroupVpf, 8)},
             {"VAR - Integral Gain KI:", scaled(GroupVpf, 6)},
             {"VAR - Loop Gain Kg:", scaled(GroupVpf, 7)},
             {"PF - Loop Gain Kg:", scaled(GroupVpf, 9)},
         }},
        {"Protection Settings",
         "******************** Protection Settings *******************",
         {
             {"Loss of Sensing Voltage Option:",
              choice(GroupPrt, 4, 0, "Shutdown Regulator", "Transfer To FCR")},
             {"Loss of Sensing Time Delay:", scaled(GroupPrt, 16), " sec"},
             {"Loss of Sensing Hardware Shutdown:",
              [](const SettingsStore& s, QChar) {
                  // Enabled only when prt 10 is 1 and prt 4 is 0, which is when the option row
                  // above says "Shutdown Regulator". With transfer to FCR this prints Disabled
                  // whatever prt 10 holds.
                  const bool on = s.value(GroupPrt, 10) == 1 && s.value(GroupPrt, 4) == 0;
                  return on ? QStringLiteral("Enabled") : QStringLiteral("Disabled");
              }},
             {"Generator Overvoltage Level:", scaled(GroupPrt, 12), "%"},
             {"Generator Overvoltage:", choice(GroupPrt, 9, 1, "Enabled", "Disabled")},
         }},
    };
    return table;
}

} // namespace

QString UserInfoHeading() {
    // Ten equals signs on each side of the heading text, with no blanks between.
    return QString(10, u'=') + QStringLiteral("User Specified Information") + QString(10, u'=');
}

QString SettingLine(const ReportSetting& setting) {
    // leftJustified pads with blanks but does not cut, so a label of 45 characters or more runs
    // straight into its value with no blank between them.
    return setting.label.leftJustified(kValueColumn) + setting.value;
}

ReportContent BuildReport(const SettingsStore& store, const ReportInputs& inputs) {
    ReportContent report;
    report.heading = QStringLiteral("****** Veltrix-ZVR-100 Windows Software Version ") +
                     ShortProgramVersion() + QStringLiteral(" ******");
    report.online = inputs.online;
    report.firmwareVersion = inputs.firmwareVersion;
    // The date follows the locale's long date format; the locale is the caller's choice and is the
    // system one by default.
    report.date = inputs.locale.toString(inputs.when.date(), QLocale::LongFormat);
    // Through the date and time, so the long format's zone is the moment's own.
    report.time =
        inputs.locale.toString(inputs.when, inputs.locale.timeFormat(QLocale::LongFormat));
    report.userInfo = inputs.userInfo;
    // Every row's value is computed here, once, so the returned content no longer depends on the
    // store.
    for (const Section& section : sections()) {
        ReportSection out{
            QString::fromLatin1(section.name), QString::fromLatin1(section.banner), {}};
        for (const Row& row : section.rows)
            out.settings.append(
                {QString::fromLatin1(row.label),
                 row.value(store, inputs.decimalSeparator) + QString::fromLatin1(row.unit)});
        report.sections.append(out);
    }
    // allSettings covers the whole store; changes is not filled by this function and stays empty.
    report.allSettings = AllSettingsSections(store, inputs.decimalSeparator);
    return report;
}

QString TextPrintOut(const ReportContent& report) {
    QStringList lines;
    lines << report.heading;
    // Offline, an empty line is written in this place instead, so the date line is always the
    // third line.
    lines << (!report.online ? QString()
                             : QString(kFirmwareIndent, u' ') +
                                   QStringLiteral("ZVR-100 Embedded Software Version: ") +
                                   report.firmwareVersion);
    QString dateLine = QStringLiteral("Date: ") + report.date;
    // Pads to the next multiple of 14 that is strictly greater than the length: a 20-character
    // line becomes 28, and a 28-character line becomes 42. "Time: " therefore always has at least
    // one blank before it.
    dateLine = dateLine.leftJustified((dateLine.size() / kPrintZone + 1) * kPrintZone);
    lines << dateLine + QStringLiteral("Time: ") + report.time;
    lines << UserInfoHeading();
    for (const QString& text : report.userInfo.text)
        lines << text;
    for (const ReportSection& section : report.sections) {
        // An empty line comes before each section's banner.
        lines << QString() << section.banner;
        for (const ReportSetting& setting : section.settings)
            lines << SettingLine(setting);
    }
    lines << QString() << kTextPrintOutEnd;
    // join puts CR LF only between lines, so one more is added to end the closing line as well.
    return lines.join(kLineEnd) + kLineEnd;
}

} // namespace zvr
