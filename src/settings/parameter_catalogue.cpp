/*
 * Builds the read-only description of every unit parameter from two constant tables: kRows, one
 * row per parameter with its limits, factory value, option labels and packed flags, and
 * kGroupRows, one row per group with its codes and sizes. catalogue() turns them, on first use,
 * into ParameterInfo records held in one list in group and parameter order, plus GroupInfo records
 * whose logon and settings-file lists are filled from the flags. Every lookup below reads that one
 * shared instance, and find locates a record by arithmetic on each group's starting index, so the
 * table must list every parameter of every group, in order, with no gaps.
 */
#include "settings/parameter_catalogue.h"

#include <QRegularExpression>

#include <climits>

namespace zvr {

namespace {

// Row flags.
constexpr unsigned L = 1;   // read by the whole-unit read at logon
// Rows with this flag go into their group's transferred list, in parameter order, and set
// ParameterInfo::transferred.
constexpr unsigned F = 2;   // sent with a settings file
// Becomes UploadRole::User, unless S is also set or the row is in the calibration group, both of
// which take precedence.
constexpr unsigned U = 4;   // user setting: the upload sends it back
// Checked before U when the upload role is chosen, so a row with both would be Style; cnf 6, 7, 9
// and 10 carry it.
constexpr unsigned S = 8;   // style setting: the upload sends it back
// Sets ParameterInfo::computed; set 3 and set 4 pair it with no factory value (N), while cnt 7
// keeps one.
constexpr unsigned X = 16;  // computed by the program or the unit, never entered
// Sets ParameterInfo::endsOnly; only cnf 10 uses it, with limits 1 and 5.
constexpr unsigned E = 32;  // only the two limits themselves are valid values
// Sets ParameterInfo::readOnly; only cnf 10 uses it.
constexpr unsigned R = 64;  // shown read-only: fixed by the unit's hardware
// Sets ParameterInfo::command; sys 12, 14, 15, 16 and 17 carry it.
constexpr unsigned C = 128; // a command: writing it operates the unit

// No factory value: calibration, and values the unit computes for itself.
constexpr qint32 N = INT32_MIN;
// The limits of everything the unit states no narrower range for.
constexpr double A = 100000;

// One parameter as written in kRows; catalogue() copies it into a ParameterInfo, converting the C
// strings from UTF-8 and unpacking the flags into separate bools and an UploadRole.
struct Row {
    int group;
    int param;
    const char* name;
    const char* label;
    const char* unit;
    // A power of ten: stored integer = shown value x scale, and decimalsOf derives the digits to
    // show from it.
    int scale;
    // Double rather than integer because some calibration limits have fractions, such as 557.1; -A
    // and A mean no narrower range.
    double min;
    double max;
    // N here leaves ParameterInfo::factory empty; any other value, 0 included, becomes the factory
    // value.
    qint32 factory;
    // Pairs of value=text separated by ';', kept in the written order; an empty string gives a
    // parameter with no options.
    const char* options; // "1=Three phase;0=Single phase"
    int field;           // FieldNumber, -1: none
    // Any OR of the flag constants above; 0 means none of them.
    unsigned flags;
    const char* description;
};

// The unit's parameters. Limits are raw integers as the unit holds them.
constexpr Row kRows[] = {
    // --- cnf: configuration ---
    {1, 1, "Baud-rate probe", "Probe", "", 1, -A, A, 0, "", -1, 0,
     "Read only by the baud-rate search at logon."},
    {1, 2, "Sensing voltage phases", "Sensing phases", "", 1, 0, 1, 0,
     "1=Three phase;0=Single phase", -1, L | F | U, "Single-phase or three-phase voltage sensing."},
    {1, 3, "Field type", "Field type", "", 1, -A, A, 0, "1=Main field;0=Exciter field", -1, 0,
     "Whether the regulator drives the generator's main field or an exciter's field."},
    {1, 4, "unused", "cnf 4", "", 1, -A, A, 0, "", -1, 0, "Not used by the program; kept as read."},
    {1, 5, "Generator frequency", "Frequency", "", 1, 0, 1, 0, "1=50 Hz;0=60 Hz", -1, L | F | U,
     "Nominal frequency of the generator."},
    {1, 6, "VAR/PF control available", "VAR/PF available", "", 1, 0, 1, 1, "1=Yes;0=No", -1, L | S,
     "Whether the unit offers reactive power and power factor control."},
    {1, 7, "Voltage matching available", "Matching available", "", 1, 0, 1, 1, "1=Yes;0=No", -1,
     L | S, "Whether the unit offers voltage matching."},
    {1, 8, "unused", "cnf 8", "", 1, -A, A, 0, "", -1, 0, "Not used by the program; kept as read."},
    {1, 9, "Style setting", "Style setting", "", 1, 0, 1, 0, "", -1, S,
     "Follows the unit's style (ZVR-100-N1 or -N5), as the VAR/PF and voltage matching "
     "availability do; written back after an upload, never shown on a screen."},
    {1, 10, "Regulator sensing current", "Sensing current", "A", 1, 1, 5, 5, "", 4, L | S | E | R,
     "Current transformer secondary the unit is built for (1 A or 5 A): fixed by its hardware."},
    {1, 11, "Regulator sensing voltage", "Sensing voltage", "V", 10, 950, 6000, 1200, "", 3,
     L | F | U, "Nominal PT secondary voltage the regulator senses."},
    {1, 12, "unused", "cnf 12", "", 1, -A, A, 100, "", -1, L,
     "Not used by the program; kept as read."},
    {1, 13, "unused", "cnf 13", "", 1, -A, A, 100, "", -1, L,
     "Not used by the program; kept as read."},
    {1, 14, "Generator PT ratio", "Gen PT ratio", "", 100, 100, 15000, 100, "", 0, L | F | U,
     "Ratio of the generator's sensing potential transformer."},
    {1, 15, "Generator CT ratio", "Gen CT ratio", "", 1, 0, 9999, 10, "", 1, L | F | U,
     "Ratio of the generator's current transformer."},
    {1, 16, "unused", "cnf 16", "", 1, -A, A, 100, "", -1, L,
     "Not used by the program; kept as read."},
    {1, 17, "Bus PT ratio", "Bus PT ratio", "", 100, 100, 15000, 100, "", 2, L | F | U,
     "Ratio of the bus sensing potential transformer (voltage matching)."},
    {1, 18, "unused", "cnf 18", "", 1, -A, A, 0, "", -1, 0,
     "Not used by the program; kept as read."},
    {1, 19, "unused", "cnf 19", "", 1, -A, A, 0, "", -1, 0,
     "Held by the unit only; not in the program's store."},
    // --- sys: status and commands ---
    {2, 1, "unused", "sys 1", "", 1, -A, A, 0, "", -1, 0, "Not used by the program."},
    {2, 2, "unused", "sys 2", "", 1, -A, A, 0, "", -1, L, "Not used by the program; kept as read."},
    {2, 3, "unused", "sys 3", "", 1, -A, A, 1, "", -1, L, "Not used by the program; kept as read."},
    {2, 4, "unused", "sys 4", "", 1, -A, A, 1, "", -1, L, "Not used by the program; kept as read."},
    {2, 5, "Control mode", "Control mode", "", 1, 0, 2, 2, "1=Manual (FCR);2=AVR", -1, L | F,
     "Whether the unit regulates the field current (manual) or the generator voltage (AVR)."},
    {2, 6, "VAR/PF status", "VAR/PF status", "", 1, 0, 2, 0, "2=VAR;1=PF;0=Off", -1, L | F,
     "Which of reactive power and power factor control is in force."},
    {2, 7, "unused", "sys 7", "", 1, -A, A, 1, "", -1, L, "Not used by the program; kept as read."},
    {2, 8, "Limiter mode", "Limiter", "", 1, 0, 3, 1, "1=OEL limiter;0=None", -1, L | F | U,
     "Whether the overexcitation limiter is in force."},
    {2, 9, "Voltage matching status", "Matching status", "", 1, 0, 1, 0, "1=On;0=Off", -1, L | F,
     "Whether voltage matching is on."},
    {2, 10, "unused", "sys 10", "", 1, -A, A, 0, "", -1, L,
     "Read by the Metering screen with the modes; the program gives it no meaning."},
    {2, 11, "unused", "sys 11", "", 1, -A, A, 0, "", -1, L,
     "Not used by the program; kept as read."},
    {2, 12, "Manual/AVR switch", "Manual/AVR switch", "", 1, 0, 1, 0, "1=Switch", -1, L | C,
     "Written with 1 to switch between manual and AVR control."},
    {2, 13, "unused", "sys 13", "", 1, -A, A, 0, "", -1, L,
     "Read by the Metering screen with the modes; the program gives it no meaning."},
    {2, 14, "VAR/PF selection", "VAR/PF select", "", 1, 0, 2, 0, "2=VAR;1=PF;0=Off", -1, L | U | C,
     "Selects reactive power or power factor control, or neither."},
    {2, 15, "Raise", "Raise", "", 1, 0, 1, 0, "1=Raise", -1, L | U | C,
     "Written with 1 to raise the governing set-point."},
    {2, 16, "Lower", "Lower", "", 1, 0, 1, 0, "1=Lower", -1, L | U | C,
     "Written with 1 to lower the governing set-point."},
    {2, 17, "Voltage matching selection", "Matching select", "", 1, 0, 1, 0, "1=On;0=Off", -1,
     L | U | C, "Turns voltage matching on or off."},
    {2, 18, "unused", "sys 18", "", 1, -A, A, 0, "", -1, L,
     "Not used by the program; kept as read."},
    // --- set: set-points ---
    {3, 1, "unused", "set 1", "", 1, -A, A, 0, "", -1, 0, "Not used by the program."},
    {3, 2, "AVR set-point", "AVR set-point", "V", 10, 950, 6000, 1200, "", 6, L | F | U,
     "Generator voltage the regulator holds in AVR mode."},
    {3, 3, "AVR set-point lower limit", "AVR min", "V", 1, -A, A, N, "", -1, L | F | X,
     "Lowest AVR set-point: the sensing voltage less the fine adjustment band (whole volts)."},
    {3, 4, "AVR set-point upper limit", "AVR max", "V", 1, -A, A, N, "", -1, L | F | X,
     "Highest AVR set-point: the sensing voltage plus the fine adjustment band (whole volts)."},
    {3, 5, "unused", "set 5", "", 1, -A, A, 1, "", -1, L | F,
     "Not used by the program; kept as read."},
    {3, 6, "Manual (FCR) set-point", "Manual set-point", "%", 100, 0, 10000, 500, "", 7, L | F | U,
     "Field current the regulator holds in manual mode."},
    {3, 7, "FCR set-point lower limit", "FCR min", "A", 100, -A, A, 0, "", -1, L | F,
     "Lowest field current the Analysis screen steps the manual (FCR) set-point to."},
    {3, 8, "FCR set-point upper limit", "FCR max", "A", 100, -A, A, 10000, "", -1, L | F,
     "Highest field current the Analysis screen steps the manual (FCR) set-point to."},
    {3, 9, "unused", "set 9", "", 1, -A, A, 10, "", -1, L | F,
     "Not used by the program; kept as read."},
    {3, 10, "VAR set-point", "VAR set-point", "%", 10, -1000, 1000, 500, "", 8, L | F | U,
     "Reactive power to hold, % of rated (+ overexcited, - underexcited)."},
    {3, 11, "VAR set-point lower limit", "VAR min", "%", 10, -A, A, -1000, "", -1, L | F,
     "Lowest VAR set-point, % of rated: the Analysis screen's VAR steps and kvar stay above it."},
    {3, 12, "VAR set-point upper limit", "VAR max", "%", 10, -A, A, 1000, "", -1, L | F,
     "Highest VAR set-point, % of rated: the Analysis screen's VAR steps and kvar stay below it."},
    {3, 13, "unused", "set 13", "", 1, -A, A, 1, "", -1, L | F,
     "Not used by the program; kept as read."},
    {3, 14, "PF set-point", "PF set-point", "", 1000, -1000, 1000, 1000, "", 9, L | F | U,
     "Power factor to hold (+ lagging, - leading)."},
    {3, 15, "unused", "set 15", "", 1, -A, A, -600, "", -1, L | F,
     "Not used by the program; kept as read."},
    {3, 16, "unused", "set 16", "", 1, -A, A, 600, "", -1, L | F,
     "Not used by the program; kept as read."},
    {3, 17, "unused", "set 17", "", 1, -A, A, 10, "", -1, L | F,
     "Not used by the program; kept as read."},
    // --- cnt: control ---
    {4, 1, "unused", "cnt 1", "", 1, -A, A, 0, "", -1, 0, "Not used by the program."},
    {4, 2, "unused", "cnt 2", "", 1, -A, A, 4000, "", -1, L,
     "Not used by the program; kept as read."},
    {4, 3, "Generator soft start time", "Soft start", "s", 100, 0, 12000, 2000, "", 12, L | F | U,
     "Time the generator voltage takes to rise at start."},
    {4, 4, "Underfrequency corner", "UF corner", "Hz", 100, 4000, 6500, 5700, "", 14, L | F | U,
     "Frequency below which the regulator lowers the voltage."},
    {4, 5, "Volts per hertz slope", "V/Hz slope", "V/Hz", 100, 100, 300, 100, "", 15, L | F | U,
     "How steeply the voltage falls below the corner frequency."},
    {4, 6, "unused", "cnt 6", "", 1, -A, A, 1000, "", -1, L | F,
     "Not used by the program; kept as read."},
    {4, 7, "Bus-to-generator sensing ratio", "Bus/gen ratio", "", 1, 0, 1500000, 10000, "", -1,
     L | F | U | X, "10000 x bus PT ratio / generator PT ratio, sent when either changes."},
    {4, 8, "Voltage matching speed", "Matching speed", "s", 100, 0, 30000, 100, "", 13, L | F | U,
     "Time voltage matching takes to bring the generator to the bus."},
    {4, 9, "unused", "cnt 9", "", 1, -A, A, 200, "", -1, L | F,
     "Not used by the program; kept as read."},
    {4, 10, "Droop", "Droop", "%", 100, 0, 1000, 500, "", 11, L | F | U,
     "Voltage droop with reactive load, % of nominal."},
    {4, 11, "unused", "cnt 11", "", 1, -A, A, 1000, "", -1, L,
     "Not used by the program; kept as read."},
    {4, 12, "unused", "cnt 12", "", 1, -A, A, 0, "", -1, 0,
     "Held by the unit only; not in the program's store."},
    // --- lim: limiter ---
    {5, 1, "unused", "lim 1", "", 1, -A, A, 0, "", -1, 0, "Not used by the program."},
    {5, 2, "OEL current level", "OEL level", "A", 100, 0, 1500, 1500, "", 41, L | F | U,
     "Field current above which the overexcitation limiter acts."},
    {5, 3, "unused", "lim 3", "", 1, -A, A, 1500, "", -1, L | F,
     "Not used by the program; kept as read."},
    {5, 4, "unused", "lim 4", "", 1, -A, A, 0, "", -1, L, "Not used by the program; kept as read."},
    {5, 5, "OEL integral gain KI", "OEL KI", "", 100, 0, 100000, 1000, "", 31, L | F | U,
     "Integral gain of the overexcitation limiter's loop."},
    {5, 6, "OEL loop gain Kg", "OEL Kg", "", 100, 0, 100000, 1000, "", 32, L | F | U,
     "Loop gain of the overexcitation limiter."},
    {5, 7, "unused", "lim 7", "", 1, -A, A, 1000, "", -1, L | F,
     "Not used by the program; kept as read."},
    {5, 8, "unused", "lim 8", "", 1, -A, A, 1000, "", -1, L | F,
     "Not used by the program; kept as read."},
    // --- reg: regulator gains ---
    {6, 1, "unused", "reg 1", "", 1, -A, A, 0, "", -1, 0, "Not used by the program."},
    {6, 2, "unused", "reg 2", "", 1, -A, A, 11997, "", -1, L,
     "Not used by the program; kept as read."},
    {6, 3, "unused", "reg 3", "", 1, -A, A, 100, "", -1, L,
     "Not used by the program; kept as read."},
    {6, 4, "AVR proportional gain KP", "AVR KP", "", 100, 0, 100000, 3000, "", 22, L | F | U,
     "Proportional gain of the voltage regulator's PID."},
    {6, 5, "AVR integral gain KI", "AVR KI", "", 100, 0, 100000, 6000, "", 23, L | F | U,
     "Integral gain of the voltage regulator's PID."},
    {6, 6, "AVR derivative gain KD", "AVR KD", "", 100, 0, 100000, 100, "", 24, L | F | U,
     "Derivative gain of the voltage regulator's PID."},
    {6, 7, "AVR derivative time constant TD", "AVR TD", "", 100, 0, 100, 0, "", 33, L | F | U,
     "Filter time constant of the derivative term."},
    {6, 8, "AVR loop gain Kg", "AVR Kg", "", 100, 0, 100000, 100, "", 25, L | F | U,
     "Overall gain of the voltage regulator's loop."},
    {6, 9, "unused", "reg 9", "", 1, -A, A, 135389, "", -1, L | F,
     "Not used by the program; kept as read."},
    {6, 10, "FCR loop gain Kg", "FCR Kg", "", 100, 0, 100000, 10000, "", 26, L | F | U,
     "Overall gain of the field current regulator's loop (manual mode)."},
    {6, 11, "Stability range", "Stability range", "", 100, 100, 2100, 2100, "", 21, L | F | U,
     "1 to 20 choose a built-in gain set; 21 keeps the user's own gains."},
    {6, 12, "Fine voltage adjustment band", "Fine band", "%", 100, 0, 1500, 1500, "", 10, L | F | U,
     "How far the AVR set-point may move about the sensing voltage."},
    // --- prt: protection ---
    {7, 1, "unused", "prt 1", "", 1, -A, A, 0, "", -1, 0, "Not used by the program."},
    {7, 2, "Field overvoltage alarm", "FOV alarm", "", 1, 0, 1, 1, "1=Enabled;0=Disabled", -1,
     L | F | U, "Whether a field overvoltage raises an alarm."},
    {7, 3, "OEL hardware shutdown", "OEL shutdown", "", 1, 0, 1, 1, "1=Enabled;0=Disabled", -1,
     L | F | U, "Whether overexcitation shuts the regulator down."},
    {7, 4, "Loss of sensing option", "LOS option", "", 1, 0, 1, 0,
     "0=Shutdown regulator;1=Transfer to manual", -1, L | F | U,
     "What the regulator does when it loses its voltage sensing."},
    {7, 5, "unused", "prt 5", "", 1, -A, A, 0, "", -1, L | F,
     "Not used by the program; kept as read."},
    {7, 6, "OEL alarm time delay", "OEL delay", "s", 1, 0, 10, 10, "", 42, L | F | U,
     "How long overexcitation lasts before the alarm."},
    {7, 7, "unused", "prt 7", "", 1, -A, A, 0, "", -1, L | F,
     "Not used by the program; kept as read."},
    {7, 8, "unused", "prt 8", "", 1, -A, A, 0, "", -1, L | F,
     "Not used by the program; kept as read."},
    {7, 9, "Generator overvoltage shutdown", "GOV shutdown", "", 1, 0, 1, 1, "1=Enabled;0=Disabled",
     -1, L | F | U, "Whether a generator overvoltage shuts the regulator down."},
    {7, 10, "Loss of sensing shutdown", "LOS shutdown", "", 1, 0, 1, 1, "1=Enabled;0=Disabled", -1,
     L | F | U, "Whether a loss of sensing shuts the regulator down."},
    {7, 11, "Field overvoltage shutdown", "FOV shutdown", "", 1, 0, 1, 1, "1=Enabled;0=Disabled",
     -1, L | F | U, "Whether a field overvoltage shuts the regulator down."},
    {7, 12, "Generator overvoltage level", "GOV level", "%", 1, 105, 120, 120, "", 44, L | F | U,
     "Generator voltage, % of nominal, above which the overvoltage protection acts."},
    {7, 13, "Field overvoltage level", "FOV level", "Vdc", 1, 0, 250, 100, "", 43, L | F | U,
     "Field voltage above which the field overvoltage protection acts."},
    {7, 14, "unused", "prt 14", "", 1, -A, A, 0, "", -1, L | F,
     "Not used by the program; kept as read."},
    {7, 15, "unused", "prt 15", "", 1, -A, A, 0, "", -1, L | F,
     "Not used by the program; kept as read."},
    {7, 16, "Loss of sensing time delay", "LOS delay", "s", 10, 0, 250, 100, "", 45, L | F | U,
     "How long the sensing must be lost before the protection acts."},
    {7, 17, "unused", "prt 17", "", 1, -A, A, 0, "", -1, 0,
     "Held by the unit only; not in the program's store."},
    {7, 18, "unused", "prt 18", "", 1, -A, A, 0, "", -1, 0,
     "Held by the unit only; not in the program's store."},
    {7, 19, "unused", "prt 19", "", 1, -A, A, 0, "", -1, 0,
     "Held by the unit only; not in the program's store."},
    // --- vpf: VAR and PF control ---
    {8, 1, "unused", "vpf 1", "", 1, -A, A, 0, "", -1, 0, "Not used by the program."},
    {8, 2, "unused", "vpf 2", "", 1, -A, A, 0, "", -1, L, "Not used by the program; kept as read."},
    {8, 3, "unused", "vpf 3", "", 1, -A, A, 100, "", -1, L,
     "Not used by the program; kept as read."},
    {8, 4, "unused", "vpf 4", "", 1, -A, A, 0, "", -1, L, "Not used by the program; kept as read."},
    {8, 5, "unused", "vpf 5", "", 1, -A, A, 20, "", -1, L,
     "Not used by the program; kept as read."},
    {8, 6, "VAR integral gain KI", "VAR KI", "", 100, 0, 100000, 100, "", 28, L | F | U,
     "Integral gain of the reactive power controller."},
    {8, 7, "VAR loop gain Kg", "VAR Kg", "", 100, 0, 100000, 100, "", 29, L | F | U,
     "Loop gain of the reactive power controller."},
    {8, 8, "PF integral gain KI", "PF KI", "", 100, 0, 100000, 100, "", 27, L | F | U,
     "Integral gain of the power factor controller."},
    {8, 9, "PF loop gain Kg", "PF Kg", "", 100, 0, 100000, 100, "", 30, L | F | U,
     "Loop gain of the power factor controller."},
    // --- Calib: calibration (factory mode only; never in the store or a settings file) ---
    {9, 1, "Calibration 1", "cal 1", "", 1, 0, 100, N, "", -1, 0, "Factory calibration value."},
    {9, 2, "Calibration 2", "cal 2", "", 1, 557.1, 680.9, N, "", -1, 0,
     "Factory calibration value."},
    {9, 3, "Calibration 3", "cal 3", "", 1, 558.9, 683.1, N, "", -1, 0,
     "Factory calibration value."},
    {9, 4, "Calibration 4", "cal 4", "", 1, 553.5, 676.5, N, "", -1, 0,
     "Factory calibration value."},
    {9, 5, "Calibration 5", "cal 5", "", 1, 556.2, 679.8, N, "", -1, 0,
     "Factory calibration value."},
    {9, 6, "Calibration 6", "cal 6", "", 1, 642.6, 785.4, N, "", -1, 0,
     "Factory calibration value."},
    {9, 7, "Calibration 7", "cal 7", "", 1, 271.8, 332.2, N, "", -1, 0,
     "Factory calibration value."},
    {9, 8, "Calibration 8", "cal 8", "", 1, 202.5, 247.5, N, "", -1, 0,
     "Factory calibration value."},
    {9, 9, "Calibration 9", "cal 9", "", 1, 1184.4, 1447.6, N, "", -1, 0,
     "Factory calibration value."},
    {9, 10, "Calibration 10", "cal 10", "", 1, -A, A, N, "", -1, 0, "Factory calibration value."},
    {9, 11, "Calibration offset 11", "cal 11", "", 1, -400, 400, N, "", -1, 0,
     "Factory calibration offset."},
    {9, 12, "Calibration offset 12", "cal 12", "", 1, -400, 400, N, "", -1, 0,
     "Factory calibration offset."},
    {9, 13, "Calibration offset 13", "cal 13", "", 1, -400, 400, N, "", -1, 0,
     "Factory calibration offset."},
    {9, 14, "Calibration offset 14", "cal 14", "", 1, -400, 400, N, "", -1, 0,
     "Factory calibration offset."},
    {9, 15, "Calibration offset 15", "cal 15", "", 1, -400, 400, N, "", -1, 0,
     "Factory calibration offset."},
    {9, 16, "Calibration offset 16", "cal 16", "", 1, -400, 400, N, "", -1, 0,
     "Factory calibration offset."},
    {9, 17, "Calibration offset 17", "cal 17", "", 1, -400, 400, N, "", -1, 0,
     "Factory calibration offset."},
    {9, 18, "Calibration offset 18", "cal 18", "", 1, -400, 400, N, "", -1, 0,
     "Factory calibration offset."},
    {9, 19, "Calibration offset 19", "cal 19", "", 1, -400, 400, N, "", -1, 0,
     "Factory calibration offset."},
    {9, 20, "Calibration offset 20", "cal 20", "", 1, -400, 400, N, "", -1, 0,
     "Factory calibration offset."},
};

// One group as written in kGroupRows; storeSize can be below unitSize, so cnf keeps 18 of the 19
// parameters the unit answers for and Calib stores none.
struct GroupRow {
    const char* code;
    const char* uploadCode;
    int storeSize;
    // The number of kRows entries this group must have; catalogue() walks exactly this many per
    // group.
    int unitSize;
};

// Index 1..9. The store mirrors groups 1..8; the unit answers for a few more than it keeps.
constexpr GroupRow kGroupRows[ParameterCatalogue::kGroupCount + 1] = {
    {"", "", 0, 0},         {"cnf", "CNF", 18, 19},  {"sys", "SYS", 18, 18}, {"set", "SET", 17, 17},
    {"cnt", "CNT", 11, 12}, {"lim", "LIM", 8, 8},    {"reg", "REG", 12, 12}, {"prt", "PRT", 16, 19},
    {"vpf", "VPF", 9, 9},   {"Calib", "CAL", 0, 20},
};

// Counts how many times the scale divides by ten before it drops below 10: 1 gives 0, 10 gives 1,
// 100 gives 2, 1000 gives 3.
int decimalsOf(int scale) {
    int decimals = 0;
    for (int s = scale; s >= 10; s /= 10)
        ++decimals;
    return decimals;
}

// Parses an options string into OptionLabel pairs in the string's order: "1=Three phase;0=Single
// phase" gives {1, "Three phase"} then {0, "Single phase"}.
QList<OptionLabel> optionLabels(const char* text) {
    QList<OptionLabel> labels;
    const QString all = QString::fromUtf8(text);
    // An empty string yields an empty list, so isOption() is false; splitting it instead would
    // have produced one item.
    if (all.isEmpty())
        return labels;
    for (const QString& item : all.split(QLatin1Char(';'))) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        // The text before the first '=' is the value and all the rest is the label, so a label may
        // itself contain '='.
        labels.append({item.left(eq).toInt(), item.mid(eq + 1)});
    }
    return labels;
}

// The built form of the two tables, shared by every lookup.
struct Catalogue {
    QList<ParameterInfo> all;
    // Index into all for group g parameter p: first[g] + p - 1.
    int first[ParameterCatalogue::kGroupCount + 2] = {};
    QList<GroupInfo> groups; // index 0 unused
};

// Returns the one Catalogue, built by the lambda on the first call; C++ runs the initialization of
// a function-local static once, even with concurrent first calls, and later calls return the same
// object.
const Catalogue& catalogue() {
    static const Catalogue c = [] {
        Catalogue c;
        // First pass: one ParameterInfo per row, in table order, before any group bookkeeping, so
        // the second pass can index c.all.
        for (const Row& row : kRows) {
            ParameterInfo p;
            p.group = row.group;
            p.param = row.param;
            p.name = QString::fromUtf8(row.name);
            p.label = QString::fromUtf8(row.label);
            p.unit = QString::fromUtf8(row.unit);
            p.scale = row.scale;
            // Computed once per row from the scale; displayValue uses it for the digits after the
            // point.
            p.decimals = decimalsOf(row.scale);
            p.min = row.min;
            p.max = row.max;
            p.endsOnly = (row.flags & E) != 0;
            if (row.factory != N)
                p.factory = row.factory;
            p.options = optionLabels(row.options);
            p.fieldNumber = row.field;
            p.readAtLogon = (row.flags & L) != 0;
            p.transferred = (row.flags & F) != 0;
            p.computed = (row.flags & X) != 0;
            p.readOnly = (row.flags & R) != 0;
            p.command = (row.flags & C) != 0;
            // Group 9 is tested first, so calibration rows are Calibration whatever their flags;
            // then S over U; rows with neither get None. Thus cnf 10 (L|S|E|R) is Style and sys 14
            // (L|U|C) is User.
            p.upload = row.group == ParameterCatalogue::kGroupCount ? UploadRole::Calibration
                       : (row.flags & S) != 0                       ? UploadRole::Style
                       : (row.flags & U) != 0                       ? UploadRole::User
                                                                    : UploadRole::None;
            p.description = QString::fromUtf8(row.description);
            c.all.append(p);
        }
        // Sized kGroupCount + 1 so groups[g] is indexed by the group number directly.
        c.groups.resize(ParameterCatalogue::kGroupCount + 1);
        // Advances through c.all in step with the groups; after group g it points at group g+1's
        // first row.
        int index = 0;
        for (int g = 1; g <= ParameterCatalogue::kGroupCount; ++g) {
            const GroupRow& row = kGroupRows[g];
            // Group 1 starts at 0 and group 2 at 19, since cnf answers for 19 parameters, so
            // find(2, 5) returns c.all[19 + 5 - 1], which is sys 5.
            c.first[g] = index;
            GroupInfo& info = c.groups[g];
            info.number = g;
            info.code = QString::fromLatin1(row.code);
            info.uploadCode = QString::fromLatin1(row.uploadCode);
            info.storeSize = row.storeSize;
            info.unitSize = row.unitSize;
            // Walks unitSize rows, not storeSize, so group 9 with storeSize 0 is still indexed and
            // cnf 19 is still reachable.
            for (int p = 1; p <= row.unitSize; ++p, ++index) {
                // The table must list every parameter of the unit, in order: checked once here.
                Q_ASSERT(index < c.all.size() && c.all[index].group == g &&
                         c.all[index].param == p);
                const ParameterInfo& info2 = c.all[index];
                // Both lists are filled in parameter order, the order the whole-unit read and a
                // settings file use.
                if (info2.readAtLogon)
                    info.logonReads.append(p);
                if (info2.transferred)
                    info.transferred.append(p);
            }
        }
        // The end index: with group sizes 19, 18, 17, 12, 8, 12, 19, 9 and 20 it is 134, and the
        // next line asserts that this is every row, so kRows holds nothing beyond the groups.
        c.first[ParameterCatalogue::kGroupCount + 1] = index;
        Q_ASSERT(index == c.all.size());
        return c;
    }();
    return c;
}

} // namespace

