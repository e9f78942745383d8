#include "files/settings_file.h"

#include "common/leading_number.h"
#include "common/program_version.h"
#include "common/rounding.h"
#include "settings/setting_groups.h"
#include "settings/settings_store.h"

#include <QFile>
#include <QSaveFile>

#include <optional>

namespace zvr {

const QString kWrongFileFormatMessage = QStringLiteral("Wrong file format!");
const QString kLaterVersionMessage =
    QStringLiteral("This file cannot be loaded into ZVR-100 unit. You need a later version of "
                   "Veltrix ZVR-100 ");

namespace {

const QByteArray kLineEnd = QByteArrayLiteral("\r\n");
const QString kFileFormat = QStringLiteral("00");
// Headers shorter than this are not settings files.
constexpr int kMinimumHeaderLength = 12;
// Longer records are cut here: no settings record comes near it, and a wrong file chosen by
// mistake must not be read into memory whole.
constexpr qint64 kMaxRecordLength = 1024;

QString closingRecord() {
    return QString(13, QLatin1Char('=')) + QStringLiteral(" All settings were saved ") +
           QString(15, QLatin1Char('='));
}

QByteArray textRecord(const QString& text) {
    return '"' + text.toLatin1() + '"' + kLineEnd;
}

QByteArray integerRecord(qint32 value) {
    return QByteArray::number(value) + kLineEnd;
}

// Reads the file one record (line) at a time. CR LF, LF and a lone CR all end a record.
class RecordReader {
public:
    explicit RecordReader(QIODevice& device) : device_(device) {}

    // std::nullopt at the end of the file.
    std::optional<QString> next() {
        QByteArray record;
        char c = 0;
        bool any = false;
        while (device_.getChar(&c)) {
            any = true;
            if (c == '\n')
                break;
            if (c == '\r') {
                char following = 0;
                if (device_.peek(&following, 1) == 1 && following == '\n')
                    device_.getChar(&following);
                break;
            }
            if (record.size() < kMaxRecordLength)
                record.append(c);
        }
        if (!any)
            return std::nullopt;
        return QString::fromLatin1(record);
    }

    // A text record: blanks around it and its enclosing quotes removed.
    std::optional<QString> nextText() {
        std::optional<QString> record = next();
        if (!record)
            return std::nullopt;
        QString text = record->trimmed();
        if (text.startsWith(QLatin1Char('"'))) {
            const qsizetype close = text.indexOf(QLatin1Char('"'), 1);
            text = close < 0 ? text.mid(1) : text.mid(1, close - 1);
        }
        return text;
    }

private:
    QIODevice& device_;
};

// The value of an integer record; std::nullopt for a record that is not a number (the parameter
// then keeps its value). A decimal number is taken to the nearest integer.
std::optional<qint32> integerValue(const QString& record) {
    QString text = record.trimmed();
    if (text.size() >= 2 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"')))
        text = text.mid(1, text.size() - 2).trimmed();
    bool ok = false;
    const qint32 whole = text.toInt(&ok);
    if (ok)
        return whole;
    if (!IsPlainNumber(text))
        return std::nullopt;
    return RoundHalfEvenToInt32(ParseLeadingNumber(text));
}

void setError(QString* error, const QString& text) {
    if (error)
        *error = text;
}

} // namespace

QString SettingsFileHeader() {
    return FullProgramVersion().section(QLatin1Char('.'), 0, 3) + QLatin1Char('.') + kFileFormat;
}

QByteArray SettingsFileContents(const SettingsStore& store) {
    QByteArray out = textRecord(SettingsFileHeader());
    for (int group = kFirstGroup; group <= kLastStoredGroup; ++group) {
        out += textRecord(groupCodes().value(group));
        for (qint32 value : store.array(group))
            out += integerRecord(value);
    }
    out += textRecord(closingRecord());
    return out;
}

bool SaveZVR100DataToFile(const SettingsStore& store, const QString& path, QString* error) {
    if (path.isEmpty()) {
        setError(error, QStringLiteral("No file name was given."));
        return false;
    }
    // Written beside the old file and renamed over it at the end: a full disk or a crash in the
    // middle leaves the old file as it was.
    QSaveFile file(path);
    // Unbuffered: a write that stops short is seen here. A buffered one fails only in commit's
    // final flush, which commit does not report.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        setError(error, file.errorString());
        return false;
    }
    const QByteArray contents = SettingsFileContents(store);
    const qint64 written = file.write(contents);
    if (written != contents.size()) {
        setError(error, written < 0 ? file.errorString()
                                    : QStringLiteral("Only %1 of %2 bytes could be written (is "
                                                     "the disk full?).")
                                          .arg(written)
                                          .arg(contents.size()));
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        setError(error, file.errorString());
        return false;
    }
    return true;
}

bool LoadZVR100DataFromFile(SettingsStore& store, const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, file.errorString());
        return false;
    }
    RecordReader reader(file);

    const QString header = reader.nextText().value_or(QString());
    if (header.size() < kMinimumHeaderLength) {
        setError(error, kWrongFileFormatMessage);
        return false;
    }
    const double format = RoundHalfEven(ParseLeadingNumber(header.right(2).trimmed()));
    if (format >= 1) {
        setError(error, kLaterVersionMessage);
        return false;
    }

    for (int group = kFirstGroup; group <= kLastStoredGroup; ++group) {
        const std::optional<QString> code = reader.nextText();
        if (!code)
            break;
        if (!code->contains(groupCodes().value(group), Qt::CaseSensitive))
            continue;
        for (int param = 1; param <= SettingsStore::size(group); ++param) {
            const std::optional<QString> record = reader.next();
            if (!record)
                return true;
            if (const std::optional<qint32> value = integerValue(*record))
                store.setEntry(group, param, *value);
        }
    }
    return true;
}

} // namespace zvr
