#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace zvr {

class AppPassword;
class UserPrompts;
struct ProgramState;

// "Change Password": the password typed at logon, then the new one twice. Enter moves through
// the three boxes; "&Cancel" (or Escape, or the title bar) keeps the old password.
class ChangePasswordForm : public QDialog {
    Q_OBJECT
public:
    ChangePasswordForm(ProgramState& state, AppPassword& password, UserPrompts& prompts,
                       QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void reset();
    void oldPasswordEntered();
    void newPasswordEntered();
    void confirmPasswordEntered();
    void startNewPasswordAgain(const QString& message);

    ProgramState& state_;
    AppPassword& password_;
    UserPrompts& prompts_;
    QLineEdit* txtOldPasswd_;
    QLineEdit* txtNewPasswd_;
    QLineEdit* txtConfirmPasswd_;
    QPushButton* btnCancel_;
};

} // namespace zvr
