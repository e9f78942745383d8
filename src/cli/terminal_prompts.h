#pragma once

#include "common/user_prompts.h"

#include <QString>

#include <functional>

namespace zvr::cli {

// UserPrompts on a terminal: every message goes to standard error with its title, a question is
// answered by --yes or by the person at the terminal (never by waiting on a dialog), and the wait
// box becomes a progress line when standard error is a terminal.
class TerminalPrompts : public UserPrompts {
public:
    TerminalPrompts();

    // Answer every question with its affirmative choice (--yes).
    void setAssumeYes(bool yes) { assumeYes_ = yes; }
    // Called with every message shown (the outcome reads the failures from them).
    void setMessageObserver(std::function<void(const QString&, const QString&)> observer) {
        observer_ = std::move(observer);
    }

    // The file the next open chooser picks: it comes from the command's arguments.
    void setOfferedFile(const QString& path) { offeredFile_ = path; }

    // Asks a yes/no question the command itself needs (not one from the logic).
    bool confirm(const QString& question);

    MsgAnswer messageBox(const QString& text, const QString& title, MsgIcon icon,
                         MsgButtons buttons, int defaultButton) override;
    std::optional<QString> inputBox(const QString& prompt, const QString& title,
                                    const QString& defaultText) override;
    QString openFileName(const QString& title, const QString& directory,
                         const QString& filter) override;
    QString saveFileName(const QString& title, const QString& directory,
                         const QString& filter) override;
    void setBusyPointer(bool busy) override { busy_ = busy; }
    bool busyPointer() const override { return busy_; }
    void beep() override {}

    // A line for the person on standard error that is neither a message nor a failure.
    void note(const QString& text) { writeError(text); }

    // Clears the progress line, if one is shown, so that the next text starts on a clean line.
    void clearProgressLine();

private:
    void paintProgress();
    void writeError(const QString& text);

    bool assumeYes_ = false;
    bool busy_ = false;
    bool progressTerminal_ = false;
    qsizetype progressWidth_ = 0;
    QString lastMessage_;
    QString offeredFile_;
    std::function<void(const QString&, const QString&)> observer_;
};

} // namespace zvr::cli
