// The All Parameters view offline and on the simulated unit: which rows the search, the
// "modified only" toggle and the factory mode leave, entries in place through the screens' range
// check to the unit or the store, and the calibration rows.

#include "program/program.h"
#include "program_fixture.h"
#include "screens/all_parameters_view.h"
#include "screens/control_gains_screen.h"
#include "screens/value_marks.h"
#include "scripted_prompts.h"
#include "settings/parameter_catalogue.h"
#include "settings/parameter_table_model.h"
#include "settings/settings_store.h"
#include "sim/simulated_unit.h"
#include "test_registry.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTest>

#include <memory>

namespace zvr::test {

namespace {

const QString kOutOfRange = QStringLiteral("The input value is out of the range\r\n"
                                           "          Max Value: %1\r\n"
                                           "           Min Value: %2");
using Model = ParameterTableModel;

} // namespace

class AllParametersViewTest : public QObject, public ProgramFixture {
    Q_OBJECT

    std::unique_ptr<AllParametersView> view;

    void beforeProgram() override { view.reset(); }
    void afterProgram() override {
        view = std::make_unique<AllParametersView>(*program);
        view->show();
    }

    // The codes of the rows shown, in order.
    QStringList shownCodes() const {
        QStringList codes;
        for (int r = 0; r < view->rows().rowCount(); ++r)
            codes << view->rows().parameter(r).code();
        return codes;
    }
    QString shown(int group, int param, int column) const {
        const Model& t = view->table();
        return t.index(t.rowOf(group, param), column).data().toString();
    }
    // The entry has run once nothing holds the line.
    void enter(int group, int param, const QString& text) {
        view->EnterValue(group, param, text);
        QTRY_VERIFY(!program->link.LineBusy());
    }
    void setFactoryMode(bool on) {
        program->state.FactoryMode = on;
        program->controls.change([on](ShellControls::State& s) { s.factoryMenuVisible = on; });
    }

private slots:
    void cleanup() {
        view.reset();
        program.reset();
        port.reset();
        unit.reset();
    }

    // Search by name, code (either spelling) or description, and the modified-only toggle,
    // alone and together. The store differs from factory in cnf 14 and prt 12 only.
    void filterPicksRows_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("modifiedOnly");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("name") << "overvoltage LEVEL" << false << QStringList{"prt 12", "prt 13"};
        QTest::newRow("code") << "prt 12" << false << QStringList{"prt 12"};
        QTest::newRow("code without blank") << "PRT12" << false << QStringList{"prt 12"};
        // A code names its own parameter, not every code it starts.
        QTest::newRow("short code") << "cnf 1" << false << QStringList{"cnf 1"};
        QTest::newRow("description") << "reactive load" << false << QStringList{"cnt 10"};
        QTest::newRow("modified only") << "" << true << QStringList{"cnf 14", "prt 12"};
        QTest::newRow("modified and search") << "prt" << true << QStringList{"prt 12"};
        QTest::newRow("nothing") << "no such words" << false << QStringList{};
    }
    void filterPicksRows() {
        QFETCH(QString, search);
        QFETCH(bool, modifiedOnly);
        QFETCH(QStringList, codes);
        makeProgram();
        program->store.setValue(GroupCnf, 14, 250);
        program->store.setValue(GroupPrt, 12, 110);
        view->table().refresh();

        view->findChild<QLineEdit*>(QStringLiteral("txtSearch"))->setText(search);
        view->findChild<QCheckBox*>(QStringLiteral("chkModifiedOnly"))->setChecked(modifiedOnly);
        QCOMPARE(shownCodes(), codes);
    }

