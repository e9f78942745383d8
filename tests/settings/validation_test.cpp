/*
 * Tests the numeric input helpers and InputValidator that guard settings fields. The helpers cover
 * reading text as a number under a chosen decimal separator, filtering single typed keys, starting
 * a field edit and checking the finished edit against one or two ranges. BeginFieldEdit must run
 * first: it stores the field's value under its index and selects its text. RangeCheck then either
 * formats and accepts the text, or puts the stored text back and reports through the prompts
 * object. ScriptedPrompts records messages and beeps instead of showing them. FakeField drives the
 * validator without widgets, and the last two tests wire FieldEditAdapter to real QLineEdit
 * widgets.
 */
#include "settings/field_edit_adapter.h"
#include "settings/input_validation.h"

#include "scripted_prompts.h"
#include "test_registry.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>

using namespace zvr;
using zvr::test::ScriptedPrompts;

namespace {

// kGerman is also passed with a '.' separator in isNumeric and rangeCheck, so those rows show that
// the separator argument, not the locale, decides how a decimal mark reads.
const QLocale kGerman(QLocale::German, QLocale::Germany);
const QLocale kUs(QLocale::English, QLocale::UnitedStates);

// A field without widgets; "active" is whatever the test says.
class FakeField : public EditableField {
public:
    // The index is the key the validator files saved values under, as savedFieldValue(3) reads
    // back in beginFieldEdit.
    explicit FakeField(int index, QString text = {}) : index_(index), text_(std::move(text)) {}

    int index() const override { return index_; }
    QString text() const override { return text_; }
    void setText(const QString& text) override { text_ = text; }
    // Returns the public flag, so a test can say the focus already left the field; RangeCheck then
    // calls setFocus when it rejects, and leaves the focus alone otherwise.
    bool isActive() const override { return active; }
    void setFocus() override {
        active = true;
        ++focusCalls;
    }
    void select(int start, int length) override {
        selStart = start;
        selLength = length;
    }
    void setMaxLength(int length) override { maxLength = length; }

    bool active = true;
    int focusCalls = 0;
    // -1 means select or setMaxLength was never called, which messageBoxFocusMovesDoNotCheckAgain
    // relies on to prove a nested BeginFieldEdit did nothing.
    int selStart = -1;
    int selLength = -1;
    int maxLength = -1;

private:
    int index_;
    QString text_;
};

// Scripted prompts that also run a hook while a message box is "up", the way focus handlers run
// while a real box moves the focus.
class HookedPrompts : public ScriptedPrompts {
public:
    // Runs before the scripted answer is returned, so code inside it sees the validator while its
    // check is still open.
    std::function<void()> whileShown;
    MsgAnswer messageBox(const QString& text, const QString& title, MsgIcon icon,
                         MsgButtons buttons, int defaultButton) override {
        if (whileShown)
            whileShown();
        return ScriptedPrompts::messageBox(text, title, icon, buttons, defaultButton);
    }
};

// Lines are joined by CRLF with fixed leading blanks, and the limits print without trailing zeros
// (150, not 150.00); the comparisons are exact, so spacing matters.
const QString kOutOfRange150 = QStringLiteral("The input value is out of the range\r\n"
                                              "          Max Value: 150\r\n"
                                              "           Min Value: 1");

} // namespace

// Each slot with a _data partner runs once per row added there, and QFETCH pulls that row's
// columns by name.
class ValidationTest : public QObject {
    Q_OBJECT
private slots:
    void toNumber_data();
    void toNumber();
    void isNumeric_data();
    void isNumeric();
    void filterKey_data();
    void filterKey();
    void beginFieldEdit();
    void rangeCheck_data();
    void rangeCheck();
    void outOfRangeMessage();
    void twoRangeMessage_data();
    void twoRangeMessage();
    void twoRangesSilentWhenFirstIsEmpty();
    void oneCheckPerEdit();
    void messageBoxFocusMovesDoNotCheckAgain();
    void savedValueIndexOutOfRange();
    void lineEditKeys();
    void lineEditLeavingWithBadValue();
};

