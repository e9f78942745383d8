// The window's logon and file send against a unit that misbehaves: the person is told what
// happened in the program's own words, the program gives up after a few commands, and nothing
// that was not sent whole is committed with "Save all".

#include "app/main_window.h"
#include "files/settings_file.h"
#include "files/settings_file_commands.h"
#include "link/connection.h"
#include "link/qt_serial_port.h"
#include "scripted_prompts.h"
#include "settings/unit_reader.h"
#include "sim/simulated_unit.h"
#include "test_registry.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>

using namespace zvr;

namespace {

// Which part of the window's work the faults hit: the logon itself, or a file send made after a
// logon with no faults.
enum class Step { Logon, FileSend };

} // namespace

// Declared so that QTest data columns can hold Step and sim::Faults values.
Q_DECLARE_METATYPE(Step)
Q_DECLARE_METATYPE(zvr::sim::Faults)

class WindowFaultsTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // A new unit is made in each row of faults() and dropped in cleanup(), after the window and
    // the port it was talking through.
    std::unique_ptr<sim::SimulatedUnit> unit;
    // The port lives for the whole test object, so cleanup() closes it if a row left it open.
    QtSerialPort port;
    // The scripted prompts answer the window's forms and record every message shown; they are
    // cleared before the step under test so that only its messages are checked.
    test::ScriptedPrompts prompts;
    std::unique_ptr<MainWindow> window;

    // Valid only while window exists, which is from the start of a row in faults() until
    // cleanup().
    Program& program() { return window->program(); }

    // The window's logon once its password and port forms are through.
    void logOn() {
        // The port open and the whole-unit read run as a single sequence on the link.
        program().link.RunSequence([this] {
            program().connection.OpenSequence(PortChoice{0, unit->devicePath()});
            program().reader.ReadAllSettings();
        });
    }

