#pragma once

#include <QString>

class QFileDialog;
class QWidget;

namespace zvr {

enum class FileChoice { Open, Save };

// The program's file dialog: it starts in DialogStartFolder() unless the command names a folder,
// is wide enough for the file names and their details, and remembers the folder of the file
// chosen. Empty when the person cancels. The prompts and the print preview both ask with it.
QString ChooseFileName(QWidget* parent, FileChoice choice, const QString& title,
                       const QString& directory, const QString& filter);
// The dialog ChooseFileName shows, ready to exec (tests look at it).
void PrepareFileDialog(QFileDialog& dialog, FileChoice choice);

} // namespace zvr
