/*
 * Asks which kind of file File > Save writes, as a modal dialog with three buttons. Each of the
 * two kind buttons calls SaveFileByType on the given SettingsFileCommands and then accepts. Cancel
 * rejects without saving. The click handlers hold files by reference, so it must outlive the form.
 */
#include "files/file_save_form.h"

#include "files/settings_file_commands.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zvr {

FileSaveForm::FileSaveForm(SettingsFileCommands& files, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmFileSave"));
    setWindowTitle(QStringLiteral("Save File"));
    setModal(true);

    // Every button loses auto-default, so Enter only triggers the one made default below, ZVR
    // File.
    const auto button = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    QPushButton* zvrFile = button("cmdZVRFile", QStringLiteral("ZVR File"));
    QPushButton* textFile = button("cmdTextFile", QStringLiteral("Text File"));
    QPushButton* cancel = button("cmdCancel", QStringLiteral("Cancel"));
    zvrFile->setDefault(true);

    auto* row = new QHBoxLayout;
    row->addWidget(zvrFile);
    row->addWidget(textFile);
    row->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    auto* prompt = new QLabel(QStringLiteral("Please select file type"), this);
    prompt->setObjectName(QStringLiteral("lblPrompt"));
    layout->addWidget(prompt);
    layout->addLayout(row);

    connect(zvrFile, &QPushButton::clicked, this, [this, &files] {
        // The save runs while this form is still open, and the form is accepted once
        // SaveFileByType returns, whatever it did.
        files.SaveFileByType(SettingsFileKind::SettingsFile);
        accept();
    });
    connect(textFile, &QPushButton::clicked, this, [this, &files] {
        files.SaveFileByType(SettingsFileKind::TextPrintOut);
        accept();
    });
    // Cancel, like closing the window, calls no save at all.
    connect(cancel, &QPushButton::clicked, this, &FileSaveForm::reject);
}

} // namespace zvr
