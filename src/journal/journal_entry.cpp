/*
 * Turns a journal entry to and from one JSON object, and works out which taken edits no later
 * confirmed Save all covers. toJson leaves out empty text fields and absent raw values, and
 * fromJson reads a missing key back as empty or absent. NotSavedMarks reads the whole list in one
 * pass from newest to oldest, collecting the sessions, tags and untagged ports of saved Save alls
 * as it goes.
 */
#include "journal/journal_entry.h"

#include <QSet>

namespace zvr {

namespace {

// Empty text is left out of the object; fromJson reads a missing key back as an empty string, so
// the entry comes back the same.
void putText(QJsonObject& o, const char* key, const QString& text) {
    if (!text.isEmpty())
        o.insert(QLatin1String(key), text);
}

// A raw value is stored as a JSON number. Anything else, a missing key included, gives no value,
// and the double is truncated toward zero on the way back.
std::optional<qint64> rawOf(const QJsonValue& value) {
    if (!value.isDouble())
        return std::nullopt;
    return qint64(value.toDouble());
}

} // namespace

QJsonObject JournalEntry::toJson() const {
    QJsonObject o;
    // Written in UTC with milliseconds, the form fromJson parses back.
    o.insert(QLatin1String("time"), time.toUTC().toString(Qt::ISODateWithMs));
    putText(o, "origin", origin);
    putText(o, "port", port);
    putText(o, "firmware", firmware);
    putText(o, "style", style);
    putText(o, "tag", tag);
    putText(o, "session", session);
    // kind and outcome are written even when empty, unlike the text fields around them.
    o.insert(QLatin1String("kind"), kind);
    putText(o, "code", code);
    putText(o, "setting", setting);
    putText(o, "unit", unit);
    putText(o, "before", before);
    putText(o, "after", after);
    if (beforeRaw)
        o.insert(QLatin1String("beforeRaw"), double(*beforeRaw));
    if (afterRaw)
        o.insert(QLatin1String("afterRaw"), double(*afterRaw));
    putText(o, "source", source);
    o.insert(QLatin1String("outcome"), outcome);
    putText(o, "detail", detail);
    return o;
}

std::optional<JournalEntry> JournalEntry::fromJson(const QJsonObject& o) {
    JournalEntry e;
    e.time = QDateTime::fromString(o.value(QLatin1String("time")).toString(), Qt::ISODateWithMs);
    e.kind = o.value(QLatin1String("kind")).toString();
    // Time and kind are the only fields an entry cannot do without; every other field defaults to
    // empty or absent.
    if (!e.time.isValid() || e.kind.isEmpty())
        return std::nullopt;
    e.time = e.time.toUTC();
    const auto text = [&o](const char* key) { return o.value(QLatin1String(key)).toString(); };
    e.origin = text("origin");
    e.port = text("port");
    e.firmware = text("firmware");
    e.style = text("style");
    e.tag = text("tag");
    e.session = text("session");
    e.code = text("code");
    e.setting = text("setting");
    e.unit = text("unit");
    e.before = text("before");
    e.after = text("after");
    e.beforeRaw = rawOf(o.value(QLatin1String("beforeRaw")));
    e.afterRaw = rawOf(o.value(QLatin1String("afterRaw")));
    e.source = text("source");
    e.outcome = text("outcome");
    e.detail = text("detail");
    return e;
}

QList<bool> NotSavedMarks(const QList<JournalEntry>& oldestFirst) {
    QList<bool> marks(oldestFirst.size(), false);
    // Walking back from the newest: a unit with a confirmed Save all later on has saved every
    // edit before it.
    QSet<QString> sessions;
    QSet<QString> tags;
    QSet<QString> untaggedPorts;
    // Walking from newest to oldest means each set holds only the Save alls later than the entry
    // being judged. Example: an edit at index 0 and a saved Save all at index 1, both in session
    // A: index 1 adds A, index 0 then finds A and keeps false.
    for (qsizetype i = oldestFirst.size() - 1; i >= 0; --i) {
        const JournalEntry& e = oldestFirst[i];
        // A Save all that was refused or got no answer commits nothing and is passed over.
        if (e.kind == JournalEntry::kSaveAll && e.outcome == JournalEntry::kSaved) {
            if (!e.session.isEmpty())
                sessions.insert(e.session);
            if (!e.tag.isEmpty())
                tags.insert(e.tag);
            else
                untaggedPorts.insert(e.port);
        } else if (e.changedUnit()) {
            const bool saved = (!e.session.isEmpty() && sessions.contains(e.session)) ||
                               (!e.tag.isEmpty() && tags.contains(e.tag)) ||
                               (e.tag.isEmpty() && untaggedPorts.contains(e.port));
            // Entries that are not changing edits keep false.
            marks[i] = !saved;
        }
    }
    return marks;
}

} // namespace zvr
