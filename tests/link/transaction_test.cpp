// The command transaction through a real QSerialPort to the simulated unit on a
// pseudo-terminal, plus one fake port for the time-out race that a real line cannot stage.

#include "fake_serial_port.h"
#include "link/command_link.h"
#include "link/qt_serial_port.h"
#include "scripted_prompts.h"
#include "sim/simulated_unit.h"
#include "test_registry.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace zvr;

// Each slot gets a fresh simulated unit, a QtSerialPort on its device path, a clean LinkState and
// prompt script, and a CommandLink built over port, state and prompts; cleanup destroys the link
// first, then the port, then the unit.
class TransactionTest : public QObject {
    Q_OBJECT

    std::unique_ptr<sim::SimulatedUnit> unit;
    std::unique_ptr<QtSerialPort> port;
    LinkState state;
    test::ScriptedPrompts prompts;
    std::unique_ptr<CommandLink> link;

    // Starts the unit at unitBaud and opens the port at portBaud, so the two rates can differ; a
    // failed start or open stops this helper and fails the test. MarkLinkOpen is needed because a
    // link not marked open sends nothing, as closedLinkSendsNothing shows.
    void openAt(int unitBaud, int portBaud) {
        sim::UnitOptions options;
        options.baud = unitBaud;
        unit = std::make_unique<sim::SimulatedUnit>(options);
        QString error;
        QVERIFY2(unit->start(&error), qPrintable(error));
        port = std::make_unique<QtSerialPort>();
        port->setDevicePath(unit->devicePath());
        QVERIFY(port->setPortOpen(true));
        QVERIFY(port->setSettings(QStringLiteral("%1,N,8,1").arg(portBaud)));
        // State and prompts are members reused across openAt calls, so they are reset here instead
        // of being rebuilt.
        state = LinkState{};
        prompts.clear();
        link = std::make_unique<CommandLink>(*port, state, prompts);
        link->MarkLinkOpen();
    }

    // Uses ">" as the prompt that ends the reply, with a 2500 ms wait unless the caller gives
    // another.
    QString send(const QString& command, int timeoutMs = 2500) {
        return link->SendCommand(command, QStringLiteral(">"), timeoutMs);
    }

private slots:
    void init() { openAt(4800, 4800); }
    void cleanup() {
        link.reset();
        port.reset();
        unit.reset();
    }

    void replyEndsAtPromptAndCommandIsTrimmed() {
        // The blanks around the command are dropped before it is sent; the reply keeps the echo,
        // the value and CR LF up to the prompt, and ReplyBuffer holds the same text.
        QCOMPARE(send(QStringLiteral("  Read cnf 11=  ")), QStringLiteral("Read cnf 11=1200\r\n>"));
        QCOMPARE(state.ReplyBuffer, QStringLiteral("Read cnf 11=1200\r\n>"));
        QCOMPARE(unit->commandTexts(), QStringList{QStringLiteral("Read cnf 11=")});
    }

    void replyInPiecesIsJoinedInOrder() {
        // Five pieces 30 ms apart arrive well inside the 2500 ms wait, so the joined reply must
        // come back whole and in order.
        sim::Faults f;
        f.splitPieces = 5;
        f.pieceGapMs = 30;
        unit->setFaults(f);
        QCOMPARE(send(QStringLiteral("Read reg 9=")), QStringLiteral("Read reg 9=135389\r\n>"));
    }

