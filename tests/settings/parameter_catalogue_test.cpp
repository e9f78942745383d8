/*
 * Checks the parameter catalogue against numbers written out here a second time and against the
 * program's other views of the same groups. These views are the settings store's sizes, the
 * setting ranges, the logon reads and the simulated unit's own data. Group codes and sizes are
 * checked first, then each listed parameter's scale, factory value, limits and field number.
 * Further slots check the naming rules, the lists derived for logon, file transfer and user
 * settings, and agreement of factory values and limits with the simulated unit. The last slot
 * checks parsing of codes and the formatting of display values.
 */
#include "firmware/setting_ranges.h"
#include "settings/parameter_catalogue.h"
#include "settings/setting_groups.h"
#include "settings/settings_store.h"
#include "sim/unit_data.h"
#include "test_registry.h"

#include <QTest>

#include <cmath>
#include <optional>

namespace zvr {

namespace {

constexpr double A = 100000; // no narrower limits than the unit's general ones
// Marks a parameter with no factory value; parameters() compares it through value_or(kNone).
constexpr int kNone = INT32_MIN;

} // namespace

// The catalogue against the unit's description, in one place: the numbers below are the only
// copy of them outside the catalogue itself and the simulated unit's own data.
class ParameterCatalogueTest : public QObject {
    Q_OBJECT

private slots:
    // The store may keep fewer parameters than the unit has (cnf 18 of 19, cnt 11 of 12, prt 16 of
    // 19), and it keeps none of the 20 Calib ones. Catalogue entries follow the unit's count.
    void groupSizes() {
        const struct {
            const char* code;
            int store, unit;
        } sizes[] = {{"cnf", 18, 19}, {"sys", 18, 18}, {"set", 17, 17},
                     {"cnt", 11, 12}, {"lim", 8, 8},   {"reg", 12, 12},
                     {"prt", 16, 19}, {"vpf", 9, 9},   {"Calib", 0, 20}};
        // The sum of the unit column: 19 + 18 + 17 + 12 + 8 + 12 + 19 + 9 + 20 = 134.
        int total = 0;
        for (int g = 1; g <= 9; ++g) {
            const GroupInfo* info = ParameterCatalogue::group(g);
            QVERIFY(info);
            QCOMPARE(info->code, QString::fromLatin1(sizes[g - 1].code));
            QCOMPARE(info->storeSize, sizes[g - 1].store);
            QCOMPARE(info->unitSize, sizes[g - 1].unit);
            QCOMPARE(ParameterCatalogue::ofGroup(g).size(), sizes[g - 1].unit);
            // The program's other views of the same sizes.
            QCOMPARE(SettingsStore::size(g), g == 9 ? 0 : sizes[g - 1].store);
            QCOMPARE(SettingRanges::paramCount(g), sizes[g - 1].unit);
            total += sizes[g - 1].unit;
        }
        QCOMPARE(ParameterCatalogue::all().size(), total);
        QCOMPARE(total, 134);
    }

