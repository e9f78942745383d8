#pragma once

#include "files/settings_file_commands.h"

class QWidget;

namespace zvr {

// The file commands' forms over the given window: User Information form and the send question
// with its differences view.
FileCommandHooks FileFormHooks(SettingsFileCommands& files, QWidget* parent);

} // namespace zvr
