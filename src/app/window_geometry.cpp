/*
 * Converts sizes between twips and pixels at a given logical DPI, and decides from the window's
 * and the screen's sizes in twips whether the main window is kept, restored or maximised.
 */
#include "app/window_geometry.h"

#include <cmath>

namespace zvr {

int TwipsToPixels(double twips, double logicalDpi) {
    return static_cast<int>(std::lround(twips * logicalDpi / kTwipsPerInch));
}

int PixelsToTwips(int pixels, double logicalDpi) {
    // A zero or negative DPI gives 0 instead of a division by it.
    if (logicalDpi <= 0)
        return 0;
    return static_cast<int>(std::lround(pixels * kTwipsPerInch / logicalDpi));
}

WindowSizeAction WindowSizeRule(QSize windowTwips, QSize screenTwips, bool minimised) {
    if (minimised)
        return WindowSizeAction::Keep;
    const bool widthOff = windowTwips.width() > 9800 || windowTwips.width() < 9500;
    const bool heightOff = windowTwips.height() > 7400 || windowTwips.height() < 7100;
    if (!widthOff && !heightOff)
        return WindowSizeAction::Keep;
    // One roomy screen side is enough: a 9000 x 7300 twip screen restores, because 7300 >= 7250.
    const bool screenRoomy = screenTwips.width() >= 9650 || screenTwips.height() >= 7250;
    return screenRoomy ? WindowSizeAction::Restore : WindowSizeAction::Maximise;
}

} // namespace zvr
