#pragma once

#include <QString>
#include <QStringList>

namespace zvr {

class CommandLink;
class Connection;
class SettingsTransfer;
class ShellControls;
class ShellHost;
struct ProgramState;

// The whole-unit read of the logon and of Get Data From ZVR: every group's logon reads into the
// store, in group order, while the wait box counts the groups. It is a sequence of parameter
// reads, so it lives above the link; the connection runs it after the logon through its
// settings hooks.
class UnitReader {
public:
    static inline const QString kIncompleteReadMessage = QStringLiteral(
        "%1 of the ZVR-100's settings could not be read (the first: \"%2\"). The screens show "
        "the program's own values for them, not the unit's: read again with Get Data From ZVR "
        "before relying on them or saving them to a file.");
    // The wait box's stop while the whole unit is read, its question, and what a stopped read
    // leaves.
    static inline const QString kStopReadingButton = QStringLiteral("Stop reading");
    static inline const QString kStopReadingQuestion =
        QStringLiteral("Stop reading the ZVR-100's settings?\n\nThe settings not read yet keep "
                       "the program's own values, not the unit's.");
    static inline const QString kReadStoppedMessage = QStringLiteral(
        "The read was stopped: %1 of the ZVR-100's settings were not read (the first: \"%2\"). "
        "The screens show the program's own values for them, not the unit's: read again with Get "
        "Data From ZVR before relying on them or saving them to a file.");

    UnitReader(CommandLink& link, ProgramState& program, ShellControls& controls,
               SettingsTransfer& transfer, Connection& connection, ShellHost& host);

    void ReadAllSettings();
    // The read commands the last ReadAllSettings did not get a value for: the store holds
    // something other than the unit's value there. Empty after a whole read.
    const QStringList& unreadSettings() const { return unread_; }

private:
    CommandLink& link_;
    ProgramState& program_;
    ShellControls& controls_;
    SettingsTransfer& transfer_;
    // Its messages and the metering display hook, which the metering poll lends it.
    Connection& connection_;
    ShellHost& host_;
    QStringList unread_;
};

} // namespace zvr
