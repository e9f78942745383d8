#pragma once

#include <QObject>
#include <QString>

namespace zvr {

class CommandLink;
class SettingsStore;
class ShellControls;
struct ProgramState;

// Keeps the status bar's picture of the conversation in ShellControls: whether the link is open,
// its port, rate and the unit's firmware, and how many settings the unit holds in its working
// memory only. How each command ended is told by the logic that ran it
// (ShellControls::ReportOutcome); this only follows the link and the store.
class StatusReport : public QObject {
    Q_OBJECT
public:
    StatusReport(CommandLink& link, const SettingsStore& store, const ProgramState& state,
                 ShellControls& controls, QObject* parent = nullptr);

    // Brings the link's fields and the unsaved count up to date (changes nothing when they are).
    void Refresh();

    // What the exit questions add about the unit's working memory: empty when nothing is known
    // to be unsaved and no unit is connected.
    static QString UnsavedNote(int unsavedCount, bool linkOpen);

private:
    CommandLink& link_;
    const SettingsStore& store_;
    const ProgramState& state_;
    ShellControls& controls_;
};

} // namespace zvr
