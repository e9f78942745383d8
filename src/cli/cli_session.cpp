#include "cli/cli_session.h"

#include "cli/terminal_io.h"
#include "pid/pid_gains.h"
#include "settings/setting_groups.h"
#include "settings/settings_transfer.h"
#include "sim/simulated_unit.h"

namespace zvr::cli {

namespace {
const char kPasswordVariable[] = "ZVR100_PASSWORD";

// The application password: from the environment, or typed on the terminal without echo. Never
// an argument: it would show in the process list.
std::optional<QString> applicationPassword() {
    if (qEnvironmentVariableIsSet(kPasswordVariable))
        return qEnvironmentVariable(kPasswordVariable);
    return ReadHiddenLine(QStringLiteral("ZVR-100 application password: "));
}
} // namespace

CliSession::CliSession(const CliRequest& request) : request_(request) {
    prompts_.setAssumeYes(request.yes);
    prompts_.setMessageObserver(
        [this](const QString& text, const QString& title) { outcome_.noteMessage(text, title); });
    program_ = std::make_unique<Program>(port_, prompts_, host_);
    program_->journal.setOrigin(UnitJournal::kCommandLine);
    program_->journal.setTag(request.tag);
    // What the unit did with a command decides the exit code, whatever a message says.
    QObject::connect(&program_->transfer, &SettingsTransfer::exchangeFailed, &program_->transfer,
                     [this](const UnitReply& reply) { outcome_.fail(reply); });
    if (request.baud != QLatin1String("auto"))
        program_->connection.setProbeRates({request.baud});
    devicePath_ = request.port;
}

CliSession::~CliSession() {
    close();
}

bool CliSession::prepareUnit() {
    if (!request_.simulator)
        return true;
    // At the wire's own speed, as `zvr100 --simulator` offers it.
    sim::UnitOptions options;
    options.pacing = true;
    unit_ = std::make_unique<sim::SimulatedUnit>(options);
    QString error;
    if (!unit_->start(&error)) {
        outcome_.fail(ExitLinkFailure,
                      QStringLiteral("the simulated unit did not start: %1").arg(error));
        return false;
    }
    // The unit says it drives the field its machine has, as `zvr100 --simulator`'s does, so the
    // PID aid and identify design for the machine that is there.
    unit_->setValue(1, 3, options.plant.field == sim::FieldType::Main ? 1 : 0);
    devicePath_ = unit_->devicePath();
    return true;
}

bool CliSession::logOn(bool wholeRead) {
    Program& p = *program_;
    host_.attach(p, PortChoice{0, devicePath_}, applicationPassword);

    host_.ShowPasswordForm();
    if (!p.state.AccessLevel.contains(QLatin1String("GLOBAL"))) {
        if (host_.passwordMissing())
            outcome_.fail(ExitUsage, QStringLiteral("no application password: set %1 or run on "
                                                    "a terminal")
                                         .arg(QLatin1String(kPasswordVariable)));
        else
            outcome_.fail(ExitRefused, QStringLiteral("the application password was not "
                                                      "accepted"));
        return false;
    }

    p.state.PortSelect = false;
    host_.ShowPortForm();
    if (p.state.NewerFirmware > 0) {
        outcome_.fail(ExitRefused,
                      QStringLiteral("the unit's firmware %1 is newer than this program")
                          .arg(p.state.VersionInfo[2]));
        return false;
    }
    if (!p.linkState.isCommOpen()) {
        const int error = port_.lastError();
        if (error == SerialNoSuchPort || error == SerialPortInUse) {
            QString reason = QStringLiteral("the port %1 %2")
                                 .arg(devicePath_, error == SerialNoSuchPort
                                                       ? QStringLiteral("does not exist")
                                                       : QStringLiteral("is busy or not allowed"));
            if (!port_.lastErrorDetail().isEmpty())
                reason += QStringLiteral(" (%1)").arg(port_.lastErrorDetail());
            outcome_.fail(ExitLinkFailure, reason);
            return false;
        }
        outcome_.fail(ExitLinkFailure,
                      QStringLiteral("no answer from the unit on %1 (baud %2)")
                          .arg(devicePath_, request_.baud == QLatin1String("auto")
                                                ? QStringLiteral("4800 and 9600 tried")
                                                : request_.baud));
        return false;
    }
    if (wholeRead) {
        p.reader.ReadAllSettings();
        if (!p.linkState.isCommOpen()) {
            outcome_.fail(ExitLinkFailure,
                          QStringLiteral("the unit stopped answering during the settings read"));
            return false;
        }
        // The window reads the field type as it shows System configuration after the logon;
        // the whole-unit read leaves it out.
        QStringList unread = p.reader.unreadSettings();
        if (!p.transfer.ReadSetting(GroupCnf, kFieldTypeParam))
            unread.append(SettingsTransfer::ReadCommand(GroupCnf, kFieldTypeParam));
        if (!p.linkState.isCommOpen()) {
            outcome_.fail(ExitLinkFailure,
                          QStringLiteral("the unit stopped answering during the settings read"));
            return false;
        }
        // Whatever the command makes of the settings would show the program's own values as
        // the unit's where a read failed.
        if (!unread.isEmpty()) {
            outcome_.fail(ExitRefused,
                          QStringLiteral("%1 of the unit's settings could not be read (the first: "
                                         "'%2'); the command went no further")
                              .arg(unread.size())
                              .arg(unread.first()));
            return false;
        }
    }
    return true;
}

void CliSession::close() {
    if (!program_)
        return;
    prompts_.clearProgressLine();
    program_->link.MarkLinkClosed();
    if (port_.portOpen())
        port_.setPortOpen(false);
}

} // namespace zvr::cli
