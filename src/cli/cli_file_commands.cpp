/*
 * Runs the file commands of the command line (read, diff, write, restore and report) against the
 * session's unit. Each one first checks what it can without the unit, such as the settings file
 * against the loading rules, the -o path, or the --yes rule away from a terminal, and only then
 * logs on through the session. The work itself goes to the program's transfer, file commands or
 * firmware upload, and the results go to -o FILE or standard output through writeOutput. How the
 * command ended is kept in the session's outcome as an exit code and a message, and commands that
 * may have altered the unit call noteUnitChanged before any failure is recorded.
 */
#include "cli/cli_file_commands.h"

#include "cli/cli_json.h"
#include "cli/cli_session.h"
#include "cli/output_file.h"
#include "cli/terminal_io.h"
#include "files/settings_differences.h"
#include "files/settings_file.h"
#include "files/settings_file_commands.h"
#include "files/text_print_out.h"
#include "firmware/firmware_upload.h"
#include "firmware/setting_ranges.h"
#include "firmware/upload_backup.h"
#include "settings/setting_groups.h"

#include <QDir>

namespace zvr::cli {

namespace {

// The file is checked with the loading rules before the unit is even asked: a file that cannot
// be used ends the command as a usage error.
bool fileUsable(CliSession& s, const QString& path) {
    // The trial load goes into a throwaway store, so a file that fails the check leaves the
    // program's store as it was.
    SettingsStore scratch;
    QString error;
    if (LoadZVR100DataFromFile(scratch, path, &error))
        return true;
    s.outcome().fail(ExitUsage,
                     QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), error));
    return false;
}

// One line per difference: where it is, what the screens call it, the unit's and the file's
// values, and whether a send writes it.
QString differencesText(const QList<SettingDifference>& differences) {
    // An empty list still yields one fixed line, so diff's text output is never empty.
    if (differences.isEmpty())
        return QStringLiteral("No differences between the file and the unit.\n");
    QString text;
    for (const SettingDifference& d : differences) {
        const QString where = QStringLiteral("%1 %2").arg(groupCodes().value(d.group)).arg(d.param);
        const QString label = d.label.isEmpty() ? QStringLiteral("-") : d.label;
        // Negative widths in arg left-justify each column, so a five-character location gains two
        // trailing spaces to reach 7. Longer values are not cut. For a setting that is not sent,
        // the file value is padded to 10 before its marker.
        QString line =
            QStringLiteral("%1  %2  unit %3  file %4")
                .arg(where, -7)
                .arg(label, -34)
                .arg(d.unitValue, -10)
                .arg(d.sent ? d.fileValue
                            : d.fileValue.leftJustified(10) + QStringLiteral("  (not sent)"));
        text += line + QLatin1Char('\n');
    }
    return text;
}

// Writes bytes to -o FILE (see WriteOutputFile) or, without one, standard output.
bool writeOutput(CliSession& s, const QByteArray& bytes, const QString& path = {}) {
    QString error;
    // An empty path means standard output, which reports no error text of its own. That is why a
    // fixed message stands in for it below.
    if (path.isEmpty() ? WriteStdout(bytes) : WriteOutputFile(path, bytes, &error))
        return true;
    s.outcome().fail(ExitOutput, path.isEmpty()
                                     ? QStringLiteral("standard output could not be written")
                                     : error);
    return false;
}

// -o FILE is checked before the unit is asked anything: a run that cannot keep its result
// should not cost a logon and a whole read first.
bool outputUsable(CliSession& s) {
    const QString& path = s.request().output;
    QString error;
    // Without -o the result goes to standard output, and there is nothing to check.
    if (path.isEmpty() || OutputUsable(path, &error))
        return true;
    s.outcome().fail(ExitOutput, error);
    return false;
}

} // namespace

