#include "cli/cli_commands.h"

#include "cli/cli_file_commands.h"
#include "cli/cli_history_command.h"
#include "cli/cli_json.h"
#include "cli/cli_meter_command.h"
#include "cli/cli_operations.h"
#include "cli/cli_session.h"
#include "cli/terminal_io.h"
#include "common/number_format.h"
#include "common/numeric_picture.h"
#include "pid/pid_gains.h"
#include "pid/step_identification.h"
#include "screens/metering_decode.h"
#include "screens/metering_operations.h"
#include "screens/step_test_samples.h"
#include "settings/parameter_catalogue.h"
#include "settings/setting_groups.h"
#include "settings/settings_store.h"
#include "settings/settings_transfer.h"
#include "settings/unit_vocabulary.h"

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

// get GROUP PARAM [...]: one read each, in one logon; the values the unit reports, printed only
// once all of them are read.
void getSetting(CliSession& s) {
    const CliRequest& r = s.request();
    if (!s.logOn(false))
        return;
    Program& p = s.program();
    QStringList lines;
    QList<std::pair<int, int>> asked;
    for (const CliRequest::Setting& one : r.settings) {
        // A reply without this read's own value leaves the store as it was: nothing to print.
        if (const UnitReply read = p.transfer.Read(one.group, one.param); !read.done()) {
            s.outcome().fail(read);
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

// set's check of every pair before anything is sent: settings only, within the limits the
// unit accepts. The unit's commands go through operate.
bool checkSettings(CliSession& s) {
    for (const CliRequest::Setting& one : s.request().settings) {
        const QString why =
            UnitVocabulary::EditRefusal(one.group, one.param, one.value, EditKind::Entry);
        if (why.isEmpty())
            continue;
        const ParameterInfo* info = ParameterCatalogue::find(one.group, one.param);
        s.outcome().fail(ExitRefused,
                         QStringLiteral("%1; nothing was sent%2")
                             .arg(why, info && info->command
                                           ? QStringLiteral(" (the unit's commands go through "
                                                            "'zvr100-cli operate')")
                                           : QString()));
        return false;
    }
    return true;
}

// set GROUP PARAM VALUE [...]: one edit each, in order; the value the unit reports back for
// each as it is taken. The first that is not taken ends the run.
void setSetting(CliSession& s) {
    const CliRequest& r = s.request();
    if (!s.logOn(false))
        return;
    Program& p = s.program();
    const JournalSource source(&p.journal, JournalSource::kCommandLine);
    for (const CliRequest::Setting& one : r.settings) {
        // A PT ratio edit also writes the sensing ratio, which is worked out from both ratios in
        // the store: they must be the unit's before the edit, not the program's defaults.
        if (one.group == GroupCnf && (one.param == 14 || one.param == 17)) {
            for (int ratio : {14, 17}) {
                if (const UnitReply read = p.transfer.Read(GroupCnf, ratio); !read.done()) {
                    s.outcome().fail(read);
                    return;
                }
            }
        }
        // What the unit holds before the edit, for the journal's record of the change. A refused
        // read leaves it unknown there; a link that fails here would fail the edit too.
        if (const UnitReply held = p.transfer.Read(one.group, one.param); held.linkFailed()) {
            s.outcome().fail(held);
            return;
        }
        const UnitReply edit = p.transfer.Edit(one.group, one.param, one.value, EditKind::Entry);
        if (!edit.done()) {
            s.outcome().fail(edit);
            return;
        }
        s.noteUnitChanged();
        if (!printLine(s, QString::number(p.store.value(one.group, one.param))))
            return;
    }
}

// "Control mode: 1 (Manual (FCR))".
QString statusLine(const SettingsStore& store, int group, int param) {
    const ParameterInfo& info = ParameterCatalogue::at(group, param);
    QString line = info.name + QStringLiteral(": ") + info.displayValue(store.value(group, param));
    if (!info.unit.isEmpty())
        line += QLatin1Char(' ') + info.unit;
    return line;
}

// operate ACTION: one of the unit's commands, asked for first, then what the unit reports.
void operateUnit(CliSession& s) {
    const CliRequest& r = s.request();
    const Operation* op = FindOperation(r.action);
    if (op == nullptr)
        return; // the arguments were checked
    if (!r.yes && !StdinIsTerminal()) {
        s.outcome().fail(ExitUsage, QStringLiteral("operate asks before acting on the unit: pass "
                                                   "--yes when not at a terminal"));
        return;
    }
    if (!s.logOn(false))
        return;
    Program& p = s.program();
    // The modes decide what the set-point is and whether the switch goes to manual.
    for (int param : {5, 6, 9}) {
        if (const UnitReply read = p.transfer.Read(GroupSys, param); !read.done()) {
            s.outcome().fail(read);
            return;
        }
    }
    QString question = op->question;
    if (op->param == 12 && p.store.value(GroupSys, 5) == 2)
        question = MeteringOperations::kManualWarning.simplified();
    if (!r.yes && !s.prompts().confirm(question)) {
        s.outcome().fail(ExitRefused, QStringLiteral("nothing was done (answered no)"));
        return;
    }
    const JournalSource source(&p.journal, JournalSource::kCommandLine);
    if (const UnitReply done = p.transfer.Operate(GroupSys, op->param, op->value); !done.done()) {
        s.outcome().fail(done);
        return;
    }
    s.noteUnitChanged();
    // What the unit reports now: the mode it switched, then the set-point that governs.
    const auto show = [&](int group, int param) {
        if (const UnitReply read = p.transfer.Read(group, param); !read.done()) {
            s.outcome().fail(read);
            return false;
        }
        return printLine(s, statusLine(p.store, group, param));
    };
    const int status = op->param == 12 ? 5 : op->param == 14 ? 6 : op->param == 17 ? 9 : 0;
    if (status != 0 && !show(GroupSys, status))
        return;
    if (op->param == 12 || op->param == 15 || op->param == 16) {
        const MeteringModes modes = MeteringModes::fromStore(p.store);
        if (!show(GroupSet, SetpointParam(GoverningSetpointBox(modes))))
            return;
    }
}

// save: "Save all", as the EEPROM button does.
void saveSettings(CliSession& s) {
    if (!s.logOn(false))
        return;
    const JournalSource source(&s.program().journal, JournalSource::kCommandLine);
    const UnitReply saved = s.program().transfer.SaveAll();
    s.prompts().clearProgressLine();
    if (!saved.done())
        s.outcome().fail(saved);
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
    if (!record->unitTimes)
        s.prompts().note(QStringLiteral("%1: an older export, whose times are the program's "
                                        "(a step when it was queued, a record when its reply "
                                        "was in); the ranges allow for it.")
                             .arg(QDir::toNativeSeparators(r.file)));
    FieldType field = r.field == QLatin1String("exciter") ? FieldType::Exciter : FieldType::Main;
    UnitAvrGains unit{{r.gains.value(0), r.gains.value(1), r.gains.value(2), r.gains.value(3)},
                      r.gains.value(4, 0.0)};
    // With the unit at hand, what the options leave open is read from it, as the window does.
    if (r.needsUnit() && (r.field.isEmpty() || r.gains.isEmpty())) {
        Program& p = s.program();
        if (!s.logOn(false))
            return;
        QList<int> reg;
        if (r.gains.isEmpty())
            reg = {4, 5, 6, 7, 8}; // KP, KI, KD, TD, Kg, each x 100
        if (r.field.isEmpty() && !p.transfer.ReadSetting(GroupCnf, kFieldTypeParam)) {
            s.outcome().fail(ExitLinkFailure,
                             QStringLiteral("could not read the field type ('%1')")
                                 .arg(SettingsTransfer::ReadCommand(GroupCnf, kFieldTypeParam)));
            return;
        }
        for (const int param : reg) {
            if (!p.transfer.ReadSetting(GroupReg, param)) {
                s.outcome().fail(ExitLinkFailure,
                                 QStringLiteral("could not read the gains ('%1')")
                                     .arg(SettingsTransfer::ReadCommand(GroupReg, param)));
                return;
            }
        }
        if (r.field.isEmpty())
            field = FieldTypeFromCode(p.store.value(GroupCnf, kFieldTypeParam));
        if (r.gains.isEmpty()) {
            const auto gain = [&p](int param) { return p.store.value(GroupReg, param) / 100.0; };
            unit = {{gain(4), gain(5), gain(6), gain(8)}, gain(7)};
        }
    }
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
        {QStringLiteral("operate"), operateUnit},
        {QStringLiteral("save"), saveSettings},
        {QStringLiteral("pid"), pidGains},
        {QStringLiteral("meter"), PollMeteringRows},
        {QStringLiteral("identify"), identifyStep},
        {QStringLiteral("history"), ListHistory},
    };
    const auto it = run.find(session.request().command);
    if (it == run.end())
        return;
    // What can be refused without the unit is refused before the port is touched.
    if (session.request().command == QLatin1String("set") && !checkSettings(session))
        return;
    if (session.request().needsUnit() && !session.prepareUnit())
        return;
    it->second(session);
}

} // namespace zvr::cli
