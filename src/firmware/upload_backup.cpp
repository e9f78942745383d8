/*
 * Writes what the upload read from the unit to disk, and reads such a backup back into a
 * SettingRanges table. Write picks a free base name from the version and time, saves the settings
 * through a SettingsStore, then writes the calibration text, and finally prunes old backups. Read
 * reverses the scaling of set 3 and 4 and parses the "cal n=value" lines. The object remembers
 * only the folder and file paths of its last Write; every other member is static.
 */
#include "firmware/upload_backup.h"

#include "common/number_format.h"
#include "files/settings_file.h"
#include "firmware/setting_ranges.h"
#include "settings/settings_store.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

namespace zvr {

namespace {

// Group and parameter numbers of the only values scaled by ten between the unit's table and the
// store.
constexpr int kSetGroup = 3;
// set 3 and set 4 come from the unit in tenths of a volt; the store holds whole volts.
constexpr int kBandLow = 3;
constexpr int kBandHigh = 4;

bool writeText(const QString& path, const QByteArray& bytes, QString* error) {
    // QSaveFile writes to a temporary file and replaces path only on commit(), so a failed or
    // short write leaves any earlier file at path untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error =
                QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    return true;
}

// folder/name, or folder/name_2, _3... when a backup of that name (made within the same second)
// is there already.
QString freeBase(const QString& folder, const QString& name) {
    const QDir dir(folder);
    QString base = dir.filePath(name);
    // Only the .DS1 name is probed. With name.DS1 and name_2.DS1 present, the loop returns
    // folder/name_3, and both companion files use that base.
    for (int n = 2; QFileInfo::exists(base + QStringLiteral(".DS1")); ++n)
        base = dir.filePath(name + QStringLiteral("_%1").arg(n));
    return base;
}

} // namespace

QString UploadBackup::DefaultFolder() {
    // AppLocalDataLocation can be empty where the system has no such folder; the home folder is
    // used instead.
    QString base = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (base.isEmpty())
        base = QDir::homePath();
    return QDir(base).filePath(QStringLiteral("Upload backups"));
}

QString UploadBackup::BaseName(const QString& version, const QDateTime& when) {
    // Strips every character but letters, digits, dot and hyphen. For example, " 1.04 beta/2"
    // becomes "1.04beta2", so no separator or space reaches the file name.
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9.\\-]"));
    QString v = version.trimmed();
    v.remove(unsafe);
    if (v.isEmpty())
        v = QStringLiteral("unknown");
    return QStringLiteral("ZVR100_%1_%2")
        .arg(v, when.toString(QStringLiteral("yyyy-MM-dd_HHmmss")));
}

void UploadBackup::FillStore(const SettingRanges& ranges, SettingsStore& store) {
    // Resetting first means unread parameters, and those the store has no slot for, keep the
    // store's initial values rather than values from an earlier fill.
    store.reset();
    for (int g = kFirstGroup; g <= kLastStoredGroup; ++g) {
        for (int p = 1; p <= SettingRanges::paramCount(g); ++p) {
            const RangeValue& r = ranges.at(g, p);
            if (!r.read || !SettingsStore::contains(g, p))
                continue;
            const bool tenths = g == kSetGroup && (p == kBandLow || p == kBandHigh);
            store.setRounded(g, p, tenths ? r.value / 10.0 : r.value);
        }
    }
}

QString UploadBackup::CalibrationText(const SettingRanges& ranges, const QString& version,
                                      const QDateTime& when) {
    QString text = QStringLiteral("ZVR-100 calibration values\r\n");
    text += QStringLiteral("Firmware: %1\r\n").arg(version.trimmed());
    text +=
        QStringLiteral("Read: %1\r\n").arg(when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    const int cal = SettingRanges::kCalibrationGroup;
    // Every calibration parameter gets a line, read or not. Unread ones get "(not read)", which
    // Read's pattern does not match and so passes over.
    for (int p = 1; p <= SettingRanges::paramCount(cal); ++p) {
        const RangeValue& r = ranges.at(cal, p);
        text += QStringLiteral("cal %1=%2\r\n")
                    .arg(p)
                    .arg(r.read ? FormatGeneral(r.value) : QStringLiteral("(not read)"));
    }
    return text;
}

bool UploadBackup::Write(const SettingRanges& ranges, const QString& version, const QDateTime& when,
                         const QString& folder, QString* error) {
    // Cleared first so that after a failed Write, settingsFile() and calibrationFile() are empty
    // for each file not written; folder() is set regardless.
    folder_ = QDir::toNativeSeparators(folder);
    settingsFile_.clear();
    calibrationFile_.clear();
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("%1: the folder cannot be made.").arg(folder_);
        return false;
    }
    // One base for both files keeps the pair together, because Prune finds a calibration file by
    // swapping ".DS1" for "_calibration.txt".
    const QString base = freeBase(folder, BaseName(version, when));

    const QString settingsPath = base + QStringLiteral(".DS1");
    SettingsStore store;
    FillStore(ranges, store);
    if (!SaveZVR100DataToFile(store, settingsPath, error))
        return false;
    settingsFile_ = QDir::toNativeSeparators(settingsPath);

    const QString calibrationPath = base + QStringLiteral("_calibration.txt");
    // The settings file is already on disk here. If this write fails, it stays there,
    // settingsFile() names it and Prune does not run.
    if (!writeText(calibrationPath, CalibrationText(ranges, version, when).toLatin1(), error))
        return false;
    calibrationFile_ = QDir::toNativeSeparators(calibrationPath);
    Prune(folder);
    return true;
}

