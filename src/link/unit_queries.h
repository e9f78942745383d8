#pragma once

#include <QString>

namespace zvr {

class CommandLink;

// Asks the unit with "ver", waits 100 ms, and answers "GLOBAL" whatever the reply: the unit's
// access level is not read back.
QString QueryAccessLevel(CommandLink& link);

} // namespace zvr
