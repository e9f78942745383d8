/*
 * Table-driven Qt tests for three number-to-text helpers. FormatGeneral writes a double with a
 * chosen decimal separator, FormatPicture lays it out by a digit picture, and
 * DetectDecimalSeparator picks the separator for a locale. Each _data slot declares typed columns
 * and adds named rows. QtTest then runs the paired slot once per row; that slot fetches the
 * columns by name and compares one call's text with the expected string. QFETCH names and types
 * must match the addColumn calls, so changing a column means editing both slots.
 */
#include "common/decimal_separator.h"
#include "common/number_format.h"
#include "common/numeric_picture.h"

#include "test_registry.h"

#include <QTest>

#include <limits>

using namespace zvr;

namespace {
// Shared non-finite inputs. The rows compare produced strings, so a NaN row passes only if the
// formatter spells NaN out as text.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
} // namespace

// Q_OBJECT lets QtTest find the private slots through the meta-object. Because the class is
// declared in a .cpp file, the generated .moc file is included at the end.
class NumberFormatTest : public QObject {
    Q_OBJECT
private slots:
    void formatGeneral_data();
    void formatGeneral();
    void formatPicture_data();
    void formatPicture();
    void decimalSeparator_data();
    void decimalSeparator();
};

void NumberFormatTest::formatGeneral_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("expected");

    const QChar point = QLatin1Char('.');
    const QChar comma = QLatin1Char(',');
    // 1200 comes out with no decimal point and no digit grouping.
    QTest::newRow("integer") << 1200.0 << point << "1200";
    QTest::newRow("decimal") << 1.5 << point << "1.5";
    QTest::newRow("comma separator") << 1.5 << comma << "1,5";
    QTest::newRow("small") << 0.001 << point << "0.001";
    // 0.1 + 0.2 is 0.30000000000000004 as a double. Expecting "0.3" means the general format
    // rounds away the binary noise rather than printing full round-trip precision.
    QTest::newRow("binary noise hidden") << 0.1 + 0.2 << point << "0.3";
    // 0.29 * 100 is 28.999999999999996 as a double, and the expected text is the plain 29.
    QTest::newRow("scaled noise hidden") << 0.29 * 100 << point << "29";
    QTest::newRow("zero") << 0.0 << point << "0";
    // The sign of negative zero is dropped, so -0.0 reads the same as 0.0.
    QTest::newRow("negative zero") << -0.0 << point << "0";
    QTest::newRow("negative") << -1.25 << point << "-1.25";
    QTest::newRow("negative below one") << -0.6 << comma << "-0,6";
    // Neither very large nor very small magnitudes switch to exponent notation; every digit is
    // written out.
    QTest::newRow("large without exponent") << 1e20 << point << "100000000000000000000";
    QTest::newRow("tiny without exponent") << 1e-7 << point << "0.0000001";
    // This pins 15 significant digits. 123456789012345678 keeps 123456789012346, and the three
    // places after that become zeros.
    QTest::newRow("15 significant digits") << 123456789012345678.0 << point << "123456789012346000";
    // 1/3 stops after 15 significant threes.
    QTest::newRow("third") << 1.0 / 3 << point << "0.333333333333333";
    QTest::newRow("NaN") << kNaN << point << "NaN";
    // Negative infinity keeps its sign, as "-Inf".
    QTest::newRow("infinity") << -kInf << point << "-Inf";
}

void NumberFormatTest::formatGeneral() {
    QFETCH(double, value);
    QFETCH(QChar, separator);
    QFETCH(QString, expected);
    QCOMPARE(FormatGeneral(value, separator), expected);
}

