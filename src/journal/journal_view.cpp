/*
 * Serves the history window's table from a fixed copy of the journal. The constructor takes the
 * entries oldest first and computes the not-saved marks once. rows applies a filter and returns
 * entry indexes newest first, fields renders one entry as text in kColumns order, and csv joins
 * those same fields for the chosen indexes. The search matches against the rendered fields, so a
 * row is found by what it shows.
 */
#include "journal/journal_view.h"

#include <QSet>

#include <algorithm>
#include <functional>

namespace zvr {

const QStringList JournalView::kColumns = {
    QStringLiteral("Time"),          QStringLiteral("Unit tag"), QStringLiteral("Port"),
    QStringLiteral("Firmware"),      QStringLiteral("Style"),    QStringLiteral("Code"),
    QStringLiteral("Setting"),       QStringLiteral("Before"),   QStringLiteral("After"),
    QStringLiteral("Units"),         QStringLiteral("From"),     QStringLiteral("Outcome"),
    QStringLiteral("Saved in unit"), QStringLiteral("Detail"),   QStringLiteral("Program"),
};

// notSaved_ is declared after entries_, so it is built from the list already moved in.
JournalView::JournalView(QList<JournalEntry> entries)
    : entries_(std::move(entries)), notSaved_(NotSavedMarks(entries_)) {}

QStringList JournalView::fields(qsizetype index) const {
    const JournalEntry& e = entries_.at(index);
    QString saved;
    // Saved in unit stays empty for anything but an edit that changed the unit.
    if (e.changedUnit())
        saved = notSaved(index) ? QStringLiteral("not saved") : QStringLiteral("saved");
    // Shown in local time though stored in UTC; the day filter and days() use the same local date.
    return {e.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
            e.tag,
            e.port,
            e.firmware,
            e.style,
            e.code,
            e.setting,
            e.before,
            e.after,
            e.unit,
            e.source,
            e.outcome,
            saved,
            e.detail,
            e.origin};
}

QList<qsizetype> JournalView::rows(const HistoryFilter& filter) const {
    // Split on spaces; each word must appear somewhere in the row, in any case. Example: "set 2
    // refused" keeps rows holding "set", "2" and "refused" anywhere, not only side by side.
    const QStringList words = filter.search.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QList<qsizetype> out;
    // Walking the indexes backwards gives newest first.
    for (qsizetype i = entries_.size() - 1; i >= 0; --i) {
        const JournalEntry& e = entries_[i];
        if (!filter.tag.isEmpty() && e.tag != filter.tag)
            continue;
        if (filter.day.isValid() && e.time.toLocalTime().date() != filter.day)
            continue;
        if (!filter.code.isEmpty() && e.code != filter.code)
            continue;
        if (!words.isEmpty()) {
            // Joined with spaces, so a word can match across the end of one field and the start of
            // the next.
            const QString text = fields(i).join(QLatin1Char(' '));
            const bool all = std::all_of(words.begin(), words.end(), [&text](const QString& w) {
                return text.contains(w, Qt::CaseInsensitive);
            });
            if (!all)
                continue;
        }
        out.append(i);
    }
    return out;
}

QStringList JournalView::tags() const {
    QStringList out;
    for (const JournalEntry& e : entries_)
        if (!e.tag.isEmpty() && !out.contains(e.tag))
            out.append(e.tag);
    out.sort(Qt::CaseInsensitive);
    return out;
}

QList<QDate> JournalView::days() const {
    QList<QDate> out;
    for (const JournalEntry& e : entries_) {
        const QDate day = e.time.toLocalTime().date();
        if (!out.contains(day))
            out.append(day);
    }
    // std::greater on dates puts the newest day first.
    std::sort(out.begin(), out.end(), std::greater<>());
    return out;
}

QStringList JournalView::settings() const {
    QStringList out;
    QSet<QString> seen;
    for (const JournalEntry& e : entries_) {
        // For each code only the first entry's setting name is kept, and entries without a code
        // offer nothing.
        if (e.code.isEmpty() || seen.contains(e.code))
            continue;
        seen.insert(e.code);
        out.append(e.code + QLatin1Char(' ') + e.setting);
    }
    out.sort(Qt::CaseInsensitive);
    return out;
}

namespace {
// A field with a comma, quote or line break is wrapped in quotes with its inner quotes doubled;
// any other field passes as it is. Example: a"b becomes "a""b".
QString csvField(const QString& text) {
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QByteArray csvLine(const QStringList& fields) {
    QStringList out;
    for (const QString& f : fields)
        out << csvField(f);
    // Fields are joined with commas, encoded as UTF-8 and ended with CRLF.
    return out.join(QLatin1Char(',')).toUtf8() + "\r\n";
}
} // namespace

QByteArray JournalView::csv(const QList<qsizetype>& rows) const {
    // The header line is written even when rows is empty.
    QByteArray out = csvLine(kColumns);
    for (qsizetype i : rows)
        out += csvLine(fields(i));
    return out;
}

} // namespace zvr
