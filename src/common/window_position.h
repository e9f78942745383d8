#pragma once

#include "common/cls_registry.h"

#include <QString>

#include <optional>

namespace zvr {

// Main window position in twips.
struct WindowPosition {
    int top = 0;
    int left = 0;
};

// Stores "Top" and "Left" as text under "\ScreenPosition"; a minimised window stores 0, 0 so the
// next start does not open off screen.
void SaveWindowPosition(int topTwips, int leftTwips, bool minimised);
// The stored position; 0, 0 when nothing (or nothing readable) is stored.
WindowPosition LoadWindowPosition();

} // namespace zvr
