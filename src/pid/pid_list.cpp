/*
 * Keeps the user's PID sets as text lines in one file. Load reads the user's file, or else the
 * first legacy file found, decoding it as UTF-8 with a Latin-1 fallback and dropping blank lines.
 * Save writes the lines back through a temporary file. FormatRecord and ParseRecord are the two
 * sides of one line layout, so recordPattern must keep reading what FormatRecord writes.
 * NextRecordNumber numbers new records from the lines ParseRecord accepts.
 */
#include "pid/pid_list.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <QStringDecoder>

#include <algorithm>
#include <limits>

namespace zvr {

namespace {

// Column widths of a record line; wide enough for the largest gains the unit takes (1000.00).
constexpr int kNumberWidth = 3;
// rightJustified only pads: a longer text widens its column and shifts the rest along, which
// ParseRecord still reads because it splits on blanks, not positions.
constexpr int kGainWidth = 8;
constexpr int kKdWidth = 6;
constexpr int kKgWidth = 5;

// Built once on first use. The gains may be any non-blank tokens and are not checked as numbers; a
// line that ends at the closing brace gives an empty name.
const QRegularExpression& recordPattern() {
    // number, KP, KI, KD, Kg, {T'do:Texc}, then one blank and the name as it was typed.
    static const QRegularExpression re(QStringLiteral(
        R"(^\s*(\d+)\s+(\S+)\s+(\S+)\s+(\S+)\s+(\S+)\s+\{([^:{}\s]+):([^:{}\s]+)\}(?: (.*))?$)"));
    return re;
}

QStringList readLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    // Earlier versions wrote the PC's ANSI code page; names with accents must survive.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    // One bad UTF-8 sequence sends the whole file through Latin-1, which maps every byte and
    // cannot fail.
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    QStringList lines;
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // Whitespace-only lines are dropped; kept lines are not trimmed, so the blanks in a name
        // survive.
        if (!line.trimmed().isEmpty())
            lines << line;
    }
    return lines;
}

} // namespace

QString PidList::ColumnHeading() {
    // Laid out by FormatRecord with number 0 so each title sits over its column; the
    // right-justified 0 in the first three places then becomes "No.".
    return FormatRecord({0, QStringLiteral("KP"), QStringLiteral("KI"), QStringLiteral("KD"),
                         QStringLiteral("Kg"), QStringLiteral("T'do"), QStringLiteral("Texc"),
                         QStringLiteral("Generator")})
        .replace(0, kNumberWidth, QStringLiteral("No.").rightJustified(kNumberWidth));
}

QString PidList::UserFilePath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(kFileName);
}

QStringList PidList::LegacyFilePaths(const QString& programFolder) {
    const QDir dir(programFolder);
    // Load takes the first of these that exists, so PIDList.dat wins over pidlist.dat; on a
    // case-insensitive file system both name the same file.
    return {dir.filePath(kFileName), dir.filePath(QStringLiteral("pidlist.dat"))};
}

QStringList PidList::Load(const QString& userFile, const QString& programFolder) {
    QStringList lines;
    // An existing user file wins even when it is blank: the legacy files are then not read, and
    // the list is just kEmptyEntry.
    if (QFileInfo(userFile).isFile()) {
        lines = readLines(userFile);
    } else {
        for (const QString& legacy : LegacyFilePaths(programFolder)) {
            if (QFileInfo(legacy).isFile()) {
                lines = readLines(legacy);
                break;
            }
        }
    }
    if (lines.isEmpty())
        lines << kEmptyEntry;
    return lines;
}

bool PidList::Save(const QStringList& lines, const QString& userFile, QString* error) {
    const QFileInfo info(userFile);
    if (!QDir().mkpath(info.absolutePath())) {
        if (error)
            *error = QCoreApplication::translate("PidList", "cannot create the folder %1")
                         .arg(QDir::toNativeSeparators(info.absolutePath()));
        return false;
    }
    QSaveFile file(userFile);
    if (file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        for (const QString& line : lines) {
            QString clean = line;
            // A line break inside a line would turn one entry into two on the next Load.
            clean.replace(QLatin1Char('\r'), QLatin1Char(' '))
                .replace(QLatin1Char('\n'), QLatin1Char(' '));
            file.write(clean.toUtf8());
            file.write("\n");
        }
        // Until commit the old file stays as it was; a failed open or commit reports errorString.
        if (file.commit())
            return true;
    }
    if (error)
        *error = file.errorString();
    return false;
}

QString PidList::FormatRecord(const Record& r) {
    QString name = r.name;
    name.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Joined piece by piece: a name holding "%1" must stay as typed.
    const QChar blank = QLatin1Char(' ');
    return QString::number(r.number).rightJustified(kNumberWidth) + blank +
           r.kp.rightJustified(kGainWidth) + blank + r.ki.rightJustified(kGainWidth) + blank +
           r.kd.rightJustified(kKdWidth) + blank + r.kg.rightJustified(kKgWidth) + blank +
           QLatin1Char('{') + r.tdo + QLatin1Char(':') + r.texc + QLatin1Char('}') + blank + name;
}

std::optional<PidList::Record> PidList::ParseRecord(const QString& line) {
    const QRegularExpressionMatch m = recordPattern().match(line);
    if (!m.hasMatch())
        return std::nullopt;
    Record r;
    bool ok = false;
    // The pattern already guarantees digits, so toInt fails only on a number too large for int,
    // and that line is then not a record.
    r.number = m.captured(1).toInt(&ok);
    if (!ok)
        return std::nullopt;
    r.kp = m.captured(2);
    r.ki = m.captured(3);
    r.kd = m.captured(4);
    r.kg = m.captured(5);
    r.tdo = m.captured(6);
    r.texc = m.captured(7);
    r.name = m.captured(8);
    return r;
}

int PidList::NextRecordNumber(const QStringList& lines) {
    // Lines that are not records, kEmptyEntry among them, are skipped; with no records at all the
    // result is 1.
    int highest = 0;
    QSet<int> used;
    for (const QString& line : lines) {
        if (const auto r = ParseRecord(line)) {
            highest = std::max(highest, r->number);
            used.insert(r->number);
        }
    }
    if (highest < std::numeric_limits<int>::max())
        return highest + 1;
    // A hand-edited list already holds the largest number: the lowest free one will do.
    int next = 1;
    // This takes at most used.size() + 1 tries, since the set cannot hold every number from 1
    // upward.
    while (used.contains(next))
        ++next;
    return next;
}

} // namespace zvr