void ReadSettingsFile(CliSession& s) {
    const CliRequest& r = s.request();
    QString error;
    // The --calibration path is checked before -o and before the logon, so a path that cannot be
    // written costs no traffic with the unit.
    if (!r.calibration.isEmpty() && !OutputUsable(r.calibration, &error)) {
        s.outcome().fail(ExitOutput, error);
        return;
    }
    if (!outputUsable(s) || !s.logOn(true))
        return;
    Program& p = s.program();
    // The calibration group is never in the store: read as the upload reads it, all or nothing.
    QByteArray calibration;
    if (!r.calibration.isEmpty()) {
        FirmwareUpload reader(p.link, p.transfer.vocabulary(), p.state, p.controls, p.store,
                              s.host(), {});
        const int cal = SettingRanges::kCalibrationGroup;
        // Each calibration parameter from 1 to the group's count is read in turn. The first one
        // without a value ends the run before either file is written, so no partial result is
        // kept.
        for (int param = 1; param <= SettingRanges::paramCount(cal); ++param) {
            reader.ReadRangeValue(cal, param);
            if (!reader.ranges().at(cal, param).read) {
                const QString command = SettingRanges::readCommand(cal, param);
                s.outcome().fail(
                    p.linkState.isCommOpen() && p.linkState.timeoutCount() == 0 ? ExitRefused
                                                                                : ExitLinkFailure,
                    QStringLiteral("no value for '%1'; nothing was written").arg(command));
                return;
            }
        }
        calibration = UploadBackup::CalibrationText(reader.ranges(), p.state.VersionInfo[2],
                                                    QDateTime::currentDateTime())
                          .toLatin1();
    }
    const QByteArray settings =
        r.json() ? AllSettingsJson(p.store, p.state.VersionInfo[2]) : SettingsFileContents(p.store);
    // The calibration file is written only when the settings output succeeded. A failed first
    // write therefore leaves the calibration file untouched.
    if (writeOutput(s, settings, r.output) && !calibration.isEmpty())
        writeOutput(s, calibration, r.calibration);
}

void DiffSettingsFile(CliSession& s) {
    const QString& path = s.request().file;
    if (!fileUsable(s, path) || !s.logOn(true))
        return;
    Program& p = s.program();
    // The comparison copy starts as the unit's store, so whatever the load does not set stays
    // equal to the unit. Its result is not checked again because fileUsable has already loaded the
    // same path.
    SettingsStore file = p.store;
    LoadZVR100DataFromFile(file, path);
    const QList<SettingDifference> differences = CompareSettings(p.store, file, QLatin1Char('.'));
    const QByteArray text = s.request().json() ? DifferencesJson(p.store, file, differences)
                                               : differencesText(differences).toUtf8();
    if (!writeOutput(s, text))
        return;
    // As diff(1) has it: 1 when there are differences.
    if (!differences.isEmpty())
        s.outcome().fail(ExitRefused, QStringLiteral("the file differs from the unit in %1 "
                                                     "settings")
                                          .arg(differences.size()));
}

void WriteSettingsFile(CliSession& s) {
    const QString& path = s.request().file;
    if (!fileUsable(s, path))
        return;
    // Sending a file to a running machine is asked for on purpose: never by default.
    if (!s.request().yes && !StdinIsTerminal()) {
        s.outcome().fail(ExitUsage, QStringLiteral("write asks before sending: pass --yes when "
                                                   "not at a terminal"));
        return;
    }
    if (!s.logOn(true))
        return;

    Program& p = s.program();
    // This records whether the hook ran. It lets NotAsked tell a load refused after the question
    // from a link that closed before it.
    bool asked = false;
    FileCommandHooks hooks;
    // The hook replaces the window's question. It clears the progress line, prints the
    // differences, then asks "title: text" on one line and turns the answer into Yes or No.
    hooks.AskToSendFile = [&](const QString& text, const QString& title,
                              const QList<SettingDifference>& differences) {
        asked = true;
        s.prompts().clearProgressLine();
        writeOutput(s, differencesText(differences).toUtf8());
        const QString question = title + QStringLiteral(": ") + text.simplified();
        return s.prompts().confirm(question) ? MsgAnswer::Yes : MsgAnswer::No;
    };
    p.files.setHooks(hooks);
    // The path is handed to the prompts before OpenSettingsFile runs the load, the question
    // through the hook, and the send.
    s.prompts().setOfferedFile(path);
    p.files.OpenSettingsFile();

    using Result = SettingsFileCommands::SendResult;
    // Every result in which sending had begun (Saved, LinkLost, Refused, NotSaved) notes the unit
    // as changed, even when the run fails.
    switch (p.files.lastSendResult()) {
    case Result::Saved:
        s.noteUnitChanged();
        return;
    case Result::NotAsked:
        // The load was refused after all, or the link closed before the question.
        s.outcome().fail(asked || p.linkState.isCommOpen() ? ExitUsage : ExitLinkFailure,
                         QStringLiteral("the file was not sent"));
        return;
    case Result::Declined:
        s.outcome().fail(ExitRefused, QStringLiteral("the file was not sent (answered no)"));
        return;
    case Result::BackupNotWritten:
        s.outcome().fail(ExitOutput, QStringLiteral("the unit's settings could not be kept in a "
                                                    "backup, so the file was not sent"));
        return;
    case Result::LinkLost:
        s.noteUnitChanged();
        s.outcome().fail(ExitLinkFailure,
                         QStringLiteral("the link was lost while the file was sent"));
        return;
    case Result::Refused: {
        s.noteUnitChanged();
        const QStringList& refused = p.files.lastSendRefused();
        s.outcome().fail(ExitRefused, QStringLiteral("the unit did not take %1 of the file's "
                                                     "settings (the first: '%2'); \"Save all\" "
                                                     "was not sent")
                                          .arg(refused.size())
                                          .arg(refused.value(0)));
        return;
    }
    case Result::NotSaved:
        s.noteUnitChanged();
        s.outcome().fail(ExitRefused, QStringLiteral("the file was sent, but Save all was not "
                                                     "confirmed: the settings are in the unit's "
                                                     "working memory only"));
        return;
    }
}

