#pragma once

#include <QSize>

namespace zvr {

// Sizes in the window's unit, twips: 1440 per logical inch.
constexpr double kTwipsPerInch = 1440.0;
int TwipsToPixels(double twips, double logicalDpi);
int PixelsToTwips(int pixels, double logicalDpi);

// The main window keeps about 9600 x 7200 twips: a size outside 9500..9800 wide or 7100..7400
// high is put back to 9600 x 7200 when the screen is at least 9650 wide or 7250 high, and
// maximised otherwise. A minimised window is left alone.
enum class WindowSizeAction { Keep, Restore, Maximise };
WindowSizeAction WindowSizeRule(QSize windowTwips, QSize screenTwips, bool minimised);
inline constexpr QSize kWindowSizeTwips{9600, 7200};

} // namespace zvr
