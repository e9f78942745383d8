#include "app/window_position.h"
#include "common/cls_registry.h"
#include "link/port_setting.h"
#include "test_registry.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace zvr;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(std::optional<int>)

namespace {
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

private:
    QTemporaryDir dir_;
    QString file_;
};

void WindowPositionTest::initTestCase() {
    QVERIFY(dir_.isValid());
    file_ = dir_.filePath(u"ZVR100.ini"_s);
    clsRegistry::setStorageFile(file_);
}

void WindowPositionTest::init() {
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
    QTest::newRow("missing") << std::optional<int>() << 0;
    QTest::newRow("negative") << std::optional<int>(-1) << 0;
}

void WindowPositionTest::portSetting() {
    QFETCH(std::optional<int>, port);
    QFETCH(int, stored);

    SavePortSetting(port);
    const QVariant value =
        clsRegistry().LoadValue(kDeviceKey, u"DevCommPort"_s, QVariant(), u"HKEY_CURRENT_USER"_s);
    QCOMPARE(value.typeId(), int(QMetaType::Int));
    QCOMPARE(value.toInt(), stored);
}

ZVR_REGISTER_TEST(WindowPositionTest)
#include "window_position_test.moc"