void NumberFormatTest::formatPicture_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("expected");

    const QChar point = QLatin1Char('.');
    const QChar comma = QLatin1Char(',');
    // Pictures of the settings screens.
    QTest::newRow("##0.00") << 1.5 << "##0.00" << point << "1.50";
    // 151 fills all three integer places of ##0.
    QTest::newRow("##0.00 at limit") << 151.0 << "##0.00" << point << "151.00";
    // 1234.5 has more integer digits than the picture's three places, and all of them are still
    // written.
    QTest::newRow("integer part never cut") << 1234.5 << "##0.00" << point << "1234.50";
    QTest::newRow("##0.00 zero") << 0.0 << "##0.00" << point << "0.00";
    QTest::newRow("###0.0") << 9999.0 << "###0.0" << point << "9999.0";
    QTest::newRow("##0.0") << 12.3 << "##0.0" << point << "12.3";
    // A '0' place is always written and pads with a zero, while a '#' place appears only when
    // needed: 5 in #00.0 becomes 05.0.
    QTest::newRow("#00.0 pads") << 5.0 << "#00.0" << point << "05.0";
    QTest::newRow("#00.0") << 120.0 << "#00.0" << point << "120.0";
    // With no '0' before the point, a zero integer part prints nothing, leaving ".0".
    QTest::newRow("###.0 zero") << 0.0 << "###.0" << point << ".0";
    QTest::newRow("0.000 PF") << 1.0 << "0.000" << point << "1.000";
    QTest::newRow("#0.000 negative PF") << -0.6 << "#0.000" << point << "-0.600";
    QTest::newRow("###0.00 gain") << 35.0 << "###0.00" << point << "35.00";
    QTest::newRow("###0 whole") << 30.0 << "###0" << point << "30";
    // A picture keeps halves away from zero, 2.5 → 3. The integer rounding helpers tested
    // elsewhere send halves to even instead.
    QTest::newRow("# rounds half away") << 2.5 << "#" << point << "3";
    QTest::newRow("# negative half away") << -2.5 << "#" << point << "-3";
    // A picture of only '#' turns zero into empty text, not "0".
    QTest::newRow("# zero is empty") << 0.0 << "#" << point << "";
    // 0.4 rounds to 0, which the lone '#' then drops.
    QTest::newRow("# below half is empty") << 0.4 << "#" << point << "";
    QTest::newRow("#.0 below one") << 0.5 << "#.0" << point << ".5";
    QTest::newRow("0.0 below one") << 0.5 << "0.0" << point << "0.5";
    QTest::newRow("#.0 comma") << 0.5 << "#.0" << comma << ",5";
    QTest::newRow("comma separator") << 1.5 << "##0.00" << comma << "1,50";
    // Metering pictures with literal letters.
    QTest::newRow("0.000K") << 1.5 << "0.000K" << point << "1.500K";
    QTest::newRow("##0.0M") << 123.45 << "##0.0M" << point << "123.5M";
    // 0.99996 rounded to three decimals carries into the integer place, giving 1.000.
    QTest::newRow("0.000k carry") << 0.99996 << "0.000k" << point << "1.000k";
    // 123456.7 rounds to 123457, with one more digit than the five places; the literal G follows.
    QTest::newRow("####0G") << 123456.7 << "####0G" << point << "123457G";
    QTest::newRow("#####") << 1234567.0 << "#####" << point << "1234567";
    // Characters that are not digit places, such as the blank and the V, are copied as they are.
    QTest::newRow("blank and letter") << 12.34 << "#0.0 V" << point << "12.3 V";
    QTest::newRow("percent copied") << 50.0 << "0%" << point << "50%";
    // Rounding: halves away from zero on the value as written, with carries.
    QTest::newRow("field current example") << 12.345 << "##0.00" << point << "12.35";
    // The double nearest 2.675 lies slightly below it, so rounding its exact binary value would
    // give 2.67. The expected 2.68 requires rounding the decimal as written.
    QTest::newRow("2.675 as written") << 2.675 << "0.00" << point << "2.68";
    // Same case as above: the double nearest 1.005 is slightly below it, yet 1.01 is expected.
    QTest::newRow("1.005 as written") << 1.005 << "0.00" << point << "1.01";
    QTest::newRow("half of last decimal") << 0.005 << "###0.00" << point << "0.01";
    QTest::newRow("below half of last decimal") << 0.0049 << "0.00" << point << "0.00";
    // 9.996 rounds up to 10.00, so the carry adds an integer digit.
    QTest::newRow("carry into integer") << 9.996 << "0.00" << point << "10.00";
    // Sign.
    QTest::newRow("negative") << -1.5 << "#0.00" << point << "-1.50";
    // -0.001 rounds to zero at two decimals, and the minus sign goes with it.
    QTest::newRow("negative rounds to zero") << -0.001 << "0.00" << point << "0.00";
    QTest::newRow("negative zero") << -0.0 << "0.00" << point << "0.00";
    // -0.004 stays non-zero at three decimals, so its sign is kept.
    QTest::newRow("small negative kept") << -0.004 << "#0.000" << point << "-0.004";
    // Optional decimals and odd pictures.
    QTest::newRow("0.0# drops zero") << 1.5 << "0.0#" << point << "1.5";
    QTest::newRow("0.0# keeps digit") << 1.255 << "0.0#" << point << "1.26";
    // When the optional decimals are all dropped, the point itself still stays.
    QTest::newRow("#.## keeps point") << 1.0 << "#.##" << point << "1.";
    // With no integer places at all, the integer digit still appears: 5.5 gives 5.50.
    QTest::newRow("no integer places") << 5.5 << ".00" << point << "5.50";
    QTest::newRow("large") << 1e20 << "0" << point << "100000000000000000000";
    // An empty picture falls back to general formatting, and the separator argument still applies.
    QTest::newRow("empty picture is general") << 1.5 << "" << comma << "1,5";
    QTest::newRow("NaN") << kNaN << "0.00" << point << "NaN";
}

void NumberFormatTest::formatPicture() {
    QFETCH(double, value);
    QFETCH(QString, picture);
    QFETCH(QChar, separator);
    QFETCH(QString, expected);
    QCOMPARE(FormatPicture(value, picture, separator), expected);
}

void NumberFormatTest::decimalSeparator_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QChar>("expected");

    // Each row builds a locale explicitly, so the result does not depend on the machine's own
    // locale.
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << QChar(u',');
    QTest::newRow("US English") << QLocale(QLocale::English, QLocale::UnitedStates) << QChar(u'.');
    QTest::newRow("French") << QLocale(QLocale::French, QLocale::France) << QChar(u',');
    // Swiss German expects '.' even though German for Germany expects ','. The separator follows
    // the country, not only the language.
    QTest::newRow("Swiss German") << QLocale(QLocale::German, QLocale::Switzerland) << QChar(u'.');
    QTest::newRow("C") << QLocale::c() << QChar(u'.');
    // Neither "," nor ".": the program falls back to ".".
    QTest::newRow("Arabic") << QLocale(QLocale::Arabic, QLocale::Egypt) << QChar(u'.');
}

void NumberFormatTest::decimalSeparator() {
    QFETCH(QLocale, locale);
    QFETCH(QChar, expected);
    QCOMPARE(DetectDecimalSeparator(locale), expected);
}

// Registers the class through test_registry.h; the .moc include after it completes the Q_OBJECT
// class.
ZVR_REGISTER_TEST(NumberFormatTest)
#include "number_format_test.moc"
