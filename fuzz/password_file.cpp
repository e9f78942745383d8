// The application password file: decoding any 8 lines never crashes, an accepted new password is
// what the file gives back, and no empty password is ever accepted as a new one.

#include "fuzz_input.h"
#include "program/app_password.h"

using namespace zvr;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Any file decodes without harm.
    (void)AppPassword::DecodeLines(fuzz::lines(data, size));
    if (AppPassword::NewPasswordProblem(QString()).isEmpty() ||
        AppPassword::NewPasswordProblem(QStringLiteral("   ")).isEmpty())
        fuzz::fail();
    // A new password that is accepted is the one the file gives back (trimmed, at most 8).
    const QString typed = fuzz::latin1(data, std::min<size_t>(size, 12));
    if (AppPassword::NewPasswordProblem(typed).isEmpty()) {
        const QString stored = AppPassword::DecodeLines(AppPassword::EncodeLines(typed));
        if (stored.isEmpty() || stored != typed.trimmed().left(8))
            fuzz::fail();
    }
    return 0;
}
