#include "common/time_scale.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>

namespace zvr::TimeScale {

double parse(const QByteArray& text) {
    bool ok = false;
    const double f = text.trimmed().toDouble(&ok);
    return ok && f >= 0.001 && f <= 1.0 ? f : 1.0;
}

double factor() {
    // Read once: the unit's thread and the program read it too, and it never changes.
    static const double f = parse(qgetenv(kVariable));
    return f;
}

int wallMs(int designedMs, double scale) {
    if (designedMs <= 0)
        return 0;
    if (scale >= 1.0)
        return designedMs;
    return std::max(1, static_cast<int>(std::lround(designedMs * scale)));
}

int timeoutMs(int designedMs, double scale) {
    if (designedMs <= 0 || scale >= 1.0)
        return std::max(0, designedMs);
    const int floor = std::min(designedMs, wallMs(kTimeoutFloorMs, scale));
    return std::max(wallMs(designedMs, scale), floor);
}

std::chrono::nanoseconds wall(std::chrono::nanoseconds designed) {
    const double f = factor();
    if (f >= 1.0)
        return designed;
    return std::chrono::nanoseconds(static_cast<qint64>(std::llround(designed.count() * f)));
}

double designedSeconds(double wallSeconds) {
    return wallSeconds / factor();
}

std::chrono::nanoseconds designed(std::chrono::nanoseconds wall) {
    const double f = factor();
    if (f >= 1.0)
        return wall;
    return std::chrono::nanoseconds(static_cast<qint64>(std::llround(wall.count() / f)));
}

} // namespace zvr::TimeScale