private slots:
    // Runs after each row. The window goes first because it was given the port and prompts, then
    // the port is closed, then the unit on the other end goes.
    void cleanup() {
        window.reset();
        if (port.portOpen())
            port.setPortOpen(false);
        unit.reset();
    }

    // openAfter is whether the comm link must still be open after the step. maxCommands caps how
    // many commands the unit may log, which checks that the program gives up rather than retrying.
    void faults_data() {
        QTest::addColumn<Step>("step");
        QTest::addColumn<sim::Faults>("faults");
        QTest::addColumn<bool>("openAfter");
        QTest::addColumn<QString>("message"); // one of the texts shown starts with this
        QTest::addColumn<int>("maxCommands"); // 0: no bound

        // Only a leading part of each message text is kept, and the rows compare with startsWith.
        const QString notResponding = Connection::kNotRespondingMessage;
        // Keeps the text before the first '(' and fills its %1 with 1, for the one rejected read.
        const QString incomplete =
            UnitReader::kIncompleteReadMessage.section(QLatin1Char('('), 0, 0).arg(1);
        // Keeps the text before the %1 placeholder, so the filled-in part does not have to match.
        const QString notCommitted =
            SettingsFileCommands::kNotCommittedMessage.section(QStringLiteral("%1"), 0, 0);

        QTest::newRow("silent / logon")
            << Step::Logon << sim::Faults{.silent = true} << false << QString() << 4;
        QTest::newRow("noise only / logon")
            << Step::Logon << sim::Faults{.noiseOnly = true} << false << QString() << 8;
        // The unit hangs up part way through the read: the link ends closed, the not-responding
        // text is shown, and at most 18 commands are sent.
        QTest::newRow("hang-up mid-read / logon")
            << Step::Logon << sim::Faults{.hangUpAfter = 12} << false << notResponding << 18;
        // A '?' to a single read keeps the link open and reports an incomplete read, with no
        // command cap.
        QTest::newRow("? to one read / logon")
            << Step::Logon << sim::Faults{.reject = {QStringLiteral("Read cnf 11=")}} << true
            << incomplete << 0;
        // With every edit refused, the link stays open and the not-committed text is shown.
        QTest::newRow("? to every edit / file send")
            << Step::FileSend << sim::Faults{.reject = {QStringLiteral("Edit ")}} << true
            << notCommitted << 0;
        QTest::newRow("hang-up mid-send / file send")
            << Step::FileSend << sim::Faults{.hangUpAfter = 10} << false << notResponding << 16;
    }
    void faults() {
        QFETCH(Step, step);
        QFETCH(sim::Faults, faults);
        QFETCH(bool, openAfter);
        QFETCH(QString, message);
        QFETCH(int, maxCommands);

        // If the simulated unit cannot start, the row fails with the error text it gave.
        unit = std::make_unique<sim::SimulatedUnit>();
        QString error;
        QVERIFY2(unit->start(&error), qPrintable(error));
        prompts.clear();
        // The window's settings file lives in the temporary dir, and the splash is skipped so the
        // window is usable at once.
        window = std::make_unique<MainWindow>(port, prompts, dir.filePath(QStringLiteral("C.ini")),
                                              nullptr, MainWindow::Splash::Skip);
        // A no-op in place of EndProgram keeps the test process running if the window asks to end
        // the program.
        window->hooks().EndProgram = [] {};
        window->show();

        const QString file = dir.filePath(QStringLiteral("unit.DS1"));
        // For a file send, a fault-free logon comes first and the store is written out as the file
        // to send. The prompts are then cleared so the logon's messages do not count.
        if (step == Step::FileSend) {
            logOn();
            QVERIFY(program().linkState.isCommOpen());
            QVERIFY(SaveZVR100DataToFile(program().store, file));
            prompts.clear();
        }
        // The log is cleared and the faults are set only now, so the commands counted and the
        // faults injected cover just the step under test.
        unit->clearLog();
        unit->setFaults(faults);

        if (step == Step::Logon) {
            logOn();
        } else {
            // The file name is queued as the answer to the open-file prompt that the File Open
            // action raises.
            prompts.fileNames.enqueue(file);
            // The send question is a form of its own: answer it Yes once it is up.
            QTimer::singleShot(0, this, [] {
                auto* box = QApplication::activeModalWidget();
                if (auto* yes =
                        box ? box->findChild<QPushButton*>(QStringLiteral("cmdYes")) : nullptr)
                    yes->click();
            });
            window->findChild<QAction*>(QStringLiteral("mnuFileOpen"))->trigger();
            // The send runs on the link, so the row waits up to 60 s for the line and any activity
            // to go idle before it checks anything.
            QTRY_VERIFY_WITH_TIMEOUT(
                !program().link.LineBusy() && !program().link.ActivityRunning(), 60000);
        }

        const QStringList sent = unit->commandTexts();
        const QString shown = prompts.texts().join(QLatin1Char('|'));
        QCOMPARE(program().linkState.isCommOpen(), openAfter);
        // Every row must show at least one message; on failure, the commands the unit received are
        // printed.
        QVERIFY2(!prompts.messages.isEmpty(), qPrintable(sent.join(QLatin1Char('|'))));
        if (!message.isEmpty()) {
            const bool found = std::any_of(
                prompts.messages.begin(), prompts.messages.end(),
                [&](const test::ScriptedPrompts::Shown& m) { return m.text.startsWith(message); });
            QVERIFY2(found, qPrintable(shown));
        }
        if (maxCommands > 0)
            QVERIFY2(sent.size() <= maxCommands, qPrintable(sent.join(QLatin1Char('|'))));
        // No row may reach "Save all", so a refused or cut-off send never commits anything.
        QVERIFY2(!sent.contains(QStringLiteral("Save all")),
                 qPrintable(sent.join(QLatin1Char('|'))));
    }
};

ZVR_REGISTER_TEST(WindowFaultsTest)
#include "window_faults_test.moc"
