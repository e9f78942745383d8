/*
 * Checks the field table, which maps numbered entry fields to a screen position and, for most of
 * them, a stored parameter with a scale. The data rows give each stored field's expected group,
 * parameter, scale, screen and index. Each row is looked up three ways: by number, by screen and
 * index, and by screen offset plus index. The other slots check that fields without a parameter
 * refuse values and leave the store untouched, that lookups outside the table or into screen gaps
 * give null, and that StoreFieldValue scales, rounds half to even and refuses values it cannot
 * hold.
 */
#include "settings/field_table.h"
#include "settings/settings_store.h"
#include "test_registry.h"

#include <QTest>

#include <cmath>

using namespace zvr;

class FieldTableTest : public QObject {
    Q_OBJECT

private slots:
    void storedFields_data();
    void storedFields();
    void fieldsWithoutParameter();
    void numbersOutsideTheTable();
    void screenLookup();
    void storeFieldValue_data();
    void storeFieldValue();
    void setpointAndBandRefreshSetpointBand();
};

void FieldTableTest::storedFields_data() {
    QTest::addColumn<int>("fieldNumber");
    QTest::addColumn<int>("screen");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("param");
    QTest::addColumn<int>("scale");

    // Each row pairs a field number with its place on a screen and its stored parameter. Within a
    // screen the numbers run on from the screen's offset: screen 2 starts at 21, so field 27 is
    // index 6. Screen 4 starts its stored fields at index 11, so its offset is 41 - 11 = 30.
    const struct {
        int n, screen, index, group, param, scale;
    } rows[] = {
        {0, 0, 0, GroupCnf, 14, 100},  {1, 0, 1, GroupCnf, 15, 1},    {2, 0, 2, GroupCnf, 17, 100},
        {3, 0, 3, GroupCnf, 11, 10},   {6, 1, 0, GroupSet, 2, 10},    {7, 1, 1, GroupSet, 6, 100},
        {8, 1, 2, GroupSet, 10, 10},   {9, 1, 3, GroupSet, 14, 1000}, {10, 1, 4, GroupReg, 12, 100},
        {11, 1, 5, GroupCnt, 10, 100}, {12, 1, 6, GroupCnt, 3, 100},  {13, 1, 7, GroupCnt, 8, 100},
        {14, 1, 8, GroupCnt, 4, 100},  {15, 1, 9, GroupCnt, 5, 100},  {21, 2, 0, GroupReg, 11, 100},
        {22, 2, 1, GroupReg, 4, 100},  {23, 2, 2, GroupReg, 5, 100},  {24, 2, 3, GroupReg, 6, 100},
        {25, 2, 4, GroupReg, 8, 100},  {26, 2, 5, GroupReg, 10, 100}, {27, 2, 6, GroupVpf, 8, 100},
        {28, 2, 7, GroupVpf, 6, 100},  {29, 2, 8, GroupVpf, 7, 100},  {30, 2, 9, GroupVpf, 9, 100},
        {31, 2, 10, GroupLim, 5, 100}, {32, 2, 11, GroupLim, 6, 100}, {33, 2, 12, GroupReg, 7, 100},
        {41, 4, 11, GroupLim, 2, 100}, {42, 4, 12, GroupPrt, 6, 1},   {43, 4, 13, GroupPrt, 13, 1},
        {44, 4, 14, GroupPrt, 12, 1},  {45, 4, 15, GroupPrt, 16, 10},
    };
    // Row names carry the field number so that a failure names the field.
    for (const auto& r : rows)
        QTest::addRow("field %d", r.n)
            << r.n << r.screen << r.index << r.group << r.param << r.scale;
}

void FieldTableTest::storedFields() {
    QFETCH(int, fieldNumber);
    QFETCH(int, screen);
    QFETCH(int, index);
    QFETCH(int, group);
    QFETCH(int, param);
    QFETCH(int, scale);

    // The three lookups must agree. For example, field 9 is found by number, as fieldOnScreen(1,
    // 3) returning the same pointer, and as offset 6 plus index 3.
    const FieldInfo* f = fieldInfo(fieldNumber);
    QVERIFY(f != nullptr);
    QCOMPARE(f->fieldNumber, fieldNumber);
    QVERIFY(f->isStored());
    QCOMPARE(f->group, group);
    QCOMPARE(f->param, param);
    QCOMPARE(f->scale, scale);
    QCOMPARE(f->screen, screen);
    QCOMPARE(f->index, index);
    QVERIFY(!f->label.isEmpty());
    QCOMPARE(fieldOnScreen(screen, index), f);
    QCOMPARE(fieldNumberOffset(screen) + index, fieldNumber);
}

void FieldTableTest::fieldsWithoutParameter() {
    // The untouched store is the baseline: no refused StoreFieldValue call may change any of the
    // eight groups.
    const SettingsStore fresh;
    SettingsStore store;
    // These numbers are exactly the gaps between the stored rows above, so together with them they
    // cover 0 to 45.
    QList<int> numbers{4, 5, 16, 17, 18, 19, 20};
    for (int n = 34; n <= 40; ++n)
        numbers.append(n);
    for (int n : numbers) {
        const FieldInfo* f = fieldInfo(n);
        QVERIFY2(f != nullptr, qPrintable(QString::number(n)));
        QCOMPARE(f->fieldNumber, n);
        QVERIFY(!f->isStored());
        // Any value must be refused, because there is no parameter to write.
        QVERIFY(!StoreFieldValue(store, n, 3.0));
    }
    for (int group = 1; group <= 8; ++group)
        QCOMPARE(store.array(group), fresh.array(group));

    // The sensing current is a real, read-only field; the others belong to no screen.
    QCOMPARE(fieldInfo(4)->screen, 0);
    QCOMPARE(fieldInfo(4)->label, QStringLiteral("Regulator Sensing Current (A)"));
    QVERIFY(!fieldInfo(5)->isOnScreen());
    QVERIFY(!fieldInfo(20)->isOnScreen());
    QVERIFY(!fieldInfo(34)->isOnScreen());
}

