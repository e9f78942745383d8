// The PID window driven as the engineer drives it: choosing time constants, the exciter list,
// the prediction, the PID list through the window, and the gains handed to the Control gains
// screen and the unit.

#include "journal/journal_file.h"
#include "journal/unit_journal.h"
#include "pid/pid_form.h"
#include "pid/prediction_chart.h"
#include "program_fixture.h"
#include "screens/control_gains_screen.h"
#include "test_registry.h"

#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <memory>

using namespace zvr;

// Members used but not declared here, such as program, unit, prompts and dir, come from
// ProgramFixture; the two hooks drop the form and the Control gains screen before a new program is
// made and rebuild the screen afterwards.
class PidFormTest : public QObject, public test::ProgramFixture {
    Q_OBJECT

    std::unique_ptr<ControlGainsScreen> gains;
    std::unique_ptr<PidForm> form;
    QString listFile;
    QString programFolder;

public:
    PidFormTest() { screenTag = ControlGainsScreen::kTag; }

private:
    // The form and the screen are both built over the program, so they are dropped before it is
    // replaced.
    void beforeProgram() override {
        form.reset();
        gains.reset();
    }
    void afterProgram() override {
        gains = std::make_unique<ControlGainsScreen>(*program);
        // The PID list file sits in a user subfolder of the test folder; cleanup deletes it, so
        // each slot starts with no list.
        listFile = dir.filePath(QStringLiteral("user/PIDList.dat"));
        programFolder = dir.filePath(QStringLiteral("program"));
    }

    // cnf 3 = 1: main field; anything else: exciter.
    void open(int fieldTypeCode = 2) {
        // The field type is stored before the form is built, so the form reads it on opening;
        // calling open again replaces the form, which is how a later opening is tested.
        program->store.setValue(GroupCnf, kFieldTypeParam, fieldTypeCode);
        form = std::make_unique<PidForm>(*program, gains.get(), nullptr, listFile, programFolder);
        form->show();
    }

