#include "cli/cli_commands.h"

#include "cli/cli_session.h"
#include "common/number_format.h"
#include "settings/settings_store.h"
#include "settings/settings_transfer.h"

#include <QFile>
#include <QTextStream>

#include <functional>
#include <map>

namespace zvr::cli {

namespace {

void printLine(const QString& text) {
    QTextStream out(stdout);
    out << text << '\n';
    out.flush();
}

QString paramKey(int param) {
    return QString::number(param) + QLatin1Char('=');
}

// get GROUP PARAM: one ReadSetting; the value the unit reports.
void getSetting(CliSession& s) {
    const CliRequest& r = s.request();
    if (!s.logOn(false))
        return;
    Program& p = s.program();
    p.transfer.ReadSetting(r.group, r.param);
    const QString command = SettingsTransfer::ReadCommand(r.group, r.param);
    if (!p.linkState.LastReadOK) {
        if (p.linkState.TimeoutCount > 0)
            s.outcome().fail(ExitLinkFailure, QStringLiteral("no answer to '%1'").arg(command));
        else
            s.outcome().fail(ExitRefused, QStringLiteral("the unit refused '%1'").arg(command));
        return;
    }
    // A reply without the value leaves the store as it was: that is no value to print.
    if (!p.linkState.ReplyBuffer.contains(paramKey(r.param))) {
        s.outcome().fail(ExitRefused,
                         QStringLiteral("the unit's reply to '%1' held no value").arg(command));
        return;
    }
    printLine(QString::number(p.store.value(r.group, r.param)));
}

// set GROUP PARAM VALUE: one EditSetting; the value the unit reports back.
void setSetting(CliSession& s) {
    const CliRequest& r = s.request();
    if (!s.logOn(false))
        return;
    Program& p = s.program();
    // A PT ratio edit also writes the sensing ratio, which is worked out from both ratios in the
    // store: they must be the unit's before the edit, not the program's defaults.
    if (r.group == GroupCnf && (r.param == 14 || r.param == 17)) {
        for (int ratio : {14, 17}) {
            p.transfer.ReadSetting(GroupCnf, ratio);
            if (!p.linkState.LastReadOK || !p.linkState.ReplyBuffer.contains(paramKey(ratio))) {
                s.outcome().fail(ExitLinkFailure,
                                 QStringLiteral("could not read '%1' before the edit")
                                     .arg(SettingsTransfer::ReadCommand(GroupCnf, ratio)));
                return;
            }
        }
    }
    const bool taken = p.transfer.EditSetting(r.group, r.param, r.value);
    const QString command = SettingsTransfer::EditCommand(r.group, r.param, r.value);
    if (!taken) {
        if (p.linkState.TimeoutCount > 0 || !p.linkState.isCommOpen())
            s.outcome().fail(ExitLinkFailure, QStringLiteral("no answer to '%1'").arg(command));
        else
            s.outcome().fail(ExitRefused, QStringLiteral("the unit refused '%1'").arg(command));
        return;
    }
    printLine(QString::number(p.store.value(r.group, r.param)));
}

// save: "Save all", as the EEPROM button does.
void saveSettings(CliSession& s) {
    if (!s.logOn(false))
        return;
    s.program().transfer.SaveAllSettings();
    if (s.outcome().ok())
        s.prompts().clearProgressLine();
}

} // namespace

void RunCommand(CliSession& session) {
    static const std::map<QString, std::function<void(CliSession&)>> run = {
        {QStringLiteral("get"), getSetting},
        {QStringLiteral("set"), setSetting},
        {QStringLiteral("save"), saveSettings},
    };
    const auto it = run.find(session.request().command);
    if (it == run.end())
        return;
    if (session.request().needsUnit() && !session.prepareUnit())
        return;
    it->second(session);
}

} // namespace zvr::cli
