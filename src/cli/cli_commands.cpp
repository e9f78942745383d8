#include "cli/cli_commands.h"

#include "cli/cli_file_commands.h"
#include "cli/cli_json.h"
#include "cli/cli_meter_command.h"
#include "cli/cli_session.h"
#include "cli/terminal_io.h"
#include "common/number_format.h"
#include "common/numeric_picture.h"
#include "pid/pid_gains.h"
#include "pid/step_identification.h"
#include "screens/step_test_samples.h"
#include "settings/settings_store.h"
#include "settings/settings_transfer.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

#include <functional>
#include <map>

namespace zvr::cli {

namespace {

// One line of the command's result on standard output; a failed write (a full disk, a closed
// pipe) fails the run.
bool printLine(CliSession& s, const QString& text) {
    if (WriteStdout((text + QLatin1Char('\n')).toUtf8()))
        return true;
    s.outcome().fail(ExitOutput, QStringLiteral("standard output could not be written"));
    return false;
}

// get GROUP PARAM [...]: one ReadSetting each, in one logon; the values the unit reports,
// printed only once all of them are read.
void getSetting(CliSession& s) {
    const CliRequest& r = s.request();
    if (!s.logOn(false))
        return;
    Program& p = s.program();
    QStringList lines;
    QList<std::pair<int, int>> asked;
    for (const CliRequest::Setting& one : r.settings) {
        const bool read = p.transfer.ReadSetting(one.group, one.param);
        const QString command = SettingsTransfer::ReadCommand(one.group, one.param);
        // A reply without this read's own value leaves the store as it was: nothing to print.
        if (!read) {
            const QString& reply = p.linkState.ReplyBuffer;
            if (p.linkState.TimeoutCount > 0)
                s.outcome().fail(ExitLinkFailure, QStringLiteral("no answer to '%1'").arg(command));
            else if (reply.contains(QLatin1Char('?')) || reply.isEmpty())
                s.outcome().fail(ExitRefused, QStringLiteral("the unit refused '%1'").arg(command));
            else
                s.outcome().fail(
                    ExitRefused,
                    QStringLiteral("the unit's reply to '%1' held no value").arg(command));
            return;
        }
        lines << QString::number(p.store.value(one.group, one.param));
        asked.append({one.group, one.param});
    }
    if (r.json()) {
        if (!WriteStdout(SettingsJson(p.store, asked)))
            s.outcome().fail(ExitOutput, QStringLiteral("standard output could not be written"));
        return;
    }
    printLine(s, lines.join(QLatin1Char('\n')));
}

// set GROUP PARAM VALUE [...]: one EditSetting each, in order; the value the unit reports back
// for each as it is taken. The first that is not taken ends the run.
void setSetting(CliSession& s) {
    const CliRequest& r = s.request();
    if (!s.logOn(false))
        return;
    Program& p = s.program();
    for (const CliRequest::Setting& one : r.settings) {
        // A PT ratio edit also writes the sensing ratio, which is worked out from both ratios in
        // the store: they must be the unit's before the edit, not the program's defaults.
        if (one.group == GroupCnf && (one.param == 14 || one.param == 17)) {
            for (int ratio : {14, 17}) {
                if (!p.transfer.ReadSetting(GroupCnf, ratio)) {
                    s.outcome().fail(ExitLinkFailure,
                                     QStringLiteral("could not read '%1' before the edit")
                                         .arg(SettingsTransfer::ReadCommand(GroupCnf, ratio)));
                    return;
                }
            }
        }
        const bool taken = p.transfer.EditSetting(one.group, one.param, one.value);
        const QString command = SettingsTransfer::EditCommand(one.group, one.param, one.value);
        if (!taken) {
            if (p.linkState.TimeoutCount > 0 || !p.linkState.isCommOpen())
                s.outcome().fail(ExitLinkFailure, QStringLiteral("no answer to '%1'").arg(command));
            else
                s.outcome().fail(ExitRefused, QStringLiteral("the unit refused '%1'").arg(command));
            return;
        }
        if (!printLine(s, QString::number(p.store.value(one.group, one.param))))
            return;
    }
}

// save: "Save all", as the EEPROM button does.
void saveSettings(CliSession& s) {
    if (!s.logOn(false))
        return;
    s.program().transfer.SaveAllSettings();
    if (s.outcome().ok())
        s.prompts().clearProgressLine();
}

// pid: the PID window's computation for the time constants given.
void pidGains(CliSession& s) {
    const CliRequest& r = s.request();
    Program& p = s.program();
    FieldType field = FieldTypeFromCode(p.store.value(GroupCnf, kFieldTypeParam));
    if (!r.field.isEmpty()) {
        field = r.field == QLatin1String("main") ? FieldType::Main : FieldType::Exciter;
    } else if (r.needsUnit()) {
        // The window takes the field type from the store; here it is the unit's own.
        if (!s.logOn(false))
            return;
        if (!p.transfer.ReadSetting(GroupCnf, kFieldTypeParam)) {
            s.outcome().fail(ExitLinkFailure,
                             QStringLiteral("could not read the field type ('%1')")
                                 .arg(SettingsTransfer::ReadCommand(GroupCnf, kFieldTypeParam)));
            return;
        }
        field = FieldTypeFromCode(p.store.value(GroupCnf, kFieldTypeParam));
    }

    // Numbers for scripts: always a decimal point.
    const QChar point = QLatin1Char('.');
    const PidDesign d = DesignPidGains(r.tdo, r.texc.value_or(0.0), field, point);
    if (!d.ok) {
        p.prompts.messageBox(kNoTimeConstants, kPidSettingsTitle, MsgIcon::Information);
        s.outcome().fail(ExitUsage, QStringLiteral("no gains for T'do %1 s").arg(r.tdo));
        return;
    }
    const QString time = QStringLiteral("0.00");
    printLine(
        s, QStringLiteral("Field: %1")
               .arg(field == FieldType::Main ? QStringLiteral("main") : QStringLiteral("exciter")));
    printLine(s, QStringLiteral("T'do: %1").arg(FormatPicture(r.tdo, time, point)));
    printLine(s, QStringLiteral("Texc: %1")
                     .arg(FormatPicture(field == FieldType::Main ? 0.0 : d.texc, time, point)));
    printLine(s, QStringLiteral("KP: %1").arg(d.kpText.trimmed()));
    printLine(s, QStringLiteral("KI: %1").arg(d.kiText.trimmed()));
    printLine(s, QStringLiteral("KD: %1").arg(d.kdText.trimmed()));
    printLine(s, QStringLiteral("Kg: %1").arg(d.kgText.trimmed()));
}

// identify: the Identify button's fit on an exported step.
void identifyStep(CliSession& s) {
    const CliRequest& r = s.request();
    QFile file(r.file);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        s.outcome().fail(ExitUsage, QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(r.file),
                                                                 file.errorString()));
        return;
    }
    QString error;
    const std::optional<StepTestRecord> record =
        StepRecordFromCsv(QString::fromUtf8(file.readAll()), &error);
    if (!record) {
        s.outcome().fail(ExitUsage,
                         QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(r.file), error));
        return;
    }
    const FieldType field =
        r.field == QLatin1String("exciter") ? FieldType::Exciter : FieldType::Main;
    const UnitAvrGains unit{
        {r.gains.value(0), r.gains.value(1), r.gains.value(2), r.gains.value(3)},
        r.gains.value(4, 0.0)};
    const StepIdentification id = IdentifyFromStep(*record, unit, field);
    if (!id.ok()) {
        s.outcome().fail(ExitRefused, id.message);
        return;
    }
    const QChar point = QLatin1Char('.');
    const QString time = QStringLiteral("0.00");
    const auto value = [&](const IdentifiedValue& v) {
        return QStringLiteral("%1 (%2 to %3) s")
            .arg(FormatPicture(v.value, time, point), FormatPicture(v.low, time, point),
                 FormatPicture(v.high, time, point));
    };
    printLine(
        s, QStringLiteral("Field: %1")
               .arg(field == FieldType::Main ? QStringLiteral("main") : QStringLiteral("exciter")));
    printLine(s, QStringLiteral("T'do: %1").arg(value(id.tdo)));
    if (field == FieldType::Exciter)
        printLine(s, QStringLiteral("Texc: %1").arg(value(id.texc)));
    printLine(s, QStringLiteral("Residual: %1 % of the step")
                     .arg(FormatPicture(id.residualPercent, QStringLiteral("0.0"), point)));
}

} // namespace

void RunCommand(CliSession& session) {
    static const std::map<QString, std::function<void(CliSession&)>> run = {
        {QStringLiteral("read"), ReadSettingsFile},
        {QStringLiteral("write"), WriteSettingsFile},
        {QStringLiteral("diff"), DiffSettingsFile},
        {QStringLiteral("report"), WriteReport},
        {QStringLiteral("restore"), RestoreBackupFile},
        {QStringLiteral("get"), getSetting},
        {QStringLiteral("set"), setSetting},
        {QStringLiteral("save"), saveSettings},
        {QStringLiteral("pid"), pidGains},
        {QStringLiteral("meter"), PollMeteringRows},
        {QStringLiteral("identify"), identifyStep},
    };
    const auto it = run.find(session.request().command);
    if (it == run.end())
        return;
    if (session.request().needsUnit() && !session.prepareUnit())
        return;
    it->second(session);
}

} // namespace zvr::cli
