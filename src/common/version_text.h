#pragma once

#include "zvr_project_version.h"

#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <QtGlobal>

#include <optional>

namespace zvr {

// What every program answers to --version: its name, the project's version and the Qt it runs on.
inline QString VersionText() {
    return QStringLiteral(ZVR_PROJECT_VERSION " (Qt %1)").arg(QLatin1String(qVersion()));
}

inline QString VersionLine(const QString& program) {
    return program + QLatin1Char(' ') + VersionText();
}

// Refused input: exit code 2 and one line on standard error that names the program.
inline int RefuseInput(const QString& program, const QString& reason) {
    QTextStream(stderr) << program << ": " << reason << '\n';
    return 2;
}

// Parses a program's arguments and gives the answers every program gives alike: refused input,
// --help and --version (on standard output). The exit code where the program ends there.
inline std::optional<int> ParseStandardOptions(QCommandLineParser& parser,
                                               const QStringList& arguments,
                                               const QString& program) {
    if (!parser.parse(arguments))
        return RefuseInput(program, parser.errorText());
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))) {
        QTextStream(stdout) << parser.helpText();
        return 0;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        QTextStream(stdout) << VersionLine(program) << '\n';
        return 0;
    }
    return std::nullopt;
}

} // namespace zvr
