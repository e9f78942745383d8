#include "firmware/setting_ranges.h"

#include <QtGlobal>

namespace zvr {

namespace {

struct GroupRow {
    const char* code;
    int params;
};

// Group order, codes on the wire and how many parameters each holds in the table.
constexpr GroupRow kGroups[SettingRanges::kGroupCount + 1] = {
    {"", 0},    {"CNF", 19}, {"SYS", 17}, {"SET", 17}, {"CNT", 12},
    {"LIM", 8}, {"REG", 12}, {"PRT", 19}, {"VPF", 9},  {"CAL", 20},
};

struct Limit {
    int group;
    int param;
    double min;
    double max;
};

// Everything in groups 1..8 not listed keeps -100000..100000.
constexpr Limit kLimits[] = {
    {1, 2, 0, 1},         {1, 5, 0, 1},         {1, 6, 0, 1},           {1, 7, 0, 1},
    {1, 9, 0, 1},         {1, 10, 1, 5},        {1, 11, 950, 6000},     {1, 14, 100, 15000},
    {1, 15, 0, 9999},     {1, 17, 100, 15000},  {2, 5, 0, 2},           {2, 6, 0, 2},
    {2, 8, 0, 3},         {2, 9, 0, 1},         {2, 12, 0, 1},          {2, 14, 0, 2},
    {2, 15, 0, 1},        {2, 16, 0, 1},        {2, 17, 0, 1},          {3, 2, 950, 6000},
    {3, 6, 0, 10000},     {3, 10, -1000, 1000}, {3, 14, -1000, 1000},   {4, 3, 0, 12000},
    {4, 4, 4000, 6500},   {4, 5, 100, 300},     {4, 7, 0, 1500000},     {4, 8, 0, 30000},
    {4, 10, 0, 1000},     {5, 2, 0, 1500},      {5, 5, 0, 100000},      {5, 6, 0, 100000},
    {6, 4, 0, 100000},    {6, 5, 0, 100000},    {6, 6, 0, 100000},      {6, 7, 0, 100},
    {6, 8, 0, 100000},    {6, 10, 0, 100000},   {6, 11, 100, 2100},     {6, 12, 0, 1500},
    {7, 2, 0, 1},         {7, 3, 0, 1},         {7, 4, 0, 1},           {7, 6, 0, 10},
    {7, 9, 0, 1},         {7, 10, 0, 1},        {7, 11, 0, 1},          {7, 12, 105, 120},
    {7, 13, 0, 250},      {7, 16, 0, 250},      {8, 6, 0, 100000},      {8, 7, 0, 100000},
    {8, 8, 0, 100000},    {8, 9, 0, 100000},    {9, 1, 0, 100},         {9, 2, 557.1, 680.9},
    {9, 3, 558.9, 683.1}, {9, 4, 553.5, 676.5}, {9, 5, 556.2, 679.8},   {9, 6, 642.6, 785.4},
    {9, 7, 271.8, 332.2}, {9, 8, 202.5, 247.5}, {9, 9, 1184.4, 1447.6},
};
// Calibration 11..20 share one range.
constexpr double kCalibrationOffsetLimit = 400;

bool validGroup(int group) {
    return group >= 1 && group <= SettingRanges::kGroupCount;
}

} // namespace

int SettingRanges::paramCount(int group) {
    return validGroup(group) ? kGroups[group].params : 0;
}

QString SettingRanges::readCommand(int group) {
    return QStringLiteral("READ ") + QLatin1String(validGroup(group) ? kGroups[group].code : "") +
           QLatin1Char(' ');
}

QString SettingRanges::readCommand(int group, int param) {
    return readCommand(group) + QString::number(param) + QLatin1Char('=');
}

bool SettingRanges::isRestored(int group, int param) {
    return group == kCalibrationGroup || isUserSetting(group, param) ||
           isStyleSetting(group, param);
}

QString SettingRanges::editCommand(int group) {
    return QStringLiteral("EDIT ") + QLatin1String(validGroup(group) ? kGroups[group].code : "") +
           QLatin1Char(' ');
}

const QList<int>& SettingRanges::userSettings(int group) {
    static const std::array<QList<int>, kGroupCount + 1> table = {{
        {},
        {2, 5, 11, 14, 15, 17},
        {8, 14, 15, 16, 17},
        {2, 6, 10, 14},
        {3, 4, 5, 7, 8, 10},
        {2, 5, 6},
        {4, 5, 6, 7, 8, 10, 11, 12},
        {2, 3, 4, 6, 9, 10, 11, 12, 13, 16},
        {6, 7, 8, 9},
        {},
    }};
    return table[static_cast<size_t>(validGroup(group) ? group : 0)];
}

bool SettingRanges::isUserSetting(int group, int param) {
    return userSettings(group).contains(param);
}

const QList<int>& SettingRanges::styleSettings() {
    static const QList<int> style{6, 7, 9, kStyleParam};
    return style;
}

bool SettingRanges::isStyleSetting(int group, int param) {
    return group == kCnfGroup && styleSettings().contains(param);
}

void SettingRanges::InitSettingRanges() {
    for (int g = 1; g <= kGroupCount; ++g)
        groups_[static_cast<size_t>(g)] = QList<RangeValue>(paramCount(g));
    for (int p = 11; p <= paramCount(kCalibrationGroup); ++p) {
        at(kCalibrationGroup, p).min = -kCalibrationOffsetLimit;
        at(kCalibrationGroup, p).max = kCalibrationOffsetLimit;
    }
    for (const Limit& l : kLimits) {
        at(l.group, l.param).min = l.min;
        at(l.group, l.param).max = l.max;
    }
    // The sensing current is 1 A or 5 A; anything between is no style at all.
    at(kCnfGroup, kStyleParam).endsOnly = true;
}

RangeValue& SettingRanges::at(int group, int param) {
    Q_ASSERT(validGroup(group) && param >= 1 && param <= paramCount(group));
    return groups_[static_cast<size_t>(group)][param - 1];
}

const RangeValue& SettingRanges::at(int group, int param) const {
    Q_ASSERT(validGroup(group) && param >= 1 && param <= paramCount(group));
    return groups_[static_cast<size_t>(group)][param - 1];
}

} // namespace zvr
