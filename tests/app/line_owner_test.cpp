// One conversation with the unit at a time, seen from outside: whatever a person does while the
// program talks to a slowly answering unit runs after the exchange it met or is unavailable, no
// sequence is ever cut into by another, and afterwards the store holds what the unit holds.

#include "app/main_window.h"
#include "common/time_scale.h"
#include "files/settings_file.h"
#include "firmware/firmware_upload.h"
#include "link/qt_serial_port.h"
#include "screens/analysis_screen.h"
#include "screens/metering_poll.h"
#include "scripted_prompts.h"
#include "settings/setting_groups.h"
#include "sim/simulated_unit.h"
#include "test_registry.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <map>
#include <memory>

using namespace zvr;

namespace {

// What runs when a person action is tried in the middle of it.
enum class Activity { Logon, GetFromZvr, FileSend, SaveAll, Metering, StepResponse, UploadRead };

// The person's actions, as the window offers them.
enum class Action {
    GetFromZvr,
    SendData,
    SaveAll,
    CloseCommPort,
    PasswordChange,
    FileOpen,
    FileSave,
    ScreenButton,
    FieldEnter,
    OptionClick,
    Raise,
    MeteringMenu,
    CloseWindow,
};

// The unit's latency on the command the person acts during, so that the action meets its
// exchange in flight; every other command is answered at once.
constexpr int kLatencyMs = 200;

// The command of a sequence during whose exchange the person acts (Save all has three).
int actAtCommand(Activity a) {
    return a == Activity::SaveAll ? 2 : 4;
}

const QString kMetering = QStringLiteral("PCMT");
const QString kStep = QStringLiteral("PCET");

} // namespace

Q_DECLARE_METATYPE(Activity)
Q_DECLARE_METATYPE(Action)

class LineOwnerTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<sim::SimulatedUnit> unit;
    QtSerialPort port;
    test::ScriptedPrompts prompts;
    std::unique_ptr<MainWindow> window;
    QTimer dialogCloser;
    QString file;
    // The commands each sequence sends when nobody interrupts it.
    std::map<Activity, QStringList> alone;

    Program& program() { return window->program(); }

    QAction* action(const char* name) { return window->findChild<QAction*>(QLatin1String(name)); }
    template <class W> W* widget(const char* name) {
        return window->findChild<W*>(QLatin1String(name));
    }

    void openLink() {
        program().link.RunSequence([this] {
            program().connection.OpenSequence(PortChoice{0, unit->devicePath()});
            program().reader.ReadAllSettings();
        });
    }

    void setUp(bool loggedOn) {
        unit = std::make_unique<sim::SimulatedUnit>();
        QString error;
        QVERIFY2(unit->start(&error), qPrintable(error));
        prompts.clear();
        window = std::make_unique<MainWindow>(port, prompts, dir.filePath(QStringLiteral("C.ini")),
                                              nullptr, MainWindow::Splash::Skip);
        window->hooks().EndProgram = [] {};
        // The save form is a dialog of its own (tested with the files); here it only has to run.
        window->hooks().SaveSettingsFile = [this] { ++fileSaves; };
        qobject_cast<AnalysisScreen*>(window->screenForm(3))->poll().setPeriodMs(50);
        window->show();
        if (loggedOn) {
            openLink();
            QVERIFY(program().linkState.isCommOpen());
            // A settings file of the unit's own values, for File > Open to send back.
            QVERIFY(SaveZVR100DataToFile(program().store, file));
        }
        unit->clearLog();
        fileSaves = 0;
    }

    void tearDown() {
        if (unit)
            unit->setCommandHook({});
        if (window)
            program().state.ScreenNumber = 0;
        window.reset();
        if (port.portOpen())
            port.setPortOpen(false);
        unit.reset();
    }

    // Waits until nothing talks to the unit or waits to.
    bool quiet() {
        const CommandLink& link = program().link;
        return !link.LineBusy() && !link.ActivityRunning() && !link.ActivityPending() &&
               QApplication::activeModalWidget() == nullptr;
    }

    void start(Activity a) {
        switch (a) {
        case Activity::Logon:
            openLink();
            break;
        case Activity::GetFromZvr:
            act(Action::GetFromZvr);
            break;
        case Activity::FileSend:
            act(Action::FileOpen); // every question answered Yes: send and commit
            break;
        case Activity::SaveAll:
            act(Action::SaveAll);
            break;
        case Activity::Metering:
            widget<QToolButton>("cmdScreenButton5")->click();
            break;
        case Activity::StepResponse:
            widget<QToolButton>("cmdScreenButton3")->click();
            break;
        case Activity::UploadRead:
            // The upload's reads of every setting it must put back, as the menu runs them.
            program().link.RunSequence([this] {
                FirmwareUpload upload(program().link, program().transfer.vocabulary(),
                                      program().state, program().controls, program().store, *window,
                                      [] {});
                upload.ReadAndCheck();
            });
            break;
        }
    }

    void act(Action a) {
        switch (a) {
        case Action::GetFromZvr:
            action("mnuCommGetFromZVR")->trigger();
            break;
        case Action::SendData:
            widget<QToolButton>("btnSendToZVR")->click();
            break;
        case Action::SaveAll:
            widget<QToolButton>("btnEEPROM")->click();
            break;
        case Action::CloseCommPort:
            action("mnuCommClose")->trigger();
            break;
        case Action::PasswordChange:
            action("mnuCommPasswd")->trigger();
            break;
        case Action::FileOpen:
            prompts.fileNames.enqueue(file);
            action("mnuFileOpen")->trigger();
            break;
        case Action::FileSave:
            action("mnuFileSave")->trigger();
            break;
        case Action::ScreenButton:
            widget<QToolButton>("cmdScreenButton4")->click();
            break;
        case Action::FieldEnter: {
            // The fine voltage band of Setting adjustments, whichever screen is in front.
            auto* edit =
                window->screenForm(1)->findChild<QLineEdit*>(QStringLiteral("txtGeneric3"));
            if (edit)
                QTest::keyClick(edit, Qt::Key_Return);
            break;
        }
        case Action::OptionClick:
            if (auto* option = window->screenForm(4)->findChild<QRadioButton*>())
                option->click();
            break;
        case Action::Raise:
            if (auto* raise =
                    window->screenForm(5)->findChild<QPushButton*>(QStringLiteral("btnRaise")))
                raise->click();
            break;
        case Action::MeteringMenu:
            action("mnuMeteringEnable")->trigger();
            break;
        case Action::CloseWindow:
            window->close(); // "Exit?" Yes, "Save to ZVR-100?" Yes
            break;
        }
    }

    // Stops a poll that is still running once the person's action has had its turn.
    void stopPolls() {
        ProgramState& s = program().state;
        s.MeteringActive = false;
        s.AnalysisMeteringActive = false;
        s.ScreenNumber = 0;
    }

    // The unit answers slowly the commands for which acts(n, text) holds (n counts from 1).
    // It decides on the unit's thread, before the reply is built.
    void slowWhen(std::function<bool(int, const QString&)> acts) {
        sim::SimulatedUnit* u = unit.get();
        unit->setCommandHook([u, acts = std::move(acts), n = 0](const sim::LogEntry& e) mutable {
            u->setLatencyMs(acts(++n, e.text) ? kLatencyMs : 0);
        });
    }

    // Runs activity a; when the unit receives its actAtCommand-th command (a poll's first
    // record), the person does what, if given. Returns the commands the unit received, and in
    // *sequenceEnd how many of them it had when the activity's sequence gave the line back (-1 for
    // a poll).
    QStringList run(Activity a, std::optional<Action> what, int* sequenceEnd, bool* metBusy) {
        *sequenceEnd = -1;
        int received = 0;
        bool acted = false;
        const bool poll = a == Activity::Metering || a == Activity::StepResponse;
        // A few more cycles after the person's action, then the polls stop; and again, should the
        // action have had its turn only then and started a poll of its own (the Metering menu).
        QTimer stopper;
        stopper.setInterval(TimeScale::wallMs(400));
        connect(&stopper, &QTimer::timeout, this, [this] { stopPolls(); });
        slowWhen([poll, at = actAtCommand(a), first = true](int n, const QString& text) mutable {
            const bool due = first && (poll ? text == kMetering || text == kStep : n == at);
            first = first && !due;
            return due;
        });
        const QMetaObject::Connection act = connect(
            unit.get(), &sim::SimulatedUnit::commandReceived, this, [&](const QString& text) {
                ++received;
                const bool due =
                    poll ? text == kMetering || text == kStep : received == actAtCommand(a);
                if (!due || acted)
                    return;
                acted = true;
                *metBusy = program().link.LineBusy();
                if (what)
                    this->act(*what);
                if (poll)
                    stopper.start();
            });
        const QMetaObject::Connection ended =
            connect(&program().link, &CommandLink::sequenceRunningChanged, this, [&](bool on) {
                if (!on && *sequenceEnd < 0 && !poll)
                    *sequenceEnd = int(unit->commandLog().size());
            });
        start(a);
        const bool done = QTest::qWaitFor([&] { return acted && quiet(); }, 60000);
        stopper.stop();
        disconnect(act);
        disconnect(ended);
        unit->setCommandHook({});
        if (!done)
            qWarning(
                "activity %d did not end: acted %d, busy %d, running %d, pending %d, modal %p; "
                "log %s",
                int(a), acted, program().link.LineBusy(), program().link.ActivityRunning(),
                program().link.ActivityPending(),
                static_cast<void*>(QApplication::activeModalWidget()),
                qPrintable(unit->commandTexts().join(QLatin1Char('|'))));
        return unit->commandTexts();
    }

    // The record and the reads of one poll cycle never have anything else between them.
    static bool cyclesWhole(const QStringList& log) {
        const QStringList metering = {kMetering, QStringLiteral("STATUS"),
                                      QStringLiteral("Read sys 5="), QStringLiteral("Read sys 6="),
                                      QStringLiteral("Read sys 9=")};
        const QStringList step = {kStep, QStringLiteral("STATUS")};
        for (qsizetype i = 0; i < log.size(); ++i) {
            const QStringList* cycle = log[i] == kMetering ? &metering
                                       : log[i] == kStep   ? &step
                                                           : nullptr;
            // A cycle cut short by a closed link ends the log.
            if (cycle && log.mid(i, cycle->size()) != *cycle && i + cycle->size() <= log.size())
                return false;
        }
        return true;
    }

    void compareStoreWithUnit() {
        for (int g = kFirstGroup; g <= kLastStoredGroup; ++g) {
            for (int p : settingGroup(g).logonReads) {
                // Raise and Lower are pulses the unit clears by itself.
                if (g == GroupSys && (p == 15 || p == 16))
                    continue;
                const bool tenths = g == GroupSet && (p == 3 || p == 4);
                const qint32 unitValue = unit->value(g, p) / (tenths ? 10 : 1);
                QVERIFY2(program().store.value(g, p) == unitValue,
                         qPrintable(QStringLiteral("%1 %2: store %3, unit %4")
                                        .arg(groupCodes().value(g))
                                        .arg(p)
                                        .arg(program().store.value(g, p))
                                        .arg(unitValue)));
            }
        }
    }

    int fileSaves = 0;