void ValidationTest::toNumber_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<double>("expected");

    const QChar point = QLatin1Char('.');
    const QChar comma = QLatin1Char(',');
    // With '.' the parser reads the leading number and stops at the first character that cannot
    // continue it, so "1,25" gives 1 and "1200>" gives 1200.
    QTest::newRow("point: letters after") << "12.5abc" << point << kUs << 12.5;
    QTest::newRow("point: empty") << "" << point << kUs << 0.0;
    QTest::newRow("point: lone minus") << "-" << point << kUs << 0.0;
    QTest::newRow("point: comma stops") << "1,25" << point << kUs << 1.0;
    QTest::newRow("point: reply with prompt") << "1200>" << point << kUs << 1200.0;
    // With ',' both ',' and '.' read as the decimal mark and neither acts as a group separator,
    // which is why "1.500" is 1.5.
    QTest::newRow("comma: locale number") << "1,25" << comma << kGerman << 1.25;
    QTest::newRow("comma: blanks around") << " -0,6 " << comma << kGerman << -0.6;
    // The unit writes "."; a group separator reading would make this 125.
    QTest::newRow("comma: unit decimal") << "12.5" << comma << kGerman << 12.5;
    QTest::newRow("comma: no grouping") << "1.500" << comma << kGerman << 1.5;
    QTest::newRow("comma: reply with prompt") << "1200>" << comma << kGerman << 1200.0;
    QTest::newRow("comma: letters") << "abc" << comma << kGerman << 0.0;
    QTest::newRow("comma: lone minus") << "-" << comma << kGerman << 0.0;
    // Text that a locale parser could read as a non-finite value gives 0, like any other text that
    // is not a number.
    QTest::newRow("comma: nan is no number") << "nan" << comma << kGerman << 0.0;
    QTest::newRow("comma: inf is no number") << "inf" << comma << kGerman << 0.0;
}

void ValidationTest::toNumber() {
    QFETCH(QString, text);
    QFETCH(QChar, separator);
    QFETCH(QLocale, locale);
    QFETCH(double, expected);
    QCOMPARE(ToNumber(text, separator, locale), expected);
}

void ValidationTest::isNumeric_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<bool>("expected");

    const QChar point = QLatin1Char('.');
    const QChar comma = QLatin1Char(',');
    QTest::newRow("point: number") << "-12.5" << point << true;
    QTest::newRow("point: comma") << "1,5" << point << false;
    QTest::newRow("point: lone minus") << "-" << point << false;
    QTest::newRow("point: minus inside") << "1-2" << point << false;
    QTest::newRow("point: empty") << "" << point << false;
    // Under ',' either mark is one decimal point, but a second one makes the text fail, as "1,2,3"
    // shows.
    QTest::newRow("comma: locale number") << "1,5" << comma << true;
    QTest::newRow("comma: unit decimal") << "1.5" << comma << true;
    QTest::newRow("comma: two commas") << "1,2,3" << comma << false;
    QTest::newRow("comma: nan") << "nan" << comma << false;
}

void ValidationTest::isNumeric() {
    QFETCH(QString, text);
    QFETCH(QChar, separator);
    QFETCH(bool, expected);
    QCOMPARE(IsNumeric(text, separator, kGerman), expected);
}

void ValidationTest::filterKey_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<bool>("accepted");

    const QChar point = QLatin1Char('.');
    const QChar comma = QLatin1Char(',');
    // Key codes are plain ints; among the control codes in these rows, only 8 passes.
    QTest::newRow("backspace") << 8 << point << true;
    QTest::newRow("digit 0") << int('0') << point << true;
    QTest::newRow("digit 9") << int('9') << comma << true;
    QTest::newRow("minus") << int('-') << comma << true;
    QTest::newRow("point as separator") << int('.') << point << true;
    QTest::newRow("comma as separator") << int(',') << comma << true;
    QTest::newRow("point with comma separator") << int('.') << comma << false;
    QTest::newRow("comma with point separator") << int(',') << point << false;
    QTest::newRow("enter") << 13 << point << false;
    QTest::newRow("letter") << int('a') << point << false;
    QTest::newRow("exponent letter") << int('E') << point << false;
    QTest::newRow("plus") << int('+') << point << false;
    QTest::newRow("blank") << int(' ') << point << false;
    QTest::newRow("escape") << 27 << point << false;
    QTest::newRow("paste control code") << 22 << point << false;
}

