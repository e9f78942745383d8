#pragma once

#include "common/vb_bool.h"
#include "firmware/setting_ranges.h"
#include "firmware/upload_backup.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

namespace zvr {

class CommandLink;
class SettingsStore;
class ShellControls;
class ShellHost;
class UnitVocabulary;
struct ProgramState;

// Putting new embedded software into the unit through the outside loader program, with the
// unit's settings read and checked before, kept on disk while the loader runs, and sent back
// afterwards. Runs only while the normal link is closed; it opens and closes the port itself and
// leaves the link closed.
class FirmwareUpload {
public:
    static inline const QString kTitle = QStringLiteral("ZVR-100 Embedded Software Uploading");
    static inline const QString kQuestion = QStringLiteral(
        "Make sure your ZVR-100 device is disconnected with Generator and Bus and your current "
        "settings are saved into a file. Do you want to continue ?");
    static inline const QString kPortAlreadyOpen =
        QStringLiteral("Port already open. Close the port and try again. ");
    static inline const QString kCouldNotOpen = QStringLiteral("Could not open comm port");
    static inline const QString kTimeOut = QStringLiteral("Time Out");
    static inline const QString kStylePrompt =
        QStringLiteral("Please input the style number at the back of the ZVR-100 unit, example: "
                       "ZVR-100-N1 or ZVR-100-N5");
    static inline const QString kInvalidStyle = QStringLiteral("This is not a valid style number.");
    static inline const QString kUserSettingsOutOfRange =
        QStringLiteral("Some user settings are out of range. So the default settings are used. "
                       "The original settings has to be reconfigured");
    static inline const QString kReadingCaption = QStringLiteral("Reading & Checking Settings");
    static inline const QString kOpeningCaption = QStringLiteral("Opening Comm Port");
    static inline const QString kSendingCaption = QStringLiteral("Sending Saved Settings");
    static inline const QString kNotAnswered = QStringLiteral(
        "The ZVR-100 stopped answering while its settings were read. The upload was stopped before "
        "the loader started; the unit is unchanged.");
    static inline const QString kFinished = QStringLiteral(
        "The embedded software upload has finished and the settings were sent back to the "
        "ZVR-100.\n\nThe settings read before the upload are kept in:\n%1\n\nLog on again to work "
        "with the unit.");
    static inline const QString kFinishedUnchecked =
        QStringLiteral("The embedded software upload has finished, but the ZVR-100 did not answer "
                       "every read after "
                       "the settings were sent back: check them when you log on again.\n\nThe "
                       "settings read before "
                       "the upload are kept in:\n%1");
    static inline const QString kNotRead = QStringLiteral(
        "The ZVR-100 gave no value for \"%1\". A setting that cannot be read cannot be sent "
        "back after the loader, so the upload was stopped before the loader started; the unit is "
        "unchanged.");
    static inline const QString kOutsideRestoreLimits = QStringLiteral(
        "These settings of the ZVR-100 are outside the limits the upload can send back after the "
        "loader, which would leave them at factory values:\n\n%1\n\nThe upload was stopped "
        "before the loader started; the unit is unchanged. Bring them within those limits (and "
        "save them with Save all), then upload again.");
    static inline const QString kLoaderFailed = QStringLiteral(
        "The embedded software loader did not finish normally (%1). Nothing more was sent to the "
        "ZVR-100: its settings were not reset or sent back, and it is left as the loader left "
        "it.\n\nThe settings read before the upload are kept in:\n%2");
    static inline const QString kRestoreIncomplete = QStringLiteral(
        "The embedded software upload has finished, but the ZVR-100 stopped answering while its "
        "settings were sent back: the restore is incomplete and the unit may hold factory "
        "settings.\n\nThe settings read before the upload are kept in:\n%1\n\nOnce the unit "
        "answers, log on and send them back with FactorySetting > Restore Backup.");
    static inline const QString kRestoreDiffers = QStringLiteral(
        "The embedded software upload has finished, but %1 of the ZVR-100's settings are not "
        "what they were before it:\n\n%2\n\nThe settings read before the upload are kept "
        "in:\n%3\n\nLog on and send them back with FactorySetting > Restore Backup.");
    static inline const QString kExtrasQuestion = QStringLiteral(
        "These settings, which the restore does not send back with the others, now differ from "
        "the values it started from:\n\n%1\n\nSend those values back to the unit (and save "
        "them with Save all)?");
    // Restoring a backup.
    static inline const QString kBackupUnusable = QStringLiteral("The backup cannot be used: %1");
    static inline const QString kBackupOutOfLimits = QStringLiteral(
        "The backup's value %2 for \"%1\" is outside the limits the ZVR-100 accepts (%3 to %4); "
        "nothing was sent.");
    static inline const QString kRestoreNotRead = QStringLiteral(
        "The ZVR-100 stopped answering while its present settings were read (no answer to "
        "\"%1\"). Nothing was sent; the unit is unchanged.");
    static inline const QString kRestoreRefusedRead = QStringLiteral(
        "The ZVR-100 refused to give its present setting \"%1\", so they could not all be kept "
        "in a backup before the restore. Nothing was sent; the unit is unchanged.");
    static inline const QString kRestoreBackupFailed = QStringLiteral(
        "The ZVR-100's present settings could not be saved to disk, so nothing was sent; the unit "
        "is unchanged.\n%1");
    static inline const QString kBackupRestored = QStringLiteral(
        "The settings of the backup were sent to the ZVR-100, saved in it, and read back: every "
        "one matches.\n\n%1");
    static inline const QString kBackupDiffers = QStringLiteral(
        "The settings of the backup were sent to the ZVR-100, but %1 of them are not what the "
        "backup holds:\n\n%2\n\nBackup: %3");
    static inline const QString kBackupIncomplete = QStringLiteral(
        "The ZVR-100 stopped answering while the backup was sent: the restore is incomplete. "
        "Send it again once the unit answers.\n\nBackup: %1");
    static inline const QString kBackupNotSaved = QStringLiteral(
        "The settings of the backup were sent to the ZVR-100, but it did not confirm SAVE ALL: "
        "they are in its working memory but not saved, and will be lost when it is switched "
        "off. Send the backup again once the unit answers.\n\n%1");
    static inline const QString kUploadNotSaved = QStringLiteral(
        "The embedded software upload has finished and the settings were sent back, but the "
        "ZVR-100 did not confirm SAVE ALL: they are in its working memory but not saved, and "
        "will be lost when it is switched off.\n\nThe settings read before the upload are kept "
        "in:\n%1\n\nLog on and send them back with FactorySetting > Restore Backup.");
    // A real unit and no maker's loader: %1 is where it goes.
    static inline const QString kNoLoader = QStringLiteral(
        "The maker's embedded software loader is not installed, so the upload cannot start; the "
        "unit is unchanged.\n\nPut the maker's EmbeddedProgramLoader at:\n%1\n\n(The stand-in "
        "that comes with this program only serves the simulated unit.)");
    static inline const QString kWaitingCaption =
        QStringLiteral("Waiting for the embedded software loader to finish...");
    // The wait box's button while the loader runs, and the question it asks first.
    static inline const QString kStopLoaderButton = QStringLiteral("Stop the loader");
    static inline const QString kStopLoaderQuestion = QStringLiteral(
        "Stop the embedded software loader now?\n\nA loader stopped while it writes may leave "
        "the ZVR-100 without working embedded software; stop it only when it has plainly stopped "
        "making progress. Nothing more is sent to the unit afterwards, and the settings read "
        "before the upload stay in the backup.");

