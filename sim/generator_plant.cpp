#include "sim/generator_plant.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zvr::sim {

namespace {

// Armature reaction: the field current a loaded machine needs beyond its no-load value. Taken
// from the load at bus voltage so that it never changes the loop the gains are designed for.
constexpr double kReactionP = 0.3;
constexpr double kReactionQ = 0.4;
// FCR: feed-forward of the wanted field current plus this much proportional action per unit
// of loop gain (reg 10 = 100.00 gives 5).
constexpr double kFcrGainScale = 0.05;
// VAR and PF loops: per unit of set-point trim per second, per unit of reactive error, at gains
// of 1; with the default load the VAR loop settles in a few seconds.
constexpr double kVarRate = 0.025;
constexpr double kMinMatchingSeconds = 0.05;

} // namespace

void GeneratorPlant::setConfig(const PlantConfig& config) {
    config_ = config;
    config_.tdo = std::max(config_.tdo, 0.01);
    config_.texc = std::max(config_.texc, 0.001);
}

void GeneratorPlant::setRegulator(const RegulatorSettings& settings) {
    reg_ = settings;
}

double GeneratorPlant::loadOffset() const {
    return kReactionP * config_.loadP + kReactionQ * config_.loadQ;
}

double GeneratorPlant::reactivePower(double v) const {
    return config_.loadQ + config_.varPerVolt * (v - config_.busPu);
}

double GeneratorPlant::fieldCurrent() const {
    // Main field: the generator's field current follows its flux. Exciter: the exciter's field
    // current, whose own lag is small beside Texc, so it tracks the exciter output.
    if (config_.field == FieldType::Exciter)
        return exciter_;
    return std::max(0.0, v_ + loadOffset());
}

double GeneratorPlant::reactiveTarget() const {
    if (reg_.varPfMode == 2)
        return reg_.varSetpoint;
    const double pf = std::clamp(std::abs(reg_.pfSetpoint), 0.01, 1.0);
    const double q = config_.loadP * std::tan(std::acos(pf));
    return reg_.pfSetpoint < 0 && pf < 1.0 ? -q : q;
}

double GeneratorPlant::voltageTarget() const {
    double target = reg_.voltageSetpoint + trim_;
    if (reg_.lowLimit < reg_.highLimit)
        target = std::clamp(target, reg_.lowLimit, reg_.highLimit);
    return target;
}

void GeneratorPlant::settle() {
    trim_ = 0.0;
    const double offset = loadOffset();
    if (reg_.manual) {
        const double wanted = reg_.fcrSetpoint * kFullOutput;
        v_ = std::max(0.0, wanted - offset);
    } else {
        v_ = voltageTarget();
    }
    output_ = std::clamp(v_ + offset, 0.0, kFullOutput);
    exciter_ = output_;
    const double gain = reg_.kg * reg_.ki;
    integral_ = gain > 0 ? output_ / gain : 0.0;
    filter_ = 0.0;
    wasManual_ = reg_.manual;
    residue_ = 0.0;
}

void GeneratorPlant::advance(double seconds) {
    if (!(seconds > 0))
        return;
    const double total = std::min(seconds, kMaxCatchUp) + residue_;
    const long long steps = static_cast<long long>(total / kStep);
    residue_ = total - static_cast<double>(steps) * kStep;
    for (long long i = 0; i < steps; ++i)
        step(kStep);
}

void GeneratorPlant::step(double dt) {
    const bool avr = !reg_.manual;
    const bool varPf = avr && (reg_.varPfMode == 1 || reg_.varPfMode == 2);
    const bool matching = avr && !varPf && reg_.voltageMatching;

    // The outer loops move the AVR set-point, never the set-point setting itself.
    if (varPf) {
        const double ki = reg_.varPfMode == 2 ? reg_.varKi * reg_.varKg : reg_.pfKi * reg_.pfKg;
        trim_ += kVarRate * ki * (reactiveTarget() - reactivePower(v_)) * dt;
    } else if (matching) {
        const double wanted = config_.busPu - reg_.voltageSetpoint;
        trim_ += (wanted - trim_) * dt / std::max(reg_.matchingSeconds, kMinMatchingSeconds);
    } else {
        trim_ = 0.0;
    }
    if (reg_.lowLimit < reg_.highLimit) // no wind-up beyond the band
        trim_ = std::clamp(trim_, reg_.lowLimit - reg_.voltageSetpoint,
                           reg_.highLimit - reg_.voltageSetpoint);

    double u;
    if (avr) {
        const double error = voltageTarget() - v_;
        const double tf = std::max(reg_.td, kMinDerivativeFilter);
        if (wasManual_) {
            // Bumpless return to AVR: the integrator takes over the present output.
            const double gain = reg_.kg * reg_.ki;
            integral_ = gain > 0 ? (output_ - reg_.kg * reg_.kp * error) / gain : 0.0;
            filter_ = error;
        }
        const double derivative = reg_.kd * (error - filter_) / tf;
        u = reg_.kg * (reg_.kp * error + reg_.ki * integral_ + derivative);
        const bool high = u >= kFullOutput && error > 0;
        const bool low = u <= 0.0 && error < 0;
        if (!high && !low)
            integral_ += error * dt;
        filter_ += (error - filter_) * dt / tf;
    } else {
        const double wanted = reg_.fcrSetpoint * kFullOutput;
        u = wanted + reg_.fcrGain * kFcrGainScale * (wanted - fieldCurrent());
    }
    wasManual_ = !avr;
    output_ = std::clamp(u, 0.0, kFullOutput);

    double field = output_;
    if (config_.field == FieldType::Exciter) {
        exciter_ += (output_ - exciter_) * dt / config_.texc;
        field = exciter_;
    }
    v_ += (field - v_ - loadOffset()) * dt / config_.tdo;
    v_ = std::max(v_, 0.0);
}

double GeneratorPlant::fieldCurrentFraction() const {
    return fieldCurrent() / kFullOutput;
}

PlantReadings GeneratorPlant::readings() const {
    PlantReadings r;
    r.voltage = v_;
    r.bus = config_.busPu;
    r.p = v_ > 0.0 ? config_.loadP : 0.0;
    r.q = v_ > 0.0 ? reactivePower(v_) : 0.0;
    r.s = std::hypot(r.p, r.q);
    r.pf = r.s > 1e-9 ? std::copysign(r.p / r.s, r.q) : 1.0;
    if (r.q == 0.0)
        r.pf = r.s > 1e-9 ? r.p / r.s : 1.0;
    r.current = v_ > 1e-3 ? r.s / v_ : 0.0;
    r.fieldVoltage = output_;
    r.fieldCurrent = fieldCurrent();
    r.duty = output_ / kFullOutput * 100.0;
    r.angle = std::atan2(r.q, r.p) * 180.0 / std::numbers::pi;
    r.manual = reg_.manual;
    r.varPfActive = !reg_.manual && (reg_.varPfMode == 1 || reg_.varPfMode == 2);
    return r;
}

} // namespace zvr::sim
