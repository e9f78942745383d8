// Identification from recorded steps: the records come from the simulated unit's own generator
// model and record scaling (with its measurement noise), sampled as the fast capture takes them,
// so the fit meets the same quantised, noisy answers the Analysis screen collects.

#include "pid/pid_gains.h"
#include "pid/step_identification.h"
#include "sim/generator_plant.h"
#include "sim/live_records.h"

#include "test_registry.h"

#include <QTest>

#include <cmath>

using namespace zvr;

Q_DECLARE_METATYPE(zvr::FieldType)
Q_DECLARE_METATYPE(zvr::IdentifyRefusal)
Q_DECLARE_METATYPE(zvr::StepLoop)

namespace {

constexpr double kVolts = 120.0; // sensing voltage: 1 per unit

struct Capture {
    double tdo = 5.0;
    double texc = 0.8;
    FieldType field = FieldType::Main;
    UnitAvrGains unit;
    double from = 1.0; // set-point before and after the step, per unit
    double to = 1.02;
    double period = 0.2;  // s between records
    double length = 15.0; // s of records after the step
    double noise = sim::LiveRecords::kDefaultNoise;
    bool output = true;  // the regulator output is in the records
    bool rounded = true; // Vrms in the meter's counts; false: the plant's own voltage
};

// Two seconds of steady records, the step between two records, then `length` seconds more.
// Vrms as the unit scales it (tenths of a volt), the regulator output as its duty in 0.1 %.
StepTestRecord recorded(const Capture& c) {
    sim::GeneratorPlant plant;
    sim::PlantConfig config;
    config.tdo = c.tdo;
    config.texc = c.texc;
    config.field = c.field == FieldType::Main ? sim::FieldType::Main : sim::FieldType::Exciter;
    plant.setConfig(config);
    sim::RegulatorSettings reg;
    reg.kp = c.unit.gains.kp;
    reg.ki = c.unit.gains.ki;
    reg.kd = c.unit.gains.kd;
    reg.kg = c.unit.gains.kg;
    reg.td = c.unit.td;
    reg.voltageSetpoint = c.from;
    plant.setRegulator(reg);
    plant.settle();
    sim::LiveRecords records;
    records.setNoise(c.noise);
    const sim::RecordScale scale;

    StepTestRecord r;
    r.stepTime = 2.0 + c.period / 3;
    double now = 0.0;
    bool stepped = false;
    for (int k = 0; k * c.period <= 2.0 + c.length; ++k) {
        const double t = k * c.period;
        if (!stepped && t > r.stepTime) {
            plant.advance(r.stepTime - now);
            now = r.stepTime;
            reg.voltageSetpoint = c.to;
            plant.setRegulator(reg);
            stepped = true;
        }
        plant.advance(t - now);
        now = t;
        const QStringList raw = records.step(plant.readings(), scale);
        const double sp = (stepped ? c.to : c.from) * kVolts;
        const double duty = std::round(plant.readings().duty * 10.0) / 10.0;
        const double vrms =
            c.rounded ? raw[1].toDouble() / 10.0 : plant.readings().voltage * kVolts;
        r.samples.push_back({t, vrms, sp, c.output ? duty : NAN});
    }
    return r;
}

UnitAvrGains gainsFor(double tdo, FieldType field, double texc = 0.0) {
    const PidDesign d = DesignPidGains(tdo, texc, field);
    return {{d.shown.kp, d.shown.ki, d.shown.kd, d.kg}, 0.0};
}

} // namespace

class StepIdentificationTest : public QObject {
    Q_OBJECT
private slots:
    void identifiesTheMachine_data();
    void identifiesTheMachine();
    void refusals_data();
    void refusals();
    void derivativeFilterInTheModel_data();
    void derivativeFilterInTheModel();
};

