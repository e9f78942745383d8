// Logging on to and off the simulated unit through the real port, with the person's answers
// and the forms scripted.

#include "fake_serial_port.h"
#include "link/qt_serial_port.h"
#include "program/program.h"
#include "scripted_prompts.h"
#include "scripted_shell_host.h"
#include "sim/simulated_unit.h"
#include "test_registry.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace zvr;

// Drives a whole Program through a real QtSerialPort against a simulated unit, with scripted
// prompts standing in for the person and a scripted host standing in for the forms. Each test
// calls startUnit first, and cleanup tears everything down afterwards.
class ConnectionTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Recreated by startUnit, and replaced in the middle of logonAgainAfterTheUnitHungUp to stand
    // for a unit that was plugged back in.
    std::unique_ptr<sim::SimulatedUnit> unit;
    std::unique_ptr<QtSerialPort> port;
    test::ScriptedPrompts prompts;
    test::ScriptedShellHost host;
    // Built over port, prompts and host, so it is the first thing cleanup destroys.
    std::unique_ptr<Program> program;
    // This is what the scripted password form submits. startUnit resets it to "zvr", and a test
    // may change it before OpenLink to act out a wrong entry.
    QString typedPassword;

    // The order matters here: the unit must be running before the port and the Program exist, and
    // the form handlers are installed last because they refer to all three.
    void startUnit(sim::UnitOptions options = {}) {
        unit = std::make_unique<sim::SimulatedUnit>(options);
        QString error;
        // A failed start reports the unit's error text and stops the rest of startUnit from
        // running.
        QVERIFY2(unit->start(&error), qPrintable(error));
        port = std::make_unique<QtSerialPort>();
        prompts.clear();
        // The host is replaced with a fresh one so that recorded calls and form handlers from an
        // earlier test or row do not carry over.
        host = test::ScriptedShellHost{};
        program = std::make_unique<Program>(*port, prompts, host,
                                            dir.filePath(QStringLiteral("Confirm.ini")));
        typedPassword = QStringLiteral("zvr");
        // The lambda reads typedPassword when the form is shown, not when startUnit runs, so a
        // later assignment to typedPassword still takes effect.
        host.passwordForm = [this] {
            program->password.SubmitPassword(typedPassword, program->state, prompts);
        };
        host.portForm = [this] {
            // Comm 0 with a device path has the same shape as the choice the port form gives for
            // an "other" device that the person typed.
            program->connection.OpenSequence(PortChoice{0, unit->devicePath()});
        };
    }

    const ShellControls::State& controls() const { return program->controls.state(); }

    // When the link is open, the close, transfer, password and metering controls are on, and
    // comm-open and boot load are off. When the link is closed, every one of these flags is the
    // reverse.
    void verifyOpenControls(bool open) {
        QCOMPARE(controls().commOpenEnabled, !open);
        for (bool v :
             {controls().commCloseEnabled, controls().sendToZvrEnabled,
              controls().getFromZvrEnabled, controls().com1Com2Enabled, controls().passwdEnabled,
              controls().meteringMenuVisible, controls().btnGetFromZvrEnabled,
              controls().btnSendToZvrEnabled, controls().btnEepromEnabled})
            QCOMPARE(v, open);
        QCOMPARE(controls().bootLoadEnabled, !open);
        QCOMPARE(controls().versionBoxesOpen, open);
    }

