#pragma once

#include "app/shell_controls.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <array>

class QLineEdit;

namespace zvr {

// One of the six screens the main window holds as child windows (ZVR00..ZVR05). The main window
// only knows this base: it positions and shows the screens, asks them to refill from the store,
// and hands them the shell's painted state. Each screen's own issue derives from it.
class ScreenForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int kScreenCount = 6;

    // The screen's number (its Tag) and caption; objectName "ZVR0<tag>".
    ScreenForm(int tag, const QString& caption, QWidget* parent = nullptr);

    int Tag() const { return tag_; }
    QString Caption() const { return windowTitle(); }

    // Loads the screen's fields from the settings store (run by ShowScreen).
    virtual void ShowScreenValues() {}
    // Runs each time the screen is shown after being hidden (the screen's activation).
    virtual void Activate() {}
    // ShowScreen puts a screen with tabs on its first tab.
    virtual void SelectFirstTab() {}
    // Version boxes, alarm lamps and whatever else of the shell's state the screen shows.
    virtual void PaintControls(const ShellControls::State& state) { Q_UNUSED(state); }

private:
    int tag_;
};

// ZVR00, System configuration. For now it holds the version boxes the connection paints:
// txtVersion0 the program's version, txtVersion1 the unit's ("x.xx.xx" while closed).
class SystemConfigurationSlot : public ScreenForm {
    Q_OBJECT
public:
    static inline const QColor kClosedColour = QColor(Qt::cyan);
    static inline const QColor kOpenColour = QColor(Qt::yellow);

    explicit SystemConfigurationSlot(QWidget* parent = nullptr);
    void PaintControls(const ShellControls::State& state) override;

private:
    std::array<QLineEdit*, 2> txtVersion_{};
};

// The screens' captions by number: "System Configuration" .. "Metering, Operation and Alarms".
QString ScreenCaption(int n);

} // namespace zvr
