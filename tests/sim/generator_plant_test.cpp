// The generator and exciter behind the simulated unit, moved in simulated time only.

#include "pid/step_figures.h"
#include "sim/generator_plant.h"

#include "test_registry.h"

#include <QTest>

#include <cmath>
#include <complex>

using namespace zvr::sim;

namespace {

// The AVR gains the design aid gives a main field of time constant tdo, and the closed-loop
// poles it places: PI on 1/(1 + s T), poles p +- jq.
struct MainDesign {
    double kp, ki;
    std::complex<double> pole;
};
MainDesign mainFieldDesign(double tdo) {
    const double a = tdo / 8 + 0.5;
    const double p = -4 / a;
    const double q = p / 5;
    return {-2 * p * tdo - 1, tdo * (p * p + q * q), {p, q}};
}

// Unit step response of (KP s + KI) / (T s^2 + (1 + KP) s + KI), from its partial fractions.
double designedResponse(const MainDesign& d, double tdo, double t) {
    const std::complex<double> s1 = d.pole;
    const std::complex<double> s2 = std::conj(s1);
    const std::complex<double> residue = (d.kp * s1 + d.ki) / (tdo * s1 * (s1 - s2));
    return 1.0 + 2.0 * (residue * std::exp(s1 * t)).real();
}

RegulatorSettings avrGains(double kp, double ki, double kd) {
    RegulatorSettings r;
    r.kp = kp;
    r.ki = ki;
    r.kd = kd;
    r.td = 0;
    r.kg = 1;
    return r;
}

// Steps the AVR set-point by `step` and samples the terminal voltage every `period` s.
std::vector<QPointF> stepResponse(GeneratorPlant& plant, double step, double seconds,
                                  double period = 0.01) {
    RegulatorSettings r = plant.regulator();
    const double before = r.voltageSetpoint;
    r.voltageSetpoint = before + step;
    plant.setRegulator(r);
    std::vector<QPointF> samples{{0.0, plant.readings().voltage}};
    for (double t = period; t <= seconds + 1e-9; t += period) {
        plant.advance(period);
        samples.emplace_back(t, plant.readings().voltage);
    }
    return samples;
}

} // namespace

Q_DECLARE_METATYPE(zvr::sim::RegulatorSettings)

class GeneratorPlantTest : public QObject {
    Q_OBJECT

private slots:
    // The main-field loop is the one the gains are designed for: the whole 2 % step response
    // follows the designed closed loop, not just its end.
    void mainFieldFollowsTheDesign_data() {
        QTest::addColumn<double>("tdo");
        for (const double tdo : {1.0, 5.0, 10.0, 15.0})
            QTest::addRow("T'do %g s", tdo) << tdo;
    }
    void mainFieldFollowsTheDesign() {
        QFETCH(double, tdo);
        const MainDesign design = mainFieldDesign(tdo);
        GeneratorPlant plant;
        PlantConfig config;
        config.tdo = tdo;
        config.field = FieldType::Main;
        plant.setConfig(config);
        plant.setRegulator(avrGains(design.kp, design.ki, 0));
        plant.settle();
        const double step = 0.02;
        const double span = 8.0 / -design.pole.real();
        const std::vector<QPointF> samples = stepResponse(plant, step, span);
        double worst = 0;
        for (const QPointF& s : samples) {
            const double wanted = 1.0 + step * designedResponse(design, tdo, s.x());
            worst = std::max(worst, std::abs(s.y() - wanted));
        }
        QVERIFY2(worst < 0.01 * step, qPrintable(QString::number(worst / step * 100) + " %"));
        const zvr::StepFigures f = zvr::ComputeStepFigures(samples, 0.0, 1.0, 1.0 + step);
        QVERIFY(f.valid && f.settled);
    }