    // What a row shows, and a store change made while holding the line (a read, a file, a
    // screen's entry) reaching the rows: the mark appears and the modified-only list follows.
    void rowsFollowTheStore() {
        makeProgram();
        QCOMPARE(shown(GroupCnf, 14, Model::ColValue), QStringLiteral("1.00"));
        QCOMPARE(shown(GroupCnf, 14, Model::ColRange), QStringLiteral("1 to 150"));
        QCOMPARE(shown(GroupCnf, 2, Model::ColValue), QStringLiteral("0 (Single phase)"));
        // An option's range is its choices; a value shows its screen field's decimals.
        QCOMPARE(shown(GroupCnf, 3, Model::ColRange), QStringLiteral("0 or 1"));
        const Model& t = view->table();
        QCOMPARE(t.index(t.rowOf(GroupCnf, 3), Model::ColRange).data(Qt::ToolTipRole).toString(),
                 QStringLiteral("0 = Exciter field\n1 = Main field"));
        QCOMPARE(shown(GroupSys, 6, Model::ColRange), QStringLiteral("0, 1 or 2"));
        QCOMPARE(shown(GroupCnt, 2, Model::ColRange), QStringLiteral("\u00b1100000"));
        QCOMPARE(shown(GroupSet, 6, Model::ColValue), QStringLiteral("5.0"));
        QCOMPARE(shown(GroupReg, 11, Model::ColValue), QStringLiteral("21"));
        QCOMPARE(shown(GroupCnt, 3, Model::ColFactory), QStringLiteral("20"));
        QCOMPARE(shown(GroupPrt, 16, Model::ColValue), QStringLiteral("10"));
        QCOMPARE(shown(GroupSet, 12, Model::ColValue), QStringLiteral("100.0"));
        QCOMPARE(shown(GroupCnf, 10, Model::ColFactory), QStringLiteral("5"));
        QCOMPARE(shown(GroupSet, 2, Model::ColRange), QStringLiteral("102 to 138"));
        QCOMPARE(shown(GroupSet, 14, Model::ColRange), QStringLiteral("-1 to -0.6 or 0.6 to 1"));
        QCOMPARE(shown(GroupPrt, 12, Model::ColModified), QString());
        view->findChild<QCheckBox*>(QStringLiteral("chkModifiedOnly"))->setChecked(true);
        QCOMPARE(shownCodes(), QStringList());

        program->link.RunOperation([this] { program->store.setValue(GroupPrt, 12, 110); });
        QCOMPARE(shown(GroupPrt, 12, Model::ColValue), QStringLiteral("110"));
        QCOMPARE(shown(GroupPrt, 12, Model::ColModified), Model::kModifiedMark);
        QCOMPARE(shownCodes(), QStringList{"prt 12"});
    }

