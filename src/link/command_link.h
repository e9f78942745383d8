#pragma once

#include "link/link_state.h"

#include <QObject>
#include <QTimer>

namespace zvr {

class SerialPort;
class UserPrompts;

// The one command transaction with the unit, its metering twin, and the two pacing waits.
// Everything runs on the UI thread: a wait blocks in the event loop until the port, a timer or
// another event wakes it, so the window stays live and the CPU idle.
class CommandLink : public QObject {
    Q_OBJECT
public:
    static inline const QString kError = QStringLiteral("ERROR");
    static inline const QString kTimeout = QStringLiteral("TIMEOUT");
    static inline const QString kBanner = QStringLiteral("FRONT RS-232 PORT");

    CommandLink(SerialPort& port, LinkState& state, UserPrompts& prompts,
                QObject* parent = nullptr);

    // Sends one command and collects the reply up to ExpectedPrompt, "?" or the port banner.
    // Returns the reply, "ERROR", "TIMEOUT", or empty (link closed; "?" to a gf-ver command).
    QString SendCommand(const QString& command, const QString& expectedPrompt, int timeoutMs);
    // The metering and step-response loops' exchange: ends only at ">" or ExpectedPrompt, and
    // tells the person on the third time-out in a row.
    QString SendMeteringCommand(const QString& command, const QString& expectedPrompt,
                                int timeoutMs);
    // Arms the transmit timer with ms and returns when it fires (the timer keeps running).
    void WaitTransmitDelay(int ms);
    // Arms the delay timer with ms and returns when it fires.
    void Delay(int ms);

    // The usual report of a failed exchange: "Communications return: " and the reply, titled
    // "ERROR", with the exclamation icon.
    void ShowCommReturn(const QString& reply);

    // Ends every wait in progress at its next check: timers off, all time-out flags set.
    void AbortWaits();

    SerialPort& port() { return port_; }
    LinkState& state() { return state_; }
    UserPrompts& prompts() { return prompts_; }

    // The main window's four timers; their events only set flags.
    QTimer& TransmitCommDelayTimer() { return transmitTimer_; }
    QTimer& MeteringTimerOnly() { return meteringTimer_; }
    QTimer& AnalysisTimerOnly() { return analysisTimer_; }
    QTimer& DelayTimer() { return delayTimer_; }

    // Characters sent and received since construction (benchmarks and traces).
    qint64 charactersSent() const { return sent_; }
    qint64 charactersReceived() const { return received_; }

signals:
    // The serial device vanished while the link was in use.
    void portLost();

private:
    enum class EndRule { Command, Metering };
    QString exchange(const QString& command, const QString& expectedPrompt, int timeoutMs,
                     EndRule rule);
    bool replyEnded(const QString& expectedPrompt, EndRule rule) const;
    QString takeInput();
    // Blocks in the event loop until something happens.
    static void waitForEvents();

    SerialPort& port_;
    LinkState& state_;
    UserPrompts& prompts_;
    QTimer transmitTimer_;
    QTimer meteringTimer_;
    QTimer analysisTimer_;
    QTimer delayTimer_;
    bool portLost_ = false;
    qint64 sent_ = 0;
    qint64 received_ = 0;
};

} // namespace zvr
