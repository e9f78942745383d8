#pragma once

#include "sim/generator_plant.h"

#include <QStringList>

#include <random>

namespace zvr::sim {

// How the unit scales its records: the sensing ratings and ratios of its configuration.
struct RecordScale {
    double sensingTenths = 1200; // cnf 11: rated sensing voltage, tenths of a volt
    double ptRatio = 1.0;        // cnf 14 / 100
    double busPtRatio = 1.0;     // cnf 17 / 100
    bool fiftyHertz = false;     // cnf 5
};

// Builds the "PCMT" and "PCET" records from the plant's state: raw integers as the unit sends
// them, with optional measurement noise, the alarm and switch words, and spikes on request.
class LiveRecords {
public:
    // Relative, one standard deviation: about a count of the voltage reading at 120 V, as a
    // steady generator reads.
    static constexpr double kDefaultNoise = 0.0002;
    static constexpr double kNoLoadFieldVolts = 25.0;
    static constexpr double kNoLoadFieldAmps = 1.5;
    static constexpr int kMeteringFields = 21;
    static constexpr int kStepFields = 5;

    void setNoise(double amplitude) { noise_ = amplitude > 0 ? amplitude : 0.0; }
    double noise() const { return noise_; }
    void setAlarmBits(int bits) { alarmBits_ = bits; }
    int alarmBits() const { return alarmBits_; }
    void setSwitchWord(int word) { switchWord_ = word; }
    int switchWord() const { return switchWord_; }
    // The next metering record (field 1..21) or, for fields 101..105, the next step record's
    // field 1..5 carries this factor once.
    void injectSpike(int field, double factor);
    // Every nth record of each kind carries one spike (factor 4) in a reading; 0 stops them.
    void setSpikeEvery(int n);

    QStringList metering(const PlantReadings& r, const RecordScale& scale);
    QStringList step(const PlantReadings& r, const RecordScale& scale);

    // The alarm and mode word: settable alarm bits, then bit 2 manual and bit 1 VAR/PF active.
    int alarmWord(const PlantReadings& r) const;

private:
    double jitter();
    void applySpikes(QList<qint64>& raw, int offset, int& counter, const QList<int>& rotation);

    double noise_ = kDefaultNoise;
    int alarmBits_ = 0;
    int switchWord_ = 100; // 52 JK closed, VM switch open, 52 LM open
    int spikeEvery_ = 0;
    int meteringCount_ = 0;
    int stepCount_ = 0;
    int rotation_ = 0;
    QList<QPair<int, double>> pendingSpikes_;
    std::mt19937 rng_{20260101u};
    std::normal_distribution<double> normal_{0.0, 1.0};
};

} // namespace zvr::sim