    void parameters_data() {
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("param");
        QTest::addColumn<int>("scale");
        QTest::addColumn<int>("factory");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<int>("field");
        // Each row gives group, parameter, scale, factory value, limits and entry field number,
        // with -1 meaning no field. Set 3 and set 4 have no factory value; the store derives them
        // as the AVR setpoint limits.
        const struct {
            int g, p, scale, factory;
            double min, max;
            int field;
        } rows[] = {
            // cnf
            {1, 1, 1, 0, -A, A, -1},
            {1, 2, 1, 0, 0, 1, -1},
            {1, 3, 1, 0, -A, A, -1},
            {1, 4, 1, 0, -A, A, -1},
            {1, 5, 1, 0, 0, 1, -1},
            {1, 6, 1, 1, 0, 1, -1},
            {1, 7, 1, 1, 0, 1, -1},
            {1, 8, 1, 0, -A, A, -1},
            {1, 9, 1, 0, 0, 1, -1},
            {1, 10, 1, 5, 1, 5, 4},
            {1, 11, 10, 1200, 950, 6000, 3},
            {1, 12, 1, 100, -A, A, -1},
            {1, 13, 1, 100, -A, A, -1},
            {1, 14, 100, 100, 100, 15000, 0},
            {1, 15, 1, 10, 0, 9999, 1},
            {1, 16, 1, 100, -A, A, -1},
            {1, 17, 100, 100, 100, 15000, 2},
            {1, 18, 1, 0, -A, A, -1},
            // sys
            {2, 3, 1, 1, -A, A, -1},
            {2, 4, 1, 1, -A, A, -1},
            {2, 5, 1, 2, 0, 2, -1},
            {2, 6, 1, 0, 0, 2, -1},
            {2, 7, 1, 1, -A, A, -1},
            {2, 8, 1, 1, 0, 3, -1},
            {2, 9, 1, 0, 0, 1, -1},
            {2, 12, 1, 0, 0, 1, -1},
            {2, 14, 1, 0, 0, 2, -1},
            {2, 15, 1, 0, 0, 1, -1},
            {2, 16, 1, 0, 0, 1, -1},
            {2, 17, 1, 0, 0, 1, -1},
            {2, 18, 1, 0, -A, A, -1},
            // set
            {3, 1, 1, 0, -A, A, -1},
            {3, 2, 10, 1200, 950, 6000, 6},
            {3, 3, 1, kNone, -A, A, -1},
            {3, 4, 1, kNone, -A, A, -1},
            {3, 5, 1, 1, -A, A, -1},
            {3, 6, 100, 500, 0, 10000, 7},
            {3, 7, 100, 0, -A, A, -1},
            {3, 8, 100, 10000, -A, A, -1},
            {3, 9, 1, 10, -A, A, -1},
            {3, 10, 10, 500, -1000, 1000, 8},
            {3, 11, 10, -1000, -A, A, -1},
            {3, 12, 10, 1000, -A, A, -1},
            {3, 13, 1, 1, -A, A, -1},
            {3, 14, 1000, 1000, -1000, 1000, 9},
            {3, 15, 1, -600, -A, A, -1},
            {3, 16, 1, 600, -A, A, -1},
            {3, 17, 1, 10, -A, A, -1},
            // cnt
            {4, 1, 1, 0, -A, A, -1},
            {4, 2, 1, 4000, -A, A, -1},
            {4, 3, 100, 2000, 0, 12000, 12},
            {4, 4, 100, 5700, 4000, 6500, 14},
            {4, 5, 100, 100, 100, 300, 15},
            {4, 6, 1, 1000, -A, A, -1},
            {4, 7, 1, 10000, 0, 1500000, -1},
            {4, 8, 100, 100, 0, 30000, 13},
            {4, 9, 1, 200, -A, A, -1},
            {4, 10, 100, 500, 0, 1000, 11},
            {4, 11, 1, 1000, -A, A, -1},
            // lim
            {5, 1, 1, 0, -A, A, -1},
            {5, 2, 100, 1500, 0, 1500, 41},
            {5, 3, 1, 1500, -A, A, -1},
            {5, 4, 1, 0, -A, A, -1},
            {5, 5, 100, 1000, 0, 100000, 31},
            {5, 6, 100, 1000, 0, 100000, 32},
            {5, 7, 1, 1000, -A, A, -1},
            {5, 8, 1, 1000, -A, A, -1},
            // reg
            {6, 1, 1, 0, -A, A, -1},
            {6, 2, 1, 11997, -A, A, -1},
            {6, 3, 1, 100, -A, A, -1},
            {6, 4, 100, 3000, 0, 100000, 22},
            {6, 5, 100, 6000, 0, 100000, 23},
            {6, 6, 100, 100, 0, 100000, 24},
            {6, 7, 100, 0, 0, 100, 33},
            {6, 8, 100, 100, 0, 100000, 25},
            {6, 9, 1, 135389, -A, A, -1},
            {6, 10, 100, 10000, 0, 100000, 26},
            {6, 11, 100, 2100, 100, 2100, 21},
            {6, 12, 100, 1500, 0, 1500, 10},
            // prt
            {7, 2, 1, 1, 0, 1, -1},
            {7, 3, 1, 1, 0, 1, -1},
            {7, 4, 1, 0, 0, 1, -1},
            {7, 6, 1, 10, 0, 10, 42},
            {7, 9, 1, 1, 0, 1, -1},
            {7, 10, 1, 1, 0, 1, -1},
            {7, 11, 1, 1, 0, 1, -1},
            {7, 12, 1, 120, 105, 120, 44},
            {7, 13, 1, 100, 0, 250, 43},
            {7, 16, 10, 100, 0, 250, 45},
            // vpf
            {8, 3, 1, 100, -A, A, -1},
            {8, 5, 1, 20, -A, A, -1},
            {8, 6, 100, 100, 0, 100000, 28},
            {8, 7, 100, 100, 0, 100000, 29},
            {8, 8, 100, 100, 0, 100000, 27},
            {8, 9, 100, 100, 0, 100000, 30},
            // calibration
            {9, 1, 1, kNone, 0, 100, -1},
            {9, 2, 1, kNone, 557.1, 680.9, -1},
            {9, 9, 1, kNone, 1184.4, 1447.6, -1},
            {9, 10, 1, kNone, -A, A, -1},
            {9, 11, 1, kNone, -400, 400, -1},
            {9, 20, 1, kNone, -400, 400, -1},
        };
        // Rows are named "group.param", for example "7.12".
        for (const auto& r : rows)
            QTest::addRow("%d.%d", r.g, r.p)
                << r.g << r.p << r.scale << r.factory << r.min << r.max << r.field;
    }
    void parameters() {
        QFETCH(int, group);
        QFETCH(int, param);
        QFETCH(int, scale);
        QFETCH(int, factory);
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(int, field);
        const ParameterInfo* p = ParameterCatalogue::find(group, param);
        QVERIFY(p);
        QCOMPARE(p->scale, scale);
        // A missing factory value becomes kNone, so rows marked kNone pass only when none is set.
        QCOMPARE(p->factory.value_or(kNone), factory);
        // Limits are compared exactly, including fractional calibration limits such as 557.1.
        QCOMPARE(p->min, min);
        QCOMPARE(p->max, max);
        QCOMPARE(p->fieldNumber, field);
        QVERIFY(!p->name.isEmpty() && !p->description.isEmpty());
    }

