#pragma once

#include "common/user_prompts.h"

class QFileDialog;
class QWidget;

namespace zvr {

enum class FileChoice { Open, Save };

// The program's file dialog: it starts in DialogStartFolder() unless the command names a folder,
// is wide enough for the file names and their details, and remembers the folder of the file
// chosen. Empty when the person cancels.
QString ChooseFileName(QWidget* parent, FileChoice choice, const QString& title,
                       const QString& directory, const QString& filter);
// The dialog ChooseFileName shows, ready to exec (tests look at it).
void PrepareFileDialog(QFileDialog& dialog, FileChoice choice);

// The program's answer to UserPrompts: modal Qt dialogs over the main window.
class QtUserPrompts : public UserPrompts {
public:
    explicit QtUserPrompts(QWidget* parent = nullptr) : parent_(parent) {}
    void setParentWidget(QWidget* parent) { parent_ = parent; }

    MsgAnswer messageBox(const QString& text, const QString& title, MsgIcon icon,
                         MsgButtons buttons, int defaultButton) override;
    std::optional<QString> inputBox(const QString& prompt, const QString& title,
                                    const QString& defaultText) override;
    QString openFileName(const QString& title, const QString& directory,
                         const QString& filter) override;
    QString saveFileName(const QString& title, const QString& directory,
                         const QString& filter) override;
    void setBusyPointer(bool busy) override;
    bool busyPointer() const override { return busy_; }
    void beep() override;

private:
    QWidget* parent_;
    bool busy_ = false;
};

} // namespace zvr