    // With rejectAll set, gf-ver comes back empty in either letter case while a read gives ERROR;
    // an out-of-range edit and an unknown command give ERROR without it.
    void questionMarkMeansError_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("rejectAll");
        QTest::addColumn<QString>("expected");
        QTest::newRow("edit out of range") << "Edit prt 12=999" << false << "ERROR";
        QTest::newRow("unknown command") << "bogus" << false << "ERROR";
        QTest::newRow("gf-ver rejected") << "gf-ver" << true << "";
        QTest::newRow("GF-VER rejected, any case") << "GF-VER" << true << "";
        QTest::newRow("read rejected") << "Read cnf 11=" << true << "ERROR";
    }
    void questionMarkMeansError() {
        QFETCH(QString, command);
        QFETCH(bool, rejectAll);
        QFETCH(QString, expected);
        sim::Faults f;
        f.rejectAll = rejectAll;
        unit->setFaults(f);
        QCOMPARE(send(command), expected);
        // None of these rejections counts as a time-out.
        QCOMPARE(state.timeoutCount(), qint16(0));
    }

    // With the prompt dropped, the banner text alone must end the wait, and no time-out is
    // counted.
    void bannerEndsTheReplyWithoutPrompt() {
        sim::Faults f;
        f.dropPrompt = true;
        unit->setFaults(f);
        const QString reply = send(QStringLiteral("access"));
        QVERIFY(reply.contains(CommandLink::kBanner));
        QVERIFY(!reply.contains(QLatin1Char('>')));
        QCOMPARE(state.timeoutCount(), qint16(0));
    }

    // An empty prompt does not end the reply early: the link waits the full time and hands back
    // whatever came in, starting with the echoed command. From a silent unit that is an empty
    // string, which is not counted as a time-out.
    void emptyPromptWaitsAndReturnsRawInput() {
        QVERIFY(link->SendCommand(QStringLiteral("STATUS"), QString(), 300)
                    .startsWith(QStringLiteral("STATUS\r\n")));
        sim::Faults f;
        f.silent = true;
        unit->setFaults(f);
        QCOMPARE(link->SendCommand(QStringLiteral("STATUS"), QString(), 200), QString());
        QCOMPARE(state.timeoutCount(), qint16(0));
    }

    // Each time-out returns kTimeout, adds one to the count and leaves ReplyBuffer empty;
    // lastReadOK still holds after two time-outs and is cleared at the third.
    void timeoutsCountAndAnAnswerResetsThem() {
        sim::Faults silent;
        silent.silent = true;
        unit->setFaults(silent);
        QCOMPARE(send(QStringLiteral("STATUS"), 150), CommandLink::kTimeout);
        QCOMPARE(send(QStringLiteral("STATUS"), 150), CommandLink::kTimeout);
        QCOMPARE(state.timeoutCount(), qint16(2));
        QVERIFY(state.lastReadOK());
        QVERIFY(state.ReplyBuffer.isEmpty());

        unit->setFaults({});
        QVERIFY(send(QStringLiteral("STATUS")).contains(QLatin1Char('>')));
        QCOMPARE(state.timeoutCount(), qint16(0));
        QVERIFY(state.lastReadOK());

        unit->setFaults(silent);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(send(QStringLiteral("STATUS"), 150), CommandLink::kTimeout);
        QCOMPARE(state.timeoutCount(), qint16(3));
        QVERIFY(!state.lastReadOK());

        // An answer resets the count but does not make the reads good again.
        unit->setFaults({});
        QVERIFY(send(QStringLiteral("STATUS")).contains(QLatin1Char('>')));
        QCOMPARE(state.timeoutCount(), qint16(0));
        QVERIFY(!state.lastReadOK());
        // Plain commands never show the user a message about time-outs, unlike metering commands.
        QVERIFY(prompts.messages.isEmpty());
    }

    // The pass with everOpened true closes a link that was open; the other resets LinkState to its
    // default, which counts as never opened.
    void closedLinkSendsNothing() {
        // Closed, and never opened.
        for (const bool everOpened : {true, false}) {
            if (everOpened)
                link->MarkLinkClosed();
            else
                state = LinkState{};
            QCOMPARE(send(QStringLiteral("Read cnf 11=")), QString());
            QCOMPARE(link->SendMeteringCommand(QStringLiteral("PCMT"), QStringLiteral(">"), 500),
                     QString());
        }
        // Prove the line is alive, then that nothing had reached the unit before.
        link->MarkLinkOpen();
        // Only the STATUS sent after reopening appears in the unit's log, so neither closed pass
        // put anything on the line.
        send(QStringLiteral("STATUS"));
        QCOMPARE(unit->commandTexts(), QStringList{QStringLiteral("STATUS")});
    }

    // With the unit at 9600 and the port at 4800 the unit gives no answer and the send times out;
    // after the port switches to 9600 the same command is answered. The log shows both commands,
    // each with the rate it arrived at.
    void unitAtOtherRateIsSilent() {
        openAt(9600, 4800);
        QCOMPARE(send(QStringLiteral("read cnf 1="), 300), CommandLink::kTimeout);
        QVERIFY(port->setSettings(QStringLiteral("9600,N,8,1")));
        QCOMPARE(send(QStringLiteral("read cnf 1=")), QStringLiteral("read cnf 1=0\r\n>"));
        const auto log = unit->commandLog();
        QCOMPARE(log.size(), 2);
        QCOMPARE(log[0].baud, 4800);
        QCOMPARE(log[1].baud, 9600);
    }

    // hangUpAfter = 1 lets one exchange through, then the line drops during the second reply: that
    // wait ends as a time-out, portLost fires once and the port ends up closed.
    void hangUpInMidReplyEndsTheWait() {
        sim::Faults f;
        f.hangUpAfter = 1;
        unit->setFaults(f);
        QSignalSpy lost(link.get(), &CommandLink::portLost);
        QVERIFY(send(QStringLiteral("STATUS")).contains(QLatin1Char('>')));
        QCOMPARE(send(QStringLiteral("Read reg 9=")), CommandLink::kTimeout);
        QCOMPARE(lost.size(), 1);
        QVERIFY(!port->portOpen());
        QCOMPARE(state.timeoutCount(), qint16(1));
        // Later commands fail the same way instead of hanging or crashing.
        QCOMPARE(send(QStringLiteral("STATUS")), CommandLink::kTimeout);
        QCOMPARE(link->SendMeteringCommand(QStringLiteral("PCMT"), QStringLiteral(">"), 2500),
                 CommandLink::kTimeout);
    }

    void meteringIgnoresQuestionMarkUntilPrompt() {
        // Pieces with gaps: the "?" arrives well before the ">" that ends the exchange.
        sim::Faults f;
        f.rejectAll = true;
        f.splitPieces = 4;
        f.pieceGapMs = 30;
        unit->setFaults(f);
        // A metering reply is read all the way to the prompt even after an earlier "?", and only
        // then reported as kError, so ReplyBuffer ends with ">".
        QCOMPARE(link->SendMeteringCommand(QStringLiteral("PCMT"), QStringLiteral(">"), 2500),
                 CommandLink::kError);
        QVERIFY(state.ReplyBuffer.endsWith(QLatin1Char('>')));
        unit->setFaults({});
        const QString record =
            link->SendMeteringCommand(QStringLiteral("PCMT"), QStringLiteral(">"), 2500);
        QVERIFY(record.startsWith(QStringLiteral("PCMT")));
        QVERIFY(record.endsWith(QLatin1Char('>')));
    }

    // Each silent metering command times out; lastReadOK holds on passes 1 and 2 and is false from
    // pass 3 on, the metering timer is never left running, and the failure message appears once,
    // on the third pass, not again on the fourth.
    void meteringWarnsOnTheThirdTimeoutOnly() {
        sim::Faults silent;
        silent.silent = true;
        unit->setFaults(silent);
        for (int i = 1; i <= 4; ++i) {
            QCOMPARE(link->SendMeteringCommand(QStringLiteral("PCMT"), QStringLiteral(">"), 120),
                     CommandLink::kTimeout);
            QCOMPARE(state.lastReadOK(), i < 3);
            QVERIFY(!link->MeteringTimerOnly().isActive());
        }
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(prompts.messages[0].text,
                 QStringLiteral("Communications Failure.  ZVR-100 is not responding."));
        QCOMPARE(prompts.messages[0].title, QStringLiteral("ZVR-100"));
        QCOMPARE(prompts.messages[0].icon, MsgIcon::Exclamation);
    }

    void abortEndsAWaitInProgress() {
        sim::Faults silent;
        silent.silent = true;
        unit->setFaults(silent);
        // The 50 ms single shot fires inside the send's own wait, and AbortWaits must end that
        // wait long before the 30 s limit, with kTimeout as the result.
        QTimer::singleShot(50, link.get(), [this] { link->AbortWaits(); });
        QCOMPARE(send(QStringLiteral("STATUS"), 30000), CommandLink::kTimeout);
    }

    void delaysReturnAndDisarm() {
        // Delay returns with DelayElapsed set and its timer stopped; WaitTransmitDelay returns
        // with CommTimedOut set.
        link->Delay(30);
        QVERIFY(state.DelayElapsed);
        QVERIFY(!link->DelayTimer().isActive());
        link->WaitTransmitDelay(30);
        QVERIFY(state.CommTimedOut);
    }

    // Text that completes the reply in the very pass in which the timer fired still counts
    // as a time-out: the end test runs before the new input is taken.
    void timeoutRacingTheLastPieceIsATimeout() {
        // No unit is needed here: text added to pending is what the link reads next, and written
        // records each line the link sent.
        test::FakeSerialPort fake;
        LinkState s;
        test::ScriptedPrompts p;
        CommandLink l(fake, s, p);
        l.MarkLinkOpen();
        // The whole reply is handed in from the transmit timer's own timeout signal, so it arrives
        // in the same pass as the time-out.
        connect(&l.TransmitCommDelayTimer(), &QTimer::timeout, &l,
                [&fake] { fake.pending += QStringLiteral("Read cnf 11=1200\r\n>"); });
        QCOMPARE(l.SendCommand(QStringLiteral("Read cnf 11="), QStringLiteral(">"), 50),
                 CommandLink::kTimeout);
        QCOMPARE(s.timeoutCount(), qint16(1));
        // The command went out once with a CR appended, and the timer is stopped afterwards.
        QCOMPARE(fake.written, QStringList{QStringLiteral("Read cnf 11=\r")});
        QVERIFY(!l.TransmitCommDelayTimer().isActive());
    }

    // The value the unit echoed for a command: found only after the command's own words.
    void echoedValue_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("value");
        // Rows: an exact echo; capitals and extra blanks still match; 111 is no match for 11; a
        // letter before the command's first word means no match; characters in the command are
        // matched literally, not as a pattern.
        QTest::newRow("read") << "Read cnf 11="
                              << "Read cnf 11=1200\r\n>" << true << "1200";
        QTest::newRow("capitals, other blanks") << "Edit set 14=-600"
                                                << "EDIT  SET 14 =-600\r\n>" << true << "-600";
        QTest::newRow("longer number") << "Read cnf 11="
                                       << "Read cnf 111=5\r\n>" << false << "";
        QTest::newRow("inside a word") << "Read cnf 11="
                                       << "xRead cnf 11=5\r\n>" << false << "";
        QTest::newRow("pattern characters are plain") << "Read (a)+ 1="
                                                      << "Read aa 1=5\r\n>" << false << "";
        // A NUL before a digit once read as one octal escape, matching other bytes.
        QTest::newRow("NUL then digit") << QString::fromLatin1("\0\0"
                                                               "1=",
                                                               4)
                                        << QString::fromLatin1("1\0\0\0\0\0\1=", 8) << false << "";
    }
    void echoedValue() {
        QFETCH(QString, command);
        QFETCH(QString, reply);
        QFETCH(bool, found);
        QFETCH(QString, value);
        // No value comes back when there is no match, so the value is compared only when one is
        // expected.
        const std::optional<QString> echoed = CommandLink::EchoedValue(reply, command);
        QCOMPARE(echoed.has_value(), found);
        if (found)
            QCOMPARE(*echoed, value);
    }
};

ZVR_REGISTER_TEST(TransactionTest)
#include "transaction_test.moc"