    // Exciter field, T'do 5 s and Texc T'do/6 with the gains the design aid gives them (KD shown
    // rounded). The derivative kick of a step asks for more than full output, so the response is
    // a little slower than the ideal loop, but still well damped.
    void exciterFieldStepIsWellDamped() {
        GeneratorPlant plant;
        PlantConfig config;
        config.tdo = 5.0;
        config.texc = 5.0 / 6;
        config.field = FieldType::Exciter;
        plant.setConfig(config);
        plant.setRegulator(avrGains(156.10, 139.28, 48));
        plant.settle();
        const std::vector<QPointF> up = stepResponse(plant, 0.02, 8.0);
        const zvr::StepFigures f = zvr::ComputeStepFigures(up, 0.0, 1.0, 1.02);
        QVERIFY(f.valid && f.settled);
        QVERIFY2(f.overshootPercent > 2 && f.overshootPercent < 20,
                 qPrintable(QString::number(f.overshootPercent)));
        QVERIFY2(f.settlingTime < 3.5, qPrintable(QString::number(f.settlingTime)));
        QVERIFY(f.riseTime < 1.0);
        QVERIFY(std::abs(f.finalError) < 1e-4);

        // And back down: the output cannot go below zero, yet the step returns without wind-up.
        const std::vector<QPointF> down = stepResponse(plant, -0.02, 8.0);
        const zvr::StepFigures g = zvr::ComputeStepFigures(down, 0.0, 1.02, 1.0);
        QVERIFY(g.settled);
        QVERIFY2(g.settlingTime < 4.0, qPrintable(QString::number(g.settlingTime)));
    }

    // Whatever the regulator asks, its output stays within 0..100 % and a large step still
    // ends at the set-point without a wound-up integrator.
    void outputLimitsAndLargeSteps() {
        for (const FieldType field : {FieldType::Main, FieldType::Exciter}) {
            GeneratorPlant plant;
            PlantConfig config;
            config.field = field;
            plant.setConfig(config);
            plant.setRegulator(avrGains(156.10, 139.28, 48));
            plant.settle();
            for (const double step : {0.14, -0.3}) {
                RegulatorSettings r = plant.regulator();
                r.voltageSetpoint += step;
                r.lowLimit = 0.5;
                r.highLimit = 1.2;
                plant.setRegulator(r);
                double lowest = 100, highest = 0;
                for (int i = 0; i < 3000; ++i) {
                    plant.advance(0.005);
                    lowest = std::min(lowest, plant.readings().duty);
                    highest = std::max(highest, plant.readings().duty);
                }
                QVERIFY(lowest >= 0 && highest <= 100);
                QVERIFY(highest == 100 || lowest == 0); // the step did hit a limit
                QVERIFY2(std::abs(plant.readings().voltage - r.voltageSetpoint) < 1e-4,
                         qPrintable(QString::number(plant.readings().voltage)));
            }
        }
    }

