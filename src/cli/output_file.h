#pragma once

#include <QByteArray>
#include <QString>

namespace zvr::cli {

// Where -o FILE goes. A regular file (or a new one) is replaced only once it is complete, so a
// failure leaves an older file as it was; anything else that can be written to (a FIFO, a
// character device, /dev/fd/N from a shell's process substitution) is opened and written in
// place, never replaced.

// Whether the output can be written at all, asked before the unit is: false with the reason when
// the path is a folder, its folder is missing, or it is not writable.
bool OutputUsable(const QString& path, QString* error);

// Writes bytes to path as above; false with the reason (a full disk, say) on any failure.
bool WriteOutputFile(const QString& path, const QByteArray& bytes, QString* error);

} // namespace zvr::cli
