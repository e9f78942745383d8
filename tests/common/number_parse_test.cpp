#include "common/leading_number.h"
#include "common/rounding.h"

#include "test_registry.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace zvr;

namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
} // namespace

class NumberParseTest : public QObject {
    Q_OBJECT
private slots:
    void parseLeadingNumber_data();
    void parseLeadingNumber();
    void isPlainNumber_data();
    void isPlainNumber();
    void roundHalfEven_data();
    void roundHalfEven();
    void roundClamped_data();
    void roundClamped();
};

void NumberParseTest::parseLeadingNumber_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");

    // Reading stops at the first character that cannot continue a number, and whatever was read so
    // far is the result.
    QTest::newRow("letters after") << "12.5abc" << 12.5;
    // Text with no number yields 0 rather than an error, so a result of 0 cannot tell "zero" from
    // "nothing read".
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("lone minus") << "-" << 0.0;
    QTest::newRow("lone point") << "." << 0.0;
    QTest::newRow("no digits") << "abc" << 0.0;
    // Only one leading sign is allowed. A second sign means no number at all, giving 0 rather than
    // 5 or -5.
    QTest::newRow("two signs") << "--5" << 0.0;
    QTest::newRow("prompt after value") << "1200>" << 1200.0;
    QTest::newRow("blanks and line end") << "  -3.5\r\n" << -3.5;
    QTest::newRow("plus sign") << "+7" << 7.0;
    QTest::newRow("leading point") << ".5" << 0.5;
    QTest::newRow("negative leading point") << "-.5" << -0.5;
    QTest::newRow("trailing point") << "5." << 5.0;
    QTest::newRow("second point ends") << "1.2.3" << 1.2;
    // A comma never acts as a decimal separator here, whatever the locale, so "1,5" reads as 1.
    QTest::newRow("comma ends") << "1,5" << 1.0;
    QTest::newRow("minus after digits ends") << "5-3" << 5.0;
    QTest::newRow("leading zeros") << "007" << 7.0;
    QTest::newRow("exact decimal") << "0.1" << 0.1;
    // Blanks, tabs and line feeds are skipped anywhere, as Val does; a carriage return is not.
    QTest::newRow("blank between digits") << "1 200" << 1200.0;
    QTest::newRow("tab and line feed between digits") << "\t4\n2" << 42.0;
    QTest::newRow("blank after sign") << "- 3" << -3.0;
    // A carriage return is not skipped, so it ends the number: "12\r34" gives 12, not 1234.
    QTest::newRow("carriage return ends") << "12\r34" << 12.0;
    QTest::newRow("exponent E") << "1.5E3" << 1500.0;
    // 'd' works as an exponent letter as well as 'e'/'E'.
    QTest::newRow("exponent d") << "1.5d3" << 1500.0;
    QTest::newRow("negative exponent") << "2e-2" << 0.02;
    QTest::newRow("exponent with blank") << "1E 2" << 100.0;
    // An exponent letter with no digits after it is ignored, and the mantissa read so far stands.
    QTest::newRow("exponent without digits") << "1e" << 1.0;
    QTest::newRow("exponent sign without digits") << "1e+x" << 1.0;
    // With no mantissa digits before it, an exponent gives nothing, so 0.
    QTest::newRow("exponent alone") << "e5" << 0.0;
    // Thirty digits exceed double precision; the expected value is the nearest double. QCOMPARE on
    // doubles allows for last-bit differences.
    QTest::newRow("long digits") << "123456789012345678901234567890" << 1.2345678901234568e29;
    QTest::newRow("overflow") << "1e400" << kInf;
    QTest::newRow("negative overflow") << "-1e400" << -kInf;
    // An exponent too long for any integer type still gives infinity rather than wrapping to some
    // other value.
    QTest::newRow("huge exponent digits") << "1e99999999999999999999" << kInf;
    QTest::newRow("underflow") << "1e-400" << 0.0;
    // 0.0000001e400 is 1e393, still beyond double range, so the leading fraction does not prevent
    // overflow.
    QTest::newRow("many zeros then overflow") << "0.0000001e400" << kInf;
}

void NumberParseTest::parseLeadingNumber() {
    QFETCH(QString, text);
    QFETCH(double, expected);
    const double got = ParseLeadingNumber(text);
    // No row expects NaN; this check makes a NaN result fail on its own line rather than only
    // through the comparison.
    QVERIFY(!std::isnan(got));
    QCOMPARE(got, expected);
}

void NumberParseTest::isPlainNumber_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");

    QTest::newRow("integer") << "12" << true;
    // Blanks and a line end around the number are allowed.
    QTest::newRow("blanks around") << " -1.5 \r\n" << true;
    QTest::newRow("trailing point") << "1." << true;
    QTest::newRow("leading point") << ".5" << true;
    QTest::newRow("exponent") << "+2E3" << true;
    QTest::newRow("negative exponent") << "1e-2" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("blanks only") << "   " << false;
    QTest::newRow("lone minus") << "-" << false;
    QTest::newRow("lone point") << "." << false;
    QTest::newRow("minus inside") << "1-2" << false;
    QTest::newRow("letters after") << "12abc" << false;
    QTest::newRow("exponent without digits") << "1e" << false;
    QTest::newRow("blank inside") << "1 2" << false;
    QTest::newRow("comma") << "1,5" << false;
    QTest::newRow("two points") << "1.2.3" << false;
    // Leading characters the parse does not skip: not a number it could read.
    QTest::newRow("carriage return first") << "\r12" << false;
    QTest::newRow("form feed first") << "\f12" << false;
    // Tab and line feed are skipped by the parse, so the same digits after them are accepted.
    QTest::newRow("tab and line feed first") << "\t\n12" << true;
}