    // The outer loops and manual mode each reach what their set-point asks for.
    void loopsReachTheirTargets_data() {
        QTest::addColumn<RegulatorSettings>("settings");
        QTest::addColumn<double>("voltage"); // < 0: not checked
        QTest::addColumn<double>("q");       // < -9: not checked
        QTest::addColumn<double>("field");   // field current fraction, < 0: not checked
        RegulatorSettings r;
        r.kp = 34.56;
        r.ki = 65.74;
        r.kd = 0;
        QTest::newRow("AVR") << r << 1.0 << 0.6 << -1.0;
        RegulatorSettings v = r;
        v.varPfMode = 2;
        v.varSetpoint = 0.5;
        QTest::newRow("VAR 50 %") << v << 0.99 << 0.5 << -1.0;
        v.varSetpoint = -2.0; // beyond the band: held at its lower edge
        QTest::newRow("VAR out of reach") << v << 0.85 << -0.9 << -1.0;
        RegulatorSettings pf = r;
        pf.varPfMode = 1;
        pf.pfSetpoint = 0.8;
        QTest::newRow("PF 0.8 lagging") << pf << 1.0 << 0.6 << -1.0;
        pf.pfSetpoint = -1.0;
        QTest::newRow("PF unity") << pf << 0.94 << 0.0 << -1.0;
        pf.pfSetpoint = -0.9;
        QTest::newRow("PF 0.9 leading") << pf << -1.0 << -0.8 * std::tan(std::acos(0.9)) << -1.0;
        RegulatorSettings vm = r;
        vm.voltageMatching = true;
        QTest::newRow("voltage matching") << vm << 1.03 << -10.0 << -1.0;
        RegulatorSettings m = r;
        m.manual = true;
        m.fcrSetpoint = 0.3;
        m.varPfMode = 2;                                           // no VAR control in manual
        QTest::newRow("manual") << m << 1.5 - 0.6 << -10.0 << 0.3; // 0.6: the loaded field
    }
    void loopsReachTheirTargets() {
        QFETCH(RegulatorSettings, settings);
        QFETCH(double, voltage);
        QFETCH(double, q);
        QFETCH(double, field);
        for (const FieldType type : {FieldType::Main, FieldType::Exciter}) {
            GeneratorPlant plant;
            PlantConfig config;
            config.field = type;
            config.busPu = 1.03;
            config.loadQ = 0.9; // 0.6 at 1.0 pu: 10 x (1.0 - 1.03) below 0.9
            plant.setConfig(config);
            RegulatorSettings start = settings;
            start.varPfMode = 0;
            start.voltageMatching = false;
            start.manual = false;
            plant.setRegulator(type == FieldType::Exciter ? avrGains(156.10, 139.28, 48) : start);
            plant.settle();
            RegulatorSettings now = settings;
            if (type == FieldType::Exciter) {
                now.kp = 156.10;
                now.ki = 139.28;
                now.kd = 48;
            }
            plant.setRegulator(now);
            plant.advance(40);
            plant.advance(20);
            const PlantReadings got = plant.readings();
            if (voltage >= 0)
                QVERIFY2(std::abs(got.voltage - voltage) < 2e-3,
                         qPrintable(QString::number(got.voltage)));
            if (q > -9)
                QVERIFY2(std::abs(got.q - q) < 2e-3, qPrintable(QString::number(got.q)));
            if (field >= 0)
                QVERIFY2(std::abs(plant.fieldCurrentFraction() - field) < 1e-3,
                         qPrintable(QString::number(plant.fieldCurrentFraction())));
            QCOMPARE(got.manual, settings.manual);
            QCOMPARE(got.varPfActive, !settings.manual && settings.varPfMode != 0);
        }
    }

    // Readings agree with one another, as a meter on the real machine would show them.
    void readingsAreConsistent() {
        GeneratorPlant plant;
        RegulatorSettings r;
        r.voltageSetpoint = 1.04;
        r.highLimit = 1.2;
        plant.setRegulator(r);
        plant.settle();
        const PlantReadings got = plant.readings();
        QVERIFY(std::abs(got.voltage - 1.04) < 1e-12);
        QVERIFY(std::abs(got.s * got.s - got.p * got.p - got.q * got.q) < 1e-12);
        QVERIFY(std::abs(got.current * got.voltage - got.s) < 1e-12);
        QVERIFY(std::abs(got.pf - got.p / got.s) < 1e-12);
        QVERIFY(std::abs(std::tan(got.angle * 3.14159265358979 / 180) - got.q / got.p) < 1e-9);
        QVERIFY(std::abs(got.fieldVoltage - got.fieldCurrent) < 1e-12); // steady: Vfd = Rf x Ifd
        QVERIFY(std::abs(got.duty - got.fieldVoltage / GeneratorPlant::kFullOutput * 100) < 1e-9);
    }

    // A long idle gap costs no more than a minute of simulated time.
    void longGapIsCapped() {
        GeneratorPlant a;
        GeneratorPlant b;
        for (GeneratorPlant* p : {&a, &b}) {
            RegulatorSettings r;
            r.voltageSetpoint = 1.05;
            p->setRegulator(r);
        }
        a.advance(GeneratorPlant::kMaxCatchUp);
        b.advance(1e9);
        QCOMPARE(a.readings().voltage, b.readings().voltage);
        QVERIFY(std::abs(b.readings().voltage - 1.05) < 1e-3);
    }
};

ZVR_REGISTER_TEST(GeneratorPlantTest)
#include "generator_plant_test.moc"
