#include "cli/cli_meter_command.h"

#include "cli/cli_session.h"
#include "cli/interrupt_watch.h"
#include "cli/output_file.h"
#include "cli/terminal_io.h"
#include "screens/metering_decode.h"
#include "screens/metering_poll.h"
#include "screens/trend_store.h"
#include "settings/settings_transfer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <utility>

namespace zvr::cli {

namespace {

// The sensing settings the readings are scaled with (see MeteringScales::fromStore).
constexpr int kScaleParams[] = {10, 14, 15, 17};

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

// The texts the metering screen shows for the same readings, tab-separated.
QString textRow(qint64 msecs, const ProgramState& state) {
    QStringList cells = {
        QDateTime::fromMSecsSinceEpoch(msecs).toString(QStringLiteral("HH:mm:ss"))};
    for (const TrendChannel& c : trendChannels())
        cells << state.MeterText[size_t(c.field - 1)];
    return cells.join(QLatin1Char('\t'));
}

// One record as a JSON object on one line: the time, then every channel by its name (null when
// the record had no value for it).
QString jsonRow(qint64 msecs, const MeteringValues& values) {
    QJsonObject o{{QStringLiteral("time"),
                   QDateTime::fromMSecsSinceEpoch(msecs).toString(Qt::ISODateWithMs)}};
    for (const TrendChannel& c : trendChannels()) {
        const std::optional<double>& v = values[size_t(c.field - 1)];
        o.insert(c.name, v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null));
    }
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

QString textHeader() {
    QStringList cells = {QStringLiteral("Time")};
    for (const TrendChannel& c : trendChannels())
        cells << c.name;
    return cells.join(QLatin1Char('\t'));
}

} // namespace

void PollMeteringRows(CliSession& s) {
    const CliRequest& r = s.request();
    // -o FILE takes each row as it comes (a log, not a snapshot: no atomic replace), so whatever
    // ends the run leaves every complete row in it. A regular file is emptied only when the first
    // row is there to write: a run that fails before it leaves an existing log as it was.
    QFile rowFile;
    bool openAtFirstRow = false;
    const auto openFailed = [&](const QString& error) {
        s.outcome().fail(ExitOutput, error.isEmpty() ? QStringLiteral("%1: %2").arg(
                                                           QDir::toNativeSeparators(r.output),
                                                           rowFile.errorString())
                                                     : error);
    };
    if (!r.output.isEmpty()) {
        QString error;
        rowFile.setFileName(r.output);
        const bool regular = !QFileInfo::exists(r.output) || QFileInfo(r.output).isFile();
        if (!OutputUsable(r.output, &error)) {
            openFailed(error);
            return;
        }
        openAtFirstRow = regular;
        // A pipe or a device holds nothing to lose, and its reader may be waiting for it.
        if (!regular && !rowFile.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            openFailed({});
            return;
        }
    }
    const auto emitRows = [&](const QByteArray& bytes) {
        if (r.output.isEmpty())
            return WriteStdout(bytes);
        if (std::exchange(openAtFirstRow, false) &&
            !rowFile.open(QIODevice::WriteOnly | QIODevice::Unbuffered | QIODevice::Truncate))
            return false;
        return rowFile.write(bytes) == bytes.size();
    };

    if (!s.logOn(false))
        return;
    Program& p = s.program();

    // The readings are scaled with the unit's PT and CT ratios and sensing current, not the
    // program's defaults; these four are all the scaling needs, so no whole read.
    for (int param : kScaleParams) {
        if (const UnitReply read = p.transfer.Read(GroupCnf, param); !read.done()) {
            s.outcome().fail(read);
            return;
        }
    }

    // Each record is printed as it comes: the trends keep only the newest (its time), not the
    // windows' two hours.
    p.metering.trends().setCapacity(1);

    int rows = 0;
    int pollsWithoutRecord = 0;
    bool recordThisPoll = false;
    auto lastPoll = p.state.PollCount;
    bool refused = false;
    InterruptWatch interrupt;
    const auto stop = [&p] { p.state.MeteringActive = false; };
    QObject::connect(&interrupt, &InterruptWatch::interruptRequested, &interrupt, stop);
    const QMetaObject::Connection printer = QObject::connect(
        &p.metering, &MeteringPoll::recordDecoded, &interrupt, [&](const MeteringValues& values) {
            recordThisPoll = true;
            // The spike filter starts from zero, so the first record shows zeros that were never
            // measured (the screen shows them too): a log leaves it out, as the trends do.
            if (!MeteringPoll::KeepsRecord(p.metering.recordsThisRun()))
                return;
            const qint64 msecs = p.metering.trends().isEmpty()
                                     ? QDateTime::currentMSecsSinceEpoch()
                                     : p.metering.trends().samples().back().msecs;
            QString out;
            if (r.json()) {
                out += jsonRow(msecs, values) + QLatin1Char('\n');
            } else if (r.csv) {
                const QStringList lines = csvLines(msecs, values);
                if (rows == 0)
                    out += lines.value(0) + QLatin1Char('\n');
                out += lines.value(1) + QLatin1Char('\n');
            } else {
                if (rows == 0)
                    out += textHeader() + QLatin1Char('\n');
                out += textRow(msecs, p.state) + QLatin1Char('\n');
            }
            s.prompts().clearProgressLine();
            if (!emitRows(out.toUtf8())) {
                s.outcome().fail(
                    ExitOutput, !r.output.isEmpty()
                                    ? QStringLiteral("%1: %2").arg(
                                          QDir::toNativeSeparators(r.output), rowFile.errorString())
                                    : QStringLiteral("standard output could not be "
                                                     "written"));
                stop();
                return;
            }
            // Every row counts, with or without --count: the header goes before the first only.
            ++rows;
            if (r.count > 0 && rows >= r.count)
                stop();
        });
    // The poll only gives up on a silent unit; one that answers every record with an error would
    // keep it going for ever with nothing to print.
    const QMetaObject::Connection watcher =
        QObject::connect(&p.metering, &MeteringPoll::displayChanged, &interrupt, [&] {
            if (p.state.PollCount == lastPoll)
                return; // the display switched on or off: no poll
            lastPoll = p.state.PollCount;
            pollsWithoutRecord = recordThisPoll ? 0 : pollsWithoutRecord + 1;
            recordThisPoll = false;
            if (pollsWithoutRecord >= MeteringPoll::kMaxNoData && !refused) {
                refused = true;
                stop();
            }
        });

    // A silent unit keeps the poll waiting out its designed time-outs, record after record: one
    // line says so at the start of each silent spell, and an answer of any kind ends the spell.
    bool toldSilent = false;
    const QMetaObject::Connection silence = QObject::connect(
        &p.link, &CommandLink::exchangeEnded, &interrupt,
        [&](const QString&, ExchangeStatus status) {
            if (status == ExchangeStatus::LinkClosed)
                return;
            if (status != ExchangeStatus::NoAnswer) {
                toldSilent = false;
                return;
            }
            if (std::exchange(toldSilent, true))
                return;
            s.prompts().clearProgressLine();
            QTextStream err(stderr);
            err << QStringLiteral("No answer from the ZVR-100; still trying (record %1)...")
                       .arg(p.state.PollCount)
                << '\n';
            err.flush();
        });

    // Metering > Enable Metering: the poll runs until it is told to stop or the link ends.
    p.state.MeteringActive = true;
    p.metering.ToggleMetering();
    p.link.RunActivity();
    QObject::disconnect(printer);
    QObject::disconnect(watcher);
    QObject::disconnect(silence);

    if (!p.linkState.isCommOpen())
        s.outcome().fail(ExitLinkFailure, QStringLiteral("metering stopped: the link was lost"));
    else if (refused)
        s.outcome().fail(ExitRefused,
                         QStringLiteral("the unit answered %1 metering requests in a row without "
                                        "a record")
                             .arg(MeteringPoll::kMaxNoData));
    else if (!interrupt.interrupted() && s.outcome().ok() && r.count > 0 && rows < r.count)
        s.outcome().fail(
            ExitLinkFailure,
            QStringLiteral("metering stopped after %1 of %2 records").arg(rows).arg(r.count));
}

} // namespace zvr::cli
