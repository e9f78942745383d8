/*
 * Uploads new embedded software to the unit through an external loader program while keeping its
 * settings, and restores settings from a backup. An upload runs in order: confirmation, the port
 * form, a choice of loader, a direct check that the unit answers on the port, and a full read of
 * every parameter into ranges_ with range checks. Those values are then backed up to disk, the
 * loader runs with the port closed, and Finish reopens the port, resets the unit, writes the kept
 * values back with Restore and reads everything again to compare. RestoreBackup runs that second
 * half on its own from backup files, after first reading and backing up what the unit holds now.
 * The steps share ranges_, the read flags, written_, restoreAborted_ and restoreSaved_, so each
 * step relies on the earlier ones having set them.
 */
#include "firmware/firmware_upload.h"

#include "common/number_format.h"
#include "common/program_state.h"
#include "common/rounding.h"
#include "common/shell_controls.h"
#include "common/shell_host.h"
#include "common/text_fields.h"
#include "common/user_prompts.h"
#include "firmware/loader_location.h"
#include "firmware/shell_wait.h"
#include "journal/unit_journal.h"
#include "link/command_link.h"
#include "link/connection.h"
#include "link/serial_port.h"
#include "settings/input_validation.h"
#include "settings/parameter_catalogue.h"
#include "settings/settings_store.h"
#include "settings/unit_vocabulary.h"

#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>

#include <utility>

// With QtWarningMsg as the default level, warnings show, but the qCInfo lines about the loader
// stay hidden unless the category is enabled.
Q_LOGGING_CATEGORY(lcUpload, "zvr.upload", QtWarningMsg)

