#include "program/program.h"

#include "common/decimal_separator.h"

namespace zvr {

Program::Program(SerialPort& port_, UserPrompts& prompts_, ShellHost& host, QString passwordFile,
                 QString journalFile)
    : port(port_), prompts(prompts_), host(host),
      journal(store, state, port_, prompts_, std::move(journalFile)),
      link(port_, linkState, prompts_), transfer(link, store, state, controls, host),
      connection(link, state, controls, host),
      reader(link, state, controls, transfer, connection, host), password(std::move(passwordFile)),
      validator(prompts_), files(link, store, state, controls, transfer, connection, host),
      metering(link, store, state, controls, transfer, connection, history, host),
      status(link, store, state, controls) {
    SetNumberConventions(DetectDecimalSeparator(), QLocale::system());
    linkState.DefaultTimeout = LinkState::kDefaultTimeoutMs;
    link.MarkLinkClosed();
    transfer.vocabulary().setJournal(&journal);
    // A conversation with a unit starts when the link opens: what the screens write before the
    // whole-unit read is part of it.
    QObject::connect(&link, &CommandLink::linkOpenChanged, &link, [this](bool open) {
        if (open)
            journal.markConnected();
    });
    connection.setPollingHooks(metering.pollingHooks());
    SettingsHooks settings;
    settings.ReadAllSettings = [this] {
        // A logon is a new conversation, maybe with another unit: what an earlier one left
        // unsaved is not known of this one.
        store.forgetUnsaved();
        reader.ReadAllSettings();
    };
    settings.SaveAllSettings = [this] { transfer.SaveAllSettings(); };
    settings.FactoryDefaultSent = [this](bool sent) {
        // Sent without waiting for an answer: done means only that it went out.
        UnitReply reply;
        reply.command = QStringLiteral("Defaultall");
        reply.outcome = sent ? UnitOutcome::Done : UnitOutcome::LinkClosed;
        journal.recordDefaultAll(reply);
    };
    settings.UnsavedNote = [this] {
        return StatusReport::UnsavedNote(store.unsavedCount(), linkState.isCommOpen());
    };
    connection.setSettingsHooks(std::move(settings));
}

void Program::SetNumberConventions(QChar decimalSeparator, const QLocale& locale) {
    state.DecimalSeparator = decimalSeparator;
    state.Locale = locale;
    validator.setDecimalSeparator(decimalSeparator);
    validator.setLocale(locale);
}

} // namespace zvr
