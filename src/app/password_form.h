#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace zvr {

class AppPassword;
class UserPrompts;
struct ProgramState;

// "Password ": asks for the application password before a connection opens. Enter checks the
// typed text; "&Cancel", Escape and the title bar's close all count as Cancel.
class PasswordForm : public QDialog {
    Q_OBJECT
public:
    PasswordForm(ProgramState& state, AppPassword& password, UserPrompts& prompts,
                 QWidget* parent = nullptr);

public slots:
    void reject() override;

private:
    void submit();

    ProgramState& state_;
    AppPassword& password_;
    UserPrompts& prompts_;
    QLineEdit* txtPassword_;
    QPushButton* btnCancel_;
    bool submitted_ = false;
};

} // namespace zvr
