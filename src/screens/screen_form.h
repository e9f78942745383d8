#pragma once

#include "common/screen_id.h"
#include "common/shell_controls.h"

#include <QString>
#include <QWidget>

namespace zvr {

// One of the six screens the main window holds as child windows (ZVR00..ZVR05). The main window
// only knows this base: it positions and shows the screens, asks them to refill from the store,
// and hands them the shell's painted state. Each screen derives from it.
class ScreenForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int kScreenCount = zvr::kScreenCount;

    // The screen's number (its Tag) and caption; objectName "ZVR0<tag>".
    ScreenForm(int tag, const QString& caption, QWidget* parent = nullptr);

    int Tag() const { return tag_; }
    QString Caption() const { return windowTitle(); }

    // Loads the screen's fields from the settings store (run by ShowScreen).
    virtual void ShowScreenValues() {}
    // The store's values and nothing else: no read from the unit, no write (after a settings
    // file is loaded). Most screens' ShowScreenValues already is that.
    virtual void ShowStoreValues() { ShowScreenValues(); }
    // Runs each time the screen is shown after being hidden (the screen's activation).
    virtual void Activate() {}
    // Runs when another screen takes this one's place (the screen's unload).
    virtual void Unload() {}
    // ShowScreen puts a screen with tabs on its first tab.
    virtual void SelectFirstTab() {}
    // Version boxes, alarm lamps and whatever else of the shell's state the screen shows.
    virtual void PaintControls(const ShellControls::State& state) { Q_UNUSED(state); }

private:
    int tag_;
};

} // namespace zvr