namespace zvr {

namespace {

const QString kZvrTitle = QStringLiteral("ZVR-100");
// The text SendCommand waits for at the end of a reply.
const QString kPrompt = QStringLiteral(">");
// The upload's commit, and the unit's confirmation of it.
const QString kUnitName = QStringLiteral("ZVR-100");
const QString kStyleN1 = QStringLiteral("ZVR-100-N1");
const QString kStyleN5 = QStringLiteral("ZVR-100-N5");
// The number of wrong style answers taken before AskStyleNumber gives up and leaves the style
// unread.
constexpr int kStyleAttempts = 3;
// The direct check after opening: one command, then this long for the answer.
constexpr int kPortCheckWaitMs = 1000;
// Progress runs from 0 to this value on the shared wait box.
constexpr int kProgressMaximum = 100;
constexpr int kCnf = SettingRanges::kCnfGroup;
constexpr int kCal = SettingRanges::kCalibrationGroup;
// Groups 1 up to this one hold user settings. They are checked against the restore's limits and
// written back first by Restore, and once this group has been read the firmware version is
// queried.
constexpr int kLastUserGroup = 8;

const QString kBackupFailed = QStringLiteral(
    "The settings read from the ZVR-100 could not be saved to disk, so the upload was stopped "
    "before the loader started; the unit is unchanged.\n%1");
const QString kNotReopened = QStringLiteral(
    "The ZVR-100 could not be opened after the upload, so its settings were not sent back.\n\n"
    "The settings read before the upload are kept in:\n%1\n\nOnce the unit answers again, log "
    "on and send them back with FactorySetting > Restore Backup (settings and calibration).");

// The menus that must not start anything else while the upload owns the port (the loader may be
// writing to the unit), put back as they were when it ends.
class ControlsGuard {
public:
    // Records the three enabled flags before clearing them, so the destructor puts back what was
    // there rather than switching them all on.
    explicit ControlsGuard(ShellControls& controls) : controls_(controls) {
        const ShellControls::State& s = controls_.state();
        commOpen_ = s.commOpenEnabled;
        bootLoad_ = s.bootLoadEnabled;
        screenBar_ = s.screenBarEnabled;
        controls_.change([](ShellControls::State& st) {
            st.commOpenEnabled = false;
            st.bootLoadEnabled = false;
            st.screenBarEnabled = false;
        });
    }
    ~ControlsGuard() {
        controls_.change([this](ShellControls::State& st) {
            st.commOpenEnabled = commOpen_;
            st.bootLoadEnabled = bootLoad_;
            st.screenBarEnabled = screenBar_;
        });
    }
    // Not copyable, since a copy would put the flags back a second time.
    ControlsGuard(const ControlsGuard&) = delete;
    ControlsGuard& operator=(const ControlsGuard&) = delete;

private:
    ShellControls& controls_;
    bool commOpen_;
    bool bootLoad_;
    bool screenBar_;
};

} // namespace

QString FirmwareUpload::LoaderFileName() {
#ifdef Q_OS_WIN
    return QStringLiteral("EmbeddedProgramLoader.exe");
#else
    return QStringLiteral("EmbeddedProgramLoader");
#endif
}

FirmwareUpload::FirmwareUpload(CommandLink& link, UnitVocabulary& vocabulary, ProgramState& state,
                               ShellControls& controls, SettingsStore& store, ShellHost& host,
                               std::function<void()> showSettingsError)
    : link_(link), vocabulary_(vocabulary), state_(state), controls_(controls), store_(store),
      host_(host), showSettingsError_(std::move(showSettingsError)),
      backupFolder_(UploadBackup::DefaultFolder()) {}

void FirmwareUpload::UploadEmbeddedSoftware() {
    // Cleared first, because only a successful OpenUploadPort sets it and the checks after Prepare
    // depend on it.
    UploadPortOpened = false;
    UserPrompts& prompts = link_.prompts();
    const MsgAnswer answer =
        prompts.messageBox(kQuestion, kTitle, MsgIcon::Critical, MsgButtons::YesNo, 1);
    // Goes on only after a Yes and only while the command link is closed; an open link ends it
    // with no message.
    if (answer != MsgAnswer::Yes || link_.state().isCommOpen())
        return;

    // Lives until this method returns, so the menus stay disabled through the loader run and
    // through Finish too.
    const ControlsGuard guard(controls_);
    Prepare();
    if (ReadStopped)
        report(QStringLiteral("Upload stopped: the unit is unchanged"), true);
    // A corrupt calibration ends the upload here without a report line; ReadAndCheck has already
    // called the settings-error callback if one is set and questions are on.
    if (CalibrationCorrupt || !UploadPortOpened || ReadStopped)
        return;
    if (ReadIncomplete) {
        report(QStringLiteral("Upload stopped: the unit's settings could not be read"), true);
        // unreadSilent_ tells silence apart from refusal for the parameter named in UnreadCommand,
        // and picks the message accordingly.
        prompts.messageBox(unreadSilent_
                               ? kNotAnswered +
                                     QStringLiteral(" (No answer to \"%1\".)").arg(UnreadCommand)
                               : kNotRead.arg(UnreadCommand),
                           kTitle, MsgIcon::Exclamation);
        return;
    }
    // A user setting the restore cannot send back would be lost to the loader's factory reset:
    // stop while nothing is lost yet, and name each one.
    if (const QStringList outside = settingsOutsideRestoreLimits(); !outside.isEmpty()) {
        report(QStringLiteral("Upload stopped: settings outside the restore's limits"), true);
        prompts.messageBox(kOutsideRestoreLimits.arg(outside.join(QLatin1Char('\n'))), kTitle,
                           MsgIcon::Exclamation);
        return;
    }
    runLoader();
}

QStringList FirmwareUpload::settingsOutsideRestoreLimits() const {
    QStringList lines;
    // Lists only values that were actually read and lie outside their range. With endsOnly, the
    // range is worded as its two ends ("min or max") rather than as a span.
    for (int g = 1; g <= kLastUserGroup; ++g) {
        for (int p : SettingRanges::userSettings(g)) {
            const RangeValue& r = ranges_.at(g, p);
            if (!r.read || r.inRange())
                continue;
            lines << QStringLiteral("%1  %2  (the restore takes %3 %4 %5)")
                         .arg(SettingRanges::readCommand(g, p), FormatGeneral(r.value),
                              FormatGeneral(r.min),
                              r.endsOnly ? QStringLiteral("or") : QStringLiteral("to"),
                              FormatGeneral(r.max));
        }
    }
    return lines;
}

void FirmwareUpload::runLoader() {
    UserPrompts& prompts = link_.prompts();
    // Nothing read from the unit may be lost once the loader has started: on disk first.
    QString error;
    // A failed write stops before the wait box appears, so the loader never starts; error carries
    // the reason into the message.
    if (!backup_.Write(ranges_, firmwareVersion_, QDateTime::currentDateTime(), backupFolder_,
                       &error)) {
        report(QStringLiteral("Upload stopped: the unit's settings could not be backed up"), true);
        prompts.messageBox(kBackupFailed.arg(error), kTitle, MsgIcon::Exclamation);
        return;
    }

    WaitBoxState& wait = prompts.waitBox();
    wait.setCaption(kWaitingCaption);
    wait.setProgressVisible(false);
    wait.setStopText(kStopLoaderButton);
    wait.show();
    qCInfo(lcUpload) << "starting" << runPath_;
    // The stop callback asks for confirmation; only a Yes lets ShellWait stop the loader, and
    // run.stopped then records it.
    const ShellWaitResult run = ShellWait(runPath_, loaderEnvironment(), &wait, [&prompts] {
        return prompts.messageBox(kStopLoaderQuestion, kTitle, MsgIcon::Exclamation,
                                  MsgButtons::YesNo, 1) == MsgAnswer::Yes;
    });
    // The wait box is shared, so its stop text and caption go back to their defaults for whoever
    // shows it next.
    wait.hide();
    wait.setStopText({});
    wait.setCaption(WaitBoxState::kDefaultCaption);

    switch (run.outcome) {
    case ShellWaitResult::Outcome::NotStarted:
        qCWarning(lcUpload) << "loader not started:" << run.error;
        report(QStringLiteral("Upload not started: the loader did not start"), true);
        prompts.messageBox(kTimeOut, kZvrTitle);
        return;
    case ShellWaitResult::Outcome::Abandoned:
        // The application is leaving; the loader carries on and the backup is on disk.
        return;
    case ShellWaitResult::Outcome::Ended:
        qCInfo(lcUpload) << "loader ended, exit code" << run.exitCode
                         << (run.crashed ? "(crashed)" : "") << (run.stopped ? "(stopped)" : "");
        // A loader that failed may have left the unit half-programmed: resetting and writing to
        // it now could only make things worse.
        if (run.stopped || run.crashed || run.exitCode != 0) {
            // The first case that applies names the failure: stopped, then crashed, then the exit
            // code.
            const QString how = run.stopped   ? QStringLiteral("it was stopped")
                                : run.crashed ? QStringLiteral("it crashed")
                                              : QStringLiteral("exit code %1").arg(run.exitCode);
            report(QStringLiteral("Upload failed: the loader ended badly (%1)").arg(how), true);
            prompts.messageBox(kLoaderFailed.arg(how, backupPlace()), kTitle, MsgIcon::Exclamation);
            return;
        }
        Finish();
        return;
    }
}

QProcessEnvironment FirmwareUpload::loaderEnvironment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The loader learns the port path and baud rate through these variables; Prepare closed the
    // port beforehand, so the loader can open it itself.
    env.insert(kPortVariable, link_.port().devicePath());
    env.insert(kBaudVariable, QString::number(link_.port().baudRate()));
    return env;
}