// Builds the code from the lower-cased upload code and the number, so group 9 gives "cal 3" rather
// than "Calib 3", a form fromCode accepts back. A group outside 1..9 leaves only a space and the
// number.
QString ParameterInfo::code() const {
    const GroupInfo* g = ParameterCatalogue::group(group);
    return QStringLiteral("%1 %2").arg(g ? g->uploadCode.toLower() : QString()).arg(param);
}

// Linear scan of options in table order; the first match wins, and a value without a label, or a
// parameter without options, gives an empty string.
QString ParameterInfo::optionText(qint32 value) const {
    for (const OptionLabel& o : options)
        if (o.value == value)
            return o.text;
    return {};
}

// Scale 1 prints the integer as it is; otherwise the raw value is divided by the scale and printed
// with decimals digits, so a PF set-point of -850 at scale 1000 becomes "-0.850". A matching
// option label is appended: Sensing phases 1 gives "1 (Three phase)".
QString ParameterInfo::displayValue(qint32 raw) const {
    const QString number =
        scale == 1 ? QString::number(raw) : QString::number(double(raw) / scale, 'f', decimals);
    const QString option = optionText(raw);
    return option.isEmpty() ? number : QStringLiteral("%1 (%2)").arg(number, option);
}

const QList<ParameterInfo>& ParameterCatalogue::all() {
    return catalogue().all;
}

