/*
 * Implements the program's prompt interface with Qt dialogs, all parented to parent_. Message
 * boxes translate the program's icon and button enums into Qt's, then map the clicked Qt button
 * back to an answer by its index. The busy pointer is one wait cursor on Qt's override-cursor
 * stack, pushed or popped only when the state changes.
 */
#include "app/qt_user_prompts.h"

#include "files/file_dialog.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace zvr {

namespace {

// MsgIcon::None, and any value no case names, gives no icon.
QMessageBox::Icon toQtIcon(MsgIcon icon) {
    switch (icon) {
    case MsgIcon::Information:
        return QMessageBox::Information;
    case MsgIcon::Exclamation:
        return QMessageBox::Warning;
    case MsgIcon::Critical:
        return QMessageBox::Critical;
    case MsgIcon::Question:
        return QMessageBox::Question;
    case MsgIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// buttons and answers are parallel lists: the answer for buttons[i] is answers[i].
struct ButtonSet {
    QList<QMessageBox::StandardButton> buttons;
    QList<MsgAnswer> answers;
};

// Ok, and any value no case names, gives a single OK button.
ButtonSet buttonSet(MsgButtons buttons) {
    switch (buttons) {
    case MsgButtons::OkCancel:
        return {{QMessageBox::Ok, QMessageBox::Cancel}, {MsgAnswer::Ok, MsgAnswer::Cancel}};
    case MsgButtons::YesNo:
        return {{QMessageBox::Yes, QMessageBox::No}, {MsgAnswer::Yes, MsgAnswer::No}};
    case MsgButtons::YesNoCancel:
        return {{QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel},
                {MsgAnswer::Yes, MsgAnswer::No, MsgAnswer::Cancel}};
    case MsgButtons::RetryCancel:
        return {{QMessageBox::Retry, QMessageBox::Cancel}, {MsgAnswer::Retry, MsgAnswer::Cancel}};
    case MsgButtons::Ok:
        break;
    }
    return {{QMessageBox::Ok}, {MsgAnswer::Ok}};
}

} // namespace

MsgAnswer QtUserPrompts::messageBox(const QString& text, const QString& title, MsgIcon icon,
                                    MsgButtons buttons, int defaultButton) {
    const ButtonSet set = buttonSet(buttons);
    QMessageBox box(toQtIcon(icon), title, text, QMessageBox::NoButton, parent_);
    for (const auto b : set.buttons)
        box.addButton(b);
    // defaultButton is an index into the set, clamped to its range. Example: for YesNo, 5 becomes
    // 1 (No) and -1 becomes 0 (Yes).
    const int def = std::clamp(defaultButton, 0, static_cast<int>(set.buttons.size()) - 1);
    box.setDefaultButton(set.buttons.at(def));
    // A message must be readable even while the busy pointer is set.
    const bool wasBusy = busy_;
    // The arrow is pushed over the wait cursor and popped afterwards, which leaves the override
    // stack as it was.
    if (wasBusy)
        QApplication::setOverrideCursor(Qt::ArrowCursor);
    box.exec();
    if (wasBusy)
        QApplication::restoreOverrideCursor();
    const auto clicked = box.standardButton(box.clickedButton());
    const int i = static_cast<int>(set.buttons.indexOf(clicked));
    if (i >= 0)
        return set.answers.at(i);
    // Closed with Escape or the title bar: the cancel-like answer of the set.
    return set.answers.contains(MsgAnswer::Cancel) ? MsgAnswer::Cancel : set.answers.last();
}

std::optional<QString> QtUserPrompts::inputBox(const QString& prompt, const QString& title,
                                               const QString& defaultText) {
    bool ok = false;
    const QString text =
        QInputDialog::getText(parent_, title, prompt, QLineEdit::Normal, defaultText, &ok);
    // A cancelled dialog gives no value, which keeps it distinct from an accepted empty string.
    if (!ok)
        return std::nullopt;
    return text;
}

QString QtUserPrompts::openFileName(const QString& title, const QString& directory,
                                    const QString& filter) {
    return ChooseFileName(parent_, FileChoice::Open, title, directory, filter);
}

QString QtUserPrompts::saveFileName(const QString& title, const QString& directory,
                                    const QString& filter) {
    return ChooseFileName(parent_, FileChoice::Save, title, directory, filter);
}

void QtUserPrompts::setBusyPointer(bool busy) {
    // Only a change pushes or pops, so each wait cursor set here is restored exactly once.
    if (busy == busy_)
        return;
    busy_ = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void QtUserPrompts::beep() {
    QApplication::beep();
}

} // namespace zvr
