#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

namespace zvr::test {

using TestFactory = std::function<std::unique_ptr<QObject>()>;

// Test classes register themselves so that each folder's executable runs all of them without a
// hand-kept list.
std::vector<TestFactory>& registeredTests();

struct TestRegistrar {
    explicit TestRegistrar(TestFactory factory) { registeredTests().push_back(std::move(factory)); }
};

// Sets HOME, the XDG folders and ZVR100_COMMON_APPDATA to a fresh temporary folder so no test
// touches the real user's files, then runs every registered class. Returns the failure count.
int runRegisteredTests(int argc, char** argv);

} // namespace zvr::test

#define ZVR_REGISTER_TEST(Class)                                                                   \
    static const ::zvr::test::TestRegistrar zvrRegistrar##Class(                                  \
        [] { return std::unique_ptr<QObject>(new Class); });
