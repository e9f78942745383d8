#pragma once

#include <QString>

namespace zvr {

// What the logic of the connection, the transfers and the exit path asks of the window side.
// The main window implements it with its forms and screens; tests implement it with a script.
class ShellHost {
public:
    virtual ~ShellHost() = default;

    // Modal forms.
    // The password form: sets ProgramState::AccessLevel (and EnteredPassword when correct).
    virtual void ShowPasswordForm() = 0;
    // The Communications form, in the mode ProgramState::PortSelect says. In normal mode its
    // "&Initialize" runs Connection::OpenSequence with the chosen port.
    virtual void ShowPortForm() = 0;
    // Closes the Communications form if it is up (after a successful open).
    virtual void UnloadPortForm() = 0;
    // The new-version form, over ProgramState::VersionInfo.
    virtual void ShowNewVersionForm() = 0;
    virtual void ShowChangePasswordForm() = 0;

    // Screens.
    // Makes screen n active and fills it from the store (the main window's ShowScreen).
    virtual void ShowScreen(int n) = 0;
    // The Tag (screen number) of the active screen.
    virtual int ActiveScreenTag() const = 0;
    virtual void ShowActiveScreen() = 0;
    virtual void HideActiveScreen() = 0;
    // Refills the active screen from the store without switching.
    virtual void ShowScreenValues(int n) = 0;
    // Refills screen n from the store without talking to the unit (no read, no write).
    virtual void ShowStoreValues(int n) = 0;
};

} // namespace zvr