    // Each value is marked as it stands against the unit, as the screens mark it: never read
    // (grey italics), typed offline or from a file (amber), the unit's, taken and not yet saved.
    void valuesMarkedAsTheUnitHoldsThem() {
        makeProgram();
        // A new program (the logon below) has a new view.
        const auto cell = [this] {
            const Model& t = view->table();
            return t.index(t.rowOf(GroupPrt, 12), Model::ColValue);
        };
        const auto held = [&] { return Held(cell().data(Model::HeldRole).toInt()); };
        const auto tip = [&] { return cell().data(Qt::ToolTipRole).toString(); };
        // The colour the view paints the value cell's background with.
        const auto painted = [&] {
            QStyleOptionViewItem option;
            option.initFrom(view->tableView());
            const QModelIndex shownCell = view->rows().mapFromSource(cell());
            QAbstractItemDelegate* delegate = view->tableView()->itemDelegateForIndex(shownCell);
            QImage image(200, 30, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            option.rect = QRect(0, 0, 200, 30);
            delegate->paint(&painter, option, shownCell);
            return image.pixelColor(2, 2);
        };
        QCOMPARE(held(), Held::NotRead);
        QVERIFY(tip().startsWith(HeldText(Held::NotRead)));
        QVERIFY(tip().contains(ParameterCatalogue::at(GroupPrt, 12).description));

        enter(GroupPrt, 12, QStringLiteral("110"));
        QCOMPARE(held(), Held::NotInUnit);
        QVERIFY(tip().startsWith(HeldText(Held::NotInUnit)));
        QCOMPARE(painted(), kNotSentBase);

        logOn();
        view->table().refresh();
        QCOMPARE(held(), Held::Unit);
        QCOMPARE(tip(), ParameterCatalogue::at(GroupPrt, 12).description);
        QVERIFY(painted() != kNotSentBase);

        enter(GroupPrt, 12, QStringLiteral("115"));
        QCOMPARE(unit->value(GroupPrt, 12), 115);
        QCOMPARE(held(), Held::Unsaved);
        QVERIFY(tip().startsWith(HeldText(Held::Unsaved)));
    }

    // Offline, an entry goes into the store: a screen field's parameter through its own check
    // (AVR set-point: set 3..set 4 from the store), any other through the catalogue's limits, an
    // option by its text. Out of range: the screens' message, and the old value stays.
    void offlineEntryStoresOrRefuses_data() {
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("param");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("message");
        QTest::newRow("field") << int(GroupSet) << 2 << "125.4" << 1254 << QString();
        QTest::newRow("field out of range")
            << int(GroupSet) << 2 << "139" << 1200 << kOutOfRange.arg(138).arg(102);
        QTest::newRow("scaled field") << int(GroupCnf) << 14 << "2.5" << 250 << QString();
        QTest::newRow("option by text") << int(GroupCnf) << 5 << "50 hz" << 1 << QString();
        QTest::newRow("option by number") << int(GroupPrt) << 4 << "1" << 1 << QString();
        const QString phases = QStringLiteral("The input value is not one of the choices:\r\n"
                                              "1 = Three phase\r\n0 = Single phase");
        QTest::newRow("option out of range") << int(GroupCnf) << 2 << "2" << 0 << phases;
        QTest::newRow("unknown option") << int(GroupCnf) << 2 << "two phase" << 0 << phases;
        // The unit would store any number for the field type; only its two choices mean one.
        QTest::newRow("no such option")
            << int(GroupCnf) << 3 << "7" << 0
            << QStringLiteral("The input value is not one of the choices:\r\n"
                              "1 = Main field\r\n0 = Exciter field");
        QTest::newRow("no field") << int(GroupCnt) << 2 << "-1234" << -1234 << QString();
        QTest::newRow("no field out of range")
            << int(GroupCnt) << 2 << "100001" << 4000 << kOutOfRange.arg(100000).arg(-100000);
    }
    void offlineEntryStoresOrRefuses() {
        QFETCH(int, group);
        QFETCH(int, param);
        QFETCH(QString, typed);
        QFETCH(int, stored);
        QFETCH(QString, message);
        makeProgram();
        const QString before = shown(group, param, Model::ColValue);

        enter(group, param, typed);
        QCOMPARE(program->store.value(group, param), stored);
        if (message.isEmpty()) {
            QCOMPARE(prompts.texts(), QStringList());
        } else {
            QCOMPARE(prompts.texts(), QStringList{message});
            QCOMPARE(prompts.titles(), QStringList{"Input Error"});
            QCOMPARE(shown(group, param, Model::ColValue), before);
        }
    }

    // Typed into the table itself: the editor's text reaches the store once it closes, and an
    // editor left untouched enters nothing.
    void tableEditorEnters() {
        makeProgram();
        QTableView* table = view->tableView();
        view->findChild<QLineEdit*>(QStringLiteral("txtSearch"))->setText(QStringLiteral("prt 16"));
        const QModelIndex cell = view->rows().index(0, Model::ColValue);
        table->setCurrentIndex(cell);
        table->edit(cell);
        auto* editor = table->findChild<QLineEdit*>();
        QVERIFY(editor);
        QCOMPARE(editor->text(), QStringLiteral("10"));
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("7"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(program->store.value(GroupPrt, 16), 70);
        QCOMPARE(shown(GroupPrt, 16, Model::ColValue), QStringLiteral("7"));
        QCOMPARE(prompts.texts(), QStringList());

        // Entered, the editor's "7" would put 70 back over this.
        table->edit(cell);
        editor = table->findChild<QLineEdit*>();
        QVERIFY(editor);
        program->store.setValue(GroupPrt, 16, 50);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        QCOMPARE(program->store.value(GroupPrt, 16), 50);
        // Computed and hardware-fixed values take no entry, and neither do the unit's commands
        // (raise, lower, the mode switches): they are operated from the Metering screen.
        for (const auto& [g, p] : {std::pair{GroupCnf, 10},
                                   {GroupSet, 3},
                                   {GroupCnt, 7},
                                   {GroupSys, 12},
                                   {GroupSys, 15},
                                   {GroupSys, 16}}) {
            const Model& t = view->table();
            QVERIFY(!(t.flags(t.index(t.rowOf(g, p), Model::ColValue)) & Qt::ItemIsEditable));
        }
    }

    // Online, the unit hears one edit and the store holds its echo; a refused value sends
    // nothing. A parameter no screen shows goes through EditSetting all the same.
    void onlineEntrySendsOrRefuses_data() {
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("param");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("message");
        QTest::newRow("field") << int(GroupPrt) << 12 << "110" << QStringList{"Edit prt 12=110"}
                               << 110 << QString();
        QTest::newRow("field out of range") << int(GroupPrt) << 12 << "121" << QStringList{} << 120
                                            << kOutOfRange.arg(120).arg(100);
        QTest::newRow("sensing voltage snapped")
            << int(GroupCnf) << 11 << "150" << QStringList{"Edit cnf 11=1400"} << 1400 << QString();
        QStringList rangeSent{"Edit reg 11=500"};
        for (const auto& [g, p] : ControlGainsScreen::StabilityRangeReadBack())
            rangeSent << SettingsTransfer::ReadCommand(g, p);
        QTest::newRow("stability range reads its gains back")
            << int(GroupReg) << 11 << "5" << rangeSent << 500 << QString();
        QTest::newRow("option") << int(GroupPrt) << 3 << "Disabled" << QStringList{"Edit prt 3=0"}
                                << 0 << QString();
        QTest::newRow("option out of range")
            << int(GroupSys) << 8 << "3" << QStringList{} << 1
            << QStringLiteral("The input value is not one of the choices:\r\n"
                              "1 = OEL limiter\r\n0 = None");
    }
    void onlineEntrySendsOrRefuses() {
        QFETCH(int, group);
        QFETCH(int, param);
        QFETCH(QString, typed);
        QFETCH(QStringList, sent);
        QFETCH(int, stored);
        QFETCH(QString, message);
        logOn();
        view->table().refresh();
        host.calls.clear();

        enter(group, param, typed);
        QCOMPARE(unit->commandTexts(), sent);
        QCOMPARE(program->store.value(group, param), stored);
        QCOMPARE(unit->value(group, param), stored);
        QCOMPARE(prompts.texts(), message.isEmpty() ? QStringList{} : QStringList{message});
        if (!sent.isEmpty())
            QVERIFY(program->controls.state().btnEepromEnabled);
        // The screen shown takes the new value from the store; a refusal leaves it alone.
        QCOMPARE(host.calls.contains(QStringLiteral("ShowStoreValues 0")), message.isEmpty());
    }

    // Calibration is the factory's: no rows outside factory mode, whatever the search. In factory
    // mode with the link open, showing the view reads it from the unit, and it takes no entry.
    void calibrationOnlyInFactoryMode() {
        logOn();
        view->hide();
        view->findChild<QLineEdit*>(QStringLiteral("txtSearch"))->setText(QStringLiteral("cal"));
        for (const QString& code : shownCodes())
            QVERIFY2(!code.startsWith(QLatin1String("cal")), qPrintable(code));
        view->findChild<QLineEdit*>(QStringLiteral("txtSearch"))->setText(QStringLiteral("cal 2"));
        QCOMPARE(shownCodes(), QStringList());

        setFactoryMode(true);
        view->show();
        QStringList reads;
        for (int p = 1; p <= 20; ++p)
            reads << QStringLiteral("READ CAL %1=").arg(p);
        QTRY_COMPARE(unit->commandTexts(), reads);
        QTRY_VERIFY(!program->link.LineBusy());
        QCOMPARE(shownCodes(), QStringList{"cal 2"});
        QCOMPARE(shown(9, 2, Model::ColValue), QString::number(unit->value(9, 2)));
        const Model& t = view->table();
        QVERIFY(!(t.flags(t.index(t.rowOf(9, 2), Model::ColValue)) & Qt::ItemIsEditable));
        unit->clearLog();
        enter(9, 2, QStringLiteral("600"));
        QCOMPARE(unit->commandTexts(), QStringList());

        setFactoryMode(false);
        QCOMPARE(shownCodes(), QStringList());
    }

    // The description on F1 and double click, and the rows shown copied as text.
    void descriptionAndCopy() {
        makeProgram();
        view->findChild<QLineEdit*>(QStringLiteral("txtSearch"))->setText(QStringLiteral("droop"));
        QCOMPARE(shownCodes(), QStringList{"cnt 10"});
        QTableView* table = view->tableView();
        table->setCurrentIndex(view->rows().index(0, Model::ColName));
        QTest::keyClick(table, Qt::Key_F1);
        const QString description =
            QStringLiteral("cnt 10  Droop\r\n\r\n"
                           "Voltage droop with reactive load, % of nominal.");
        QCOMPARE(prompts.texts(), QStringList{description});
        const QPoint name = table->visualRect(view->rows().index(0, Model::ColName)).center();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, name);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, name);
        QCOMPARE(prompts.texts(), (QStringList{description, description}));

        view->CopyAsText();
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("Parameter\tName\tValue\tUnit\tRange\tFactory\tModified\n"
                                "cnt 10\tDroop\t5.00\t%\t0 to 10\t5.00\t\n"));
    }
};

ZVR_REGISTER_TEST(AllParametersViewTest)

} // namespace zvr::test

#include "all_parameters_view_test.moc"
