/*
 * Checks that clsRegistry keeps registry-style keys and values in an INI file chosen with
 * setStorageFile. Values go in through SaveValue or CreateKey, and come back through LoadValue,
 * EnumKey and EnumValue, often on a fresh clsRegistry, so the results come from the file and not
 * from object state. initTestCase points storage at a file inside a temporary folder, init deletes
 * that file before every test and data row, and cleanupTestCase sets the path back to an empty
 * string.
 */
#include "common/cls_registry.h"
#include "test_registry.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

using namespace zvr;
using namespace Qt::StringLiterals;

namespace {
const QString kHive = QStringLiteral("HKEY_CURRENT_USER");
const QString kKey = QStringLiteral("Software\\Orvane Duziduza\\ZVR100\\Test");
} // namespace

class RegistryTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void valueRoundTrip_data();
    void valueRoundTrip();
    void missingGivesDefault();
    void hiveNames();
    void enumerateAndDelete();
    void neverDeletesTheHive();

private:
    // The temporary folder lives as long as the test object, so the storage file stays valid
    // across all test functions.
    QTemporaryDir dir_;
    QString file_;
};

void RegistryTest::initTestCase() {
    QVERIFY(dir_.isValid());
    // A folder that does not exist yet: the first write must create it.
    file_ = dir_.filePath(QStringLiteral("config/ZVR100.ini"));
    clsRegistry::setStorageFile(file_);
    QCOMPARE(clsRegistry::storageFile(), file_);
}

void RegistryTest::init() {
    // Starting from no file lets valueRoundTrip check that a refused write creates nothing, and
    // keeps values from one row out of the next.
    QFile::remove(file_);
}

void RegistryTest::cleanupTestCase() {
    clsRegistry::setStorageFile(QString());
}

void RegistryTest::valueRoundTrip_data() {
    QTest::addColumn<bool>("createKey"); // CreateKey instead of SaveValue
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("asNumber");
    QTest::addColumn<bool>("written");
    QTest::addColumn<QVariant>("expected");

    // Binary bytes, a NUL among them, must come back unchanged as a QByteArray.
    const QByteArray bytes("\x00\x01\xff,@", 5);
    QTest::newRow("text") << false << QVariant(u"1200"_s) << false << true << QVariant(u"1200"_s);
    QTest::newRow("text stays text as number")
        << false << QVariant(u"2"_s) << true << true << QVariant(u"2"_s);
    QTest::newRow("text like a stored number")
        << false << QVariant(u"REG_DWORD, 5"_s) << false << true << QVariant(u"REG_DWORD, 5"_s);
    QTest::newRow("text with @ and commas")
        << false << QVariant(u"@a, b"_s) << false << true << QVariant(u"@a, b"_s);
    QTest::newRow("text cut at NUL") << false << QVariant(QStringLiteral("ab") + QChar(0) + u"cd"_s)
                                     << false << true << QVariant(u"ab"_s);
    QTest::newRow("number") << false << QVariant(2) << true << true << QVariant(2);
    QTest::newRow("negative number") << false << QVariant(-5) << true << true << QVariant(-5);
    QTest::newRow("largest number") << false << QVariant(std::numeric_limits<qint32>::max()) << true
                                    << true << QVariant(std::numeric_limits<qint32>::max());
    // 2.5 lies halfway between 2 and 3 and must load as the even neighbour, 2.
    QTest::newRow("double rounds half to even")
        << false << QVariant(2.5) << true << true << QVariant(2);
    // 1 << 40 is 1099511627776, far above the qint32 maximum of 2147483647, so the write fails, no
    // file appears and the load returns the invalid default.
    QTest::newRow("beyond 32 bits refused")
        << false << QVariant(qint64(1) << 40) << true << false << QVariant();
    QTest::newRow("bytes") << false << QVariant(bytes) << false << true << QVariant(bytes);
    // Without asNumber, the int 7 is stored and loaded as the bytes "7", not as a number.
    QTest::newRow("number without as-number is bytes")
        << false << QVariant(7) << false << true << QVariant(QByteArray("7"));
    QTest::newRow("create: number") << true << QVariant(5) << true << true << QVariant(5);
    QTest::newRow("create: text") << true << QVariant(5) << false << true << QVariant(u"5"_s);
    QTest::newRow("create: no number refused")
        << true << QVariant(u"abc"_s) << true << false << QVariant();
}

void RegistryTest::valueRoundTrip() {
    QFETCH(bool, createKey);
    QFETCH(QVariant, value);
    QFETCH(bool, asNumber);
    QFETCH(bool, written);
    QFETCH(QVariant, expected);

    const QString name = QStringLiteral("Value");
    clsRegistry writer;
    const bool ok = createKey ? writer.CreateKey(kKey, name, value, kHive, asNumber)
                              : writer.SaveValue(kKey, name, value, kHive, asNumber);
    QCOMPARE(ok, written);
    QCOMPARE(QFile::exists(file_), written);

    // The invalid QVariant default makes an expected empty QVariant mean "nothing stored".
    // Comparing typeId first makes a value of the wrong type fail even where QVariant equality
    // alone might accept it.
    const QVariant loaded = clsRegistry().LoadValue(kKey, name, QVariant(), kHive);
    QCOMPARE(loaded.typeId(), expected.typeId());
    QCOMPARE(loaded, expected);
}

