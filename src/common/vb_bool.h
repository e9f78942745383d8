#pragma once

#include <QtGlobal>

namespace zvr {

// The unit's and the program's Booleans are 16-bit values: True = -1, False = 0. Any non-zero
// value reads as True. Kept as a type so that values written to files or shown as numbers keep
// that form, while code reads them as bool.
class VbBool {
public:
    static constexpr qint16 kTrue = -1;
    static constexpr qint16 kFalse = 0;

    constexpr VbBool() = default;
    constexpr VbBool(bool b) : value_(b ? kTrue : kFalse) {} // NOLINT: implicit by design
    static constexpr VbBool fromInt(qint16 raw) {
        VbBool v;
        v.value_ = raw;
        return v;
    }

    constexpr operator bool() const { return value_ != 0; } // NOLINT: implicit by design
    constexpr qint16 toInt() const { return value_ != 0 ? kTrue : kFalse; }

private:
    qint16 value_ = kFalse;
};

} // namespace zvr
