/*
 * Runs File > Open and the Save File commands on a shared settings store, and builds the report
 * content. Opening loads a file into the store, keeping a copy of the store from before the load,
 * and records the differences. With the link open it asks whether to send, and a No puts the copy
 * back. A send first backs the copy up to disk, then sends eight blocks through the transfer, and
 * sends Save all only when every edit was taken. Saving writes either the store as a settings file
 * or the text print-out through QSaveFile. Every path reports its outcome through the shell
 * controls and UserPrompts.
 */
#include "files/settings_file_commands.h"

#include "common/program_state.h"
#include "common/screen_id.h"
#include "common/shell_controls.h"
#include "common/shell_host.h"
#include "files/settings_file.h"
#include "firmware/upload_backup.h"
#include "link/command_link.h"
#include "link/connection.h"
#include "link/serial_port.h"
#include "link/unit_queries.h"
#include "settings/parameter_catalogue.h"
#include "settings/setting_groups.h"
#include "settings/settings_store.h"
#include "settings/settings_transfer.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace zvr {

namespace {

const QString kUnitTitle = QStringLiteral("ZVR-100");
const QString kCommErrorTitle = QStringLiteral("Communication Error");
const QString kOpenFilter = QStringLiteral("ZVR-100 data files (*.DS1 *.ds1);;All Files (*)");
const QString kSaveFilter = QStringLiteral("ZVR-100 Files (*.DS1 *.ds1);;All Files (*)");
const QString kTextFilter = QStringLiteral("Text Files (*.txt);;All Files (*)");
const QString kSettingsSuffix = QStringLiteral("DS1");
const QString kTextSuffix = QStringLiteral("txt");
const QString kSendingFileCaption = QStringLiteral("Sending a file into the ZVR-100");
const QString kSavingCaption = QStringLiteral("Saving to ZVR-100");
const QString kSendingTextCaption = QStringLiteral("Sending to a text file");
const QString kSavingTextCaption = QStringLiteral("Saving to a text file");

// sendLoadedFile calls SettingsTransfer::SendSettingsFile once for each block from 1 to this
// count.
constexpr int kFileBlocks = 8;
// Compared with ProgramState::CurrentScreen to decide whether the step-response acquisition
// restarts after an open.
constexpr int kAnalysisScreen = screenNumber(Screen::Analysis);
// Room on the progress bar for the largest block (set: 16 parameters of 19).
constexpr int kBlockProgressMaximum = 304;

} // namespace

// Holds references only, so every collaborator must outlive this object; loads edit the given
// store in place, and saves and reports read it.
SettingsFileCommands::SettingsFileCommands(CommandLink& link, SettingsStore& store,
                                           ProgramState& program, ShellControls& controls,
                                           SettingsTransfer& transfer, Connection& connection,
                                           ShellHost& host, QObject* parent)
    : QObject(parent), link_(link), store_(store), program_(program), controls_(controls),
      transfer_(transfer), connection_(connection), host_(host) {}

// ---------------------------------------------------------------------------------------------
// Loading and sending

