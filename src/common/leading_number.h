#pragma once

#include <QStringView>

namespace zvr {

// Reads the number at the start of text the way the classic Val conversion does, with "." as
// the decimal point whatever the user's locale:
// - blanks, tabs and line feeds are skipped wherever they stand, also between digits
//   ("1 200" reads 1200, "  -3.5" reads -3.5); a carriage return ends the number;
// - an optional sign, digits, one ".", digits, then an optional exponent: E or D, an optional
//   sign and digits ("1.5E3" and "1.5d3" read 1500; an exponent without digits is ignored);
// - the first character that cannot continue the number ends it ("1200>" reads 1200);
// - no digits at all gives 0 ("", "-", "abc").
// Only decimal text is read (no "&H" prefixes). An exponent too large for a double gives
// plus or minus infinity, one too small gives 0; the result is never NaN.
double ParseLeadingNumber(QStringView text);

// True when the whole of text, blanks at either end aside, is one number in the form above
// (sign, digits, ".", exponent with digits) with at least one digit and no blanks inside.
// "1.", ".5", "-2E3" are numbers; "-", "1-2", "1e", "1 2", "12abc" are not.
bool IsPlainNumber(QStringView text);

} // namespace zvr
