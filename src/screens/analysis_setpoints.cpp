/*
 * Turns the store's integer settings into each Analysis tab's set-point figures. LoadNominals must
 * run before the Initialize methods, because they derive high, low, percent steps and the knob
 * scale from the nominal it stores. SetHigh, SetLow and the percent setters then keep value and
 * percent in step for AVR and FCR, while the static PF and kVA helpers hold no state.
 */
#include "screens/analysis_setpoints.h"

#include "common/rounding.h"
#include "settings/setting_groups.h"
#include "settings/settings_store.h"

#include <algorithm>
#include <cmath>

namespace zvr {

namespace {

// Store values are integers in fixed units, so the divisor yields engineering units: set 2 = 4160
// with divisor 10 gives 416.0.
double setValue(const SettingsStore& store, int param, double divisor) {
    return double(store.value(GroupSet, param)) / divisor;
}

// Five major ticks over the span, rounded, with minor ticks at a fifth of them; never 0.
void setKnob(SetpointTab& tab, double lower, double upper) {
    tab.knobMin = CInt(lower);
    tab.knobMax = CInt(upper);
    // A span of 100..600 gives 500 / 25 = 20, a major tick of 100 and a minor of 20; a span up to
    // 12.5 rounds to 0 and falls back to 1.
    tab.knobMajorTick = std::max(1, 5 * CInt((upper - lower) / 25));
    tab.knobMinorTick = std::max(1, tab.knobMajorTick / 5);
}

} // namespace

// Values outside the 16-bit range have no result, so value_or gives 0.
int CInt(double value) {
    return RoundHalfEvenToInt16(value).value_or(0);
}

void AnalysisSetpoints::LoadNominals(const SettingsStore& store) {
    tab(AvrTab).nominal = setValue(store, 2, 10);
    tab(FcrTab).nominal = setValue(store, 6, 100);
    tab(VarTab).nominal = setValue(store, 10, 10);
    tab(PfTab).nominal = setValue(store, 14, 1000);
}

// AVR and FCR: percent steps within the limits, default step limited by the maxima.
void AnalysisSetpoints::initPercentTab(int t, int defaultPercent) {
    SetpointTab& s = tab(t);
    const double n = s.nominal;
    // A zero nominal has no percent steps (and no division by it).
    s.percentEnabled = n != 0;
    if (s.percentEnabled) {
        // Nominal 400 with limits 360..440 gives 10 % each way; a default of 2 then sets high 408
        // and low 392.
        s.maxIncreasePercent = CInt((s.upper - n) / n * 100);
        s.maxDecreasePercent = CInt((n - s.lower) / n * 100);
    } else {
        s.maxIncreasePercent = 0;
        s.maxDecreasePercent = 0;
    }
    // The lower bound of 0 keeps the percent from going negative when a limit lies on the wrong
    // side of the nominal.
    s.increasePercent = std::max(0, std::min(defaultPercent, s.maxIncreasePercent));
    s.decreasePercent = std::max(0, std::min(defaultPercent, s.maxDecreasePercent));
    s.high = n * s.increasePercent / 100 + n;
    s.low = n - n * s.decreasePercent / 100;
    s.current = n;
    s.meter = n;
}

void AnalysisSetpoints::InitializeAVRScreen(const SettingsStore& store) {
    SetpointTab& s = tab(AvrTab);
    s.lower = setValue(store, 3, 1);
    s.upper = setValue(store, 4, 1);
    setKnob(s, s.lower, s.upper);
    initPercentTab(AvrTab, 2);
}

void AnalysisSetpoints::InitializeFCRScreen(const SettingsStore& store) {
    SetpointTab& s = tab(FcrTab);
    s.lower = setValue(store, 7, 100);
    s.upper = setValue(store, 8, 100);
    setKnob(s, s.lower, s.upper);
    initPercentTab(FcrTab, 10);
}

void AnalysisSetpoints::InitializeVARScreen(const SettingsStore& store) {
    SetpointTab& s = tab(VarTab);
    const double v = s.nominal;
    s.lower = setValue(store, 11, 10);
    s.upper = setValue(store, 12, 10);
    // Both steps stay within the unit's limits.
    s.high = std::min(v + 0.1 * std::fabs(v), s.upper);
    s.low = std::max(v - 0.1 * std::fabs(v), s.lower);
    setKnob(s, s.lower, s.upper);
    s.current = v;
    s.meter = v;
}

void AnalysisSetpoints::InitializePFScreen() {
    SetpointTab& s = tab(PfTab);
    s.high = 0.8;
    s.low = -0.8;
    s.lower = -1;
    s.upper = 1;
    s.current = s.nominal;
    s.meter = s.nominal;
    // The knob runs over the continuous scale, in hundredths: leading 0.6 .. unity .. lagging 0.6.
    s.knobMin = 10;
    s.knobMax = 90;
    s.knobMajorTick = 10;
    s.knobMinorTick = 2;
}

void AnalysisSetpoints::ProcessAVR() {
    SetpointTab& s = tab(AvrTab);
    // Both steps stay within the unit's limits: a decrement below the lower limit would be sent
    // as it is.
    s.high = std::min(s.high, s.upper);
    s.low = std::max(s.low, s.lower);
}

void AnalysisSetpoints::ProcessFCR() {
    SetpointTab& s = tab(FcrTab);
    // The min and max keep the clamp's bounds ordered even when lower exceeds upper, which
    // std::clamp requires.
    s.high = std::clamp(s.high, std::min(s.lower, s.upper), s.upper);
    s.low = std::clamp(s.low, s.lower, std::max(s.lower, s.upper));
}

void AnalysisSetpoints::SetIncreasePercent(int t, int percent) {
    SetpointTab& s = tab(t);
    if (s.nominal != 0)
        s.maxIncreasePercent = CInt((s.upper - s.nominal) / s.nominal * 100);
    s.increasePercent = percent;
    // A 5 % increase on a nominal of 400 gives high 420; with a zero nominal the maximum is left
    // as it was and high stays 0.
    s.high = double(percent) / 100 * s.nominal + s.nominal;
}

void AnalysisSetpoints::SetDecreasePercent(int t, int percent) {
    SetpointTab& s = tab(t);
    if (s.nominal != 0)
        s.maxDecreasePercent = CInt((s.nominal - s.lower) / s.nominal * 100);
    s.decreasePercent = percent;
    s.low = s.nominal - double(percent) / 100 * s.nominal;
}

void AnalysisSetpoints::SetHigh(int t, double value) {
    SetpointTab& s = tab(t);
    s.high = value;
    // Only AVR and FCR track a percent; VAR and PF keep just the value. A high of 404 on a nominal
    // of 400 gives 1 %.
    if ((t == AvrTab || t == FcrTab) && s.nominal != 0)
        s.increasePercent = CInt((s.high - s.nominal) / s.nominal * 100);
}

void AnalysisSetpoints::SetLow(int t, double value) {
    SetpointTab& s = tab(t);
    s.low = value;
    if ((t == AvrTab || t == FcrTab) && s.nominal != 0)
        s.decreasePercent = CInt((s.nominal - s.low) / s.nominal * 100);
}

double AnalysisSetpoints::CheckPFRange(double pf, double leadLimit, double lagLimit) {
    // 0.3 becomes 0.6 and -0.2 becomes -0.6; exactly 0 counts as lagging and becomes 0.6, while
    // 0.9 comes back unchanged.
    if (pf >= 0 && pf < lagLimit)
        return lagLimit;
    if (pf >= leadLimit && pf < 0)
        return leadLimit;
    return pf;
}

double AnalysisSetpoints::PFScale(double pf) {
    return pf < 0 ? std::fabs(pf) - 0.5 : 1.5 - pf;
}

double AnalysisSetpoints::PFFromScale(double s) {
    // Inverse of PFScale, except that unity (0.5) always comes back as +1, since only scales below
    // 0.5 map to leading.
    return s < 0.5 ? -(s + 0.5) : 1.5 - s;
}

bool AnalysisSetpoints::PFRangeCheck(double pf, bool increment) const {
    const double m = std::fabs(pf);
    // The 1e-9 margin admits boundary values with float error, and the negated form also rejects
    // NaN.
    if (!(m >= 0.6 - 1e-9 && m <= 1 + 1e-9))
        return false;
    const double s = PFScale(pf);
    const double n = PFScale(tab(PfTab).nominal);
    return increment ? s >= n - 1e-9 : s <= n + 1e-9;
}

double AnalysisSetpoints::RatedKVA(const SettingsStore& store) {
    return double(store.value(GroupCnf, 11)) / 10 * 1.7320508 * double(store.value(GroupCnf, 10)) *
           (double(store.value(GroupCnf, 14)) / 100) * double(store.value(GroupCnf, 15)) / 1000;
}

double AnalysisSetpoints::KvarMin(const SettingsStore& store) {
    // A set 11 of -500 tenths of a percent on 1000 kVA rated gives -500 kvar.
    return double(store.value(GroupSet, 11)) * RatedKVA(store) / 1000;
}

double AnalysisSetpoints::KvarMax(const SettingsStore& store) {
    return double(store.value(GroupSet, 12)) * RatedKVA(store) / 1000;
}

} // namespace zvr
