#include "common/leading_number.h"

#include <charconv>
#include <limits>
#include <string>

namespace zvr {

namespace {

bool isSkipped(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n');
}

bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The pieces of a number as read from the text; digits only, no separators.
struct NumberText {
    bool negative = false;
    std::string intDigits;
    std::string fracDigits;
    long long exponent = 0;
    qsizetype end = 0; // index just past the last character that belonged to the number
};

// Reads the number at the start of text. skipInside: skip blanks between the number's characters
// (Val does); otherwise a blank ends the number.
NumberText scanNumber(QStringView text, bool skipInside) {
    NumberText n;
    qsizetype i = 0;
    const qsizetype size = text.size();
    bool started = false;
    const auto skip = [&] {
        while (i < size && isSkipped(text[i]) && (skipInside || !started))
            ++i;
    };

    skip();
    if (i < size && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        n.negative = text[i] == QLatin1Char('-');
        started = true;
        ++i;
    }
    bool seenPoint = false;
    for (;;) {
        skip();
        if (i >= size)
            break;
        const QChar c = text[i];
        if (isDigit(c)) {
            (seenPoint ? n.fracDigits : n.intDigits).push_back(char(c.unicode()));
        } else if (c == QLatin1Char('.') && !seenPoint) {
            seenPoint = true;
        } else {
            break;
        }
        started = true;
        ++i;
        n.end = i;
    }
    if (n.intDigits.empty() && n.fracDigits.empty())
        return n;

    // Exponent: taken only when at least one digit follows the letter (and sign).
    skip();
    if (i < size) {
        const QChar e = text[i].toUpper();
        if (e == QLatin1Char('E') || e == QLatin1Char('D')) {
            qsizetype j = i + 1;
            const auto skipFrom = [&](qsizetype& k) {
                while (skipInside && k < size && isSkipped(text[k]))
                    ++k;
            };
            skipFrom(j);
            bool expNegative = false;
            if (j < size && (text[j] == QLatin1Char('+') || text[j] == QLatin1Char('-'))) {
                expNegative = text[j] == QLatin1Char('-');
                ++j;
            }
            long long exponent = 0;
            bool expDigits = false;
            for (;;) {
                skipFrom(j);
                if (j >= size || !isDigit(text[j]))
                    break;
                // Saturate: anything past this is infinity or zero anyway.
                if (exponent < 100000)
                    exponent = exponent * 10 + (text[j].unicode() - '0');
                expDigits = true;
                ++j;
                n.end = j;
            }
            if (expDigits)
                n.exponent = expNegative ? -exponent : exponent;
        }
    }
    return n;
}

double toDouble(const NumberText& n) {
    std::string digits = n.intDigits + n.fracDigits;
    const auto firstNonZero = digits.find_first_not_of('0');
    if (firstNonZero == std::string::npos)
        return n.negative ? -0.0 : 0.0;

    // digits × 10^(exponent - fraction length), handed to from_chars, which rounds correctly and
    // does not depend on the C locale.
    const long long scale = n.exponent - static_cast<long long>(n.fracDigits.size());
    std::string text = digits.substr(firstNonZero) + 'e' + std::to_string(scale);
    double value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // Magnitude: the number of digits before the point once leading zeros are gone.
        const long long magnitude = static_cast<long long>(digits.size() - firstNonZero) + scale;
        value = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return n.negative ? -value : value;
}

} // namespace

double ParseLeadingNumber(QStringView text) {
    return toDouble(scanNumber(text, true));
}

bool IsPlainNumber(QStringView text) {
    // Only the blanks the parse skips may lead (a carriage return before the digits would make
    // this say "number" and the parse read 0); anything blank may trail, as the parse ignores it.
    qsizetype from = 0;
    while (from < text.size() && isSkipped(text[from]))
        ++from;
    qsizetype to = text.size();
    while (to > from && text[to - 1].isSpace())
        --to;
    const QStringView trimmed = text.mid(from, to - from);
    if (trimmed.isEmpty())
        return false;
    const NumberText n = scanNumber(trimmed, false);
    if (n.intDigits.empty() && n.fracDigits.empty())
        return false;
    return n.end == trimmed.size();
}

} // namespace zvr
