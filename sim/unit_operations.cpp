// The unit's operations on its plant: the command registers of the sys group (raise, lower,
// AVR/manual, VAR/PF, voltage matching), the regulator settings the plant follows, and the
// scales of the live records.

#include "sim/unit_model.h"

#include <algorithm>
#include <cmath>

namespace zvr::sim {

namespace {

constexpr int kCnf = 1, kSys = 2, kSet = 3, kCnt = 4, kReg = 6, kVpf = 8;

// sys parameters
constexpr int kControlMode = 5; // 1 manual, 2 AVR
constexpr int kVarPfStatus = 6;
constexpr int kMatchingStatus = 9;
constexpr int kToggleMode = 12;
constexpr int kVarPfSelect = 14;
constexpr int kRaise = 15;
constexpr int kLower = 16;
constexpr int kMatchingSelect = 17;
constexpr int kManual = 1;
constexpr int kAvr = 2;

// One press of Raise or Lower, in the unit's integers.
constexpr qint32 kVoltageStep = 5; // set 2, tenths of a volt
constexpr qint32 kFcrStep = 50;    // set 6, hundredths of a percent
constexpr qint32 kVarStep = 10;    // set 10, tenths of a percent
constexpr double kPfStep = 0.005;  // set 14, along the lead-unity-lag scale
constexpr qint32 kFcrMax = 10000;
constexpr qint32 kVarLimit = 1000;

// Power factors on one line from most leading to most lagging: leading 0.6 at 0.1, unity at
// 0.5, lagging 0.6 at 0.9. More excitation moves towards lagging.
double pfToScale(double pf) {
    if (std::abs(pf) >= 1.0)
        return 0.5;
    return pf < 0 ? std::abs(pf) - 0.5 : 1.5 - pf;
}
double scaleToPf(double s) {
    s = std::clamp(s, 0.1, 0.9);
    return s >= 0.5 ? 1.5 - s : -(s + 0.5);
}

} // namespace

RegulatorSettings UnitModel::regulatorSettings() const {
    const auto v = [this](int group, int param) {
        return static_cast<double>(value(group, param));
    };
    const double sensing = value(kCnf, 11) > 0 ? v(kCnf, 11) : 1200.0;
    RegulatorSettings r;
    r.manual = value(kSys, kControlMode) == kManual;
    r.varPfMode = value(kSys, kVarPfStatus);
    r.voltageMatching = value(kSys, kMatchingStatus) == 1;
    r.voltageSetpoint = v(kSet, 2) / sensing;
    r.lowLimit = v(kSet, 3) / sensing; // set 3 and 4 are held in tenths, like set 2
    r.highLimit = v(kSet, 4) / sensing;
    r.fcrSetpoint = v(kSet, 6) / 10000.0;
    r.varSetpoint = v(kSet, 10) / 1000.0;
    r.pfSetpoint = v(kSet, 14) / 1000.0;
    r.kp = v(kReg, 4) / 100.0;
    r.ki = v(kReg, 5) / 100.0;
    r.kd = v(kReg, 6) / 100.0;
    r.td = v(kReg, 7) / 100.0;
    r.kg = v(kReg, 8) / 100.0;
    r.fcrGain = v(kReg, 10) / 100.0;
    r.varKi = v(kVpf, 6) / 100.0;
    r.varKg = v(kVpf, 7) / 100.0;
    r.pfKi = v(kVpf, 8) / 100.0;
    r.pfKg = v(kVpf, 9) / 100.0;
    r.matchingSeconds = v(kCnt, 8) / 100.0;
    return r;
}

RecordScale UnitModel::recordScale() const {
    RecordScale s;
    s.sensingTenths = value(kCnf, 11) > 0 ? value(kCnf, 11) : 1200;
    s.ptRatio = value(kCnf, 14) / 100.0;
    s.busPtRatio = value(kCnf, 17) / 100.0;
    s.fiftyHertz = value(kCnf, 5) == 1;
    return s;
}

void UnitModel::advance(double seconds) {
    plant_.setRegulator(regulatorSettings());
    plant_.advance(seconds);
}

void UnitModel::settlePlant() {
    plant_.setRegulator(regulatorSettings());
    plant_.settle();
}

// An accepted edit of a command register acts on the regulator; the registers that are pulses
// read back as 0 afterwards.
void UnitModel::operate(int group, int param, qint64 v) {
    if (group != kSys)
        return;
    switch (param) {
    case kToggleMode:
        if (v == 1) {
            if (value(kSys, kControlMode) == kManual) {
                setValue(kSys, kControlMode, kAvr);
            } else {
                // Bumpless: manual starts from the field current the AVR was giving.
                const double fraction = plant_.fieldCurrentFraction();
                setValue(kSet, 6,
                         static_cast<qint32>(
                             std::clamp<long long>(std::llround(fraction * kFcrMax), 0, kFcrMax)));
                setValue(kSys, kControlMode, kManual);
            }
        }
        setValue(kSys, kToggleMode, 0);
        break;
    case kVarPfSelect:
        setValue(kSys, kVarPfStatus, static_cast<qint32>(v));
        break;
    case kMatchingSelect:
        setValue(kSys, kMatchingStatus, static_cast<qint32>(v));
        break;
    case kRaise:
    case kLower:
        if (v == 1)
            raiseOrLower(param == kRaise ? 1 : -1);
        setValue(kSys, param, 0);
        break;
    default:
        break;
    }
    plant_.setRegulator(regulatorSettings());
}

// Moves the set-point that governs now: manual, VAR, PF or the AVR voltage.
void UnitModel::raiseOrLower(int direction) {
    if (value(kSys, kControlMode) == kManual) {
        setValue(kSet, 6, std::clamp(value(kSet, 6) + direction * kFcrStep, 0, kFcrMax));
        return;
    }
    switch (value(kSys, kVarPfStatus)) {
    case 2:
        setValue(kSet, 10,
                 std::clamp(value(kSet, 10) + direction * kVarStep, -kVarLimit, kVarLimit));
        return;
    case 1: {
        const double pf = scaleToPf(pfToScale(value(kSet, 14) / 1000.0) + direction * kPfStep);
        setValue(kSet, 14, static_cast<qint32>(std::llround(pf * 1000.0)));
        return;
    }
    default: {
        qint32 low = value(kSet, 3);
        qint32 high = value(kSet, 4);
        if (low > high)
            std::swap(low, high);
        setValue(kSet, 2, std::clamp(value(kSet, 2) + direction * kVoltageStep, low, high));
        return;
    }
    }
}

} // namespace zvr::sim
