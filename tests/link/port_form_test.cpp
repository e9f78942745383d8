/*
 * Checks the serial port dialog against the logic it drives: how it shows the current port and
 * line settings, how a preselected device is listed, what Initialize does in port-select mode and
 * in normal mode, and how Cancel or Escape end it. Each case builds a Logic, which owns a closed
 * QtSerialPort, scripted prompts and host, and a Program over them, then opens a PortForm on that
 * program's connection, state and port. Widgets are looked up by object name through child. The
 * preselected device is set through a static call, so it outlives a case; cleanup clears it after
 * each one.
 */
#include "common/cls_registry.h"
#include "common/window_position.h"
#include "link/port_form.h"
#include "link/qt_serial_port.h"
#include "program/program.h"
#include "scripted_prompts.h"
#include "scripted_shell_host.h"
#include "sim/simulated_unit.h"
#include "test_registry.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace zvr;
using namespace Qt::StringLiterals;

namespace {

// The logic the form drives, over a port that is not open.
struct Logic {
    QTemporaryDir dir;
    QtSerialPort port;
    test::ScriptedPrompts prompts;
    test::ScriptedShellHost host;
    // The members above are declared before program, so they are constructed before this
    // initializer passes them to the Program.
    Program program{port, prompts, host, dir.filePath(u"Confirm.ini"_s)};

    // Each call makes a new form that is already shown, and the caller owns it.
    std::unique_ptr<PortForm> form() {
        auto f = std::make_unique<PortForm>(program.connection, program.state, port);
        f->show();
        return f;
    }
};

// The warning names the missing widget, so a renamed control shows up in the test log.
template <class T> T* child(QWidget& form, const QString& name) {
    T* widget = form.findChild<T*>(name);
    if (!widget)
        qWarning("missing widget %s", qPrintable(name));
    return widget;
}

// This reads the DevCommPort value under the Device key, which is where Initialize in port-select
// mode records the comm number.
QVariant storedPort() {
    return clsRegistry().LoadValue(kRegistryKey + u"\\Device"_s, u"DevCommPort"_s, {},
                                   kRegistryHive);
}

} // namespace

class PortFormTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { PortForm::setPreselectedDevice({}); }
    void loadShowsCurrentPort_data();
    void loadShowsCurrentPort();
    void preselectedDeviceIsListedWithItsLabel();
    void portSelectRecordsWithoutOpening_data();
    void portSelectRecordsWithoutOpening();
    void cancel_data();
    void cancel();
    void initializeOpensTheChosenDevice_data();
    void initializeOpensTheChosenDevice();
};

// Comm n selects the radio button optComm(n-1), with an empty path in the choice. Any other path
// selects optCommOther and shows that path in the combo box.
void PortFormTest::loadShowsCurrentPort_data() {
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("otherText");
    for (int n = 1; n <= 4; ++n)
        QTest::addRow("Comm %d", n)
            << SerialPort::commPortName(n) << u"optComm%1"_s.arg(n - 1) << QString();
    QTest::newRow("any device") << u"/dev/zvr-test-port"_s << u"optCommOther"_s
                                << u"/dev/zvr-test-port"_s;
}

void PortFormTest::loadShowsCurrentPort() {
    QFETCH(QString, device);
    QFETCH(QString, option);
    QFETCH(QString, otherText);
    Logic logic;
    logic.port.setDevicePath(device);
    auto form = logic.form();
    QCOMPARE(form->objectName(), u"frmComm"_s);
    QCOMPARE(form->windowTitle(), u"Comm Port"_s);
    QVERIFY(child<QRadioButton>(*form, option)->isChecked());
    if (!otherText.isEmpty())
        QCOMPARE(child<QComboBox>(*form, u"cboOtherPort"_s)->currentText(), otherText);
    // The form's choice copies the port: its comm number, plus a device path only for an "other"
    // device.
    QCOMPARE(form->choice().comm, logic.port.commPort());
    QCOMPARE(form->choice().devicePath, otherText);

    // The line settings shown for a port that is not open are 4800 baud, no parity, 8 data bits
    // and 1 stop bit.
    QCOMPARE(child<QLabel>(*form, u"lblBaud"_s)->text(), u"4800"_s);
    QCOMPARE(child<QLabel>(*form, u"lblParity"_s)->text(), u"No Parity"_s);
    QCOMPARE(child<QLabel>(*form, u"lblDataBits"_s)->text(), u"8"_s);
    QCOMPARE(child<QLabel>(*form, u"lblStopBit"_s)->text(), u"1"_s);
}

void PortFormTest::preselectedDeviceIsListedWithItsLabel() {
    PortForm::setPreselectedDevice(u"/dev/pts/77"_s, u"Simulated ZVR-100"_s);
    Logic logic;
    logic.port.setDevicePath(u"/dev/pts/77"_s);
    auto form = logic.form();
    auto* list = child<QComboBox>(*form, u"cboOtherPort"_s);
    // The entry is shown as "path - label", and the choice carries only the path.
    QCOMPARE(list->itemText(0), u"/dev/pts/77 - Simulated ZVR-100"_s);
    QCOMPARE(list->currentIndex(), 0);
    QVERIFY(child<QRadioButton>(*form, u"optCommOther"_s)->isChecked());
    QCOMPARE(form->choice().devicePath, u"/dev/pts/77"_s);

    // Typing a path of one's own means that path.
    list->setEditText(u" /dev/ttyUSB3 "_s);
    QCOMPARE(form->choice().devicePath, u"/dev/ttyUSB3"_s);
    list->setEditText(QString());
    QVERIFY(!child<QPushButton>(*form, u"btnInitalize"_s)->isEnabled());
}