// Checks the group and then the parameter against that group's unitSize before the index
// arithmetic, so any pair the unit does not answer for, including 0 and negatives, gives nullptr
// rather than a neighbouring group's record.
const ParameterInfo* ParameterCatalogue::find(int group, int param) {
    if (group < 1 || group > kGroupCount)
        return nullptr;
    const Catalogue& c = catalogue();
    if (param < 1 || param > c.groups[group].unitSize)
        return nullptr;
    return &c.all[c.first[group] + param - 1];
}

// Falls back to the first record, cnf 1, when find fails, so a release build, where Q_ASSERT does
// nothing, still gets a valid reference.
const ParameterInfo& ParameterCatalogue::at(int group, int param) {
    const ParameterInfo* p = find(group, param);
    Q_ASSERT(p != nullptr);
    return p ? *p : catalogue().all.first();
}

// Indexes groups directly by number; 0 is rejected although groups[0] exists, because that entry
// is an empty placeholder.
const GroupInfo* ParameterCatalogue::group(int number) {
    if (number < 1 || number > kGroupCount)
        return nullptr;
    return &catalogue().groups[number];
}

// An invalid group makes g null and stops the loop at once, giving an empty list; within
// 1..unitSize find never returns null, so the list holds no null pointers.
QList<const ParameterInfo*> ParameterCatalogue::ofGroup(int group) {
    QList<const ParameterInfo*> out;
    const GroupInfo* g = ParameterCatalogue::group(group);
    for (int p = 1; g && p <= g->unitSize; ++p)
        out.append(find(group, p));
    return out;
}

