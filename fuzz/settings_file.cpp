// Settings files (.DS1) as File > Open and the command line read them: loading any file never
// crashes, and what loads saves and loads back to the same settings.

#include "files/settings_file.h"
#include "fuzz_input.h"
#include "settings/setting_groups.h"
#include "settings/settings_store.h"

#include <QFile>
#include <QTemporaryDir>

using namespace zvr;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.DS1"));
    const QString out = dir.filePath(QStringLiteral("out.DS1"));
    {
        QFile file(in);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(fuzz::bytes(data, size));
    }
    SettingsStore loaded;
    if (!LoadZVR100DataFromFile(loaded, in))
        return 0;
    if (!SaveZVR100DataToFile(loaded, out))
        fuzz::fail();
    SettingsStore again;
    if (!LoadZVR100DataFromFile(again, out))
        fuzz::fail();
    // Every setting comes back as it was loaded.
    for (int group = kFirstGroup; group <= kLastStoredGroup; ++group) {
        for (int param = 1; param <= SettingsStore::size(group); ++param) {
            if (again.value(group, param) != loaded.value(group, param))
                fuzz::fail();
        }
    }
    return 0;
}
