#pragma once

#include <QtGlobal>

#include <chrono>

namespace zvr::TimeScale {

// How fast designed time passes on the wall clock. Every wait of the link (Delay, the transmit
// wait, the poll's idle pause, time-outs, the poll cycle, the upload's port checks, the logon's
// pauses) and the simulated unit's clock (its generator, the wire's pace, its latency) read their
// durations through here. In the product the factor is 1 and every duration is the designed
// one. Tests set ZVR_TIME_SCALE (0.1: everything in a tenth of the time), so the same sequences
// run in the same proportions, only sooner; a child process inherits it with the environment.
inline constexpr char kVariable[] = "ZVR_TIME_SCALE";

// Under a scale no time-out, nor a wait for an answer not yet heard, is shorter than a floor of
// wall ms: a reply's genuine travel through a pseudo-terminal on a busy machine (two loaded
// cores, a sanitizer build) does not shrink with the scale. A test that wants a reply to come
// too late makes it later than the floor too. The floor is kDefaultTimeoutFloorMs unless
// ZVR_TIMEOUT_FLOOR_MS says otherwise (the sanitizer builds' tests, which run several times
// slower, widen it); it means nothing at scale 1.
inline constexpr int kDefaultTimeoutFloorMs = 250;
inline constexpr char kFloorVariable[] = "ZVR_TIMEOUT_FLOOR_MS";
int timeoutFloorMs();

// Wall seconds per designed second, read once from ZVR_TIME_SCALE: from 0.001 to 1; unset or
// anything else is 1.
double factor();
// Changes it for this process from now on (a test that needs a gentler scale than the rest);
// child processes still get ZVR_TIME_SCALE.
void setFactor(double f);
// What a ZVR_TIME_SCALE text means (1 when it means nothing valid).
double parse(const QByteArray& text);

// A designed wait on the wall clock: rounded to the millisecond, and at least 1 ms when the
// design asks for any wait at all.
int wallMs(int designedMs, double scale);
inline int wallMs(int designedMs) {
    return wallMs(designedMs, factor());
}
// A designed time-out on the wall clock: scaled, but under a scale never below timeoutFloorMs().
int timeoutMs(int designedMs, double scale);
inline int timeoutMs(int designedMs) {
    return timeoutMs(designedMs, factor());
}
// The same for the simulated unit's finer clock.
std::chrono::nanoseconds wall(std::chrono::nanoseconds designed);
// Wall time measured, as designed time.
double designedSeconds(double wallSeconds);
std::chrono::nanoseconds designed(std::chrono::nanoseconds wall);

} // namespace zvr::TimeScale