void ValidationTest::filterKey() {
    QFETCH(int, key);
    QFETCH(QChar, separator);
    QFETCH(bool, accepted);

    ScriptedPrompts prompts;
    // An accepted key comes back unchanged and a refused one comes back as 0; each refusal costs
    // exactly one beep and each acceptance none.
    QCOMPARE(FilterKey(key, separator, prompts), accepted ? key : 0);
    QCOMPARE(prompts.beeps, accepted ? 0 : 1);
}

void ValidationTest::beginFieldEdit() {
    ScriptedPrompts prompts;
    InputValidator v(prompts, QLatin1Char(','), kGerman);

    FakeField field(3, QStringLiteral("12,50"));
    // Arguments are the field, min, max and length limit. Here it reads 12.5 from "12,50", saves
    // it under index 3 and as the edit start value, rewrites the text in its shortest form "12,5",
    // selects all 4 characters and sets the limit to 6.
    v.BeginFieldEdit(field, 1, 150, 6);
    QCOMPARE(v.savedFieldValue(3), 12.5);
    QCOMPARE(v.editStartValue(), 12.5);
    QCOMPARE(field.text(), QStringLiteral("12,5"));
    QCOMPARE(field.selStart, 0);
    QCOMPARE(field.selLength, 4);
    QCOMPARE(field.maxLength, 6);

    // A limit shorter than the value shown must not cut it.
    FakeField longValue(4, QStringLiteral("1234,56"));
    // "1234,56" is 7 characters, so the limit of 6 is raised to 7 rather than cutting the value
    // shown.
    v.BeginFieldEdit(longValue, 0, 9999, 6);
    QCOMPARE(longValue.text(), QStringLiteral("1234,56"));
    QCOMPARE(longValue.maxLength, 7);
    // Starting an edit never prompts or beeps, even with a limit that had to be raised.
    QVERIFY(prompts.messages.isEmpty());
    QCOMPARE(prompts.beeps, 0);
}

