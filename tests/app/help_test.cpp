// Help where people look for it: the field tips, the manual, the program's icon and the file
// dialogs' starting folder.

#include "app/main_window.h"
#include "app/manual_window.h"
#include "app/password_form.h"
#include "app/program_icon.h"
#include "app/qt_user_prompts.h"
#include "common/dialog_folder.h"
#include "link/qt_serial_port.h"
#include "screens/screen_form.h"
#include "scripted_prompts.h"
#include "settings/setting_groups.h"
#include "test_registry.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include <memory>

using namespace zvr;

namespace {

// The entry fields of a screen: every line edit a person types into, not the ones inside spin
// and combo boxes.
QList<QLineEdit*> entryFields(QWidget* screen) {
    QList<QLineEdit*> fields;
    for (QLineEdit* edit : screen->findChildren<QLineEdit*>()) {
        if (edit->isReadOnly() || qobject_cast<QAbstractSpinBox*>(edit->parentWidget()) ||
            qobject_cast<QComboBox*>(edit->parentWidget()))
            continue;
        fields.append(edit);
    }
    return fields;
}

// What the person sees on resting the pointer on the field.
QString tipShown(QLineEdit* edit) {
    QHelpEvent event(QEvent::ToolTip, edit->rect().center(),
                     edit->mapToGlobal(edit->rect().center()));
    QApplication::sendEvent(edit, &event);
    return edit->toolTip();
}

void doubleClick(QLineEdit* edit) {
    const QPointF at = edit->rect().center();
    QMouseEvent event(QEvent::MouseButtonDblClick, at, edit->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit, &event);
}

} // namespace

class HelpTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QtSerialPort port;
    test::ScriptedPrompts prompts;
    std::unique_ptr<MainWindow> window;

