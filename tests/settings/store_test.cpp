/*
 * Checks SettingsStore on its own: the array size of each group, the initial values, reset, which
 * indices count as contained, and the derived values. These are the AVR setpoint limits, the
 * voltage and setpoint bands, the sensing ratio, and the half-to-even rounding of doubles into
 * stored integers. Each slot builds its own store, so no state passes between tests.
 */
#include "settings/settings_store.h"
#include "test_registry.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace zvr;

class SettingsStoreTest : public QObject {
    Q_OBJECT

private slots:
    void arraySizes();
    void initialValues_data();
    void initialValues();
    void resetRestoresInitialValues();
    void outsideIndicesAreNotContained();
    void avrSetpointLimits_data();
    void avrSetpointLimits();
    void setpointBand();
    void sensingRatio_data();
    void sensingRatio();
    void roundedValues_data();
    void roundedValues();
};

// Groups 1 to 8 have arrays of fixed sizes; the calibration group and group 0 give empty arrays.
void SettingsStoreTest::arraySizes() {
    const SettingsStore store;
    const int expected[] = {18, 18, 17, 11, 8, 12, 16, 9};
    for (int group = 1; group <= 8; ++group) {
        QCOMPARE(SettingsStore::size(group), expected[group - 1]);
        QCOMPARE(store.array(group).size(), expected[group - 1]);
    }
    QCOMPARE(SettingsStore::size(GroupCalib), 0);
    QVERIFY(store.array(GroupCalib).isEmpty());
    QVERIFY(store.array(0).isEmpty());
}

void SettingsStoreTest::initialValues_data() {
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("param");
    QTest::addColumn<qint32>("expected");

    // Parameter numbers are 1-based; initial set 3 and set 4 (102 and 138) are the limits derived
    // from 120 V and 15 %.
    const struct {
        int group, param;
        qint32 value;
    } cases[] = {
        {GroupCnf, 1, 0},     {GroupCnf, 6, 1},     {GroupCnf, 10, 5},     {GroupCnf, 11, 1200},
        {GroupCnf, 14, 100},  {GroupCnf, 15, 10},   {GroupCnf, 16, 100},   {GroupCnf, 18, 0},
        {GroupSys, 3, 1},     {GroupSys, 5, 2},     {GroupSys, 7, 1},      {GroupSys, 8, 1},
        {GroupSys, 18, 0},    {GroupSet, 2, 1200},  {GroupSet, 3, 102},    {GroupSet, 4, 138},
        {GroupSet, 6, 500},   {GroupSet, 8, 10000}, {GroupSet, 11, -1000}, {GroupSet, 14, 1000},
        {GroupSet, 15, -600}, {GroupSet, 17, 10},   {GroupCnt, 2, 4000},   {GroupCnt, 4, 5700},
        {GroupCnt, 7, 10000}, {GroupCnt, 11, 1000}, {GroupLim, 1, 0},      {GroupLim, 2, 1500},
        {GroupLim, 8, 1000},  {GroupReg, 2, 11997}, {GroupReg, 9, 135389}, {GroupReg, 11, 2100},
        {GroupReg, 12, 1500}, {GroupPrt, 2, 1},     {GroupPrt, 4, 0},      {GroupPrt, 6, 10},
        {GroupPrt, 12, 120},  {GroupPrt, 13, 100},  {GroupPrt, 16, 100},   {GroupVpf, 3, 100},
        {GroupVpf, 5, 20},    {GroupVpf, 9, 100},
    };
    // groupCodes() is indexed by group number to name the rows.
    for (const auto& c : cases)
        QTest::addRow("%s %d", qPrintable(groupCodes()[c.group]), c.param)
            << c.group << c.param << c.value;
}

void SettingsStoreTest::initialValues() {
    QFETCH(int, group);
    QFETCH(int, param);
    QFETCH(qint32, expected);
    const SettingsStore store;
    QCOMPARE(store.value(group, param), expected);
    // value(group, param) reads array element param - 1.
    QCOMPARE(store.array(group)[param - 1], expected);
}

// Changes stored and derived values, then expects reset to restore both the arrays and the two
// bands to their initial 1800.
void SettingsStoreTest::resetRestoresInitialValues() {
    const SettingsStore fresh;
    SettingsStore store;
    store.setValue(GroupCnf, 11, 4000);
    store.setValue(GroupVpf, 9, -7);
    store.RecomputeAvrSetpointLimits();
    store.RecomputeSetpointBand();
    store.reset();
    for (int group = 1; group <= 8; ++group)
        QCOMPARE(store.array(group), fresh.array(group));
    QCOMPARE(store.VoltageBand(), 1800.0);
    QCOMPARE(store.SetpointBand(), 1800.0);
}

// Only 1 to the group's size is contained; index 0, size + 1, the calibration group and groups 0
// and 10 are not.
void SettingsStoreTest::outsideIndicesAreNotContained() {
    QVERIFY(SettingsStore::contains(GroupCnf, 1));
    QVERIFY(SettingsStore::contains(GroupCnf, 18));
    QVERIFY(SettingsStore::contains(GroupVpf, 9));
    QVERIFY(!SettingsStore::contains(GroupCnf, 0));
    QVERIFY(!SettingsStore::contains(GroupCnf, 19));
    QVERIFY(!SettingsStore::contains(GroupSet, 18));
    QVERIFY(!SettingsStore::contains(GroupVpf, 10));
    QVERIFY(!SettingsStore::contains(GroupCalib, 1));
    QVERIFY(!SettingsStore::contains(0, 1));
    QVERIFY(!SettingsStore::contains(10, 1));
}

