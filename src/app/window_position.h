#pragma once

#include <QString>

#include <optional>

namespace zvr {

// Where the program keeps its few facts about this PC, below HKEY_CURRENT_USER.
inline const QString kRegistryHive = QStringLiteral("HKEY_CURRENT_USER");
inline const QString kRegistryKey = QStringLiteral("Software\\Orvane Duziduza\\ZVR100");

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
// Stores the PC port last chosen as the 32-bit number "DevCommPort" under "\Device"; a missing or
// negative port is stored as 0.
void SavePortSetting(std::optional<int> port);

} // namespace zvr
