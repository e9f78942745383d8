#include "sim/unit_data.h"

#include <array>
#include <vector>

namespace zvr::sim::unit_data {

namespace {

struct Group {
    const char* code;
    const char* longCode; // what the unit also takes for the code
    std::vector<qint32> factory;
};

// Factory values, parameter 1 first; the length of each list is the group's size.
const std::array<Group, kGroupCount + 1>& groups() {
    static const std::array<Group, kGroupCount + 1> table = {{
        {"", "", {}},
        {"cnf", "cnf", {0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1200, 100, 100, 100, 10, 100, 100, 0, 0}},
        {"sys", "sys", {0, 0, 1, 1, 2, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"set",
         "set",
         {0, 1200, 0, 0, 1, 500, 0, 10000, 10, 500, -1000, 1000, 1, 1000, -600, 600, 10}},
        {"cnt", "cnt", {0, 4000, 2000, 5700, 100, 1000, 10000, 100, 200, 500, 1000, 0}},
        {"lim", "lim", {0, 1500, 1500, 0, 1000, 1000, 1000, 1000}},
        {"reg", "reg", {0, 11997, 100, 3000, 6000, 100, 0, 100, 135389, 10000, 2100, 1500}},
        {"prt", "prt", {0, 1, 1, 0, 0, 10, 0, 0, 1, 1, 1, 120, 100, 0, 0, 100, 0, 0, 0}},
        {"vpf", "vpf", {0, 0, 100, 0, 20, 100, 100, 100, 100}},
        // Calibration has no factory values of its own: each unit is calibrated when built.
        {"cal", "calib", std::vector<qint32>(20, 0)},
    }};
    return table;
}

struct Limit {
    int group;
    int param;
    double low;
    double high;
};

// Everything not listed takes any value from -100000 to 100000.
constexpr Limit kLimits[] = {
    // cnf: options, style, sensing voltage (tenths of a volt), PT and CT ratios
    {1, 2, 0, 1},
    {1, 5, 0, 1},
    {1, 6, 0, 1},
    {1, 7, 0, 1},
    {1, 9, 0, 1},
    {1, 10, 1, 5},
    {1, 11, 950, 6000},
    {1, 14, 100, 15000},
    {1, 15, 0, 9999},
    {1, 17, 100, 15000},
    // sys: modes and commands
    {2, 5, 0, 2},
    {2, 6, 0, 2},
    {2, 8, 0, 3},
    {2, 9, 0, 1},
    {2, 12, 0, 1},
    {2, 14, 0, 2},
    {2, 15, 0, 1},
    {2, 16, 0, 1},
    {2, 17, 0, 1},
    // set: set-points
    {3, 2, 950, 6000},
    {3, 6, 0, 10000},
    {3, 10, -1000, 1000},
    {3, 14, -1000, 1000},
    // cnt: soft start, underfrequency, sensing ratio, matching speed, droop
    {4, 3, 0, 12000},
    {4, 4, 4000, 6500},
    {4, 5, 100, 300},
    {4, 7, 0, 1500000},
    {4, 8, 0, 30000},
    {4, 10, 0, 1000},
    // lim: OEL level and gains
    {5, 2, 0, 1500},
    {5, 5, 0, 100000},
    {5, 6, 0, 100000},
    // reg: gains, stability range, band
    {6, 4, 0, 100000},
    {6, 5, 0, 100000},
    {6, 6, 0, 100000},
    {6, 7, 0, 100},
    {6, 8, 0, 100000},
    {6, 10, 0, 100000},
    {6, 11, 100, 2100},
    {6, 12, 0, 1500},
    // prt: enables, delays, levels
    {7, 2, 0, 1},
    {7, 3, 0, 1},
    {7, 4, 0, 1},
    {7, 6, 0, 10},
    {7, 9, 0, 1},
    {7, 10, 0, 1},
    {7, 11, 0, 1},
    {7, 12, 105, 120},
    {7, 13, 0, 250},
    {7, 16, 0, 250},
    // vpf: gains
    {8, 6, 0, 100000},
    {8, 7, 0, 100000},
    {8, 8, 0, 100000},
    {8, 9, 0, 100000},
    // calibration
    {9, 1, 0, 100},
    {9, 2, 557.1, 680.9},
    {9, 3, 558.9, 683.1},
    {9, 4, 553.5, 676.5},
    {9, 5, 556.2, 679.8},
    {9, 6, 642.6, 785.4},
    {9, 7, 271.8, 332.2},
    {9, 8, 202.5, 247.5},
    {9, 9, 1184.4, 1447.6},
};

// Calibration offsets 11..20.
constexpr double kOffsetLimit = 400;
constexpr double kAnyValue = 100000;

} // namespace

int paramCount(int group) {
    if (group < kFirstGroup || group > kGroupCount)
        return 0;
    return static_cast<int>(groups()[static_cast<size_t>(group)].factory.size());
}

int groupFromCode(const QString& code) {
    const QString c = code.trimmed();
    for (int g = kFirstGroup; g <= kGroupCount; ++g) {
        const Group& row = groups()[static_cast<size_t>(g)];
        if (c.compare(QLatin1String(row.code), Qt::CaseInsensitive) == 0 ||
            c.compare(QLatin1String(row.longCode), Qt::CaseInsensitive) == 0)
            return g;
    }
    return 0;
}

qint32 factoryValue(int group, int param) {
    if (param < 1 || param > paramCount(group))
        return 0;
    return groups()[static_cast<size_t>(group)].factory[static_cast<size_t>(param - 1)];
}

bool withinLimits(int group, int param, qint64 value) {
    if (param < 1 || param > paramCount(group))
        return false;
    double low = -kAnyValue;
    double high = kAnyValue;
    if (group == kCalibrationGroup && param >= 11) {
        low = -kOffsetLimit;
        high = kOffsetLimit;
    }
    for (const Limit& l : kLimits) {
        if (l.group == group && l.param == param) {
            low = l.low;
            high = l.high;
        }
    }
    return static_cast<double>(value) >= low && static_cast<double>(value) <= high;
}

} // namespace zvr::sim::unit_data
