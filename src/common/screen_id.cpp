/*
 * Maps a screen number to its caption through a table ordered like the Screen enum.
 */
#include "common/screen_id.h"

#include <array>

namespace zvr {

namespace {

const std::array<QString, kScreenCount> kCaptions = {
    QStringLiteral("System Configuration"), QStringLiteral("Setting Adjustments"),
    QStringLiteral("Control Gain"),         QStringLiteral("Analysis"),
    QStringLiteral("Protection Settings"),  QStringLiteral("Metering, Operation and Alarms"),
};

} // namespace

QString ScreenCaption(int n) {
    // Negative and too-large numbers give an empty caption instead of indexing outside the table.
    return n >= 0 && n < kScreenCount ? kCaptions[static_cast<size_t>(n)] : QString();
}

} // namespace zvr
