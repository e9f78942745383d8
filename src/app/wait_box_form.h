#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace zvr {

class WaitBoxState;

// The modeless "Please wait" box of long transfers. It paints a WaitBoxState and shows or hides
// itself as the state says; the person cannot close it, only the program hides it. While the
// state offers a stop, a button passes the request on.
class WaitBoxForm : public QDialog {
    Q_OBJECT
public:
    explicit WaitBoxForm(WaitBoxState& state, QWidget* parent = nullptr);

public slots:
    // Escape ends up here: refused.
    void reject() override {}

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void paint();

    WaitBoxState& state_;
    QLabel* label_;
    QProgressBar* progressBar1_;
    QPushButton* stopButton_;
};

} // namespace zvr
