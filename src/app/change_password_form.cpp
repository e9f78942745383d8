/*
 * Runs a three-step password change dialog. First, the old password is checked against the one
 * entered at logon in this run. That enables the new and confirm boxes. The confirm step compares
 * the two entries without regard to case, asks AppPassword::NewPasswordProblem whether the text is
 * acceptable, and saves it with ChangePasswordNow. On success, the session's EnteredPassword
 * becomes the trimmed, at most eight-character new text; on a failed save, the old one stays.
 * reset returns the form to step one on construction and on every showing, so no typed text
 * survives a reopen.
 */
#include "app/change_password_form.h"

#include "common/program_state.h"
#include "common/user_prompts.h"
#include "program/app_password.h"

#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zvr {

namespace {

// Matches the "(max 8 characters)" note and the cut applied to EnteredPassword after a change.
constexpr int kMaxPasswordLength = 8;

const QString kTitle = QStringLiteral("ZVR-100");
const QString kEnterNewText = QStringLiteral(
    "Enter a new password, press <Enter>, then re-enter your new password, press <Enter> again "
    "to change  your password , or press <Cancel> to return to old password.");
const QString kWrongOldText = QStringLiteral("Please re-enter a correct password!");
const QString kMismatchText = QStringLiteral("Please re-enter your password!");
// Reinstalling keeps the password file; deleting it restores the default. %1 is the file.
const QString kChangedText = QStringLiteral(
    "Please keep your new password in a safe place. If you forget or lose your password, "
    "delete %1 to restore the password to 'ZVR'.");
// Shown after the dialog is rejected, when ChangePasswordNow reports failure.
const QString kWriteFailedText =
    QStringLiteral("The new password could not be saved, so the old password still applies.");

QLineEdit* passwordBox(const QString& name) {
    auto* box = new QLineEdit;
    box->setObjectName(name);
    box->setEchoMode(QLineEdit::Password);
    return box;
}

QGroupBox* frame(const QString& name, const QString& caption, QWidget* content) {
    auto* box = new QGroupBox(caption);
    box->setObjectName(name);
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(content);
    return box;
}

} // namespace

ChangePasswordForm::ChangePasswordForm(ProgramState& state, AppPassword& password,
                                       UserPrompts& prompts, QWidget* parent)
    : QDialog(parent), state_(state), password_(password), prompts_(prompts) {
    setObjectName(QStringLiteral("frmChangePassword"));
    setWindowTitle(QStringLiteral("Change Password"));
    setModal(true);

    txtOldPasswd_ = passwordBox(QStringLiteral("txtOldPasswd"));
    txtNewPasswd_ = passwordBox(QStringLiteral("txtNewPasswd"));
    txtConfirmPasswd_ = passwordBox(QStringLiteral("txtConfirmPasswd"));
    // Only 8 characters are stored; a longer entry would never match at the next logon.
    txtNewPasswd_->setMaxLength(kMaxPasswordLength);
    txtConfirmPasswd_->setMaxLength(kMaxPasswordLength);

    auto* note = new QLabel(QStringLiteral("(max 8 characters)"));
    note->setObjectName(QStringLiteral("lblMaxLength"));
    btnCancel_ = new QPushButton(QStringLiteral("&Cancel"));
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));
    // Enter belongs to the text boxes; a dialog would otherwise pass it on to the button.
    btnCancel_->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame(QStringLiteral("fraOldPasswd"),
                            QStringLiteral("Enter your access password"), txtOldPasswd_));
    layout->addWidget(frame(QStringLiteral("fraNewPasswd"),
                            QStringLiteral("Enter your new password"), txtNewPasswd_));
    layout->addWidget(frame(QStringLiteral("fraConfirmPasswd"),
                            QStringLiteral("Re-enter your new password"), txtConfirmPasswd_));
    layout->addWidget(note);
    layout->addWidget(btnCancel_, 0, Qt::AlignRight);

    connect(txtOldPasswd_, &QLineEdit::returnPressed, this,
            &ChangePasswordForm::oldPasswordEntered);
    connect(txtNewPasswd_, &QLineEdit::returnPressed, this,
            &ChangePasswordForm::newPasswordEntered);
    connect(txtConfirmPasswd_, &QLineEdit::returnPressed, this,
            &ChangePasswordForm::confirmPasswordEntered);
    connect(btnCancel_, &QPushButton::clicked, this, &ChangePasswordForm::reject);

    // Also called from showEvent, so every opening starts again at the old-password step.
    reset();
}

void ChangePasswordForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    reset();
}

void ChangePasswordForm::reset() {
    txtOldPasswd_->clear();
    txtNewPasswd_->clear();
    txtConfirmPasswd_->clear();
    txtOldPasswd_->setEnabled(true);
    // New and confirm stay disabled until the old password matches, so a change cannot start
    // without it.
    txtNewPasswd_->setEnabled(false);
    txtConfirmPasswd_->setEnabled(false);
    txtOldPasswd_->setFocus();
}

void ChangePasswordForm::oldPasswordEntered() {
    const QString typed = txtOldPasswd_->text();
    // Checked against this run's logon, not the file. Nobody logged on means nothing matches,
    // so an empty entry cannot change the password.
    if (!typed.isEmpty() && typed.toUpper() == state_.EnteredPassword.toUpper()) {
        txtOldPasswd_->setEnabled(false);
        txtNewPasswd_->setEnabled(true);
        txtConfirmPasswd_->setEnabled(true);
        txtNewPasswd_->setFocus();
        prompts_.messageBox(kEnterNewText, kTitle);
    } else {
        prompts_.messageBox(kWrongOldText, kTitle);
        txtOldPasswd_->setFocus();
    }
}

// Enter in the new box only moves on; all checks wait for Enter in the confirm box.
void ChangePasswordForm::newPasswordEntered() {
    txtConfirmPasswd_->setFocus();
}

void ChangePasswordForm::startNewPasswordAgain(const QString& message) {
    prompts_.messageBox(message, kTitle, MsgIcon::Exclamation);
    txtNewPasswd_->clear();
    txtConfirmPasswd_->clear();
    txtNewPasswd_->setFocus();
}

void ChangePasswordForm::confirmPasswordEntered() {
    const QString newText = txtNewPasswd_->text();
    // The comparison ignores case, in line with the old-password check. For example, "Abc" and
    // "aBC" count as the same.
    if (newText.compare(txtConfirmPasswd_->text(), Qt::CaseInsensitive) != 0) {
        prompts_.messageBox(kMismatchText, kTitle);
        // Only the confirm box is cleared on a mismatch; the new entry is kept for another try.
        txtConfirmPasswd_->clear();
        txtConfirmPasswd_->setFocus();
        return;
    }
    // An empty result means the text is acceptable. Otherwise that text is shown, and both new
    // boxes are cleared for a fresh entry.
    if (const QString problem = AppPassword::NewPasswordProblem(newText); !problem.isEmpty()) {
        startNewPasswordAgain(problem);
        return;
    }
    // The dialog closes first, then the message appears. EnteredPassword is not touched, so the
    // old password still governs this run.
    if (!password_.ChangePasswordNow(newText)) {
        reject();
        prompts_.messageBox(kWriteFailedText, kTitle, MsgIcon::Exclamation);
        return;
    }
    accept();
    // Later checks in this run compare against the trimmed, cut form. For example, " abc " becomes
    // "abc".
    state_.EnteredPassword = newText.trimmed().left(kMaxPasswordLength);
    // The path uses the platform's separators, for example backslashes on Windows.
    prompts_.messageBox(kChangedText.arg(QDir::toNativeSeparators(password_.filePath())), kTitle);
}

} // namespace zvr
