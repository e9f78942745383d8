/*
 * Converts between twips and pixels and decides the main window's size and place. WindowSizeRule
 * chooses to maximise, restore or keep from the screen and window sizes in twips.
 * FramePositionOnScreens leaves a frame alone while its title bar can still be grabbed on some
 * available area. Otherwise it moves the frame into the area nearest to it.
 */
#include "common/window_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zvr {

int TwipsToPixels(double twips, double logicalDpi) {
    // Rounds to the nearest pixel, with halves rounded away from zero.
    return static_cast<int>(std::lround(twips * logicalDpi / kTwipsPerInch));
}

int PixelsToTwips(int pixels, double logicalDpi) {
    // A zero or negative dpi gives 0 rather than dividing by it.
    if (logicalDpi <= 0)
        return 0;
    return static_cast<int>(std::lround(pixels * kTwipsPerInch / logicalDpi));
}

WindowSizeAction WindowSizeRule(QSize windowTwips, QSize screenTwips, bool minimised) {
    if (minimised)
        return WindowSizeAction::Keep;
    const bool screenHolds = screenTwips.width() >= kWindowSizeTwips.width() &&
                             screenTwips.height() >= kWindowSizeTwips.height();
    // A screen smaller than the designed size in either direction is filled, whatever the window's
    // own size.
    if (!screenHolds)
        return WindowSizeAction::Maximise;
    // Smaller than designed cuts a screen short; anything larger is the person's choice.
    const bool tooSmall = windowTwips.width() < kWindowSizeTwips.width() ||
                          windowTwips.height() < kWindowSizeTwips.height();
    return tooSmall ? WindowSizeAction::Restore : WindowSizeAction::Keep;
}

QPoint FramePositionOnScreens(QPoint frameTopLeft, QSize frameSize,
                              const QList<QRect>& availableAreas) {
    if (availableAreas.isEmpty())
        return frameTopLeft;
    const QRect title(frameTopLeft,
                      QSize(frameSize.width(), std::min(kTitleBarPixels, frameSize.height())));
    for (const QRect& area : availableAreas) {
        const QRect on = area.intersected(title);
        // The title strip counts as reachable only when one area holds its full height and at
        // least a grip's width of it, or the whole title when it is narrower.
        if (on.height() == title.height() &&
            on.width() >= std::min(kTitleGripPixels, title.width()))
            return frameTopLeft;
    }
    // The screen nearest to the frame: the largest overlap, else the least distance.
    const QRect frame(frameTopLeft, frameSize);
    const QRect* best = nullptr;
    double bestScore = std::numeric_limits<double>::lowest();
    for (const QRect& area : availableAreas) {
        const QRect overlap = area.intersected(frame);
        double score = 0;
        // Overlapping areas score the size of their overlap and separate ones score minus their
        // gap, so any overlap beats any distance.
        if (!overlap.isEmpty()) {
            score = double(overlap.width()) * overlap.height();
        } else {
            // The 0 covers the case where the frame and the area overlap along this axis, leaving
            // no gap on it.
            const double dx =
                std::max({area.left() - frame.right(), frame.left() - area.right(), 0});
            const double dy =
                std::max({area.top() - frame.bottom(), frame.top() - area.bottom(), 0});
            score = -std::hypot(dx, dy);
        }
        // The comparison is strict, so on a tie the first area in the list is kept.
        if (!best || score > bestScore) {
            best = &area;
            bestScore = score;
        }
    }
    // Within the area, the top-left corner winning over the rest when the frame is larger.
    const int x =
        std::max(best->left(), std::min(frameTopLeft.x(), best->right() + 1 - frameSize.width()));
    const int y =
        std::max(best->top(), std::min(frameTopLeft.y(), best->bottom() + 1 - frameSize.height()));
    return {x, y};
}

} // namespace zvr