void RegistryTest::missingGivesDefault() {
    clsRegistry registry;
    QCOMPARE(registry.LoadValue(kKey, u"Top"_s, u"0"_s, kHive), QVariant(u"0"_s));
    QVERIFY(registry.SaveValue(kKey, u"Top"_s, u"15"_s, kHive, false));
    QCOMPARE(registry.LoadValue(kKey, u"Left"_s, 7, kHive), QVariant(7));
    // A key that was never written also yields the caller's default.
    QCOMPARE(registry.LoadValue(kKey + u"\\Nothing"_s, u"Top"_s, 7, kHive), QVariant(7));
    // A separator would make the name a subkey; such names are neither written nor read.
    QVERIFY(!registry.SaveValue(kKey, u"a/b"_s, u"x"_s, kHive, false));
    QVERIFY(!registry.SaveValue(kKey, QString(), u"x"_s, kHive, false));
    QCOMPARE(registry.LoadValue(kKey, QString(), u"d"_s, kHive), QVariant(u"d"_s));
    // Only Top is listed, so the refused names left nothing behind in the key.
    QCOMPARE(registry.EnumValue(kHive, kKey), QStringList{u"Top"_s});
}

void RegistryTest::hiveNames() {
    clsRegistry registry;
    QVERIFY(registry.SaveValue(kKey, u"Top"_s, u"15"_s, u"hkey_current_user"_s, false));
    QCOMPARE(registry.LoadValue(kKey, u"Top"_s, u"0"_s, u"HKEY_Current_User"_s), QVariant(u"15"_s));
    // Another hive does not see it.
    QCOMPARE(registry.LoadValue(kKey, u"Top"_s, u"0"_s, u"HKEY_LOCAL_MACHINE"_s), QVariant(u"0"_s));
    // HKEY_DYN_DATA is accepted as a hive name as well, unlike the unknown name below.
    QVERIFY(registry.SaveValue(kKey, u"Top"_s, u"1"_s, u"HKEY_DYN_DATA"_s, false));

    // Any other name is no hive: every operation fails without a word.
    const QString unknown = u"HKEY_NOWHERE"_s;
    QVERIFY(!registry.SaveValue(kKey, u"Top"_s, u"99"_s, unknown, false));
    QVERIFY(!registry.CreateKey(kKey, u"Top"_s, 1, unknown, true));
    QCOMPARE(registry.LoadValue(kKey, u"Top"_s, u"0"_s, unknown), QVariant(u"0"_s));
    QVERIFY(registry.EnumKey(unknown, QString()).isEmpty());
    QVERIFY(registry.EnumValue(unknown, kKey).isEmpty());
    QVERIFY(!registry.DeleteKey(unknown, kKey));
    // None of the failed calls on the unknown hive touched the value already stored under kHive.
    QCOMPARE(registry.LoadValue(kKey, u"Top"_s, u"0"_s, kHive), QVariant(u"15"_s));
}

void RegistryTest::enumerateAndDelete() {
    clsRegistry registry;
    QVERIFY(registry.SaveValue(kKey + u"\\B"_s, u"One"_s, u"1"_s, kHive, false));
    QVERIFY(registry.SaveValue(kKey + u"\\B"_s, u"Two"_s, 2, kHive, true));
    QVERIFY(registry.SaveValue(kKey + u"\\B\\C"_s, u"Deep"_s, u"x"_s, kHive, false));
    // The forward slash separates subkeys just like a backslash: D is listed as a subkey of kKey,
    // and it is read back through "\\D".
    QVERIFY(registry.SaveValue(kKey + u"/D"_s, u"Other"_s, u"y"_s, kHive, false));

    QStringList keys = registry.EnumKey(kHive, kKey);
    keys.sort();
    QCOMPARE(keys, (QStringList{u"B"_s, u"D"_s}));
    QStringList values = registry.EnumValue(kHive, kKey + u"\\B"_s);
    values.sort();
    QCOMPARE(values, (QStringList{u"One"_s, u"Two"_s}));
    // kKey holds only subkeys, no values of its own.
    QVERIFY(registry.EnumValue(kHive, kKey).isEmpty());

    // Subkeys go with their key; key names ignore case as in the registry.
    QVERIFY(registry.DeleteKey(kHive, kKey + u"\\b"_s));
    QCOMPARE(registry.EnumKey(kHive, kKey), QStringList{u"D"_s});
    QCOMPARE(registry.LoadValue(kKey + u"\\B\\C"_s, u"Deep"_s, u"-"_s, kHive), QVariant(u"-"_s));
    // The key is already gone, so deleting it again reports failure.
    QVERIFY(!registry.DeleteKey(kHive, kKey + u"\\B"_s));
    QCOMPARE(registry.LoadValue(kKey + u"\\D"_s, u"Other"_s, u"-"_s, kHive), QVariant(u"y"_s));
}

void RegistryTest::neverDeletesTheHive() {
    clsRegistry registry;
    QVERIFY(registry.SaveValue(kKey, u"Top"_s, u"15"_s, kHive, false));
    // An empty path and a lone backslash both name the hive itself. DeleteKey refuses both, and
    // Top keeps its 15.
    QVERIFY(!registry.DeleteKey(kHive, QString()));
    QVERIFY(!registry.DeleteKey(kHive, u"\\"_s));
    QCOMPARE(registry.LoadValue(kKey, u"Top"_s, u"0"_s, kHive), QVariant(u"15"_s));
}

ZVR_REGISTER_TEST(RegistryTest)
#include "registry_test.moc"
