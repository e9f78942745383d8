/*
 * Checks how the common data folder is found. An environment variable overrides it; otherwise,
 * outside Windows, the first generic data location is used. Either way the result ends in exactly
 * one native separator. The other folder ids tried give just a separator, and FileExists holds for
 * an existing regular file but not for a folder, a missing path or an empty string. EnvOverride
 * puts each variable back when its scope ends, so tests do not leak settings into each other.
 */
#include "common/platform_folders.h"
#include "test_registry.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace zvr;
using namespace Qt::StringLiterals;

namespace {

// Sets an environment variable for one test and puts the old value back afterwards.
class EnvOverride {
public:
    // had_ is read before any change, because qgetenv gives an empty array both when unset and
    // when set to empty.
    EnvOverride(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        // A null array unsets the variable; an empty but non-null one would set it to empty.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~EnvOverride() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

// Expected form of a folder result: native separators plus one trailing separator.
QString withSeparator(const QString& path) {
    return QDir::toNativeSeparators(path) + QDir::separator();
}

} // namespace

class PlatformFoldersTest : public QObject {
    Q_OBJECT

private slots:
    void commonAppDataHonoursOverride();
    void commonAppDataDefault();
    void otherFolderIdsGiveSeparator();
    void fileExists();
};

void PlatformFoldersTest::commonAppDataHonoursOverride() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    {
        // Each brace block ends its override before the next one starts.
        const EnvOverride env("ZVR100_COMMON_APPDATA", QFile::encodeName(dir.path()));
        QCOMPARE(CommonAppDataFolder(), withSeparator(dir.path()));
        QCOMPARE(GetSpecialFolder(kCommonAppDataFolderId), withSeparator(dir.path()));
    }
    {
        // A trailing separator is not doubled.
        const EnvOverride env("ZVR100_COMMON_APPDATA", QFile::encodeName(dir.path() + u'/'));
        QCOMPARE(CommonAppDataFolder(), withSeparator(dir.path()));
    }
}

void PlatformFoldersTest::commonAppDataDefault() {
#ifdef Q_OS_WIN
    QSKIP("ProgramData comes from the shell on Windows");
#else
    // A null value unsets the variable, so the default location is taken.
    const EnvOverride env("ZVR100_COMMON_APPDATA", QByteArray());
    const QString expected =
        QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation).value(0);
    QVERIFY(!expected.isEmpty());
    // The test main points the data folders at a temporary folder.
    QVERIFY(expected.contains(u"zvr100-test-"_s));
    QCOMPARE(CommonAppDataFolder(), withSeparator(expected));
#endif
}

void PlatformFoldersTest::otherFolderIdsGiveSeparator() {
    // Neither 26 nor -1 is the common data id, so both give only a separator.
    QCOMPARE(GetSpecialFolder(26), QString(QDir::separator()));
    QCOMPARE(GetSpecialFolder(-1), QString(QDir::separator()));
}

void PlatformFoldersTest::fileExists() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(u"Confirm.ini"_s);
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();

    QVERIFY(FileExists(file));
    // A folder does not count as a file.
    QVERIFY(!FileExists(dir.path()));
    QVERIFY(!FileExists(dir.filePath(u"missing.ini"_s)));
    QVERIFY(!FileExists(QString()));
}

ZVR_REGISTER_TEST(PlatformFoldersTest)
#include "platform_folders_test.moc"
