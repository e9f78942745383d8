#include "files/file_dialog.h"

#include "common/dialog_folder.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QScreen>
#include <QTreeView>

namespace zvr {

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

} // namespace zvr
