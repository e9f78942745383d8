#include "test_registry.h"
#include "test_main.h"

#include "common/time_scale.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

// Built with AddressSanitizer (gcc says so one way, clang the other).
#if defined(__SANITIZE_ADDRESS__)
#define ZVR_TESTS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZVR_TESTS_SANITIZED 1
#endif
#endif

namespace zvr::test {

std::vector<TestFactory>& registeredTests() {
    static std::vector<TestFactory> tests;
    return tests;
}

void isolateUserFolders() {
    // Lives until the process ends; removed then.
    static QTemporaryDir home(QDir::tempPath() + QStringLiteral("/zvr100-test-XXXXXX"));
    const QString root = home.path();
    const auto setDir = [&](const char* name, const QString& sub) {
        const QString path = root + QLatin1Char('/') + sub;
        QDir().mkpath(path);
        qputenv(name, QFile::encodeName(path));
    };
    setDir("HOME", QStringLiteral("home"));
    setDir("XDG_CONFIG_HOME", QStringLiteral("home/.config"));
    setDir("XDG_DATA_HOME", QStringLiteral("home/.local/share"));
    setDir("XDG_CACHE_HOME", QStringLiteral("home/.cache"));
    setDir("XDG_RUNTIME_DIR", QStringLiteral("runtime"));
    QFile::setPermissions(root + QStringLiteral("/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    setDir("ZVR100_COMMON_APPDATA", QStringLiteral("common"));
}

void useTestTimeScale() {
    if (!qEnvironmentVariableIsSet(TimeScale::kVariable))
        qputenv(TimeScale::kVariable, kTestTimeScale);
#ifdef ZVR_TESTS_SANITIZED
    // Everything runs several times slower under the sanitizers: a reply that a loaded machine
    // delivers late must not read as silence.
    if (!qEnvironmentVariableIsSet(TimeScale::kFloorVariable))
        qputenv(TimeScale::kFloorVariable, QByteArray::number(kSanitizedTimeoutFloorMs));
#endif
}

int runRegisteredTests(int argc, char** argv) {
    int failures = 0;
    // ZVR_TEST_CLASS=Name runs one class of the program (for working on it; ctest runs all).
    const QByteArray only = qgetenv("ZVR_TEST_CLASS");
    for (const auto& factory : registeredTests()) {
        const std::unique_ptr<QObject> test = factory();
        if (!only.isEmpty() && !QByteArray(test->metaObject()->className()).endsWith(only))
            continue;
        failures += QTest::qExec(test.get(), argc, argv);
    }
    return failures;
}

} // namespace zvr::test
