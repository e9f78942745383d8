/*
 * Holds the widget that every dialog is parented to, and whether a wait cursor is currently set by
 * this object.
 */
#pragma once

#include "common/user_prompts.h"

class QWidget;

namespace zvr {

// The program's answer to UserPrompts: modal Qt dialogs over the main window.
class QtUserPrompts : public UserPrompts {
public:
    explicit QtUserPrompts(QWidget* parent = nullptr) : parent_(parent) {}
    // Dialogs opened after this call use the new parent.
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
    // May be null, and then dialogs open without a parent.
    QWidget* parent_;
    // Mirrors the state setBusyPointer last applied; messageBox reads it to decide whether to swap
    // in an arrow.
    bool busy_ = false;
};

} // namespace zvr
