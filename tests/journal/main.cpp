#include "journal_writer.h"
#include "test_main.h"

#include <QCoreApplication>

// Started again as a child with ZVR_JOURNAL_WRITER=PATH, this program only writes journal
// entries to PATH until it is killed: the crash test's writer.
int main(int argc, char** argv) {
    if (const QString path = qEnvironmentVariable(zvr::test::kJournalWriterVariable);
        !path.isEmpty()) {
        QCoreApplication app(argc, argv);
        return zvr::test::writeJournalUntilKilled(path);
    }
    ::zvr::test::isolateUserFolders();
    ::zvr::test::useTestTimeScale();
    ZVR_TEST_APPLICATION app(argc, argv);
    return ::zvr::test::runRegisteredTests(argc, argv);
}
