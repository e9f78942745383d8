#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace zvr::cli {

// Everything one run of the command line was asked to do, checked for form (not against the
// unit).
struct CliRequest {
    QString command;

    // Where the unit is.
    QString port;           // --port PATH
    bool simulator = false; // --simulator
    QString baud = QStringLiteral("auto");

    bool yes = false; // --yes
    // --tag: the name the journal records the unit under ("G1 AVR"); history --unit: the one
    // whose entries are listed.
    QString tag;
    // history --since: the first day listed (local time).
    QDate since;
    QString file;        // the FILE.DS1 of write and diff, identify's step CSV
    QString output;      // -o FILE (empty: standard output)
    QString calibration; // restore --calibration FILE
    // report: title, serial number and comments of the user information.
    std::array<QString, 3> userInfo;

    // get / set: every GROUP PARAM [VALUE] given, in order; group, param and value hold the last
    struct Setting {
        int group = 0;
        int param = 0;
        qint32 value = 0;
    };
    QList<Setting> settings;
    int group = 0;
    int param = 0;
    qint32 value = 0;

    // operate: raise, lower, switch-mode, var, pf, var-pf-off, matching-on, matching-off
    QString action;

    // meter
    int count = 0; // 0: until interrupted
    bool csv = false;
    // --format: "text" (the default), "csv" (meter only) or "json" (get, read, diff, meter,
    // history).
    QString format = QStringLiteral("text");
    bool json() const { return format == QLatin1String("json"); }

    // pid
    double tdo = 0.0;
    std::optional<double> texc;
    QString field; // "main", "exciter" or empty (the unit's field type)

    // identify: file holds the step's CSV; KP, KI, KD, Kg and optionally TD
    QList<double> gains;

    bool needsUnit() const;
};

struct ParseResult {
    enum Kind { Run, Help, Error };
    Kind kind = Error;
    QString text; // the help text, or the reason of a usage error
    CliRequest request;
};

// args[0] is the program's name. A negative number is always a plain argument.
ParseResult ParseArguments(const QStringList& args);

} // namespace zvr::cli
