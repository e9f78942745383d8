#pragma once

#include "journal/journal_entry.h"

#include <QList>
#include <QString>

namespace zvr {

// The journal on disk: one JSON object per line, appended and flushed one entry at a time, so
// that a crash or a pulled cable loses at most the line being written.
class JournalFile {
public:
    explicit JournalFile(QString path) : path_(std::move(path)) {}

    // "<user data folder>/Orvane Duziduza/ZVR-100/journal.jsonl".
    static QString DefaultPath();

    const QString& path() const { return path_; }
    // Writes the entry as one whole line; false with the reason when it could not.
    bool append(const JournalEntry& entry, QString* error = nullptr) const;

    struct Contents {
        QList<JournalEntry> entries; // oldest first
        int damaged = 0;             // lines that were no entry (a line cut short by a crash)
        QString error;               // the file exists but cannot be read
    };
    // Every readable entry; a damaged line is skipped, never the file. A missing file is an
    // empty journal.
    static Contents read(const QString& path);

private:
    QString path_;
};

} // namespace zvr
