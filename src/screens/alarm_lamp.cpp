/*
 * Shows the alarm fill as the box's background colour: the lamp has a fixed size and a box frame,
 * and starts at fill 0.
 */
#include "screens/alarm_lamp.h"

#include <QPalette>

namespace zvr {

AlarmLamp::AlarmLamp(QSize size, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("shpAlarm"));
    setFrameShape(QFrame::Box);
    setFixedSize(size);
    // Without auto-fill the frame would not paint the Window colour set below.
    setAutoFillBackground(true);
    setFill(0);
}

void AlarmLamp::setFill(int alarmFill) {
    // Blue-green-red bytes, red in the low byte.
    QPalette p = palette();
    // For example, 255 gives red 255, green 0 and blue 0.
    p.setColor(QPalette::Window,
               QColor(alarmFill & 0xFF, (alarmFill >> 8) & 0xFF, (alarmFill >> 16) & 0xFF));
    setPalette(p);
}

} // namespace zvr
