#pragma once

#include <QObject>

#include <memory>

namespace zvr::cli {

// Turns Ctrl-C (and a termination request) into a flag the event loop sees, so a command that
// runs until interrupted ends cleanly: the port closed, the last row complete. Only one may
// exist at a time; while none exists Ctrl-C ends the program at once, as usual.
class InterruptWatch : public QObject {
    Q_OBJECT
public:
    InterruptWatch();
    ~InterruptWatch() override;

    bool interrupted() const { return interrupted_; }

signals:
    void interruptRequested();

private:
    Q_INVOKABLE void onSignal();

    struct Platform;
    std::unique_ptr<Platform> platform_;
    bool interrupted_ = false;
};

} // namespace zvr::cli
