#pragma once

#include "common/shell_host.h"
#include "link/connection.h"

#include <QString>

#include <functional>
#include <optional>

namespace zvr {
class Program;
}

namespace zvr::cli {

// ShellHost without widgets. The password form takes the application password from where the
// command line found it; the Communications form opens the port given on the command line; the
// screens do not exist.
class CliShellHost : public ShellHost {
public:
    // Gives the application password, or std::nullopt when none can be had.
    using PasswordSource = std::function<std::optional<QString>()>;

    void attach(Program& program, PortChoice port, PasswordSource password);

    void ShowPasswordForm() override;
    void ShowPortForm() override;
    void UnloadPortForm() override {}
    void ShowNewVersionForm() override;
    void ShowChangePasswordForm() override {}

    // No screen is drawn, but the logic that asks which one is shown (the metering poll) gets
    // the one it asked for.
    void ShowScreen(int n) override { activeTag_ = n; }
    int ActiveScreenTag() const override { return activeTag_; }
    void ShowActiveScreen() override {}
    void HideActiveScreen() override {}
    void ShowScreenValues(int) override {}
    void ShowStoreValues(int) override {}

    // True when no password could be had at all (no terminal and no environment variable).
    bool passwordMissing() const { return passwordMissing_; }

private:
    Program* program_ = nullptr;
    PortChoice port_;
    PasswordSource password_;
    std::optional<QString> typed_;
    bool asked_ = false;
    bool passwordMissing_ = false;
    int activeTag_ = 0;
};

} // namespace zvr::cli
