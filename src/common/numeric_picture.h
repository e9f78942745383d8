#pragma once

#include <QChar>
#include <QString>

namespace zvr {

// Formats value with a numeric picture such as "##0.00", "#.0", "0.000K" or "##0.0M":
// - "0" is a digit that is always shown, "#" a digit shown only when significant. As in the
//   classic Format, every digit from the leftmost "0" before the point to the rightmost "0"
//   after it is shown; "#" places outside that span drop leading and trailing zeros;
// - the first "." stands for decimalSeparator and is always written ("#.0" of 0.5 gives ".5",
//   "0.0" gives "0.5", "#.##" of 1 gives "1.");
// - every other character ("K", "M", "G", "k", " V", "%", a second ".") is copied unchanged;
//   "%" does not scale the value;
// - the value is rounded to the picture's number of decimals, halves away from zero, from its
//   15-significant-digit decimal form (so 2.675 with "0.00" gives "2.68", as the person typed
//   it, not "2.67" from the binary value);
// - the integer part is never cut: digits beyond the picture's places are written in front;
// - a negative value gets a leading "-", unless it rounds to zero ("0.00", never "-0.00").
// An empty picture gives the general number format; so do NaN and infinities.
QString FormatPicture(double value, const QString& picture,
                      QChar decimalSeparator = QLatin1Char('.'));

// The number of decimals a picture rounds to: its digit places after the first "." ("##0.00"
// gives 2, "###0" 0).
int PictureDecimals(const QString& picture);

} // namespace zvr
