/*
 * Records each message box and input box and answers it from its queue, falling back to a default
 * when that queue runs dry; open and save file choosers both draw from one shared queue. texts()
 * and titles() read back the recorded messages, and clear() empties the records and the beep count
 * but leaves any queued answers in place.
 */
#include "scripted_prompts.h"

namespace zvr::test {

namespace {
// The answer when none is queued: Yes for YesNo and YesNoCancel, Retry for RetryCancel, Ok for the
// rest.
MsgAnswer firstAnswerOf(MsgButtons buttons) {
    switch (buttons) {
    case MsgButtons::YesNo:
    case MsgButtons::YesNoCancel:
        return MsgAnswer::Yes;
    case MsgButtons::RetryCancel:
        return MsgAnswer::Retry;
    case MsgButtons::Ok:
    case MsgButtons::OkCancel:
        break;
    }
    return MsgAnswer::Ok;
}
} // namespace

MsgAnswer ScriptedPrompts::messageBox(const QString& text, const QString& title, MsgIcon icon,
                                      MsgButtons buttons, int) {
    messages.append({text, title, icon, buttons});
    return answers.isEmpty() ? firstAnswerOf(buttons) : answers.dequeue();
}

std::optional<QString> ScriptedPrompts::inputBox(const QString& prompt, const QString&,
                                                 const QString&) {
    inputPrompts.append(prompt);
    // An empty queue reads as a cancelled box.
    return inputs.isEmpty() ? std::nullopt : inputs.dequeue();
}

QString ScriptedPrompts::openFileName(const QString&, const QString&, const QString&) {
    return fileNames.isEmpty() ? QString() : fileNames.dequeue();
}

QString ScriptedPrompts::saveFileName(const QString&, const QString&, const QString&) {
    return fileNames.isEmpty() ? QString() : fileNames.dequeue();
}

QStringList ScriptedPrompts::texts() const {
    QStringList out;
    for (const auto& m : messages)
        out.append(m.text);
    return out;
}

QStringList ScriptedPrompts::titles() const {
    QStringList out;
    for (const auto& m : messages)
        out.append(m.title);
    return out;
}

void ScriptedPrompts::clear() {
    messages.clear();
    inputPrompts.clear();
    beeps = 0;
}

} // namespace zvr::test