QString FirmwareUpload::backupPlace() const {
    QString place = backup_.folder();
    // Each backup file is shown relative to the folder, and only files that were actually written
    // are listed.
    if (!backup_.settingsFile().isEmpty())
        place +=
            QStringLiteral("\n") + QDir(backup_.folder()).relativeFilePath(backup_.settingsFile());
    if (!backup_.calibrationFile().isEmpty())
        place += QStringLiteral("\n") +
                 QDir(backup_.folder()).relativeFilePath(backup_.calibrationFile());
    return place;
}

void FirmwareUpload::Prepare() {
    // Only an explicit choice of port goes on; a form that ends any other way counts as cancel.
    state_.PortSelectCancelled = true;
    state_.PortSelect = true;
    host_.ShowPortForm();
    state_.PortSelect = false;
    // The form clears PortSelectCancelled only for an explicit choice of port; any other ending
    // keeps it true, and UploadCancelled follows it.
    UploadCancelled = state_.PortSelectCancelled;
    if (UploadCancelled)
        return;

    // The loader follows from the port: a real unit needs the maker's. Settled before anything
    // is sent, so that a missing one costs nothing.
    runPath_ = loaderPath_;
    if (runPath_.isEmpty()) {
        const LoaderChoice loader = ChooseLoader(link_.port().devicePath(), state_.SimulatedDevice);
        if (!loader.usable()) {
            report(QStringLiteral("Upload not started: no maker's loader"), true);
            link_.prompts().messageBox(kNoLoader.arg(QDir::toNativeSeparators(MakerLoaderPath())),
                                       kTitle, MsgIcon::Exclamation);
            return;
        }
        runPath_ = loader.path;
        report(loader.describe(), false);
    }

    // OpenUploadPort shows its own message when it fails, so a closed link simply returns here.
    OpenUploadPort();
    if (!link_.state().isCommOpen())
        return;
    // Every parameter is reset first, so nothing from an earlier read counts as read now.
    ranges_.InitSettingRanges();
    firmwareVersion_ = QueryFirmwareVersion();
    // Nothing has been sent yet: the person may end it here and lose nothing.
    WaitBoxState& wait = link_.prompts().waitBox();
    wait.setStopText(kStopReadingButton);
    ReadAndCheck();
    wait.setStopText({});
    // The port is closed whatever the read found, since the loader opens it itself.
    closePort();
}

bool FirmwareUpload::stopConfirmed(const QString& question) {
    UserPrompts& prompts = link_.prompts();
    // takeStopRequest consumes the press. The question is asked only after a press, and a No lets
    // the read go on with the request gone.
    return prompts.waitBox().takeStopRequest() &&
           prompts.messageBox(question, kTitle, MsgIcon::Question, MsgButtons::YesNo, 1) ==
               MsgAnswer::Yes;
}