void SettingsFileCommands::OpenSettingsFile() {
    UserPrompts& prompts = link_.prompts();
    WaitBoxState& wait = prompts.waitBox();
    // Reset first, so a cancelled chooser or a failed load leaves NotAsked instead of the previous
    // open's result.
    lastSendResult_ = SendResult::NotAsked;

    const QString path = prompts.openFileName(QStringLiteral("Open"), QString(), kOpenFilter);
    // The busy pointer is set before the cancel check, so the cancel path must clear it again
    // before returning.
    prompts.setBusyPointer(true);
    if (path.isEmpty()) {
        prompts.setBusyPointer(false);
        return;
    }

    const QString name = QFileInfo(path).fileName();
    // The store as last read from the unit (or edited): what the file is compared with.
    const SettingsStore before = store_;
    // The wait box is hidden here only on success; failed loads leave it to the common tail at the
    // end.
    wait.show();
    QString error;
    const bool accepted = LoadZVR100DataFromFile(store_, path, &error);
    if (accepted) {
        prompts.setBusyPointer(false);
        wait.hide();
        wait.setCaption(WaitBoxState::kDefaultCaption);
        // Computed against the copy from before the load, so parameters the file left unread or
        // unparseable do not appear.
        lastDifferences_ = CompareSettings(before, store_, program_.DecimalSeparator);
        // The sensing current is the connected unit's hardware, whatever the file says: the
        // differences show the file's value, the store keeps the unit's (metering scales by it).
        if (link_.state().isCommOpen())
            store_.setFromUnit(GroupCnf, kSensingCurrentParam,
                               before.value(GroupCnf, kSensingCurrentParam));
    } else if (error == kWrongFileFormatMessage || error == kLaterVersionMessage) {
        // The loader's own format messages are shown as they stand; lastDifferences_ keeps the
        // previous load's list on every failure.
        controls_.ReportOutcome(QStringLiteral("Not opened: ") + name, true);
        prompts.messageBox(error, kUnitTitle, MsgIcon::None, MsgButtons::Ok);
    } else {
        // Any other error is the file's open error string, shown with the path in native
        // separators.
        controls_.ReportOutcome(QStringLiteral("Not opened: ") + name, true);
        prompts.messageBox(QStringLiteral("The file %1 cannot be read: %2")
                               .arg(QDir::toNativeSeparators(path), error),
                           kUnitTitle, MsgIcon::Exclamation);
    }

    // Both checks need a successful load. With the link closed the file's values stay in the store
    // unsent, nothing is asked, and lastSendResult_ stays NotAsked.
    if (accepted && !link_.state().isCommOpen())
        controls_.ReportOutcome(
            QStringLiteral("Opened %1 (not sent: the link is closed)").arg(name));
    if (accepted && link_.state().isCommOpen()) {
        // When the hook is set it receives the differences, so the person can inspect them before
        // answering; otherwise a plain Yes/No box asks.
        const MsgAnswer answer =
            hooks_.AskToSendFile ? hooks_.AskToSendFile(kSendQuestion, kUnitTitle, lastDifferences_)
                                 : prompts.messageBox(kSendQuestion, kUnitTitle, MsgIcon::Question,
                                                      MsgButtons::YesNo);
        if (answer == MsgAnswer::Yes) {
            // The copy from before the load holds the unit's settings as last read, so that is
            // what gets backed up before the file goes out.
            sendLoadedFile(before);
        } else {
            // Restoring the whole copy also undoes the sensing-current write above.
            lastSendResult_ = SendResult::Declined;
            // Not sent, so not shown as the unit's: the screens, the differences and a print-out
            // would otherwise mix the file's values with the ones a screen reads afresh.
            store_ = before;
            controls_.ReportOutcome(
                QStringLiteral("Not sent: %1 (the ZVR-100's settings kept)").arg(name));
            prompts.messageBox(kNotSendingMessage, kUnitTitle, MsgIcon::Exclamation);
        }
    }

    // The screen shows what the store now holds, and only that: an activation would read the
    // unit's values over the file's (and may write), though the person declined to send.
    host_.ShowStoreValues(host_.ActiveScreenTag());
    // Runs after every chosen file, whether the load, the send or the decline ended it, so the
    // pointer, wait box and progress bar always end up cleared.
    prompts.setBusyPointer(false);
    wait.hide();
    wait.setProgressVisible(false);
    // On the Analysis screen the step-response acquisition starts again.
    if (link_.state().isCommOpen() && program_.CurrentScreen == kAnalysisScreen)
        connection_.RestartStepResponse();
}

