#pragma once

#include "journal/journal_entry.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace zvr {

// What the History window shows of the journal: the filters and the rows they leave, newest
// first, and the same rows as CSV. No widgets: the window only lays it out.
struct HistoryFilter {
    QString tag;    // the unit's tag; empty: every unit
    QDate day;      // local day; invalid: every day
    QString code;   // "set 2"; empty: every setting
    QString search; // words every shown row holds somewhere, any case
};

class JournalView {
public:
    // entries oldest first, as the file holds them.
    explicit JournalView(QList<JournalEntry> entries = {});

    const QList<JournalEntry>& entries() const { return entries_; }
    bool notSaved(qsizetype index) const { return notSaved_.value(index); }

    // Indexes of the entries the filter leaves, newest first.
    QList<qsizetype> rows(const HistoryFilter& filter) const;

    // What the filter boxes offer: the tags, the days (newest first) and the settings
    // ("set 2 AVR set-point") present.
    QStringList tags() const;
    QList<QDate> days() const;
    QStringList settings() const;

    // The rows as CSV with a header line, fields quoted where they need it.
    QByteArray csv(const QList<qsizetype>& rows) const;
    static const QStringList kColumns;
    // One row's fields in the order of kColumns.
    QStringList fields(qsizetype index) const;

private:
    QList<JournalEntry> entries_;
    QList<bool> notSaved_;
};

} // namespace zvr
