#pragma once

#include <QDateTime>
#include <QString>

namespace zvr {

class SettingRanges;
class SettingsStore;

// The copy on disk of what the upload read from the unit, made before the loader starts: the
// user settings as a settings file the person can send again with File > Open, and the
// calibration values in a small text file. Both names carry the unit's version and the time.
class UploadBackup {
public:
    // A folder of its own in the user's data folder.
    static QString DefaultFolder();
    // "ZVR100_1.04.02_2024-05-01_134510": the version as the unit gave it (anything but
    // letters, digits, "." and "-" dropped), "unknown" without one.
    static QString BaseName(const QString& version, const QDateTime& when);
    // The store image of groups 1..8 as read (set 3 and 4 from tenths to whole volts); what was
    // not read keeps the store's initial value.
    static void FillStore(const SettingRanges& ranges, SettingsStore& store);
    // "ZVR-100 calibration values" and a line "cal n=value" per calibration parameter read.
    static QString CalibrationText(const SettingRanges& ranges, const QString& version,
                                   const QDateTime& when);

    // Writes both files into folder (made when missing). False, with the reason, when either
    // could not be written completely. Older backups beyond kKeep are removed afterwards.
    bool Write(const SettingRanges& ranges, const QString& version, const QDateTime& when,
               const QString& folder, QString* error = nullptr);

    // The settings a unit held before a settings file was sent to it, as a settings file in
    // folder (made when missing), named like the upload's; the path, or empty with the reason.
    static QString WriteSettings(const SettingsStore& store, const QString& version,
                                 const QDateTime& when, const QString& folder,
                                 QString* error = nullptr);

    // The other way: a backup's settings file (and, when calibrationPath is not empty, its
    // calibration file) into a fresh table, every value found marked read. False, with the
    // reason, when a file cannot be used.
    static bool Read(const QString& settingsPath, const QString& calibrationPath,
                     SettingRanges& ranges, QString* error = nullptr);

    // Backups kept per folder: beyond these, the oldest settings files (with their calibration
    // files) are removed.
    static constexpr int kKeep = 50;
    static void Prune(const QString& folder, int keep = kKeep);

    QString folder() const { return folder_; }
    QString settingsFile() const { return settingsFile_; }
    QString calibrationFile() const { return calibrationFile_; }

private:
    QString folder_;
    QString settingsFile_;
    QString calibrationFile_;
};

} // namespace zvr
