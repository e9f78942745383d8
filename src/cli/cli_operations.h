#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace zvr::cli {

// What operate can ask of the unit: the command parameter and value, and the question put to
// the person before it is sent.
struct Operation {
    QString name;
    int param; // sys
    qint32 value;
    QString question;
};

// Every command operate knows, in the order the help lists them.
const QList<Operation>& Operations();

// The unit's commands operate knows, by the names it takes ("raise", "switch-mode"...).
QStringList OperateActionNames();

// The command named, or nullptr.
const Operation* FindOperation(const QString& name);

} // namespace zvr::cli