// What IsPlainNumber calls a number is the number the parse reads.
void NumberParseTest::isPlainNumber() {
    QFETCH(QString, text);
    QFETCH(bool, expected);
    QCOMPARE(IsPlainNumber(text), expected);
    if (expected)
        QCOMPARE(ParseLeadingNumber(text), text.trimmed().toDouble());
}

void NumberParseTest::roundHalfEven_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("fits32");
    QTest::addColumn<qint64>("expected32");
    QTest::addColumn<bool>("fits16");
    QTest::addColumn<qint64>("expected16");

    // Exact halves go to the nearest even integer: 12.5 → 12 and 13.5 → 14.
    QTest::newRow("12.5 down to even") << 12.5 << true << 12LL << true << 12LL;
    QTest::newRow("13.5 up to even") << 13.5 << true << 14LL << true << 14LL;
    QTest::newRow("-2.5 to even") << -2.5 << true << -2LL << true << -2LL;
    QTest::newRow("-3.5 to even") << -3.5 << true << -4LL << true << -4LL;
    QTest::newRow("0.5 to zero") << 0.5 << true << 0LL << true << 0LL;
    QTest::newRow("below half") << 2.4999 << true << 2LL << true << 2LL;
    QTest::newRow("above half") << 2.5000001 << true << 3LL << true << 3LL;
    QTest::newRow("small negative") << -0.4 << true << 0LL << true << 0LL;
    // 1025 / 10.0 is exactly 102.5, so it goes to the even 102. 1035 / 10.0 in the next row goes
    // to 104.
    QTest::newRow("tenths 1025") << 1025 / 10.0 << true << 102LL << true << 102LL;
    QTest::newRow("tenths 1035") << 1035 / 10.0 << true << 104LL << true << 104LL;
    // 28.999999999999996 is not a half and simply rounds to 29.
    QTest::newRow("scaled 0.29") << 0.29 * 100 << true << 29LL << true << 29LL;
    QTest::newRow("int16 top") << 32767.4 << true << 32767LL << true << 32767LL;
    // 32767.5 rounds to the even 32768, which fits 32 bits but not 16. The range is checked on the
    // rounded value.
    QTest::newRow("int16 top half") << 32767.5 << true << 32768LL << false << 0LL;
    // -32768.5 rounds to the even -32768, which is exactly the int16 minimum, so it fits.
    QTest::newRow("int16 bottom half") << -32768.5 << true << -32768LL << true << -32768LL;
    QTest::newRow("below int16") << -32769.0 << true << -32769LL << false << 0LL;
    QTest::newRow("int32 top") << 2147483647.0 << true << 2147483647LL << false << 0LL;
    // 2147483647.5 rounds to 2147483648, one past the int32 maximum.
    QTest::newRow("int32 top half") << 2147483647.5 << false << 0LL << false << 0LL;
    // -2147483648.5 rounds to the even -2147483648, the int32 minimum.
    QTest::newRow("int32 bottom half") << -2147483648.5 << true << -2147483648LL << false << 0LL;
    QTest::newRow("below int32") << -2147483649.0 << false << 0LL << false << 0LL;
    QTest::newRow("huge") << 1e300 << false << 0LL << false << 0LL;
    // NaN and both infinities never fit either width.
    QTest::newRow("NaN") << kNaN << false << 0LL << false << 0LL;
    QTest::newRow("infinity") << kInf << false << 0LL << false << 0LL;
    QTest::newRow("minus infinity") << -kInf << false << 0LL << false << 0LL;
}

void NumberParseTest::roundHalfEven() {
    QFETCH(double, value);
    QFETCH(bool, fits32);
    QFETCH(qint64, expected32);
    QFETCH(bool, fits16);
    QFETCH(qint64, expected16);

    // The optional is empty when the value does not fit. The expected column is read only when the
    // row says it fits, and it is widened to qint64 so one column serves both widths.
    const std::optional<qint32> r32 = RoundHalfEvenToInt32(value);
    QCOMPARE(r32.has_value(), fits32);
    if (fits32)
        QCOMPARE(qint64(*r32), expected32);
    const std::optional<qint16> r16 = RoundHalfEvenToInt16(value);
    QCOMPARE(r16.has_value(), fits16);
    if (fits16)
        QCOMPARE(qint64(*r16), expected16);
}

void NumberParseTest::roundClamped_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<qint32>("expected");

    // The clamped form rounds halves to even like the optional form, but maps NaN to 0 and every
    // out-of-range value to the nearer int32 bound.
    QTest::newRow("half to even") << 2.5 << 2;
    QTest::newRow("negative half") << -3.5 << -4;
    QTest::newRow("NaN") << kNaN << 0;
    QTest::newRow("infinity") << kInf << std::numeric_limits<qint32>::max();
    QTest::newRow("minus infinity") << -kInf << std::numeric_limits<qint32>::min();
    QTest::newRow("too large") << 3e9 << std::numeric_limits<qint32>::max();
    QTest::newRow("too small") << -3e9 << std::numeric_limits<qint32>::min();
    // 2147483647.5 rounds to 2147483648, which is above the range, so the result clamps to the
    // maximum.
    QTest::newRow("top half") << 2147483647.5 << std::numeric_limits<qint32>::max();
}

void NumberParseTest::roundClamped() {
    QFETCH(double, value);
    QFETCH(qint32, expected);
    QCOMPARE(RoundHalfEvenClamped32(value), expected);
}

ZVR_REGISTER_TEST(NumberParseTest)
#include "number_parse_test.moc"
