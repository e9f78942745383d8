#include "link/command_link.h"

#include "common/user_prompts.h"
#include "link/serial_port.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcLink, "zvr.link", QtWarningMsg)

namespace zvr {

namespace {
QString visible(QString text) {
    return text.replace(QLatin1Char('\r'), QLatin1String("\\r"))
        .replace(QLatin1Char('\n'), QLatin1String("\\n"));
}
} // namespace

CommandLink::CommandLink(SerialPort& port, LinkState& state, UserPrompts& prompts, QObject* parent)
    : QObject(parent), port_(port), state_(state), prompts_(prompts) {
    for (QTimer* t : {&transmitTimer_, &meteringTimer_, &analysisTimer_, &delayTimer_})
        t->setTimerType(Qt::PreciseTimer);
    connect(&transmitTimer_, &QTimer::timeout, this, [this] { state_.CommTimedOut = true; });
    connect(&meteringTimer_, &QTimer::timeout, this, [this] { state_.MeterTimedOut = true; });
    connect(&analysisTimer_, &QTimer::timeout, this, [this] { state_.AnalysisTimedOut = true; });
    connect(&delayTimer_, &QTimer::timeout, this, [this] {
        delayTimer_.stop();
        state_.DelayElapsed = true;
    });
    connect(&port_, &SerialPort::portLost, this, [this] {
        portLost_ = true;
        emit portLost();
    });
}

QString CommandLink::SendCommand(const QString& command, const QString& expectedPrompt,
                                 int timeoutMs) {
    return exchange(command, expectedPrompt, timeoutMs, EndRule::Command);
}

QString CommandLink::SendMeteringCommand(const QString& command, const QString& expectedPrompt,
                                         int timeoutMs) {
    return exchange(command, expectedPrompt, timeoutMs, EndRule::Metering);
}

bool CommandLink::replyEnded(const QString& expectedPrompt, EndRule rule) const {
    const QString& reply = state_.ReplyBuffer;
    if (reply.isEmpty())
        return false;
    if (rule == EndRule::Metering)
        return reply.contains(QLatin1Char('>')) || reply.contains(expectedPrompt);
    return reply.contains(kBanner) || reply.contains(QLatin1Char('?')) ||
           reply.contains(expectedPrompt);
}

QString CommandLink::takeInput() {
    const QString text = port_.input();
    received_ += text.size();
    return text;
}

void CommandLink::waitForEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

QString CommandLink::exchange(const QString& command, const QString& expectedPrompt, int timeoutMs,
                              EndRule rule) {
    if (!state_.isCommOpen())
        return {};

    const bool metering = rule == EndRule::Metering;
    QTimer& timer = metering ? meteringTimer_ : transmitTimer_;
    VbBool& timedOut = metering ? state_.MeterTimedOut : state_.CommTimedOut;
    timeoutMs = std::max(0, timeoutMs);

    port_.clearInBuffer();
    const QString text = command.trimmed() + QLatin1Char('\r');
    // A port that is gone cannot answer: fail like a silent unit, at once.
    portLost_ = portLost_ || !port_.portOpen() || !port_.output(text);
    if (!portLost_)
        sent_ += text.size();
    qCDebug(lcLink).noquote() << "send" << visible(text);

    if (expectedPrompt.isEmpty()) {
        WaitTransmitDelay(timeoutMs);
        const QString raw = takeInput();
        qCDebug(lcLink).noquote() << "raw" << visible(raw);
        return raw;
    }

    timedOut = false;
    timer.setInterval(timeoutMs);
    timer.start();
    state_.ReplyBuffer.clear();

    for (;;) {
        if (replyEnded(expectedPrompt, rule)) {
            timer.stop();
            qCDebug(lcLink).noquote() << "reply" << visible(state_.ReplyBuffer);
            if (!state_.ReplyBuffer.contains(QLatin1Char('?')))
                return state_.ReplyBuffer;
            if (!metering && command.toUpper().contains(QLatin1String("GF-VER"))) {
                QCoreApplication::processEvents();
                return {};
            }
            return kError;
        }
        bool received = false;
        if (port_.inBufferCount() > 0) {
            state_.ReplyBuffer += takeInput();
            state_.TimeoutCount = 0;
            received = true;
        }
        if (timedOut || portLost_)
            break;
        // New input goes straight to the end test; a pass that took nothing blocks until the
        // port, a timer or the person wakes it, and that is where window events run. Input only
        // reaches the port's buffer while events are processed, so two passes never take input
        // without the window getting its turn in between.
        if (!received)
            waitForEvents();
    }

    // Time-out (or the port went away, which reads the same to every caller).
    qCDebug(lcLink).noquote() << "timeout after" << visible(state_.ReplyBuffer);
    state_.TimeoutCount = static_cast<qint16>(state_.TimeoutCount + 1);
    if (metering) {
        state_.MeterTimedOut = false;
        meteringTimer_.stop();
        if (state_.TimeoutCount == 3) {
            prompts_.messageBox(QStringLiteral("Communications Failure.  ZVR-100 is not "
                                               "responding."),
                                QStringLiteral("ZVR-100"), MsgIcon::Exclamation);
            state_.LastReadOK = false;
        }
    } else if (state_.TimeoutCount > 2) {
        state_.LastReadOK = false;
    }
    transmitTimer_.setInterval(0);
    transmitTimer_.stop();
    state_.ReplyBuffer.clear();
    port_.clearInBuffer();
    return kTimeout;
}

void CommandLink::WaitTransmitDelay(int ms) {
    state_.CommTimedOut = false;
    transmitTimer_.setInterval(std::max(0, ms));
    transmitTimer_.start();
    while (!state_.CommTimedOut)
        waitForEvents();
    // The timer stays armed as the next transaction expects, but a zero interval would fire
    // without pause.
    if (transmitTimer_.interval() == 0)
        transmitTimer_.stop();
}

void CommandLink::Delay(int ms) {
    state_.DelayElapsed = false;
    delayTimer_.setInterval(std::max(0, ms));
    delayTimer_.start();
    while (!state_.DelayElapsed)
        waitForEvents();
}

void CommandLink::ShowCommReturn(const QString& reply) {
    prompts_.messageBox(QStringLiteral("Communications return: ") + reply, QStringLiteral("ERROR"),
                        MsgIcon::Exclamation);
}

void CommandLink::AbortWaits() {
    analysisTimer_.stop();
    meteringTimer_.stop();
    transmitTimer_.stop();
    state_.AnalysisTimedOut = true;
    state_.MeterTimedOut = true;
    state_.CommTimedOut = true;
}

} // namespace zvr