void StepIdentificationTest::identifiesTheMachine_data() {
    QTest::addColumn<double>("tdo");
    QTest::addColumn<double>("texc");
    QTest::addColumn<FieldType>("field");
    QTest::addColumn<double>("step");
    QTest::addColumn<double>("tolerance");
    QTest::addColumn<double>("designedFor");
    QTest::addColumn<double>("noise");
    const double noise = sim::LiveRecords::kDefaultNoise;
    // Main field: the gains of an old data sheet's T'do on the machine actually there.
    QTest::newRow("main 2.5") << 2.5 << 0.0 << FieldType::Main << 0.02 << 0.05 << 1.5 << noise;
    QTest::newRow("main 5") << 5.0 << 0.0 << FieldType::Main << 0.02 << 0.05 << 5.0 << noise;
    QTest::newRow("main 9") << 9.0 << 0.0 << FieldType::Main << 0.02 << 0.05 << 5.0 << noise;
    QTest::newRow("main 9, step down")
        << 9.0 << 0.0 << FieldType::Main << -0.02 << 0.05 << 5.0 << noise;
    QTest::newRow("exciter 5, 0.8")
        << 5.0 << 0.8 << FieldType::Exciter << 0.02 << 0.15 << 0.0 << noise;
    // Noisy readings: a 2 % step is still a usable one, only less precise; its range says so.
    QTest::newRow("main 7, noise 0.1 %")
        << 7.0 << 0.0 << FieldType::Main << 0.02 << 0.10 << 3.0 << 0.001;
    QTest::newRow("main 7, noise 0.2 %")
        << 7.0 << 0.0 << FieldType::Main << 0.02 << 0.25 << 3.0 << 0.002;
}

void StepIdentificationTest::identifiesTheMachine() {
    QFETCH(double, tdo);
    QFETCH(double, texc);
    QFETCH(FieldType, field);
    QFETCH(double, step);
    QFETCH(double, tolerance);
    QFETCH(double, designedFor);
    QFETCH(double, noise);
    Capture c;
    c.noise = noise;
    c.tdo = tdo;
    c.texc = texc;
    c.field = field;
    c.to = c.from + step;
    // Exciter field: moderate PID gains with the unit's derivative filter, so that a 2 % step
    // keeps the output off its limits.
    c.unit = field == FieldType::Main ? gainsFor(designedFor, field)
                                      : UnitAvrGains{{20.0, 10.0, 5.0, 1.0}, 0.1};
    c.length = field == FieldType::Main ? 12.0 : 25.0;
    const StepTestRecord record = recorded(c);

    const StepIdentification id = IdentifyFromStep(record, c.unit, field);
    QVERIFY2(id.ok(), qPrintable(id.message));
    qInfo("T'do %.3f (%.3f..%.3f) true %.2f; Texc %.3f (%.3f..%.3f) true %.2f; residual %.2f %%",
          id.tdo.value, id.tdo.low, id.tdo.high, tdo, id.texc.value, id.texc.low, id.texc.high,
          texc, id.residualPercent);
    QVERIFY(std::abs(id.tdo.value - tdo) <= tolerance * tdo);
    QVERIFY(id.tdo.low <= tdo && tdo <= id.tdo.high);
    QVERIFY(id.tdo.low < id.tdo.value && id.tdo.value < id.tdo.high);
    if (field == FieldType::Exciter) {
        QVERIFY(std::abs(id.texc.value - texc) <= 0.3 * texc);
        QVERIFY(id.texc.low <= texc && texc <= id.texc.high);
    }
    // The fitted step is the set-point change, and the model ends where the records do.
    QVERIFY(std::abs(id.change - step * kVolts) < (0.05 + 25 * noise) * std::abs(step) * kVolts);
    // The residual is the records' own scatter: about a count of the meter, or the noise.
    QVERIFY(id.residualPercent <
            2.0 * std::hypot(0.05, noise * kVolts) / (std::abs(step) * kVolts) * 100.0);
    QCOMPARE(id.model.size(), size_t(std::lround(c.length / c.period)) + 1);
    QVERIFY(std::abs(id.model.back().y() - (c.to * kVolts)) < 0.1);
    QVERIFY(IdentificationText(id).startsWith(QStringLiteral("T'do ")));
}

