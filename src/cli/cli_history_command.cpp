/*
 * Prints the commissioning journal as text lines or one JSON document on standard output, after
 * filtering entries by a since-date and a tag. ListHistory reads the whole journal file, reports
 * skipped damaged lines on standard error, and works out the not-saved marks before any filter
 * runs. Each entry that passes the filters becomes either a JSON object or a textLine string, and
 * the finished bytes go to standard output in a single write.
 */
#include "cli/cli_history_command.h"

#include "cli/cli_session.h"
#include "cli/terminal_io.h"
#include "journal/journal_file.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTextStream>

namespace zvr::cli {

namespace {

// "2026-03-02 14:05:09  G1 AVR  /dev/ttyUSB0  set 2 AVR set-point: 120.0 -> 121.0 V  taken
// (screen entry, window)  not saved".
QString textLine(const JournalEntry& e, bool notSaved) {
    QStringList parts;
    parts << e.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    parts << (e.tag.isEmpty() ? QStringLiteral("(no tag)") : e.tag);
    if (!e.port.isEmpty())
        parts << e.port;
    // The setting is prefixed by its code only when the entry has one, so an entry without a code
    // shows the bare setting name.
    QString what = e.code.isEmpty() ? e.setting : e.code + QLatin1Char(' ') + e.setting;
    // A change with one side missing shows "?" for it, so before "120.0" and no after gives "120.0
    // -> ?". The unit is appended only when there is such a pair.
    if (!e.before.isEmpty() || !e.after.isEmpty()) {
        what += QStringLiteral(": %1 -> %2")
                    .arg(e.before.isEmpty() ? QStringLiteral("?") : e.before,
                         e.after.isEmpty() ? QStringLiteral("?") : e.after);
        if (!e.unit.isEmpty())
            what += QLatin1Char(' ') + e.unit;
    }
    parts << what;
    // "taken (file send, command line)"; a source that names the program once.
    parts << (e.source == e.origin || e.origin.isEmpty()
                  ? QStringLiteral("%1 (%2)").arg(e.outcome, e.source)
                  : QStringLiteral("%1 (%2, %3)").arg(e.outcome, e.source, e.origin));
    if (notSaved)
        parts << QStringLiteral("not saved");
    if (!e.detail.isEmpty())
        parts << e.detail;
    // Fields are joined by two spaces, as in the example line above.
    return parts.join(QStringLiteral("  "));
}

} // namespace

void ListHistory(CliSession& s) {
    const CliRequest& r = s.request();
    const QString path = s.program().journal.path();
    const JournalFile::Contents contents = JournalFile::read(path);
    if (!contents.error.isEmpty()) {
        // A journal that cannot be read ends the run with ExitUsage, and nothing is written to
        // standard output.
        s.outcome().fail(ExitUsage, QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path),
                                                                 contents.error));
        return;
    }
    if (contents.damaged > 0)
        QTextStream(stderr) << QStringLiteral("zvr100-cli: %1: %2 damaged line(s) skipped\n")
                                   .arg(QDir::toNativeSeparators(path))
                                   .arg(contents.damaged);
    // Saved or not is decided over the whole journal, before the filters.
    const QList<bool> notSaved = NotSavedMarks(contents.entries);
    QJsonArray entries;
    QByteArray text;
    // Entries are walked by index so that notSaved[i] stays matched to its entry even after
    // filters skip some of them.
    for (qsizetype i = 0; i < contents.entries.size(); ++i) {
        const JournalEntry& e = contents.entries[i];
        // Only the local calendar date is compared, so every entry on the since-date itself
        // passes, whatever its time.
        if (r.since.isValid() && e.time.toLocalTime().date() < r.since)
            continue;
        // Tags match case-insensitively; an empty --tag lets every entry through.
        if (!r.tag.isEmpty() && e.tag.compare(r.tag, Qt::CaseInsensitive) != 0)
            continue;
        if (r.json()) {
            QJsonObject o = e.toJson();
            o.insert(QStringLiteral("notSaved"), notSaved[i]);
            entries.append(o);
        } else {
            text += textLine(e, notSaved[i]).toUtf8() + '\n';
        }
    }
    if (r.json()) {
        const QJsonObject o{{QStringLiteral("journal"), QDir::toNativeSeparators(path)},
                            {QStringLiteral("count"), entries.size()},
                            {QStringLiteral("entries"), entries}};
        // In JSON mode the text buffer is replaced by the document, and its count is the number of
        // entries left after filtering.
        text = QJsonDocument(o).toJson(QJsonDocument::Indented);
    }
    if (!WriteStdout(text))
        s.outcome().fail(ExitOutput, QStringLiteral("standard output could not be written"));
}

} // namespace zvr::cli
