#pragma once

#include <QDialog>

class QTimer;

namespace zvr {

// Shown modally at start: exec() returns once its single 2-second timer has fired.
class SplashForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kShowTimeMs = 2000;

    explicit SplashForm(QWidget* parent = nullptr);

public slots:
    // Start-up goes on only after the timer: Escape and close requests are ignored.
    void reject() override {}

protected:
    void showEvent(QShowEvent* event) override;

private:
    void timerFired();

    QTimer* splashTimer_;
};

} // namespace zvr
