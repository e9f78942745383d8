// zvr100-cli: the commissioning program's logic on the command line, for scripted
// commissioning, settings under version control and logged test runs.

#include "cli/cli_arguments.h"
#include "cli/cli_commands.h"
#include "cli/cli_session.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTextStream>

int main(int argc, char** argv) {
    // Standard error carries the one-line reasons scripts read; the program's traces join them
    // only when asked for with QT_LOGGING_RULES (e.g. "zvr.*=true"), which overrides this.
    QLoggingCategory::setFilterRules(QStringLiteral("zvr.*=false"));
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Veltrix-ZVR-100"));
    QCoreApplication::setOrganizationName(QStringLiteral("Orvane Duziduza"));

    using namespace zvr::cli;
    const ParseResult parsed = ParseArguments(QCoreApplication::arguments());
    if (parsed.kind == ParseResult::Help) {
        QTextStream(stdout) << parsed.text;
        return ExitDone;
    }
    if (parsed.kind == ParseResult::Error) {
        QTextStream(stderr) << "zvr100-cli: " << parsed.text << '\n';
        return ExitUsage;
    }

    CliSession session(parsed.request);
    RunCommand(session);
    session.close();
    // An empty reason: the message shown already said all there is.
    QString reason = session.outcome().reason();
    // The one rule for scripts: a failure never hides a change the unit took.
    if (session.outcome().code() == zvr::cli::ExitOutput && session.unitChanged())
        reason += QStringLiteral(" (the ZVR-100 was changed as asked)");
    if (!session.outcome().ok() && !reason.isEmpty())
        QTextStream(stderr) << "zvr100-cli: " << reason << '\n';
    return session.outcome().code();
}