// Keeps ofGroup's number order and matches the role exactly; since each parameter has one role, it
// appears in only one of the four lists for its group.
QList<int> ParameterCatalogue::uploadList(int group, UploadRole role) {
    QList<int> out;
    for (const ParameterInfo* p : ofGroup(group))
        if (p->upload == role)
            out.append(p->param);
    return out;
}

// The negative check matters because -1 marks "no field" in most rows, and without it ofField(-1)
// would return cnf 1. Otherwise a linear search returns the first record with that field number.
const ParameterInfo* ParameterCatalogue::ofField(int fieldNumber) {
    if (fieldNumber < 0)
        return nullptr;
    for (const ParameterInfo& p : all())
        if (p.fieldNumber == fieldNumber)
            return &p;
    return nullptr;
}

const ParameterInfo* ParameterCatalogue::fromCode(const QString& code) {
    // Letters, optional spaces, then a number of one to three digits, with spaces allowed around
    // the whole; "prt 12", "PRT12" and " cal 3 " match, anything else gives nullptr.
    static const QRegularExpression re(QStringLiteral(R"(^\s*([A-Za-z]+)\s*(\d{1,3})\s*$)"));
    const QRegularExpressionMatch m = re.match(code);
    if (!m.hasMatch())
        return nullptr;
    const QString word = m.captured(1);
    // The word may match either the group's code or its upload code, case-insensitively, so
    // "Calib3" and "cal 3" both reach group 9. A number outside 1..unitSize still fits the pattern
    // but find turns it into nullptr, as for "prt 20".
    for (int g = 1; g <= kGroupCount; ++g) {
        const GroupInfo& info = catalogue().groups[g];
        if (word.compare(info.code, Qt::CaseInsensitive) == 0 ||
            word.compare(info.uploadCode, Qt::CaseInsensitive) == 0)
            return find(g, m.captured(2).toInt());
    }
    return nullptr;
}

} // namespace zvr