void ValidationTest::rangeCheck_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("messages");
    QTest::addColumn<int>("beeps");

    const QChar point = QLatin1Char('.');
    const QChar comma = QLatin1Char(',');
    // The field starts at 100 each time.
    QTest::newRow("in range, formatted")
        << "12.5" << 1.0 << 150.0 << "##0.00" << point << "12.50" << true << 0 << 0;
    QTest::newRow("at upper bound")
        << "150" << 1.0 << 150.0 << "##0.00" << point << "150.00" << true << 0 << 0;
    QTest::newRow("blanks around")
        << " 42 " << 1.0 << 150.0 << "##0.00" << point << "42.00" << true << 0 << 0;
    QTest::newRow("comma separator")
        << "1,5" << 1.0 << 150.0 << "##0.00" << comma << "1,50" << true << 0 << 0;
    // A rejected value gives one message and one beep, and the text goes back to "100" exactly as
    // it was before the edit, not to the formatted "100.00".
    QTest::newRow("above max") << "151" << 1.0 << 150.0 << "##0.00" << point << "100" << false << 1
                               << 1;
    QTest::newRow("below min") << "0.5" << 1.0 << 150.0 << "##0.00" << point << "100" << false << 1
                               << 1;
    // Checked before rounding to the picture: 0.005 would show as 0.01.
    QTest::newRow("below min before rounding")
        << "0.005" << 0.01 << 1000.0 << "###0.00" << point << "100" << false << 1 << 1;
    QTest::newRow("TD above 1") << "1.5" << 0.0 << 1.0 << "###0.00" << point << "100" << false << 1
                                << 1;
    // Empty or blank text is accepted without a prompt and replaced by the saved start value,
    // formatted with the picture.
    QTest::newRow("empty restores quietly")
        << "" << 1.0 << 150.0 << "##0.00" << point << "100.00" << true << 0 << 0;
    QTest::newRow("blank restores quietly")
        << "  " << 1.0 << 150.0 << "##0.00" << point << "100.00" << true << 0 << 0;
    // When min is not below max, an out-of-range value only beeps and is put back, while a value
    // equal to a min that equals max is accepted.
    QTest::newRow("min equals max: silent")
        << "6" << 5.0 << 5.0 << "#0" << point << "100" << false << 0 << 1;
    QTest::newRow("min equals max: the value")
        << "5" << 5.0 << 5.0 << "#0" << point << "5" << true << 0 << 0;
    QTest::newRow("min above max: silent")
        << "7" << 10.0 << 5.0 << "#0" << point << "100" << false << 0 << 1;
    // Not a number: would be sent as 0 or its leading digits, so it is put back.
    QTest::newRow("lone minus") << "-" << 1.0 << 150.0 << "##0.00" << point << "100" << false << 0
                                << 1;
    QTest::newRow("minus inside") << "1-2" << 1.0 << 150.0 << "##0.00" << point << "100" << false
                                  << 0 << 1;
    QTest::newRow("two separators")
        << "1,2,3" << 1.0 << 150.0 << "##0.00" << comma << "100" << false << 0 << 1;
    // "1e400" goes past the double range and gets the range message, unlike the silent
    // not-a-number rows above.
    QTest::newRow("overflow") << "1e400" << 1.0 << 150.0 << "##0.00" << point << "100" << false << 1
                              << 1;
}

void ValidationTest::rangeCheck() {
    QFETCH(QString, typed);
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(QString, format);
    QFETCH(QChar, separator);
    QFETCH(QString, shown);
    QFETCH(bool, accepted);
    QFETCH(int, messages);
    QFETCH(int, beeps);

    ScriptedPrompts prompts;
    InputValidator v(prompts, separator, kGerman);
    FakeField field(0, QStringLiteral("100"));
    // The edit has to begin before the typed text is set, because BeginFieldEdit records "100" as
    // the text to restore.
    v.BeginFieldEdit(field, min, max, 6);
    field.setText(typed);

    QCOMPARE(v.RangeCheck(field, min, max, format), accepted);
    QCOMPARE(field.text(), shown);
    QCOMPARE(prompts.messages.size(), messages);
    QCOMPARE(prompts.beeps, beeps);
    // The field stayed active, so a rejection has no reason to pull the focus back.
    QCOMPARE(field.focusCalls, 0); // the field kept the focus
}

void ValidationTest::outOfRangeMessage() {
    // A generator PT ratio of 151 in a 1..150 field, left with Tab: the focus already moved on.
    ScriptedPrompts prompts;
    InputValidator v(prompts, QLatin1Char('.'), kUs);
    FakeField ratio(0, QStringLiteral("2"));
    v.BeginFieldEdit(ratio, 1, 150, 6);
    ratio.setText(QStringLiteral("151"));
    // Marking the field inactive acts as if Tab had already moved the focus away. The rejection
    // then calls setFocus once and reselects the restored "2", one character long.
    ratio.active = false;

    QVERIFY(!v.RangeCheck(ratio, 1, 150, QStringLiteral("##0.00")));
    QCOMPARE(prompts.messages.size(), 1);
    QCOMPARE(prompts.messages[0].text, kOutOfRange150);
    QCOMPARE(prompts.messages[0].title, QStringLiteral("Input Error"));
    QCOMPARE(prompts.messages[0].icon, MsgIcon::Exclamation);
    QCOMPARE(prompts.messages[0].buttons, MsgButtons::Ok);
    // rangeMessage keeps the text of the last range message shown.
    QCOMPARE(v.rangeMessage(), kOutOfRange150);
    QCOMPARE(ratio.text(), QStringLiteral("2"));
    QCOMPARE(ratio.focusCalls, 1);
    QCOMPARE(ratio.selLength, 1);

    // Limits in the message use the person's separator.
    ScriptedPrompts commaPrompts;
    InputValidator comma(commaPrompts, QLatin1Char(','), kGerman);
    FakeField gain(2, QStringLiteral("1"));
    comma.BeginFieldEdit(gain, 0.01, 1000, 7);
    gain.setText(QStringLiteral("0,005"));
    // 0.005 is below 0.01, and the message prints that limit as "0,01" while 1000 gets no group
    // separator.
    QVERIFY(!comma.RangeCheck(gain, 0.01, 1000, QStringLiteral("###0.00")));
    QCOMPARE(commaPrompts.texts(),
             QStringList{QStringLiteral("The input value is out of the range\r\n"
                                        "          Max Value: 1000\r\n"
                                        "           Min Value: 0,01")});
}