// Order matters: the backup is written before anything is sent. After that the old progress
// maximum is restored on every exit, and Save all runs only when all blocks went through with no
// refusal and no lost link.
void SettingsFileCommands::sendLoadedFile(const SettingsStore& unitSettings) {
    UserPrompts& prompts = link_.prompts();
    WaitBoxState& wait = prompts.waitBox();
    LinkState& state = link_.state();

    QString error;
    // VersionInfo[2] goes to the backup as the firmware version; backupFolder_ replaces the
    // default folder when it is set.
    lastBackup_ = UploadBackup::WriteSettings(
        unitSettings, program_.VersionInfo[2], QDateTime::currentDateTime(),
        backupFolder_.isEmpty() ? UploadBackup::DefaultFolder() : backupFolder_, &error);
    // An empty path means the backup failed: nothing has been sent, and the store still holds the
    // file's values.
    if (lastBackup_.isEmpty()) {
        lastSendResult_ = SendResult::BackupNotWritten;
        controls_.ReportOutcome(
            QStringLiteral("Not sent: the unit's settings could not be backed up"), true);
        prompts.setBusyPointer(false);
        prompts.messageBox(kBackupFailedMessage.arg(error), kUnitTitle, MsgIcon::Exclamation);
        return;
    }

    const int oldMaximum = wait.progressMaximum();
    lastSendRefused_.clear();
    // Taken before the send, so linkLost can tell whether Connection reported a port loss during
    // it.
    const int portLossesTold = connection_.portLossesTold();
    wait.setCaption(kSendingFileCaption);
    wait.setProgressMaximum(kBlockProgressMaximum);
    wait.setProgress(0);
    wait.show();
    // The tally counts only this send, for the outcome texts below.
    transfer_.ResetTally();
    for (int block = 1; block <= kFileBlocks; ++block) {
        program_.AccessLevel = QueryAccessLevel(link_);
        wait.show();
        // The progress bar and the busy pointer are switched on by the first block that finds the
        // bar hidden.
        if (!wait.progressVisible()) {
            wait.setProgressVisible(true);
            prompts.setBusyPointer(true);
        }
        // Refused edit commands from every block accumulate; refusals do not stop the loop, only a
        // lost link ends it early.
        lastSendRefused_ += transfer_.SendSettingsFile(block);
        // Three time-outs in a row end the link. An edit that finds them already closes it
        // without a word and resets the count, so a closed link counts as lost too.
        if (state.timeoutCount() > 2 || !state.isCommOpen()) {
            lastSendResult_ = SendResult::LinkLost;
            controls_.ReportOutcome(QStringLiteral("No answer: the send stopped (%1)")
                                        .arg(SettingsTransfer::SentText(transfer_.tally())),
                                    true);
            linkLost(portLossesTold);
            wait.hide();
            wait.setProgressMaximum(oldMaximum);
            prompts.messageBox(kBackupKeptMessage.arg(lastBackup_), kUnitTitle,
                               MsgIcon::Information);
            return;
        }
    }
    wait.hide();
    // Committing a partial send would make the mix permanent.
    if (!lastSendRefused_.isEmpty()) {
        // Example: a single refused command gives Refused and a message naming the count 1 and
        // that command, and Save all is not sent.
        lastSendResult_ = SendResult::Refused;
        controls_.ReportOutcome(
            SettingsTransfer::SentText(transfer_.tally()) +
                QStringLiteral(", not saved: %1 not taken").arg(lastSendRefused_.size()),
            true);
        wait.setProgressMaximum(oldMaximum);
        prompts.setBusyPointer(false);
        prompts.messageBox(
            kNotCommittedMessage.arg(lastSendRefused_.size()).arg(lastSendRefused_.first()) +
                QStringLiteral("\r\n\r\n") + kBackupKeptMessage.arg(lastBackup_),
            kUnitTitle, MsgIcon::Exclamation);
        return;
    }
    prompts.setBusyPointer(true);
    wait.setCaption(kSavingCaption);
    wait.show();
    // The send's tally is taken before SaveAll and reported together with the save's reply.
    const SettingsTransfer::Tally sent = transfer_.tally();
    const UnitReply saved = transfer_.SaveAll();
    // The second argument marks the outcome as a failure, here when the unit did not confirm the
    // save.
    controls_.ReportOutcome(SettingsTransfer::SentAndSavedText(sent, saved), !saved.done());
    prompts.setBusyPointer(false);
    wait.setCaption(WaitBoxState::kDefaultCaption);
    wait.hide();
    wait.setProgressMaximum(oldMaximum);
    lastSendResult_ = saved.done() ? SendResult::Saved : SendResult::NotSaved;
    if (!saved.done()) {
        // The file's settings are in the unit's working memory only.
        transfer_.ShowSaveAllFailure(saved);
        prompts.messageBox(kBackupKeptMessage.arg(lastBackup_), kUnitTitle, MsgIcon::Exclamation);
        return;
    }
    // After a successful save the backup's path is still shown, because the unit's earlier
    // settings now exist only in that file.
    prompts.messageBox(kBackupKeptMessage.arg(lastBackup_), kUnitTitle, MsgIcon::Information);
}

// Marks the link closed and updates the communication menus and version boxes for a closed link.
// It then beeps and reports the unit as not responding, unless Connection's count of reported port
// losses changed since the send began.
void SettingsFileCommands::linkLost(int toldBefore) {
    UserPrompts& prompts = link_.prompts();
    // A vanished port has been reported already: say it only once.
    const bool told = connection_.portLossesTold() != toldBefore;
    link_.MarkLinkClosed();
    controls_.SetCommMenus(QStringLiteral("False"));
    controls_.PaintVersionBoxes(false, {});
    if (told)
        return;
    prompts.beep();
    prompts.messageBox(Connection::kNotRespondingMessage, kCommErrorTitle, MsgIcon::Information);
}

// ---------------------------------------------------------------------------------------------
// Saving

