#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace zvr {

// The user's saved PID sets, one per line of "PIDList.dat" in the user's data folder (a program
// folder is often not writable, and one name avoids a list saved under one spelling and read
// under another on case-sensitive file systems). A list kept by earlier versions next to the
// program is read until the user saves one of their own.
class PidList {
public:
    static inline const QString kFileName = QStringLiteral("PIDList.dat");
    // The single entry of a list that has no saved set yet.
    static inline const QString kEmptyEntry = QStringLiteral("PID Parameter List");
    // Heading of the columns that FormatRecord lays out.
    static QString ColumnHeading();

    struct Record {
        int number = 0;
        QString kp, ki, kd, kg; // the gain texts as the window shows them
        QString tdo, texc;      // "0.00"; Texc "0.00" for a main field
        QString name;
        bool operator==(const Record&) const = default;
    };

    // The user's list file.
    static QString UserFilePath();
    // Where earlier versions kept the list: written as "PIDList.dat", read as "pidlist.dat".
    static QStringList LegacyFilePaths(const QString& programFolder);

    // The lines of userFile; when the user has no file yet, of the first legacy file found.
    // Blank lines are skipped; nothing to read gives the single kEmptyEntry.
    static QStringList Load(const QString& userFile, const QString& programFolder);
    // Writes the lines, replacing the file only once all of it is written. On failure returns
    // false with the reason in *error.
    static bool Save(const QStringList& lines, const QString& userFile, QString* error);

    // One line: record number and the four gains in right-aligned columns, "{T'do:Texc}", name.
    static QString FormatRecord(const Record& record);
    // The record a FormatRecord line holds; nullopt for any other line (the kEmptyEntry...).
    static std::optional<Record> ParseRecord(const QString& line);
    // One more than the highest record number in the lines.
    static int NextRecordNumber(const QStringList& lines);
};

} // namespace zvr
