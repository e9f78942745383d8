/*
 * Puts UserPrompts on a terminal. Each message is written to standard error as one line, "title:
 * text". Questions are answered by --yes, by a y/N reply at the terminal, or with "no" when
 * standard input is not a terminal. Wait-box changes are repainted as a progress line that is
 * overwritten in place with carriage returns. progressWidth_ is shared state: every other write
 * clears the progress line first, so text never lands on top of it.
 */
#include "cli/terminal_prompts.h"

#include "cli/terminal_io.h"
#include "link/serial_port.h"

#include <QTextStream>

#include <utility>

namespace zvr::cli {

namespace {

// A message box's text on one line: its line ends become blanks.
QString oneLine(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // simplified() squeezes runs of blanks and trims both ends, so "a\r\n\r\nb" becomes "a b".
    return text.simplified();
}

bool isQuestion(MsgButtons buttons) {
    return buttons != MsgButtons::Ok;
}

MsgAnswer affirmative(MsgButtons buttons) {
    switch (buttons) {
    case MsgButtons::Ok:
    case MsgButtons::OkCancel:
        return MsgAnswer::Ok;
    case MsgButtons::YesNo:
    case MsgButtons::YesNoCancel:
        return MsgAnswer::Yes;
    case MsgButtons::RetryCancel:
        return MsgAnswer::Retry;
    }
    // Reached only for a value outside the listed buttons.
    return MsgAnswer::Ok;
}

// OkCancel, RetryCancel and YesNoCancel answer Cancel. Ok has no negative choice, so it stays Ok.
MsgAnswer negative(MsgButtons buttons) {
    switch (buttons) {
    case MsgButtons::YesNo:
        return MsgAnswer::No;
    case MsgButtons::Ok:
        return MsgAnswer::Ok;
    default:
        return MsgAnswer::Cancel;
    }
}

} // namespace

TerminalPrompts::TerminalPrompts() : progressTerminal_(StderrIsTerminal()) {
    QObject::connect(&waitBox(), &WaitBoxState::changed, [this] { paintProgress(); });
}

void TerminalPrompts::writeError(const QString& text) {
    clearProgressLine();
    QTextStream err(stderr);
    err << text << '\n';
    err.flush();
}

void TerminalPrompts::clearProgressLine() {
    if (progressWidth_ == 0)
        return;
    QTextStream err(stderr);
    // Blanks out the widest line painted so far, then returns to the line start.
    err << '\r' << QString(progressWidth_, QLatin1Char(' ')) << '\r';
    err.flush();
    progressWidth_ = 0;
}

void TerminalPrompts::paintProgress() {
    if (!progressTerminal_)
        return;
    const WaitBoxState& box = waitBox();
    if (!box.isVisible()) {
        clearProgressLine();
        return;
    }
    QString line = box.caption();
    if (box.progressVisible()) {
        // For example, progress 37 of maximum 50 gives 74, shown as " 74%". max(1, …) keeps a zero
        // maximum from dividing by zero.
        const int percent = box.progress() * 100 / std::max(1, box.progressMaximum());
        line += QStringLiteral("  %1%").arg(percent, 3);
    }
    QTextStream err(stderr);
    err << '\r' << line;
    // A line shorter than an earlier one is padded, so no old characters are left behind. The
    // width only grows, so clearProgressLine covers the widest line.
    if (line.size() < progressWidth_)
        err << QString(progressWidth_ - line.size(), QLatin1Char(' '));
    err.flush();
    progressWidth_ = std::max(progressWidth_, line.size());
}

bool TerminalPrompts::confirm(const QString& question) {
    if (assumeYes_) {
        writeError(question + QStringLiteral(" (yes)"));
        return true;
    }
    // Without --yes and without a terminal, the answer is no, and nothing is written.
    if (!StdinIsTerminal())
        return false;
    clearProgressLine();
    // Any reply other than y/yes/n/no/empty asks the question again. End of input counts as no.
    for (;;) {
        const std::optional<QString> answer = ReadLine(question + QStringLiteral(" [y/N] "));
        if (!answer)
            return false;
        const QString a = answer->trimmed().toLower();
        if (a == QLatin1String("y") || a == QLatin1String("yes"))
            return true;
        if (a.isEmpty() || a == QLatin1String("n") || a == QLatin1String("no"))
            return false;
    }
}

MsgAnswer TerminalPrompts::messageBox(const QString& text, const QString& title, MsgIcon,
                                      MsgButtons buttons, int) {
    // The window's advice to pick another port on its form means nothing here: only the reason
    // that follows it is told, and without one the last line (the outcome) says why.
    QString said = text;
    const QString formAdvice = SerialPort::openFailureMessage(0);
    if (said.startsWith(formAdvice) && !isQuestion(buttons))
        said = said.mid(formAdvice.size()).trimmed();
    const QString line =
        title.isEmpty() ? oneLine(said) : title + QStringLiteral(": ") + oneLine(said);
    // The observer gets the text before any stripping and before the empty check, so the outcome
    // also sees messages that are never printed.
    if (observer_)
        observer_(text, title);
    if (said.isEmpty())
        return MsgAnswer::Ok;
    if (!isQuestion(buttons)) {
        // The same notice twice in a row (a close reported by two callers) says nothing new.
        if (line != lastMessage_)
            writeError(line);
        lastMessage_ = line;
        return MsgAnswer::Ok;
    }
    // A question resets the repeat check, so the same notice shown again after a question is
    // printed again.
    lastMessage_.clear();
    if (assumeYes_) {
        writeError(line + QStringLiteral(" (yes)"));
        return affirmative(buttons);
    }
    if (StdinIsTerminal())
        return confirm(line) ? affirmative(buttons) : negative(buttons);
    writeError(line + QStringLiteral(" (no: not a terminal; --yes answers yes)"));
    return negative(buttons);
}

std::optional<QString> TerminalPrompts::inputBox(const QString& prompt, const QString& title,
                                                 const QString& defaultText) {
    // The default is taken without asking under --yes or without a terminal. An empty reply also
    // gives the default, and end of input gives std::nullopt.
    if (assumeYes_ || !StdinIsTerminal())
        return defaultText;
    clearProgressLine();
    QString question = oneLine(prompt);
    if (!title.isEmpty())
        question = title + QStringLiteral(": ") + question;
    if (!defaultText.isEmpty())
        question += QStringLiteral(" [%1]").arg(defaultText);
    const std::optional<QString> answer = ReadLine(question + QLatin1Char(' '));
    if (!answer)
        return std::nullopt;
    return answer->isEmpty() ? defaultText : *answer;
}

// File names come from the command's arguments; a chooser the logic opens on its own is
// cancelled rather than waited on.
QString TerminalPrompts::openFileName(const QString&, const QString&, const QString&) {
    // The offered path is returned once and then cleared, so a second chooser gets an empty
    // string, which means cancelled.
    return std::exchange(offeredFile_, QString());
}

QString TerminalPrompts::saveFileName(const QString&, const QString&, const QString&) {
    // Save choosers are always cancelled.
    return {};
}

} // namespace zvr::cli
