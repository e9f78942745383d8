// A unit's replies: the first line is the command sent, the rest the reply. Taking fields and
// the command's own echo out of any reply never crashes, and an echoed value is only ever found
// in a reply that answers the command.

#include "common/text_fields.h"
#include "fuzz_input.h"
#include "link/command_link.h"

using namespace zvr;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = fuzz::latin1(data, size);
    const qsizetype newline = text.indexOf(QLatin1Char('\n'));
    const QString command = newline < 0 ? text : text.left(newline);
    const QString reply = newline < 0 ? QString() : text.mid(newline + 1);

    const std::optional<QString> value = CommandLink::EchoedValue(reply, command);
    const bool answers = CommandLink::AnswersCommand(reply, command);
    // For a read ("Read cnf 11="), whose echo is the whole command, finding the value means the
    // reply answers it.
    if (value && command.trimmed().endsWith(QLatin1Char('=')) &&
        command.count(QLatin1Char('=')) == 1 && !command.contains(QLatin1Char('\t')) && !answers)
        fuzz::fail();
    if (value && (value->contains(QLatin1Char('\r')) || value->contains(QLatin1Char('\n'))))
        fuzz::fail();
    for (int k = 0; k < 4; ++k) {
        (void)GetNthField(reply, QStringLiteral("\n"), k);
        (void)GetValueAfter(reply, command, QStringLiteral("\r\n"), k);
    }
    return 0;
}