void FirmwareUpload::OpenUploadPort() {
    UserPrompts& prompts = link_.prompts();
    SerialPort& port = link_.port();
    if (port.portOpen()) {
        prompts.messageBox(kPortAlreadyOpen, kZvrTitle);
        return;
    }
    if (!port.setPortOpen(true)) {
        // Whatever the reason, the person can only pick another port.
        prompts.messageBox(SerialPort::openFailureMessage(port.lastError(), port.lastErrorDetail()),
                           SerialPort::openFailureTitle(), MsgIcon::Exclamation);
        prompts.setBusyPointer(false);
        return;
    }

    link_.BeginConversation();
    // Straight through the port: the link is not open, and a unit that does not answer here
    // is no ZVR-100 (or not at this rate).
    bool answered = false;
    // Up to two tries, each a raw version command followed by a 1000 ms wait. A failed send ends
    // the tries at once, and the reply must contain the unit's name to count as an answer.
    for (int attempt = 0; attempt < 2 && !answered; ++attempt) {
        if (!link_.SendRaw(QStringLiteral("GF-VER\r\n")))
            break;
        link_.DelayForAnswer(kPortCheckWaitMs);
        answered = link_.TakeRaw().contains(kUnitName);
    }
    if (!answered) {
        // The port is closed again so a failed check leaves nothing open, and UploadPortOpened
        // stays false.
        link_.MarkLinkClosed();
        prompts.messageBox(kCouldNotOpen, kZvrTitle);
        port.setPortOpen(false);
        return;
    }
    link_.MarkLinkOpen();
    UploadPortOpened = true;
}

void FirmwareUpload::closePort() {
    if (link_.port().portOpen())
        link_.port().setPortOpen(false);
    link_.MarkLinkClosed();
}

QString FirmwareUpload::QueryFirmwareVersion() {
    const int timeout = link_.state().DefaultTimeout;
    QString reply = link_.SendCommand(QStringLiteral("gf-ver"), kPrompt, timeout);
    // One retry when the first reply has no VER in it.
    if (!reply.contains(QLatin1String("VER")))
        reply = link_.SendCommand(QStringLiteral("gf-ver"), kPrompt, timeout);
    const int at = reply.indexOf(QLatin1String("VER "));
    // Takes at most seven characters after "VER ", trimmed; a reply without that text gives an
    // empty string.
    return at < 0 ? QString() : reply.mid(at + 4, 7).trimmed();
}

void FirmwareUpload::ReadRangeValue(int group, int param) {
    const UnitReply reply = vocabulary_.read(group, param, Wording::Upload);
    RangeValue& r = ranges_.at(group, param);
    // A refusal that is not a link failure leaves read and unanswered as they were, which after
    // InitSettingRanges means unread.
    if (reply.done()) {
        r.value = *reply.value;
        r.read = true;
        r.unanswered = false;
    } else if (reply.linkFailed()) {
        r.unanswered = true;
    }
}

void FirmwareUpload::ReadAndCheck(bool beforeLoader) {
    UserPrompts& prompts = link_.prompts();
    WaitBoxState& wait = prompts.waitBox();
    // Every flag from the previous read is cleared first, so each call reports only what it found
    // itself.
    UserSettingsOutOfRange = false;
    StyleNumberNeeded = false;
    CalibrationCorrupt = false;
    ReadIncomplete = false;
    ReadStopped = false;
    UnreadCommand.clear();
    wait.setProgressMaximum(kProgressMaximum);
    wait.setProgress(0);
    wait.setProgressVisible(true);
    wait.setCaption(kReadingCaption);
    wait.show();
    prompts.setBusyPointer(true);

    // A press of the stop is looked at between two reads, never in the middle of an exchange.
    const bool stoppable = !wait.stopText().isEmpty();
    for (int g = 1; g <= SettingRanges::kGroupCount && !ReadIncomplete && !ReadStopped; ++g) {
        for (int p = 1; p <= SettingRanges::paramCount(g); ++p) {
            if (stoppable && stopConfirmed(kStopReadingQuestion)) {
                ReadStopped = true;
                break;
            }
            ReadRangeValue(g, p);
            const RangeValue& r = ranges_.at(g, p);
            // An out-of-range value is read once more, and the second answer stands, whatever it
            // is.
            if (r.read && !r.inRange())
                ReadRangeValue(g, p);
            const QString command = SettingRanges::readCommand(g, p);
            // Records whether this parameter went unanswered, so after a break it describes the
            // parameter named in UnreadCommand.
            unreadSilent_ = r.unanswered;
            if (r.unanswered) {
                // A silent unit would cost a time-out per parameter; what is missing now
                // cannot be restored anyway.
                qCWarning(lcUpload) << "no answer to" << command;
                ReadIncomplete = true;
                UnreadCommand = command;
                break;
            }
            // The unit answered but gave no value; this stops the read only when beforeLoader is
            // true.
            if (!r.read && beforeLoader) {
                // Refused: its value would be lost to the loader's factory reset.
                qCWarning(lcUpload) << "no value for" << command;
                ReadIncomplete = true;
                UnreadCommand = command;
                break;
            }
            if (!r.read || r.inRange())
                continue;
            // Out-of-range values are sorted by kind in this order; an out-of-range parameter that
            // is none of the three sets no flag.
            if (g == kCal)
                CalibrationCorrupt = true;
            else if (SettingRanges::isUserSetting(g, p))
                UserSettingsOutOfRange = true;
            else if (SettingRanges::isStyleSetting(g, p))
                StyleNumberNeeded = true;
        }
        if (ReadIncomplete || ReadStopped)
            break;
        // Progress moves in whole steps per finished group: with 10 groups, finishing group 3
        // shows 30.
        wait.setProgress(kProgressMaximum * g / SettingRanges::kGroupCount);
        if (g == kLastUserGroup) {
            // The version answer is discarded here; the query and the 200 ms pause sit between the
            // user groups and the rest.
            QueryFirmwareVersion();
            link_.Delay(200);
        }
    }

    link_.Delay(100);
    // A press after the last read still counts: the loader has not started.
    if (stoppable && !ReadIncomplete && !ReadStopped && stopConfirmed(kStopReadingQuestion))
        ReadStopped = true;
    wait.hide();
    prompts.setBusyPointer(false);
    // With askQuestions_ off, as restoreBackup sets it, neither the style question nor the
    // settings-error callback runs.
    if (ReadIncomplete || ReadStopped || !askQuestions_)
        return;
    if (StyleNumberNeeded)
        AskStyleNumber();
    if (CalibrationCorrupt && showSettingsError_)
        showSettingsError_();
}

