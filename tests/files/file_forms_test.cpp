// The file commands' forms: User Information, the send question with its differences, the
// printed report, and File menu routing in the main window.

#include "app/main_window.h"
#include "files/differences_view.h"
#include "files/file_save_form.h"
#include "files/printed_report.h"
#include "files/settings_file.h"
#include "files/user_print_box.h"
#include "link/qt_serial_port.h"
#include "scripted_prompts.h"
#include "test_registry.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include <functional>

using namespace zvr;

namespace {

// Runs action on the modal dialog named name as soon as it is up (the caller then execs it).
void whenModal(const QString& name, std::function<void(QWidget*)> action) {
    // The timer has no parent and deletes itself after it finds the named dialog. Polling from the
    // event loop is needed because exec() blocks the test until that dialog closes.
    auto* timer = new QTimer;
    timer->setInterval(20);
    // The timer is the connection's context object, so the lambda goes away with it.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, name, action] {
        QWidget* modal = QApplication::activeModalWidget();
        // Ticks that find no modal dialog, or a different one, wait for the next tick. If the
        // named dialog never opens, the timer keeps running.
        if (!modal || modal->objectName() != name)
            return;
        // The timer is stopped before the action runs, so the action fires once even if it closes
        // this dialog or opens another modal one.
        timer->stop();
        timer->deleteLater();
        action(modal);
    });
    timer->start();
}

// A missing button records a failure through QVERIFY2 and returns from this helper only, not from
// the calling test.
void click(QWidget* form, const QString& button) {
    auto* b = form->findChild<QPushButton*>(button);
    QVERIFY2(b, qPrintable(button));
    b->click();
}

// The first user line contains angle brackets; printedReportContent expects them as literal text
// at the start of the rendered document.
ReportContent sampleReport() {
    SettingsStore store;
    store.setValue(GroupSet, 14, -600);
    ReportInputs in;
    in.userInfo.text = {QStringLiteral("Unit 7 <east>"), QStringLiteral("SN 0042"),
                        QStringLiteral("after tuning")};
    in.online = true;
    in.firmwareVersion = QStringLiteral("1.04.02");
    return BuildReport(store, in);
}

} // namespace