    // The wait box's button while the settings are read before the loader, and its question.
    static inline const QString kStopReadingButton = QStringLiteral("Stop reading");
    static inline const QString kStopReadingQuestion = QStringLiteral(
        "Stop reading the ZVR-100's settings?\n\nThe upload ends here, before the loader starts: "
        "nothing more is sent to the unit, and it is left unchanged.");

    // The loader's name in a folder.
    static QString LoaderFileName();
    // Environment variables that tell the loader the port the settings were read on, and its
    // baud rate.
    static inline const QString kPortVariable = QStringLiteral("ZVR100_PORT");
    static inline const QString kBaudVariable = QStringLiteral("ZVR100_BAUD");

    // showSettingsError shows frmSettingsError modally. The store learns which settings the
    // restore leaves unsaved in the unit (all of them when its SAVE ALL is not confirmed).
    // vocabulary: the program's, so that the restore's edits and Save all reach the journal.
    FirmwareUpload(CommandLink& link, UnitVocabulary& vocabulary, ProgramState& state,
                   ShellControls& controls, SettingsStore& store, ShellHost& host,
                   std::function<void()> showSettingsError);

    // FactorySetting > Uploading Embedded Software.
    void UploadEmbeddedSoftware();

    // The steps, in the order the upload runs them.
    void Prepare();
    void OpenUploadPort();
    // One parameter of the table: its read command, the value after "n=" when the reply has it.
    void ReadRangeValue(int group, int param);
    // Every parameter of groups 1..9, out-of-range values read twice, then the flags' questions.
    // Before the loader, a parameter the unit gives no value for (silence or "?") ends the pass:
    // it could not be restored. Afterwards, as the check of the restore, only silence does.
    // Where the wait box offers a stop, a press the person confirms ends it too (ReadStopped).
    void ReadAndCheck(bool beforeLoader = true);
    void AskStyleNumber();
    void Finish();
    void Restore();

