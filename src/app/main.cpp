// zvr100: the commissioning program. --simulator runs the built-in simulated unit and offers it
// on the Communications form; --port offers any device path.

#include "app/main_window.h"
#include "app/program_icon.h"
#include "common/version_text.h"
#include "link/port_form.h"
#include "sim/simulated_unit.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTextStream>

#include <cstring>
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

void processArguments(QCommandLineParser& parser, const QCoreApplication& app) {
    parser.setApplicationDescription(
        QStringLiteral("Configures, monitors and commissions the ZVR-100 over RS-232."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(kPortOption);
    parser.addOption(kSimulatorOption);
    parser.process(app);
}

// The help and the version need no display: they are answered before the window system is
// reached.
bool wantsHelp(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        for (const char* help : {"-h", "--help", "-?", "--help-all", "-v", "--version"}) {
            if (std::strcmp(argv[i], help) == 0)
                return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (wantsHelp(argc, argv)) {
        QCoreApplication app(argc, argv);
        setUpApplication();
        QCommandLineParser parser;
        processArguments(parser, app); // prints the help or the version and exits
        return 0;
    }

    QApplication app(argc, argv);
    setUpApplication();
    // Every window and form shows the program's icon; the desktop matches the window to its
    // menu entry (data/veltrix-zvr100.desktop).
    QApplication::setWindowIcon(zvr::ProgramIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("veltrix-zvr100"));
    QCommandLineParser parser;
    processArguments(parser, app);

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
