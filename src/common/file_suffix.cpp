#include "common/file_suffix.h"

#include <QFileInfo>

namespace zvr {

QString WithDefaultSuffix(const QString& path, const QString& suffix) {
    if (path.isEmpty() || suffix.isEmpty())
        return path;
    const QString name = QFileInfo(path).fileName();
    // "trend." and ".csv" have no suffix of their own either.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0 && dot + 1 < name.size())
        return path;
    QString out = path;
    if (!out.endsWith(QLatin1Char('.')))
        out += QLatin1Char('.');
    return out + suffix;
}

} // namespace zvr