private slots:
    void initTestCase() {
        file = dir.filePath(QStringLiteral("unit.DS1"));
        // The send question of File > Open is answered Yes; other forms a command opens (the
        // password change) are closed as a person would cancel them.
        connect(&dialogCloser, &QTimer::timeout, this, [] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            if (auto* yes = dialog->findChild<QPushButton*>(QStringLiteral("cmdYes")))
                yes->click();
            else
                dialog->reject();
        });
        dialogCloser.start(50);
        // A first logon in a fresh process can be slow (sanitizer runtimes warming up, say):
        // it is not the reference.
        setUp(true);
        tearDown();
        // Each sequence alone, as the reference its runs with an interruption must match.
        for (Activity a : {Activity::Logon, Activity::GetFromZvr, Activity::FileSend,
                           Activity::SaveAll, Activity::UploadRead}) {
            setUp(a != Activity::Logon);
            int end = -1;
            bool busy = false;
            const QStringList log = run(a, std::nullopt, &end, &busy);
            QVERIFY(end > actAtCommand(a));
            QVERIFY2(program().linkState.isCommOpen(),
                     qPrintable(QStringLiteral("activity %1: %2")
                                    .arg(int(a))
                                    .arg(log.join(QLatin1Char('|')).right(300))));
            alone[a] = log.mid(0, end);
            tearDown();
        }
    }
    void cleanup() { tearDown(); }

    void actionDuringActivity_data() {
        QTest::addColumn<Activity>("activity");
        QTest::addColumn<Action>("action");
        const std::array<std::pair<Activity, const char*>, 7> activities = {{
            {Activity::Logon, "logon read"},
            {Activity::GetFromZvr, "Get From ZVR"},
            {Activity::FileSend, "file send"},
            {Activity::SaveAll, "Save all"},
            {Activity::Metering, "metering PCMT"},
            {Activity::StepResponse, "step response PCET"},
            {Activity::UploadRead, "upload read"},
        }};
        const std::array<std::pair<Action, const char*>, 13> actions = {{
            {Action::GetFromZvr, "Get From ZVR"},
            {Action::SendData, "Send Data"},
            {Action::SaveAll, "ZVR-100 save"},
            {Action::CloseCommPort, "Close Comm Port"},
            {Action::PasswordChange, "Password Change"},
            {Action::FileOpen, "File > Open"},
            {Action::FileSave, "File > Save"},
            {Action::ScreenButton, "screen button"},
            {Action::FieldEnter, "Enter in a field"},
            {Action::OptionClick, "option click"},
            {Action::Raise, "Raise"},
            {Action::MeteringMenu, "Metering menu"},
            {Action::CloseWindow, "closing the window"},
        }};
        for (const auto& [activity, activityName] : activities)
            for (const auto& [act, actName] : actions)
                QTest::addRow("%s / %s", activityName, actName) << activity << act;
    }
    void actionDuringActivity() {
        QFETCH(Activity, activity);
        QFETCH(Action, action);
        setUp(activity != Activity::Logon);
        int end = -1;
        bool metBusy = false;
        const QStringList log = run(activity, action, &end, &metBusy);
        QVERIFY(QTest::qWaitFor([this] { return quiet(); }, 60000));

        // The action met the line in use: an exchange in flight, or a sequence holding it.
        QVERIFY(metBusy);
        if (end >= 0) {
            // The sequence went out whole, exactly as when nobody interrupts it.
            QCOMPARE(log.mid(0, end), alone.at(activity));
        }
        QVERIFY2(cyclesWhole(log), qPrintable(log.join(QLatin1Char('|'))));
        compareStoreWithUnit();
    }

    // A seeded run of random actions at random moments of slow exchanges: the same invariants.
    void randomSoak() {
        setUp(true);
        QRandomGenerator random(20261213);
        constexpr int kActions = 200;
        const std::array<Action, 10> safe = {
            Action::GetFromZvr, Action::SendData,     Action::SaveAll,    Action::FileOpen,
            Action::FileSave,   Action::ScreenButton, Action::FieldEnter, Action::OptionClick,
            Action::Raise,      Action::MeteringMenu,
        };
        // What the person does during each command the unit receives: an action at about one
        // command in three, until kActions are done.
        std::vector<std::optional<Action>> plan;
        for (int planned = 0; planned < kActions;) {
            plan.emplace_back();
            if (random.bounded(3) != 0)
                continue;
            ++planned;
            plan.back() = safe[random.bounded(int(safe.size()))];
        }
        slowWhen([plan](int n, const QString&) {
            return size_t(n) <= plan.size() && plan[size_t(n) - 1];
        });
        int done = 0;
        size_t received = 0;
        const QMetaObject::Connection c =
            connect(unit.get(), &sim::SimulatedUnit::commandReceived, this, [&](const QString&) {
                const size_t n = received++;
                if (n >= plan.size() || !plan[n])
                    return;
                ++done;
                act(*plan[n]);
            });
        // Once a round is over, a poll that an action still waiting for the line starts again
        // is stopped too (it would run for ever, and the round would never end).
        QTimer stopper;
        stopper.setInterval(TimeScale::wallMs(50));
        connect(&stopper, &QTimer::timeout, this, [this] { stopPolls(); });
        // Something to interrupt: the screens with polls and a whole read, in turn.
        QElapsedTimer bound;
        bound.start();
        for (int round = 0; done < kActions && bound.elapsed() < 40000; ++round) {
            start(std::array{Activity::GetFromZvr, Activity::Metering,
                             Activity::StepResponse}[size_t(round % 3)]);
            // Each round lasts until its stop, even when nothing started talking.
            bool stopped = false;
            QTimer::singleShot(TimeScale::wallMs(600), this, [this, &stopped, &stopper] {
                stopPolls();
                stopped = true;
                stopper.start();
            });
            QVERIFY(QTest::qWaitFor([&] { return stopped && quiet(); }, 60000));
            stopper.stop();
        }
        disconnect(c);
        unit->setCommandHook({});
        stopper.start();
        QVERIFY(QTest::qWaitFor([this] { return quiet(); }, 60000));
        stopper.stop();
        QVERIFY(done > 20);
        const QStringList log = unit->commandTexts();
        QVERIFY2(cyclesWhole(log), qPrintable(log.join(QLatin1Char('|'))));
        QVERIFY(program().linkState.isCommOpen());
        compareStoreWithUnit();
    }

    // A late reply to an earlier read arrives during the next one: it stores nothing (before,
    // "Read reg 12=1500" passed for prt 2, whose "2=" it contains).
    void lateReplyStoresNothing() {
        setUp(true);
        unit->setValue(GroupReg, 12, 1500);
        // Long enough for the test time scale to keep the order: above its time-out floor.
        program().linkState.DefaultTimeout = 5000;
        sim::SimulatedUnit* u = unit.get();
        // reg 12 answers after the program has given up on it, during the read of prt 2, whose
        // own answer comes later still.
        unit->setCommandHook([u](const sim::LogEntry& e) {
            sim::Faults faults;
            if (e.text == QStringLiteral("Read reg 12="))
                faults.extraLatencyMs = 7500;
            else if (e.text == QStringLiteral("Read prt 2="))
                faults.extraLatencyMs = 6500;
            u->setFaults(faults);
        });
        const qint32 before = program().store.value(GroupPrt, 2);
        QVERIFY(!program().transfer.ReadSetting(GroupReg, 12)); // times out
        QVERIFY(!program().transfer.ReadSetting(GroupPrt, 2));  // gets reg 12's answer
        unit->setCommandHook({});
        // Both reads failed: the first got nothing in time, the second only the first's answer.
        QCOMPARE(program().linkState.timeoutCount(), qint16(2));
        QCOMPARE(program().store.value(GroupPrt, 2), before);
    }

    // Logging on with the Analysis screen in front: the whole read first, then the acquisition,
    // with no wait box left and the Voltage tab's steps from the limits just read.
    void logonOnTheAnalysisScreen() {
        setUp(false);
        widget<QToolButton>("cmdScreenButton3")->click();
        QCOMPARE(program().state.CurrentScreen, 3);
        // Limits the program does not have yet: 119 to 121 V.
        unit->setValue(GroupSet, 3, 1190);
        unit->setValue(GroupSet, 4, 1210);
        // The acquisition runs until stopped, a little after its first record.
        connect(unit.get(), &sim::SimulatedUnit::commandReceived, this,
                [this, stopping = false](const QString& text) mutable {
                    if (text != kStep || stopping)
                        return;
                    stopping = true;
                    QTimer::singleShot(TimeScale::wallMs(200), this, [this] { stopPolls(); });
                });
        openLink();
        QVERIFY(QTest::qWaitFor([this] { return unit->commandTexts().contains(kStep); }, 20000));
        QVERIFY(QTest::qWaitFor([this] { return quiet(); }, 20000));
        const QStringList log = unit->commandTexts();
        const qsizetype firstRecord = log.indexOf(kStep);
        const qsizetype lastRead = log.lastIndexOf(QStringLiteral("Read vpf 9="));
        QVERIFY2(lastRead >= 0 && lastRead < firstRecord, qPrintable(log.join(QLatin1Char('|'))));
        QVERIFY(!prompts.waitBox().isVisible());
        // The Voltage tab's increment box.
        auto* increment =
            window->screenForm(3)->findChild<QLineEdit*>(QStringLiteral("txtGeneric3"));
        QVERIFY(increment);
        QVERIFY2(increment->text().toDouble() <= 121.0, qPrintable(increment->text()));
    }
};

ZVR_REGISTER_TEST(LineOwnerTest)
#include "line_owner_test.moc"