void FirmwareUpload::AskStyleNumber() {
    UserPrompts& prompts = link_.prompts();
    for (int p : {6, 7}) {
        // cnf 6 and 7 are set to 1 and counted as read before any question is asked, whatever the
        // answer turns out to be.
        ranges_.at(kCnf, p).value = 1;
        ranges_.at(kCnf, p).read = true;
    }
    RangeValue& style = ranges_.at(kCnf, SettingRanges::kStyleParam);
    for (int attempt = 0; attempt < kStyleAttempts; ++attempt) {
        const QString answer =
            prompts.inputBox(kStylePrompt, kZvrTitle).value_or(QString()).trimmed().toUpper();
        if (answer == kStyleN1 || answer == kStyleN5) {
            style.value = answer == kStyleN1 ? 1 : 5;
            style.read = true;
            return;
        }
        // After three wrong answers the style value stays unread, and writeSaved then skips it.
        prompts.messageBox(kInvalidStyle, kZvrTitle);
    }
}

void FirmwareUpload::Finish() {
    // Guards a call after a cancelled port form, so nothing is opened in that case.
    if (UploadCancelled)
        return;
    UserPrompts& prompts = link_.prompts();
    WaitBoxState& wait = prompts.waitBox();
    wait.setCaption(kOpeningCaption);
    wait.setProgress(0);
    wait.show();
    OpenUploadPort();
    wait.hide();

    if (!link_.state().isCommOpen()) {
        report(QStringLiteral("Uploaded; settings not sent back: no answer"), true);
        prompts.messageBox(kNotReopened.arg(backupPlace()), kTitle, MsgIcon::Exclamation);
        return;
    }
    const JournalSource source(vocabulary_.journal(), JournalSource::kUploadRestore);
    // The reset is what the loader's new software expects; whatever it answered, the restore
    // below writes every setting and its check reads them all back.
    if (const UnitReply reset = vocabulary_.defaultAll(); !reset.done())
        qCWarning(lcUpload).noquote() << reset.describe();
    if (const UnitReply saved = vocabulary_.saveAll(Wording::Upload); !saved.done())
        qCWarning(lcUpload).noquote() << saved.describe();
    // The version reply is discarded here.
    QueryFirmwareVersion();
    // What goes back, as read before the loader (and as the style question settled it).
    const SettingRanges saved = ranges_;
    // Restore writes from ranges_. verifyRestore then reinitialises ranges_ and reads the unit
    // into it afresh, which is why the copy was taken first.
    Restore();
    // An aborted restore is reported before any check, and the backup's place is named so the
    // settings can be sent later.
    if (restoreAborted_) {
        closePort();
        wait.setCaption(WaitBoxState::kDefaultCaption);
        report(QStringLiteral("Uploaded; restore incomplete: the ZVR-100 stopped answering"), true);
        prompts.messageBox(kRestoreIncomplete.arg(backupPlace()), kTitle, MsgIcon::Exclamation);
        return;
    }
    if (!verifyRestore(saved)) {
        closePort();
        wait.setCaption(WaitBoxState::kDefaultCaption);
        report(QStringLiteral("Uploaded; settings sent back, not checked"), true);
        prompts.messageBox(kFinishedUnchecked.arg(backupPlace()), kTitle, MsgIcon::Exclamation);
        return;
    }
    closePort();
    wait.setCaption(WaitBoxState::kDefaultCaption);
    // Only a checked match, committed to the unit's memory, is a success.
    if (!restoreSaved_) {
        // Not saved outranks differences: without a confirmed save, a clean compare still counts
        // as failure.
        report(QStringLiteral("Uploaded; settings sent back, not saved"), true);
        prompts.messageBox(kUploadNotSaved.arg(backupPlace()), kTitle, MsgIcon::Exclamation);
    } else if (RestoreDifferences.isEmpty()) {
        report(QStringLiteral("Uploaded; settings sent back and saved"), false);
        prompts.messageBox(kFinished.arg(backupPlace()), kTitle, MsgIcon::Information);
    } else {
        // RestoreDifferences lists every setting that differs, including any extras the person
        // declined to send.
        report(QStringLiteral("Uploaded; %1 settings differ").arg(RestoreDifferences.size()), true);
        prompts.messageBox(kRestoreDiffers.arg(RestoreDifferences.size())
                               .arg(RestoreDifferences.join(QLatin1Char('\n')), backupPlace()),
                           kTitle, MsgIcon::Exclamation);
    }
}