void PortFormTest::portSelectRecordsWithoutOpening_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("stored");
    // The stored value is the comm number: 3 for Comm 3 and 0 for a typed device.
    QTest::newRow("Comm 3") << u"optComm2"_s << QString() << SerialPort::commPortName(3) << 3;
    QTest::newRow("other device") << u"optCommOther"_s << u"/dev/ttyUSB9"_s << u"/dev/ttyUSB9"_s
                                  << 0;
}

void PortFormTest::portSelectRecordsWithoutOpening() {
    QFETCH(QString, option);
    QFETCH(QString, typed);
    QFETCH(QString, device);
    QFETCH(int, stored);
    Logic logic;
    // In port-select mode Initialize only records the choice and leaves the port closed. The
    // cancelled flag starts as true to show that Initialize clears it.
    logic.program.state.PortSelect = true;
    logic.program.state.PortSelectCancelled = true;
    auto form = logic.form();
    child<QRadioButton>(*form, option)->setChecked(true);
    if (!typed.isEmpty())
        child<QComboBox>(*form, u"cboOtherPort"_s)->setEditText(typed);
    child<QPushButton>(*form, u"btnInitalize"_s)->click();

    QCOMPARE(logic.port.devicePath(), device);
    QVERIFY(!logic.port.portOpen());
    QCOMPARE(storedPort(), QVariant(stored));
    QVERIFY(!logic.program.state.PortSelectCancelled);
    QVERIFY(form->isHidden());
    QCOMPARE(form->result(), int(QDialog::Accepted));
    QVERIFY(logic.prompts.messages.isEmpty());
}

void PortFormTest::cancel_data() {
    QTest::addColumn<bool>("portSelect");
    QTest::newRow("port-select mode") << true;
    QTest::newRow("normal mode") << false;
}

void PortFormTest::cancel() {
    QFETCH(bool, portSelect);
    Logic logic;
    logic.program.state.PortSelect = portSelect;
    // Both modes put the caption back to "&Open Comm Port", and seeding it with "x" shows that
    // Cancel wrote it. The cancelled flag is set only in port-select mode.
    logic.program.controls.change([](ShellControls::State& s) { s.commOpenCaption = u"x"_s; });
    auto form = logic.form();
    child<QPushButton>(*form, u"btnCancel"_s)->click();
    QCOMPARE(bool(logic.program.state.PortSelectCancelled), portSelect);
    QCOMPARE(logic.program.controls.state().commOpenCaption, u"&Open Comm Port"_s);
    QVERIFY(form->isHidden());
    QVERIFY(!logic.port.portOpen());

    // Escape (or the title bar) is the same as Cancel.
    logic.program.state.PortSelectCancelled = !portSelect;
    auto again = logic.form();
    QTest::keyClick(again.get(), Qt::Key_Escape);
    QCOMPARE(bool(logic.program.state.PortSelectCancelled), portSelect);
    QVERIFY(again->isHidden());
}

void PortFormTest::initializeOpensTheChosenDevice_data() {
    QTest::addColumn<int>("baud");
    QTest::newRow("4800") << 4800;
    QTest::newRow("9600") << 9600;
}

void PortFormTest::initializeOpensTheChosenDevice() {
    QFETCH(int, baud);
    sim::UnitOptions options;
    options.baud = baud;
    sim::SimulatedUnit unit(options);
    QString error;
    QVERIFY2(unit.start(&error), qPrintable(error));
    PortForm::setPreselectedDevice(unit.devicePath(), u"Simulated ZVR-100"_s);

    Logic logic;
    auto form = logic.form();
    auto* list = child<QComboBox>(*form, u"cboOtherPort"_s);
    child<QRadioButton>(*form, u"optCommOther"_s)->setChecked(true);
    // Each combo box item holds its device path as item data, so findData picks the simulated
    // unit's entry.
    list->setCurrentIndex(list->findData(unit.devicePath()));
    child<QPushButton>(*form, u"btnInitalize"_s)->click();

    // In normal mode Initialize opens the device, logs on, unloads the form and shows the baud
    // rate the probe found.
    QVERIFY(logic.port.portOpen());
    QCOMPARE(logic.port.devicePath(), unit.devicePath());
    QVERIFY(logic.program.linkState.isCommOpen());
    QVERIFY(logic.host.calls.contains(u"UnloadPortForm"_s));
    QCOMPARE(child<QLabel>(*form, u"lblBaud"_s)->text(), QString::number(baud));
    // The port is closed here, while the simulated unit declared above it still exists.
    logic.port.setPortOpen(false);
}

ZVR_REGISTER_TEST(PortFormTest)
#include "port_form_test.moc"
