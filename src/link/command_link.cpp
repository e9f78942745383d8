#include "link/command_link.h"

#include "common/time_scale.h"
#include "common/user_prompts.h"
#include "link/serial_port.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QRegularExpression>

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

ExchangeResult CommandLink::Transact(const QString& command, const QString& expectedPrompt,
                                     int timeoutMs) {
    ExchangeResult result = exchange(command, expectedPrompt, timeoutMs, EndRule::Command);
    emit exchangeEnded(command, result.status);
    return result;
}

ExchangeResult CommandLink::TransactMetering(const QString& command, const QString& expectedPrompt,
                                             int timeoutMs) {
    ExchangeResult result = exchange(command, expectedPrompt, timeoutMs, EndRule::Metering);
    emit exchangeEnded(command, result.status);
    return result;
}

QString CommandLink::SendCommand(const QString& command, const QString& expectedPrompt,
                                 int timeoutMs) {
    return ReplyText(Transact(command, expectedPrompt, timeoutMs), command);
}

QString CommandLink::SendMeteringCommand(const QString& command, const QString& expectedPrompt,
                                         int timeoutMs) {
    return ReplyText(TransactMetering(command, expectedPrompt, timeoutMs), command);
}

QString CommandLink::ReplyText(const ExchangeResult& result, const QString& command) {
    switch (result.status) {
    case ExchangeStatus::Answered:
        return result.reply;
    case ExchangeStatus::Refused:
        return command.toUpper().contains(QLatin1String("GF-VER")) ? QString() : kError;
    case ExchangeStatus::NoAnswer:
    case ExchangeStatus::NoEcho:
        return kTimeout;
    case ExchangeStatus::LinkClosed:
        // A port that vanished mid-exchange reads to the text callers like a silent unit.
        return result.portLost ? kTimeout : QString();
    }
    return {};
}

bool CommandLink::SendRaw(const QString& text) {
    const bool ok = port_.portOpen() && port_.output(text);
    if (ok)
        sent_ += text.size();
    qCDebug(lcLink).noquote() << (ok ? "send raw" : "not sent") << visible(text);
    return ok;
}

QString CommandLink::TakeRaw() {
    const QString raw = takeInput();
    qCDebug(lcLink).noquote() << "raw" << visible(raw);
    return raw;
}