private slots:
    // The objects are destroyed from the user down to the device: the Program uses the port, and
    // the port is attached to the unit's device.
    void cleanup() {
        program.reset();
        port.reset();
        unit.reset();
    }

    // At 4800 the first probe is answered. At 9600 the 4800 probe goes unanswered and the second
    // rate succeeds.
    void logonReadsEveryGroup_data() {
        QTest::addColumn<int>("baud");
        QTest::newRow("4800") << 4800;
        QTest::newRow("9600, second attempt") << 9600;
    }
    void logonReadsEveryGroup() {
        QFETCH(int, baud);
        sim::UnitOptions options;
        options.baud = baud;
        startUnit(options);
        // The unit derives set 3 and 4 from the sensing voltage: plant them after it.
        unit->setValue(1, 11, 2400);
        unit->setValue(3, 3, 1025);
        unit->setValue(3, 4, 1035);

        // A single OpenLink call covers the password form, the port form, the baud probe,
        // identification and the full read.
        program->connection.OpenLink();

        QVERIFY(program->linkState.isCommOpen());
        QCOMPARE(program->linkState.BaudText, QString::number(baud));
        QCOMPARE(program->state.AccessLevel, QStringLiteral("GLOBAL"));
        QCOMPARE(program->state.VersionInfo[1], QStringLiteral("Style Number"));
        QCOMPARE(program->state.VersionInfo[2], QStringLiteral("1.04.02"));
        QCOMPARE(program->state.NewerFirmware, qint16(0));
        verifyOpenControls(true);
        QCOMPARE(controls().versionText, QStringLiteral("1.04.02"));
        QCOMPARE(program->store.value(1, 11), 2400);
        QCOMPARE(program->store.value(3, 3), 102); // tenths, halves to even
        // The values are in tenths, rounded half to even: 1035 becomes 103.5 and then 104, and
        // 1025 becomes 102.5 and then 102.
        QCOMPARE(program->store.value(3, 4), 104);
        QVERIFY(prompts.messages.isEmpty());
        QVERIFY(!program->prompts.waitBox().isVisible());
        // The wait box is hidden, and its progress bar reached its maximum, so it ran to the end
        // rather than being abandoned.
        QCOMPARE(program->prompts.waitBox().progress(),
                 program->prompts.waitBox().progressMaximum());

        // What went over the line: the probe (at each rate tried), the identification, and the
        // 96 reads in order.
        QStringList sent = unit->commandTexts();
        QStringList expected;
        // The probe and the identification go out in lower case, while every settings read after
        // them starts with "Read".
        expected << QStringLiteral("read cnf 1=") << QStringLiteral("gf-ver");
        for (int p : {2, 5, 6, 7, 10, 11, 12, 13, 14, 15, 16, 17})
            expected << QStringLiteral("Read cnf %1=").arg(p);
        // The helper appends one read for each parameter in the inclusive range. With the 12 cnf
        // reads, the counts are 12 + 17 + 16 + 10 + 7 + 11 + 15 + 8 = 96.
        const auto range = [&](const char* code, int from, int to) {
            for (int p = from; p <= to; ++p)
                expected << QStringLiteral("Read %1 %2=").arg(QLatin1String(code)).arg(p);
        };
        range("sys", 2, 18);
        range("set", 2, 17);
        range("cnt", 2, 11);
        range("lim", 2, 8);
        range("reg", 2, 12);
        range("prt", 2, 16);
        range("vpf", 2, 9);
        // At 9600 the log starts with the unanswered 4800 probe. Dropping that entry leaves the
        // same list that a logon at 4800 produces.
        if (baud == 9600) {
            QCOMPARE(unit->commandLog().first().baud, 4800); // the first attempt, unanswered
            sent.removeFirst();
        }
        QCOMPARE(sent.size(), 2 + 96);
        QCOMPARE(sent, expected);
    }

    // A rejected password ends the logon before the port form is shown. The only prompt is the one
    // titled ZVR-100, and the unit receives nothing.
    void wrongPasswordStopsBeforeThePort() {
        startUnit();
        typedPassword = QStringLiteral("nope");
        program->connection.OpenLink();
        QCOMPARE(program->state.AccessLevel, QStringLiteral("Input Error"));
        QVERIFY(!host.calls.contains(QStringLiteral("PortForm")));
        QVERIFY(!port->portOpen());
        QCOMPARE(prompts.titles(), QStringList{QStringLiteral("ZVR-100")});
        QVERIFY(unit->commandTexts().isEmpty());
    }

    void cancelOnThePortFormTerminates() {
        startUnit();
        // This handler takes the place of startUnit's handler, so the person cancels the form
        // instead of choosing the unit.
        host.portForm = [this] { program->connection.CancelPortForm(); };
        program->connection.OpenLink();
        QVERIFY(!program->linkState.isCommOpen());
        QCOMPARE(prompts.texts(), QStringList{Connection::kTerminatedMessage});
        QCOMPARE(prompts.titles(), QStringList{QStringLiteral("Comm Closed")});
        verifyOpenControls(false);
    }

    // A unit that never answers gets one probe at each rate. The logon then ends with the
    // not-responding message first, then the terminated message, and at least one beep.
    void silentUnitIsNotResponding() {
        sim::UnitOptions options;
        options.faults.silent = true;
        startUnit(options);
        program->connection.OpenLink();
        QVERIFY(!program->linkState.isCommOpen());
        QVERIFY(!port->portOpen());
        QVERIFY(!prompts.messages.isEmpty());
        QCOMPARE(prompts.messages[0].text, Connection::kNotRespondingMessage);
        QCOMPARE(prompts.messages[0].title, QStringLiteral("Communication Error"));
        QVERIFY(prompts.texts().contains(Connection::kTerminatedMessage));
        QVERIFY(prompts.beeps > 0);
        verifyOpenControls(false);
        // Both rates were tried, nothing else was sent.
        QCOMPARE(unit->commandTexts(),
                 QStringList({QStringLiteral("read cnf 1="), QStringLiteral("read cnf 1=")}));
    }

    // This calls ProbeBaudRate directly, without a logon. A unit that answers every command with a
    // rejection still counts as present, and the probe stops at the first rate, 4800.
    void unitThatOnlyRejectsIsPresent() {
        sim::UnitOptions options;
        options.faults.rejectAll = true;
        startUnit(options);
        // The port is closed before its path changes and reopened after the change, so the open
        // uses the simulated unit's device.
        QVERIFY(port->setPortOpen(false));
        port->setDevicePath(unit->devicePath());
        QVERIFY(port->setPortOpen(true));
        program->link.MarkLinkClosed();
        QVERIFY(program->connection.ProbeBaudRate());
        QCOMPARE(program->linkState.BaudText, QStringLiteral("4800"));
    }

    // Revision 1 makes the unit report newer firmware. The program records NewerFirmware as 1,
    // shows the new-version form and closes the port without reading any settings.
    void newerFirmwareClosesThePort() {
        sim::UnitOptions options;
        options.revision = 1;
        startUnit(options);
        program->connection.OpenLink();
        QCOMPARE(program->state.NewerFirmware, qint16(1));
        QVERIFY(host.calls.contains(QStringLiteral("NewVersionForm")));
        QVERIFY(!program->linkState.isCommOpen());
        QVERIFY(!port->portOpen());
        // No settings were read from a unit the program does not know.
        QVERIFY(!unit->commandTexts().contains(QStringLiteral("Read cnf 2=")));
    }

    void missingPortShowsTheOpenError() {
        startUnit();
        host.portForm = [this] {
            // The open fails on a path with no device behind it, and the scripted person then
            // cancels the form so that the logon ends.
            program->connection.OpenSequence(PortChoice{0, QStringLiteral("/dev/zvr-missing")});
            program->connection.CancelPortForm();
        };
        program->connection.OpenLink();
        QVERIFY(!prompts.messages.isEmpty());
        QCOMPARE(prompts.messages[0].text,
                 QStringLiteral("The selected COM port is either not supported or is being used "
                                "by another device, select another port."));
        QCOMPARE(prompts.messages[0].title, QStringLiteral("Communication Error"));
        QVERIFY(!program->linkState.isCommOpen());
    }

    // The two digits after the dot become NewerFirmware: ".00" gives 0 and ".03" gives 3. With an
    // "x" in place of the dot the value stays 0, but the version is still read. A "?" reply leaves
    // VersionInfo[2] as it was.
    void identificationParsing_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("version");
        QTest::addColumn<int>("newer");
        const QString head = QStringLiteral("gf-ver\r\nZVR-100\r\nSTYLE ZVR-100-N5\r\n");
        QTest::newRow("supported") << head + "VER 1.04.02   .00\r\n>"
                                   << "1.04.02" << 0;
        QTest::newRow("newer") << head + "VER 1.05.00   .03\r\n>"
                               << "1.05.00" << 3;
        QTest::newRow("no dot at 11") << head + "VER 1.05.00   x03\r\n>"
                                      << "1.05.00" << 0;
        QTest::newRow("rejected") << QStringLiteral("gf-ver\r\n?\r\n>") << "unchanged" << 0;
    }
    void identificationParsing() {
        QFETCH(QString, reply);
        QFETCH(QString, version);
        QFETCH(int, newer);
        // The fake port returns the whole scripted reply to any command. MarkLinkOpen lets
        // IdentifyUnit run without a probe first.
        test::FakeSerialPort fake;
        prompts.clear();
        Program p(fake, prompts, host, dir.filePath(QStringLiteral("Confirm.ini")));
        p.link.MarkLinkOpen();
        // This seed value shows whether IdentifyUnit wrote the version, because the rejected row
        // expects it to stay untouched.
        p.state.VersionInfo[2] = QStringLiteral("unchanged");
        fake.answer = [&](const QString&) { return reply; };
        p.connection.IdentifyUnit();
        QCOMPARE(p.state.VersionInfo[2], version);
        QCOMPARE(int(p.state.NewerFirmware), newer);
        QVERIFY(prompts.messages.isEmpty());
    }

    void closeMenuSendsHelp() {
        startUnit();
        program->connection.OpenLink();
        QVERIFY(program->linkState.isCommOpen());
        // The log and the prompts are emptied after the logon, so the checks below see only what
        // closing the port produced.
        unit->clearLog();
        prompts.clear();
        program->connection.CloseCommPort();
        QVERIFY(!program->linkState.isCommOpen());
        QVERIFY(!port->portOpen());
        // The log is polled for up to 2000 ms, because the simulated unit may log "help" after
        // CloseCommPort has already returned.
        QTRY_COMPARE_WITH_TIMEOUT(unit->commandTexts(), QStringList{QStringLiteral("help")}, 2000);
        QCOMPARE(prompts.texts(), QStringList{Connection::kTerminatedMessage});
        verifyOpenControls(false);
    }

    void exitAsksToSaveThenSaysGoodbye() {
        startUnit();
        program->connection.OpenLink();
        // The unit holds 1250 as a changed value that is not yet saved. savedValue below shows
        // that the Yes answer to the question moved it into the unit's saved store.
        unit->setValue(3, 2, 1250);
        unit->clearLog();
        prompts.answers.enqueue(MsgAnswer::Yes);
        program->connection.ExitLink();
        QCOMPARE(prompts.messages.at(0).text,
                 QStringLiteral("Do you want to save the current settings into ZVR-100 before "
                                "closing this application?\r\n\r\nEvery setting changed in the "
                                "ZVR-100 is saved in it."));
        QCOMPARE(prompts.messages.at(0).title, QStringLiteral("Save to ZVR-100?"));
        QTRY_VERIFY_WITH_TIMEOUT(unit->commandTexts().contains(QStringLiteral("access")), 2000);
        const QStringList sent = unit->commandTexts();
        QVERIFY(sent.contains(QStringLiteral("Save all")));
        // The last two commands must be "Exit" followed by "access", after "Save all" somewhere
        // earlier.
        QCOMPARE(sent.mid(sent.size() - 2),
                 QStringList({QStringLiteral("Exit"), QStringLiteral("access")}));
        QCOMPARE(unit->savedValue(3, 2), 1250);
        QVERIFY(!port->portOpen());
    }

    // The status bar's link fields follow the conversation; what the unit holds unsaved outlives
    // a re-read and a closed link, and a new logon (perhaps to another unit) starts afresh.
    void statusFollowsTheConversation() {
        startUnit();
        program->connection.OpenLink();
        QVERIFY(controls().linkOpen);
        QCOMPARE(controls().portText, unit->devicePath());
        QCOMPARE(controls().baudText, QStringLiteral("4800"));
        QCOMPARE(controls().firmwareText, QStringLiteral("1.04.02"));
        QCOMPARE(controls().lastOutcome, QStringLiteral("Settings read"));
        QCOMPARE(controls().unsavedCount, 0);

        // Editing one setting makes one unsaved change. The re-read and the close leave the count
        // at 1, and only the next logon resets it to 0.
        QVERIFY(program->transfer.EditSetting(7, 12, 115));
        QCOMPARE(controls().unsavedCount, 1);
        program->reader.ReadAllSettings();
        QCOMPARE(controls().unsavedCount, 1);
        program->connection.CloseCommPort();
        QVERIFY(!controls().linkOpen);
        QCOMPARE(controls().unsavedCount, 1);

        program->connection.OpenLink();
        QVERIFY(controls().linkOpen);
        QCOMPARE(controls().unsavedCount, 0);
    }

    void vanishingPortEndsClosed() {
        startUnit();
        program->connection.OpenLink();
        QVERIFY(program->linkState.isCommOpen());
        prompts.clear();
        sim::Faults f;
        // With hangUpAfter at 0, the read of 1/11 that follows meets a device that goes away. The
        // program must end up with the link closed and the port shut within 5000 ms.
        f.hangUpAfter = 0;
        unit->setFaults(f);
        program->transfer.ReadSetting(1, 11);
        QTRY_VERIFY_WITH_TIMEOUT(!program->linkState.isCommOpen(), 5000);
        QVERIFY(!port->portOpen());
        QVERIFY(prompts.texts().contains(Connection::kTerminatedMessage));
        // The first prompt says the device is no longer available, and the terminated message
        // comes somewhere after it.
        QVERIFY(prompts.texts().first().contains(QStringLiteral("no longer available")));
        verifyOpenControls(false);
    }

    // The cable pulled and plugged back: the device goes away and comes back behind the same
    // path, and a logon in the same window reads the whole unit again.
    void logonAgainAfterTheUnitHungUp() {
        startUnit();
        const QString path = dir.filePath(QStringLiteral("ttyZVR"));
        // A symlink in the temporary directory keeps one path while the device behind it changes,
        // just as a cable that is unplugged and plugged back in would.
        QVERIFY(QFile::link(unit->devicePath(), path));
        host.portForm = [this, path] { program->connection.OpenSequence(PortChoice{0, path}); };
        program->connection.OpenLink();
        QVERIFY(program->linkState.isCommOpen());
        sim::Faults f;
        f.hangUpAfter = 0;
        unit->setFaults(f);
        (void)program->transfer.Read(1, 11);
        QTRY_VERIFY_WITH_TIMEOUT(!program->linkState.isCommOpen(), 5000);
        QVERIFY(!port->portOpen());

        // Plugged back: a new device behind the same path.
        unit = std::make_unique<sim::SimulatedUnit>();
        QString error;
        QVERIFY2(unit->start(&error), qPrintable(error));
        unit->setValue(1, 11, 2400);
        // The old link is removed and pointed at the new unit's device, so the second logon finds
        // a different device behind the same path.
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::link(unit->devicePath(), path));
        prompts.clear();
        program->connection.OpenLink();
        QVERIFY(program->linkState.isCommOpen());
        QCOMPARE(program->store.value(1, 11), 2400);
        // No setting is left unread after the second logon, and no prompt mentions TIMEOUT. On
        // failure, the joined prompt texts are shown.
        QCOMPARE(program->reader.unreadSettings(), QStringList());
        QVERIFY2(!prompts.texts().join(u'\n').contains(QStringLiteral("TIMEOUT")),
                 qPrintable(prompts.texts().join(u'\n')));
    }
};

ZVR_REGISTER_TEST(ConnectionTest)
#include "connection_test.moc"
