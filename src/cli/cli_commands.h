#pragma once

#include <QStringList>

namespace zvr::cli {

class CliSession;

// Runs the session's command to its end; the outcome holds how it went.
void RunCommand(CliSession& session);

// The unit's commands operate knows, by the names it takes ("raise", "switch-mode"...).
QStringList OperateActionNames();

} // namespace zvr::cli
