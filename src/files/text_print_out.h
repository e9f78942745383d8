#pragma once

#include "journal/journal_entry.h"

#include <QChar>
#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>

#include <array>

namespace zvr {

class SettingsStore;

// The three texts of the User Information form, kept until the program ends.
struct UserInfo {
    std::array<QString, 3> text; // title, serial number, comments
    bool entered = false;        // OK was pressed at least once
};

// One setting of the report: its label and its value with the unit, if any.
struct ReportSetting {
    QString label;
    QString value;
};

struct ReportSection {
    QString name;   // "System Configuration"
    QString banner; // the starred line that heads it in the text print-out
    QList<ReportSetting> settings;
};

// What the text print-out and the printed report show, built once from the store.
struct ReportContent {
    QString heading;         // "****** Veltrix-ZVR-100 Windows Software Version x.xx.xx ******"
    bool online = false;     // the link was open: the firmware line is written
    QString firmwareVersion; // the unit's embedded software version
    QString date;            // long date and long time, as the system writes them
    QString time;
    UserInfo userInfo;
    QList<ReportSection> sections;
    // The printed report's complete listing after those sections: every setting the store holds
    // (the text print-out keeps to the sections above).
    QList<ReportSection> allSettings;
    // The printed report's "Changes": the journal's entries for the unit since the program
    // connected to it, oldest first.
    QList<JournalEntry> changes;
};

// What the report is made from besides the store.
struct ReportInputs {
    UserInfo userInfo;
    bool online = false; // the link is open (the unit was identified first)
    QString firmwareVersion;
    QDateTime when = QDateTime::currentDateTime();
    QLocale locale = QLocale::system(); // for the long date and time
    QChar decimalSeparator = QLatin1Char('.');
};

ReportContent BuildReport(const SettingsStore& store, const ReportInputs& inputs);

// The text print-out, every line ended by CR LF.
QString TextPrintOut(const ReportContent& report);

// The closing lines of the two reports.
extern const QString kTextPrintOutEnd;
extern const QString kPrintedReportEnd;
// "==========User Specified Information==========".
QString UserInfoHeading();
// "Label", blanks up to column 45, then the value.
QString SettingLine(const ReportSetting& setting);

} // namespace zvr