    // A parameter is called by what it means, or "unused" where nothing is said of its meaning:
    // never by its code alone. An unused one is a plain number, shown by no screen.
    void everyParameterIsNamed() {
        QStringList unused;
        for (const ParameterInfo& p : ParameterCatalogue::all()) {
            // The name may not merely repeat the code, in any letter case.
            QVERIFY2(p.name.compare(p.code(), Qt::CaseInsensitive) != 0, qPrintable(p.code()));
            if (p.name != QLatin1String("unused"))
                continue;
            unused << p.code();
            // An unused parameter has no options, no entry field, scale 1 and no unit.
            QVERIFY2(!p.isOption() && p.fieldNumber < 0 && p.scale == 1 && p.unit.isEmpty(),
                     qPrintable(p.code()));
        }
        // The parameters the description gives a meaning to are named (a few of them here).
        for (const char* code : {"cnf 3", "cnf 9", "set 7", "set 8", "set 11", "set 12"})
            QVERIFY2(!unused.contains(QLatin1String(code)), code);
        // At least these two must be unused, so the check above is not vacuous.
        QVERIFY(unused.contains(QStringLiteral("cnf 4")) &&
                unused.contains(QStringLiteral("vpf 5")));
    }

    // What each view derives: the whole-unit read, the file blocks and the upload's lists.
    void derivedLists() {
        // Builds the inclusive list from..to, for example span(2, 5) gives 2, 3, 4, 5.
        const auto span = [](int from, int to) {
            QList<int> out;
            for (int p = from; p <= to; ++p)
                out << p;
            return out;
        };
        // The parameters read at logon for groups 1 to 8. Group 1 reads 2, 5, 6, 7 and 10 to 17,
        // not one run.
        const QList<int> logon[] = {QList<int>{2, 5, 6, 7} + span(10, 17),
                                    span(2, 18),
                                    span(2, 17),
                                    span(2, 11),
                                    span(2, 8),
                                    span(2, 12),
                                    span(2, 16),
                                    span(2, 9)};
        // The parameters each group carries in a settings file.
        const QList<int> file[] = {{2, 5, 11, 14, 15, 17}, {5, 6, 8, 9}, span(2, 17), span(3, 10),
                                   {2, 3, 5, 6, 7, 8},     span(4, 12),  span(2, 16), span(6, 9)};
        // The parameters each group offers as user settings.
        const QList<int> user[] = {{2, 5, 11, 14, 15, 17},
                                   {8, 14, 15, 16, 17},
                                   {2, 6, 10, 14},
                                   {3, 4, 5, 7, 8, 10},
                                   {2, 5, 6},
                                   {4, 5, 6, 7, 8, 10, 11, 12},
                                   {2, 3, 4, 6, 9, 10, 11, 12, 13, 16},
                                   {6, 7, 8, 9}};
        for (int g = 1; g <= 8; ++g) {
            QCOMPARE(settingGroup(g).logonReads, logon[g - 1]);
            QCOMPARE(ParameterCatalogue::group(g)->transferred, file[g - 1]);
            QCOMPARE(SettingRanges::userSettings(g), user[g - 1]);
        }
        // Calibration is never read at logon.
        QVERIFY(settingGroup(9).logonReads.isEmpty());
        QCOMPARE(SettingRanges::styleSettings(), (QList<int>{6, 7, 9, 10}));
        QVERIFY(SettingRanges().at(1, 10).endsOnly);
    }