void CommandLink::ClearInput() {
    port_.clearInBuffer();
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

QEventLoop::ProcessEventsFlags CommandLink::heldInput() const {
    return prompts_.waitBox().stopReachable() ? QEventLoop::AllEvents
                                              : QEventLoop::ExcludeUserInputEvents;
}

void CommandLink::waitForEvents() {
    QCoreApplication::processEvents(heldInput() | QEventLoop::WaitForMoreEvents);
}

void CommandLink::wait(VbBool& done, Wait kind) {
    while (!done)
        QCoreApplication::processEvents((kind == Wait::Idle ? QEventLoop::AllEvents : heldInput()) |
                                        QEventLoop::WaitForMoreEvents);
}

void CommandLink::pause(int wallMs, Wait kind) {
    state_.DelayElapsed = false;
    delayTimer_.setInterval(std::max(0, wallMs));
    delayTimer_.start();
    wait(state_.DelayElapsed, kind);
}

// ---------------------------------------------------------------------------------------------
// Who talks next

CommandLink::LineHold::LineHold(CommandLink& link, LineUse use) : link_(link), use_(use) {
    if (use == LineUse::Sequence) {
        if (link_.sequences_++ == 0)
            emit link_.sequenceRunningChanged(true);
    } else {
        ++link_.operations_;
    }
}

CommandLink::LineHold::~LineHold() {
    link_.release(use_);
}

void CommandLink::release(LineUse use) {
    if (use == LineUse::Sequence) {
        if (--sequences_ == 0)
            emit sequenceRunningChanged(false);
    } else {
        --operations_;
    }
    if (!LineBusy())
        emit lineReleased();
    lineFreed();
}

void CommandLink::lineFreed() {
    if (!LineBusy() && (!waiting_.empty() || pendingActivity_))
        scheduleDrain();
}

bool CommandLink::PersonAction(WhenBusy rule, LineUse use, std::function<void()> action) {
    if (!action)
        return false;
    if (LineBusy() || !waiting_.empty()) {
        if (rule == WhenBusy::Unavailable && SequenceRunning()) {
            qCDebug(lcLink) << "action refused: a sequence holds the line";
            return false;
        }
        waiting_.emplace_back(use, std::move(action));
        scheduleDrain();
        return false;
    }
    const LineHold hold(*this, use);
    action();
    return true;
}

void CommandLink::StartActivity(std::function<void()> loop) {
    pendingActivity_ = std::move(loop);
    scheduleDrain();
}

void CommandLink::scheduleDrain() {
    if (drainScheduled_)
        return;
    drainScheduled_ = true;
    QMetaObject::invokeMethod(this, &CommandLink::drain, Qt::QueuedConnection);
}

// Posted, so it never runs inside the handler that freed the line; where it finds the line
// busy again (it may be delivered inside the next exchange's wait), the next release posts it
// once more.
void CommandLink::drain() {
    drainScheduled_ = false;
    while (!waiting_.empty() && !LineBusy()) {
        auto [use, action] = std::move(waiting_.front());
        waiting_.pop_front();
        const LineHold hold(*this, use);
        action();
    }
    if (!waiting_.empty() || LineBusy() || activityRunning_ || !pendingActivity_)
        return;
    const std::function<void()> loop = std::move(pendingActivity_);
    pendingActivity_ = nullptr;
    activityRunning_ = true;
    loop();
    activityRunning_ = false;
    emit activityEnded();
    if (pendingActivity_ || !waiting_.empty())
        scheduleDrain();
}

void CommandLink::RunActivity() {
    if (!ActivityPending() && !ActivityRunning())
        return;
    QEventLoop loop;
    connect(this, &CommandLink::activityEnded, &loop, &QEventLoop::quit);
    loop.exec();
}

void CommandLink::IdlePause(int ms) {
    pause(TimeScale::wallMs(ms), Wait::Idle);
}

ExchangeResult CommandLink::exchange(const QString& command, const QString& expectedPrompt,
                                     int timeoutMs, EndRule rule) {
    if (!state_.isCommOpen())
        return {ExchangeStatus::LinkClosed, {}, false};

    // The line is busy until this returns, whichever way it returns.
    struct InFlight {
        CommandLink& link;
        const bool outer = link.inExchange_;
        explicit InFlight(CommandLink& l) : link(l) { link.inExchange_ = true; }
        ~InFlight() {
            link.inExchange_ = outer;
            link.lineFreed();
        }
    } inFlight(*this);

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
        if (portLost_)
            return {ExchangeStatus::LinkClosed, raw, true};
        return {ExchangeStatus::Answered, raw, false};
    }

    timedOut = false;
    timer.setInterval(TimeScale::timeoutMs(timeoutMs));
    timer.start();
    state_.ReplyBuffer.clear();

    bool noEcho = false;
    for (;;) {
        if (replyEnded(expectedPrompt, rule)) {
            timer.stop();
            qCDebug(lcLink).noquote() << "reply" << visible(state_.ReplyBuffer);
            // Only an answer to this command counts: noise, or what is left of an earlier
            // command's reply, fails like silence, and a run of them ends the conversation as
            // silence does.
            if (!AnswersCommand(state_.ReplyBuffer, command)) {
                qCDebug(lcLink).noquote() << "not an answer to" << command;
                noEcho = true;
                break;
            }
            state_.TimeoutCount = 0;
            if (!state_.ReplyBuffer.contains(QLatin1Char('?')))
                return {ExchangeStatus::Answered, state_.ReplyBuffer, false};
            return {ExchangeStatus::Refused, state_.ReplyBuffer, false};
        }
        bool received = false;
        if (port_.inBufferCount() > 0) {
            state_.ReplyBuffer += takeInput();
            received = true;
        }
        if (timedOut || portLost_)
            break;
        // New input goes straight to the end test; a pass that took nothing blocks until the
        // port or a timer wakes it, and that is where window events (not input) run. Input only
        // reaches the port's buffer while events are processed, so two passes never take input
        // without the window getting its turn in between.
        if (!received)
            waitForEvents();
    }

    // Time-out (or the port went away, which counts as a silence too).
    qCDebug(lcLink).noquote() << "timeout after" << visible(state_.ReplyBuffer);
    ExchangeResult result{ExchangeStatus::NoAnswer, state_.ReplyBuffer, false};
    if (portLost_) {
        result.status = ExchangeStatus::LinkClosed;
        result.portLost = true;
    } else if (noEcho || (!result.reply.isEmpty() && !AnswersCommand(result.reply, command))) {
        result.status = ExchangeStatus::NoEcho;
    }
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
    return result;
}

void CommandLink::BeginConversation() {
    portLost_ = false;
    state_.TimeoutCount = 0;
    state_.LastReadOK = true;
    MarkLinkClosed();
}

