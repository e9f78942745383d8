#pragma once

#include "common/vb_bool.h"
#include "firmware/setting_ranges.h"
#include "firmware/upload_backup.h"

#include <QProcessEnvironment>
#include <QString>

#include <functional>

namespace zvr {

class CommandLink;
class ShellControls;
class ShellHost;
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
    static inline const QString kWaitingCaption =
        QStringLiteral("Waiting for the embedded software loader to finish...");

    // The loader's name in the program's own folder.
    static QString LoaderFileName();
    // Environment variables that tell the loader the port the settings were read on, and its
    // baud rate.
    static inline const QString kPortVariable = QStringLiteral("ZVR100_PORT");
    static inline const QString kBaudVariable = QStringLiteral("ZVR100_BAUD");

    // showSettingsError shows frmSettingsError modally.
    FirmwareUpload(CommandLink& link, ProgramState& state, ShellControls& controls, ShellHost& host,
                   std::function<void()> showSettingsError);

    // FactorySetting > Uploading Embedded Software.
    void UploadEmbeddedSoftware();

    // The steps, in the order the upload runs them.
    void Prepare();
    void OpenUploadPort();
    // One parameter of the table: its read command, the value after "n=" when the reply has it.
    void ReadRangeValue(int group, int param);
    // Every parameter of groups 1..9, out-of-range values read twice, then the flags' questions.
    void ReadAndCheck();
    void AskStyleNumber();
    void Finish();
    void Restore();
    // "gf-ver", once more when the reply lacks "VER". The version ("1.04.02"), empty if none.
    QString QueryFirmwareVersion();

    // Where the loader is (default: the program's folder) and where backups go (default:
    // UploadBackup::DefaultFolder()).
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
    // The last read-and-check pass ended early: the unit stopped answering or the port went.
    bool ReadIncomplete = false;

private:
    QProcessEnvironment loaderEnvironment() const;
    void writeSaved(int group, int param);
    void closePort();
    void runLoader();
    QString backupPlace() const;

    CommandLink& link_;
    ProgramState& state_;
    ShellControls& controls_;
    ShellHost& host_;
    std::function<void()> showSettingsError_;
    SettingRanges ranges_;
    UploadBackup backup_;
    QString loaderPath_;
    QString backupFolder_;
    QString firmwareVersion_;
};

} // namespace zvr
