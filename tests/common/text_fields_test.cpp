/*
 * Table-driven Qt tests for two text-field helpers run on reply-like text. GetValueAfter returns
 * the text after the k-th occurrence of a key, up to an end mark. GetNthField returns the k-th
 * piece after a separator. Each _data slot adds rows of inputs with the expected string, and the
 * paired slot compares one call against it. In every row, a missing key or field, k of zero, an
 * empty key or empty text yields an empty string rather than an error.
 */
#include "common/text_fields.h"

#include "test_registry.h"

#include <QTest>

using namespace zvr;

class TextFieldsTest : public QObject {
    Q_OBJECT
private slots:
    void getValueAfter_data();
    void getValueAfter();
    void getNthField_data();
    void getNthField();
};

void TextFieldsTest::getValueAfter_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("endMark");
    QTest::addColumn<int>("k");
    QTest::addColumn<QString>("expected");

    const QString crlf = QStringLiteral("\r\n");
    // The value runs from just after the key up to the first CRLF, so "1200" excludes the line end
    // and the prompt.
    QTest::newRow("read reply") << "Read cnf 11=1200\r\n>"
                                << "11=" << crlf << 1 << "1200";
    // Without the end mark the value runs to the end of the text, so the trailing '>' is included.
    QTest::newRow("no line end") << "Read cnf 11=1200>"
                                 << "11=" << crlf << 1 << "1200>";
    QTest::newRow("nothing after key") << "Read cnf 11="
                                       << "11=" << crlf << 1 << "";
    // The end mark directly after the key gives an empty value.
    QTest::newRow("rejected read") << "Read cnf 5=\r\n?\r\n>"
                                   << "5=" << crlf << 1 << "";
    QTest::newRow("key missing") << "ERROR"
                                 << "11=" << crlf << 1 << "";
    // "1=" also occurs inside "11=", but the first occurrence is in "1=5", so k=1 returns 5.
    QTest::newRow("first of several") << "Read cnf 1=5\r\nRead cnf 11=7"
                                      << "1=" << crlf << 1 << "5";
    QTest::newRow("second") << "a=1;a=2;a=3"
                            << "a="
                            << ";" << 2 << "2";
    // The k-th value with no end mark after it runs to the end of the text.
    QTest::newRow("last runs to end") << "a=1;a=2;a=3"
                                      << "a="
                                      << ";" << 3 << "3";
    QTest::newRow("fewer than k") << "a=1;a=2;a=3"
                                  << "a="
                                  << ";" << 4 << "";
    QTest::newRow("case-sensitive") << "Key=1"
                                    << "key="
                                    << ";" << 1 << "";
    // Occurrences may overlap, so the search moves on one character at a time. In "aaab", "aa"
    // occurs at 0 and 1, and the second is followed by "b".
    QTest::newRow("overlapping occurrences") << "aaab"
                                             << "aa"
                                             << "" << 2 << "b";
    // An empty end mark means the value takes the rest of the text, line end included.
    QTest::newRow("empty end mark takes the rest") << "x=1\r\n"
                                                   << "x="
                                                   << "" << 1 << "1\r\n";
    QTest::newRow("empty key") << "x=1"
                               << ""
                               << ";" << 1 << "";
    QTest::newRow("k zero") << "x=1"
                            << "x="
                            << ";" << 0 << "";
    QTest::newRow("empty text") << ""
                                << "x="
                                << ";" << 1 << "";
}

void TextFieldsTest::getValueAfter() {
    QFETCH(QString, text);
    QFETCH(QString, key);
    QFETCH(QString, endMark);
    QFETCH(int, k);
    QFETCH(QString, expected);
    QCOMPARE(GetValueAfter(text, key, endMark, k), expected);
}

void TextFieldsTest::getNthField_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("sep");
    QTest::addColumn<int>("k");
    QTest::addColumn<QString>("expected");

    const QString status = QStringLiteral("STATUS\r\n0\r\n>");
    // Splitting "STATUS\r\n0\r\n>" at "\n" gives "STATUS\r", "0\r" and ">". Field 1 is the piece
    // after the first separator, and the carriage return stays in it.
    QTest::newRow("status word") << status << "\n" << 1 << "0\r";
    // The last field has no separator after it and runs to the end of the text.
    QTest::newRow("last field") << status << "\n" << 2 << ">";
    QTest::newRow("beyond last") << status << "\n" << 3 << "";
    // Two adjacent separators give an empty field, which still counts in k.
    QTest::newRow("empty field") << "a,b,,c"
                                 << "," << 2 << "";
    QTest::newRow("after empty field") << "a,b,,c"
                                       << "," << 3 << "c";
    QTest::newRow("k zero") << "a,b"
                            << "," << 0 << "";
    // Text before the first separator is never a numbered field, so with no separator there is
    // nothing to return.
    QTest::newRow("no separator") << "abc"
                                  << "," << 1 << "";
    QTest::newRow("empty text") << ""
                                << "," << 1 << "";
}

void TextFieldsTest::getNthField() {
    QFETCH(QString, text);
    QFETCH(QString, sep);
    QFETCH(int, k);
    QFETCH(QString, expected);
    QCOMPARE(GetNthField(text, sep, k), expected);
}

ZVR_REGISTER_TEST(TextFieldsTest)
#include "text_fields_test.moc"
