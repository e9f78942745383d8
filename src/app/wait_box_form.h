#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QWindow;

namespace zvr {

class WaitBoxState;

// The modeless "Please wait" box of long transfers. It paints a WaitBoxState and shows or hides
// itself as the state says; the person cannot close it, only the program hides it. While the
// state offers a stop, a button passes the request on.
//
// The work behind the box holds the line, and no other input of the person may run in the
// middle of it. While the box is up with its stop, it lets the person's input reach itself (and
// the message boxes the work asks meanwhile, the stop's own question first) and drops every
// other: only then may the work's waits let input in at all (WaitBoxState::stopReachable).
class WaitBoxForm : public QDialog {
    Q_OBJECT
public:
    explicit WaitBoxForm(WaitBoxState& state, QWidget* parent = nullptr);
    ~WaitBoxForm() override;

public slots:
    // Escape ends up here: refused.
    void reject() override {}

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void paint();
    // Puts the filter of the person's input in place or takes it away.
    void guardInput(bool on);
    // The person's input for receiver may run now.
    bool reachable(QObject* receiver) const;
    // Takes the keyboard back when another window of the program gets it (a message box that
    // closed, a click on the main window), so Space and Enter keep reaching the stop.
    void keepFocus(QWindow* focused);

    WaitBoxState& state_;
    QLabel* label_;
    QProgressBar* progressBar1_;
    QPushButton* stopButton_;
    bool guarding_ = false;
};

} // namespace zvr