void CommandLink::MarkLinkOpen() {
    const bool changed = !state_.isCommOpen();
    state_.CommOpen = true;
    state_.LastReadOK = true;
    if (changed)
        emit linkOpenChanged(true);
}

void CommandLink::MarkLinkClosed() {
    const bool changed = state_.isCommOpen();
    state_.CommOpen = false;
    if (changed)
        emit linkOpenChanged(false);
}

void CommandLink::EndSilentConversation() {
    state_.TimeoutCount = 0;
    MarkLinkClosed();
}

void CommandLink::ForgetLoneMiss() {
    if (state_.TimeoutCount == 1)
        state_.TimeoutCount = 0;
}

void CommandLink::WaitTransmitDelay(int ms) {
    state_.CommTimedOut = false;
    // The time a reply is collected in (the exchange without a prompt): a time-out, as scaled.
    transmitTimer_.setInterval(TimeScale::timeoutMs(ms));
    transmitTimer_.start();
    wait(state_.CommTimedOut);
    // The timer stays armed as the next transaction expects, but a zero interval would fire
    // without pause.
    if (transmitTimer_.interval() == 0)
        transmitTimer_.stop();
}

void CommandLink::Delay(int ms) {
    pause(TimeScale::wallMs(ms), Wait::Held);
}

void CommandLink::DelayForAnswer(int ms) {
    const int scaled = TimeScale::wallMs(ms);
    pause(scaled, Wait::Held);
    // Under a time scale, an answer not heard yet gets up to the time-out floor: its genuine
    // travel does not shrink with the scale. (At scale 1 this is exactly Delay.)
    const int floor = TimeScale::timeoutMs(ms);
    if (floor <= scaled || port_.inBufferCount() > 0)
        return;
    state_.DelayElapsed = false;
    delayTimer_.setInterval(floor - scaled);
    delayTimer_.start();
    while (!state_.DelayElapsed && port_.inBufferCount() == 0 && port_.portOpen())
        waitForEvents();
    delayTimer_.stop();
    state_.DelayElapsed = true;
}

namespace {

// The pattern of a command's echo: its words whole, in any case, with blanks between words and
// around "=" as the unit allows. Every character but a letter or digit is matched as its code (an
// escaped NUL before a digit would read as one octal escape).
QString echoPattern(const QString& command) {
    const auto literal = [](const QString& word) {
        QString pattern;
        for (const QChar c : word) {
            if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
                pattern += c;
            else
                pattern += QStringLiteral("\\x{%1}").arg(c.unicode(), 0, 16);
        }
        return pattern;
    };
    const auto words = [&](const QString& part) {
        QStringList out;
        for (const QString& word : part.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            out << literal(word);
        return out.join(QStringLiteral("[ \t]+"));
    };
    const QString text = command.trimmed();
    const qsizetype equals = text.indexOf(QLatin1Char('='));
    if (equals < 0)
        return words(text);
    const QString before = words(text.left(equals));
    if (before.isEmpty())
        return {};
    const QString after = words(text.mid(equals + 1));
    return before + QStringLiteral("[ \t]*=") +
           (after.isEmpty() ? QString() : QStringLiteral("[ \t]*") + after);
}

} // namespace

std::optional<qsizetype> CommandLink::EchoEnd(const QString& reply, const QString& command) {
    const QString pattern = echoPattern(command);
    if (pattern.isEmpty())
        return std::nullopt;
    // Whole words: "Read cnf 11=" is not found inside "xRead cnf 11=", and an echo that ends in
    // a word or a number must not go on with more of it ("Read cnf 111=", "Edit set 1=50").
    const bool open = command.trimmed().endsWith(QLatin1Char('='));
    const QRegularExpression echo(QStringLiteral("(?<![A-Za-z0-9])") + pattern +
                                      (open ? QString() : QStringLiteral("(?![A-Za-z0-9.])")),
                                  QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = echo.match(reply);
    if (!match.hasMatch())
        return std::nullopt;
    return match.capturedEnd();
}

std::optional<QString> CommandLink::EchoedValue(const QString& reply, const QString& command) {
    const qsizetype equals = command.indexOf(QLatin1Char('='));
    if (equals < 0)
        return std::nullopt;
    const std::optional<qsizetype> from = EchoEnd(reply, command.left(equals + 1));
    if (!from)
        return std::nullopt;
    qsizetype to = *from;
    while (to < reply.size() && reply.at(to) != QLatin1Char('\r') &&
           reply.at(to) != QLatin1Char('\n'))
        ++to;
    return reply.mid(*from, to - *from);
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
