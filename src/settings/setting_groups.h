#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <array>

namespace zvr {

// One row per setting group of the unit, derived from the parameter catalogue. Group numbers
// 1..9 are what every routine passes around; the code is what goes on the wire.
struct SettingGroupInfo {
    int number;            // SettingGroup 1..9
    QString code;          // sent after "Read " / "Edit "
    QString uploadCode;    // upper-case code used around a firmware upload ("CNF", "CAL", ...)
    int storeSize;         // parameters held in the store (0: not stored)
    int unitSize;          // parameters the unit answers for (the upload reads 1..unitSize)
    QList<int> logonReads; // parameters the whole-unit read fetches, in order
    QList<qint32> initial; // store initial values = the unit's factory defaults, parameter n at n-1
};

constexpr int kFirstGroup = 1;
constexpr int kLastStoredGroup = 8;
constexpr int kCalibrationGroup = 9;
constexpr int kGroupCount = 9;
// cnf 10: the unit's sensing current in amperes (1 or 5), fixed by its hardware.
constexpr int kSensingCurrentParam = 10;

// The group table. Index with a SettingGroup number 1..9; anything else is a programming fault.
const SettingGroupInfo& settingGroup(int group);
bool isValidGroup(int group);
// Group number for a code ("cnf", "Calib", "CAL" ...), compared without regard to case; 0 if none.
int groupFromCode(const QString& code);

// GroupCodes: index 1..9 gives the code (index 0 is empty).
const QStringList& groupCodes();

// CommandWords, in the unit's order (trailing blanks are part of the words).
enum CommandWord {
    CmdRead = 0,
    CmdEdit = 1,
    CmdSave = 2,
    CmdDefault = 3,
    CmdMeter = 4,
    CmdLogin = 5,
    CmdExit = 6,
    CmdPasswd = 7,
    CmdAccess = 8,
    CmdHelp = 9,
};
const QStringList& commandWords();

} // namespace zvr