void SettingsStoreTest::avrSetpointLimits_data() {
    QTest::addColumn<qint32>("sensing"); // cnf 11, tenths of a volt
    QTest::addColumn<qint32>("band");    // reg 12, hundredths of a percent
    QTest::addColumn<double>("voltageBand");
    QTest::addColumn<qint32>("lower");
    QTest::addColumn<qint32>("upper");

    // The band is sensing times band / 1000: 1200 × 1500 / 1000 = 1800, which is 18.0 V. The
    // limits are 120 ± 18 V: 102 and 138.
    QTest::newRow("initial 120 V, 15 %") << 1200 << 1500 << 1800.0 << 102 << 138;
    // 85 ± 12.75 gives 72.25 and 97.75. The lower is raised to 85, and the upper rounds to 98.
    QTest::newRow("85 V: lower 72 raised") << 850 << 1500 << 1275.0 << 85 << 98;
    // 600 ± 90 gives 510 and 690, and the upper is cut to 660.
    QTest::newRow("600 V: upper 690 cut") << 6000 << 1500 << 9000.0 << 510 << 660;
    // The upper clamp applies only when the lower one did not.
    QTest::newRow("both outside: lower wins") << 6000 << 9000 << 54000.0 << 85 << 1140;
    // 100 ± 2.5 gives 97.5 and 102.5, which round to the even 98 and 102.
    QTest::newRow("halves to even") << 1000 << 250 << 250.0 << 98 << 102;
    QTest::newRow("no band") << 2400 << 0 << 0.0 << 240 << 240;
}

void SettingsStoreTest::avrSetpointLimits() {
    QFETCH(qint32, sensing);
    QFETCH(qint32, band);
    QFETCH(double, voltageBand);
    QFETCH(qint32, lower);
    QFETCH(qint32, upper);

    SettingsStore store;
    store.setValue(GroupCnf, 11, sensing);
    store.setValue(GroupReg, 12, band);
    // The band is refreshed by the limit computation itself, never used stale.
    store.RecomputeAvrSetpointLimits();
    QCOMPARE(store.VoltageBand(), voltageBand);
    QCOMPARE(store.value(GroupSet, 3), lower);
    QCOMPARE(store.value(GroupSet, 4), upper);
}

void SettingsStoreTest::setpointBand() {
    SettingsStore store;
    // Set 2 times reg 12 / 1000: 1200 × 1500 / 1000; after the change, 1000 × 250 / 1000 = 250.
    QCOMPARE(store.SetpointBand(), 1800.0); // 120.0 V x 15.00 %
    store.setValue(GroupSet, 2, 1000);
    store.setValue(GroupReg, 12, 250);
    store.RecomputeSetpointBand();
    QCOMPARE(store.SetpointBand(), 250.0);
}

void SettingsStoreTest::sensingRatio_data() {
    QTest::addColumn<qint32>("genPt"); // cnf 14
    QTest::addColumn<qint32>("busPt"); // cnf 17
    QTest::addColumn<qint32>("expected");

    // Expected values equal bus PT × 10000 / gen PT, rounded: 100 × 10000 / 300 = 3333.3, giving
    // 3333.
    QTest::newRow("equal ratios") << 100 << 100 << 10000;
    QTest::newRow("gen PT 2.00") << 200 << 100 << 5000;
    QTest::newRow("gen PT 0: no division") << 0 << 100 << 10000;
    QTest::newRow("nearest") << 300 << 100 << 3333;
    // 5 × 10000 / 20000 = 2.5, which goes to the even 2.
    QTest::newRow("half to even") << 20000 << 5 << 2;
    // 15000000 × 10000 exceeds qint32, so the result holds at its maximum.
    QTest::newRow("saturates") << 1 << 15000000 << std::numeric_limits<qint32>::max();
}

void SettingsStoreTest::sensingRatio() {
    QFETCH(qint32, genPt);
    QFETCH(qint32, busPt);
    QFETCH(qint32, expected);
    SettingsStore store;
    store.setValue(GroupCnf, 14, genPt);
    store.setValue(GroupCnf, 17, busPt);
    QCOMPARE(store.SensingRatio(), expected);
}

void SettingsStoreTest::roundedValues_data() {
    QTest::addColumn<double>("input");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<qint32>("expected");

    // setRounded rounds halves to even on both signs: 12.5 gives 12, 13.5 gives 14, -2.5 gives -2.
    QTest::newRow("12.5 -> 12") << 12.5 << true << 12;
    QTest::newRow("13.5 -> 14") << 13.5 << true << 14;
    QTest::newRow("-2.5 -> -2") << -2.5 << true << -2;
    QTest::newRow("-1000") << -1000.0 << true << -1000;
    // Values that do not fit, NaN and infinities are refused, and set 10 keeps its 500.
    QTest::newRow("too large") << 1e12 << false << 500;
    QTest::newRow("NaN") << std::nan("") << false << 500;
    QTest::newRow("infinite") << -HUGE_VAL << false << 500;
}

void SettingsStoreTest::roundedValues() {
    QFETCH(double, input);
    QFETCH(bool, stored);
    QFETCH(qint32, expected);
    SettingsStore store; // set 10 starts at 500
    QCOMPARE(store.setRounded(GroupSet, 10, input), stored);
    QCOMPARE(store.value(GroupSet, 10), expected);
}

ZVR_REGISTER_TEST(SettingsStoreTest)
#include "store_test.moc"