void ValidationTest::twoRangeMessage_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("message");

    const QChar point = QLatin1Char('.');
    const QChar comma = QLatin1Char(',');
    const QString pointMessage =
        QStringLiteral("The setting range should be either between -1 and -0.6\r\n"
                       "or between 0.6 and 1\r\n");
    // Accepted values take the "0.000" picture; both ranges include their bounds, so 0.6 and 1
    // pass.
    QTest::newRow("leading") << "-0.8" << point << "-0.800" << QString();
    QTest::newRow("lagging bound") << "0.6" << point << "0.600" << QString();
    QTest::newRow("unity") << "1" << point << "1.000" << QString();
    // A rejected value restores "0.9" and gets the two-range message, which ends with its own
    // CRLF.
    QTest::newRow("between the ranges") << "0.5" << point << "0.9" << pointMessage;
    QTest::newRow("below both") << "-1.2" << point << "0.9" << pointMessage;
    QTest::newRow("comma separator")
        << "0,1" << comma << "0,9"
        << QStringLiteral("The setting range should be either between -1 and -0,6\r\n"
                          "or between 0,6 and 1\r\n");
}

void ValidationTest::twoRangeMessage() {
    QFETCH(QString, typed);
    QFETCH(QChar, separator);
    QFETCH(QString, shown);
    QFETCH(QString, message);

    ScriptedPrompts prompts;
    InputValidator v(prompts, separator, kGerman);
    // The starting text is written with the row's separator so BeginFieldEdit reads 0.9 either
    // way.
    FakeField pf(3, separator == QLatin1Char(',') ? QStringLiteral("0,9") : QStringLiteral("0.9"));
    v.BeginFieldEdit(pf, -1, 1, 6);
    pf.setText(typed);

    // This overload takes a first range, the picture and then a second range; it returns true
    // exactly when the row expects no message.
    QCOMPARE(v.RangeCheck(pf, -1, -0.6, QStringLiteral("0.000"), 0.6, 1), message.isEmpty());
    QCOMPARE(pf.text(), shown);
    QCOMPARE(prompts.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    if (!message.isEmpty()) {
        QCOMPARE(prompts.titles(), QStringList{QStringLiteral("Input Error")});
        QCOMPARE(prompts.messages[0].icon, MsgIcon::Exclamation);
        QCOMPARE(prompts.beeps, 1);
    }
}

void ValidationTest::twoRangesSilentWhenFirstIsEmpty() {
    ScriptedPrompts prompts;
    InputValidator v(prompts, QLatin1Char('.'), kUs);
    FakeField field(4, QStringLiteral("1"));
    // The limits given to BeginFieldEdit play no part here; RangeCheck's own limits decide.
    v.BeginFieldEdit(field, 0, 0, 6);
    field.setText(QStringLiteral("5"));
    // A first range with min equal to max makes the two-range check silent: a beep and the old
    // text, no message.
    QVERIFY(!v.RangeCheck(field, 1, 1, QStringLiteral("0.000"), 2, 3));
    QVERIFY(prompts.messages.isEmpty());
    QCOMPARE(prompts.beeps, 1);
    QCOMPARE(field.text(), QStringLiteral("1"));
}

void ValidationTest::oneCheckPerEdit() {
    ScriptedPrompts prompts;
    InputValidator v(prompts, QLatin1Char('.'), kUs);
    FakeField field(0, QStringLiteral("100"));
    v.BeginFieldEdit(field, 1, 150, 6);

    // Enter checks; leaving the field afterwards does not check the same text again.
    field.setText(QStringLiteral("151"));
    QVERIFY(!v.RangeCheck(field, 1, 150, QStringLiteral("##0.00")));
    QCOMPARE(field.text(), QStringLiteral("100"));
    field.active = false;
    // This call is answered with true without checking, because the text has not changed since the
    // rejected check in this edit. That is why the text stays "100" instead of becoming "100.00".
    QVERIFY(v.RangeCheck(field, 1, 150, QStringLiteral("##0.00")));
    QCOMPARE(prompts.messages.size(), 1);
    QCOMPARE(field.text(), QStringLiteral("100")); // not reformatted: no second check ran

    // Typing again after the check is a new edit: it is checked.
    field.active = true;
    // setText counts as new typing, so the next call checks again.
    field.setText(QStringLiteral("200"));
    QVERIFY(!v.RangeCheck(field, 1, 150, QStringLiteral("##0.00")));
    QCOMPARE(prompts.messages.size(), 2);

    // So is the same text in a new edit session.
    v.BeginFieldEdit(field, 1, 150, 6);
    // A fresh BeginFieldEdit starts a new session, so the same "100" is checked, accepted and
    // formatted.
    QVERIFY(v.RangeCheck(field, 1, 150, QStringLiteral("##0.00")));
    QCOMPARE(field.text(), QStringLiteral("100.00"));
}

void ValidationTest::messageBoxFocusMovesDoNotCheckAgain() {
    // Field A is left with Tab towards B holding a bad value. While the message is up the focus
    // handlers run: B gets and loses the focus, A gets it back. None of that may check again,
    // show a second message, or change what A gets back.
    HookedPrompts prompts;
    InputValidator v(prompts, QLatin1Char('.'), kUs);
    FakeField a(0, QStringLiteral("100"));
    FakeField b(1, QStringLiteral("500"));
    v.BeginFieldEdit(a, 1, 150, 6);
    a.setText(QStringLiteral("151"));
    a.active = false;
    b.active = true;

    bool pendingInside = false;
    bool shown = false;
    // The hook repeats the focus traffic a real box causes: B gains the focus (value saved, edit
    // begun), B is left (checked), then A regains it.
    prompts.whileShown = [&] {
        if (shown)
            return; // a broken guard would recurse here; the counts below catch it
        shown = true;
        // checkPending is true while the message box of an unfinished check is open.
        pendingInside = v.checkPending();
        v.SaveFieldValue(b.index(), v.toNumber(b.text()));
        v.BeginFieldEdit(b, 1, 150, 6);
        // During the open check RangeCheck answers true without checking, so B's out-of-range text
        // is neither rejected nor reported.
        QVERIFY(v.RangeCheck(b, 1, 150, QStringLiteral("##0.00"))); // 500 is out of range too
        v.SaveFieldValue(a.index(), v.toNumber(a.text()));          // A's text is "151.00" now
        v.BeginFieldEdit(a, 1, 150, 6);
        v.RangeCheck(a, 1, 150, QStringLiteral("##0.00"));
    };

    QVERIFY(!v.RangeCheck(a, 1, 150, QStringLiteral("##0.00")));
    QVERIFY(pendingInside);
    // The pending state clears once the box returns.
    QVERIFY(!v.checkPending());
    QCOMPARE(prompts.texts(), QStringList{kOutOfRange150});
    QCOMPARE(a.text(), QStringLiteral("100"));
    // SaveFieldValue made during the open check did not replace A's saved 100 with the 151 in its
    // text.
    QCOMPARE(v.savedFieldValue(a.index()), 100.0);
    QCOMPARE(a.focusCalls, 1);
    QCOMPARE(b.text(), QStringLiteral("500"));
    // A maxLength still at -1 shows that the nested BeginFieldEdit on B changed nothing.
    QCOMPARE(b.maxLength, -1);

    // Afterwards B is checked normally when its turn comes.
    prompts.whileShown = nullptr;
    v.BeginFieldEdit(b, 1, 150, 6);
    // With nothing pending, B's 500 is now checked and gives the second message.
    QVERIFY(!v.RangeCheck(b, 1, 150, QStringLiteral("##0.00")));
    QCOMPARE(prompts.messages.size(), 2);
}

void ValidationTest::savedValueIndexOutOfRange() {
    ScriptedPrompts prompts;
    InputValidator v(prompts);
    // Indexes 0 to 150 are stored; 151 and -1 are dropped, and reading them gives 0.
    v.SaveFieldValue(150, 7.5);
    v.SaveFieldValue(151, 1.0);
    v.SaveFieldValue(-1, 1.0);
    QCOMPARE(v.savedFieldValue(150), 7.5);
    QCOMPARE(v.savedFieldValue(151), 0.0);
    QCOMPARE(v.savedFieldValue(-1), 0.0);

    FakeField field(200, QStringLiteral("3"));
    // Index 200 is outside the store, so the empty text is replaced by the 0 read back for it and
    // formatted as "0".
    v.BeginFieldEdit(field, 0, 10, 6);
    field.setText(QString());
    QVERIFY(v.RangeCheck(field, 0, 10, QStringLiteral("#0")));
    QCOMPARE(field.text(), QStringLiteral("0"));
}

void ValidationTest::lineEditKeys() {
    ScriptedPrompts prompts;
    InputValidator v(prompts, QLatin1Char('.'), kUs);
    QLineEdit edit;
    // The adapter passes each key press on the QLineEdit through the validator's key filter with
    // v's current separator, and calls the handlers set below.
    auto* field = new FieldEditAdapter(&edit, 7, v);
    int enters = 0;
    int keys = 0;
    field->setEnterHandler([&](FieldEditAdapter& f) {
        ++enters;
        QCOMPARE(f.index(), 7);
    });
    field->setKeyHandler([&](FieldEditAdapter&) { ++keys; });
    QSignalSpy returnPressed(&edit, &QLineEdit::returnPressed);

    // 'a' and ',' are refused with a beep each, and only the five accepted keys reach the key
    // handler. The filter judges single keys, so a trailing minus still types.
    QTest::keyClicks(&edit, QStringLiteral("1a2.,5-"));
    QCOMPARE(edit.text(), QStringLiteral("12.5-"));
    QCOMPARE(prompts.beeps, 2);
    QCOMPARE(keys, 5);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QCOMPARE(edit.text(), QStringLiteral("12.5"));

    // Return and keypad Enter both go to the enter handler and are swallowed; since the filter
    // refuses code 13, each also beeps, bringing the count from 2 to 4.
    QTest::keyClick(&edit, Qt::Key_Return);
    QTest::keyClick(&edit, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(enters, 2);
    QCOMPARE(prompts.beeps, 4);
    QCOMPARE(returnPressed.count(), 0); // Enter never reaches the field
    QCOMPARE(edit.text(), QStringLiteral("12.5"));

    // With "," as separator the comma types and the point beeps.
    v.setDecimalSeparator(QLatin1Char(','));
    edit.clear();
    QTest::keyClicks(&edit, QStringLiteral("1.,5"));
    QCOMPARE(edit.text(), QStringLiteral("1,5"));
    QCOMPARE(prompts.beeps, 5);

    // Select all and type over it, as in any field; a paste counts as an edit.
    QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(&edit, QStringLiteral("7"));
    QCOMPARE(edit.text(), QStringLiteral("7"));
    const int keysBefore = keys;
    // The paste reaches the key handler once and does not beep.
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(keys, keysBefore + 1);
    QCOMPARE(prompts.beeps, 5);
}

void ValidationTest::lineEditLeavingWithBadValue() {
    ScriptedPrompts prompts;
    InputValidator v(prompts, QLatin1Char('.'), kUs);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* editA = new QLineEdit(QStringLiteral("100"), &window);
    auto* editB = new QLineEdit(QStringLiteral("7"), &window);
    layout->addWidget(editA);
    layout->addWidget(editB);
    int sent = 0;
    // Both adapters share v and the same handlers. Gaining the focus begins an edit with limits 1
    // to 150, while losing it or pressing Enter runs the check, and only an accepted Enter counts
    // as sent.
    for (QLineEdit* edit : {editA, editB}) {
        auto* field = new FieldEditAdapter(edit, edit == editA ? 0 : 1, v);
        field->setFocusInHandler([&](FieldEditAdapter& f) { v.BeginFieldEdit(f, 1, 150, 6); });
        field->setFocusOutHandler(
            [&](FieldEditAdapter& f) { v.RangeCheck(f, 1, 150, QStringLiteral("##0.00")); });
        field->setEnterHandler([&](FieldEditAdapter& f) {
            if (v.RangeCheck(f, 1, 150, QStringLiteral("##0.00")))
                ++sent;
        });
    }
    window.show();
    // Focus events, and with them BeginFieldEdit, arrive only once the window is active.
    QVERIFY(QTest::qWaitForWindowActive(&window));

    editA->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY_WITH_TIMEOUT(editA->hasFocus(), 5000);
    // BeginFieldEdit from the focus-in handler selected the whole text.
    QCOMPARE(editA->selectedText(), QStringLiteral("100"));

    // Enter with a bad value: one message, nothing sent, the old value back.
    QTest::keyClicks(editA, QStringLiteral("151"));
    QTest::keyClick(editA, Qt::Key_Return);
    QCOMPARE(sent, 0);
    QCOMPARE(prompts.messages.size(), 1);
    QCOMPARE(editA->text(), QStringLiteral("100"));

    // A good value goes out, formatted.
    QTest::keyClicks(editA, QStringLiteral("12.5"));
    QTest::keyClick(editA, Qt::Key_Return);
    QCOMPARE(sent, 1);
    QCOMPARE(editA->text(), QStringLiteral("12.50"));

    // Leaving with Tab and a bad value: one message, the focus comes back to A, B untouched.
    editA->selectAll();
    QTest::keyClicks(editA, QStringLiteral("999"));
    // Tab fires the focus-out check; the rejection brings the focus back to A with its old text
    // selected, and B keeps "7".
    QTest::keyClick(editA, Qt::Key_Tab);
    QCOMPARE(prompts.messages.size(), 2);
    QCOMPARE(prompts.texts().last(), kOutOfRange150);
    QCOMPARE(editA->text(), QStringLiteral("100"));
    QVERIFY(editA->hasFocus());
    QCOMPARE(editA->selectedText(), QStringLiteral("100"));
    QCOMPARE(editB->text(), QStringLiteral("7"));

    // Leaving with Tab and a good value: B gets the focus and its edit starts.
    QTest::keyClicks(editA, QStringLiteral("42"));
    // This time the check accepts and formats "42.00", B's focus-in begins its edit with "7"
    // selected, and no message is added.
    QTest::keyClick(editA, Qt::Key_Tab);
    QVERIFY(editB->hasFocus());
    QCOMPARE(editA->text(), QStringLiteral("42.00"));
    QCOMPARE(editB->selectedText(), QStringLiteral("7"));
    QCOMPARE(prompts.messages.size(), 2);
}

ZVR_REGISTER_TEST(ValidationTest)
#include "validation_test.moc"
