#pragma once

#include <QDialog>

namespace zvr {

class SettingsFileCommands;

// frmFileSave ("Save File"): which kind of file File > Save writes.
class FileSaveForm : public QDialog {
    Q_OBJECT
public:
    explicit FileSaveForm(SettingsFileCommands& files, QWidget* parent = nullptr);
};

} // namespace zvr
