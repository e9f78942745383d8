#pragma once

#include "screens/metering_decode.h"

#include <QObject>
#include <QString>

#include <array>
#include <deque>
#include <optional>

namespace zvr {

// One trend channel: a reading of the metering record, with the name and unit the trend page
// and the CSV export show.
struct TrendChannel {
    int field; // metering field 1..21
    QString name;
};

// The readings that can be trended, in the order the trend page lists them.
const QList<TrendChannel>& trendChannels();
// Channel indexes ticked on a fresh trend page: Vavg, field current, real and reactive power.
QList<int> defaultTrendChannels();

// The decoded metering records of the recent past, oldest first: the last kKeepMs of them (at
// most kMaxSamples), so a commissioning run's last two hours can be looked at and exported. The
// two hours are designed time: with the tests' time scale they pass as fast as the poll's.
class TrendStore : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kKeepMs = 2LL * 60 * 60 * 1000;
    // Two hours at ten records a second: far above any real poll rate, and a bound on memory.
    static constexpr int kMaxSamples = 72000;

    // One record, compactly: its readings as plain numbers, NaN where the record had none (an
    // optional reading takes twice the room, and two hours of records are kept).
    struct Sample {
        qint64 msecs = 0; // since the epoch, UTC
        std::array<double, kMeteringFieldCount> readings{};

        // The reading of metering field 1..21; nothing where the record lacked it.
        std::optional<double> value(int field) const;
    };

    explicit TrendStore(QObject* parent = nullptr);

    void append(qint64 msecs, const MeteringValues& values);
    void clear();
    // How many records are kept at most (kMaxSamples unless set lower). The command line's
    // meter prints each record as it comes and keeps only the newest.
    void setCapacity(int records);

    const std::deque<Sample>& samples() const { return samples_; }
    bool isEmpty() const { return samples_.empty(); }

    // The samples as CSV: a header, then one line per sample with the local time and one column
    // per channel ("." decimals, empty where a record lacked the field).
    QString toCsv(const QList<int>& channels) const;
    // Writes toCsv to path; false with the reason in error when the file cannot be written.
    bool writeCsv(const QString& path, const QList<int>& channels, QString* error) const;

signals:
    void appended(const zvr::TrendStore::Sample& sample);
    void cleared();

private:
    std::deque<Sample> samples_;
    int capacity_ = kMaxSamples;
};

} // namespace zvr
