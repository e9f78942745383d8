#pragma once

#include <QDialog>

namespace zvr {

struct ProgramState;

// "ZVR-100 New Version Found": the unit's firmware is newer than this program. Only informs;
// the open sequence closes the port afterwards.
class NewVersionForm : public QDialog {
    Q_OBJECT
public:
    // The frame's icon and buttons beside the title, in pixels.
    static constexpr int kTitleButtonsRoom = 140;

    explicit NewVersionForm(const ProgramState& state, QWidget* parent = nullptr);
};

} // namespace zvr
