// Reading and writing settings through the real link to the simulated unit on a pseudo-terminal.

#include "common/program_state.h"
#include "common/shell_controls.h"
#include "link/command_link.h"
#include "link/qt_serial_port.h"
#include "scripted_prompts.h"
#include "scripted_shell_host.h"
#include "settings/settings_store.h"
#include "settings/settings_transfer.h"
#include "sim/simulated_unit.h"
#include "test_registry.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <utility>

using namespace zvr;

namespace {

// A port that answers every command with one canned text, for replies the simulated unit never
// gives.
class CannedPort : public SerialPort {
public:
    // Text copied into pending by each output call, so every command gets the same answer however
    // many are sent.
    QString reply;
    // Unread answer; non-empty only between an output call and the next input or clearInBuffer.
    QString pending;

    // Port setup is accepted and ignored, so a CommandLink can run over this port without any
    // device behind it.
    void setCommPort(int) override {}
    int commPort() const override { return 1; }
    void setDevicePath(const QString&) override {}
    QString devicePath() const override { return {}; }
    bool setSettings(const QString&) override { return true; }
    QString settings() const override { return {}; }
    int baudRate() const override { return 4800; }
    bool setPortOpen(bool) override { return true; }
    bool portOpen() const override { return true; }
    // Sending any command arms the canned reply, replacing whatever was still unread, and always
    // reports success.
    bool output(const QString&) override {
        pending = reply;
        return true;
    }
    // The reply shows up as available at once, so a read never waits for more bytes to arrive.
    int inBufferCount() override { return static_cast<int>(pending.size()); }
    void clearInBuffer() override { pending.clear(); }
    // Hands over the whole pending reply and empties it in one step, so the same reply is never
    // read twice.
    QString input() override { return std::exchange(pending, QString()); }
};

// Expected first line of every error message shown, with the reply word such as ERROR or TIMEOUT
// at its end.
QString msg(const QString& reply) {
    return QStringLiteral("Communications return: ") + reply;
}

// The message for a failed command: the usual first line, then which command and why.
QString msg(const QString& reply, const QString& detail) {
    // The blank line between the head and the detail is what heads() relies on, since it keeps
    // only the text before the first carriage return.
    return msg(reply) + QStringLiteral("\r\n\r\n") + detail;
}

// The first line of each message shown.
QStringList heads(const QStringList& texts) {
    // Cutting at the first '\r' lets tests compare message kinds without spelling out each
    // per-command detail, e.g. msg("ERROR", "x") becomes msg("ERROR").
    QStringList out;
    for (const QString& text : texts)
        out << text.section(QLatin1Char('\r'), 0, 0);
    return out;
}

// Text shown when sending or saving is tried while the link is marked closed, with no command
// reaching the unit.
const QString kNotOpen = QStringLiteral("Comm Port is not open!   Please logon the ZVR-100.");

} // namespace

// Drives SettingsTransfer over a real CommandLink and QtSerialPort talking to a simulated unit,
// then checks what reached the unit, what the store holds and what was shown to the user.
// CannedPort replaces the real port only where an exact reply is needed.
class TransferTest : public QObject {
    Q_OBJECT

    std::unique_ptr<sim::SimulatedUnit> unit;
    // Opened on the simulated unit's device path in init(), so every command goes through a real
    // serial connection.
    std::unique_ptr<QtSerialPort> port;
    // Shared with the link; tests shorten DefaultTimeout and read the timeout count and open flag
    // straight from it.
    LinkState linkState;
    test::ScriptedPrompts prompts;
    test::ScriptedShellHost host;
    std::unique_ptr<SettingsStore> store;
    std::unique_ptr<ProgramState> program;
    std::unique_ptr<ShellControls> controls;
    std::unique_ptr<CommandLink> link;
    std::unique_ptr<SettingsTransfer> transfer;

    // Makes the unit stop answering, which turns each later command into a time-out.
    void silence() {
        sim::Faults f;
        f.silent = true;
        unit->setFaults(f);
    }
    // Makes the unit answer each later command with a refusal rather than a value.
    void rejectAll() {
        sim::Faults f;
        f.rejectAll = true;
        unit->setFaults(f);
    }
    QStringList titles() const { return prompts.titles(); }

private slots:
    // Every test starts from a fresh unit and store, so values it changes, faults and command logs
    // never leak into the next test.
    void init() {
        unit = std::make_unique<sim::SimulatedUnit>();
        QString error;
        QVERIFY2(unit->start(&error), qPrintable(error));
        port = std::make_unique<QtSerialPort>();
        port->setDevicePath(unit->devicePath());
        // The port must be open before setSettings is applied; a failure at either step stops the
        // test here rather than as a confusing time-out later.
        QVERIFY(port->setPortOpen(true));
        QVERIFY(port->setSettings(QStringLiteral("4800,N,8,1")));
        // Resets the time-out count and open flag, which threeTimeoutsCloseTheLink and the status
        // tests depend on.
        linkState = LinkState{};
        prompts.clear();
        // The wait box and busy pointer are put back to their defaults because several tests
        // compare the final caption and visibility against these values.
        prompts.waitBox().hide();
        prompts.waitBox().setCaption(WaitBoxState::kDefaultCaption);
        prompts.waitBox().setProgressVisible(false);
        prompts.waitBox().setProgress(0);
        prompts.setBusyPointer(false);
        host = test::ScriptedShellHost{};
        store = std::make_unique<SettingsStore>();
        program = std::make_unique<ProgramState>();
        controls = std::make_unique<ShellControls>();
        link = std::make_unique<CommandLink>(*port, linkState, prompts);
        // Marks the link open without a logon exchange, so the unit's log holds only the commands
        // under test.
        link->MarkLinkOpen();
        transfer = std::make_unique<SettingsTransfer>(*link, *store, *program, *controls, host);
    }
    // Torn down in reverse of how they were built, each before the object it was built on, so none
    // is left pointing at a destroyed one.
    void cleanup() {
        transfer.reset();
        link.reset();
        port.reset();
        unit.reset();
    }

