// Gains from time constants: the exciter list, the formatted gains, and every design checked
// against the roots of its closed-loop characteristic polynomial.

#include "pid/pid_gains.h"
#include "pid/pid_prediction.h"
#include "pid/polynomial.h"

#include "test_registry.h"

#include <QTest>

#include <algorithm>
#include <cmath>

using namespace zvr;

Q_DECLARE_METATYPE(zvr::FieldType)

class PidGainsTest : public QObject {
    Q_OBJECT
private slots:
    void exciterList_data();
    void exciterList();
    void design_data();
    void design();
    void noTimeConstant_data();
    void noTimeConstant();
    void polesWhereDesigned_data();
    void polesWhereDesigned();
};

void PidGainsTest::exciterList_data() {
    QTest::addColumn<double>("tdo");
    QTest::addColumn<FieldType>("field");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("proposed");
    // The count is last minus first in hundredths, plus one: 50 - 3 + 1 = 48. The proposed 0.17 is
    // T'do/6 rounded to hundredths.
    QTest::newRow("1.00") << 1.0 << FieldType::Exciter << 48 << "0.03"
                          << "0.50"
                          << "0.17";
    // hi = 750 is cut to 300.
    QTest::newRow("15.00") << 15.0 << FieldType::Exciter << 271 << "0.30"
                           << "3.00"
                           << "2.50";
    // 52.5 and 17.5 hundredths round to even whatever binary 1.05 * 100 comes to.
    QTest::newRow("1.05 halves") << 1.05 << FieldType::Exciter << 50 << "0.03"
                                 << "0.52"
                                 << "0.18";
    // A main-field plant still yields a valid list of 240 entries, but its first, last and
    // proposed texts are all "0.00". The spacing check in exciterList is skipped for it.
    QTest::newRow("main field") << 5.0 << FieldType::Main << 240 << "0.00"
                                << "0.00"
                                << "0.00";
}

void PidGainsTest::exciterList() {
    QFETCH(double, tdo);
    QFETCH(FieldType, field);
    QFETCH(int, count);
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QString, proposed);
    const ExciterChoices c = ExciterTimeConstants(tdo, field, QLatin1Char('.'));
    QVERIFY(c.valid);
    QCOMPARE(c.entries.size(), count);
    QCOMPARE(c.entries.first(), first);
    QCOMPARE(c.entries.last(), last);
    QCOMPARE(c.proposed, proposed);
    // Each gap is measured in rounded hundredths rather than as a double difference. That way the
    // binary error of the parsed strings cannot make a step of 0.01 compare unequal.
    if (field == FieldType::Exciter) {
        // Steps of 0.01 s with no gap or repeat.
        for (int i = 1; i < c.entries.size(); ++i)
            QCOMPARE(std::lround(c.entries[i].toDouble() * 100) -
                         std::lround(c.entries[i - 1].toDouble() * 100),
                     1L);
    }
}

void PidGainsTest::design_data() {
    QTest::addColumn<double>("tdo");
    QTest::addColumn<double>("texc");
    QTest::addColumn<FieldType>("field");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QStringList>("texts"); // KP, KI, KD, Kg
    QTest::addColumn<double>("texcUsed");
    const QChar dot = QLatin1Char('.');
    // Shared by several rows: any Texc that gets replaced by T'do/6 = 0.833 must give exactly the
    // gains of the row that asks for 5/6 outright.
    const QStringList exciter5 = {"156.10", "139.28", "48", "1"};
    QTest::newRow("exciter 5") << 5.0 << 5.0 / 6 << FieldType::Exciter << dot << exciter5
                               << 5.0 / 6;
    QTest::newRow("main 5") << 5.0 << 0.0 << FieldType::Main << dot
                            << QStringList{"34.56", "65.74", "0", "1"} << 5.0 / 6;
    // A Texc of 0 or beyond T'do/50..T'do/2 is replaced by T'do/6.
    QTest::newRow("texc 0") << 5.0 << 0.0 << FieldType::Exciter << dot << exciter5 << 5.0 / 6;
    // 2.51 is just above T'do/2 = 2.5, so it is replaced.
    QTest::newRow("texc above") << 5.0 << 2.51 << FieldType::Exciter << dot << exciter5 << 5.0 / 6;
    // 0.09 is just below T'do/50 = 0.1, so it is replaced.
    QTest::newRow("texc below") << 5.0 << 0.09 << FieldType::Exciter << dot << exciter5 << 5.0 / 6;
    // The bound itself is inside the range. Keeping Texc at 2.5 roughly triples the gains against
    // the 5/6 design.
    QTest::newRow("texc at T/2 kept") << 5.0 << 2.5 << FieldType::Exciter << dot
                                      << QStringList{"470.30", "417.84", "154", "1"} << 2.5;
    // The separator changes only the decimal mark. KD and Kg are whole numbers and read the same
    // either way.
    QTest::newRow("comma") << 5.0 << 5.0 / 6 << FieldType::Exciter << QChar(QLatin1Char(','))
                           << QStringList{"156,10", "139,28", "48", "1"} << 5.0 / 6;
}

