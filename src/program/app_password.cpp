#include "program/app_password.h"

#include "common/cls_registry.h"
#include "common/platform_folders.h"
#include "common/program_state.h"
#include "common/user_prompts.h"
#include "common/window_position.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

namespace zvr {

namespace {

constexpr int kLineCount = 8;
constexpr int kStoredLength = 8;
const QChar kPad = QLatin1Char('*');

const QString kSecurityKey = QStringLiteral("\\Security");
const QString kDefaultPasswordValue = QStringLiteral("DefaultPassword");
// What the installation writes; used when the setting is missing or unusable.
const QString kInstalledDefault = QStringLiteral("zvr");

const QString kTitle = QStringLiteral("ZVR-100");
const QString kInvalidPassword = QStringLiteral("Invalid Password.");
// Reinstalling keeps the password file; deleting it brings the installed default back at the
// next logon (CheckAppPassword), so that is the advice. %1 is the file.
const QString kWrongPasswordText =
    QStringLiteral("Please enter the corrected Password. If you forgot or lost your password, "
                   "delete %1 to resore the password to 'zvr'. ");

QChar code(int c) {
    return QChar(char16_t(c));
}

// Trimmed, cut to 8 and padded with "*" to exactly 8.
QString paddedPassword(const QString& password) {
    return password.trimmed().left(kStoredLength).leftJustified(kStoredLength, kPad);
}

} // namespace

QString AppPassword::DefaultFilePath() {
    return CommonAppDataFolder() + QStringLiteral("Orvane Duziduza") + QDir::separator() +
           QStringLiteral("ZVR-100") + QDir::separator() + QStringLiteral("Confirm.ini");
}

AppPassword::AppPassword(QString filePath) : filePath_(std::move(filePath)) {}

// Line k holds character 9 - k of the padded password at position k + 5; the rest is filler
// that only depends on k, so every line is 23 characters long.
QStringList AppPassword::EncodeLines(const QString& password) {
    const QString padded = paddedPassword(password);
    QStringList lines;
    for (int k = 1; k <= kLineCount; ++k) {
        QString line;
        line += code(k + 70);
        line += code(k + 80);
        line += code(k + 79);
        line += QString(k, kPad);
        line += code(k + 83);
        line += padded.at(kStoredLength - k);
        for (const int offset : {70, 66, 80, 70, 64, 56, 80})
            line += code(k + offset);
        line += QString(9 - k, kPad);
        line += code(k + 70);
        line += code(k + 47);
        lines << line;
    }
    return lines;
}

QString AppPassword::DecodeLines(const QStringList& lines) {
    QString password;
    for (int k = 1; k <= kLineCount; ++k) {
        const QString line = lines.value(k - 1);
        const qsizetype position = k + 4; // position k + 5, counted from 1
        if (position < line.size() && line.at(position) != kPad)
            password.prepend(line.at(position));
    }
    return password;
}

QString AppPassword::DefaultPassword() {
    const QVariant stored = clsRegistry().LoadValue(
        kRegistryKey + kSecurityKey, kDefaultPasswordValue, kInstalledDefault, kRegistryHive);
    const QString password = stored.toString().trimmed();
    // A default that could not be written to the file would lock everybody out.
    return NewPasswordProblem(password).isEmpty() ? password : kInstalledDefault;
}

QString AppPassword::NewPasswordProblem(const QString& newPassword) {
    const QString password = newPassword.trimmed();
    if (password.isEmpty())
        return QStringLiteral("The new password is empty. Please type a password of 1 to 8 "
                              "characters.");
    // The reader skips "*" as padding, and a line break would split the file's lines, so such a
    // password could never be typed back. Commas and quotes are fine: lines are read whole.
    for (const QChar c : password) {
        if (c == kPad || !c.isPrint())
            return QStringLiteral("The new password cannot contain \"*\" or control "
                                  "characters. Please type another password.");
    }
    return {};
}

QStringList AppPassword::readLines() const {
    QFile file(filePath_);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    QStringList lines;
    QString line;
    while (lines.size() < kLineCount && in.readLineInto(&line))
        lines << line;
    return lines;
}

bool AppPassword::CheckAppPassword(const QString& typed) {
    pendingMessage_.clear();
    QString stored;
    if (FileExists(filePath_)) {
        stored = DecodeLines(readLines());
    } else {
        // A missing file means the default password, written now so that a later change (and
        // the next check) works from the file.
        stored = DefaultPassword();
        ChangePasswordNow(stored);
    }
    stored = stored.left(kStoredLength);
    // An empty stored password only comes from a damaged file; it must not let an empty entry in.
    if (stored.isEmpty() || typed.isEmpty() || stored.toUpper() != typed.toUpper()) {
        pendingMessage_ = kInvalidPassword;
        return false;
    }
    return true;
}

bool AppPassword::ChangePasswordNow(const QString& newPassword) {
    if (!NewPasswordProblem(newPassword).isEmpty())
        return false;
    const QFileInfo info(filePath_);
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    // Written to a temporary file and renamed, so a failed write leaves the old password intact.
    QSaveFile file(filePath_);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QString text;
    for (const QString& line : EncodeLines(newPassword))
        text += line + QStringLiteral("\r\n");
    file.write(text.toUtf8());
    return file.commit();
}

bool AppPassword::SubmitPassword(const QString& typed, ProgramState& state, UserPrompts& prompts) {
    const QString text = typed.toUpper().trimmed();
    if (CheckAppPassword(text)) {
        state.EnteredPassword = text;
        state.AccessLevel = QStringLiteral("GLOBAL");
        return true;
    }
    state.AccessLevel = QStringLiteral("Input Error");
    prompts.messageBox(kWrongPasswordText.arg(QDir::toNativeSeparators(filePath_)), kTitle,
                       MsgIcon::Information);
    return false;
}

void AppPassword::CancelPassword(ProgramState& state) {
    state.AccessLevel = QStringLiteral("Cancel");
}

} // namespace zvr
