#include "app/qt_user_prompts.h"

#include "common/dialog_folder.h"

#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTreeView>

namespace zvr {

namespace {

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

struct ButtonSet {
    QList<QMessageBox::StandardButton> buttons;
    QList<MsgAnswer> answers;
};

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
    const int def = std::clamp(defaultButton, 0, static_cast<int>(set.buttons.size()) - 1);
    box.setDefaultButton(set.buttons.at(def));
    // A message must be readable even while the busy pointer is set.
    const bool wasBusy = busy_;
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
    if (!ok)
        return std::nullopt;
    return text;
}

void PrepareFileDialog(QFileDialog& dialog, FileChoice choice) {
    dialog.setAcceptMode(choice == FileChoice::Open ? QFileDialog::AcceptOpen
                                                    : QFileDialog::AcceptSave);
    dialog.setFileMode(choice == FileChoice::Open ? QFileDialog::ExistingFile
                                                  : QFileDialog::AnyFile);
    // Qt's own dialog (where the desktop offers none) opens too narrow for its details view: the
    // names and dates come cut off. The names get the room that is left after the other columns.
    const QFontMetrics metrics = dialog.fontMetrics();
    QSize size(metrics.averageCharWidth() * 150, metrics.height() * 34);
    if (const QScreen* screen = dialog.screen())
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    dialog.resize(size.expandedTo(dialog.sizeHint()));
    if (auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = view->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
}

QString ChooseFileName(QWidget* parent, FileChoice choice, const QString& title,
                       const QString& directory, const QString& filter) {
    QFileDialog dialog(parent, title, DialogDirectory(directory), filter);
    PrepareFileDialog(dialog, choice);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QString path = dialog.selectedFiles().value(0);
    RememberDialogFolder(path);
    return path;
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
