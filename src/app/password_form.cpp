/*
 * Modal prompt for the application password. Enter hands the typed text to AppPassword. Cancel,
 * Escape and closing the window all go through reject, which tells AppPassword that the password
 * was cancelled.
 */
#include "app/password_form.h"

#include "common/program_state.h"
#include "program/app_password.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zvr {

PasswordForm::PasswordForm(ProgramState& state, AppPassword& password, UserPrompts& prompts,
                           QWidget* parent)
    : QDialog(parent), state_(state), password_(password), prompts_(prompts) {
    setObjectName(QStringLiteral("frmPassword"));
    setWindowTitle(QStringLiteral("Password "));
    setModal(true);

    auto* label = new QLabel(QStringLiteral("Type your access Password and then press Enter"));
    label->setObjectName(QStringLiteral("lblPassword"));
    txtPassword_ = new QLineEdit;
    txtPassword_->setObjectName(QStringLiteral("txtPassword"));
    txtPassword_->setEchoMode(QLineEdit::Password);
    label->setBuddy(txtPassword_);
    btnCancel_ = new QPushButton(QStringLiteral("&Cancel"));
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));
    // Enter belongs to the text box; a dialog would otherwise pass it on to the button.
    btnCancel_->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(txtPassword_);
    layout->addWidget(btnCancel_, 0, Qt::AlignRight);

    connect(txtPassword_, &QLineEdit::returnPressed, this, &PasswordForm::submit);
    connect(btnCancel_, &QPushButton::clicked, this, &PasswordForm::reject);
}

void PasswordForm::submit() {
    // submitted_ blocks a second Enter while an earlier submit has not yet returned from
    // SubmitPassword, which is given the prompts and may show them.
    if (submitted_)
        return;
    submitted_ = true;
    const QString typed = txtPassword_->text();
    // The form goes away first; a wrong password is reported over the main window.
    accept();
    password_.SubmitPassword(typed, state_, prompts_);
    // Cleared so that the typed password is not left in the box when the form is shown again.
    txtPassword_->clear();
    submitted_ = false;
}

void PasswordForm::reject() {
    // Runs before the dialog closes, for every way of cancelling, since Escape and the title bar's
    // close both reach reject.
    AppPassword::CancelPassword(state_);
    QDialog::reject();
}

} // namespace zvr
