#include "common/numeric_picture.h"

#include "common/decimal_digits.h"
#include "common/number_format.h"

#include <cmath>
#include <vector>

namespace zvr {

namespace {

bool isPlace(QChar c) {
    return c == QLatin1Char('0') || c == QLatin1Char('#');
}

} // namespace

int PictureDecimals(const QString& picture) {
    const qsizetype point = picture.indexOf(QLatin1Char('.'));
    int decimals = 0;
    for (qsizetype i = point < 0 ? picture.size() : point + 1; i < picture.size(); ++i)
        if (isPlace(picture[i]))
            ++decimals;
    return decimals;
}

QString FormatPicture(double value, const QString& picture, QChar decimalSeparator) {
    if (picture.isEmpty() || !std::isfinite(value))
        return FormatGeneral(value, decimalSeparator);

    const qsizetype point = picture.indexOf(QLatin1Char('.'));
    const qsizetype intEnd = point < 0 ? picture.size() : point;

    // Digit places before and after the point, left to right, as indexes into the picture.
    std::vector<qsizetype> intPlaces;
    std::vector<qsizetype> fracPlaces;
    for (qsizetype i = 0; i < picture.size(); ++i) {
        if (isPlace(picture[i]))
            (i < intEnd ? intPlaces : fracPlaces).push_back(i);
    }

    const DecimalDigits rounded = ToDecimalDigits(value).roundedTo(int(fracPlaces.size()));

    // Integer digits: padded with zeros from the leftmost "0" place on.
    std::string intDigits = rounded.integerDigits();
    std::size_t required = 0;
    for (std::size_t i = 0; i < intPlaces.size(); ++i) {
        if (picture[intPlaces[i]] == QLatin1Char('0')) {
            required = intPlaces.size() - i;
            break;
        }
    }
    if (intDigits.size() < required)
        intDigits.insert(0, required - intDigits.size(), '0');

    // Fraction digits: trailing zeros dropped up to the rightmost "0" place.
    std::string fracDigits = rounded.fractionDigits(int(fracPlaces.size()));
    std::size_t fracRequired = 0;
    for (std::size_t i = fracPlaces.size(); i > 0; --i) {
        if (picture[fracPlaces[i - 1]] == QLatin1Char('0')) {
            fracRequired = i;
            break;
        }
    }
    while (fracDigits.size() > fracRequired && fracDigits.back() == '0')
        fracDigits.pop_back();

    // What each place writes. Without integer places the integer digits go just before the point.
    std::vector<QString> placeText(std::size_t(picture.size()));
    QString leadingDigits;
    if (intPlaces.empty()) {
        leadingDigits = QString::fromLatin1(intDigits);
    } else {
        const std::size_t places = intPlaces.size();
        const std::size_t len = intDigits.size();
        for (std::size_t j = 0; j < places && j < len; ++j) // j counts places from the right
            placeText[std::size_t(intPlaces[places - 1 - j])] = QLatin1Char(intDigits[len - 1 - j]);
        if (len > places) // never cut the integer part: the extra digits go in front
            placeText[std::size_t(intPlaces.front())].prepend(
                QString::fromLatin1(intDigits.substr(0, len - places)));
    }
    for (std::size_t i = 0; i < fracDigits.size(); ++i)
        placeText[std::size_t(fracPlaces[i])] = QLatin1Char(fracDigits[i]);

    QString out;
    if (rounded.negative && !rounded.isZero())
        out += QLatin1Char('-');
    if (point < 0)
        out += leadingDigits; // no digit place and no point: the value still goes in front
    for (qsizetype i = 0; i < picture.size(); ++i) {
        if (i == point) {
            out += leadingDigits;
            out += decimalSeparator;
        } else if (isPlace(picture[i])) {
            out += placeText[std::size_t(i)];
        } else {
            out += picture[i];
        }
    }
    return out;
}

} // namespace zvr
