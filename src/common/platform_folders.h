#pragma once

#include <QString>

namespace zvr {

// Shell folder id of the folder shared by all users of the PC (application data).
constexpr int kCommonAppDataFolderId = 35;

// The common application-data folder with a trailing separator: $ZVR100_COMMON_APPDATA when set
// (so tests never touch the real folder), else ProgramData on Windows and the first generic data
// location elsewhere. The separator alone when none can be found.
QString CommonAppDataFolder();
// The user's own data folder with a trailing separator (the generic data location: the same for
// the window and the command line); the separator alone when none can be found.
QString UserDataFolder();
// Path of a shell folder with a trailing separator; only the common application-data folder is
// known, any other id gives the separator alone.
QString GetSpecialFolder(int folderId);
// True only for an existing file (not a folder).
bool FileExists(const QString& path);

} // namespace zvr