void StepIdentificationTest::refusals_data() {
    QTest::addColumn<double>("tdo");
    QTest::addColumn<double>("to");
    QTest::addColumn<double>("period");
    QTest::addColumn<double>("length");
    QTest::addColumn<double>("kp");
    QTest::addColumn<double>("ki");
    QTest::addColumn<IdentifyRefusal>("refusal");
    QTest::addColumn<QString>("says");
    QTest::addColumn<double>("noise");
    QTest::addColumn<StepLoop>("loop");
    const double noise = sim::LiveRecords::kDefaultNoise;
    const StepLoop avr = StepLoop::Voltage;
    // One record a second sees a T'do 2.5 s machine's answer twice while it moves.
    QTest::newRow("too few") << 2.5 << 1.02 << 1.0 << 12.0 << 34.56 << 65.74
                             << IdentifyRefusal::TooFewSamples << QStringLiteral("too few samples")
                             << noise << avr;
    QTest::newRow("records stop too soon")
        << 5.0 << 1.02 << 0.2 << 1.0 << 34.56 << 65.74 << IdentifyRefusal::TooFewSamples
        << QStringLiteral("too few samples") << noise << avr;
    // Soft gains on a slow machine: still swinging when the records end.
    QTest::newRow("not settled") << 9.0 << 1.02 << 0.2 << 5.0 << 5.0 << 10.0
                                 << IdentifyRefusal::NotSettled << QStringLiteral("had not settled")
                                 << noise << avr;
    // 15 % down: the output sits at zero until the voltage has come most of the way.
    QTest::newRow("saturated") << 9.0 << 0.85 << 0.2 << 15.0 << 34.56 << 65.74
                               << IdentifyRefusal::Saturated << QStringLiteral("hit its limit")
                               << noise << avr;
    // The step record itself carries no output: the fit is what gives the limit away.
    QTest::newRow("saturated, no output recorded")
        << 9.0 << 0.85 << 0.2 << 15.0 << 34.56 << 65.74 << IdentifyRefusal::NoFit
        << QStringLiteral("The output may have been at its limit") << noise << avr;
    QTest::newRow("no step") << 5.0 << 1.0 << 0.2 << 12.0 << 34.56 << 65.74
                             << IdentifyRefusal::NoStep
                             << QStringLiteral("no completed set-point step") << noise << avr;
    // A field current step recorded as the voltage tab records it: not the voltage loop's.
    QTest::newRow("another loop's step")
        << 5.0 << 1.02 << 0.2 << 12.0 << 34.56 << 65.74 << IdentifyRefusal::OtherLoop
        << QStringLiteral("the field current (FCR) loop's") << noise << StepLoop::FieldCurrent;
    // Readings scattering by 1 % of 120 V beside a 2 % step: the step is lost in it, and the
    // advice is a larger step or more records, never a smaller one.
    QTest::newRow("lost in the noise")
        << 5.0 << 1.02 << 0.2 << 12.0 << 34.56 << 65.74 << IdentifyRefusal::TooNoisy
        << QStringLiteral("Step again with a larger step, or record more") << 0.01 << avr;
}

void StepIdentificationTest::refusals() {
    QFETCH(double, tdo);
    QFETCH(double, to);
    QFETCH(double, period);
    QFETCH(double, length);
    QFETCH(double, kp);
    QFETCH(double, ki);
    QFETCH(IdentifyRefusal, refusal);
    QFETCH(QString, says);
    QFETCH(double, noise);
    QFETCH(StepLoop, loop);
    Capture c;
    c.noise = noise;
    c.tdo = tdo;
    c.to = to;
    c.period = period;
    c.length = length;
    c.unit = gainsFor(5.0, FieldType::Main);
    c.output = !QByteArray(QTest::currentDataTag()).contains("no output");
    c.unit.gains.kp = kp;
    c.unit.gains.ki = ki;
    StepTestRecord record = recorded(c);
    record.loop = loop;
    const StepIdentification id = IdentifyFromStep(record, c.unit, FieldType::Main);
    QCOMPARE(id.refusal, refusal);
    QVERIFY2(id.message.contains(says), qPrintable(id.message));
    QCOMPARE(IdentificationText(id), id.message);
    QVERIFY(id.model.empty());
}

