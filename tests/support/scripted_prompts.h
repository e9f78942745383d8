#pragma once

#include "common/user_prompts.h"

#include <QList>
#include <QQueue>
#include <QStringList>

namespace zvr::test {

// UserPrompts for tests: answers come from a queue (Ok / the first choice when it runs dry),
// and everything shown is recorded.
class ScriptedPrompts : public UserPrompts {
public:
    struct Shown {
        QString text;
        QString title;
        MsgIcon icon;
        MsgButtons buttons;
    };

    // Queued answers for message boxes, input boxes and file choosers, taken in order.
    QQueue<MsgAnswer> answers;
    QQueue<std::optional<QString>> inputs;
    QQueue<QString> fileNames;

    QList<Shown> messages;
    QStringList inputPrompts;
    int beeps = 0;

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
    void beep() override { ++beeps; }

    QStringList texts() const;
    QStringList titles() const;
    void clear();

private:
    bool busy_ = false;
};

} // namespace zvr::test