    // --- Reading -------------------------------------------------------------------------

    void readSetting_data() {
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("param");
        QTest::addColumn<qint32>("unitValue");
        QTest::addColumn<QString>("command");
        // Groups are passed as plain numbers; the expected text shows how each maps to a group
        // word in the command, e.g. group 3 gives "set".
        QTest::newRow("cnf 11") << 1 << 11 << 1200 << "Read cnf 11=";
        QTest::newRow("negative set 14") << 3 << 14 << -1000 << "Read set 14=";
        QTest::newRow("vpf 7") << 8 << 7 << 250 << "Read vpf 7=";
    }
    // One command per read, and a successful read is recorded as coming from the unit, with no
    // message shown.
    void readSetting() {
        QFETCH(int, group);
        QFETCH(int, param);
        QFETCH(qint32, unitValue);
        QFETCH(QString, command);
        unit->setValue(group, param, unitValue);
        QVERIFY(transfer->ReadSetting(group, param));
        QCOMPARE(unit->commandTexts(), QStringList{command});
        QCOMPARE(store->value(group, param), unitValue);
        QCOMPARE(store->source(group, param), ValueSource::Unit);
        QVERIFY(prompts.messages.isEmpty());
    }

    void readSettingFailures_data() {
        QTest::addColumn<QString>("fault");
        QTest::newRow("rejected") << "reject";
        QTest::newRow("silent") << "silent";
        QTest::newRow("link closed") << "closed";
    }
    // All three failures return false quietly: no message, and the store keeps its starting value
    // of 1200 for cnf 11.
    void readSettingFailures() {
        QFETCH(QString, fault);
        linkState.DefaultTimeout = 150;
        if (fault == QLatin1String("reject"))
            rejectAll();
        else if (fault == QLatin1String("silent"))
            silence();
        else
            link->MarkLinkClosed();
        QVERIFY(!transfer->ReadSetting(GroupCnf, 11));
        QCOMPARE(store->value(GroupCnf, 11), 1200);
        QVERIFY(prompts.messages.isEmpty());
        // A closed link stops the read before anything is written to the port, so the unit's log
        // stays empty.
        if (fault == QLatin1String("closed"))
            QVERIFY(unit->commandTexts().isEmpty());
    }

    // The reply ends at the prompt with no carriage return after the number, yet 1200 is still
    // taken as the value.
    void readValueWithoutLineEnd() {
        CannedPort canned;
        canned.reply = QStringLiteral("Read cnf 11=1200>");
        LinkState state;
        CommandLink cannedLink(canned, state, prompts);
        cannedLink.MarkLinkOpen();
        SettingsTransfer t(cannedLink, *store, *program, *controls, host);
        // Zeroing first shows that the 1200 afterwards came from the reply and not from the
        // store's starting value.
        store->setValue(GroupCnf, 11, 0);
        QVERIFY(t.ReadSetting(GroupCnf, 11));
        QCOMPARE(store->value(GroupCnf, 11), 1200);
    }

    // Every way an exchange can end, as the one vocabulary reports it and the store takes it:
    // only a reply with this command's own echo and a number is a value; everything else
    // leaves the store as it was and says why.
    void vocabularyOutcomes_data() {
        QTest::addColumn<QString>("kind"); // read / edit
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("open");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<qint32>("stored");
        // Converts the outcome to int so the row can carry it through QTest's typed columns.
        const auto row = [](const char* name, const char* kind, const char* reply, bool open,
                            UnitOutcome outcome, qint32 stored) {
            QTest::newRow(name) << QString::fromLatin1(kind) << QString::fromLatin1(reply) << open
                                << int(outcome) << stored;
        };
        row("read: done", "read", "Read cnt 8=100\r\n>", true, UnitOutcome::Done, 100);
        row("read: refused", "read", "Read cnt 8=\r\n?\r\n>", true, UnitOutcome::Refused, 7);
        row("read: silence", "read", "", true, UnitOutcome::NoAnswer, 7);
        row("read: noise", "read", "\x85#\r\n>", true, UnitOutcome::NoEcho, 7);
        row("read: another read's answer", "read", "Read cnt 18=100\r\n>", true,
            UnitOutcome::NoEcho, 7);
        row("read: link closed", "read", "Read cnt 8=100\r\n>", false, UnitOutcome::LinkClosed, 7);
        // A garbled value is a failed read, never a 0 in the store.
        for (const char* garbled : {"y", "##z@", "1#00", "-", ""}) {
            const QByteArray name = QByteArray("read: value '") + garbled + "'";
            const QByteArray reply = QByteArray("Read cnt 8=") + garbled + "\r\n>";
            row(name.constData(), "read", reply.constData(), true, UnitOutcome::NoEcho, 7);
        }
        row("edit: done", "edit", "Edit cnt 8=50\r\n>", true, UnitOutcome::Done, 50);
        // One echo rule: "Edit cnt 8=5" is not answered by "Edit cnt 8=50".
        row("edit: echo of another value", "edit", "Edit cnt 8=50\r\n>", true, UnitOutcome::NoEcho,
            7);
        row("edit: refused", "edit", "Edit cnt 8=5\r\n?\r\n>", true, UnitOutcome::Refused, 7);
    }
    // Each row runs through CannedPort, so the reply text is exact and the starting store value 7
    // shows whether anything was written.
    void vocabularyOutcomes() {
        QFETCH(QString, kind);
        QFETCH(QString, reply);
        QFETCH(bool, open);
        QFETCH(int, outcome);
        QFETCH(qint32, stored);
        CannedPort canned;
        canned.reply = reply;
        LinkState state;
        // Short, so the silent row fails after 50 ms instead of waiting out a longer default.
        state.DefaultTimeout = 50;
        CommandLink cannedLink(canned, state, prompts);
        if (open)
            cannedLink.MarkLinkOpen();
        SettingsTransfer t(cannedLink, *store, *program, *controls, host);
        store->setValue(GroupCnt, 8, 7);
        const bool edit = kind == QLatin1String("edit");
        // Only "edit: done" sends 50; every other edit row sends 5, so "Edit cnt 8=50" fails to
        // echo the command "Edit cnt 8=5" and yields NoEcho.
        const qint32 value = QTest::currentDataTag() == QByteArray("edit: done") ? 50 : 5;
        const UnitReply got =
            edit ? t.Edit(GroupCnt, 8, value, EditKind::Entry) : t.Read(GroupCnt, 8);
        QCOMPARE(int(got.outcome), outcome);
        QCOMPARE(store->value(GroupCnt, 8), stored);
        // done() must agree with the outcome, and every outcome, success included, carries a
        // non-empty description.
        QCOMPARE(got.done(), outcome == int(UnitOutcome::Done));
        QVERIFY(!got.describe().isEmpty());
    }

