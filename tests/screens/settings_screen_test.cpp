// The field path every settings screen shares, on a bare screen with two fields of the
// System configuration entries.

#include "link/qt_serial_port.h"
#include "program/program.h"
#include "screens/settings_screen.h"
#include "scripted_prompts.h"
#include "scripted_shell_host.h"
#include "test_registry.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

using namespace zvr;

namespace {
// Exercises the field handling shared by settings screens through BareScreen, a SettingsScreen
// holding fields 0 and 1 that makes the protected ShowFieldValue and WriteOption callable. The
// test builds a Program on a default QtSerialPort with scripted prompts and shell host, keeps its
// ini file in a temporary directory, and sets '.' as separator in both state and validator. An
// entry of 250 in field 1 lands in store entry 1,15 unscaled, and WriteOption writes directly into
// array 1.
class BareScreen : public SettingsScreen {
public:
    explicit BareScreen(Program& p) : SettingsScreen(0, QStringLiteral("Bare"), p) {
        addField(0);
        addField(1);
    }
    using SettingsScreen::ShowFieldValue;
    using SettingsScreen::WriteOption;
};
} // namespace

class SettingsScreenTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void offlineEnterStoresThroughTheFieldTable() {
        QtSerialPort port;
        test::ScriptedPrompts prompts;
        test::ScriptedShellHost host;
        // The ini path lies inside the QTemporaryDir, so the test leaves no file behind.
        Program program(port, prompts, host, dir.filePath(QStringLiteral("Confirm.ini")));
        program.state.DecimalSeparator = QLatin1Char('.');
        // State and validator both get the separator so display and parsing agree.
        program.validator.setDecimalSeparator(QLatin1Char('.'));
        BareScreen screen(program);
        screen.show();
        QLineEdit* ct = screen.txtGeneric(1);
        QVERIFY(ct);
        screen.ShowFieldValue(1);
        QCOMPARE(ct->text(), QStringLiteral("10"));
        ct->setFocus();
        ct->selectAll();
        QTest::keyClicks(ct, QStringLiteral("250"));
        QTest::keyClick(ct, Qt::Key_Return);
        QCOMPARE(program.store.value(1, 15), 250);
        QCOMPARE(program.state.FieldIndex, qint16(1));
        QCOMPARE(
            screen.HelpText(0),
            QStringLiteral("Generator Sensing PT Ratio setting from 1.0 to 150.0 in 0.01 steps. "));
        screen.WriteOption(1, 3, 1);
        QCOMPARE(program.store.value(1, 3), 1);
    }
};

ZVR_REGISTER_TEST(SettingsScreenTest)
#include "settings_screen_test.moc"
