/*
 * Turns a double into its 15-significant-digit decimal digits and point position with
 * std::to_chars, then reads and rounds that form purely as strings. ToDecimalDigits builds the
 * value that integerDigits, fractionDigits and roundedTo then work on.
 */
#include "common/decimal_digits.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace zvr {

namespace {
constexpr int kSignificantDigits = 15;

void trimTrailingZeros(std::string& digits) {
    const auto last = digits.find_last_not_of('0');
    // All zeros become empty, which isZero reads as zero.
    digits.erase(last == std::string::npos ? 0 : last + 1);
}
} // namespace

DecimalDigits ToDecimalDigits(double value) {
    DecimalDigits d;
    if (value == 0.0 || !std::isfinite(value))
        return d;
    // "d.dddddddddddddde+XX" from to_chars: locale-independent, correctly rounded.
    char buf[64];
    const auto result = std::to_chars(buf, buf + sizeof buf, std::fabs(value),
                                      std::chars_format::scientific, kSignificantDigits - 1);
    const std::string text(buf, result.ptr);
    const auto e = text.find('e');
    // 1234.5 gives "1.23450000000000e+03": digits "123450000000000", pointPos 3 + 1 = 4, trimmed
    // to "12345", that is 0.12345 × 10^4.
    d.digits = text.substr(0, 1) + text.substr(2, e - 2);
    d.pointPos = std::atoi(text.c_str() + e + 1) + 1;
    trimTrailingZeros(d.digits);
    d.negative = value < 0;
    return d;
}

std::string DecimalDigits::integerDigits() const {
    if (pointPos <= 0)
        return {};
    std::string out = digits.substr(0, std::size_t(pointPos));
    // Pads where the point lies past the digits: "12" with pointPos 4 gives "1200".
    out.resize(std::size_t(pointPos), '0');
    return out;
}

std::string DecimalDigits::fractionDigits(int count) const {
    std::string out;
    out.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        // A negative at yields leading zeros: 0.05 (digits "5", pointPos -1) with count 3 gives
        // "050".
        const int at = pointPos + i; // index into digits of the i-th digit after the point
        out.push_back(at >= 0 && at < int(digits.size()) ? digits[std::size_t(at)] : '0');
    }
    return out;
}

DecimalDigits DecimalDigits::roundedTo(int decimals) const {
    const int keep = pointPos + decimals; // digits that stay
    if (isZero() || keep >= int(digits.size()))
        return *this;
    DecimalDigits r;
    r.negative = negative;
    if (keep < 0)
        return DecimalDigits{}; // below half a unit of the last decimal
    r.digits = digits.substr(0, std::size_t(keep));
    r.pointPos = pointPos;
    // 0.96 to one decimal keeps "9"; the dropped 6 rounds it up, the 9 becomes 0, a 1 is inserted
    // and pointPos becomes 1, giving 1.
    if (digits[std::size_t(keep)] >= '5') {
        int i = keep - 1;
        while (i >= 0 && r.digits[std::size_t(i)] == '9')
            r.digits[std::size_t(i--)] = '0';
        if (i >= 0) {
            ++r.digits[std::size_t(i)];
        } else {
            r.digits.insert(r.digits.begin(), '1'); // 9.99 -> 10.0
            ++r.pointPos;
        }
    }
    trimTrailingZeros(r.digits);
    if (r.digits.empty())
        return DecimalDigits{};
    return r;
}

} // namespace zvr