void PidGainsTest::design() {
    QFETCH(double, tdo);
    QFETCH(double, texc);
    QFETCH(FieldType, field);
    QFETCH(QChar, separator);
    QFETCH(QStringList, texts);
    QFETCH(double, texcUsed);
    const PidDesign d = DesignPidGains(tdo, texc, field, separator);
    QVERIFY(d.ok);
    QCOMPARE(QStringList({d.kpText, d.kiText, d.kdText, d.kgText}), texts);
    // QCOMPARE on doubles is a fuzzy comparison. This lets 5.0 / 6 match a Texc the design
    // computed on its own.
    QCOMPARE(d.texc, texcUsed);
    // What is shown is what is used: the unit gets KD as a whole number.
    QCOMPARE(d.shown.kd, std::round(d.raw.kd));
}

void PidGainsTest::noTimeConstant_data() {
    QTest::addColumn<double>("tdo");
    QTest::newRow("zero") << 0.0;
    QTest::newRow("below 0.01") << 0.004;
    QTest::newRow("negative") << -2.0;
    QTest::newRow("nan") << std::nan("");
}

void PidGainsTest::noTimeConstant() {
    QFETCH(double, tdo);
    QVERIFY(!ExciterTimeConstants(tdo, FieldType::Exciter, QLatin1Char('.')).valid);
    // 0.004 is positive, so only the list is required to reject it. DesignPidGains is checked just
    // for zero, negative and NaN.
    if (tdo <= 0 || std::isnan(tdo)) {
        // The separator argument is omitted here, so its default applies; only d.ok is inspected.
        QVERIFY(!DesignPidGains(tdo, 0.0, FieldType::Exciter).ok);
        QVERIFY(!DesignPidGains(tdo, 0.0, FieldType::Main).ok);
    }
}

// The formulas must put the closed-loop poles where the design says, across the range of
// generators and exciters offered.
void PidGainsTest::polesWhereDesigned_data() {
    QTest::addColumn<double>("tdo");
    QTest::addColumn<double>("texc");
    QTest::addColumn<FieldType>("field");
    // Each T'do gives four rows: three exciter rows taken from the offered list's first, proposed
    // and last entries, and one main-field row. That makes 20 rows in all.
    for (double tdo : {1.0, 2.35, 5.0, 9.8, 15.0}) {
        const ExciterChoices c = ExciterTimeConstants(tdo, FieldType::Exciter, QLatin1Char('.'));
        for (const QString& texc : {c.entries.first(), c.proposed, c.entries.last()}) {
            QTest::addRow("exciter %g/%s", tdo, qPrintable(texc))
                << tdo << texc.toDouble() << FieldType::Exciter;
        }
        QTest::addRow("main %g", tdo) << tdo << 0.0 << FieldType::Main;
    }
}

void PidGainsTest::polesWhereDesigned() {
    QFETCH(double, tdo);
    QFETCH(double, texc);
    QFETCH(FieldType, field);
    // The closed loop is built from the raw, unrounded gains. The shown gains round KD to a whole
    // number, which would move the poles off the design.
    const PidDesign d = DesignPidGains(tdo, texc, field);
    QVERIFY(d.ok);
    const ClosedLoop loop =
        ClosedLoopOf({tdo, d.texc, field}, {d.raw.kp, d.raw.ki, d.raw.kd, d.kg});
    const auto roots = PolynomialRoots(loop.characteristic);

    const DesignPoles want =
        field == FieldType::Exciter ? ExciterFieldPoles(tdo) : MainFieldPoles(tdo);
    // The design's complex pair is p ± jq. The exciter adds one real pole r, for a third-order
    // loop, while the main field is second order.
    std::vector<std::complex<double>> expected = {{want.p, want.q}, {want.p, -want.q}};
    if (field == FieldType::Exciter)
        expected.emplace_back(want.r, 0.0);
    // A root count that differs from the designed pole count means the characteristic polynomial
    // has the wrong degree.
    QCOMPARE(roots.size(), expected.size());
    for (const auto& e : expected) {
        // For each expected pole, the nearest root is found and its distance measured. A root may
        // be matched to more than one pole here, but the size check above keeps the counts equal.
        const double nearest =
            std::abs(*std::min_element(roots.begin(), roots.end(), [&](auto x, auto y) {
                return std::abs(x - e) < std::abs(y - e);
            }) - e);
        // The tolerance is relative to the pole's magnitude, so it scales across T'do from 1 to 15
        // s.
        QVERIFY2(nearest < 1e-7 * std::abs(e), qPrintable(QStringLiteral("pole %1%2j off by %3")
                                                              .arg(e.real())
                                                              .arg(e.imag(), 0, 'g', 6)
                                                              .arg(nearest)));
    }
}

ZVR_REGISTER_TEST(PidGainsTest)
#include "pid_gains_test.moc"
