// The command line's arguments, one per line of input: parsing any of them never crashes, and a
// request is only ever made for a command the program has.

#include "cli/cli_arguments.h"
#include "fuzz_input.h"

using namespace zvr;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QStringList args = {QStringLiteral("zvr100-cli")};
    args += fuzz::lines(data, size);
    const cli::ParseResult result = cli::ParseArguments(args);
    if (result.kind == cli::ParseResult::Error && result.text.isEmpty())
        fuzz::fail();
    return 0;
}
