#pragma once

#include "common/program_state.h"
#include "common/shell_controls.h"
#include "files/settings_file_commands.h"
#include "journal/unit_journal.h"
#include "link/command_link.h"
#include "link/connection.h"
#include "link/link_state.h"
#include "program/app_password.h"
#include "program/status_report.h"
#include "screens/metering_poll.h"
#include "screens/reading_history.h"
#include "settings/input_validation.h"
#include "settings/settings_store.h"
#include "settings/settings_transfer.h"
#include "settings/unit_reader.h"

namespace zvr {

class SerialPort;
class ShellHost;
class UserPrompts;

// Every program-wide logic object, created once at start in dependency order. The main window
// owns one; tests build one over the simulated unit with scripted prompts and a scripted host.
class Program {
public:
    Program(SerialPort& port, UserPrompts& prompts, ShellHost& host,
            QString passwordFile = AppPassword::DefaultFilePath(),
            QString journalFile = JournalFile::DefaultPath());

    // The decimal separator and locale of typed numbers, for the fields and the transfers alike.
    void SetNumberConventions(QChar decimalSeparator, const QLocale& locale);

    SerialPort& port;
    UserPrompts& prompts;
    // The window side (screens ask it which screen is active).
    ShellHost& host;
    LinkState linkState;
    SettingsStore store;
    ProgramState state;
    // Every change asked of a unit, fed by the transfer's vocabulary.
    UnitJournal journal;
    ShellControls controls;
    CommandLink link;
    SettingsTransfer transfer;
    Connection connection;
    // The whole-unit read (logon, Get Data From ZVR).
    UnitReader reader;
    AppPassword password;
    InputValidator validator;
    // The spike filter of both polling loops.
    ReadingHistory history;
    // File > Open / Save / Print: settings files and reports.
    SettingsFileCommands files;
    // The metering poll and the trend data it feeds.
    MeteringPoll metering;
    // The status bar's link fields and unsaved count, kept in controls.
    StatusReport status;
};

} // namespace zvr
