// zvr100: the commissioning program. --simulator runs the built-in simulated unit and offers it
// on the Communications form; --port offers any device path.

#include "app/main_window.h"
#include "app/program_icon.h"
#include "common/version_text.h"
#include "link/port_form.h"
#include "sim/simulated_unit.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLoggingCategory>
#include <QTextStream>

#include <memory>

namespace {

const QCommandLineOption kPortOption(
    QStringLiteral("port"),
    QStringLiteral("Offer this serial device (e.g. /dev/ttyUSB0 or COM7) on the Communications "
                   "form."),
    QStringLiteral("PATH"));
const QCommandLineOption kSimulatorOption(
    QStringLiteral("simulator"),
    QStringLiteral(
        "Start the built-in simulated ZVR-100 and offer it on the Communications form."));

void setUpApplication() {
    QCoreApplication::setApplicationName(QStringLiteral("Veltrix-ZVR-100"));
    QCoreApplication::setOrganizationName(QStringLiteral("Orvane Duziduza"));
    QCoreApplication::setApplicationVersion(zvr::VersionText());
}

void addOptions(QCommandLineParser& parser) {
    parser.setApplicationDescription(
        QStringLiteral("Configures, monitors and commissions the ZVR-100 over RS-232."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(kPortOption);
    parser.addOption(kSimulatorOption);
}

// The arguments for this program's parser: Qt's own (-platform offscreen, -style fusion...),
// which QApplication takes for itself later, are left out.
QStringList argumentsOf(int argc, char** argv) {
    static const QStringList withValue = {
        QStringLiteral("-platform"),        QStringLiteral("-platformpluginpath"),
        QStringLiteral("-platformtheme"),   QStringLiteral("-plugin"),
        QStringLiteral("-qwindowgeometry"), QStringLiteral("-qwindowicon"),
        QStringLiteral("-qwindowtitle"),    QStringLiteral("-session"),
        QStringLiteral("-display"),         QStringLiteral("-geometry"),
        QStringLiteral("-style"),           QStringLiteral("-stylesheet"),
        QStringLiteral("-title"),           QStringLiteral("-name")};
    static const QStringList flags = {QStringLiteral("-reverse"), QStringLiteral("-widgetcount"),
                                      QStringLiteral("-nograb"), QStringLiteral("-dograb"),
                                      QStringLiteral("-sync")};
    QStringList args;
    for (int i = 0; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        const QString bare = arg.startsWith(QLatin1String("--")) ? arg.mid(1) : arg;
        if (i > 0 && withValue.contains(bare.section(QLatin1Char('='), 0, 0))) {
            if (!bare.contains(QLatin1Char('=')))
                ++i; // its value
            continue;
        }
        if (i > 0 && flags.contains(bare))
            continue;
        args << arg;
    }
    return args;
}

} // namespace

int main(int argc, char** argv) {
    // The command line is settled before the window system is reached: the help, the version
    // and a refusal need no display.
    QCommandLineParser parser;
    addOptions(parser);
    if (!parser.parse(argumentsOf(argc, argv))) {
        QTextStream(stderr) << "zvr100: " << parser.errorText() << '\n';
        return 2;
    }
    if (!parser.positionalArguments().isEmpty()) {
        QTextStream(stderr) << "zvr100: takes no arguments, only options (unexpected '"
                            << parser.positionalArguments().constFirst() << "')\n";
        return 2;
    }
    if (parser.isSet(kPortOption) && parser.value(kPortOption).trimmed().isEmpty()) {
        QTextStream(stderr) << "zvr100: --port needs a device path\n";
        return 2;
    }
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all")) ||
        parser.isSet(QStringLiteral("version"))) {
        QCoreApplication app(argc, argv);
        setUpApplication();
        if (!parser.isSet(QStringLiteral("version")))
            QTextStream(stdout) << parser.helpText().replace(QCoreApplication::arguments().value(0),
                                                             QStringLiteral("zvr100"));
        else
            QTextStream(stdout) << zvr::VersionLine(QStringLiteral("zvr100")) << '\n';
        return 0;
    }

    // Traces go to standard error only when asked for with QT_LOGGING_RULES.
    QLoggingCategory::setFilterRules(QStringLiteral("zvr.*=false"));
    QApplication app(argc, argv);
    setUpApplication();
    // Every window and form shows the program's icon; the desktop matches the window to its
    // menu entry (data/veltrix-zvr100.desktop).
    QApplication::setWindowIcon(zvr::ProgramIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("veltrix-zvr100"));

    // Declared before the window so that it outlives the port talking to it.
    std::unique_ptr<zvr::sim::SimulatedUnit> unit;
    if (parser.isSet(kSimulatorOption)) {
        // At the wire's own speed, as a real unit answers: a logon takes the few seconds it
        // takes in the field, and the progress shows it.
        zvr::sim::UnitOptions options;
        options.pacing = true;
        unit = std::make_unique<zvr::sim::SimulatedUnit>(options);
        QString error;
        if (!unit->start(&error)) {
            QTextStream(stderr) << "zvr100: the simulated unit did not start: " << error << '\n';
            return 1;
        }
        // The unit says it drives the field its machine has, so the PID aid designs for it.
        unit->setValue(1, 3, options.plant.field == zvr::sim::FieldType::Main ? 1 : 0);
        zvr::PortForm::setPreselectedDevice(unit->devicePath(),
                                            QStringLiteral("Simulated ZVR-100"));
    } else if (parser.isSet(kPortOption)) {
        zvr::PortForm::setPreselectedDevice(parser.value(kPortOption));
    }

    zvr::MainWindow window;
    if (unit)
        window.program().state.SimulatedDevice = unit->devicePath();
    window.show();
    return app.exec();
}
