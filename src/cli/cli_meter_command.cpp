#include "cli/cli_meter_command.h"

#include "cli/cli_session.h"
#include "cli/interrupt_watch.h"
#include "cli/terminal_io.h"
#include "screens/metering_decode.h"
#include "screens/metering_poll.h"
#include "screens/trend_store.h"

#include <QDateTime>

namespace zvr::cli {

namespace {

QList<int> allChannels() {
    QList<int> channels;
    for (int c = 0; c < trendChannels().size(); ++c)
        channels << c;
    return channels;
}

// One record as the trend page exports it: the header line, then the row.
QStringList csvLines(qint64 msecs, const MeteringValues& values) {
    TrendStore one;
    one.append(msecs, values);
    return one.toCsv(allChannels()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A row of the display texts, as the metering screen shows them, tab-separated.
QString textRow(qint64 msecs, const ProgramState& state) {
    QStringList cells = {
        QDateTime::fromMSecsSinceEpoch(msecs).toString(QStringLiteral("HH:mm:ss"))};
    for (const TrendChannel& c : trendChannels())
        cells << state.MeterText[size_t(c.field - 1)];
    return cells.join(QLatin1Char('\t'));
}

QString textHeader() {
    QStringList cells = {QStringLiteral("Time")};
    for (const TrendChannel& c : trendChannels())
        cells << c.name;
    return cells.join(QLatin1Char('\t'));
}

} // namespace

void PollMeteringRows(CliSession& s) {
    // The readings are scaled with the sensing settings: the whole read brings them, as at a
    // logon in the windows.
    if (!s.logOn(true))
        return;
    Program& p = s.program();
    const CliRequest& r = s.request();

    int rows = 0;
    bool headerShown = false;
    InterruptWatch interrupt;
    QObject::connect(&interrupt, &InterruptWatch::interruptRequested, &interrupt,
                     [&p] { p.state.MeteringActive = false; });
    const QMetaObject::Connection printer = QObject::connect(
        &p.metering, &MeteringPoll::recordDecoded, &interrupt, [&](const MeteringValues& values) {
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            QString out;
            if (r.csv) {
                const QStringList lines = csvLines(now, values);
                if (!headerShown)
                    out += lines.value(0) + QLatin1Char('\n');
                out += lines.value(1) + QLatin1Char('\n');
            } else {
                if (!headerShown)
                    out += textHeader() + QLatin1Char('\n');
                out += textRow(now, p.state) + QLatin1Char('\n');
            }
            headerShown = true;
            s.prompts().clearProgressLine();
            if (!WriteStdout(out.toUtf8()))
                p.state.MeteringActive = false; // the reader has gone (a closed pipe)
            if (r.count > 0 && ++rows >= r.count)
                p.state.MeteringActive = false;
        });

    // The Metering menu's Enable: the poll runs until it is told to stop or the link ends.
    p.state.MeteringActive = true;
    p.metering.ToggleMetering();
    QObject::disconnect(printer);

    if (interrupt.interrupted())
        return;
    if (!p.linkState.isCommOpen())
        s.outcome().fail(ExitLinkFailure, QStringLiteral("metering stopped: the link was lost"));
    else if (r.count > 0 && rows < r.count)
        s.outcome().fail(ExitLinkFailure, QStringLiteral("metering stopped after %1 of %2 "
                                                         "records")
                                              .arg(rows)
                                              .arg(r.count));
}

} // namespace zvr::cli
