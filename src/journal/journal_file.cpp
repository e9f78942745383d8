/*
 * Keeps the journal as a text file of compact JSON lines. append opens the file, writes and
 * flushes one entry, then closes it on each call. read parses the whole file back, counting the
 * lines that give no entry instead of failing.
 */
#include "journal/journal_file.h"

#include "common/platform_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>

namespace zvr {

QString JournalFile::DefaultPath() {
    return UserDataFolder() + QStringLiteral("Orvane Duziduza/ZVR-100/journal.jsonl");
}

// fail stores the reason only when the caller passed somewhere to put it.
bool JournalFile::append(const JournalEntry& entry, QString* error) const {
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (!QDir().mkpath(QFileInfo(path_).absolutePath()))
        return fail(QStringLiteral("the folder cannot be made"));
    QFile file(path_);
    // ReadWrite rather than write-only, so the last byte can be read back below.
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append))
        return fail(file.errorString());
    QByteArray line = QJsonDocument(entry.toJson()).toJson(QJsonDocument::Compact);
    line += '\n';
    // A line cut short by a crash gets its end first, so that it does not swallow this entry.
    if (const qint64 size = file.size(); size > 0) {
        // Example: a file ending in "}" with no newline gets "\n" before the new line, so the cut
        // line stays one damaged line and the new entry gets a line of its own.
        if (file.seek(size - 1); file.read(1) != "\n")
            line.prepend('\n');
    }
    if (file.write(line) != line.size() || !file.flush())
        return fail(file.errorString());
    file.close();
    return true;
}

JournalFile::Contents JournalFile::read(const QString& path) {
    Contents out;
    QFile file(path);
    if (!file.exists())
        return out;
    if (!file.open(QIODevice::ReadOnly)) {
        out.error = file.errorString();
        return out;
    }
    while (!file.atEnd()) {
        // trimmed drops the newline and any carriage return, so blank lines and Windows line ends
        // are skipped.
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty())
            continue;
        QJsonParseError parse;
        const QJsonDocument doc = QJsonDocument::fromJson(line, &parse);
        std::optional<JournalEntry> entry;
        if (parse.error == QJsonParseError::NoError && doc.isObject())
            entry = JournalEntry::fromJson(doc.object());
        // Example: a line cut short by a crash fails to parse and only adds 1 to damaged; reading
        // goes on with the next line.
        if (entry)
            out.entries.append(*entry);
        else
            ++out.damaged;
    }
    return out;
}

} // namespace zvr
