#include "cli/cli_shell_host.h"

#include "program/program.h"

#include <QTextStream>

namespace zvr::cli {

void CliShellHost::attach(Program& program, PortChoice port, PasswordSource password) {
    program_ = &program;
    port_ = std::move(port);
    password_ = std::move(password);
}

void CliShellHost::ShowPasswordForm() {
    if (program_ == nullptr)
        return;
    // One password per run: asking again (the save asks when access is lost) gives the same
    // text, and a text that failed once is not tried again.
    if (asked_) {
        if (program_->state.AccessLevel != QLatin1String("GLOBAL"))
            AppPassword::CancelPassword(program_->state);
        else if (typed_)
            program_->password.SubmitPassword(*typed_, program_->state, program_->prompts);
        return;
    }
    asked_ = true;
    typed_ = password_ ? password_() : std::nullopt;
    if (!typed_) {
        passwordMissing_ = true;
        AppPassword::CancelPassword(program_->state);
        return;
    }
    program_->password.SubmitPassword(*typed_, program_->state, program_->prompts);
}

void CliShellHost::ShowPortForm() {
    if (program_ == nullptr)
        return;
    if (program_->state.PortSelect)
        program_->connection.SelectPort(port_);
    else
        program_->connection.OpenSequence(port_);
}

void CliShellHost::ShowNewVersionForm() {
    if (program_ == nullptr)
        return;
    // The window shows a form and then closes the port; here the person reads why on the terminal.
    program_->prompts.messageBox(
        QStringLiteral("The unit's firmware (version %1) is newer than this program. To "
                       "communicate with the unit you need the new program.")
            .arg(program_->state.VersionInfo[2]),
        QStringLiteral("ZVR-100 New Version Found"), MsgIcon::Information);
}

} // namespace zvr::cli