    // The simulated unit keeps its own description; the two must agree on every parameter, so a
    // wrong catalogue entry fails here instead of being shared by program and unit.
    void agreesWithTheSimulatedUnit() {
        // The unit's parameter count per group must match the catalogue's unit size, calibration
        // included.
        for (int g = 1; g <= 9; ++g)
            QCOMPARE(sim::unit_data::paramCount(g), ParameterCatalogue::group(g)->unitSize);
        for (const ParameterInfo& p : ParameterCatalogue::all()) {
            const QByteArray what = p.code().toLatin1();
            // The sensing current is the unit's hardware: DEFAULT ALL leaves it as it is built.
            if (p.factory && p.group != 9 && !p.readOnly)
                QVERIFY2(sim::unit_data::factoryValue(p.group, p.param) == *p.factory,
                         what.constData());
            // The limits: the last value in and the first one out on each side.
            const auto in = [&p](double v) {
                return sim::unit_data::withinLimits(p.group, p.param, qint64(v));
            };
            QVERIFY2(in(std::ceil(p.min)) && in(std::floor(p.max)), what.constData());
            QVERIFY2(!in(std::ceil(p.min) - 1) && !in(std::floor(p.max) + 1), what.constData());
        }
    }

    void codesAndDisplay() {
        // fromCode accepts upper or lower case, with or without a space, and "cal" or "Calib" for
        // group 9.
        QCOMPARE(ParameterCatalogue::fromCode(QStringLiteral("prt 12")),
                 ParameterCatalogue::find(7, 12));
        QCOMPARE(ParameterCatalogue::fromCode(QStringLiteral("CAL3")),
                 ParameterCatalogue::find(9, 3));
        QCOMPARE(ParameterCatalogue::fromCode(QStringLiteral("Calib 20")),
                 ParameterCatalogue::find(9, 20));
        // prt 20 is past prt's 19 parameters, and xyz is no group, so both give null.
        QVERIFY(!ParameterCatalogue::fromCode(QStringLiteral("prt 20")));
        QVERIFY(!ParameterCatalogue::fromCode(QStringLiteral("xyz 1")));
        // code() gives lower case with a space, whatever spelling found the parameter.
        QCOMPARE(ParameterCatalogue::at(9, 3).code(), QStringLiteral("cal 3"));
        // The raw value is divided by the scale and shown with as many decimals as the scale has
        // zeros: 1250 / 100 gives "12.50", and -800 / 1000 gives "-0.800". An option value is
        // followed by its name.
        QCOMPARE(ParameterCatalogue::at(1, 14).displayValue(1250), QStringLiteral("12.50"));
        QCOMPARE(ParameterCatalogue::at(1, 3).displayValue(1), QStringLiteral("1 (Main field)"));
        QCOMPARE(ParameterCatalogue::at(3, 14).displayValue(-800), QStringLiteral("-0.800"));
    }
};

ZVR_REGISTER_TEST(ParameterCatalogueTest)

} // namespace zvr

#include "parameter_catalogue_test.moc"
