/*
 * Stands in for the shell's forms and screens. Each call appends its name to calls, with the
 * screen number where one is given. Each Show...Form call runs its scripted function if one is
 * set, so a test can act from inside the form; logOn uses this to submit the password and open the
 * port. ShowScreen sets the tag that ActiveScreenTag reports back.
 */
#pragma once

#include "common/shell_host.h"

#include <QStringList>

#include <functional>

namespace zvr::test {

// ShellHost for tests: forms run whatever the test scripts (nothing by default), and every call
// is recorded in order.
class ScriptedShellHost : public ShellHost {
public:
    std::function<void()> passwordForm;
    std::function<void()> portForm;
    std::function<void()> newVersionForm;
    std::function<void()> changePasswordForm;

    QStringList calls;
    int activeTag = 0;
    bool portFormUp = false;

    void ShowPasswordForm() override {
        calls << QStringLiteral("PasswordForm");
        if (passwordForm)
            passwordForm();
    }
    void ShowPortForm() override {
        calls << QStringLiteral("PortForm");
        // True only while the scripted port form runs, so code it calls can see that the form is
        // up; UnloadPortForm also clears it.
        portFormUp = true;
        if (portForm)
            portForm();
        portFormUp = false;
    }
    void UnloadPortForm() override {
        calls << QStringLiteral("UnloadPortForm");
        portFormUp = false;
    }
    void ShowNewVersionForm() override {
        calls << QStringLiteral("NewVersionForm");
        if (newVersionForm)
            newVersionForm();
    }
    void ShowChangePasswordForm() override {
        calls << QStringLiteral("ChangePasswordForm");
        if (changePasswordForm)
            changePasswordForm();
    }
    void ShowScreen(int n) override {
        calls << QStringLiteral("ShowScreen %1").arg(n);
        activeTag = n;
    }
    int ActiveScreenTag() const override { return activeTag; }
    void ShowActiveScreen() override { calls << QStringLiteral("ShowActiveScreen"); }
    void HideActiveScreen() override { calls << QStringLiteral("HideActiveScreen"); }
    void ShowScreenValues(int n) override { calls << QStringLiteral("ShowScreenValues %1").arg(n); }
    void ShowStoreValues(int n) override { calls << QStringLiteral("ShowStoreValues %1").arg(n); }
};

} // namespace zvr::test
