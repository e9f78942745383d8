#include "sim/live_records.h"

#include <algorithm>
#include <cmath>

namespace zvr::sim {

namespace {

// The readings a spike lands in when they come on their own, in turn.
const QList<int> kMeteringSpikeFields = {4, 1, 5, 13, 2, 12, 3};
const QList<int> kStepSpikeFields = {2, 1};
constexpr double kAutoSpikeFactor = 4.0;
constexpr int kStepSpikeBase = 100; // injectSpike field 101..105: the step record's 1..5

// Three-phase voltages are never quite equal.
constexpr double kImbalance[3] = {0.0008, -0.0005, -0.0003};

qint64 rounded(double v) {
    if (!std::isfinite(v))
        return 0;
    return std::llround(std::clamp(v, -1e12, 1e12));
}

} // namespace

void LiveRecords::injectSpike(int field, double factor) {
    pendingSpikes_.append({field, factor});
}

void LiveRecords::setSpikeEvery(int n) {
    spikeEvery_ = std::max(n, 0);
    meteringCount_ = stepCount_ = 0;
}

double LiveRecords::jitter() {
    return noise_ > 0 ? noise_ * normal_(rng_) : 0.0;
}

int LiveRecords::alarmWord(const PlantReadings& r) const {
    return (alarmBits_ & ~3) | (r.manual ? 2 : 0) | (r.varPfActive ? 1 : 0);
}

void LiveRecords::applySpikes(QList<qint64>& raw, int offset, int& counter,
                              const QList<int>& rotation) {
    for (qsizetype i = pendingSpikes_.size() - 1; i >= 0; --i) {
        const int field = pendingSpikes_[i].first - offset;
        if (field < 1 || field > raw.size())
            continue;
        raw[field - 1] = rounded(static_cast<double>(raw[field - 1]) * pendingSpikes_[i].second);
        pendingSpikes_.removeAt(i);
    }
    if (spikeEvery_ > 0 && ++counter >= spikeEvery_) {
        counter = 0;
        const int field = rotation[rotation_++ % rotation.size()];
        raw[field - 1] = rounded(static_cast<double>(raw[field - 1]) * kAutoSpikeFactor);
    }
}

QStringList LiveRecords::metering(const PlantReadings& r, const RecordScale& scale) {
    // Voltages in tenths of a volt on the sensing side; the current as the program expects it
    // from a 5 A input (a 1 A unit reports five times its own milliamps), which makes it 5000 at
    // rated current either way; powers in the units the program multiplies by 0.01 x PT x CT.
    const double volts = r.voltage * scale.sensingTenths;
    const double powerUnit = std::sqrt(3.0) * scale.sensingTenths * 0.05;
    const double busTenths =
        r.bus * scale.sensingTenths * scale.ptRatio / std::max(scale.busPtRatio, 0.01);
    const auto noisy = [this](double v) { return rounded(v * (1.0 + jitter())); };

    QList<qint64> raw(kMeteringFields, 0);
    double sum = 0;
    for (int k = 0; k < 3; ++k) {
        raw[k] = noisy(volts * (1.0 + kImbalance[k]));
        sum += static_cast<double>(raw[k]);
    }
    raw[3] = rounded(sum / 3.0);
    raw[4] = noisy(r.current * 5000.0);
    raw[5] = noisy(r.s * powerUnit);
    raw[6] = noisy(r.p * powerUnit);
    raw[7] = noisy(r.q * powerUnit);
    raw[8] = rounded(std::clamp(r.pf * (1.0 + jitter()), -1.0, 1.0) * 1000.0);
    raw[9] = rounded((scale.fiftyHertz ? 500.0 : 600.0) * (1.0 + 0.1 * jitter()));
    raw[10] = noisy(busTenths);
    raw[11] = noisy(r.fieldVoltage * kNoLoadFieldVolts * 100.0);
    raw[12] = noisy(r.fieldCurrent * kNoLoadFieldAmps * 1000.0);
    raw[13] = 0; // nothing wired to the auxiliary input
    raw[17] = rounded(r.angle * 10.0);
    raw[18] = rounded(std::clamp(r.duty * (1.0 + jitter()), 0.0, 100.0) * 10.0);
    raw[19] = alarmWord(r);
    raw[20] = switchWord_;
    applySpikes(raw, 0, meteringCount_, kMeteringSpikeFields);

    QStringList lines;
    for (const qint64 v : raw)
        lines.append(QString::number(v));
    return lines;
}

QStringList LiveRecords::step(const PlantReadings& r, const RecordScale& scale) {
    const auto noisy = [this](double v) { return rounded(v * (1.0 + jitter())); };
    QList<qint64> raw(kStepFields, 0);
    raw[0] = noisy(r.fieldCurrent * kNoLoadFieldAmps * 1000.0);
    raw[1] = noisy(r.voltage * scale.sensingTenths);
    raw[2] = noisy(r.q * std::sqrt(3.0) * scale.sensingTenths * 0.05);
    raw[3] = rounded(std::clamp(r.pf * (1.0 + jitter()), -1.0, 1.0) * 1000.0);
    raw[4] = alarmWord(r);
    applySpikes(raw, kStepSpikeBase, stepCount_, kStepSpikeFields);

    QStringList lines;
    for (const qint64 v : raw)
        lines.append(QString::number(v));
    return lines;
}

} // namespace zvr::sim
