#pragma once

#include "common/user_prompts.h"
#include "files/settings_differences.h"
#include "files/text_print_out.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace zvr {

class CommandLink;
class Connection;
class SettingsStore;
class SettingsTransfer;
class ShellControls;
class ShellHost;
struct ProgramState;

// What the file commands need from the window side. Each may stay empty: the commands then do
// without (no user information form, the plain send question, no acquisition restart).
struct FileCommandHooks {
    // The User Information form, modal; it edits SettingsFileCommands::userInfo().
    std::function<void()> ShowUserPrintBox;
    // The send question with a way to see the differences; Yes or No. Empty: asked through
    // UserPrompts.
    std::function<MsgAnswer(const QString& text, const QString& title,
                            const QList<SettingDifference>& differences)>
        AskToSendFile;
};

// The kinds SaveFileByType writes.
enum class SettingsFileKind { TextPrintOut = 1, SettingsFile = 2 };

// File > Open and Save and the reports' content: settings files, the text print-out and what the
// printed report shows. Talks to the person only through UserPrompts and the hooks.
class SettingsFileCommands : public QObject {
    Q_OBJECT
public:
    static inline const QString kSendQuestion = QStringLiteral(
        "WARNING: Poor system performance or equipment damage may result from improper PID "
        "numbers or file transfer while on-line.  It is recommended that the wire connected to "
        "the ZVR-100's output terminals (VC-/IC-) be removed and that a copy of current settings "
        "be saved before transferring files. \r\n\r\n Do you want to send this data to the "
        "ZVR-100? ");
    static inline const QString kUnreadSettingsQuestion =
        QStringLiteral("%1 settings were not read from the ZVR-100 (the first: %2). The file would "
                       "hold the program's own values for them, not the unit's. Press Get Data "
                       "From ZVR to read them first.\r\n\r\nSave the file anyway?");
    static inline const QString kNotSendingMessage =
        QStringLiteral("The file's settings were not sent to the ZVR-100. The screens go on "
                       "showing the ZVR-100's own settings.");

    // A send the unit did not take whole is not committed.
    static inline const QString kNotCommittedMessage = QStringLiteral(
        "The ZVR-100 did not take %1 of the file's settings (the first: \"%2\"). \r\n\r\n"
        "\"Save all\" was not sent: the unit's memory keeps its earlier settings, but until it "
        "restarts it runs on a mix of the file's and its own. Send the file again, or read the "
        "settings back and check them.");
    // Before a file overwrites the unit's settings, they are kept on disk.
    static inline const QString kBackupFailedMessage = QStringLiteral(
        "The ZVR-100's present settings could not be saved to a backup (%1), so the file was not "
        "sent.");
    static inline const QString kBackupKeptMessage =
        QStringLiteral("The settings the ZVR-100 held before the file was sent are kept in:\r\n%1");

    SettingsFileCommands(CommandLink& link, SettingsStore& store, ProgramState& program,
                         ShellControls& controls, SettingsTransfer& transfer,
                         Connection& connection, ShellHost& host, QObject* parent = nullptr);

    void setHooks(FileCommandHooks hooks) { hooks_ = std::move(hooks); }

    // File > Open: choose, load, offer to send, show the screen again.
    void OpenSettingsFile();
    // The buttons of the Save File chooser: the save chooser, then the file.
    void SaveFileByType(SettingsFileKind kind);

    // Writes the text print-out to path (identifying the unit first when the link is open).
    // False with the reason on failure; an old file of that name is then kept.
    bool WriteTextPrintOut(const QString& path, QString* error = nullptr);
    // The report's content as of now; identifies the unit first when the link is open.
    ReportContent PrepareReport();

    UserInfo& userInfo() { return userInfo_; }
    const UserInfo& userInfo() const { return userInfo_; }

    // The parameters the last loaded file changed against the store before it (empty before
    // any load).
    const QList<SettingDifference>& lastDifferences() const { return lastDifferences_; }
    // The edit commands of the last send that the unit did not take (empty after a whole send).
    const QStringList& lastSendRefused() const { return lastSendRefused_; }
    // How the last File > Open's send ended.
    enum class SendResult {
        NotAsked,         // no file was loaded, or the link was closed: nothing was asked
        Declined,         // answered no: nothing was sent
        BackupNotWritten, // the unit's settings could not be kept on disk: nothing was sent
        LinkLost,         // the link failed during the send
        Refused,          // the unit did not take some of the file's settings; not committed
        NotSaved,         // everything was taken, but Save all was not confirmed
        Saved,            // sent, taken and saved in the unit
    };
    SendResult lastSendResult() const { return lastSendResult_; }
    // The backup of the unit's settings made before the last send (empty before any).
    const QString& lastBackup() const { return lastBackup_; }
    // Where those backups go (default: the upload's backup folder).
    void setBackupFolder(const QString& folder) { backupFolder_ = folder; }

private:
    // The save chooser with a default suffix; empty when the person cancels.
    QString chooseSaveFile(const QString& filter, const QString& suffix);
    // The settings the unit held (as last read) to a backup file first; then the send.
    void sendLoadedFile(const SettingsStore& unitSettings);
    // toldBefore: Connection::portLossesTold() as the send began.
    void linkLost(int toldBefore);

    CommandLink& link_;
    SettingsStore& store_;
    ProgramState& program_;
    ShellControls& controls_;
    SettingsTransfer& transfer_;
    Connection& connection_;
    ShellHost& host_;
    FileCommandHooks hooks_;
    UserInfo userInfo_;
    QList<SettingDifference> lastDifferences_;
    QStringList lastSendRefused_;
    SendResult lastSendResult_ = SendResult::NotAsked;
    QString lastBackup_;
    QString backupFolder_;
};

} // namespace zvr