    // A missing child ends the whole run through qFatal with the widget's name, instead of going
    // on with a null pointer.
    template <typename T> T* find(const QString& name) const {
        T* w = form->findChild<T*>(name);
        if (!w)
            qFatal("no %s", qPrintable(name));
        return w;
    }
    QComboBox* combo(const char* name) const { return find<QComboBox>(QLatin1String(name)); }
    QStringList gainTexts() const {
        // The four gain boxes txtGainPID0 to txtGainPID3, in the order Kp, Ki, Kd, Kg used against
        // DesignPidGains.
        QStringList out;
        for (int i = 0; i < 4; ++i)
            out << find<QLineEdit>(QStringLiteral("txtGainPID%1").arg(i))->text();
        return out;
    }
    QString frameTitle(const char* frame) const {
        return find<QGroupBox>(QLatin1String(frame))->title();
    }
    // A choice from the drop-down list, as a click makes it.
    void choose(const char* comboName, const QString& entry) {
        QComboBox* box = combo(comboName);
        const int index = box->findText(entry);
        QVERIFY2(index >= 0, qPrintable(entry));
        // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so the
        // signal is emitted by hand to run the form's handler.
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    void typeInto(const char* comboName, const QString& text) {
        // Everything is selected first, so the typed text replaces the box's contents; Return
        // finishes the entry.
        QLineEdit* edit = combo(comboName)->lineEdit();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    void click(const char* button) { find<QPushButton>(QLatin1String(button))->click(); }
    QStringList listEntries() const {
        QStringList out;
        for (int i = 0; i < combo("cboPIDList")->count(); ++i)
            out << combo("cboPIDList")->itemText(i);
        return out;
    }

private slots:
    void init() { makeProgram(); }
    void cleanup() {
        QFile::remove(listFile);
        form.reset();
        gains.reset();
        program.reset();
        unit.reset();
    }

    void opensOnTheFirstTdo_data();
    void opensOnTheFirstTdo();
    void fitsAScreenAt150Percent();
    void choosingTimeConstants();
    void noTimeConstant();
    void predictionFollowsTheGains();
    void pidListThroughTheWindow();
    void updateSendsTheGains_data();
    void updateSendsTheGains();
    void cancelKeepsTheWindow();
};

void PidFormTest::opensOnTheFirstTdo_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("exciterEntries");
    QTest::addColumn<QString>("texc");
    QTest::addColumn<bool>("exciterBox");
    // Both field types start with 48 exciter entries; the exciter box is enabled only for an
    // exciter field, where it starts at 0.17, while the main field shows 0.00.
    QTest::newRow("exciter") << 2 << "Exciter Field Input Data" << 48 << "0.17" << true;
    QTest::newRow("main") << 1 << "Main Field Input Data" << 48 << "0.00" << false;
}

void PidFormTest::opensOnTheFirstTdo() {
    QFETCH(int, code);
    QFETCH(QString, caption);
    QFETCH(int, exciterEntries);
    QFETCH(QString, texc);
    QFETCH(bool, exciterBox);
    open(code);
    QCOMPARE(form->windowTitle(), QStringLiteral(" P I D WINDOW"));
    QCOMPARE(find<QLineEdit>(QStringLiteral("txtGenName"))->text(),
             QStringLiteral("Generator Name"));
    QCOMPARE(combo("cboGenFrequency")->currentText(), QStringLiteral("60"));
    // The T'do list has 281 entries, ending at 15.00 at index 280, and opens on 1.00.
    QCOMPARE(combo("cboGenTimeConst")->count(), 281);
    QCOMPARE(combo("cboGenTimeConst")->currentText(), QStringLiteral("1.00"));
    QCOMPARE(combo("cboGenTimeConst")->itemText(280), QStringLiteral("15.00"));
    QCOMPARE(combo("cboExciterTimeConst")->count(), exciterEntries);
    QCOMPARE(combo("cboExciterTimeConst")->currentText(), texc);
    QCOMPARE(combo("cboExciterTimeConst")->isEnabled(), exciterBox);
    QCOMPARE(frameTitle("fraInput"), caption);
    const FieldType field = code == 1 ? FieldType::Main : FieldType::Exciter;
    // The opening gains are the design for T'do 1.0 and Texc 0.0 for the field type under test.
    const PidDesign d = DesignPidGains(1.0, 0.0, field);
    QCOMPARE(gainTexts(), QStringList({d.kpText, d.kiText, d.kdText, d.kgText}));
    // Without a list file the list holds only the heading entry.
    QCOMPARE(listEntries(), QStringList{PidList::kEmptyEntry});
    QVERIFY(prompts.messages.isEmpty());
    QVERIFY(!prompts.busyPointer());
}

void PidFormTest::choosingTimeConstants() {
    open();
    // At T'do 15.00 the exciter list is rebuilt to 271 entries from 15.00/50 = 0.30, and the
    // current Texc becomes 15.00/6 = 2.50.
    choose("cboGenTimeConst", QStringLiteral("15.00"));
    QCOMPARE(combo("cboExciterTimeConst")->count(), 271);
    QCOMPARE(combo("cboExciterTimeConst")->itemText(0), QStringLiteral("0.30"));
    QCOMPARE(combo("cboExciterTimeConst")->currentText(), QStringLiteral("2.50"));

    // Choosing T'do 5.00 recomputes the gains at once; choosing Texc 2.50 changes them again.
    choose("cboGenTimeConst", QStringLiteral("5.00"));
    QCOMPARE(gainTexts(), QStringList({"156.10", "139.28", "48", "1"}));
    choose("cboExciterTimeConst", QStringLiteral("2.50"));
    QCOMPARE(gainTexts(), QStringList({"470.30", "417.84", "154", "1"}));

    // A typed Texc outside T'do/50..T'do/2 gives way to T'do/6, and the box says so.
    typeInto("cboExciterTimeConst", QStringLiteral("4"));
    QCOMPARE(gainTexts(), QStringList({"156.10", "139.28", "48", "1"}));
    // The upper limit is 5.00/2 = 2.50, so 4 is out of range and 5.00/6 = 0.83 takes its place,
    // giving back the same gains as T'do 5.00 alone.
    QCOMPARE(combo("cboExciterTimeConst")->currentText(), QStringLiteral("0.83"));

    // Only what can form a number gets into the boxes.
    QTest::keyClicks(combo("cboGenTimeConst")->lineEdit(), QStringLiteral("x"));
    // A rejected key gives a beep instead of a message.
    QVERIFY(!combo("cboGenTimeConst")->currentText().contains(QLatin1Char('x')));
    QVERIFY(prompts.beeps > 0);
    QVERIFY(prompts.messages.isEmpty());
}

void PidFormTest::noTimeConstant() {
    open();
    // A T'do of 0 shows the no-time-constant message once under the PID Settings title, empties
    // the exciter list and does not leave the busy pointer on.
    typeInto("cboGenTimeConst", QStringLiteral("0"));
    QCOMPARE(prompts.texts(), QStringList{kNoTimeConstants});
    QCOMPARE(prompts.titles(), QStringList{QStringLiteral("PID Settings")});
    QCOMPARE(combo("cboExciterTimeConst")->count(), 0);
    QVERIFY(!prompts.busyPointer());

    prompts.clear();
    // A frequency of 0 brings the same message even when a valid T'do is chosen.
    combo("cboGenFrequency")->setEditText(QStringLiteral("0"));
    choose("cboGenTimeConst", QStringLiteral("5.00"));
    QCOMPARE(prompts.texts(), QStringList{kNoTimeConstants});
}

void PidFormTest::predictionFollowsTheGains() {
    open();
    choose("cboGenTimeConst", QStringLiteral("5.00"));
    PredictionChart* chart = form->predictionChart();
    // T'do 5.00 gives a curve of more than 100 points, a rise-time figure that begins with 0. and
    // a final error of 0.000 %.
    QVERIFY(chart->pointCount() > 100);
    QVERIFY2(chart->figuresText().startsWith(QStringLiteral("Rise time (10-90 %): 0.")),
             qPrintable(chart->figuresText()));
    QVERIFY(chart->figuresText().contains(QStringLiteral("Final error: 0.000 %")));

    // Gains adjusted by hand are predicted too; these turn the loop around.
    QLineEdit* kp = find<QLineEdit>(QStringLiteral("txtGainPID0"));
    // setText does not emit editingFinished, so it is emitted by hand; a negative Kp leaves the
    // curve empty and the figures note that the loop does not settle.
    kp->setText(QStringLiteral("-5"));
    emit kp->editingFinished();
    QCOMPARE(chart->pointCount(), 0);
    QVERIFY(chart->figuresText().contains(QStringLiteral("does not settle")));
}

void PidFormTest::pidListThroughTheWindow() {
    open();
    // Nothing to add without a T'do.
    combo("cboGenTimeConst")->setEditText(QString());
    click("cmdAddPIDList");
    QCOMPARE(prompts.texts(), QStringList{QStringLiteral("Please select Generator Time Constant "
                                                         "T'do, and then you can add it to PID "
                                                         "List.")});
    QCOMPARE(listEntries().size(), 1);

    prompts.clear();
    choose("cboGenTimeConst", QStringLiteral("5.00"));
    find<QLineEdit>(QStringLiteral("txtGenName"))->setText(QStringLiteral("Unit 2, hall B"));
    click("cmdAddPIDList");
    QCOMPARE(listEntries().size(), 2);
    // The new record comes after the heading entry and becomes the current one.
    QCOMPARE(combo("cboPIDList")->currentIndex(), 1);

    // Yes to the list question writes it; No to sending.
    prompts.answers << MsgAnswer::Yes << MsgAnswer::No;
    click("cmdUpdateGain");
    // The list file exists once the list question is answered Yes.
    QVERIFY(QFile::exists(listFile));
    const QStringList saved = listEntries();

    // Another opening reads it back; a record gives back its values without a recomputation.
    open();
    QCOMPARE(listEntries(), saved);
    combo("cboPIDList")->setCurrentIndex(1);
    // Kp is overwritten before Get, so the 156.10 seen afterwards must come from the record.
    find<QLineEdit>(QStringLiteral("txtGainPID0"))->setText(QStringLiteral("1.00"));
    click("cmdGetPIDList");
    QCOMPARE(gainTexts(), QStringList({"156.10", "139.28", "48", "1"}));
    QCOMPARE(combo("cboGenTimeConst")->currentText(), QStringLiteral("5.00"));
    // Texc 0.83 and a first entry of 0.11 show that the exciter list was rebuilt for the record's
    // T'do.
    QCOMPARE(combo("cboExciterTimeConst")->currentText(), QStringLiteral("0.83"));
    QCOMPARE(combo("cboExciterTimeConst")->itemText(0), QStringLiteral("0.11"));
    QCOMPARE(find<QLineEdit>(QStringLiteral("txtGenName"))->text(),
             QStringLiteral("Unit 2, hall B"));
    QVERIFY(form->predictionChart()->pointCount() > 0);

    // The heading entry is no record.
    prompts.clear();
    combo("cboPIDList")->setCurrentIndex(0);
    // Get on the heading entry shows a PID List message instead of loading anything.
    click("cmdGetPIDList");
    QCOMPARE(prompts.titles(), QStringList{QStringLiteral("PID List")});

    // Removing every line leaves the heading entry, and that is what gets saved.
    click("cmdRemoveRecord");
    // Removing the one record moves the selection back to the heading; a second removal keeps the
    // heading, and the saved file reads back as just that entry.
    QCOMPARE(combo("cboPIDList")->currentIndex(), 0);
    click("cmdRemoveRecord");
    QCOMPARE(listEntries(), QStringList{PidList::kEmptyEntry});
    prompts.answers << MsgAnswer::Yes << MsgAnswer::No;
    click("cmdUpdateGain");
    open();
    QCOMPARE(listEntries(), QStringList{PidList::kEmptyEntry});
}

void PidFormTest::updateSendsTheGains_data() {
    QTest::addColumn<MsgAnswer>("send");
    QTest::addColumn<int>("range");
    QTest::addColumn<QStringList>("edits");
    // The edits for T'do 5.00 carry each gain times 100 as a whole number: 156.10 becomes 15610,
    // 139.28 becomes 13928, Kd 48 becomes 4800 and Kg 1 becomes 100.
    const QStringList gains = {"Edit reg 4=15610", "Edit reg 5=13928", "Edit reg 6=4800",
                               "Edit reg 8=100"};
    // Only range 21 takes the gains; with range 5 nothing is sent even on Yes, and on No nothing
    // is sent either.
    QTest::newRow("yes") << MsgAnswer::Yes << 21 << gains;
    QTest::newRow("no") << MsgAnswer::No << 21 << QStringList{};
    // A factory gain set does not take the user's gains.
    QTest::newRow("factory set") << MsgAnswer::Yes << 5 << QStringList{};
}

void PidFormTest::updateSendsTheGains() {
    QFETCH(MsgAnswer, send);
    QFETCH(int, range);
    QFETCH(QStringList, edits);
    logOn([&](sim::SimulatedUnit& u) {
        // The range goes into reg 11 times 100, so 21 is stored as 2100.
        u.setValue(GroupReg, 11, range * 100);
        u.setValue(GroupReg, 8, 250); // AVR Kg 2.5: the window's 1 is a change
    });
    // The gains screen is shown and activated before the form opens; the log, prompts and journal
    // are then cleared, so only what the update does is checked.
    gains->show();
    gains->Activate();
    unit->clearLog();
    prompts.clear();
    QFile::remove(program->journal.path());

    open();
    choose("cboGenTimeConst", QStringLiteral("5.00"));
    // No to the list question, then the row's answer to sending; both questions are asked in that
    // order, and the form closes either way without writing the list file.
    prompts.answers << MsgAnswer::No << send;
    click("cmdUpdateGain");
    QCOMPARE(prompts.texts(),
             QStringList({QStringLiteral("Do you want to UPDATE your changes to the PID "
                                         "List?\r\n\r\n"),
                          QStringLiteral("Press <Yes> button to send the AVR KP, KI and/or KD "
                                         "values into ZVR-100.")}));
    QCOMPARE(prompts.titles(),
             QStringList({QStringLiteral("PID List"), QStringLiteral("ZVR-100")}));
    QVERIFY(!form->isVisible());
    QVERIFY(!QFile::exists(listFile));
    // The unit gets the gains only on Yes with range 21, and the screen shows what the unit
    // holds: the new gains when it took them, its own otherwise (nothing shown changes).
    // (A field that gets the focus shows its value in general format.)
    const bool sent = !edits.isEmpty();
    // When nothing was sent, the expected value is the stored register divided by 100.
    QCOMPARE(gains->txtGeneric(1)->text().toDouble(),
             sent ? 156.10 : program->store.value(GroupReg, 4) / 100.0);
    QCOMPARE(gains->txtGeneric(2)->text().toDouble(),
             sent ? 139.28 : program->store.value(GroupReg, 5) / 100.0);
    QCOMPARE(gains->txtGeneric(3)->text().toDouble(),
             sent ? 48.0 : program->store.value(GroupReg, 6) / 100.0);
    for (int index : {1, 2, 3})
        QVERIFY(gains->fieldState(index) != SettingsScreen::FieldState::Entry);
    QCOMPARE(unit->commandTexts().filter(QStringLiteral("Edit")), edits);
    if (!edits.isEmpty()) {
        // After a send the store holds reg 4 = 15610 and FieldIndex is 1.
        QCOMPARE(program->store.value(GroupReg, 4), 15610);
        QCOMPARE(program->state.FieldIndex, 1);
    }
    // The journal has one entry per gain sent, each a PID update with the unit's gain before.
    const QList<JournalEntry> journal = JournalFile::read(program->journal.path()).entries;
    QCOMPARE(journal.size(), edits.size());
    for (const JournalEntry& e : journal) {
        QCOMPARE(e.source, JournalSource::kPidUpdate);
        QCOMPARE(e.outcome, JournalEntry::kTaken);
    }
    if (!journal.isEmpty()) {
        // The first journal entry is for reg 4, with 156.10 as the value after and a value before
        // that is not empty.
        QCOMPARE(journal.first().code, QStringLiteral("reg 4"));
        QCOMPARE(journal.first().after, QStringLiteral("156.10"));
        QVERIFY(!journal.first().before.isEmpty());
    }
}

void PidFormTest::cancelKeepsTheWindow() {
    logOn();
    gains->show();
    gains->Activate();
    open();
    prompts.clear();
    unit->clearLog();
    // Cancel on the first question asks nothing more, keeps the form open and sends nothing to the
    // unit.
    prompts.answers << MsgAnswer::Cancel;
    click("cmdUpdateGain");
    QCOMPARE(prompts.messages.size(), 1);
    QVERIFY(form->isVisible());
    QVERIFY(unit->commandTexts().isEmpty());
}

// A 1280 x 1024 screen at 150 % offers 853 x 683 logical pixels: the form can be made that small,
// and never opens larger than its screen.
void PidFormTest::fitsAScreenAt150Percent() {
    open();
    const QSize least = form->minimumSizeHint();
    // The limits are two thirds of each screen side in integer arithmetic, less 16 pixels across
    // and 48 down.
    QVERIFY2(least.width() <= 1280 * 2 / 3 - 16, qPrintable(QString::number(least.width())));
    QVERIFY2(least.height() <= 1024 * 2 / 3 - 48, qPrintable(QString::number(least.height())));
    QVERIFY(form->width() <= form->screen()->availableGeometry().width());
}

ZVR_REGISTER_TEST(PidFormTest)
#include "pid_form_test.moc"
