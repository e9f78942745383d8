#pragma once

#include "journal/journal_entry.h"

#include <QString>

namespace zvr::test {

inline constexpr char kJournalWriterVariable[] = "ZVR_JOURNAL_WRITER";

// The n-th entry the writer appends: long enough that a kill often lands inside one.
JournalEntry numberedEntry(int n);
// Appends numbered entries to path, one after another, until the process is killed.
int writeJournalUntilKilled(const QString& path);

} // namespace zvr::test
