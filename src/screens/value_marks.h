#pragma once

#include <QColor>

namespace zvr {

// The marks of values the unit does not hold, the same on every screen and in All Parameters:
// a value typed and not sent, or not in the unit, on amber; one the unit never gave in grey
// italics.
inline const QColor kNotSentBase(255, 230, 150);
inline const QColor kNotReadText(105, 105, 105);

} // namespace zvr
