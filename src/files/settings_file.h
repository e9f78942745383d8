#pragma once

#include <QString>

namespace zvr {

class SettingsStore;

// The settings file (".DS1"): a header record, then for each stored group in the order cnf, sys,
// set, cnt, lim, reg, prt, vpf its code as a quoted record and its parameters 1..N as plain
// integers, then a closing record; every record on its own line ended by CR LF.

// Messages a rejected file gives (the caller shows them, title "ZVR-100").
extern const QString kWrongFileFormatMessage;
extern const QString kLaterVersionMessage;

// The header this program writes: its version, the build field and the file format "00".
QString SettingsFileHeader();

// The whole file as written, for the store as it is.
QByteArray SettingsFileContents(const SettingsStore& store);

// Writes groups 1..8 of the store in the settings-file layout; replaces `path` only once the
// new file is completely written (QSaveFile). False with a clear reason in *error on failure.
bool SaveZVR100DataToFile(const SettingsStore& store, const QString& path,
                          QString* error = nullptr);

// Reads a settings file into the store with the loading rules (tolerant as designed); false with
// the reason when the file cannot be used.
//
// A header shorter than 12 characters, or one whose format number (its last two characters) is 1
// or more, rejects the file and leaves the store unchanged. Otherwise each group whose code is
// missing from its record keeps its values (the next group's code is looked for in the next
// record), a record that is not a number keeps the parameter's value, and a short file keeps
// the rest. cnf 10 (the sensing current) is the file's too; it is fixed by a unit's hardware, so
// a caller connected to a unit keeps the unit's own.
bool LoadZVR100DataFromFile(SettingsStore& store, const QString& path, QString* error = nullptr);

} // namespace zvr