// The temporary directory is shared by the slots that write files and is removed along with the
// test object.
class FileFormsTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    void userPrintBox() {
        UserInfo info;
        info.text = {QStringLiteral("old title"), QStringLiteral("old serial"), QString()};
        {
            // Cancel after typing a new title must leave info untouched and entered false.
            UserPrintBox box(info);
            QCOMPARE(box.windowTitle(), QStringLiteral("User Information"));
            auto* title = box.findChild<QLineEdit*>(QStringLiteral("txtPrintTitle"));
            QVERIFY(title && box.findChild<QLineEdit*>(QStringLiteral("txtSerialNumber")));
            QCOMPARE(title->text(), QStringLiteral("old title"));
            QCOMPARE(title->maxLength(), 54);
            title->setText(QStringLiteral("typed, then cancelled"));
            click(&box, QStringLiteral("cmdCancel"));
        }
        QCOMPARE(info.text[0], QStringLiteral("old title"));
        QVERIFY(!info.entered);
        {
            // The second box starts from the unchanged info. On OK the title and user-information
            // lines take the typed text and the untouched serial keeps its old value.
            UserPrintBox box(info);
            box.findChild<QLineEdit*>(QStringLiteral("txtPrintTitle"))->setText(u"new"_qs);
            box.findChild<QLineEdit*>(QStringLiteral("txtUserInformation"))->setText(u"note"_qs);
            click(&box, QStringLiteral("cmdOK"));
        }
        // The array order is title, serial number, user information.
        QCOMPARE(info.text, (std::array<QString, 3>{u"new"_qs, u"old serial"_qs, u"note"_qs}));
        QVERIFY(info.entered);
    }

    void sendQuestionShowsDifferences_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << "cmdYes" << true;
        QTest::newRow("no") << "cmdNo" << false;
    }
    void sendQuestionShowsDifferences() {
        QFETCH(QString, answer);
        QFETCH(bool, yes);
        // The second difference has -1 and an empty label where the first has screen data, so the
        // table shows its description with "(not on a screen)".
        const QList<SettingDifference> differences = {
            {GroupSet, 2, 1, QStringLiteral("AVR Setpoint (V)"), QStringLiteral("120"),
             QStringLiteral("125"), true, QStringLiteral("AVR set-point")},
            {GroupCnf, 3, -1, QString(), QStringLiteral("0"), QStringLiteral("1"), false,
             QStringLiteral("Field type")},
        };
        SendQuestionBox box(QStringLiteral("Send?"), QStringLiteral("ZVR-100"), differences);
        QCOMPARE(box.findChild<QLabel*>(QStringLiteral("lblQuestion"))->text(), u"Send?"_qs);
        box.show();
        // The differences view exists only after the button asks for it.
        QVERIFY(!box.differencesView());
        click(&box, QStringLiteral("cmdShowDifferences"));
        DifferencesView* view = box.differencesView();
        QVERIFY(view && view->isVisible());
        QVERIFY(box.isVisible()); // the question stays to be answered
        QCOMPARE(view->findChild<QLabel*>(QStringLiteral("lblDifferenceCount"))->text(),
                 QStringLiteral("2 parameters differ between the file and the unit."));
        auto* table = view->findChild<QTableWidget*>(QStringLiteral("tblDifferences"));
        QCOMPARE(table->rowCount(), 2);
        const auto row = [table](int r) {
            QStringList cells;
            for (int c = 0; c < table->columnCount(); ++c)
                cells << table->item(r, c)->text();
            return cells;
        };
        QCOMPARE(row(0),
                 QStringList({u"set"_qs, u"2"_qs, u"Setting Adjustments: AVR Setpoint (V)"_qs,
                              u"120"_qs, u"125"_qs, u"yes"_qs}));
        QCOMPARE(row(1).mid(0, 5),
                 QStringList(
                     {u"cnf"_qs, u"3"_qs, u"Field type (not on a screen)"_qs, u"0"_qs, u"1"_qs}));
        // Only the start of the second row's last cell is fixed, so text after "no" may change.
        QVERIFY(row(1)[5].startsWith(QLatin1String("no")));
        click(&box, answer);
        QCOMPARE(box.answeredYes(), yes);
        // The answer button sets both answeredYes and the dialog result.
        QCOMPARE(box.result(), yes ? int(QDialog::Accepted) : int(QDialog::Rejected));
    }

    void printedReportContent() {
        const ReportContent report = sampleReport();
        const QString text = ReportDocument(report)->toPlainText();
        QVERIFY(text.startsWith(QStringLiteral("Unit 7 <east>")));
        QVERIFY(text.contains(QStringLiteral("SN 0042")));
        QVERIFY(text.contains(QStringLiteral("ZVR-100 Embedded Software Version: 1.04.02")));
        // Every setting of the text print-out, in the same order.
        qsizetype at = 0;
        // Each search starts from the previous match, so sections, labels and values must appear
        // in the report's own order.
        for (const ReportSection& section : report.sections) {
            at = text.indexOf(section.name, at);
            QVERIFY2(at >= 0, qPrintable(section.name));
            for (const ReportSetting& s : section.settings) {
                at = text.indexOf(s.label, at);
                QVERIFY2(at >= 0, qPrintable(s.label));
                at = text.indexOf(s.value, at);
                QVERIFY2(at >= 0, qPrintable(s.value));
            }
        }
        // The print-out must end with the closing banner once the text is trimmed.
        QVERIFY(text.trimmed().endsWith(
            QStringLiteral("================== All settings were printed ===================")));
    }

    // The signed record holds every setting the store holds, each once, with its unit or its
    // option's meaning, after the print-out's own sections; the text print-out stays as it is.
    void printedReportListsEverySetting() {
        SettingsStore store;
        store.setValue(GroupLim, 2, 1250);
        store.setValue(GroupSys, 8, 0);
        const ReportContent report = BuildReport(store, {});
        QHash<QString, QString> rows;
        for (const ReportSection& section : report.allSettings)
            for (const ReportSetting& s : section.settings) {
                // The code is the text inside the label's last brackets: "OEL current level [lim
                // 2]" gives "lim 2".
                const QString code = s.label.section(u'[', -1).chopped(1);
                // A code seen twice fails here, so each setting must be listed once.
                QVERIFY2(!rows.contains(code), qPrintable(code));
                rows.insert(code, s.value);
            }
        int stored = 0;
        // The row count must equal the total size of every stored group, so no stored setting can
        // be left out.
        for (int g = kFirstGroup; g <= kLastStoredGroup; ++g)
            stored += SettingsStore::size(g);
        QCOMPARE(rows.size(), stored);
        // The stored 1250 is shown as 12.5 A.
        QCOMPARE(rows.value(u"lim 2"_qs), u"12.5 A"_qs);   // OEL current level
        QCOMPARE(rows.value(u"sys 8"_qs), u"None (0)"_qs); // limiter mode
        // prt 13 was never set, yet it still gets a row with a value and unit.
        QCOMPARE(rows.value(u"prt 13"_qs), u"100 Vdc"_qs); // field overvoltage level
        QCOMPARE(rows.value(u"lim 5"_qs), u"10"_qs);       // OEL gain KI

        const QString printed = ReportDocument(report)->toPlainText();
        // The All Settings sections must follow the last section of the print-out itself.
        QVERIFY(printed.indexOf(u"All Settings: Protection"_qs) >
                printed.indexOf(report.sections.last().name));
        QVERIFY(printed.contains(u"OEL current level [lim 2]"_qs));
        // The plain text print-out keeps its old content, without the added sections.
        QVERIFY(!TextPrintOut(report).contains(u"All Settings"_qs));
    }

    void printOutSavedAsPdf() {
        PrintReportForm form(sampleReport());
        auto* save = form.findChild<QAction*>(QStringLiteral("cmdSaveToFile"));
        QVERIFY(save);
        QCOMPARE(save->text(), QStringLiteral("Save Print Out to File"));
        const QString path = dir.filePath(QStringLiteral("report.pdf"));
        QString error;
        QVERIFY2(form.SaveTo(path, &error), qPrintable(error));
        QFile pdf(path);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        // Every PDF file starts with the bytes "%PDF-".
        QVERIFY(pdf.read(5) == "%PDF-");
        // Saving into a directory that does not exist must fail and fill in the error text.
        QVERIFY(!form.SaveTo(dir.filePath(QStringLiteral("no/such/report.pdf")), &error));
        QVERIFY(!error.isEmpty());
    }

    // The File menu and tool buttons reach the file commands.
    void mainWindowRoutesFileCommands() {
        QtSerialPort port;
        test::ScriptedPrompts prompts;
        // The confirmation settings go to the temporary directory, and the splash screen is
        // skipped so no extra window opens.
        MainWindow window(port, prompts, dir.filePath(QStringLiteral("Confirm.ini")), nullptr,
                          MainWindow::Splash::Skip);
        Program& program = window.program();

        // Save: the chooser, "ZVR File", the file.
        program.store.setValue(GroupSet, 2, 1250);
        const QString path = dir.filePath(QStringLiteral("routed.DS1"));
        // The queued name answers the save prompt, so no file chooser opens.
        prompts.fileNames.enqueue(path);
        // The watcher is armed before the trigger, because the trigger runs the form modally and
        // does not return until it closes.
        whenModal(QStringLiteral("frmFileSave"),
                  [](QWidget* form) { click(form, QStringLiteral("cmdZVRFile")); });
        window.findChild<QAction*>(QStringLiteral("mnuFileSave"))->trigger();
        QVERIFY(QFile::exists(path));

        // Open (tool button): offline, straight into the store.
        program.store.setValue(GroupSet, 2, 1200);
        // The store was just changed to 1200 and the file holds 1250, so reading 1250 back proves
        // the file was loaded.
        prompts.fileNames.enqueue(path);
        window.findChild<QAction*>(QStringLiteral("cmdToolBar1"))->trigger();
        QCOMPARE(program.store.value(GroupSet, 2), 1250);
        // Opening while offline must ask no questions or show any messages.
        QVERIFY(prompts.messages.isEmpty());

        // Print: User Information, then the print report form.
        bool reportShown = false;
        whenModal(QStringLiteral("UserPrintBox"), [&](QWidget* box) {
            box->findChild<QLineEdit*>(QStringLiteral("txtPrintTitle"))->setText(u"Routed"_qs);
            // The report form's watcher is armed inside the first action, before OK, since OK is
            // what leads to that form opening modally.
            whenModal(QStringLiteral("frmPrintReport"), [&](QWidget* form) {
                reportShown = true;
                // Closing the report form lets the menu trigger return, so the checks below can
                // run.
                form->findChild<QAction*>(QStringLiteral("cmdClose"))->trigger();
            });
            click(box, QStringLiteral("cmdOK"));
        });
        window.findChild<QAction*>(QStringLiteral("mnuFilePrint"))->trigger();
        QVERIFY(reportShown);
        // The title typed in the box must reach the program's stored user information.
        QCOMPARE(program.files.userInfo().text[0], QStringLiteral("Routed"));
    }
};

ZVR_REGISTER_TEST(FileFormsTest)

#include "file_forms_test.moc"
