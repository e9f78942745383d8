#pragma once

#include <QDialog>
#include <QString>

class QLabel;

namespace zvr {

class ShellControls;
class UserPrompts;
struct ProgramState;

enum class AboutGesture { None, ShowFullVersion, ToggleFactoryMode };

// The About form's hidden gesture: moving the mouse over a label while holding the right mouse
// button alone, with Ctrl and Shift (and no other modifier) held. Over lblAboutVersion it shows
// the full version, over Label8 it switches factory mode; anything else does nothing.
AboutGesture AboutGestureFor(const QString& labelName, Qt::MouseButtons buttons,
                             Qt::KeyboardModifiers modifiers);

// "&About ": program name, version, catalog number and contact texts.
class AboutForm : public QDialog {
    Q_OBJECT
public:
    AboutForm(ProgramState& state, ShellControls& controls, UserPrompts& prompts,
              QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void toggleFactoryMode();

    ProgramState& state_;
    ShellControls& controls_;
    UserPrompts& prompts_;
    QLabel* lblAboutVersion_;
    QLabel* label8_;
    // One question per press: the mouse keeps moving while the gesture is held.
    bool factoryGestureHandled_ = false;
};

} // namespace zvr
