#pragma once

#include "link/exchange_result.h"
#include "link/link_state.h"

#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <deque>
#include <functional>
#include <optional>

namespace zvr {

class SerialPort;
class UserPrompts;

// The owner of the line to the unit: the one command transaction, its metering twin, the pacing
// waits, and who may talk next.
//
// Everything runs on the UI thread. A wait blocks in the event loop until the port or a timer
// wakes it, so the window repaints and the CPU idles, but the person's input waits in Qt's queue
// until the exchange (and any sequence holding the line) is over: no click or key ever runs in
// the middle of one. The only wait that lets it in is a poll's IdlePause between two cycles; and
// while the wait box offers a stop its window keeps every other input away, so then the waits
// let in the press of that stop, which only raises a flag for the work to look at.
// Every action a person starts goes through PersonAction, which decides once, for every
// command, what it does when it meets the line busy: wait its turn, or be unavailable.
class CommandLink : public QObject {
    Q_OBJECT
public:
    static inline const QString kError = QStringLiteral("ERROR");
    static inline const QString kTimeout = QStringLiteral("TIMEOUT");
    static inline const QString kBanner = QStringLiteral("FRONT RS-232 PORT");

    CommandLink(SerialPort& port, LinkState& state, UserPrompts& prompts,
                QObject* parent = nullptr);

    // Sends one command and collects the reply up to ExpectedPrompt, "?" or the port banner,
    // and says how the exchange ended. Every other way of talking to the unit is built on it.
    ExchangeResult Transact(const QString& command, const QString& expectedPrompt, int timeoutMs);
    // The metering and step-response loops' exchange: ends only at ">" or ExpectedPrompt, and
    // tells the person on the third time-out in a row.
    ExchangeResult TransactMetering(const QString& command, const QString& expectedPrompt,
                                    int timeoutMs);
    // The same exchanges as text: the reply, "ERROR", "TIMEOUT", or empty (link closed; "?" to
    // a gf-ver command).
    QString SendCommand(const QString& command, const QString& expectedPrompt, int timeoutMs);
    QString SendMeteringCommand(const QString& command, const QString& expectedPrompt,
                                int timeoutMs);
    static QString ReplyText(const ExchangeResult& result, const QString& command);

    // Text that goes to the unit without an answer being collected (the baud probe, "help"
    // before closing, "access", "Defaultall", "Exit"): through the line's owner so the trace and
    // the character counts see it. False when the port could not take it.
    bool SendRaw(const QString& text);
    // Whatever the port has received since, taken from its buffer.
    QString TakeRaw();
    // Empties the port's input buffer.
    void ClearInput();
    // Arms the transmit timer with ms and returns when it fires (the timer keeps running).
    void WaitTransmitDelay(int ms);
    // Arms the delay timer with ms and returns when it fires.
    void Delay(int ms);
    // The same, as the time the unit has to answer raw text (the rate probe, the upload's port
    // check): under a test time scale, when nothing has been heard by its end, it goes on until
    // something is or the time-out floor has passed, so a genuine answer still fits.
    void DelayForAnswer(int ms);

    // The one rule for an echo: the reply holds the command's words, whole, in any case, with
    // the blanks the unit allows between words and around "=", and nothing that continues the
    // last word or number ("Edit set 1=5" is not answered by "Edit set 1=50"). Returns where
    // the echo ends in the reply.
    static std::optional<qsizetype> EchoEnd(const QString& reply, const QString& command);
    // What the reply gives after the command's own echo up to "=" ("Read prt 2=" or
    // "Edit set 14=") up to the end of its line. Nothing when the reply does not carry that
    // echo: a late reply to an earlier command never counts for this one.
    static std::optional<QString> EchoedValue(const QString& reply, const QString& command);
    // The reply carries the command's whole echo: it is this command's answer, not noise or
    // what is left of another's.
    static bool AnswersCommand(const QString& reply, const QString& command) {
        return EchoEnd(reply, command).has_value();
    }

    // The usual report of a failed exchange: "Communications return: " and the reply, titled
    // "ERROR", with the exclamation icon.
    void ShowCommReturn(const QString& reply);

    // Ends every wait in progress at its next check: timers off, all time-out flags set.
    void AbortWaits();

    // How something keeps the line beyond a single exchange.
    enum class LineUse {
        // A whole sequence (logon and whole-unit read, file send, Save all, the upload...):
        // the commands that would start another one are unavailable until it ends.
        Sequence,
        // One person's operation, or one cycle of a poll: other actions wait their turn.
        Operation,
    };
    // Keeps the line from construction to destruction.
    class LineHold {
    public:
        LineHold(CommandLink& link, LineUse use);
        ~LineHold();
        LineHold(const LineHold&) = delete;
        LineHold& operator=(const LineHold&) = delete;

    private:
        CommandLink& link_;
        LineUse use_;
    };
    [[nodiscard]] LineHold HoldLine(LineUse use) { return LineHold(*this, use); }