private slots:
    void init() {
        window = std::make_unique<MainWindow>(port, prompts, dir.filePath(QStringLiteral("C.ini")),
                                              nullptr, MainWindow::Splash::Skip);
        window->hooks().EndProgram = [] {};
        prompts.clear();
    }
    void cleanup() {
        for (ManualWindow* manual : window->findChildren<ManualWindow*>())
            delete manual;
        window.reset();
    }

    // Every entry field of every screen tips its range, and the tip ends with the double click's
    // help word for word, made from the store as it stands when the tip shows (a settings field
    // says first how its value stands with the unit).
    void everyEntryFieldTipsItsRange() {
        // A number, "to" and a number, with at most a few words between ("from -100% (negative
        // value means underexcited) to 100%").
        const QRegularExpression range(QStringLiteral("\\d\\D{0,60}\\bto\\D{0,60}\\d"));
        int checked = 0;
        for (int n = 0; n < ScreenForm::kScreenCount; ++n) {
            ScreenForm* screen = window->screenForm(n);
            QVERIFY(screen);
            for (QLineEdit* edit : entryFields(screen)) {
                const QString where = screen->objectName() + '.' + edit->objectName();
                const QString tip = tipShown(edit);
                QVERIFY2(range.match(tip).hasMatch(), qPrintable(where + ": \"" + tip + '"'));
                prompts.clear();
                doubleClick(edit);
                QVERIFY2(prompts.messages.size() == 1, qPrintable(where));
                const QString help = prompts.messages.first().text;
                QVERIFY2(tip == help || tip.endsWith(QStringLiteral("\n\n") + help),
                         qPrintable(where + ": \"" + tip + '"'));
                ++checked;
            }
        }
        // The four settings screens' fields, the analysis boxes and the metering set-points.
        QVERIFY2(checked >= 45, qPrintable(QString::number(checked)));

        // The AVR setpoint's range is the store's set 3 .. set 4 of the moment.
        auto* avr = window->screenForm(1)->findChild<QLineEdit*>(QStringLiteral("txtGeneric0"));
        QVERIFY(avr);
        window->program().store.setValue(GroupSet, 3, 1111);
        window->program().store.setValue(GroupSet, 4, 1333);
        const QString tip = tipShown(avr);
        QVERIFY2(tip.contains(QStringLiteral("1111")) && tip.contains(QStringLiteral("1333")),
                 qPrintable(tip));
    }

    void everyScreenBarButtonHasATip() {
        auto* bar = window->findChild<QToolBar*>(QStringLiteral("pnlScreenBar"));
        QVERIFY(bar);
        const QList<QToolButton*> buttons = bar->findChildren<QToolButton*>();
        QVERIFY(buttons.size() >= 10);
        for (QToolButton* button : buttons) {
            if (button->objectName().startsWith(QLatin1String("qt_"))) // the bar's overflow arrow
                continue;
            QVERIFY2(!button->toolTip().trimmed().isEmpty(), qPrintable(button->objectName()));
        }
    }

    // The main window, each screen in it and each form over it show the program's own icon.
    void windowsShowTheProgramIcon() {
        const QIcon icon = window->windowIcon();
        QVERIFY(!icon.isNull());
        QCOMPARE(icon.cacheKey(), ProgramIcon().cacheKey());
        for (int size : {16, 32, 48, 256})
            QVERIFY2(icon.availableSizes().contains(QSize(size, size)),
                     qPrintable(QString::number(size)));
        for (int n = 0; n < ScreenForm::kScreenCount; ++n) {
            auto* sub = qobject_cast<QMdiSubWindow*>(window->screenForm(n)->parentWidget());
            QVERIFY(sub);
            QCOMPARE(sub->windowIcon().cacheKey(), icon.cacheKey());
            // Set on the subwindow itself, so its title bar draws it (an inherited icon is
            // not what the title bar shows).
            QVERIFY(sub->testAttribute(Qt::WA_SetWindowIcon));
        }
        PasswordForm form(window->program().state, window->program().password, prompts,
                          window.get());
        QCOMPARE(form.windowIcon().cacheKey(), icon.cacheKey());
    }

    // Help > Manual (F1): the user's manual, its pictures, contents and search; a second F1
    // brings back the same window.
    void manualOpensOnF1AndFindsText() {
        auto* item = window->findChild<QAction*>(QStringLiteral("mnuManual"));
        QVERIFY(item);
        QCOMPARE(item->shortcut(), QKeySequence(Qt::Key_F1));
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTest::keyClick(window.get(), Qt::Key_F1);
        auto* manual = window->findChild<ManualWindow*>();
        QVERIFY(manual);
        QTRY_VERIFY(manual->isVisible());

        const QString text = manual->browser()->toPlainText();
        for (const char* shown :
             {"Using the program", "Settings files and reports", "Uploading embedded software",
              "Serial ports on Linux", "sudo usermod -aG dialout $USER"})
            QVERIFY2(text.contains(QLatin1String(shown)), shown);
        // The developers' sections stay in README.
        for (const char* left : {"Memory and fuzz checks", "scripts/test --sanitize", "## ",
                                 "scripts/run", "build/bin", "test_layout"})
            QVERIFY2(!text.contains(QLatin1String(left)), left);
        QVERIFY(!manual->browser()
                     ->loadResource(QTextDocument::ImageResource,
                                    QUrl(QStringLiteral("main-window.png")))
                     .isNull());
        auto* contents = manual->findChild<QTreeWidget*>(QStringLiteral("treContents"));
        QVERIFY(contents);
        QVERIFY(!contents
                     ->findItems(QStringLiteral("Serial ports on Linux"),
                                 Qt::MatchExactly | Qt::MatchRecursive)
                     .isEmpty());

        // Found forward, then round the end back to the first place.
        manual->findBox()->setText(QStringLiteral("DIALOUT"));
        QVERIFY(manual->findNext());
        QCOMPARE(manual->browser()->textCursor().selectedText().toLower(),
                 QStringLiteral("dialout"));
        const int first = manual->browser()->textCursor().position();
        int found = 1;
        while (manual->findNext() && manual->browser()->textCursor().position() != first)
            QVERIFY(++found < 50);
        QVERIFY(found >= 2);
        // Not there: said so, and the place found before stays selected.
        manual->findBox()->setText(QStringLiteral("no-such-word-anywhere"));
        QVERIFY(!manual->findNext());
        QCOMPARE(manual->findChild<QLabel*>(QStringLiteral("lblFindStatus"))->text(),
                 QStringLiteral("Not found"));
        QCOMPARE(manual->browser()->textCursor().position(), first);

        manual->hide();
        item->trigger();
        QCOMPARE(window->findChildren<ManualWindow*>().size(), 1);
        QVERIFY(manual->isVisible());
    }

    // F1 opens the manual at the section about the screen in front.
    void manualOpensAtTheScreenInFront_data() {
        QTest::addColumn<int>("screen");
        QTest::addColumn<QString>("section");
        QTest::newRow("System configuration") << 0 << "The settings screens";
        QTest::newRow("Protection") << 4 << "The settings screens";
        QTest::newRow("Analysis") << 3 << "Step response analysis";
        QTest::newRow("Metering") << 5 << "Metering and trends";
    }
    void manualOpensAtTheScreenInFront() {
        QFETCH(int, screen);
        QFETCH(QString, section);
        window->show();
        window->SelectScreen(screen);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTest::keyClick(window.get(), Qt::Key_F1);
        auto* manual = window->findChild<ManualWindow*>();
        QVERIFY(manual);
        QTRY_VERIFY(manual->isVisible());
        QTRY_COMPARE(manual->currentSection(), section);
    }

    // The dialogs start in Documents, then wherever a file was last chosen while that folder is
    // there; a bare name goes into the start folder, a full path is kept.
    void dialogsStartInDocumentsThenTheLastFolder() {
        const QString documents =
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QVERIFY(QDir().mkpath(documents));
        QTemporaryDir last;
        const QString chosen = QDir(last.path()).filePath(QStringLiteral("unit7.DS1"));

        RememberDialogFolder({}); // a cancelled dialog
        QCOMPARE(DialogStartFolder(), documents);
        QCOMPARE(DialogDirectory(QStringLiteral("unit7.txt")),
                 QDir(documents).filePath(QStringLiteral("unit7.txt")));
        QCOMPARE(DialogDirectory(last.path()), last.path());

        // Through the program's dialog: it opens in Documents, wide enough for its columns, and
        // the folder of the file chosen is where the next one opens.
        QtUserPrompts qtPrompts(window.get());
        QString shownFolder;
        bool columnsFit = false;
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            shownFolder = dialog->directory().absolutePath();
            if (auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
                QHeaderView* header = view->header();
                columnsFit = header->length() <= view->viewport()->width() + 1 &&
                             header->sectionSize(0) >= header->sectionSize(3);
            }
            dialog->selectFile(chosen);
            static_cast<QDialog*>(dialog)->accept(); // as the Save button does
        });
        QCOMPARE(qtPrompts.saveFileName(QStringLiteral("Save As"), QString(),
                                        QStringLiteral("ZVR Files (*.DS1)")),
                 chosen);
        QCOMPARE(shownFolder, documents);
        QVERIFY(columnsFit);
        QCOMPARE(QDir(DialogStartFolder()).absolutePath(), QDir(last.path()).absolutePath());

        // A remembered folder that is gone: Documents again.
        QVERIFY(last.remove());
        QCOMPARE(DialogStartFolder(), documents);
    }
};

ZVR_REGISTER_TEST(HelpTest)
#include "help_test.moc"
