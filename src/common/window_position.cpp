/*
 * Keeps the main window's top-left corner in the registry as text under the ScreenPosition key,
 * and reads it back. SaveWindowPosition writes both values through one clsRegistry object.
 * LoadWindowPosition reads each one with loadCoordinate, which falls back to "0" and rounds
 * whatever number the text starts with into an int.
 */
#include "common/window_position.h"

#include "common/cls_registry.h"
#include "common/leading_number.h"
#include "common/numeric_picture.h"
#include "common/rounding.h"

namespace zvr {

namespace {

const QString kScreenPositionKey = kRegistryKey + QStringLiteral("\\ScreenPosition");

int loadCoordinate(const QString& valueName) {
    const QVariant stored =
        clsRegistry().LoadValue(kScreenPositionKey, valueName, QStringLiteral("0"), kRegistryHive);
    // Anything that is not a number (a hand-edited value) puts the window at 0.
    return RoundHalfEvenClamped32(ParseLeadingNumber(stored.toString()));
}

} // namespace

void SaveWindowPosition(int topTwips, int leftTwips, bool minimised) {
    // The arguments themselves are overwritten, so a minimised save replaces any position stored
    // earlier with 0, 0.
    if (minimised) {
        topTwips = 0;
        leftTwips = 0;
    }
    clsRegistry registry;
    registry.SaveValue(kScreenPositionKey, QStringLiteral("Top"),
                       FormatPicture(topTwips, QStringLiteral("###0")), kRegistryHive, false);
    registry.SaveValue(kScreenPositionKey, QStringLiteral("Left"),
                       FormatPicture(leftTwips, QStringLiteral("###0")), kRegistryHive, false);
}

WindowPosition LoadWindowPosition() {
    // Top and Left are read separately: one unreadable value does not reset the other.
    return {loadCoordinate(QStringLiteral("Top")), loadCoordinate(QStringLiteral("Left"))};
}

} // namespace zvr