    // An exchange is in flight or something holds the line.
    bool LineBusy() const { return inExchange_ || sequences_ > 0 || operations_ > 0; }
    bool SequenceRunning() const { return sequences_ > 0; }

    // What a person's action does when it meets the line busy.
    enum class WhenBusy {
        WaitTurn,    // runs as soon as the line is free, after those that came before it
        Unavailable, // does nothing: its command is shown disabled while a sequence runs
    };
    // The gate of every person's action. On a free line runs it at once and holds the line
    // (as use says) until it returns; on a busy line it waits its turn, unless it is
    // Unavailable and a sequence runs. Returns true when it ran now.
    bool PersonAction(WhenBusy rule, LineUse use, std::function<void()> action);
    // A person's single operation (an Enter, an option, Raise, a screen button...).
    bool RunOperation(std::function<void()> action) {
        return PersonAction(WhenBusy::WaitTurn, LineUse::Operation, std::move(action));
    }
    // A command that starts a whole sequence (Get From ZVR, Send, Save all, File > Open...).
    bool RunSequence(std::function<void()> action) {
        return PersonAction(WhenBusy::Unavailable, LineUse::Sequence, std::move(action));
    }

    // A poll loop (metering, step response): it starts from the event loop once the line is
    // free and no other loop runs, never inside a sequence or a person's handler. A request
    // while another is waiting replaces it.
    void StartActivity(std::function<void()> loop);
    bool ActivityRunning() const { return activityRunning_; }
    bool ActivityPending() const { return bool(pendingActivity_); }
    // The poll's pause between two cycles: the one wait in which the person's input runs.
    void IdlePause(int ms);
    // For callers without a window (the command line, the benchmark): runs the event loop until
    // the poll loop asked for has run and returned.
    void RunActivity();

    // The link's record of the conversation (LinkState has no other writer).
    // A port was opened for a new conversation: nothing of an earlier one counts (a port that
    // went away, a run of misses), and the link stays closed until a unit answers.
    void BeginConversation();
    // A unit answered at this port: the conversation is open and its reads are answered.
    void MarkLinkOpen();
    // The conversation is over: the person closed it, the unit stopped answering, the port went
    // away, or it never began. The port itself is left as it is.
    void MarkLinkClosed();
    // The unit missed three commands in a row: the conversation is over, and the next one
    // starts its own count.
    void EndSilentConversation();
    // The polls count their own misses: a single one does not start the link's run of three.
    void ForgetLoneMiss();

    SerialPort& port() { return port_; }
    LinkState& state() { return state_; }
    const LinkState& state() const { return state_; }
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
    // The conversation began or ended.
    void linkOpenChanged(bool open);
    // A sequence took the line or gave it back.
    void sequenceRunningChanged(bool running);
    // A poll loop returned.
    void activityEnded();
    // A command's exchange ended, and how (watchers such as the soak benchmark; no caller of an
    // exchange relies on it).
    void exchangeEnded(const QString& command, zvr::ExchangeStatus status);
    // Nothing holds the line any more: the person's operation or the sequence that held it is
    // over, and with it every change it made to the settings store.
    void lineReleased();

private:
    enum class EndRule { Command, Metering };
    ExchangeResult exchange(const QString& command, const QString& expectedPrompt, int timeoutMs,
                            EndRule rule);
    bool replyEnded(const QString& expectedPrompt, EndRule rule) const;
    QString takeInput();
    // What the waits of an exchange or a sequence process: everything but the person's input,
    // unless the wait box's stop can be pressed (WaitBoxState::stopReachable).
    QEventLoop::ProcessEventsFlags heldInput() const;
    // Blocks in the event loop until the port or a timer wakes it; the person's input waits.
    void waitForEvents();
    // Blocks in the event loop until done is set (by a timer); the person's input waits, unless
    // the wait is a poll's idle pause.
    enum class Wait { Held, Idle };
    void wait(VbBool& done, Wait kind = Wait::Held);
    // The delay timer armed with wallMs (already scaled), and wait for it.
    void pause(int wallMs, Wait kind);
    void release(LineUse use);
    void lineFreed();
    // Runs what waited for the line, from the event loop, once it is free.
    void scheduleDrain();
    void drain();

    SerialPort& port_;
    LinkState& state_;
    UserPrompts& prompts_;
    QTimer transmitTimer_;
    QTimer meteringTimer_;
    QTimer analysisTimer_;
    QTimer delayTimer_;
    bool portLost_ = false;
    bool inExchange_ = false;
    int sequences_ = 0;
    int operations_ = 0;
    std::deque<std::pair<LineUse, std::function<void()>>> waiting_;
    std::function<void()> pendingActivity_;
    bool activityRunning_ = false;
    bool drainScheduled_ = false;
    qint64 sent_ = 0;
    qint64 received_ = 0;
};

} // namespace zvr