void RestoreBackupFile(CliSession& s) {
    const CliRequest& r = s.request();
    SettingRanges check;
    QString error;
    // The backup and optional calibration file are checked by reading them into a scratch range
    // table that is then dropped. A bad file ends the run before the prompt or the logon.
    if (!UploadBackup::Read(r.file, r.calibration, check, &error)) {
        s.outcome().fail(ExitUsage, error);
        return;
    }
    // Overwriting a running machine's settings is asked for on purpose: never by default.
    if (!r.yes && !StdinIsTerminal()) {
        s.outcome().fail(ExitUsage, QStringLiteral("restore asks before sending: pass --yes when "
                                                   "not at a terminal"));
        return;
    }
    // The question names the calibration file only when one was given. With --yes, no question is
    // asked at all.
    if (!r.yes &&
        !s.prompts().confirm(QStringLiteral("Send the settings of %1%2 to the ZVR-100 and save "
                                            "them?")
                                 .arg(QDir::toNativeSeparators(r.file),
                                      r.calibration.isEmpty()
                                          ? QString()
                                          : QStringLiteral(" and the calibration of %1")
                                                .arg(QDir::toNativeSeparators(r.calibration))))) {
        s.outcome().fail(ExitRefused, QStringLiteral("the backup was not sent (answered no)"));
        return;
    }
    if (!s.logOn(false))
        return;
    Program& p = s.program();
    FirmwareUpload restore(p.link, p.transfer.vocabulary(), p.state, p.controls, p.store, s.host(),
                           {});
    // The restore has told what happened in its own message; the exit code says what kind of
    // ending it was, and the last line only where the message leaves something out.
    using Result = FirmwareUpload::RestoreResult;
    const Result result = restore.RestoreBackup(r.file, r.calibration);
    // In these four results settings reached the unit, so the unit is noted as changed even though
    // three of them fail the run.
    if (result == Result::Verified || result == Result::Differs || result == Result::NotSaved ||
        result == Result::Incomplete)
        s.noteUnitChanged();
    switch (result) {
    case Result::Verified:
        return;
    case Result::Unusable:
        // An empty message leaves the restore's own report as the only explanation, and the exit
        // code carries the kind of ending.
        s.outcome().fail(ExitUsage, {});
        return;
    case Result::OutOfLimits:
    case Result::PresentRefused:
        s.outcome().fail(ExitRefused, {});
        return;
    case Result::BackupNotWritten:
        s.outcome().fail(ExitOutput, {});
        return;
    case Result::NotSaved:
        s.outcome().fail(ExitRefused, QStringLiteral("SAVE ALL was not confirmed: the backup's "
                                                     "settings are not saved in the unit"));
        return;
    case Result::Differs:
        s.outcome().fail(ExitRefused,
                         QStringLiteral("%1 settings differ from the backup after the restore")
                             .arg(restore.RestoreDifferences.size()));
        return;
    case Result::LinkClosed:
    case Result::PresentUnread:
    case Result::Incomplete:
        s.outcome().fail(ExitLinkFailure,
                         QStringLiteral("the unit stopped answering during the restore"));
        return;
    }
}

void WriteReport(CliSession& s) {
    if (!outputUsable(s) || !s.logOn(true))
        return;
    Program& p = s.program();
    UserInfo& info = p.files.userInfo();
    // The three user-information texts from the request replace whatever the file commands held
    // before the report is prepared.
    info.text = s.request().userInfo;
    const QString& path = s.request().output;
    // To a file in the system's encoding, as File > Save > Text File writes it.
    const QString text = TextPrintOut(p.files.PrepareReport());
    // Standard output always gets UTF-8, while a file gets the local 8-bit encoding, so characters
    // outside it may not survive in the file.
    writeOutput(s, path.isEmpty() ? text.toUtf8() : text.toLocal8Bit(), path);
}

} // namespace zvr::cli
