// Decoding of metering records: scaling, the display rules and their thresholds, the spike
// filter on real records, the failure count, and the alarm, switch and mode words.

#include "common/time_scale.h"
#include "screens/metering_decode.h"
#include "screens/reading_history.h"
#include "screens/trend_store.h"
#include "test_registry.h"

#include <QTemporaryDir>
#include <QTest>

using namespace zvr;

namespace {

// A record as the unit sends it, with the given fields and the rest zero.
QString record(const QMap<int, QString>& fields) {
    // Header line first, then exactly kMeteringFieldCount lines for fields 1..N, each "0" unless
    // given, then the '>' prompt. For example, {{4, "1200"}} puts 1200 on the fourth value line.
    QString reply = QStringLiteral("PCMT\r\n");
    for (int k = 1; k <= kMeteringFieldCount; ++k)
        reply += fields.value(k, QStringLiteral("0")) + QStringLiteral("\r\n");
    return reply + QLatin1Char('>');
}

} // namespace

// Checks free decoding functions directly, with no program, port or unit.
class MeteringDecodeTest : public QObject {
    Q_OBJECT

private slots:
    // Each row gives a field number, an already scaled value and the expected text. These rows pin
    // the digit counts and unit suffixes at each decade threshold.
    void textRules_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<double>("x");
        QTest::addColumn<QString>("text"); // "<keep>": the old text stays
        const QString keep = QStringLiteral("<keep>");
        // A local table keeps name, field, value and text together, then feeds them to newRow in
        // one loop.
        const struct {
            const char* name;
            int field;
            double x;
            QString text;
        } rows[] = {
            {"voltage zero", 4, 0, "0.000"},
            {"voltage negative", 1, -5, "0.000"},
            {"voltage units", 4, 5, "5.000"},
            {"voltage tens", 4, 12, "12.00"},
            {"voltage hundreds", 4, 120, "120.0"},
            {"voltage thousand", 4, 1000, "1.000k"},
            {"voltage kilo", 4, 4160, "4.160k"},
            {"voltage tens of kilo", 4, 13800, "13.80k"},
            {"voltage exactly 100k", 4, 100000, keep},
            {"voltage above 100k", 4, 138000, "138.0k"},
            {"current negative", 5, -1, keep},
            {"current small", 5, 0.5, "0.500"},
            {"current tens", 5, 50, "50.00"},
            {"current kilo", 5, 1500, "1.500k"},
            {"current tens of kilo", 5, 15000, "15.00k"},
            {"current 100k", 5, 100000, keep},
            {"power zero", 7, 0, "0.000"},
            {"power units", 7, 5, "5.000K"},
            {"power tens", 7, 12, "12.00K"},
            {"power negative tens", 7, -12, "-12.00K"},
            {"power hundreds", 8, 500, "500.0K"},
            {"power mega", 7, 1500, "1.500M"},
            {"power tens of mega", 6, 15000, "15.00M"},
            {"power hundreds of mega", 6, 150000, "150.0M"},
            {"power giga", 6, 1.5e6, "1.500G"},
            {"power tens of giga", 6, 1.5e7, "15.00G"},
            {"power huge", 6, 2e8, "200G"},
            {"pf above one", 9, 1.001, keep},
            {"pf minus one", 9, -1, "-1.000"},
            {"pf lagging", 9, 0.8, "0.800"},
            {"frequency zero", 10, 0, keep},
            {"frequency", 10, 60, "60.00"},
            {"frequency thousand", 10, 1000, keep},
            {"bus zero", 11, 0, "0.000"},
            {"bus hundreds", 11, 240, "240.0"},
            {"bus 100k", 11, 100000, keep},
            {"field voltage zero", 12, 0, "0.000"},
            {"field voltage", 12, 25, "25.00"},
            {"field voltage thousand", 12, 1000, keep},
            {"field current zero", 13, 0, "0.000"},
            {"field current", 13, 1.5, "1.500"},
            {"field current kilo", 13, 1500, "1.500k"},
            {"field current 10k", 13, 10000, keep},
            {"aux below -10", 14, -12, "-12.00"},
            {"aux slightly negative", 14, -5, "-5.000"},
            {"aux units", 14, 5, "5.000"},
            {"aux tens", 14, 24, "24.00"},
            {"angle negative", 18, -5, "-5.000"},
            {"angle hundreds", 18, 150, "150.0"},
            {"angle kilo negative", 18, -1500, "-1.500k"},
            {"angle 100k", 18, 100000, keep},
            {"output zero", 19, 0, "0.0"},
            {"output units", 19, 3.5, "3.5"},
            {"output tens", 19, 35, "35.0"},
            {"output kilo", 19, 3500, "3.5k"},
            {"output 10k", 19, 10000, keep},
            {"alarm word", 20, 64, "64"},
            {"switch word", 21, 101, "101"},
        };
        for (const auto& r : rows)
            QTest::newRow(r.name) << r.field << r.x << r.text;
    }
    void textRules() {
        QFETCH(int, field);
        QFETCH(double, x);
        QFETCH(QString, text);
        const std::optional<QString> got = MeteringText(field, x);
        // Maps nullopt to the same "<keep>" marker the rows use.
        QCOMPARE(got.value_or(QStringLiteral("<keep>")), text);
    }

    void decimalSeparatorIsThePersons() {
        // The optional third argument sets the separator: 120 gives "120,0".
        QCOMPARE(MeteringText(4, 120, QLatin1Char(',')).value(), QStringLiteral("120,0"));
    }

    // Each row gives a raw field value, the unit's sensing current (1 or 5 A) and the scaled
    // result.
    void scaling_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<double>("raw");
        QTest::addColumn<int>("sensingCurrent");
        QTest::addColumn<double>("x");
        // Raw 1200 gives 120 before the ratio, and 120 × 30 = 3600; the bus row applies its own
        // ratio of 2 to get 240.
        QTest::newRow("voltage x PT ratio 30") << 1 << 1200.0 << 5 << 3600.0;
        QTest::newRow("current x CT") << 5 << 500.0 << 5 << 5.0;
        // For the same raw value a 1 A unit gives a fifth of the 5 A result, both for current (5.0
        // vs 1.0) and power (2496 vs 499.2).
        QTest::newRow("current, 1 A unit") << 5 << 500.0 << 1 << 1.0;
        QTest::newRow("power kW") << 7 << 832.0 << 5 << 2496.0;
        QTest::newRow("power, 1 A unit") << 7 << 832.0 << 1 << 499.2;
        // Power factor raw is in thousandths: -1000 gives -1.0.
        QTest::newRow("pf") << 9 << -1000.0 << 5 << -1.0;
        QTest::newRow("bus x its own ratio") << 11 << 1200.0 << 5 << 240.0;
        QTest::newRow("field voltage") << 12 << 2500.0 << 5 << 25.0;
        QTest::newRow("field current") << 13 << 1500.0 << 5 << 1.5;
        QTest::newRow("unscaled") << 16 << 7.0 << 5 << 7.0;
    }
    void scaling() {
        QFETCH(int, field);
        QFETCH(double, raw);
        QFETCH(int, sensingCurrent);
        QFETCH(double, x);
        // PT ratio 30.00, CT 10, bus PT 2.00.
        const MeteringScales scales{sensingCurrent, 3000, 10, 200};
        QCOMPARE(MeteringValue(field, raw, scales), x);
    }

    // Fields are the lines after the header. Spaces around a number are accepted, while text and
    // empty lines give nullopt.
    void fieldsPresentOnlyWhenNumeric() {
        const QString reply = QStringLiteral("PCMT\r\n1200\r\n abc\r\n\r\n -12 \r\n>");
        QCOMPARE(MeteringField(reply, 1), std::optional<double>(1200));
        QCOMPARE(MeteringField(reply, 2), std::nullopt);
        QCOMPARE(MeteringField(reply, 3), std::nullopt);
        QCOMPARE(MeteringField(reply, 4), std::optional<double>(-12));
        // The fifth line is the '>' prompt, and field 21 is past the reply's end; neither counts
        // as a value.
        QCOMPARE(MeteringField(reply, 5), std::nullopt); // the prompt
        QCOMPARE(MeteringField(reply, 21), std::nullopt);
    }

    // Fresh history: the first record is held back, a jump shows one poll late, a lone outlier
    // never shows, and missing or unreadable fields keep their texts.
    void recordsThroughTheSpikeFilter() {
        // The history persists across the calls below, so each result depends on the records
        // before it.
        ReadingHistory history;
        // Display texts are 0-based: field 4 (Vavg) is text[3], and field 2 is text[1].
        std::array<QString, kMeteringFieldCount> text;
        text[1] = QStringLiteral("old");
        const MeteringScales scales;
        // Each record also carries an unreadable field 2 ("x"), which must leave text[1] at "old".
        const auto vavg = [&](const QString& raw) {
            DecodeMeteringRecord(record({{4, raw}, {2, QStringLiteral("x")}}), history, scales,
                                 text);
            return text[3];
        };
        // The first record is held back, so the text reads "0.000" instead of 120.0.
        QCOMPARE(vavg(QStringLiteral("1200")), QStringLiteral("0.000"));
        QCOMPARE(vavg(QStringLiteral("1200")), QStringLiteral("120.0"));
        // The jump to 4800 first shows the previous 120.0 and appears only on the next poll.
        QCOMPARE(vavg(QStringLiteral("4800")), QStringLiteral("120.0"));
        QCOMPARE(vavg(QStringLiteral("4800")), QStringLiteral("480.0"));
        QCOMPARE(vavg(QStringLiteral("4800")), QStringLiteral("480.0"));
        // A single 1200 between 4800s never reaches the text.
        QCOMPARE(vavg(QStringLiteral("1200")), QStringLiteral("480.0")); // lone outlier
        QCOMPARE(vavg(QStringLiteral("4800")), QStringLiteral("480.0"));
        QCOMPARE(text[1], QStringLiteral("old"));

        const MeteringValues values = DecodeMeteringRecord(
            record({{4, QStringLiteral("4800")}, {2, QStringLiteral("x")}}), history, scales, text);
        // The returned values are 0-based too. With default scales, raw 4800 decodes to 480, and
        // the unreadable field 2 is nullopt.
        QCOMPARE(values[3], std::optional<double>(480));
        QCOMPARE(values[1], std::nullopt);
    }

    // Each row gives the count before a reply and the count after it.
    void noDataCount_data() {
        QTest::addColumn<int>("before");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("after");
        QTest::newRow("record resets") << 6 << QStringLiteral("PCMT\r\n1\r\n>") << 0;
        // An ERROR reply with 4 failures already counted gives 1.
        QTest::newRow("error on the fifth") << 4 << QStringLiteral("ERROR") << 1;
        QTest::newRow("timeout adds") << 4 << QStringLiteral("TIMEOUT") << 5;
        // An empty reply is neither a record nor an error and leaves the count as it was.
        QTest::newRow("other leaves") << 4 << QString() << 4;
    }
    void noDataCount() {
        QFETCH(int, before);
        QFETCH(QString, reply);
        QFETCH(int, after);
        // The count is a qint16 and the test converts it back for comparison.
        QCOMPARE(int(NextNoDataCount(qint16(before), reply)), after);
    }

    // Each row gives an alarm word, the signal lamps that must be red, and the main alarm colour,
    // with -2 meaning it stays unchanged.
    void alarmWord_data() {
        QTest::addColumn<double>("word");
        QTest::addColumn<QList<int>>("redLamps");
        QTest::addColumn<int>("alarm"); // -2: unchanged
        QTest::newRow("zero") << 0.0 << QList<int>{} << MeterColour::Black;
        // Word 40 lights lamps 0 and 1, 64 lights lamp 3, and 20 lights lamps 2 and 4.
        QTest::newRow("overvoltage and shutdown") << 40.0 << QList<int>{0, 1} << MeterColour::Red;
        QTest::newRow("loss of sensing") << 64.0 << QList<int>{3} << MeterColour::Red;
        QTest::newRow("limiting and underfrequency")
            << 20.0 << QList<int>{2, 4} << MeterColour::Red;
        // Word 3 lights only lamps 5 and 6 and leaves the main alarm indicator untouched.
        QTest::newRow("modes only") << 3.0 << QList<int>{5, 6} << -2;
    }
    void alarmWord() {
        QFETCH(double, word);
        QFETCH(QList<int>, redLamps);
        QFETCH(int, alarm);
        const AlarmLamps lamps = DecodeAlarmWord(word);
        // Every signal lamp is checked, so any lamp not listed must be black.
        for (int i = 0; i < kMeteringSignalCount; ++i)
            QCOMPARE(lamps.signal[size_t(i)],
                     redLamps.contains(i) ? MeterColour::Red : MeterColour::Black);
        QCOMPARE(lamps.alarm.value_or(-2), alarm);
    }

    void switchWord() {
        // Word 101 gives the two breakers closed with red lamps and VM open with a black lamp.
        const std::optional<SwitchLamps> s = DecodeSwitchWord(101);
        QVERIFY(s);
        QCOMPARE(s->text, (std::array<QString, 3>{QStringLiteral("52 JK switch closed"),
                                                  QStringLiteral("52 LM switch closed"),
                                                  QStringLiteral("VM switch open")}));
        QCOMPARE(s->lamp,
                 (std::array<int, 3>{MeterColour::Red, MeterColour::Red, MeterColour::Black}));
        QCOMPARE(DecodeSwitchWord(10)->text[2], QStringLiteral("VM switch closed"));
        // Words 7 and 112 give no result at all, so the switch lamps are left as they were.
        QVERIFY(!DecodeSwitchWord(7));
        QVERIFY(!DecodeSwitchWord(112));
    }

    void modes_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("varPf");
        QTest::addColumn<int>("box");
        QTest::addColumn<int>("greenVarPfLamp"); // -1: lamps untouched (manual)
        // Mode 1 is manual and 2 is AVR; varPf 2, 1 and 0 select VAR, PF and off, which pick
        // setpoint boxes 22, 23 and 20.
        QTest::newRow("manual") << 1 << 2 << 21 << -1;
        QTest::newRow("avr var") << 2 << 2 << 22 << 2;
        QTest::newRow("avr pf") << 2 << 1 << 23 << 1;
        QTest::newRow("avr off") << 2 << 0 << 20 << 0;
    }
    void modes() {
        QFETCH(int, mode);
        QFETCH(int, varPf);
        QFETCH(int, box);
        QFETCH(int, greenVarPfLamp);
        const MeteringModes m{mode, varPf, 1, varPf, 1};
        QCOMPARE(GoverningSetpointBox(m), box);
        const ModeIndicators ind = ComputeModeIndicators(m);
        // Analysis is available outside manual mode only.
        QCOMPARE(ind.analysisEnabled, mode != 1);
        QCOMPARE(ind.manualLamp, mode == 1 ? MeterColour::Green : MeterColour::Grey);
        QCOMPARE(ind.avrLamp, mode == 1 ? MeterColour::Grey : MeterColour::Green);
        // In manual mode no VAR/PF lamp set is produced at all.
        QCOMPARE(ind.varPfLamps.has_value(), greenVarPfLamp >= 0);
        if (greenVarPfLamp >= 0) {
            // OFF lights red, PF and VAR green.
            const int lit = greenVarPfLamp == 0 ? MeterColour::Red : MeterColour::Green;
            QCOMPARE((*ind.varPfLamps)[size_t(greenVarPfLamp)], lit);
        }
        // The match lamps come out grey then green for every row here.
        QCOMPARE(ind.matchLamps, (std::array<int, 2>{MeterColour::Grey, MeterColour::Green}));
    }

    void trendStoreKeepsTwoHoursAndExports() {
        TrendStore store;
        MeteringValues v;
        v[3] = 120.5;
        // t0 is an arbitrary millisecond timestamp; only the differences matter.
        const qint64 t0 = 1'700'000'000'000;
        store.append(t0, v);
        v[3] = std::nullopt;
        // A sample whose field is missing is still kept, as the count of 2 shows.
        store.append(t0 + 1000, v);
        QCOMPARE(store.samples().size(), size_t(2));
        v[3] = 121;
        // Two hours of designed time (a tenth of that on the tests' clock).
        const qint64 keep = TimeScale::wallMs(int(TrendStore::kKeepMs));
        // The first sample, at t0, is now older than the kept window. The second, at t0 + 1000, is
        // still inside it, since it is only keep − 500 old.
        store.append(t0 + keep + 500, v);
        QCOMPARE(store.samples().size(), size_t(2)); // the first fell out
        // value takes the 1-based field number: index 3 is field 4.
        QCOMPARE(store.samples().back().value(4), std::optional(121.0));
        QCOMPARE(store.samples().front().value(4), std::nullopt);
        // toCsv takes 0-based indices and writes a header, then one line per sample.
        const QStringList lines = store.toCsv({3}).split(QLatin1Char('\n'));
        QCOMPARE(lines.value(0), QStringLiteral("Time,Vavg (V)"));
        // The sample without Vavg ends with an empty column.
        QVERIFY(lines.value(1).endsWith(QLatin1Char(','))); // missing field: empty column
        QVERIFY(lines.value(2).endsWith(QStringLiteral(",121")));

        QTemporaryDir dir;
        QString error;
        QVERIFY(store.writeCsv(dir.filePath(QStringLiteral("t.csv")), {3}, &error));
        // A path into a directory that does not exist fails and fills in the error text.
        QVERIFY(!store.writeCsv(dir.filePath(QStringLiteral("no/such/t.csv")), {3}, &error));
        QVERIFY(!error.isEmpty());

        // The command line's meter keeps only the newest record.
        store.setCapacity(1);
        QCOMPARE(store.samples().size(), size_t(1));
        store.append(t0 + keep + 600, v);
        QCOMPARE(store.samples().size(), size_t(1));
        // With capacity 1, each append replaces the sample, so only the latest timestamp remains.
        QCOMPARE(store.samples().back().msecs, t0 + keep + 600);
    }
};

// Adds this class to the suite's test registry so the runner executes it.
ZVR_REGISTER_TEST(MeteringDecodeTest)
#include "metering_decode_test.moc"