// Returns false only when the fresh read stopped early; any differences are left in
// RestoreDifferences for the caller.
bool FirmwareUpload::verifyRestore(const SettingRanges& saved) {
    UserPrompts& prompts = link_.prompts();
    // The check reads everything afresh: a refused read must not pass for the old value.
    ranges_.InitSettingRanges();
    ReadAndCheck(false);
    if (ReadIncomplete)
        return false;
    QList<std::pair<int, int>> extras;
    QStringList lines;
    RestoreDifferences = compareWithSaved(saved, &extras, &lines);
    // Extras are settings that differ but lie outside the restored set, so Restore never wrote
    // them; they are sent only after a Yes.
    if (!extras.isEmpty()) {
        if (prompts.messageBox(kExtrasQuestion.arg(lines.join(QLatin1Char('\n'))), kTitle,
                               MsgIcon::Question, MsgButtons::YesNo) == MsgAnswer::Yes) {
            sendBackExtras(saved, extras);
            // Compared again without collecting extras, so the question is never asked a second
            // time.
            RestoreDifferences = compareWithSaved(saved);
        }
    }
    return true;
}

FirmwareUpload::RestoreResult FirmwareUpload::RestoreBackup(const QString& settingsFile,
                                                            const QString& calibrationFile) {
    const JournalSource source(vocabulary_.journal(), JournalSource::kRestore);
    const RestoreResult result = restoreBackup(settingsFile, calibrationFile);
    // Only maps the outcome to a report line; restoreBackup has already shown the messages.
    switch (result) {
    case RestoreResult::Verified:
        report(QStringLiteral("Backup restored and saved in the ZVR-100"), false);
        break;
    case RestoreResult::Differs:
        report(QStringLiteral("Backup restored, %1 settings differ").arg(RestoreDifferences.size()),
               true);
        break;
    case RestoreResult::NotSaved:
        report(QStringLiteral("Backup sent, not saved: no SAVE ALL from the ZVR-100"), true);
        break;
    case RestoreResult::Incomplete:
        report(QStringLiteral("Restore incomplete: the ZVR-100 stopped answering"), true);
        break;
    case RestoreResult::LinkClosed:
        report(QStringLiteral("Not restored: the link is closed"), true);
        break;
    case RestoreResult::Unusable:
    case RestoreResult::OutOfLimits:
        report(QStringLiteral("Not restored: the backup cannot be sent"), true);
        break;
    case RestoreResult::PresentRefused:
    case RestoreResult::PresentUnread:
    case RestoreResult::BackupNotWritten:
        report(QStringLiteral("Not restored: the unit's settings could not be backed up"), true);
        break;
    }
    return result;
}

