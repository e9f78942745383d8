/*
 * The reply to "ver" is never read, so the answer never depends on the unit.
 */
#include "link/unit_queries.h"

#include "link/command_link.h"

namespace zvr {

QString QueryAccessLevel(CommandLink& link) {
    link.SendCommand(QStringLiteral("ver"), QStringLiteral(">"), link.state().DefaultTimeout);
    link.Delay(100);
    return QStringLiteral("GLOBAL");
}

} // namespace zvr
