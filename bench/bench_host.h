#pragma once

#include "common/shell_host.h"
#include "screens/metering_screen.h"

#include <functional>

namespace zvr {

// The window side as the benchmarks need it: the password and port forms do what the caller
// sets (nothing by default), and the screen shown is the one last asked for, Metering at first.
class BenchHost : public ShellHost {
public:
    std::function<void()> passwordForm;
    std::function<void()> portForm;
    void ShowPasswordForm() override {
        if (passwordForm)
            passwordForm();
    }
    void ShowPortForm() override {
        if (portForm)
            portForm();
    }
    void UnloadPortForm() override {}
    void ShowNewVersionForm() override {}
    void ShowChangePasswordForm() override {}
    void ShowScreen(int n) override { tag = n; }
    int ActiveScreenTag() const override { return tag; }
    void ShowActiveScreen() override {}
    void HideActiveScreen() override {}
    void ShowScreenValues(int) override {}
    void ShowStoreValues(int) override {}
    int tag = MeteringScreen::kTag;
};

} // namespace zvr
