#include "program/program.h"

#include "common/decimal_separator.h"

namespace zvr {

Program::Program(SerialPort& port_, UserPrompts& prompts_, ShellHost& host, QString passwordFile)
    : port(port_), prompts(prompts_), host(host), link(port_, linkState, prompts_),
      transfer(link, store, state, controls, host), connection(link, state, controls, host),
      reader(link, state, controls, transfer, connection, host), password(std::move(passwordFile)),
      validator(prompts_), files(link, store, state, controls, transfer, connection, host),
      metering(link, store, state, controls, transfer, connection, history, host) {
    SetNumberConventions(DetectDecimalSeparator(), QLocale::system());
    linkState.DefaultTimeout = LinkState::kDefaultTimeoutMs;
    link.MarkLinkClosed();
    connection.setPollingHooks(metering.pollingHooks());
    connection.setSettingsHooks(
        {[this] { reader.ReadAllSettings(); }, [this] { transfer.SaveAllSettings(); }});
}

void Program::SetNumberConventions(QChar decimalSeparator, const QLocale& locale) {
    state.DecimalSeparator = decimalSeparator;
    state.Locale = locale;
    validator.setDecimalSeparator(decimalSeparator);
    validator.setLocale(locale);
}

} // namespace zvr
