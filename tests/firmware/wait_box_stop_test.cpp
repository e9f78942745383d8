// The wait box's stop in the real window, against the simulated unit and the stand-in loader: a
// press of the button (or Space on it) reaches the stop while the upload or a whole read holds
// the line, the question comes from the wait afterwards and nothing stops without a Yes, and no
// other input of the person runs in the meantime.

#include "app/main_window.h"
#include "firmware/firmware_upload.h"
#include "link/connection.h"
#include "link/port_form.h"
#include "link/qt_serial_port.h"
#include "screens/screen_form.h"
#include "scripted_prompts.h"
#include "settings/unit_reader.h"
#include "sim/simulated_unit.h"
#include "test_registry.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <memory>

using namespace zvr;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(zvr::MsgAnswer)

class WaitBoxStopTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<sim::SimulatedUnit> unit;
    QtSerialPort port;
    test::ScriptedPrompts prompts;
    std::unique_ptr<MainWindow> window;
    // What the person does while the upload or the read runs inside the call that started it:
    // one look per tick of the event loop the wait runs.
    QTimer person;
    std::function<void()> act;

    Program& program() { return window->program(); }
    QPushButton* stopButton() { return window->findChild<QPushButton*>(u"btnStop"_s); }
    QMenu* helpMenu() { return window->findChild<QMenu*>(u"mnuHelp"_s); }

    void setUp() {
        unit = std::make_unique<sim::SimulatedUnit>();
        QString error;
        QVERIFY2(unit->start(&error), qPrintable(error));
        // Offered on the Communications form's list of other ports.
        PortForm::setPreselectedDevice(unit->devicePath());
        prompts.clear();
        prompts.answers.clear();
        outOfTime = false;
        window = std::make_unique<MainWindow>(port, prompts, dir.filePath(u"C.ini"_s), nullptr,
                                              MainWindow::Splash::Skip);
        window->hooks().EndProgram = [] {};
        // As zvr100 --simulator runs it: the upload gets the stand-in loader beside the program.
        program().state.SimulatedDevice = unit->devicePath();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    // The upload's Communications form: the unit's device, Initialize.
    void choosePort() {
        auto* form = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!form || form->objectName() != u"frmComm"_s)
            return;
        form->findChild<QRadioButton*>(u"optCommOther"_s)->setChecked(true);
        auto* list = form->findChild<QComboBox*>(u"cboOtherPort"_s);
        list->setCurrentIndex(list->findData(unit->devicePath()));
        // Before anything is sent the form says which loader the upload will run.
        loaderNote = form->findChild<QLabel*>(u"lblLoader"_s)->text();
        form->findChild<QPushButton*>(u"btnInitalize"_s)->click();
    }
    QString loaderNote;

    bool waitBoxOffers(const QString& caption, const QString& stop) {
        const WaitBoxState& box = prompts.waitBox();
        return box.isVisible() && box.caption() == caption && box.stopText() == stop;
    }

    // A click on the Help menu's title: true when it opened the menu (which is closed again).
    bool helpMenuOpensOnClick() {
        QMenuBar* bar = window->menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {},
                          bar->actionGeometry(helpMenu()->menuAction()).center());
        QWidget* popup = QApplication::activePopupWidget();
        if (popup)
            popup->close();
        return popup != nullptr;
    }

    void answer(std::initializer_list<MsgAnswer> answers) {
        prompts.answers.clear();
        for (MsgAnswer a : answers)
            prompts.answers.enqueue(a);
    }

    // A stop that never comes would leave the test waiting on a loader that hangs for ever, and
    // a form nobody answers on the modal loop it runs.
    bool outOfTime = false;
    void boundTheWait() {
        QTimer::singleShot(60000, this, [this] {
            outOfTime = true;
            act = {};
            answer({MsgAnswer::Yes});
            prompts.waitBox().requestStop();
            if (auto* form = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                form->reject();
        });
    }

    void stopAfterRead(const QString& caption, const QString& stop) {
        act = [this, caption, stop, pressed = false]() mutable {
            // A few reads in.
            const qsizetype reads = unit->commandTexts()
                                        .filter(QRegularExpression(
                                            u"^read "_s, QRegularExpression::CaseInsensitiveOption))
                                        .size();
            if (!pressed && waitBoxOffers(caption, stop) && reads > 3) {
                pressed = true;
                QTest::mouseClick(stopButton(), Qt::LeftButton);
            }
        };
    }

private slots:
    void init() {
        connect(&person, &QTimer::timeout, this, [this] {
            choosePort();
            if (act)
                act();
        });
        person.start(10);
    }

    void cleanup() {
        person.stop();
        person.disconnect();
        act = {};
        qunsetenv("ZVR100_LOADER_FAULT");
        window.reset();
        if (port.portOpen())
            port.setPortOpen(false);
        unit.reset();
        PortForm::setPreselectedDevice({});
    }

    // A loader that hangs: the person's press and Space on the stop are asked about, No keeps
    // waiting, Yes ends the loader and nothing more goes to the unit. Turning to the main window
    // meanwhile gives the keyboard back to the box, and a click or typing there does nothing.
    void hangingLoaderStopsFromItsButton() {
        setUp();
        qputenv("ZVR100_LOADER_FAULT", "hang");
        // Go ahead; the first stop No, the second Yes.
        answer({MsgAnswer::Yes, MsgAnswer::No, MsgAnswer::Yes});
        const QString question = FirmwareUpload::kStopLoaderQuestion;
        QLineEdit* field = nullptr;
        for (QLineEdit* edit : window->activeScreen()->findChildren<QLineEdit*>())
            if (!field && edit->isEnabled() && !edit->isReadOnly())
                field = edit;
        QVERIFY(field);
        const QString fieldText = field->text();
        QWindow* box = nullptr;
        QList<QWindow*> focusTrail;
        connect(qApp, &QGuiApplication::focusWindowChanged, this,
                [&](QWindow* w) { focusTrail << w; });
        int step = 0;
        bool menuOpened = true;
        bool askedInsideThePress = true;
        bool stillWaitingAfterNo = false;
        bool spaceOnTheStop = false;
        act = [&] {
            if (!waitBoxOffers(FirmwareUpload::kWaitingCaption, FirmwareUpload::kStopLoaderButton))
                return;
            switch (step) {
            case 0:
                // The person turns to the main window.
                box = stopButton()->window()->windowHandle();
                focusTrail.clear();
                window->activateWindow();
                step = 1;
                return;
            case 1: {
                const qsizetype turned = focusTrail.indexOf(window->windowHandle());
                if (turned < 0 || focusTrail.indexOf(box, turned) < 0)
                    return;
                QTest::keyClicks(field, u"7"_s);
                menuOpened = helpMenuOpensOnClick();
                step = 2;
                return;
            }
            case 2: {
                const qsizetype shown = prompts.messages.size();
                QTest::mouseClick(stopButton(), Qt::LeftButton);
                askedInsideThePress = prompts.messages.size() != shown;
                step = 3;
                return;
            }
            case 3:
                if (prompts.texts().count(question) != 1)
                    return;
                stillWaitingAfterNo = true;
                // To whatever has the keyboard.
                spaceOnTheStop = QApplication::focusWidget() == stopButton();
                QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Space);
                step = 4;
                return;
            }
        };
        boundTheWait();
        window->findChild<QAction*>(u"mnuBootLoad"_s)->trigger();
        disconnect(qApp, &QGuiApplication::focusWindowChanged, this, nullptr);
        QVERIFY(!outOfTime);

        QCOMPARE(step, 4);
        QCOMPARE(field->text(), fieldText);
        QVERIFY(!menuOpened);
        QVERIFY(!askedInsideThePress);
        QVERIFY(stillWaitingAfterNo);
        QVERIFY(spaceOnTheStop);
        const QStringList texts = prompts.texts();
        QCOMPARE(texts.size(), 4);
        QVERIFY(texts.at(0).startsWith(u"Make sure your ZVR-100 device"_s));
        QCOMPARE(texts.mid(1, 2), QStringList({question, question}));
        QVERIFY2(texts.at(3).startsWith(FirmwareUpload::kLoaderFailed.left(
                                            FirmwareUpload::kLoaderFailed.indexOf(u"%1"_s)) +
                                        u"it was stopped"_s),
                 qPrintable(texts.at(3)));
        const QStringList sent = unit->commandTexts();
        QVERIFY(sent.contains(u"READ CAL 20="_s));
        QVERIFY(!sent.contains(u"DEFAULT ALL"_s));
        QVERIFY(!sent.contains(u"SAVE ALL"_s));
        QVERIFY(!port.portOpen());
        QVERIFY(!prompts.waitBox().isVisible());
        QVERIFY(prompts.waitBox().stopText().isEmpty());
        // The window takes the same click and typing again.
        QVERIFY(helpMenuOpensOnClick());
        QTest::keyClicks(field, u"7"_s);
        QCOMPARE(field->text(), fieldText + u"7"_s);
    }

    // The upload's read before the loader: a stop the person confirms ends the upload there, with
    // nothing sent to the unit but reads and the loader never started.
    void uploadReadStopsBeforeTheLoader() {
        setUp();
        answer({MsgAnswer::Yes, MsgAnswer::Yes});
        stopAfterRead(FirmwareUpload::kReadingCaption, FirmwareUpload::kStopReadingButton);
        boundTheWait();
        window->findChild<QAction*>(u"mnuBootLoad"_s)->trigger();
        QVERIFY(!outOfTime);

        const QStringList texts = prompts.texts();
        QCOMPARE(texts.size(), 2);
        QCOMPARE(texts.at(1), FirmwareUpload::kStopReadingQuestion);
        QVERIFY2(loaderNote.startsWith(u"Loader: the stand-in for the simulated unit ("_s) &&
                     loaderNote.contains(u"EmbeddedProgramLoader"_s),
                 qPrintable(loaderNote));
        const QStringList sent = unit->commandTexts();
        QVERIFY2(!sent.contains(u"READ CAL 20="_s), qPrintable(sent.join(u'|')));
        for (const char* changing : {"EDIT", "DEFAULT", "SAVE", "LOADER"})
            QVERIFY2(sent.filter(QRegularExpression(u"^"_s + QLatin1String(changing))).isEmpty(),
                     qPrintable(sent.join(u'|')));
        QVERIFY(!port.portOpen());
        QVERIFY(!prompts.waitBox().isVisible());
        QVERIFY(prompts.waitBox().stopText().isEmpty());
        QVERIFY(helpMenuOpensOnClick());
    }

    // The logon's whole-unit read: Yes stops it between two reads and says what was not read,
    // with the link left open; No reads on to the end.
    void logonReadStops_data() {
        QTest::addColumn<MsgAnswer>("expected");
        QTest::newRow("Yes stops") << MsgAnswer::Yes;
        QTest::newRow("No reads on") << MsgAnswer::No;
    }
    void logonReadStops() {
        QFETCH(MsgAnswer, expected);
        setUp();
        answer({expected});
        stopAfterRead(WaitBoxState::kDefaultCaption, UnitReader::kStopReadingButton);
        boundTheWait();
        program().link.RunSequence([this] {
            program().connection.OpenSequence(PortChoice{0, unit->devicePath()});
            program().reader.ReadAllSettings();
        });
        QVERIFY(!outOfTime);

        QVERIFY(program().linkState.isCommOpen());
        const QStringList texts = prompts.texts();
        QVERIFY2(texts.value(0) == UnitReader::kStopReadingQuestion, qPrintable(texts.join(u'|')));
        const QStringList unread = program().reader.unreadSettings();
        if (expected == MsgAnswer::Yes) {
            QVERIFY(!unread.isEmpty());
            QCOMPARE(texts.value(1),
                     UnitReader::kReadStoppedMessage.arg(unread.size()).arg(unread.first()));
            QVERIFY(!unit->commandTexts().contains(u"Read vpf 9="_s));
        } else {
            QVERIFY(unread.isEmpty());
            QCOMPARE(texts.size(), 1);
            QVERIFY(unit->commandTexts().contains(u"Read vpf 9="_s));
        }
        QVERIFY(prompts.waitBox().stopText().isEmpty());
        QVERIFY(helpMenuOpensOnClick());
    }
};

ZVR_REGISTER_TEST(WaitBoxStopTest)
#include "wait_box_stop_test.moc"
