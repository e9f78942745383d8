#pragma once

#include <QString>

namespace zvr {

// A name chosen in a save dialog without a suffix gets the export's own ("trend" -> "trend.csv"),
// so the file opens with the program that reads it. A name that has one keeps it.
QString WithDefaultSuffix(const QString& path, const QString& suffix);

} // namespace zvr
