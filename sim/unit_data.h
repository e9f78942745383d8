#pragma once

#include <QString>
#include <QtGlobal>

// The simulated unit's own description of itself: how many parameters each group has, what it
// holds after DEFAULT ALL, and what an edit may set. Written from the unit's description on its
// own, apart from the program's parameter catalogue, so that a mistake in either shows up as a
// disagreement in the tests instead of being shared.
namespace zvr::sim::unit_data {

constexpr int kFirstGroup = 1;
constexpr int kLastUserGroup = 8; // groups 1..8 hold user settings
constexpr int kCalibrationGroup = 9;
constexpr int kGroupCount = 9;

// Parameters the unit answers for in a group (0 for no such group).
int paramCount(int group);
// The group a command names ("cnf", "CNF", "Calib", "cal" ...), compared without case; 0: none.
int groupFromCode(const QString& code);
// What the unit holds after DEFAULT ALL for groups 1..8; the set-point limits (set 3 and 4) and
// the sensing current (cnf 10) are the unit's to compute, and come out as 0 here.
qint32 factoryValue(int group, int param);
// Whether an edit of this value is inside the parameter's limits.
bool withinLimits(int group, int param, qint64 value);

} // namespace zvr::sim::unit_data