FirmwareUpload::RestoreResult FirmwareUpload::restoreBackup(const QString& settingsFile,
                                                            const QString& calibrationFile) {
    UserPrompts& prompts = link_.prompts();
    if (!link_.state().isCommOpen()) {
        prompts.messageBox(Connection::kNotOpenMessage, kZvrTitle, MsgIcon::Exclamation);
        return RestoreResult::LinkClosed;
    }
    QString error;
    // The backup's contents go straight into ranges_, replacing whatever was there.
    if (!UploadBackup::Read(settingsFile, calibrationFile, ranges_, &error)) {
        prompts.messageBox(kBackupUnusable.arg(error), kTitle, MsgIcon::Exclamation);
        return RestoreResult::Unusable;
    }
    // What the unit would refuse, or what the upload itself would not trust, is not sent at all.
    for (int g = 1; g <= SettingRanges::kGroupCount; ++g) {
        for (int p = 1; p <= SettingRanges::paramCount(g); ++p) {
            const RangeValue& r = ranges_.at(g, p);
            if (!r.read || r.inRange())
                continue;
            // Out-of-range values of parameters the restore does not send are passed over. The
            // first out-of-range value that would be sent ends the restore before anything is
            // written.
            if (!SettingRanges::isRestored(g, p))
                continue;
            prompts.messageBox(
                kBackupOutOfLimits.arg(SettingRanges::readCommand(g, p))
                    .arg(FormatGeneral(r.value), FormatGeneral(r.min), FormatGeneral(r.max)),
                kTitle, MsgIcon::Exclamation);
            return RestoreResult::OutOfLimits;
        }
    }
    UserSettingsOutOfRange = false;
    // Questions stay off until the end, and every return from here on puts the old setting back.
    const bool ask = std::exchange(askQuestions_, false);
    const SettingRanges saved = ranges_;

    // What the unit holds now is kept too before anything is overwritten: the wrong backup
    // restored by mistake can be undone. A backup that could not be read whole is no backup:
    // a refused read stops it as silence does.
    ranges_.InitSettingRanges();
    ReadAndCheck(true);
    if (ReadIncomplete) {
        askQuestions_ = ask;
        prompts.messageBox(unreadSilent_ ? kRestoreNotRead.arg(UnreadCommand)
                                         : kRestoreRefusedRead.arg(UnreadCommand),
                           kTitle, MsgIcon::Exclamation);
        // Silence and refusal are returned as separate results.
        return unreadSilent_ ? RestoreResult::PresentUnread : RestoreResult::PresentRefused;
    }
    // QueryFirmwareVersion runs here, after the read, to stamp the backup of the present settings.
    if (!backup_.Write(ranges_, QueryFirmwareVersion(), QDateTime::currentDateTime(), backupFolder_,
                       &error)) {
        askQuestions_ = ask;
        prompts.messageBox(kRestoreBackupFailed.arg(error), kTitle, MsgIcon::Exclamation);
        return RestoreResult::BackupNotWritten;
    }
    // ranges_ goes back to the backup's values, which are what Restore writes.
    ranges_ = saved;
    Restore();
    const QString where = QDir::toNativeSeparators(settingsFile) +
                          (calibrationFile.isEmpty()
                               ? QString()
                               : QStringLiteral("\n") + QDir::toNativeSeparators(calibrationFile)) +
                          QStringLiteral("\n\nThe unit's settings before the restore are kept "
                                         "in:\n") +
                          backupPlace();
    // Incomplete is left in place both for an aborted restore and for a check whose read stopped
    // early.
    RestoreResult result = RestoreResult::Incomplete;
    if (restoreAborted_) {
        prompts.messageBox(kBackupIncomplete.arg(where), kTitle, MsgIcon::Exclamation);
    } else if (!restoreSaved_) {
        // Read back now, working memory would match without any commit: that is no restore.
        prompts.messageBox(kBackupNotSaved.arg(where), kTitle, MsgIcon::Exclamation);
        result = RestoreResult::NotSaved;
    } else if (!verifyRestore(saved)) {
        prompts.messageBox(kBackupIncomplete.arg(where), kTitle, MsgIcon::Exclamation);
    } else if (RestoreDifferences.isEmpty()) {
        prompts.messageBox(kBackupRestored.arg(where), kTitle, MsgIcon::Information);
        result = RestoreResult::Verified;
    } else {
        prompts.messageBox(kBackupDiffers.arg(RestoreDifferences.size())
                               .arg(RestoreDifferences.join(QLatin1Char('\n')), where),
                           kTitle, MsgIcon::Exclamation);
        result = RestoreResult::Differs;
    }
    askQuestions_ = ask;
    return result;
}

QStringList FirmwareUpload::compareWithSaved(const SettingRanges& saved,
                                             QList<std::pair<int, int>>* extras,
                                             QStringList* extraLines) {
    QStringList lines;
    for (int g = 1; g <= SettingRanges::kGroupCount; ++g) {
        for (int p = 1; p <= SettingRanges::paramCount(g); ++p) {
            const RangeValue& before = saved.at(g, p);
            const RangeValue& after = ranges_.at(g, p);
            // Settings the first read never got are skipped. A setting missing from the second
            // read counts as different and is shown as "no value".
            if (!before.read || (after.read && after.value == before.value))
                continue;
            const QString line =
                QStringLiteral("%1  before %2  after %3")
                    .arg(SettingRanges::readCommand(g, p), FormatGeneral(before.value),
                         after.read ? FormatGeneral(after.value) : QStringLiteral("no value"));
            lines << line;
            // Every difference is listed; only those outside the restored set also become extras.
            if (SettingRanges::isRestored(g, p))
                continue;
            if (extras)
                extras->append({g, p});
            if (extraLines)
                *extraLines << line;
        }
    }
    return lines;
}

