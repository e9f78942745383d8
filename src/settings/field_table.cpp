#include "settings/field_table.h"

#include "settings/settings_store.h"

namespace zvr {

namespace {

struct Row {
    int fieldNumber;
    int screen;
    int index;
    int group;
    int param;
    int scale;
    const char* name;
    const char* label;
};

constexpr int kSystemConfiguration = 0;
constexpr int kSettingAdjustments = 1;
constexpr int kControlGains = 2;
constexpr int kProtection = 4;

// Numbers missing here (5, 16-20, 34-40) belong to no field.
constexpr Row kRows[] = {
    {0, kSystemConfiguration, 0, GroupCnf, 14, 100, "Generator PT Ratio", "Generator PT Ratio"},
    {1, kSystemConfiguration, 1, GroupCnf, 15, 1, "Generator CT Ratio", "Generator CT Ratio"},
    {2, kSystemConfiguration, 2, GroupCnf, 17, 100, "Bus PT Ratio", "Bus PT Ratio"},
    {3, kSystemConfiguration, 3, GroupCnf, 11, 10, "Regulator Sensing Voltage (V)",
     "Regulator Sensing Voltage (V)"},
    // Shown from cnf 10 but read-only: an entry in it stores nothing.
    {4, kSystemConfiguration, 4, 0, 0, 1, "Regulator Sensing Current (A)",
     "Regulator Sensing Current (A)"},
    {6, kSettingAdjustments, 0, GroupSet, 2, 10, "AVR Setpoint (V)", "AVR Setpoint (V)"},
    {7, kSettingAdjustments, 1, GroupSet, 6, 100, "Manual Setpoint (%)", "Setpoint (%)"},
    {8, kSettingAdjustments, 2, GroupSet, 10, 10, "VAR Setpoint (% of rated)",
     "VAR Setpoint (% of rated)"},
    {9, kSettingAdjustments, 3, GroupSet, 14, 1000, "PF Setpoint", "PF Setpoint"},
    {10, kSettingAdjustments, 4, GroupReg, 12, 100, "Fine Voltage Adjustment band (%)",
     "Band Setting (%)"},
    {11, kSettingAdjustments, 5, GroupCnt, 10, 100, "Droop setpoint (%)", "Setpoint (%)"},
    {12, kSettingAdjustments, 6, GroupCnt, 3, 100, "Gen Soft Start Time (sec)",
     "Gen Soft Start Time (sec)"},
    {13, kSettingAdjustments, 7, GroupCnt, 8, 100, "Voltage Matching speed (sec)", "Speed (sec)"},
    {14, kSettingAdjustments, 8, GroupCnt, 4, 100, "Underfrequency corner frequency (Hz)",
     "Corner Frequency (Hz)"},
    {15, kSettingAdjustments, 9, GroupCnt, 5, 100, "Underfrequency slope (Volts/Hz)",
     "Slope (Volts/Hz)"},
    {21, kControlGains, 0, GroupReg, 11, 100, "Stability Range", "Stability Range"},
    {22, kControlGains, 1, GroupReg, 4, 100, "Proportional Gain KP", "Proportional Gain KP"},
    {23, kControlGains, 2, GroupReg, 5, 100, "Integral Gain KI (AVR)", "Integral Gain KI"},
    {24, kControlGains, 3, GroupReg, 6, 100, "Derivative Gain KD", "KD <= Derivative Gain => TD"},
    {25, kControlGains, 4, GroupReg, 8, 100, "AVR Loop Gain Kg", "AVR Loop Gain"},
    {26, kControlGains, 5, GroupReg, 10, 100, "FCR Loop Gain Kg", "AVR Loop Gain"},
    {27, kControlGains, 6, GroupVpf, 8, 100, "PF Integral Gain KI", "PF Integral Gain KI"},
    {28, kControlGains, 7, GroupVpf, 6, 100, "VAR Integral Gain KI", "VAR Integral Gain KI"},
    {29, kControlGains, 8, GroupVpf, 7, 100, "VAR Loop Gain Kg", " VAR <= Loop Gain Kg =>PF"},
    {30, kControlGains, 9, GroupVpf, 9, 100, "PF Loop Gain Kg", " VAR <= Loop Gain Kg =>PF"},
    {31, kControlGains, 10, GroupLim, 5, 100, "OEL Integral Gain KI", "Integral Gain KI"},
    {32, kControlGains, 11, GroupLim, 6, 100, "OEL Loop Gain Kg", "Loop Gain Kg"},
    {33, kControlGains, 12, GroupReg, 7, 100, "Derivative time constant TD",
     "KD <= Derivative Gain => TD"},
    {41, kProtection, 11, GroupLim, 2, 100, "OEL current level", "Current Level (A)"},
    {42, kProtection, 12, GroupPrt, 6, 1, "OEL alarm time delay", "Alarm Time Delay (sec)"},
    {43, kProtection, 13, GroupPrt, 13, 1, "field overvoltage level", "Voltage Level (Vdc)"},
    {44, kProtection, 14, GroupPrt, 12, 1, "generator overvoltage level", "Voltage Level (%)"},
    {45, kProtection, 15, GroupPrt, 16, 10, "loss of sensing time delay", "Time Delay (sec)"},
};

QList<FieldInfo> buildTable() {
    QList<FieldInfo> table(kFieldNumberCount);
    for (int n = 0; n < kFieldNumberCount; ++n)
        table[n].fieldNumber = n;
    for (const Row& row : kRows) {
        FieldInfo& f = table[row.fieldNumber];
        f.screen = row.screen;
        f.index = row.index;
        f.group = row.group;
        f.param = row.param;
        f.scale = row.scale;
        f.name = QString::fromLatin1(row.name);
        f.label = QString::fromLatin1(row.label);
    }
    return table;
}

} // namespace

double FieldBound::resolve(const SettingsStore& store) const {
    return group == 0 ? number : double(store.value(group, param));
}

const QList<FieldInfo>& fieldTable() {
    static const QList<FieldInfo> table = buildTable();
    return table;
}

const FieldInfo* fieldInfo(int fieldNumber) {
    if (fieldNumber < 0 || fieldNumber >= kFieldNumberCount)
        return nullptr;
    return &fieldTable()[fieldNumber];
}

const FieldInfo* fieldOnScreen(int screen, int index) {
    const int offset = fieldNumberOffset(screen);
    if (offset < 0)
        return nullptr;
    const FieldInfo* f = fieldInfo(offset + index);
    // The offsets overlap (30 is both Control gains field 9 and the protection base), so the
    // entry must really belong to this screen.
    if (f == nullptr || f->screen != screen || f->index != index)
        return nullptr;
    return f;
}

int fieldNumberOffset(int screen) {
    switch (screen) {
    case kSystemConfiguration:
        return 0;
    case kSettingAdjustments:
        return 6;
    case kControlGains:
        return 21;
    case kProtection:
        return 30;
    default:
        return -1;
    }
}

bool StoreFieldValue(SettingsStore& store, int fieldNumber, double value) {
    const FieldInfo* f = fieldInfo(fieldNumber);
    if (f == nullptr || !f->isStored())
        return false;
    if (!store.setRounded(f->group, f->param, value * f->scale))
        return false;
    if (fieldNumber == 6 || fieldNumber == 10)
        store.RecomputeSetpointBand();
    return true;
}

} // namespace zvr
