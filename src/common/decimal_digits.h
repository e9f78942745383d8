#pragma once

#include <string>

namespace zvr {

// A finite double as decimal digits, rounded to 15 significant digits: the precision the general
// format and the numeric pictures work from, so that 0.1 + 0.2 reads as 0.3 and 2.675 as 2.675.
struct DecimalDigits {
    bool negative = false;
    std::string digits; // significant digits without leading or trailing zeros; empty for zero
    int pointPos = 0;   // value = 0.<digits> x 10^pointPos

    bool isZero() const { return digits.empty(); }
    // Digits before the point, no leading zeros ("" when the value is below 1).
    std::string integerDigits() const;
    // The first count digits after the point, padded with zeros.
    std::string fractionDigits(int count) const;
    // Rounds to `decimals` digits after the point, halves away from zero.
    DecimalDigits roundedTo(int decimals) const;
};

// value must be finite. Zero (also -0) gives negative = false and no digits.
DecimalDigits ToDecimalDigits(double value);

} // namespace zvr
