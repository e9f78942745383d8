/*
 * Checks how window position and port setting are stored through clsRegistry, which initTestCase
 * points at an ini file in a temporary dir, and how FramePositionOnScreens pulls a frame back onto
 * the screen areas. init deletes that file before each test, so every test starts from nothing
 * stored, and cleanupTestCase hands storage back with an empty path. The round-trip tests read the
 * raw values through clsRegistry to check their stored form (text for the position, an integer for
 * the port) before reading them back through the load functions. The frame tests use two fixed
 * screen rectangles and a 640×480 frame.
 */
#include "common/cls_registry.h"
#include "common/window_geometry.h"
#include "common/window_position.h"
#include "link/port_setting.h"
#include "test_registry.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace zvr;
using namespace Qt::StringLiterals;

// Lets the port column hold an optional, so a missing port is a row of its own.
Q_DECLARE_METATYPE(std::optional<int>)

namespace {
// The raw keys are read directly to check what type and text were stored.
const QString kPositionKey = u"Software\\Orvane Duziduza\\ZVR100\\ScreenPosition"_s;
const QString kDeviceKey = u"Software\\Orvane Duziduza\\ZVR100\\Device"_s;
} // namespace

class WindowPositionTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void firstStartIsAtOrigin();
    void positionRoundTrip_data();
    void positionRoundTrip();
    void unreadablePositionIsOrigin();
    void portSetting_data();
    void portSetting();
    void framePositionOnScreens_data();
    void framePositionOnScreens();

private:
    QTemporaryDir dir_;
    QString file_;
};

void WindowPositionTest::initTestCase() {
    QVERIFY(dir_.isValid());
    file_ = dir_.filePath(u"ZVR100.ini"_s);
    // Every clsRegistry read and write goes to file_ from here until cleanupTestCase clears the
    // path.
    clsRegistry::setStorageFile(file_);
}

void WindowPositionTest::init() {
    // Deleting the file makes each test a first start.
    QFile::remove(file_);
}

void WindowPositionTest::cleanupTestCase() {
    clsRegistry::setStorageFile(QString());
}

void WindowPositionTest::firstStartIsAtOrigin() {
    const WindowPosition p = LoadWindowPosition();
    QCOMPARE(p.top, 0);
    QCOMPARE(p.left, 0);
}

void WindowPositionTest::positionRoundTrip_data() {
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("left");
    QTest::addColumn<bool>("minimised");
    QTest::addColumn<QString>("storedTop");
    QTest::addColumn<QString>("storedLeft");

    // Minimised stores 0,0 instead of the given position, and a negative left (a monitor left of
    // the main one) is kept as it is.
    QTest::newRow("normal") << 1200 << 3450 << false << u"1200"_s << u"3450"_s;
    QTest::newRow("left of the main screen") << 0 << -1650 << false << u"0"_s << u"-1650"_s;
    QTest::newRow("minimised") << 1200 << 3450 << true << u"0"_s << u"0"_s;
}

void WindowPositionTest::positionRoundTrip() {
    QFETCH(int, top);
    QFETCH(int, left);
    QFETCH(bool, minimised);
    QFETCH(QString, storedTop);
    QFETCH(QString, storedLeft);

    SaveWindowPosition(top, left, minimised);
    // Stored as text, read back as numbers.
    clsRegistry registry;
    const QVariant rawTop =
        registry.LoadValue(kPositionKey, u"Top"_s, QVariant(), u"HKEY_CURRENT_USER"_s);
    // The position is stored as a string even though it was saved as ints.
    QCOMPARE(rawTop.typeId(), int(QMetaType::QString));
    QCOMPARE(rawTop.toString(), storedTop);
    QCOMPARE(registry.LoadValue(kPositionKey, u"Left"_s, QVariant(), u"HKEY_CURRENT_USER"_s),
             QVariant(storedLeft));

    const WindowPosition p = LoadWindowPosition();
    QCOMPARE(p.top, storedTop.toInt());
    QCOMPARE(p.left, storedLeft.toInt());
}

