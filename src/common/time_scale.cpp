/*
 * Keeps one process-wide time factor and converts durations between designed and wall time. The
 * factor is read from the environment on first use and held atomically, so the unit's thread can
 * read it too. Scaled waits keep at least 1 ms. Scaled time-outs never drop below a floor that is
 * also read once from the environment.
 */
#include "common/time_scale.h"

#include <QByteArray>
#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace zvr::TimeScale {

double parse(const QByteArray& text) {
    bool ok = false;
    const double f = text.trimmed().toDouble(&ok);
    // Text that does not parse or lies outside the range falls back to 1, so "0" and "2" both mean
    // real time.
    return ok && f >= 0.001 && f <= 1.0 ? f : 1.0;
}

namespace {
// Read once; the unit's thread reads it as well.
std::atomic<double>& current() {
    static std::atomic<double> f{parse(qgetenv(kVariable))};
    return f;
}
} // namespace

double factor() {
    return current().load(std::memory_order_relaxed);
}

void setFactor(double f) {
    current().store(f >= 0.001 && f <= 1.0 ? f : 1.0, std::memory_order_relaxed);
}

int wallMs(int designedMs, double scale) {
    if (designedMs <= 0)
        return 0;
    if (scale >= 1.0)
        return designedMs;
    // For example, 5 ms at 0.1 rounds 0.5 up to 1 ms, while 3 ms at 0.1 rounds to 0 and is raised
    // to 1 ms.
    return std::max(1, static_cast<int>(std::lround(designedMs * scale)));
}

int timeoutFloorMs() {
    static const int floor = [] {
        bool ok = false;
        const int ms = qEnvironmentVariableIntValue(kFloorVariable, &ok);
        return ok && ms >= 1 && ms <= 10000 ? ms : kDefaultTimeoutFloorMs;
    }();
    return floor;
}

int timeoutMs(int designedMs, double scale) {
    if (designedMs <= 0 || scale >= 1.0)
        return std::max(0, designedMs);
    // For example, 1000 ms at 0.1 gives 100 ms, which is raised to the default floor of 250 ms.
    return std::max(wallMs(designedMs, scale), timeoutFloorMs());
}

std::chrono::nanoseconds wall(std::chrono::nanoseconds designed) {
    const double f = factor();
    if (f >= 1.0)
        return designed;
    return std::chrono::nanoseconds(static_cast<qint64>(std::llround(designed.count() * f)));
}

double designedSeconds(double wallSeconds) {
    // The division is guarded by the range: the factor is never below 0.001.
    return wallSeconds / factor();
}

std::chrono::nanoseconds designed(std::chrono::nanoseconds wall) {
    const double f = factor();
    if (f >= 1.0)
        return wall;
    return std::chrono::nanoseconds(static_cast<qint64>(std::llround(wall.count() / f)));
}

} // namespace zvr::TimeScale
