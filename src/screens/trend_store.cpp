/*
 * Keeps a rolling window of decoded metering records and turns it into CSV. append converts each
 * record's optional readings into plain doubles, with NaN for a missing reading. It then drops the
 * oldest records, both past the record cap and older than the keep time counted back from the
 * newest record. Each append and clear is announced by a signal so views can follow. The channel
 * list maps a channel index to a metering field and a display name; toCsv and writeCsv take
 * channel indexes, not field numbers.
 */
#include "screens/trend_store.h"

#include "common/number_format.h"
#include "common/time_scale.h"

#include <QDateTime>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace zvr {

const QList<TrendChannel>& trendChannels() {
    static const QList<TrendChannel> channels = {
        {1, QStringLiteral("Vab (V)")},
        {2, QStringLiteral("Vcb (V)")},
        {3, QStringLiteral("Vca (V)")},
        {4, QStringLiteral("Vavg (V)")},
        {5, QStringLiteral("Ib (A)")},
        {6, QStringLiteral("Apparent power (kVA)")},
        {7, QStringLiteral("Real power (kW)")},
        {8, QStringLiteral("Reactive power (kvar)")},
        {9, QStringLiteral("Power factor")},
        {10, QStringLiteral("Gen frequency (Hz)")},
        {11, QStringLiteral("Bus voltage (V)")},
        {12, QStringLiteral("Field voltage (V)")},
        {13, QStringLiteral("Field current (A)")},
        {14, QStringLiteral("Aux DC input (V)")},
        {18, QStringLiteral("Phase angle (deg)")},
        {19, QStringLiteral("Regulator output (%)")},
    };
    return channels;
}

// These are indexes into trendChannels(), not field numbers: index 3 is {4, "Vavg (V)"} and index
// 12 is field 13, field current.
QList<int> defaultTrendChannels() {
    // Vavg, field current, real power, reactive power.
    return {3, 12, 6, 7};
}

TrendStore::TrendStore(QObject* parent) : QObject(parent) {}

std::optional<double> TrendStore::Sample::value(int field) const {
    // Fields are 1-based, so field 1 reads readings[0]; a field out of range or a stored NaN gives
    // nothing.
    if (field < 1 || field > kMeteringFieldCount)
        return std::nullopt;
    const double v = readings[size_t(field - 1)];
    return std::isnan(v) ? std::nullopt : std::optional<double>(v);
}

void TrendStore::append(qint64 msecs, const MeteringValues& values) {
    Sample sample;
    sample.msecs = msecs;
    for (size_t i = 0; i < values.size(); ++i)
        sample.readings[i] = values[i] && !std::isnan(*values[i]) ? *values[i] : NAN;
    samples_.push_back(sample);
    const qint64 keepMs = qint64(TimeScale::wallMs(int(kKeepMs)));
    // Age is measured from the new record's own time, not the clock. capacity_ is at least 1, and
    // with a non-negative keepMs the just-added record never fails the age test, so back() below
    // still has a record.
    while (samples_.size() > size_t(capacity_) || samples_.front().msecs < msecs - keepMs)
        samples_.pop_front();
    emit appended(samples_.back());
}

void TrendStore::setCapacity(int records) {
    // 0 or a negative count becomes 1, anything above kMaxSamples becomes kMaxSamples; the trim
    // below emits no signal.
    capacity_ = std::clamp(records, 1, kMaxSamples);
    while (samples_.size() > size_t(capacity_))
        samples_.pop_front();
}

void TrendStore::clear() {
    samples_.clear();
    emit cleared();
}

QString TrendStore::toCsv(const QList<int>& channels) const {
    const QList<TrendChannel>& all = trendChannels();
    QString out = QStringLiteral("Time");
    for (int c : channels) {
        // Out-of-range indexes are skipped here and in every row, so the columns stay aligned:
        // channels {0, 99} give the header "Time,Vab (V)".
        if (c >= 0 && c < all.size())
            out += QLatin1Char(',') + all[c].name;
    }
    out += QLatin1Char('\n');
    for (const Sample& s : samples_) {
        out += QDateTime::fromMSecsSinceEpoch(s.msecs).toString(
            QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        for (int c : channels) {
            if (c < 0 || c >= all.size())
                continue;
            out += QLatin1Char(',');
            // A missing reading leaves an empty cell after the comma.
            if (const std::optional<double> v = s.value(all[c].field))
                out += FormatGeneral(*v);
        }
        out += QLatin1Char('\n');
    }
    return out;
}

bool TrendStore::writeCsv(const QString& path, const QList<int>& channels, QString* error) const {
    // QSaveFile writes aside and replaces the file only on commit, so a failed write leaves an
    // existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text) ||
        file.write(toCsv(channels).toUtf8()) < 0 || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace zvr