    // Refused before anything is sent: the unit's commands, read-only and derived values, and
    // values outside the limits the unit accepts. Nothing reaches the unit.
    void vocabularyChecksBeforeSending_data() {
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("param");
        QTest::addColumn<qint32>("value");
        QTest::addColumn<QString>("reason");
        // Group 2 parameter 15 is rejected by Edit as a command; the check below shows it is sent
        // only through Operate.
        QTest::newRow("a command") << 2 << 15 << 1 << "one of the unit's commands";
        QTest::newRow("read-only") << 1 << 10 << 5 << "fixed by the unit's hardware";
        QTest::newRow("derived") << 3 << 3 << 110 << "derived from other settings";
        // The limits in the reason are shown scaled down: 130 and 100 fall outside 105 to 120
        // whichever way the limit is crossed.
        QTest::newRow("above the limits") << 7 << 12 << 130 << "(105 to 120)";
        QTest::newRow("below the limits") << 7 << 12 << 100 << "(105 to 120)";
        // A file send may write the sensing current, but only one of its two values.
        QTest::newRow("transfer: not one of the two values") << 1 << 10 << 3 << "(1 or 5)";
    }
    void vocabularyChecksBeforeSending() {
        QFETCH(int, group);
        QFETCH(int, param);
        QFETCH(qint32, value);
        QFETCH(QString, reason);
        // Rows whose tag starts with "transfer" use the file-send edit kind, which allows only the
        // two listed values for this setting; all others are user entries.
        const bool entry = !QByteArray(QTest::currentDataTag()).startsWith("transfer");
        const UnitReply got =
            transfer->Edit(group, param, value, entry ? EditKind::Entry : EditKind::Transfer);
        // Each refusal happens before sending: NotSent, the reason contains the expected phrase,
        // and the unit's log stays empty.
        QCOMPARE(got.outcome, UnitOutcome::NotSent);
        QVERIFY2(got.reason.contains(reason), qPrintable(got.reason));
        QVERIFY(unit->commandTexts().isEmpty());
        // A command goes through its own verb, and only a command does.
        if (group == 2 && param == 15) {
            QVERIFY(transfer->Operate(group, param, value).done());
            QCOMPARE(unit->commandTexts(), QStringList{QStringLiteral("Edit sys 15=1")});
            // Operate on an ordinary setting is itself refused unsent, so commands and settings
            // each go through only their own verb.
            QCOMPARE(transfer->Operate(GroupCnt, 3, 150).outcome, UnitOutcome::NotSent);
        }
    }

    // Reading a whole group sends one read per listed parameter, in this order, and skips the rest
    // of cnf.
    void readGroupCnfSkipsUnreadParameters() {
        transfer->ReadGroup(GroupCnf);
        QStringList expected;
        for (int p : {2, 5, 6, 7, 10, 11, 12, 13, 14, 15, 16, 17})
            expected << QStringLiteral("Read cnf %1=").arg(p);
        QCOMPARE(unit->commandTexts(), expected);
    }

    void readGroupSetLimitsInWholeVolts_data() {
        QTest::addColumn<qint32>("unitLow");
        QTest::addColumn<qint32>("unitHigh");
        QTest::addColumn<qint32>("storedLow");
        QTest::addColumn<qint32>("storedHigh");
        QTest::newRow("halves to even") << 1025 << 1035 << 102 << 104;
        QTest::newRow("plain") << 1020 << 1381 << 102 << 138;
    }
    // Set 3 and set 4 are stored divided by ten with round-half-to-even: 1025 becomes 102 (102.5
    // goes to even), 1035 becomes 104 (103.5), 1381 becomes 138. Set 2 is stored unscaled.
    void readGroupSetLimitsInWholeVolts() {
        QFETCH(qint32, unitLow);
        QFETCH(qint32, unitHigh);
        QFETCH(qint32, storedLow);
        QFETCH(qint32, storedHigh);
        unit->setValue(GroupSet, 3, unitLow);
        unit->setValue(GroupSet, 4, unitHigh);
        unit->setValue(GroupSet, 2, 1215);
        transfer->ReadGroup(GroupSet);
        // The whole set group is read, 16 commands, not just the three values set here.
        QCOMPARE(unit->commandTexts().size(), 16);
        QCOMPARE(store->value(GroupSet, 3), storedLow);
        QCOMPARE(store->value(GroupSet, 4), storedHigh);
        QCOMPARE(store->value(GroupSet, 2), 1215); // the others are stored as read
    }