// Unlike Write, it makes no calibration file and sets no member. An empty return means failure,
// with the reason in error.
QString UploadBackup::WriteSettings(const SettingsStore& store, const QString& version,
                                    const QDateTime& when, const QString& folder, QString* error) {
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("%1: the folder cannot be made.")
                         .arg(QDir::toNativeSeparators(folder));
        return {};
    }
    const QString path = freeBase(folder, BaseName(version, when)) + QStringLiteral(".DS1");
    if (!SaveZVR100DataToFile(store, path, error))
        return {};
    Prune(folder);
    return QDir::toNativeSeparators(path);
}

bool UploadBackup::Read(const QString& settingsPath, const QString& calibrationPath,
                        SettingRanges& ranges, QString* error) {
    // A fresh table means any parameter absent from the file stays unread, with the catalogue
    // limits.
    ranges.InitSettingRanges();
    SettingsStore store;
    QString why;
    if (!LoadZVR100DataFromFile(store, settingsPath, &why)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(settingsPath), why);
        return false;
    }
    for (int g = 1; g < SettingRanges::kCalibrationGroup; ++g) {
        // Bounded by both counts, so a store group of a different size from the table's never
        // indexes past either.
        for (int p = 1; p <= SettingRanges::paramCount(g) && p <= SettingsStore::size(g); ++p) {
            RangeValue& r = ranges.at(g, p);
            const bool tenths = g == kSetGroup && (p == kBandLow || p == kBandHigh);
            // The reverse of FillStore: set 3 and 4 go back to tenths. For example, a stored 115
            // becomes 1150, while any other parameter is copied as it is.
            r.value = double(store.value(g, p)) * (tenths ? 10 : 1);
            r.read = true;
        }
    }
    // Without a calibration path only the settings are loaded, and group 9 stays unread.
    if (calibrationPath.isEmpty())
        return true;

    QFile file(calibrationPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(calibrationPath),
                                                  file.errorString());
        return false;
    }
    // "cal n=value" lines; anything else (the heading, "(not read)") is passed over.
    static const QRegularExpression line(QStringLiteral("^cal (\\d+)=(-?\\d+(?:\\.\\d+)?)\\s*$"));
    const int cal = SettingRanges::kCalibrationGroup;
    int found = 0;
    while (!file.atEnd()) {
        const QRegularExpressionMatch m =
            line.match(QString::fromLatin1(file.readLine(1024)).trimmed());
        if (!m.hasMatch())
            continue;
        const int p = m.captured(1).toInt();
        // Numbers outside 1..paramCount(9) are skipped so at() is never called out of range. A
        // repeated number overwrites the earlier value and still counts in found.
        if (p < 1 || p > SettingRanges::paramCount(cal))
            continue;
        ranges.at(cal, p).value = m.captured(2).toDouble();
        ranges.at(cal, p).read = true;
        ++found;
    }
    // A file that opens but holds no usable "cal" line is refused rather than taken as an empty
    // calibration.
    if (found == 0) {
        if (error)
            *error = QStringLiteral("%1: no calibration values in it")
                         .arg(QDir::toNativeSeparators(calibrationPath));
        return false;
    }
    return true;
}

void UploadBackup::Prune(const QString& folder, int keep) {
    // Only files named like a backup's settings file are counted and removed; a calibration file
    // goes only with its settings file.
    QFileInfoList backups =
        QDir(folder).entryInfoList({QStringLiteral("ZVR100_*.DS1")}, QDir::Files, QDir::NoSort);
    if (backups.size() <= keep)
        return;
    // Oldest first; the name (which carries the time) settles a tie.
    std::sort(backups.begin(), backups.end(), [](const QFileInfo& a, const QFileInfo& b) {
        const QDateTime ta = a.lastModified();
        const QDateTime tb = b.lastModified();
        return ta != tb ? ta < tb : a.fileName() < b.fileName();
    });
    // With keep 50 and 53 backups, the first three after sorting, which are the oldest, are
    // removed.
    for (qsizetype k = 0; k < backups.size() - keep; ++k) {
        const QString path = backups[k].filePath();
        QFile::remove(path);
        // chopped(4) drops ".DS1", so "base.DS1" leads to "base_calibration.txt", the name Write
        // gave the companion. A companion that is not there is simply not removed.
        QFile::remove(path.chopped(4) + QStringLiteral("_calibration.txt"));
    }
}

} // namespace zvr
