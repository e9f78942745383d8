#include "program/status_report.h"

#include "common/program_state.h"
#include "common/shell_controls.h"
#include "link/command_link.h"
#include "link/serial_port.h"
#include "settings/settings_store.h"

namespace zvr {

StatusReport::StatusReport(CommandLink& link, const SettingsStore& store, const ProgramState& state,
                           ShellControls& controls, QObject* parent)
    : QObject(parent), link_(link), store_(store), state_(state), controls_(controls) {
    connect(&link_, &CommandLink::linkOpenChanged, this, &StatusReport::Refresh);
    // An operation or a sequence is over, and with it whatever it did to the store.
    connect(&link_, &CommandLink::lineReleased, this, &StatusReport::Refresh);
    // A reported outcome (a Save all, an edit) comes after the store changed: the count follows
    // it even where no line was held (a screen closed with its own button). The second round
    // finds nothing to change, so this ends.
    connect(&controls_, &ShellControls::changed, this, &StatusReport::Refresh);
    Refresh();
}

void StatusReport::Refresh() {
    const LinkState& ls = link_.state();
    const bool open = ls.isCommOpen();
    const QString port = link_.port().devicePath();
    const QString firmware = open ? state_.VersionInfo[2] : QString();
    const int unsaved = store_.unsavedCount();
    const ShellControls::State& s = controls_.state();
    if (s.linkOpen == open && s.portText == port && s.baudText == ls.BaudText &&
        s.firmwareText == firmware && s.unsavedCount == unsaved)
        return;
    controls_.change([&](ShellControls::State& st) {
        st.linkOpen = open;
        st.portText = port;
        st.baudText = ls.BaudText;
        st.firmwareText = firmware;
        st.unsavedCount = unsaved;
    });
}

QString StatusReport::UnsavedNote(int unsavedCount, bool linkOpen) {
    if (unsavedCount == 1)
        return QStringLiteral("1 setting changed in the ZVR-100 is not saved in it: the ZVR-100 "
                              "holds it in its working memory only and loses it when it is "
                              "switched off.");
    if (unsavedCount > 1)
        return QStringLiteral("%1 settings changed in the ZVR-100 are not saved in it: the "
                              "ZVR-100 holds them in its working memory only and loses them when "
                              "it is switched off.")
            .arg(unsavedCount);
    if (linkOpen)
        return QStringLiteral("Every setting changed in the ZVR-100 is saved in it.");
    return {};
}

} // namespace zvr