QString SettingsFileCommands::chooseSaveFile(const QString& filter, const QString& suffix) {
    UserPrompts& prompts = link_.prompts();
    QString path = prompts.saveFileName(QStringLiteral("Save As"), QString(), filter);
    // A cancelled chooser (empty) or a name with any extension at all is returned as chosen.
    if (path.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    // A name typed without an extension gets the file type's, so File > Open lists it. The
    // chooser asked about the name as typed; ask again for the one written.
    path += QLatin1Char('.') + suffix;
    // Example: typing report in the text chooser gives report.txt; if that file exists, any answer
    // but Yes returns empty, which both callers take as a cancel.
    if (QFileInfo::exists(path) &&
        prompts.messageBox(QStringLiteral("%1 already exists.\r\nDo you want to replace it?")
                               .arg(QDir::toNativeSeparators(path)),
                           QStringLiteral("Save As"), MsgIcon::Exclamation, MsgButtons::YesNo,
                           1) != MsgAnswer::Yes)
        return {};
    return path;
}

// Both kinds choose a path first and return without a message on a cancel; an outcome is reported
// only for a write that was attempted.
void SettingsFileCommands::SaveFileByType(SettingsFileKind kind) {
    UserPrompts& prompts = link_.prompts();
    WaitBoxState& wait = prompts.waitBox();
    QString error;
    bool saved = true;
    QString path;

    if (kind == SettingsFileKind::TextPrintOut) {
        // The User Information form, when hooked, runs before the chooser, so the print-out uses
        // the edited userInfo_.
        if (hooks_.ShowUserPrintBox)
            hooks_.ShowUserPrintBox();
        path = chooseSaveFile(kTextFilter, kTextSuffix);
        if (path.isEmpty())
            return;
        saved = WriteTextPrintOut(path, &error);
        prompts.setBusyPointer(false);
    } else {
        // Connected, a file stands for the unit: a setting its read did not bring would go into
        // the file as the program's own value, unnoticed.
        if (link_.state().isCommOpen()) {
            // Collects each catalogue parameter read at logon that the store holds but whose value
            // did not come from the unit; the question names the count and the first one.
            QStringList unread;
            for (const ParameterInfo& p : ParameterCatalogue::all())
                if (p.readAtLogon && SettingsStore::contains(p.group, p.param) &&
                    store_.source(p.group, p.param) != ValueSource::Unit)
                    unread << p.name + QStringLiteral(" (") + p.code() + QLatin1Char(')');
            // Any answer but Yes ends the save before the chooser opens.
            if (!unread.isEmpty() &&
                prompts.messageBox(kUnreadSettingsQuestion.arg(unread.size()).arg(unread.first()),
                                   kUnitTitle, MsgIcon::Question, MsgButtons::YesNo,
                                   1) != MsgAnswer::Yes)
                return;
        }
        path = chooseSaveFile(kSaveFilter, kSettingsSuffix);
        if (path.isEmpty())
            return;
        prompts.setBusyPointer(true);
        wait.show();
        saved = SaveZVR100DataToFile(store_, path, &error);
        prompts.setBusyPointer(false);
        wait.hide();
        wait.setCaption(WaitBoxState::kDefaultCaption);
    }
    // Taken from the path after any suffix was added, so the outcome names the file actually
    // written.
    const QString name = QFileInfo(path).fileName();
    controls_.ReportOutcome(
        saved ? QStringLiteral("Saved to ") + name : QStringLiteral("Not saved: ") + name, !saved);
    // A failed write through QSaveFile has not replaced the target, which is what the message
    // tells.
    if (!saved)
        prompts.messageBox(QStringLiteral("The file %1 could not be written: %2\r\nAn earlier "
                                          "file of that name is unchanged.")
                               .arg(QDir::toNativeSeparators(path), error),
                           kUnitTitle, MsgIcon::Exclamation);
}

// ---------------------------------------------------------------------------------------------
// Reports

ReportContent SettingsFileCommands::PrepareReport() {
    // Offline, the firmware version keeps ReportInputs' default; online, IdentifyUnit runs before
    // VersionInfo[2] is copied into the inputs.
    ReportInputs inputs;
    inputs.userInfo = userInfo_;
    inputs.decimalSeparator = program_.DecimalSeparator;
    inputs.online = link_.state().isCommOpen();
    if (inputs.online) {
        connection_.IdentifyUnit();
        inputs.firmwareVersion = program_.VersionInfo[2];
    }
    return BuildReport(store_, inputs);
}

// Uses the same QSaveFile steps as the settings file: unbuffered, so a short write shows in
// write's count, and a commit only after the whole text was written.
bool SettingsFileCommands::WriteTextPrintOut(const QString& path, QString* error) {
    WaitBoxState& wait = link_.prompts().waitBox();
    wait.setCaption(kSendingTextCaption);
    wait.show();
    wait.setCaption(kSavingTextCaption);

    // The print-out is encoded in the system's local 8-bit encoding before it is written.
    const QByteArray text = TextPrintOut(PrepareReport()).toLocal8Bit();
    QSaveFile file(path);
    bool ok = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    if (ok)
        ok = file.write(text) == text.size();
    if (ok)
        ok = file.commit();
    else
        file.cancelWriting();
    // On any failure the reason is QSaveFile's own error string.
    if (!ok && error)
        *error = file.errorString();

    // The wait box is hidden and its caption reset on success and failure alike.
    wait.hide();
    wait.setCaption(WaitBoxState::kDefaultCaption);
    return ok;
}

} // namespace zvr
