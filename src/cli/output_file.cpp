#include "cli/output_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace zvr::cli {

namespace {

QString located(const QString& path, const QString& reason) {
    return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), reason);
}

// A regular file or none at all: the atomic replace applies.
bool replaceable(const QFileInfo& info) {
    return !info.exists() || info.isFile();
}

} // namespace

bool OutputUsable(const QString& path, QString* error) {
    const QFileInfo info(path);
    QString reason;
    if (info.isDir())
        reason = QStringLiteral("is a folder");
    else if (info.exists() && !info.isWritable())
        reason = QStringLiteral("cannot be written (no permission)");
    else if (replaceable(info)) {
        // The complete file is written beside the old one and then renamed over it.
        const QFileInfo folder(info.absolutePath());
        if (!folder.isDir())
            reason = QStringLiteral("its folder does not exist");
        else if (!folder.isWritable())
            reason = QStringLiteral("its folder cannot be written (no permission)");
    }
    if (reason.isEmpty())
        return true;
    if (error)
        *error = located(path, reason);
    return false;
}

bool WriteOutputFile(const QString& path, const QByteArray& bytes, QString* error) {
    const QFileInfo info(path);
    if (!replaceable(info)) {
        QFile file(path);
        // Unbuffered: an error such as a full device shows at the write, not later.
        const bool ok = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) &&
                        file.write(bytes) == bytes.size();
        if (!ok && error)
            *error = located(path, file.errorString());
        return ok;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        if (error)
            *error = located(path, file.errorString());
        return false;
    }
    // The first error is the one to tell: after it the file only says it was cancelled.
    if (file.write(bytes) != bytes.size()) {
        if (error)
            *error = located(path, file.errorString());
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = located(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace zvr::cli
