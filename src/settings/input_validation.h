#pragma once

#include "common/user_prompts.h"

#include <QChar>
#include <QLocale>
#include <QString>

#include <array>
#include <optional>

namespace zvr {

// Text to number whatever the decimal separator. With ",": the text's conversion under locale
// when the whole text is a number there ("1,25" -> 1.25); group separators are not taken, so
// "12.5" as the unit writes it stays 12.5 rather than becoming 125. Otherwise, and always with
// ".", the leading-number parse ("12.5abc" -> 12.5, "" -> 0, "-" -> 0).
double ToNumber(const QString& value, QChar decimalSeparator,
                const QLocale& locale = QLocale::system());

// True when ToNumber reads the whole text (blanks at either end aside) as one number: a number
// under locale (with ",") or plain decimal text ("-1.5", "2E3"). "", "-", "1-2", "12abc" are not.
bool IsNumeric(const QString& value, QChar decimalSeparator,
               const QLocale& locale = QLocale::system());

constexpr int kKeyBackspace = 8;
constexpr int kKeyEnter = 13;

// Admits the keys that can form a number: Backspace, "-", the digits and the decimal separator
// ("," and "." both pass only as the separator). Returns keyCode, or 0 after a beep when refused.
// Enter is refused too: screens filter it before they check and send, so it beeps and never
// reaches the field.
int FilterKey(int keyCode, QChar decimalSeparator, UserPrompts& prompts);

// A numeric entry field as validation sees it; widgets adapt to it (FieldEditAdapter).
class EditableField {
public:
    virtual ~EditableField();
    // Index within the screen's field array: selects the SavedFieldValue slot.
    virtual int index() const = 0;
    virtual QString text() const = 0;
    virtual void setText(const QString& text) = 0;
    // The active control of its window (the one that has, or gets back, the focus).
    virtual bool isActive() const = 0;
    virtual void setFocus() = 0;
    virtual void select(int start, int length) = 0;
    // 0 or less: no limit.
    virtual void setMaxLength(int maxLength) = 0;
};

// The program-wide validation state of the numeric entry fields, and the checks that use it.
// One instance lives as long as the main window; every screen shares it.
class InputValidator {
public:
    static constexpr int kSavedFieldCount = 151;
    static inline const QString kInputErrorTitle = QStringLiteral("Input Error");

    explicit InputValidator(UserPrompts& prompts, QChar decimalSeparator = QLatin1Char('.'),
                            const QLocale& locale = QLocale::system());

    QChar decimalSeparator() const { return decimalSeparator_; }
    void setDecimalSeparator(QChar decimalSeparator) { decimalSeparator_ = decimalSeparator; }
    const QLocale& locale() const { return locale_; }
    void setLocale(const QLocale& locale) { locale_ = locale; }
    UserPrompts& prompts() const { return prompts_; }

    // The free functions above with this validator's separator, locale and prompts.
    double toNumber(const QString& value) const;
    bool isNumeric(const QString& value) const;
    int filterKey(int keyCode) const;

    // Call when the field gets the focus. Saves the field's present value (ToNumber of its text)
    // in SavedFieldValue, so callers need not, then shows it in general format, all selected, with
    // the given maximum length (never shorter than that text). The limits are the field's range;
    // they do not change what happens here.
    void BeginFieldEdit(EditableField& field, double lowLimit, double highLimit, int maxLength);

    // Call when the field loses the focus and from its Enter path before sending. An empty field
    // gets its saved value back. A number is rewritten in format (a numeric picture such as
    // "##0.00") and checked against min..max; out of range, the person hears a beep and reads
    // the "Input Error" message (none when min >= max), and the value the field had when it got
    // the focus is put back. Text that is not a number gets the same value back after a beep.
    // Returns false when the text was refused and the earlier value put back (the caller has
    // nothing new to send), true otherwise.
    //
    // Exactly one check runs per edit of a field. Calls made while a check runs are ignored (its
    // message box and its refocusing move the focus, and the focus handlers call back in here);
    // so is a second call for the field that was checked last while its text is still the one
    // that check left (Enter checks, then leaving the field must not check again).
    bool RangeCheck(EditableField& field, double min, double max, const QString& format);
    // Two allowed ranges, min..max or min2..max2, bounds included.
    bool RangeCheck(EditableField& field, double min, double max, const QString& format,
                    double min2, double max2);

    // Call when an Enter the check accepted has done its work (sent, or stored offline): what the
    // field shows now is the value a later refused entry puts back, not the one it had when it
    // got the focus.
    void AcceptFieldEdit(EditableField& field);

    // The refusal of a value outside min..max that was typed somewhere other than an entry field
    // (a parameter no screen shows): the beep and the "Input Error" message a field's check
    // gives, with the same silence when min >= max.
    void RefuseOutOfRange(double min, double max);

    // SavedFieldValue. Indexes outside 0..150 are ignored on write and read as 0.
    void SaveFieldValue(int index, double value);
    double savedFieldValue(int index) const;
    double editStartValue() const { return editStartValue_; }
    // The last out-of-range message built (also when it was not shown).
    const QString& rangeMessage() const { return rangeMessage_; }
    // CheckPending: true while a check runs (its message box may be up).
    bool checkPending() const { return checking_ != nullptr; }

private:
    struct Range {
        double min;
        double max;
        bool contains(double v) const { return v >= min && v <= max; }
    };

    bool check(EditableField& field, const QString& format, Range first,
               std::optional<Range> second);
    QString outOfRangeMessage(Range first, std::optional<Range> second) const;
    void refuse(Range first, std::optional<Range> second);
    void putBack(EditableField& field, double value);

    UserPrompts& prompts_;
    QChar decimalSeparator_;
    QLocale locale_;
    std::array<double, kSavedFieldCount> savedFieldValue_{};
    double editStartValue_ = 0.0;
    QString rangeMessage_;
    // Identities only, never dereferenced: the field BeginFieldEdit last prepared, the field whose
    // check is running, and the field (with the text it was left with) last checked.
    const EditableField* editField_ = nullptr;
    const EditableField* checking_ = nullptr;
    const EditableField* lastChecked_ = nullptr;
    QString lastCheckedText_;
};

} // namespace zvr
