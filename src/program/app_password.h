#pragma once

#include <QString>
#include <QStringList>

namespace zvr {

class UserPrompts;
struct ProgramState;

// The application password: a small text file shared by all users of the PC ("Confirm.ini" in
// the common application-data folder), 8 lines with one password character hidden in each.
class AppPassword {
public:
    // <common application data>/Orvane Duziduza/ZVR-100/Confirm.ini
    static QString DefaultFilePath();

    explicit AppPassword(QString filePath = DefaultFilePath());

    const QString& filePath() const { return filePath_; }

    // True when typed matches the stored password (case-insensitive, first 8 stored characters).
    // A missing file first gets the default password written to it.
    bool CheckAppPassword(const QString& typed);
    // Writes the file from the new password (trimmed, cut to 8, padded with "*"). False when the
    // file cannot be written (nothing is lost: the old file stays as it was).
    bool ChangePasswordNow(const QString& newPassword);
    // Why a new password cannot be stored (a message for the person), empty when it can: the
    // file has no place for an empty password, and "*" is the file's padding.
    static QString NewPasswordProblem(const QString& newPassword);
    // "Invalid Password." after a failed check, empty otherwise.
    const QString& pendingMessage() const { return pendingMessage_; }

    // The password form's Enter key: the text upper-cased and trimmed is checked; a match sets
    // AccessLevel "GLOBAL" and EnteredPassword, anything else sets "Input Error" and tells the
    // person how to get the password back. Returns true on a match.
    bool SubmitPassword(const QString& typed, ProgramState& state, UserPrompts& prompts);
    // The password form's "&Cancel".
    static void CancelPassword(ProgramState& state);

    // The file's 8 lines for a password, and the password the 8 lines hold.
    static QStringList EncodeLines(const QString& password);
    static QString DecodeLines(const QStringList& lines);

    // The password that applies while no file exists (a setting; installations write "zvr").
    static QString DefaultPassword();

private:
    // The 8 lines of the file; empty when it cannot be read.
    QStringList readLines() const;

    QString filePath_;
    QString pendingMessage_;
};

} // namespace zvr
