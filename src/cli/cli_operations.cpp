/*
 * Holds the fixed table of operate commands, each with its command parameter, value and
 * confirmation question. Lookups walk this table by name.
 */
#include "cli/cli_operations.h"

namespace zvr::cli {

const QList<Operation>& Operations() {
    // The table is built once, on the first call, and lives for the rest of the program, so
    // references and pointers into it stay valid.
    static const QList<Operation> list = {
        {QStringLiteral("raise"), 15, 1,
         QStringLiteral("Raise the governing set-point of the ZVR-100 by one step?")},
        {QStringLiteral("lower"), 16, 1,
         QStringLiteral("Lower the governing set-point of the ZVR-100 by one step?")},
        {QStringLiteral("switch-mode"), 12, 1,
         QStringLiteral("Switch the ZVR-100 between AVR and manual (FCR) control?")},
        {QStringLiteral("var"), 14, 2, QStringLiteral("Turn on VAR control in the ZVR-100?")},
        {QStringLiteral("pf"), 14, 1, QStringLiteral("Turn on PF control in the ZVR-100?")},
        {QStringLiteral("var-pf-off"), 14, 0,
         QStringLiteral("Turn off VAR and PF control in the ZVR-100?")},
        {QStringLiteral("matching-on"), 17, 1,
         QStringLiteral("Turn on voltage matching in the ZVR-100?")},
        {QStringLiteral("matching-off"), 17, 0,
         QStringLiteral("Turn off voltage matching in the ZVR-100?")},
    };
    return list;
}

QStringList OperateActionNames() {
    QStringList names;
    for (const Operation& o : Operations())
        names << o.name;
    return names;
}

// Matching is exact and case-sensitive and returns the first entry with that name; an unknown name
// gives nullptr.
const Operation* FindOperation(const QString& name) {
    for (const Operation& o : Operations())
        if (o.name == name)
            return &o;
    return nullptr;
}

} // namespace zvr::cli