void WindowPositionTest::unreadablePositionIsOrigin() {
    clsRegistry registry;
    // With Top unreadable text and Left a valid 300, only Top falls back to 0: each coordinate is
    // read on its own.
    QVERIFY(registry.SaveValue(kPositionKey, u"Top"_s, u"abc"_s, u"HKEY_CURRENT_USER"_s, false));
    QVERIFY(registry.SaveValue(kPositionKey, u"Left"_s, 300, u"HKEY_CURRENT_USER"_s, true));
    const WindowPosition p = LoadWindowPosition();
    QCOMPARE(p.top, 0);
    QCOMPARE(p.left, 300);
}

void WindowPositionTest::portSetting_data() {
    QTest::addColumn<std::optional<int>>("port");
    QTest::addColumn<int>("stored");

    QTest::newRow("Comm 2") << std::optional<int>(2) << 2;
    QTest::newRow("Comm 4") << std::optional<int>(4) << 4;
    // Both a missing port and a negative one are stored as 0.
    QTest::newRow("missing") << std::optional<int>() << 0;
    QTest::newRow("negative") << std::optional<int>(-1) << 0;
}

void WindowPositionTest::portSetting() {
    QFETCH(std::optional<int>, port);
    QFETCH(int, stored);

    SavePortSetting(port);
    const QVariant value =
        clsRegistry().LoadValue(kDeviceKey, u"DevCommPort"_s, QVariant(), u"HKEY_CURRENT_USER"_s);
    // The port is stored as an Int, unlike the position's text.
    QCOMPARE(value.typeId(), int(QMetaType::Int));
    QCOMPARE(value.toInt(), stored);
}

void WindowPositionTest::framePositionOnScreens_data() {
    QTest::addColumn<QPoint>("asked");
    QTest::addColumn<QPoint>("placed");
    // Two monitors side by side, the right one lower and with a task bar of 40 px at its foot.
    QTest::newRow("on the first") << QPoint(100, 50) << QPoint(100, 50);
    // Rows whose frame lies wholly or partly on a screen keep the requested point.
    QTest::newRow("on the second") << QPoint(1400, 300) << QPoint(1400, 300);
    // At x 900 the 640-px frame spans 900 to 1540, crossing onto the second screen, and is still
    // left where it is.
    QTest::newRow("across both") << QPoint(900, 300) << QPoint(900, 300);
    // A negative y is raised to 0, the first screen's top.
    QTest::newRow("title bar above the top") << QPoint(100, -20) << QPoint(100, 0);
    // At x 1500 the frame is over the second screen, whose area starts at y 200, so y 150 becomes
    // 200.
    QTest::newRow("title bar above the second") << QPoint(1500, 150) << QPoint(1500, 200);
    // At x -600 only the frame's right 40 px would be on screen, so x is moved to 0.
    QTest::newRow("only the frame's right edge on screen") << QPoint(-600, 50) << QPoint(0, 50);
    QTest::newRow("a monitor that is gone, left") << QPoint(-2000, 300) << QPoint(0, 300);
    // The second area's bottom is 200 + 984 = 1184, and 1184 − 480 = 704 puts the frame's foot on
    // it.
    QTest::newRow("far below both") << QPoint(1500, 5000) << QPoint(1500, 1224 - 40 - 480);
    // The right edge of the second area is 1280 + 1600 = 2880, so x becomes 2880 − 640 = 2240.
    QTest::newRow("far right") << QPoint(9000, 300) << QPoint(2880 - 640, 300);
}

void WindowPositionTest::framePositionOnScreens() {
    QFETCH(QPoint, asked);
    QFETCH(QPoint, placed);
    // The second rect's height of 984 is 1024 less the 40 px task bar.
    const QList<QRect> areas = {QRect(0, 0, 1280, 1024), QRect(1280, 200, 1600, 1024 - 40)};
    QCOMPARE(FramePositionOnScreens(asked, QSize(640, 480), areas), placed);
}

ZVR_REGISTER_TEST(WindowPositionTest)
#include "window_position_test.moc"
