/*
 * Holds each stored group's parameter values as raw integers, along with where each value came
 * from, whether it is unsaved in the unit, and the value last reported by the unit. The four
 * per-group lists are parallel, and parameter n sits at index n-1. The setters differ only in
 * which marks they set alongside the value, and held() turns those marks into one state for
 * display. reset() restores factory values and recomputes the derived bands and AVR set-point
 * limits.
 */
#include "settings/settings_store.h"

#include "common/rounding.h"

namespace zvr {

namespace {

// Bounds in volts for the computed AVR set-point limits.
constexpr int kLowestAvrSetpoint = 85;   // V
constexpr int kHighestAvrSetpoint = 660; // V

// Lets array() return a reference for groups the store does not hold.
const QList<qint32>& emptyArray() {
    static const QList<qint32> empty;
    return empty;
}

} // namespace

SettingsStore::SettingsStore() {
    reset();
}

// Every mark is cleared back to Start, not saved, and no unit value. The derived values are then
// recomputed from the factory values just loaded.
void SettingsStore::reset() {
    for (int group = kFirstGroup; group <= kLastStoredGroup; ++group) {
        const SettingGroupInfo& info = settingGroup(group);
        QList<qint32>& values = arrays_[static_cast<size_t>(group - 1)];
        values = info.initial;
        // The table and the sizes are kept together, but the arrays must have exactly the size
        // readers index by, whatever the table holds.
        values.resize(info.storeSize, 0);
        sources_[static_cast<size_t>(group - 1)].fill(ValueSource::Start, info.storeSize);
        unsaved_[static_cast<size_t>(group - 1)].fill(false, info.storeSize);
        unitValues_[static_cast<size_t>(group - 1)].fill(std::nullopt, info.storeSize);
    }
    RecomputeVoltageBand();
    RecomputeSetpointBand();
    RecomputeAvrSetpointLimits();
}

// Groups outside 1 to 8, the calibration group among them, have size 0. contains() therefore
// rejects them.
int SettingsStore::size(int group) {
    if (group < kFirstGroup || group > kLastStoredGroup)
        return 0;
    return settingGroup(group).storeSize;
}

bool SettingsStore::contains(int group, int param) {
    return param >= 1 && param <= size(group);
}

// Asserts in debug builds. Otherwise an out-of-range request reads 0 and does not index.
qint32 SettingsStore::value(int group, int param) const {
    Q_ASSERT_X(contains(group, param), "SettingsStore::value", "group or parameter out of range");
    if (!contains(group, param))
        return 0;
    return arrays_[static_cast<size_t>(group - 1)][param - 1];
}

// Only the value changes. The source and unsaved marks stay as they were.
void SettingsStore::setValue(int group, int param, qint32 value) {
    Q_ASSERT_X(contains(group, param), "SettingsStore::setValue",
               "group or parameter out of range");
    if (!contains(group, param))
        return;
    arrays_[static_cast<size_t>(group - 1)][param - 1] = value;
}

// The value is recorded both as the current value and as the unit's own, and the source is marked
// Unit.
void SettingsStore::setFromUnit(int group, int param, qint32 value) {
    setValue(group, param, value);
    if (contains(group, param)) {
        sources_[static_cast<size_t>(group - 1)][param - 1] = ValueSource::Unit;
        unitValues_[static_cast<size_t>(group - 1)][param - 1] = value;
    }
}

std::optional<qint32> SettingsStore::unitValue(int group, int param) const {
    if (!contains(group, param))
        return std::nullopt;
    return unitValues_[static_cast<size_t>(group - 1)][param - 1];
}

// Like setFromUnit, but also marks the value as in the unit's working memory and not yet saved in
// it.
void SettingsStore::setTaken(int group, int param, qint32 value) {
    setFromUnit(group, param, value);
    if (contains(group, param))
        unsaved_[static_cast<size_t>(group - 1)][param - 1] = true;
}

// A typed or loaded value, which held() reports as not in the unit.
void SettingsStore::setEntry(int group, int param, qint32 value) {
    setValue(group, param, value);
    if (contains(group, param))
        sources_[static_cast<size_t>(group - 1)][param - 1] = ValueSource::Entry;
}

// Only the mark changes. The value stays as it was.
void SettingsStore::setUnknown(int group, int param) {
    if (contains(group, param))
        sources_[static_cast<size_t>(group - 1)][param - 1] = ValueSource::Unknown;
}

ValueSource SettingsStore::source(int group, int param) const {
    if (!contains(group, param))
        return ValueSource::Start;
    return sources_[static_cast<size_t>(group - 1)][param - 1];
}

// Any source other than Unit decides the state directly. A value from the unit is either saved or
// unsaved.
Held SettingsStore::held(int group, int param) const {
    if (!contains(group, param))
        return Held::Unit;
    switch (source(group, param)) {
    case ValueSource::Entry:
        return Held::NotInUnit;
    case ValueSource::Start:
        return Held::NotRead;
    case ValueSource::Unknown:
        return Held::Unknown;
    case ValueSource::Unit:
        break;
    }
    return isUnsaved(group, param) ? Held::Unsaved : Held::Unit;
}

QString HeldText(Held held) {
    switch (held) {
    case Held::Unit:
        return {};
    case Held::Unsaved:
        return QStringLiteral("In the ZVR-100's working memory, not yet saved in it.");
    case Held::NotInUnit:
        return QStringLiteral("Not in the ZVR-100: typed while the link was closed, or taken "
                              "from a file.");
    case Held::NotRead:
        return QStringLiteral("Not read from the ZVR-100.");
    case Held::Unknown:
        return QStringLiteral("Not known to be the ZVR-100's: an edit of it went unanswered. "
                              "It is read again once the ZVR-100 answers.");
    }
    return {};
}

bool SettingsStore::isUnsaved(int group, int param) const {
    return contains(group, param) && unsaved_[static_cast<size_t>(group - 1)][param - 1];
}

int SettingsStore::unsavedCount() const {
    int count = 0;
    for (const QList<bool>& group : unsaved_)
        count += int(group.count(true));
    return count;
}

// Clears every unsaved mark. Values and sources are left as they are.
void SettingsStore::markSaved() {
    for (QList<bool>& group : unsaved_)
        group.fill(false);
}

// Rounds half to even. A value that does not fit in 32 bits, or a parameter outside the store,
// leaves the store unchanged and returns false.
bool SettingsStore::setRounded(int group, int param, double value) {
    Q_ASSERT_X(contains(group, param), "SettingsStore::setRounded",
               "group or parameter out of range");
    const std::optional<qint32> rounded = RoundHalfEvenToInt32(value);
    if (!rounded || !contains(group, param))
        return false;
    setValue(group, param, *rounded);
    return true;
}

// Groups the store does not hold get the shared empty list instead of an out-of-range array.
const QList<qint32>& SettingsStore::array(int group) const {
    if (size(group) == 0)
        return emptyArray();
    return arrays_[static_cast<size_t>(group - 1)];
}

// The product of cnf 11 and reg 12, scaled by a thousandth: cnf 11 = 1200 and reg 12 = 100 give
// 120.
void SettingsStore::RecomputeVoltageBand() {
    voltageBand_ = double(value(GroupCnf, 11)) * double(value(GroupReg, 12)) * 0.001;
}

void SettingsStore::RecomputeSetpointBand() {
    setpointBand_ = double(value(GroupSet, 2)) * double(value(GroupReg, 12)) * 0.001;
}

// The band divided by 100 is taken either side of cnf 11 in tenths of a volt. With cnf 11 = 1200
// and a band of 120: 120 V ± 1.2 gives 118.8 and 121.2, which round to limits 119 and 121.
void SettingsStore::RecomputeAvrSetpointLimits() {
    RecomputeVoltageBand();
    const double sensingVolts = double(value(GroupCnf, 11)) / 10.0;
    qint32 lower = RoundHalfEvenClamped32(sensingVolts - voltageBand_ / 100.0);
    qint32 upper = RoundHalfEvenClamped32(sensingVolts + voltageBand_ / 100.0);
    // Only one of the two is ever clamped: the lower limit wins.
    if (lower < kLowestAvrSetpoint)
        lower = kLowestAvrSetpoint;
    else if (upper > kHighestAvrSetpoint)
        upper = kHighestAvrSetpoint;
    setValue(GroupSet, 3, lower);
    setValue(GroupSet, 4, upper);
}

// The ratio cnf 17 / cnf 14 in ten-thousandths: 100 and 200 give 5000. A cnf 14 of 0 gives 10000
// instead of dividing by zero.
qint32 SettingsStore::SensingRatio() const {
    const qint32 genPtRatio = value(GroupCnf, 14);
    if (genPtRatio == 0)
        return 10000;
    return RoundHalfEvenClamped32(10000.0 * double(value(GroupCnf, 17)) / double(genPtRatio));
}

} // namespace zvr
