#pragma once

#include <QFrame>

namespace zvr {

// The "ALARM SIGNAL" indicator of the settings screens (`shpAlarm`): a small box filled with the
// shell's alarm fill, a colour as the unit's screens number them (0 black, 255 red).
class AlarmLamp : public QFrame {
public:
    explicit AlarmLamp(QSize size, QWidget* parent = nullptr);

    void setFill(int alarmFill);
};

} // namespace zvr
