#pragma once

// Include once per test folder, in main.cpp, followed by ZVR_TEST_MAIN().

#include "test_registry.h"

#ifdef QT_WIDGETS_LIB
#include <QApplication>
#define ZVR_TEST_APPLICATION QApplication
#else
#include <QCoreApplication>
#define ZVR_TEST_APPLICATION QCoreApplication
#endif

#define ZVR_TEST_MAIN()                                                                            \
    int main(int argc, char** argv) {                                                              \
        ::zvr::test::isolateUserFolders();                                                         \
        ::zvr::test::useTestTimeScale();                                                           \
        ZVR_TEST_APPLICATION app(argc, argv);                                                      \
        return ::zvr::test::runRegisteredTests(argc, argv);                                        \
    }

namespace zvr::test {
// Must run before the application object exists (QStandardPaths caches nothing, but the
// platform plugin may read HOME).
void isolateUserFolders();
// The designed durations run at kTestTimeScale unless ZVR_TIME_SCALE says otherwise (1 runs them
// in real time); the child processes a test starts inherit it. Also before anything reads it.
inline constexpr char kTestTimeScale[] = "0.1";
// The time-out floor of the tests built with the sanitizers (ZVR_TIMEOUT_FLOOR_MS).
inline constexpr int kSanitizedTimeoutFloorMs = 500;
void useTestTimeScale();
} // namespace zvr::test
