#pragma once

#include <QString>
#include <QtGlobal>

namespace zvr {

// The six screens, by the number the program passes around (CurrentScreen, ScreenNumber).
enum class Screen : qint16 {
    SystemConfiguration = 0,
    SettingAdjustments = 1,
    ControlGains = 2,
    Analysis = 3,
    Protection = 4,
    Metering = 5,
};

constexpr int kScreenCount = 6;

constexpr qint16 screenNumber(Screen screen) {
    return static_cast<qint16>(screen);
}

// The screens' captions by number: "System Configuration" .. "Metering, Operation and Alarms";
// empty for any other number. The screens show them, and so do the views that name a screen.
QString ScreenCaption(int n);

} // namespace zvr
