#pragma once

#include <QString>

namespace zvr {

// Where the Open and Save dialogs start: the folder a file was last chosen in (kept per user in
// the registry storage, "LastFolder" under "\Files") while it still exists, else the user's
// documents folder, else the home folder. Never the working folder the program was started in.
QString DialogStartFolder();

// The folder a dialog opens in for the folder or name a command asks for: an empty one becomes
// DialogStartFolder(), a bare file name is put in it, a full path stays as it is.
QString DialogDirectory(const QString& requested);

// Remembers the folder of a file the person chose; an empty path (the dialog was cancelled)
// changes nothing.
void RememberDialogFolder(const QString& chosenPath);

} // namespace zvr
