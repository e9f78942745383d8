#include "settings/input_validation.h"

#include "common/leading_number.h"
#include "common/number_format.h"
#include "common/numeric_picture.h"

#include <algorithm>
#include <cmath>

namespace zvr {

namespace {

// Group separators are refused: texts with "." come from the unit or a file, where it is the
// decimal point ("." cannot be typed while the separator is ",").
QLocale numberLocale(const QLocale& locale) {
    QLocale l = locale;
    l.setNumberOptions(l.numberOptions() | QLocale::RejectGroupSeparator);
    return l;
}

std::optional<double> localeNumber(const QString& value, const QLocale& locale) {
    bool ok = false;
    const double v = numberLocale(locale).toDouble(value.trimmed(), &ok);
    // QLocale also reads "nan" and "inf", which are no input of ours.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// Holds CheckPending for the length of one check, including its message box.
class CheckScope {
public:
    CheckScope(const EditableField*& slot, const EditableField* field) : slot_(slot) {
        slot_ = field;
    }
    ~CheckScope() { slot_ = nullptr; }
    CheckScope(const CheckScope&) = delete;
    CheckScope& operator=(const CheckScope&) = delete;

private:
    const EditableField*& slot_;
};

} // namespace

double ToNumber(const QString& value, QChar decimalSeparator, const QLocale& locale) {
    if (decimalSeparator == QLatin1Char(',')) {
        if (const auto v = localeNumber(value, locale))
            return *v;
    }
    return ParseLeadingNumber(value);
}

bool IsNumeric(const QString& value, QChar decimalSeparator, const QLocale& locale) {
    if (decimalSeparator == QLatin1Char(',') && localeNumber(value, locale))
        return true;
    return IsPlainNumber(value);
}

int FilterKey(int keyCode, QChar decimalSeparator, UserPrompts& prompts) {
    const bool numberKey = keyCode == kKeyBackspace || keyCode == ',' || keyCode == '-' ||
                           keyCode == '.' || (keyCode >= '0' && keyCode <= '9');
    const bool otherSeparator = (keyCode == '.' && decimalSeparator == QLatin1Char(',')) ||
                                (keyCode == ',' && decimalSeparator == QLatin1Char('.'));
    if (numberKey && !otherSeparator)
        return keyCode;
    prompts.beep();
    return 0;
}

EditableField::~EditableField() = default;

InputValidator::InputValidator(UserPrompts& prompts, QChar decimalSeparator, const QLocale& locale)
    : prompts_(prompts), decimalSeparator_(decimalSeparator), locale_(locale) {}

double InputValidator::toNumber(const QString& value) const {
    return ToNumber(value, decimalSeparator_, locale_);
}

bool InputValidator::isNumeric(const QString& value) const {
    return IsNumeric(value, decimalSeparator_, locale_);
}

int InputValidator::filterKey(int keyCode) const {
    return FilterKey(keyCode, decimalSeparator_, prompts_);
}

void InputValidator::AcceptFieldEdit(EditableField& field) {
    const QString text = field.text().trimmed();
    if (checking_ != nullptr || !isNumeric(text))
        return;
    const double value = toNumber(text);
    if (editField_ == &field)
        editStartValue_ = value;
    SaveFieldValue(field.index(), value);
}

void InputValidator::SaveFieldValue(int index, double value) {
    // A running check's own focus moves must not overwrite the value it is about to put back.
    if (checking_ != nullptr)
        return;
    if (index >= 0 && index < kSavedFieldCount)
        savedFieldValue_[std::size_t(index)] = value;
}

double InputValidator::savedFieldValue(int index) const {
    return index >= 0 && index < kSavedFieldCount ? savedFieldValue_[std::size_t(index)] : 0.0;
}

void InputValidator::BeginFieldEdit(EditableField& field, double, double, int maxLength) {
    if (checking_ != nullptr)
        return; // the focus came here from a running check's message box or refocusing
    SaveFieldValue(field.index(), toNumber(field.text()));
    editField_ = &field;
    editStartValue_ = savedFieldValue(field.index());
    lastChecked_ = nullptr; // a new edit: its check runs

    const QString text = FormatGeneral(editStartValue_, decimalSeparator_);
    // The limit first: a line edit drops its selection when the limit changes. A limit shorter
    // than the value shown would cut it, and leaving the field would then store the cut value.
    field.setMaxLength(maxLength > 0 ? std::max(maxLength, int(text.size())) : 0);
    field.setText(text);
    field.select(0, int(text.size()));
}

bool InputValidator::RangeCheck(EditableField& field, double min, double max,
                                const QString& format) {
    return check(field, format, Range{min, max}, std::nullopt);
}

bool InputValidator::RangeCheck(EditableField& field, double min, double max, const QString& format,
                                double min2, double max2) {
    return check(field, format, Range{min, max}, Range{min2, max2});
}

bool InputValidator::check(EditableField& field, const QString& format, Range first,
                           std::optional<Range> second) {
    if (checking_ != nullptr)
        return true;
    if (lastChecked_ == &field && field.text() == lastCheckedText_)
        return true;

    const CheckScope pending(checking_, &field);
    const int index = field.index();
    // EditStartValue belongs to the field BeginFieldEdit prepared; any other field falls back
    // to its own saved value.
    const double startValue = editField_ == &field ? editStartValue_ : savedFieldValue(index);

    if (field.text().trimmed().isEmpty())
        field.setText(FormatGeneral(savedFieldValue(index), decimalSeparator_));

    bool accepted = true;
    const QString text = field.text().trimmed();
    if (!isNumeric(text)) {
        // A lone "-" or "1-2" would otherwise go out as 0 or as its leading digits, unchecked.
        prompts_.beep();
        putBack(field, startValue);
        accepted = false;
    } else {
        const double value = toNumber(text);
        field.setText(FormatPicture(value, format, decimalSeparator_));
        const bool inRange = first.contains(value) || (second && second->contains(value));
        if (!inRange) {
            refuse(first, second);
            putBack(field, startValue);
            accepted = false;
        }
    }
    lastChecked_ = &field;
    lastCheckedText_ = field.text();
    return accepted;
}

void InputValidator::RefuseOutOfRange(double min, double max) {
    refuse(Range{min, max}, std::nullopt);
}

void InputValidator::refuse(Range first, std::optional<Range> second) {
    prompts_.beep();
    rangeMessage_ = outOfRangeMessage(first, second);
    // A range that cannot hold any value is not the person's fault: no message.
    if (first.min < first.max)
        prompts_.messageBox(rangeMessage_, kInputErrorTitle, MsgIcon::Exclamation);
}

QString InputValidator::outOfRangeMessage(Range first, std::optional<Range> second) const {
    const auto number = [this](double v) { return FormatGeneral(v, decimalSeparator_); };
    const QString crlf = QStringLiteral("\r\n");
    if (!second) {
        return QStringLiteral("The input value is out of the range") + crlf +
               QStringLiteral("          Max Value: ") + number(first.max) + crlf +
               QStringLiteral("           Min Value: ") + number(first.min);
    }
    return QStringLiteral("The setting range should be either between ") + number(first.min) +
           QStringLiteral(" and ") + number(first.max) + crlf + QStringLiteral("or between ") +
           number(second->min) + QStringLiteral(" and ") + number(second->max) + crlf;
}

void InputValidator::putBack(EditableField& field, double value) {
    const QString text = FormatGeneral(value, decimalSeparator_);
    field.setText(text);
    if (!field.isActive())
        field.setFocus();
    // Ready to be typed over, as when the field gets the focus.
    field.select(0, int(text.size()));
}

} // namespace zvr