void FirmwareUpload::sendBackExtras(const SettingRanges& saved,
                                    const QList<std::pair<int, int>>& extras) {
    // writeSaved sends from ranges_, so ranges_ points at the saved values during the writes and
    // is put back to the present read afterwards.
    const SettingRanges now = ranges_;
    ranges_ = saved;
    for (const auto& [g, p] : extras)
        if (!writeSaved(g, p) && restoreAborted_)
            break;
    ranges_ = now;
    // No save is sent after an abort.
    const bool committed = !restoreAborted_ && saveAll();
    settleWritten(committed);
    if (!restoreAborted_)
        restoreSaved_ = committed && restoreSaved_;
    // What the unit holds now.
    for (const auto& [g, p] : extras) {
        // Marked unread first, so a refused read shows as no value instead of the old one.
        ranges_.at(g, p).read = false;
        ReadRangeValue(g, p);
    }
}

bool FirmwareUpload::writeSaved(int group, int param) {
    const RangeValue& r = ranges_.at(group, param);
    // A parameter the unit never reported has no saved value to send.
    if (!r.read)
        return true;
    const UnitReply reply = vocabulary_.restoreValue(group, param, r.value);
    if (reply.done()) {
        // A setting the store holds; the unit's commands (mode switches) are not settings to save.
        const ParameterInfo* info = ParameterCatalogue::find(group, param);
        // The double is rounded half to even. It is kept for the store only when it fits in 32
        // bits, the store holds the parameter, and the parameter is not a command.
        const std::optional<qint32> value = RoundHalfEvenToInt32(r.value);
        if (SettingsStore::contains(group, param) && info && !info->command && value)
            written_.append({group, param, *value});
        return true;
    }
    qCWarning(lcUpload).noquote() << reply.describe();
    // A few silent commands in a row: the unit is gone, and every further edit would only add
    // its own time-out.
    if (link_.state().timeoutCount() > 2 || !link_.port().portOpen())
        restoreAborted_ = true;
    return false;
}

void FirmwareUpload::settleWritten(bool saved) {
    // After a save the store is marked saved; otherwise setTaken is called for each written value.
    // Either way written_ is emptied so the next batch starts fresh.
    if (saved) {
        store_.markSaved();
    } else {
        for (const Written& w : written_)
            store_.setTaken(w.group, w.param, w.value);
    }
    written_.clear();
}

void FirmwareUpload::report(const QString& text, bool failed) {
    controls_.ReportOutcome(text, failed);
}

bool FirmwareUpload::saveAll() {
    const UnitReply reply = vocabulary_.saveAll(Wording::Upload);
    if (!reply.done())
        qCWarning(lcUpload).noquote() << reply.describe();
    return reply.done();
}

void FirmwareUpload::Restore() {
    UserPrompts& prompts = link_.prompts();
    WaitBoxState& wait = prompts.waitBox();
    wait.setProgressMaximum(kProgressMaximum);
    wait.setProgress(0);
    wait.setProgressVisible(true);
    wait.setCaption(kSendingCaption);
    wait.show();

    restoreAborted_ = false;
    written_.clear();
    // A user setting out of range skips all user settings and shows a message, but the style and
    // calibration values are still sent.
    if (!UserSettingsOutOfRange) {
        for (int g = 1; g <= kLastUserGroup && !restoreAborted_; ++g) {
            for (int p : SettingRanges::userSettings(g))
                if (!writeSaved(g, p) && restoreAborted_)
                    break;
        }
    } else {
        prompts.messageBox(kUserSettingsOutOfRange, kZvrTitle);
    }
    for (int p : SettingRanges::styleSettings())
        if (restoreAborted_ || (!writeSaved(kCnf, p) && restoreAborted_))
            break;

    // With integer arithmetic, 100 * 18 / 21 gives 85.
    wait.setProgress(kProgressMaximum * 18 / 21);
    for (int p = 1; p <= SettingRanges::paramCount(kCal); ++p)
        if (restoreAborted_ || (!writeSaved(kCal, p) && restoreAborted_))
            break;

    // The save is sent only when nothing aborted, and its success is what restoreSaved_ records.
    restoreSaved_ = !restoreAborted_ && saveAll();
    settleWritten(restoreSaved_);
    wait.setProgress(kProgressMaximum);
    link_.Delay(100);
    wait.hide();
}

} // namespace zvr
