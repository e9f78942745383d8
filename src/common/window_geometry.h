#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace zvr {

// Sizes in the window's unit, twips: 1440 per logical inch.
constexpr double kTwipsPerInch = 1440.0;
int TwipsToPixels(double twips, double logicalDpi);
int PixelsToTwips(int pixels, double logicalDpi);

// The main window's designed size, about 9600 x 7200 twips: the size it opens at and the smallest
// that shows every screen whole. The person may make it larger or maximise it. On a screen too
// small for the designed size it is maximised instead. A minimised window is left alone.
enum class WindowSizeAction { Keep, Restore, Maximise };
WindowSizeAction WindowSizeRule(QSize windowTwips, QSize screenTwips, bool minimised);
inline constexpr QSize kWindowSizeTwips{9600, 7200};

// Where a window frame of frameSize goes when asked to open at frameTopLeft, given the screens'
// available areas: where asked, while its title bar lies on a screen (wholly in height, at least
// kTitleGripPixels of its width) so the person can take hold of it; otherwise moved the least
// distance that puts the whole frame (as much of it as fits) on the screen nearest to it.
inline constexpr int kTitleGripPixels = 100;
inline constexpr int kTitleBarPixels = 24;
QPoint FramePositionOnScreens(QPoint frameTopLeft, QSize frameSize,
                              const QList<QRect>& availableAreas);

} // namespace zvr
