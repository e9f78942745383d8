#pragma once

#include <QStringList>

namespace zvr::cli {

class CliSession;

// Runs the session's command to its end; the outcome holds how it went.
void RunCommand(CliSession& session);

} // namespace zvr::cli