void FieldTableTest::numbersOutsideTheTable() {
    SettingsStore store;
    // -1 is below the table, 46 is one past the last stored field, and 100 is far beyond.
    for (int n : {-1, 46, 100}) {
        QCOMPARE(fieldInfo(n), nullptr);
        QVERIFY(!StoreFieldValue(store, n, 1.0));
    }
    QCOMPARE(fieldTable().size(), kFieldNumberCount);
}

void FieldTableTest::screenLookup() {
    // Protection index 0..3 would give the numbers 30..33 of the Control gains screen.
    for (int index = 0; index <= 10; ++index)
        QCOMPARE(fieldOnScreen(4, index), nullptr);
    // Index 16 would give 30 + 16 = 46, past the table.
    QCOMPARE(fieldOnScreen(4, 16), nullptr);
    // 21 + 9 = 30, which is a Control gains field and, unlike the protection case above, on its
    // own screen.
    QCOMPARE(fieldOnScreen(2, 9)->fieldNumber, 30);
    // Field 4 is found on screen 0 even though it stores nothing.
    QCOMPARE(fieldOnScreen(0, 4)->fieldNumber, 4);
    QCOMPARE(fieldOnScreen(0, 5), nullptr);
    // 6 + 10 = 16, a field that belongs to no screen.
    QCOMPARE(fieldOnScreen(1, 10), nullptr);
    QCOMPARE(fieldOnScreen(1, -1), nullptr);
    QCOMPARE(fieldOnScreen(3, 0), nullptr); // Analysis: no entry fields in the table
    QCOMPARE(fieldOnScreen(5, 0), nullptr);
    // A screen with no entry fields has no offset, and -1 marks that.
    QCOMPARE(fieldNumberOffset(3), -1);
}

void FieldTableTest::storeFieldValue_data() {
    QTest::addColumn<int>("fieldNumber");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("param");
    QTest::addColumn<qint32>("expected");

    // Each stored value is the entered value times the field's scale, rounded: 2.0 × 100 = 200.
    QTest::newRow("gen PT ratio 2.00") << 0 << 2.0 << true << int(GroupCnf) << 14 << 200;
    QTest::newRow("sensing voltage 140") << 3 << 140.0 << true << int(GroupCnf) << 11 << 1400;
    // With scale 1, 12.5 lies halfway and goes to the even 12, while 13.5 goes to 14.
    QTest::newRow("CT 12.5 half to even") << 1 << 12.5 << true << int(GroupCnf) << 15 << 12;
    QTest::newRow("CT 13.5 half to even") << 1 << 13.5 << true << int(GroupCnf) << 15 << 14;
    QTest::newRow("PF -1") << 9 << -1.0 << true << int(GroupSet) << 14 << -1000;
    QTest::newRow("PF 0.85") << 9 << 0.85 << true << int(GroupSet) << 14 << 850;
    QTest::newRow("soft start 30 s") << 12 << 30.0 << true << int(GroupCnt) << 3 << 3000;
    QTest::newRow("KP 35") << 22 << 35.0 << true << int(GroupReg) << 4 << 3500;
    QTest::newRow("OEL current 12.5") << 41 << 12.5 << true << int(GroupLim) << 2 << 1250;
    QTest::newRow("LOS delay 25") << 45 << 25.0 << true << int(GroupPrt) << 16 << 250;
    // 2.25 × 10 = 22.5, which rounds to the even 22.
    QTest::newRow("LOS delay 2.25 half to even") << 45 << 2.25 << true << int(GroupPrt) << 16 << 22;
    // 1e300 × 100 does not fit, so the call returns false and cnf 14 keeps its initial 100.
    QTest::newRow("too large: unchanged") << 0 << 1e300 << false << int(GroupCnf) << 14 << 100;
    // NaN is refused, and prt 6 keeps its initial 10.
    QTest::newRow("NaN: unchanged") << 42 << std::nan("") << false << int(GroupPrt) << 6 << 10;
}

void FieldTableTest::storeFieldValue() {
    QFETCH(int, fieldNumber);
    QFETCH(double, value);
    QFETCH(bool, stored);
    QFETCH(int, group);
    QFETCH(int, param);
    QFETCH(qint32, expected);
    // A fresh store per row makes the "unchanged" rows compare against initial values.
    SettingsStore store;
    QCOMPARE(StoreFieldValue(store, fieldNumber, value), stored);
    QCOMPARE(store.value(group, param), expected);
}

// Writing either the setpoint (set 2) or the band (reg 12) through a field must refresh the
// setpoint band at once, with no separate recompute call. The expected bands equal set 2 times reg
// 12 divided by 1000: 1000 × 1500 / 1000 = 1500, then 1000 × 250 / 1000 = 250.
void FieldTableTest::setpointAndBandRefreshSetpointBand() {
    SettingsStore store;
    QVERIFY(StoreFieldValue(store, 6, 100.0)); // set 2 = 1000
    QCOMPARE(store.value(GroupSet, 2), 1000);
    QCOMPARE(store.SetpointBand(), 1500.0);   // 100.0 V x 15.00 %
    QVERIFY(StoreFieldValue(store, 10, 2.5)); // reg 12 = 250
    QCOMPARE(store.SetpointBand(), 250.0);
}

ZVR_REGISTER_TEST(FieldTableTest)
#include "field_table_test.moc"