    // A refused read does not stop the group: all seven lim reads are sent and each one shows its
    // own error.
    void readGroupReportsErrorsAndGoesOn() {
        rejectAll();
        transfer->ReadGroup(GroupLim);
        QCOMPARE(unit->commandTexts().size(), 7);
        QCOMPARE(heads(prompts.texts()), QStringList(7, msg(QStringLiteral("ERROR"))));
        QCOMPARE(prompts.texts().first(),
                 msg("ERROR",
                     QStringLiteral("OEL current level: Read lim 2=: the ZVR-100 refused it (?)")));
        QCOMPARE(titles(), QStringList(7, QStringLiteral("ERROR")));
        QCOMPARE(prompts.messages.first().icon, MsgIcon::Exclamation);
        // 1500 is the store's starting value, kept because every read failed.
        QCOMPARE(store->value(GroupLim, 2), 1500);
    }

    void readGroupAbandonsAfterTimeouts_data() {
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("expectedReads");
        QTest::newRow("sys: three") << int(GroupSys) << 3;
        QTest::newRow("vpf: two") << int(GroupVpf) << 2;
    }
    // A silent unit makes the group read give up early: sys stops after three time-outs and vpf
    // after two, one message for each.
    void readGroupAbandonsAfterTimeouts() {
        QFETCH(int, group);
        QFETCH(int, expectedReads);
        linkState.DefaultTimeout = 150;
        silence();
        transfer->ReadGroup(group);
        QCOMPARE(heads(prompts.texts()),
                 QStringList(expectedReads, msg(QStringLiteral("TIMEOUT"))));
        QVERIFY(prompts.texts().first().endsWith(QStringLiteral("the ZVR-100 did not answer")));
        // Polls for up to 2000 ms rather than comparing at once, giving the simulated unit's log
        // time to reach the expected count.
        QTRY_COMPARE_WITH_TIMEOUT(unit->commandTexts().size(), expectedReads, 2000);
        // The first read sent is always the group's parameter 2, built by the same ReadCommand
        // helper the transfer uses.
        QCOMPARE(unit->commandTexts().first(), SettingsTransfer::ReadCommand(group, 2));
    }

    void readStatus_data() {
        QTest::addColumn<qint32>("word");
        QTest::addColumn<bool>("alarm");
        // Words 0, 1, 2 and 128 must clear the alarm and 3, 64 and 255 must raise it.
        for (qint32 w : {0, 1, 2, 128})
            QTest::addRow("word %d: no alarm", w) << w << false;
        for (qint32 w : {3, 64, 255})
            QTest::addRow("word %d: alarm", w) << w << true;
    }
    void readStatus() {
        QFETCH(qint32, word);
        QFETCH(bool, alarm);
        unit->setStatusWord(word);
        // Start from the opposite indicator so the fill is seen to change.
        controls->change([alarm](ShellControls::State& s) {
            s.alarmFill = alarm ? ShellControls::kAlarmOff : ShellControls::kAlarmOn;
        });
        // One STATUS command; the word is kept as decimal text and the alarm flag and its fill are
        // set from it.
        QVERIFY(transfer->ReadStatus());
        QCOMPARE(unit->commandTexts(), QStringList{QStringLiteral("STATUS")});
        QCOMPARE(transfer->UnitStatus, QString::number(word));
        QCOMPARE(bool(transfer->AlarmActive), alarm);
        QCOMPARE(controls->state().alarmFill,
                 alarm ? ShellControls::kAlarmOn : ShellControls::kAlarmOff);
    }