    // How a restore of a backup ended.
    enum class RestoreResult {
        Verified,         // sent, saved, read back: every value matches the backup
        LinkClosed,       // the link was not open; nothing was sent
        Unusable,         // the backup could not be read; nothing was sent
        OutOfLimits,      // a value of the backup is outside the limits; nothing was sent
        PresentRefused,   // the unit refused a read of its present settings; nothing was sent
        PresentUnread,    // the unit did not answer a read of its present settings; nothing sent
        BackupNotWritten, // the present settings could not be written to disk; nothing was sent
        Incomplete,       // the unit stopped answering during the restore or its check
        NotSaved,         // sent, but SAVE ALL was refused or not answered
        Differs,          // sent and saved, but values read back differ from the backup
    };
    // FactorySetting > Restore Backup and the command line's restore, over the open link: a
    // backup's settings (with a calibration file, its calibration too) checked against the
    // table's limits, sent as the upload sends them back, saved, read back and compared. Only
    // Verified is a success; every outcome was told to the person. The link stays open.
    [[nodiscard]] RestoreResult RestoreBackup(const QString& settingsFile,
                                              const QString& calibrationFile = {});
    // "gf-ver", once more when the reply lacks "VER". The version ("1.04.02"), empty if none.
    QString QueryFirmwareVersion();

    // The loader to run whatever the port (tests); by default it is chosen once the port is
    // (ChooseLoader: the maker's, or the stand-in for the built-in simulated unit only). Where
    // backups go (default: UploadBackup::DefaultFolder()).
    void setLoaderPath(const QString& path) { loaderPath_ = path; }
    QString loaderPath() const { return loaderPath_; }
    void setBackupFolder(const QString& folder) { backupFolder_ = folder; }

    const SettingRanges& ranges() const { return ranges_; }
    SettingRanges& ranges() { return ranges_; }
    const UploadBackup& backup() const { return backup_; }

    VbBool UploadPortOpened;
    VbBool UploadCancelled;
    VbBool UserSettingsOutOfRange;
    VbBool StyleNumberNeeded;
    VbBool CalibrationCorrupt;
    // The last read-and-check pass ended early: the unit stopped answering or the port went, or
    // (before the loader) refused a read.
    bool ReadIncomplete = false;
    // The person stopped the last pass: the upload ends before the loader.
    bool ReadStopped = false;
    // The read command the last pass got no value for (empty when it had them all).
    QString UnreadCommand;
    // After the restore: the parameters that do not hold the value read before the loader, one
    // line each ("READ CNF 11=  before 2400  after 1200").
    QStringList RestoreDifferences;

private:
    RestoreResult restoreBackup(const QString& settingsFile, const QString& calibrationFile);
    QProcessEnvironment loaderEnvironment() const;
    // False when the unit did not take the value (refused, or silent: see restoreAborted_).
    bool writeSaved(int group, int param);
    // One line per parameter whose value now differs from saved; those the restore does not send
    // back itself go to extras (and their lines to extraLines) as well.
    QStringList compareWithSaved(const SettingRanges& saved,
                                 QList<std::pair<int, int>>* extras = nullptr,
                                 QStringList* extraLines = nullptr);
    void sendBackExtras(const SettingRanges& saved, const QList<std::pair<int, int>>& extras);
    // After a restore: everything read again and compared with saved (the settings outside the
    // restore lists offered back first); RestoreDifferences holds what still differs. False when
    // the unit stopped answering during the reads.
    bool verifyRestore(const SettingRanges& saved);
    void closePort();
    // The wait box's stop was pressed since the last look, and the person says Yes to question.
    bool stopConfirmed(const QString& question);
    void runLoader();
    // One line per user setting read before the loader that the restore could not send back.
    QStringList settingsOutsideRestoreLimits() const;
    // "SAVE ALL"; true only when the unit confirmed it.
    bool saveAll();
    // After a SAVE ALL (or none): confirmed, nothing the unit holds is unsaved; otherwise what
    // was written since the last one is, in the store's count.
    void settleWritten(bool saved);
    // The status bar's account of the upload or the restore.
    void report(const QString& text, bool failed);
    QString backupPlace() const;

    CommandLink& link_;
    UnitVocabulary& vocabulary_;
    ProgramState& state_;
    ShellControls& controls_;
    SettingsStore& store_;
    ShellHost& host_;
    std::function<void()> showSettingsError_;
    SettingRanges ranges_;
    UploadBackup backup_;
    QString loaderPath_;
    // The loader this upload runs: loaderPath_, or the one chosen for the port.
    QString runPath_;
    QString backupFolder_;
    QString firmwareVersion_;
    // The restore met a silent unit and stopped.
    bool restoreAborted_ = false;
    // The last restore's SAVE ALL was answered with the unit's own "SAVE ALL".
    bool restoreSaved_ = false;
    // Settings of the store the unit took since the last SAVE ALL: group, parameter, value.
    struct Written {
        int group;
        int param;
        qint32 value;
    };
    QList<Written> written_;
    // The read-and-check pass asks for a style number and shows the calibration error form (not
    // while a backup is restored: the backup has the values).
    bool askQuestions_ = true;
    // The parameter UnreadCommand names got no answer at all (rather than a refusal).
    bool unreadSilent_ = false;
};

} // namespace zvr
