#pragma once

namespace zvr::sim {

// The machine the regulator drives. Main: the unit feeds the generator field directly, plant
// 1/(1 + s T'do). Exciter: it feeds an exciter's field, plant 1/((1 + s T'do)(1 + s Texc)).
enum class FieldType { Main, Exciter };

struct PlantConfig {
    double tdo = 5.0;  // s, generator open-circuit field time constant
    double texc = 0.8; // s, exciter time constant (exciter field only)
    FieldType field = FieldType::Main;
    double busPu = 1.0;       // bus voltage, per unit of the sensing voltage
    double loadP = 0.8;       // real power, per unit of the rated apparent power
    double loadQ = 0.6;       // reactive power at bus voltage, per unit
    double varPerVolt = 10.0; // extra reactive power per unit of voltage above the bus
};

// What the regulator is told by its settings, in per unit and plain numbers. The unit model
// fills it from its memory; the plant reads it on every step, so an edit acts at once.
struct RegulatorSettings {
    bool manual = false;          // field current regulation (FCR) instead of AVR
    int varPfMode = 0;            // 2 VAR, 1 PF, other off
    bool voltageMatching = false; // follow the bus voltage
    double voltageSetpoint = 1.0; // AVR set-point, per unit of the sensing voltage
    double lowLimit = 0.85;       // the band the set-point and its trims stay in
    double highLimit = 1.15;
    double fcrSetpoint = 0.2; // field current, fraction of the regulator's full output
    double varSetpoint = 0.5; // reactive power, per unit of rated
    double pfSetpoint = 1.0;  // + lagging, - leading, +-1 unity
    double kp = 30, ki = 60, kd = 1, td = 0, kg = 1; // AVR PID and its loop gain
    double fcrGain = 100;                            // FCR loop gain
    double varKi = 1, varKg = 1, pfKi = 1, pfKg = 1; // VAR and PF integral loops
    double matchingSeconds = 1.0;                    // voltage matching time constant
};

struct PlantReadings {
    double voltage = 0;      // generator voltage, per unit of the sensing voltage
    double bus = 0;          // bus voltage, per unit
    double p = 0, q = 0;     // real and reactive power, per unit of rated (q > 0 exported)
    double s = 0;            // apparent power
    double pf = 1;           // signed: + lagging (q >= 0), - leading
    double current = 0;      // per unit of rated
    double fieldVoltage = 0; // regulator output voltage, per unit of the no-load field voltage
    double fieldCurrent = 0; // per unit of the no-load field current
    double duty = 0;         // regulator output (PWM duty), 0..100 %
    double angle = 0;        // power factor angle in degrees, + lagging
    bool manual = false;
    bool varPfActive = false;
};

// The generator with its field (and exciter) under the unit's AVR PID, FCR, VAR and PF loops.
// Pure logic: time moves only through advance(). The AVR loop is exactly the one the PID design
// aid places poles for (gain 1 from field voltage to terminal voltage, per unit, error in per
// unit), except that the regulator output cannot leave 0..full output.
class GeneratorPlant {
public:
    static constexpr double kStep = 0.001;      // s, fixed integration step
    static constexpr double kMaxCatchUp = 60.0; // s: after a longer gap the state has settled
    static constexpr double kFullOutput = 5.0;  // per unit field voltage at 100 % duty
    static constexpr double kMinDerivativeFilter = 0.02; // s, the unit's own sampling filter

    void setConfig(const PlantConfig& config);
    const PlantConfig& config() const { return config_; }
    void setRegulator(const RegulatorSettings& settings);
    const RegulatorSettings& regulator() const { return reg_; }

    // Jumps to the steady state of the present settings.
    void settle();
    // Integrates in fixed steps; a gap longer than kMaxCatchUp is integrated for kMaxCatchUp.
    void advance(double seconds);

    PlantReadings readings() const;
    // Field current as the FCR set-point expresses it (fraction of full output).
    double fieldCurrentFraction() const;

private:
    void step(double dt);
    double loadOffset() const;
    double reactivePower(double v) const;
    double fieldCurrent() const;
    double voltageTarget() const; // AVR set-point plus the VAR/PF or matching trim, in its band
    double reactiveTarget() const;

    PlantConfig config_;
    RegulatorSettings reg_;
    double v_ = 1.0;        // terminal voltage (flux), per unit
    double exciter_ = 1.0;  // exciter output = generator field voltage (exciter field only)
    double output_ = 1.0;   // regulator output after its limits
    double integral_ = 0.0; // AVR integrator, per unit x s
    double filter_ = 0.0;   // derivative filter state, follows the error
    double trim_ = 0.0;     // VAR/PF or matching correction of the AVR set-point
    bool wasManual_ = false;
    double residue_ = 0.0; // part of a step not yet integrated
};

} // namespace zvr::sim