// The model must carry the unit's derivative filter: TD where it is set, and the unit's own
// sampling where it is not (the factory gains: KD 1, TD 0). On the plant's own voltage, unrounded,
// only the filtered loop reproduces the record, and the machine is found from it.
void StepIdentificationTest::derivativeFilterInTheModel_data() {
    QTest::addColumn<FieldType>("field");
    QTest::addColumn<double>("texc");
    QTest::addColumn<double>("kp");
    QTest::addColumn<double>("ki");
    QTest::addColumn<double>("kd");
    QTest::addColumn<double>("td");
    QTest::newRow("exciter, TD 0.1") << FieldType::Exciter << 0.8 << 20.0 << 10.0 << 5.0 << 0.1;
    QTest::newRow("main, factory gains, TD 0")
        << FieldType::Main << 0.0 << 30.0 << 60.0 << 1.0 << 0.0;
}

void StepIdentificationTest::derivativeFilterInTheModel() {
    QFETCH(FieldType, field);
    QFETCH(double, texc);
    QFETCH(double, kp);
    QFETCH(double, ki);
    QFETCH(double, kd);
    QFETCH(double, td);
    const PidPlant plant{5.0, texc, field};
    const UnitAvrGains unit{{kp, ki, kd, 1.0}, td};
    const ClosedLoop filtered = UnitClosedLoop(plant, unit);
    const ClosedLoop plain = ClosedLoopOf(plant, unit.gains);
    QCOMPARE(Degree(filtered.characteristic), Degree(plain.characteristic) + 1);
    // Without a derivative gain there is nothing to filter.
    const PidLoopGains noDerivative{kp, ki, 0.0, 1.0};
    QCOMPARE(UnitClosedLoop(plant, {noDerivative, td}).characteristic,
             ClosedLoopOf(plant, noDerivative).characteristic);

    Capture c;
    c.field = field;
    c.texc = texc;
    c.unit = unit;
    c.noise = 0;
    c.rounded = false;
    c.period = 0.08;
    c.length = 25.0;
    const StepTestRecord record = recorded(c);
    std::vector<double> times;
    for (const StepTestSample& s : record.samples)
        if (s.time >= record.stepTime)
            times.push_back(s.time - record.stepTime);
    const std::vector<double> a = UnitStepAt(filtered, times);
    const std::vector<double> b = UnitStepAt(plain, times);
    QCOMPARE(a.size(), times.size());
    double worstFiltered = 0, worstPlain = 0;
    size_t i = 0;
    for (const StepTestSample& s : record.samples) {
        if (s.time < record.stepTime)
            continue;
        const double y = (s.value - c.from * kVolts) / ((c.to - c.from) * kVolts);
        worstFiltered = std::max(worstFiltered, std::abs(y - a[i]));
        worstPlain = std::max(worstPlain, std::abs(y - b[i]));
        ++i;
    }
    QVERIFY2(worstFiltered < 0.005, qPrintable(QString::number(worstFiltered)));
    QVERIFY2(worstPlain > 2 * worstFiltered, qPrintable(QString::number(worstPlain)));

    const StepIdentification id = IdentifyFromStep(record, unit, field);
    QVERIFY2(id.ok(), qPrintable(id.message));
    QVERIFY2(std::abs(id.tdo.value - 5.0) <= 0.01 * 5.0, qPrintable(IdentificationText(id)));
}

ZVR_REGISTER_TEST(StepIdentificationTest)
#include "step_identification_test.moc"
