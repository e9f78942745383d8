#pragma once

#include "zvr_project_version.h"

#include <QString>
#include <QtGlobal>

namespace zvr {

// What every program answers to --version: its name, the project's version and the Qt it runs on.
inline QString VersionText() {
    return QStringLiteral(ZVR_PROJECT_VERSION " (Qt %1)").arg(QLatin1String(qVersion()));
}

inline QString VersionLine(const QString& program) {
    return program + QLatin1Char(' ') + VersionText();
}

} // namespace zvr