    void readStatusWithoutAnswer_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("lastReadOK");
        QTest::newRow("time-out") << "silent" << true;
        QTest::newRow("rejected") << "reject" << true;
        QTest::newRow("link closed") << "closed" << false;
    }
    // Starts from status "4" with the alarm raised, and checks that a failed STATUS changes
    // neither and shows nothing.
    void readStatusWithoutAnswer() {
        QFETCH(QString, fault);
        QFETCH(bool, lastReadOK);
        if (fault == QLatin1String("reject"))
            rejectAll();
        else if (fault == QLatin1String("silent"))
            silence();
        else
            link->MarkLinkClosed();
        // Only the text is set here; the alarm flag and fill are expected to read as on without
        // being set in this test.
        transfer->UnitStatus = QStringLiteral("4");
        // True unless the link is closed: what was to follow the STATUS still goes on.
        QCOMPARE(transfer->ReadStatus(), lastReadOK);
        // The status word and the alarm it means are kept.
        QCOMPARE(transfer->UnitStatus, QStringLiteral("4"));
        QVERIFY(transfer->AlarmActive);
        QCOMPARE(controls->state().alarmFill, ShellControls::kAlarmOn);
        QVERIFY(prompts.messages.isEmpty());
    }

    // --- Writing -------------------------------------------------------------------------

    void editSetting_data() {
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("param");
        QTest::addColumn<qint32>("value");
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<qint32>("stored");
        QTest::addColumn<QStringList>("messages");
        // A negative value is sent with no blank before the minus sign.
        QTest::newRow("negative, no blanks")
            << 3 << 14 << -1000 << QStringList{"Edit set 14=-1000"} << -1000 << QStringList{};
        QTest::newRow("vpf") << 8 << 6 << 250 << QStringList{"Edit vpf 6=250"} << 250
                             << QStringList{};
        // Outside the catalogue's limits: refused before anything reaches the unit, the range
        // named.
        QTest::newRow("outside the limits: not sent, store kept")
            << 3 << 14 << 5000 << QStringList{} << 1000
            << QStringList{msg("ERROR", "Edit set 14=5000: not sent, PF set-point (set 14) 5 is "
                                        "outside the limits the ZVR-100 accepts (-1 to 1)")};
        // Changing either PT ratio also sends a new value for cnt 7: cnf 14 = 200 gives 5000 and
        // cnf 17 = 150 gives 15000.
        QTest::newRow("gen PT ratio updates the sensing ratio")
            << 1 << 14 << 200 << QStringList{"Edit cnf 14=200", "Edit cnt 7=5000"} << 200
            << QStringList{};
        QTest::newRow("bus PT ratio updates the sensing ratio")
            << 1 << 17 << 150 << QStringList{"Edit cnf 17=150", "Edit cnt 7=15000"} << 150
            << QStringList{};
    }
    void editSetting() {
        QFETCH(int, group);
        QFETCH(int, param);
        QFETCH(qint32, value);
        QFETCH(QStringList, commands);
        QFETCH(qint32, stored);
        QFETCH(QStringList, messages);
        // EditSetting returns nothing; errors show up only as messages and an unchanged store.
        transfer->EditSetting(group, param, value);
        QCOMPARE(unit->commandTexts(), commands);
        QCOMPARE(store->value(group, param), stored);
        QCOMPARE(prompts.texts(), messages);
        if (!messages.isEmpty()) {
            QCOMPARE(titles().first(), QStringLiteral("ERROR"));
            QCOMPARE(prompts.messages.first().icon, MsgIcon::Exclamation);
        }
        // When cnt 7 was also sent, the store must hold the same sensing ratio the unit received.
        if (commands.size() == 2)
            QCOMPARE(store->value(GroupCnt, 7), unit->value(GroupCnt, 7));
    }

    // A generator ratio of 0 does not stop the update: cnt 7 is still sent, as 10000.
    void sensingRatioWithZeroGenRatio() {
        store->setValue(GroupCnf, 14, 0);
        store->setValue(GroupCnf, 17, 150);
        transfer->UpdateSensingRatio();
        QCOMPARE(unit->commandTexts(), QStringList{QStringLiteral("Edit cnt 7=10000")});
    }

    // Three silent edits each report a time-out but leave the link open and count to 3; the fourth
    // closes the link, resets the count to 0 and shows no new message.
    void threeTimeoutsCloseTheLink() {
        linkState.DefaultTimeout = 150;
        silence();
        for (int i = 0; i < 3; ++i)
            transfer->EditSetting(GroupSet, 2, 1210);
        QCOMPARE(prompts.texts(),
                 QStringList(3, msg("TIMEOUT",
                                    "AVR set-point: Edit set 2=1210: the ZVR-100 did not answer")));
        QVERIFY(linkState.isCommOpen());
        QCOMPARE(linkState.timeoutCount(), qint16(3));
        QTRY_COMPARE_WITH_TIMEOUT(unit->commandTexts().size(), 3, 2000);

        transfer->EditSetting(GroupSet, 2, 1210);
        QVERIFY(!linkState.isCommOpen());
        QCOMPARE(linkState.timeoutCount(), qint16(0));
        QCOMPARE(prompts.messages.size(), 3);
        // 1200 is the unit's and store's starting value for set 2; none of the silent edits
        // changed it.
        QCOMPARE(store->value(GroupSet, 2), 1200);
        // Nothing more reaches the unit, even once it answers again.
        unit->setFaults({});
        // Even with faults cleared, a closed link sends nothing: the log stays at the first three
        // edits.
        transfer->EditSetting(GroupSet, 2, 1210);
        QCOMPARE(unit->commandTexts().size(), 3);
    }

    // An edit met by silence may or may not have been taken: the value known before stays,
    // marked as not known, until the unit answers again and one read tells what it holds.
    void silentEditReadOnceTheUnitAnswers_data() {
        QTest::addColumn<qint32>("held");
        QTest::addColumn<int>("mark");
        QTest::newRow("the unit took it") << 1210 << int(Held::Unsaved);
        QTest::newRow("the unit kept its value") << 1200 << int(Held::Unit);
    }
    // First read marks set 2 as held by the unit; a silent edit then keeps 1200 but marks it
    // Unknown.
    void silentEditReadOnceTheUnitAnswers() {
        QFETCH(qint32, held);
        QFETCH(int, mark);
        linkState.DefaultTimeout = 150;
        QVERIFY(transfer->Read(GroupSet, 2).done());
        QCOMPARE(store->held(GroupSet, 2), Held::Unit);
        silence();
        QCOMPARE(transfer->Edit(GroupSet, 2, 1210, EditKind::Entry).outcome, UnitOutcome::NoAnswer);
        QCOMPARE(store->value(GroupSet, 2), 1200);
        QCOMPARE(store->held(GroupSet, 2), Held::Unknown);

        // While the unit stays silent nothing is read; once it answers, the setting is read.
        unit->setValue(GroupSet, 2, held);
        // A read of another setting while the unit is silent fails, and the pending read of set 2
        // is not sent.
        QVERIFY(!transfer->Read(GroupSet, 1).done());
        QCOMPARE(unit->commandTexts().filter(QStringLiteral("Read set 2=")).size(), 1);
        QCOMPARE(store->held(GroupSet, 2), Held::Unknown);
        unit->setFaults({});
        // The first answered read of set 1 triggers one read of set 2, which stores what the unit
        // holds and marks it Unsaved if it took 1210 or Unit if it kept 1200.
        QVERIFY(transfer->Read(GroupSet, 1).done());
        QCOMPARE(store->held(GroupSet, 2), Held(mark));
        QCOMPARE(store->value(GroupSet, 2), held);
        // Read once: later answers read nothing more.
        QVERIFY(transfer->Read(GroupSet, 1).done());
        // Exactly two reads of set 2 in all: the first one and the single catch-up read, none on
        // the third call.
        QCOMPARE(unit->commandTexts().filter(QStringLiteral("Read set 2=")).size(), 2);
    }

    // The unit takes the edit and hangs up halfway through its answer: the value known before is
    // not shown as the unit's.
    void editCutByHangUpIsNotKnown() {
        // Reading first marks set 2 as held by the unit, so the Unknown below shows the
        // interrupted edit changed that mark.
        QVERIFY(transfer->Read(GroupSet, 2).done());
        sim::Faults f;
        // The unit hangs up at once; it still takes the edit (1210 below) but its answer never
        // fully arrives.
        f.hangUpAfter = 0;
        unit->setFaults(f);
        QVERIFY(!transfer->Edit(GroupSet, 2, 1210, EditKind::Entry).done());
        QCOMPARE(unit->value(GroupSet, 2), 1210);
        QCOMPARE(store->value(GroupSet, 2), 1200);
        QCOMPARE(store->held(GroupSet, 2), Held::Unknown);
    }

    void sendField_data() {
        QTest::addColumn<int>("fieldNumber");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("commands");
        // Field texts are scaled before sending: "-1" at x1000 gives -1000, and "30.125" at x100
        // gives 3012.5, rounded half to even to 3012.
        QTest::newRow("PF setpoint x1000") << 9 << "-1" << QStringList{"Edit set 14=-1000"};
        QTest::newRow("KP x100, halves to even")
            << 22 << "30.125" << QStringList{"Edit reg 4=3012"};
        // Field 4 maps to no stored parameter, so nothing is sent.
        QTest::newRow("sensing current stores nothing") << 4 << "5" << QStringList{};
        // 1e30 does not fit in a 32-bit value, so the field is dropped rather than sent.
        QTest::newRow("no 32-bit value: nothing sent") << 3 << "1e30" << QStringList{};
    }
    void sendField() {
        QFETCH(int, fieldNumber);
        QFETCH(QString, text);
        QFETCH(QStringList, commands);
        transfer->SendField(fieldNumber, text);
        // Prove the line is alive before trusting an empty log.
        link->SendCommand(QStringLiteral("STATUS"), QStringLiteral(">"), 2500);
        QCOMPARE(unit->commandTexts(), commands + QStringList{QStringLiteral("STATUS")});
    }

    // Sending from screen 1 runs its registered sender once, with the busy pointer on, inside the
    // check, send and read phases.
    void sendToUnitWithOpenLink() {
        program->CurrentScreen = 1;
        program->FieldIndex = 0;
        int senderCalls = 0;
        transfer->setScreenSender(1, [&] {
            ++senderCalls;
            QVERIFY(prompts.busyPointer());
            // Field 6 at x10: "121.5" becomes 1215 for set 2.
            transfer->SendField(6 + program->FieldIndex, QStringLiteral("121.5"));
        });
        QStringList captions;
        // Destroying scope at the end of the test breaks the connection before the captured locals
        // go out of scope.
        QObject scope; // ends the connection with this test's locals
        connect(&prompts.waitBox(), &WaitBoxState::changed, &scope,
                [&] { captions << prompts.waitBox().caption(); });

        transfer->SendToUnit();

        QCOMPARE(senderCalls, 1);
        QCOMPARE(unit->commandTexts(), QStringList{QStringLiteral("Edit set 2=1215")});
        QCOMPARE(store->value(GroupSet, 2), 1215);
        // The wait box emits changed for other updates too, so repeated captions are dropped
        // before checking the order of phases.
        captions.removeDuplicates();
        QCOMPARE(captions,
                 (QStringList{"Checking ZVR comm", "Sending to ZVR-100", "Reading from ZVR-100"}));
        QVERIFY(!prompts.waitBox().isVisible());
        QVERIFY(!prompts.busyPointer());
        // After a successful send the EEPROM button is left enabled.
        QVERIFY(controls->state().btnEepromEnabled);
        QVERIFY(prompts.messages.isEmpty());
    }

    void sendToUnitPreparation_data() {
        QTest::addColumn<bool>("sentByScreen");
        QTest::newRow("screen sent it all") << true;
        QTest::newRow("screen prepared only") << false;
    }
    // The preparation hook runs first; returning true means the screen already sent everything, so
    // the sender is skipped, while false lets the sender run.
    void sendToUnitPreparation() {
        QFETCH(bool, sentByScreen);
        program->CurrentScreen = 2;
        QStringList steps;
        transfer->setSendPreparation(2, [&] {
            steps << QStringLiteral("prepare");
            return sentByScreen;
        });
        transfer->setScreenSender(2, [&] { steps << QStringLiteral("send"); });
        transfer->SendToUnit();
        const QStringList expected =
            sentByScreen ? QStringList{"prepare"} : QStringList{"prepare", "send"};
        QCOMPARE(steps, expected);
    }

    // With the link closed nothing is sent: the comm menus fall back to the closed state, metering
    // is stopped once and a single warning is shown.
    void sendToUnitWithClosedLink() {
        link->MarkLinkClosed();
        controls->SetCommMenus(QStringLiteral("Close"));
        program->MeteringActive = true;
        int stops = 0;
        transfer->setStopMetering([&] { ++stops; });
        // The sender for screen 0 fails the test if called; CurrentScreen is not set here.
        transfer->setScreenSender(0, [] { QFAIL("nothing may be sent"); });

        transfer->SendToUnit();

        const ShellControls::State& s = controls->state();
        QVERIFY(s.commOpenEnabled);
        QVERIFY(!s.commCloseEnabled && !s.sendToZvrEnabled && !s.getFromZvrEnabled);
        QVERIFY(!s.com1Com2Enabled && !s.passwdEnabled && !s.meteringMenuVisible);
        QVERIFY(!s.btnGetFromZvrEnabled && !s.btnSendToZvrEnabled && !s.btnEepromEnabled);
        QCOMPARE(prompts.texts(), QStringList{kNotOpen});
        // The warning is titled with the unit's name, not ERROR.
        QCOMPARE(titles(), QStringList{QStringLiteral("ZVR-100")});
        QCOMPARE(prompts.messages.first().icon, MsgIcon::Exclamation);
        QCOMPARE(stops, 1);
        QVERIFY(unit->commandTexts().isEmpty());
        QVERIFY(!prompts.waitBox().isVisible());
        // The wait box caption ends at its default, as init() set it.
        QCOMPARE(prompts.waitBox().caption(), WaitBoxState::kDefaultCaption);
    }

    // The unit hangs up on the first command, so the send reports that the port is not open,
    // titled for the send action, and the busy pointer is turned off.
    void sendToUnitWhenThePortVanishes() {
        sim::Faults f;
        f.hangUpAfter = 0;
        unit->setFaults(f);
        program->CurrentScreen = 4;
        transfer->setScreenSender(4, [&] { transfer->SendField(41, QStringLiteral("12")); });
        transfer->SendToUnit();
        QVERIFY(prompts.texts().contains(QStringLiteral("Communication port is not open")));
        QCOMPARE(titles().last(), QStringLiteral("Send data to ZVR"));
        QVERIFY(!prompts.busyPointer());
    }

    void storeFieldOffline_data() {
        QTest::addColumn<int>("fieldNumber");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("param");
        QTest::addColumn<qint32>("stored");
        QTest::newRow("gen PT ratio x100") << 0 << "2.5" << 1 << 14 << 250;
        QTest::newRow("PF setpoint x1000") << 9 << "-0.8" << 3 << 14 << -800;
        QTest::newRow("time delay x10, halves to even") << 45 << "12.45" << 7 << 16 << 124;
        // Only the leading number is used: "12abc" stores 12.
        QTest::newRow("leading number only") << 1 << "12abc" << 1 << 15 << 12;
    }
    // With the link closed, a field goes only into the store: nothing is sent, and the wait box is
    // shown and hidden again.
    void storeFieldOffline() {
        QFETCH(int, fieldNumber);
        QFETCH(QString, text);
        QFETCH(int, group);
        QFETCH(int, param);
        QFETCH(qint32, stored);
        link->MarkLinkClosed();
        QSignalSpy boxChanges(&prompts.waitBox(), &WaitBoxState::changed);
        transfer->StoreFieldOffline(fieldNumber, text);
        QCOMPARE(store->value(group, param), stored);
        QVERIFY(boxChanges.count() >= 2); // shown, then hidden
        QVERIFY(!prompts.waitBox().isVisible());
        QVERIFY(!prompts.busyPointer());
        QVERIFY(unit->commandTexts().isEmpty());
    }

    // Fields 4 and 46 store nothing: every group's array matches a fresh store's.
    void storeFieldOfflineWithoutParameter() {
        const SettingsStore before;
        transfer->StoreFieldOffline(4, QStringLiteral("1"));
        transfer->StoreFieldOffline(46, QStringLiteral("1"));
        for (int g = 1; g <= 8; ++g)
            QCOMPARE(store->array(g), before.array(g));
    }

    // An edit changes the unit's live value but not its saved one; SaveAllSettings then sends ver,
    // STATUS and "Save all", which makes 1210 the saved value.
    void saveAllSettings() {
        transfer->EditSetting(GroupSet, 2, 1210);
        QCOMPARE(unit->savedValue(GroupSet, 2), 1200);
        // Clears the unit's log so only the save's commands are compared below.
        unit->clearLog();
        QStringList captions;
        QObject scope; // ends the connection with this test's locals
        connect(&prompts.waitBox(), &WaitBoxState::changed, &scope,
                [&] { captions << prompts.waitBox().caption(); });

        transfer->SaveAllSettings();

        QCOMPARE(unit->commandTexts(), (QStringList{"ver", "STATUS", "Save all"}));
        QCOMPARE(unit->savedValue(GroupSet, 2), 1210);
        QVERIFY(captions.contains(QStringLiteral("Saving to ZVR-100")));
        QCOMPARE(prompts.waitBox().caption(), WaitBoxState::kDefaultCaption);
        QVERIFY(!prompts.waitBox().isVisible());
        QVERIFY(!prompts.busyPointer());
        QVERIFY(prompts.messages.isEmpty());
        // No call reaches the shell host; per the existing note, that is because the access query
        // in this setup always answers GLOBAL.
        QVERIFY(host.calls.isEmpty()); // the access query always answers GLOBAL
    }

    void saveAllSettingsReportsAFailedCommit_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reply");
        QTest::newRow("rejected") << "reject"
                                  << "ERROR";
        QTest::newRow("silent") << "silent"
                                << "TIMEOUT";
    }
    // A failed save shows one error with the not-saved detail after the reply word, while all
    // three commands are still sent.
    void saveAllSettingsReportsAFailedCommit() {
        QFETCH(QString, fault);
        QFETCH(QString, reply);
        linkState.DefaultTimeout = 150;
        if (fault == QLatin1String("reject"))
            rejectAll();
        else
            silence();
        transfer->SaveAllSettings();
        QCOMPARE(prompts.texts(), QStringList{msg(reply, SettingsTransfer::kNotSavedMessage)});
        QCOMPARE(titles(), QStringList{QStringLiteral("ERROR")});
        QCOMPARE(prompts.messages.first().icon, MsgIcon::Exclamation);
        QTRY_COMPARE_WITH_TIMEOUT(unit->commandTexts().size(), 3, 2000);
        QCOMPARE(unit->commandTexts().last(), QStringLiteral("Save all"));
        QVERIFY(!prompts.waitBox().isVisible());
    }

    // With the link closed, saving shows only the not-open warning and sends nothing.
    void saveAllSettingsWithClosedLink() {
        link->MarkLinkClosed();
        transfer->SaveAllSettings();
        QCOMPARE(prompts.texts(), QStringList{kNotOpen});
        QCOMPARE(titles(), QStringList{QStringLiteral("ZVR-100")});
        QVERIFY(unit->commandTexts().isEmpty());
    }

    void sendSettingsFile_data() {
        QTest::addColumn<int>("block");
        QTest::addColumn<QString>("sent"); // "group param" of each edit, in order
        QTest::addColumn<QString>("caption");
        // Builds "group p" keys for every parameter from..to, e.g. range("reg", 4, 6) gives "reg
        // 4,reg 5,reg 6".
        auto range = [](const char* group, int from, int to) {
            QStringList out;
            for (int p = from; p <= to; ++p)
                out << QStringLiteral("%1 %2").arg(QLatin1String(group)).arg(p);
            return out.join(QLatin1Char(','));
        };
        // In block 1, each PT ratio edit (cnf 14, cnf 17) is followed by a sensing-ratio edit of
        // cnt 7, so cnt 7 appears twice.
        QTest::newRow("1 cnf") << 1 << "cnf 2,cnf 5,cnf 11,cnf 14,cnt 7,cnf 15,cnf 17,cnt 7"
                               << "Sending Block #1...(1/8)";
        QTest::newRow("2 sys") << 2 << "sys 5,sys 6,sys 8,sys 9"
                               << "Sending Block #2...(2/8)";
        QTest::newRow("3 set") << 3 << range("set", 2, 17) << "Sending Block #3...(3/8)";
        QTest::newRow("4 cnt") << 4 << range("cnt", 3, 10) << "Sending Block #4...(4/8)";
        QTest::newRow("5 lim") << 5 << "lim 2,lim 3,lim 5,lim 6,lim 7,lim 8"
                               << "Sending Block #5...(5/8)";
        QTest::newRow("6 reg") << 6 << range("reg", 4, 12) << "Sending Block #6...(6/8)";
        QTest::newRow("7 prt") << 7 << range("prt", 2, 16) << "Sending Block #7...(7/8)";
        QTest::newRow("8 vpf") << 8 << range("vpf", 6, 9) << "Sending Block #8...(8/8)";
    }
    void sendSettingsFile() {
        QFETCH(int, block);
        QFETCH(QString, sent);
        QFETCH(QString, caption);
        // A negative value put in the store must be sent as it is in block 3.
        store->setValue(GroupSet, 14, -600);
        WaitBoxState& box = prompts.waitBox();
        box.setProgressVisible(true);
        QStringList captions;
        int highestProgress = 0;
        QObject scope; // ends the connection with this test's locals
        // Records each caption, and the highest progress reached, to check that the block showed
        // its progress.
        connect(&box, &WaitBoxState::changed, &scope, [&] {
            captions << box.caption();
            highestProgress = std::max(highestProgress, box.progress());
        });

        transfer->SendSettingsFile(block);

        QStringList keys;
        for (const QString& command : unit->commandTexts()) {
            QVERIFY2(command.startsWith(QLatin1String("Edit ")), qPrintable(command));
            // Strips "Edit " and the value, leaving "group param" for comparison with the row's
            // list.
            keys << command.mid(5).section(QLatin1Char('='), 0, 0);
        }
        QCOMPARE(keys.join(QLatin1Char(',')), sent);
        if (block == 3)
            QVERIFY(unit->commandTexts().contains(QStringLiteral("Edit set 14=-600")));
        QVERIFY(captions.contains(caption));
        // Only the last block, 8, changes the caption to the done text; other blocks keep their
        // own caption.
        QCOMPARE(box.caption(),
                 block == 8 ? QStringLiteral("All data has been transfered.") : caption);
        QVERIFY(highestProgress > 0);
        // Progress is back to 0 once the block ends, though it rose above 0 during the send.
        QCOMPARE(box.progress(), 0);
        QVERIFY(prompts.messages.isEmpty());
    }

    // Every edit in block 8 is refused, yet all four are sent, each with its own error message.
    void sendSettingsFileAfterFailureGoesOn() {
        rejectAll();
        transfer->SendSettingsFile(8);
        QCOMPARE(unit->commandTexts().size(), 4);
        QCOMPARE(heads(prompts.texts()), QStringList(4, msg(QStringLiteral("ERROR"))));
    }
};

// Adds this class to the set of tests the test runner executes.
ZVR_REGISTER_TEST(TransferTest)

#include "transfer_test.moc"
