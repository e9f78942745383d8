/*
 * Turns the command line of zvr100-cli into a ParseResult: a help or version text, a usage error,
 * or a CliRequest to run. Parsing takes two passes of QCommandLineParser over the same argument
 * list. The first knows every option and only looks for the command word. The second is built from
 * that command's CommandInfo: --help, the unit options and the command's own options. Negative
 * numbers are hidden from both passes by NegativeNumbers and put back whenever a positional
 * argument or option value is read. After the argument count fits, each command's options are
 * checked and copied into the request, and the first failing check returns its usage error.
 */
#include "cli/cli_arguments.h"

#include "cli/cli_operations.h"
#include "common/version_text.h"

#include "settings/setting_groups.h"
#include "settings/settings_store.h"

#include <QCommandLineParser>
#include <QRegularExpression>

#include <cmath>
#include <map>

namespace zvr::cli {

namespace {

// The name that the help, the usage errors and the version line use, whatever path the program was
// started by.
const QString kProgram = QStringLiteral("zvr100-cli");

// Every option any command takes, by name. The first pass only finds the command, so it knows
// them all; the second pass gives each command its own.
const std::map<QString, QCommandLineOption>& allOptions() {
    // Built once, on the first call. Keys are internal names that match an option's long name,
    // except stepcsv, whose option is --csv. Lookups use at(), so a name missing here throws
    // rather than returning a default.
    static const std::map<QString, QCommandLineOption> options = {
        {QStringLiteral("port"),
         QCommandLineOption(QStringLiteral("port"),
                            QStringLiteral("Serial device the unit is on (e.g. /dev/ttyUSB0, "
                                           "COM7)."),
                            QStringLiteral("PATH"))},
        {QStringLiteral("simulator"),
         QCommandLineOption(QStringLiteral("simulator"),
                            QStringLiteral("Use the built-in simulated ZVR-100."))},
        {QStringLiteral("baud"),
         QCommandLineOption(QStringLiteral("baud"),
                            QStringLiteral("Baud rate: auto (try 4800, then 9600), 4800 or "
                                           "9600."),
                            QStringLiteral("RATE"), QStringLiteral("auto"))},
        {QStringLiteral("output"),
         QCommandLineOption({QStringLiteral("o"), QStringLiteral("output")},
                            QStringLiteral("Write to FILE instead of standard output."),
                            QStringLiteral("FILE"))},
        {QStringLiteral("calibration"),
         QCommandLineOption(QStringLiteral("calibration"),
                            QStringLiteral("A calibration file (..._calibration.txt): restore "
                                           "sends its values too; read writes the unit's "
                                           "calibration values to it."),
                            QStringLiteral("FILE"))},
        {QStringLiteral("yes"),
         QCommandLineOption({QStringLiteral("y"), QStringLiteral("yes")},
                            QStringLiteral("Answer yes to every question."))},
        {QStringLiteral("tdo"),
         QCommandLineOption(QStringLiteral("tdo"),
                            QStringLiteral("Generator open-circuit field time constant T'do, in "
                                           "seconds."),
                            QStringLiteral("SECONDS"))},
        {QStringLiteral("texc"),
         QCommandLineOption(QStringLiteral("texc"),
                            QStringLiteral("Exciter time constant Texc, in seconds (T'do/6 when "
                                           "left out or outside T'do/50..T'do/2)."),
                            QStringLiteral("SECONDS"))},
        {QStringLiteral("field"),
         QCommandLineOption(QStringLiteral("field"),
                            QStringLiteral("main or exciter (default: the unit's field type when "
                                           "a unit is given, else the program's default)."),
                            QStringLiteral("TYPE"))},
        {QStringLiteral("title"),
         QCommandLineOption(QStringLiteral("title"),
                            QStringLiteral("Title line of the user information."),
                            QStringLiteral("TEXT"))},
        {QStringLiteral("serial"),
         QCommandLineOption(QStringLiteral("serial"),
                            QStringLiteral("Serial number line of the user information."),
                            QStringLiteral("TEXT"))},
        {QStringLiteral("comments"),
         QCommandLineOption(QStringLiteral("comments"),
                            QStringLiteral("Comments line of the user information."),
                            QStringLiteral("TEXT"))},
        {QStringLiteral("count"),
         QCommandLineOption(QStringLiteral("count"),
                            QStringLiteral("Stop after N records (default: until Ctrl-C)."),
                            QStringLiteral("N"))},
        {QStringLiteral("csv"),
         QCommandLineOption(QStringLiteral("csv"),
                            QStringLiteral("CSV with the numbers and a header instead of the "
                                           "display texts."))},
        {QStringLiteral("format"),
         QCommandLineOption(QStringLiteral("format"),
                            QStringLiteral("Output format: text (default) or json (every "
                                           "setting with its code, name, unit, raw integer and "
                                           "value; meter: one JSON object per line)."),
                            QStringLiteral("FMT"))},
        // identify's --csv names the exported step; meter's --csv above is a switch.
        {QStringLiteral("stepcsv"),
         QCommandLineOption(QStringLiteral("csv"),
                            QStringLiteral("The step exported from the Analysis screen (CSV...)."),
                            QStringLiteral("FILE"))},
        {QStringLiteral("gains"),
         QCommandLineOption(QStringLiteral("gains"),
                            QStringLiteral("The AVR gains in force during the step, as the "
                                           "Control gains screen shows them: KP,KI,KD,Kg and "
                                           "optionally the derivative filter TD in seconds "
                                           "(default: the unit's, when a unit is given)."),
                            QStringLiteral("KP,KI,KD,Kg[,TD]"))},
        {QStringLiteral("tag"),
         QCommandLineOption(QStringLiteral("tag"),
                            QStringLiteral("The name the commissioning journal records the unit "
                                           "under (e.g. \"G1 AVR\")."),
                            QStringLiteral("TAG"))},
        {QStringLiteral("since"),
         QCommandLineOption(QStringLiteral("since"),
                            QStringLiteral("List the entries from DATE on (YYYY-MM-DD, local "
                                           "time)."),
                            QStringLiteral("DATE"))},
        {QStringLiteral("unit"),
         QCommandLineOption(QStringLiteral("unit"),
                            QStringLiteral("List only the entries of the unit tagged TAG."),
                            QStringLiteral("TAG"))},
        {QStringLiteral("help"), QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")},
                                                    QStringLiteral("Show this help."))},
        {QStringLiteral("version"),
         QCommandLineOption({QStringLiteral("v"), QStringLiteral("version")},
                            QStringLiteral("Show the program's version and the Qt version."))},
    };
    return options;
}

// A positional argument as the command help lists it.
struct Argument {
    QString name;
    QString description;
};

// Required makes ParseArguments demand --port or --simulator, Optional accepts either or neither,
// and None refuses both.
enum class UnitUse { Required, Optional, None };

// One command's table entry. setUpCommandParser builds the second-pass parser from its options and
// arguments, and ParseArguments checks the argument count and the unit options against it.
struct CommandInfo {
    QString name;
    QString summary;
    QList<Argument> arguments; // all required
    QStringList options;       // besides the unit options and --help
    UnitUse unit = UnitUse::Required;
    // For get, which takes 2 arguments, this accepts 2, 4, 6 and so on values, but never none.
    bool repeats = false; // the arguments may be given again, as a whole, any number of times
};

// Built once. This order is the order of the command list in the general help, and findCommand
// searches it by exact, case-sensitive name. Every name in an options list must be a key of
// allOptions, because setUpCommandParser looks each one up with at().
const QList<CommandInfo>& commands() {
    static const QList<CommandInfo> list = {
        {QStringLiteral("read"),
         QStringLiteral("Log on, read every setting of the unit and write them as a settings file "
                        "(.DS1), to standard output unless -o is given; with --calibration FILE "
                        "the calibration values too, in the upload backup's format."),
         {},
         {QStringLiteral("output"), QStringLiteral("calibration"), QStringLiteral("format")}},
        {QStringLiteral("write"),
         QStringLiteral("Load a settings file as File > Open does, show its differences from the "
                        "unit, then (after yes) send its eight blocks and commit with Save all."),
         {{QStringLiteral("FILE"), QStringLiteral("The settings file (.DS1).")}},
         {QStringLiteral("yes"), QStringLiteral("tag")}},
        {QStringLiteral("restore"),
         QStringLiteral("Send a backup's settings (with --calibration, its calibration values "
                        "too) as a firmware upload sends them back, save them with SAVE ALL, "
                        "then read every setting back and compare. Exit 0 only on a match."),
         {{QStringLiteral("FILE"), QStringLiteral("The backup's settings file (.DS1).")}},
         {QStringLiteral("calibration"), QStringLiteral("yes"), QStringLiteral("tag")}},
        {QStringLiteral("diff"),
         QStringLiteral("Show how a settings file differs from the unit's settings."),
         {{QStringLiteral("FILE"), QStringLiteral("The settings file (.DS1).")}},
         {QStringLiteral("format")}},
        {QStringLiteral("report"),
         QStringLiteral("Write the text print-out of the unit's settings, to standard output "
                        "unless -o is given."),
         {},
         {QStringLiteral("output"), QStringLiteral("title"), QStringLiteral("serial"),
          QStringLiteral("comments")}},
        {QStringLiteral("get"),
         QStringLiteral("Read settings from the unit (GROUP PARAM, as many pairs as wanted, one "
                        "logon) and print the values it reports, one per line. Nothing is "
                        "printed unless every read succeeds."),
         {{QStringLiteral("GROUP"),
           QStringLiteral("Group code: cnf, sys, set, cnt, lim, reg, prt or vpf.")},
          {QStringLiteral("PARAM"), QStringLiteral("Parameter number in the group.")}},
         {QStringLiteral("format")},
         UnitUse::Required,
         true},
        {QStringLiteral("set"),
         QStringLiteral("Write settings (the unit's integer, e.g. -1000; GROUP PARAM VALUE as "
                        "many times as wanted, one logon, in order) and print the value the unit "
                        "reports for each. The first refusal stops the rest. Not saved until "
                        "'save'."),
         {{QStringLiteral("GROUP"),
           QStringLiteral("Group code: cnf, sys, set, cnt, lim, reg, prt or vpf.")},
          {QStringLiteral("PARAM"), QStringLiteral("Parameter number in the group.")},
          {QStringLiteral("VALUE"), QStringLiteral("Value in the unit's scale (an integer).")}},
         {QStringLiteral("tag")},
         UnitUse::Required,
         true},
        {QStringLiteral("operate"),
         QStringLiteral("Operate the unit as the metering screen's buttons do, after a question "
                        "(--yes answers it): raise or lower the governing set-point by one step, "
                        "switch-mode between AVR and manual, var, pf or var-pf-off, matching-on "
                        "or matching-off. Prints what the unit reports afterwards."),
         {{QStringLiteral("ACTION"),
           QStringLiteral("raise, lower, switch-mode, var, pf, var-pf-off, matching-on or "
                          "matching-off.")}},
         {QStringLiteral("yes"), QStringLiteral("tag")}},
        {QStringLiteral("save"),
         QStringLiteral("Commit the unit's working settings to its non-volatile memory."),
         {},
         {QStringLiteral("tag")}},
        {QStringLiteral("meter"),
         QStringLiteral("Poll metering records and print one row per record with the display "
                        "texts (or CSV with the numbers), until --count records or Ctrl-C. The "
                        "first record after start only shows the spike filter's zeros and is "
                        "left out. With -o, rows go to FILE as they come."),
         {},
         {QStringLiteral("count"), QStringLiteral("csv"), QStringLiteral("output"),
          QStringLiteral("format")}},
        {QStringLiteral("pid"),
         QStringLiteral("Compute the PID gains KP, KI, KD and Kg from the time constants, as the "
                        "PID window does."),
         {},
         {QStringLiteral("tdo"), QStringLiteral("texc"), QStringLiteral("field")},
         UnitUse::Optional},
        {QStringLiteral("identify"),
         QStringLiteral("Fit the generator's T'do (and Texc for an exciter field) to a "
                        "voltage step exported from the Analysis screen, for the gains in force "
                        "during it, as the Identify button does. With a unit given, its field "
                        "type and AVR gains are read from it unless --field or --gains say "
                        "otherwise. Prints the values, their ranges and the fit's residual; "
                        "exit 1 when the step cannot be used, with the reason."),
         {},
         {QStringLiteral("stepcsv"), QStringLiteral("gains"), QStringLiteral("field")},
         UnitUse::Optional},
        {QStringLiteral("history"),
         QStringLiteral("List the commissioning journal: every change the program (window or "
                        "command line) asked of a unit, oldest first, with its time, the unit, "
                        "the setting, the value before and after, where it came from and how it "
                        "ended. An edit the unit took that no Save all of that unit followed is "
                        "marked 'not saved'. Damaged lines (a crash while writing) are skipped "
                        "and counted on standard error."),
         {},
         {QStringLiteral("since"), QStringLiteral("unit"), QStringLiteral("format")},
         UnitUse::None},
    };
    return list;
}

// What the help says of each command beyond its summary: a line for the command list, an
// example, and the options whose meaning differs between commands told for this one.
struct CommandDoc {
    // The line that follows the command's name in the general help's command list.
    QString brief;
    // Appended under "Example:" by commandHelp when it is not empty.
    QString example;
    // Keyed like allOptions; setUpCommandParser puts this text in place of the option's shared
    // description, for this command only.
    std::map<QString, QString> optionHelp;
};

// Keyed by command name and built once. Each command in commands() has an entry, so its brief
// fills the general help's command list.
const std::map<QString, CommandDoc>& commandDocs() {
    static const std::map<QString, CommandDoc> docs = {
        {QStringLiteral("read"),
         {QStringLiteral("Read every setting into a settings file (.DS1)."),
          QStringLiteral("zvr100-cli --port /dev/ttyUSB0 read -o unit.DS1"),
          {{QStringLiteral("calibration"),
            QStringLiteral("Also write the unit's calibration values to FILE "
                           "(..._calibration.txt).")},
           {QStringLiteral("format"),
            QStringLiteral("text (a settings file, the default) or json (every setting with "
                           "its code, name, unit, raw integer and value).")}}}},
        {QStringLiteral("write"),
         {QStringLiteral("Send a settings file to the unit and save it there."),
          QStringLiteral("zvr100-cli --port /dev/ttyUSB0 write --yes unit.DS1"),
          {}}},
        {QStringLiteral("restore"),
         {QStringLiteral("Send an upload backup back, save it, and compare."),
          QStringLiteral(
              "zvr100-cli --port /dev/ttyUSB0 restore b.DS1 --calibration b_calibration.txt"),
          {{QStringLiteral("calibration"),
            QStringLiteral("Send the calibration values of FILE (..._calibration.txt) too.")}}}},
        {QStringLiteral("diff"),
         {QStringLiteral("Show how a settings file differs from the unit."),
          QStringLiteral("zvr100-cli --port /dev/ttyUSB0 diff unit.DS1"),
          {{QStringLiteral("format"),
            QStringLiteral("text (the default) or json (each difference with the setting's "
                           "code, name, unit and both values).")}}}},
        {QStringLiteral("report"),
         {QStringLiteral("Write the text print-out of the unit's settings."),
          QStringLiteral("zvr100-cli --port /dev/ttyUSB0 report --title \"Unit 3\" -o unit.txt"),
          {}}},
        {QStringLiteral("get"),
         {QStringLiteral("Read settings: GROUP PARAM [GROUP PARAM ...]."),
          QStringLiteral("zvr100-cli --port /dev/ttyUSB0 get cnf 11 set 2"),
          {{QStringLiteral("format"),
            QStringLiteral("text (one value per line, the default) or json (each setting with "
                           "its code, name, unit, raw integer and value).")}}}},
        {QStringLiteral("set"),
         {QStringLiteral("Write settings: GROUP PARAM VALUE [...] (not saved)."),
          QStringLiteral("zvr100-cli --port /dev/ttyUSB0 set set 10 -250"),
          {}}},
        {QStringLiteral("operate"),
         {QStringLiteral("Raise, lower or switch modes as the metering screen does."),
          QStringLiteral("zvr100-cli --port /dev/ttyUSB0 operate raise --yes"),
          {}}},
        {QStringLiteral("save"),
         {QStringLiteral("Commit the working settings to non-volatile memory."),
          QStringLiteral("zvr100-cli --port /dev/ttyUSB0 save"),
          {}}},
        {QStringLiteral("meter"),
         {QStringLiteral("Poll metering records, one row per record."),
          QStringLiteral("zvr100-cli --simulator meter --count 10 --csv -o meter.csv"),
          {{QStringLiteral("format"),
            QStringLiteral("text (the display texts, the default), csv (the same as --csv) or "
                           "json (one JSON object per record and line).")},
           {QStringLiteral("output"), QStringLiteral("Write the rows to FILE as they come.")}}}},
        {QStringLiteral("pid"),
         {QStringLiteral("Compute PID gains from the time constants."),
          QStringLiteral("zvr100-cli pid --tdo 5 --field exciter"),
          {}}},
        {QStringLiteral("history"),
         {QStringLiteral("List the commissioning journal of changes made to units."),
          QStringLiteral("zvr100-cli history --since 2026-03-01 --unit \"G1 AVR\""),
          {{QStringLiteral("format"),
            QStringLiteral("text (one line per entry, the default) or json (every entry with "
                           "its fields and whether it is saved in the unit).")}}}},
        {QStringLiteral("identify"),
         {QStringLiteral("Fit T'do (and Texc) to an exported step."),
          QStringLiteral("zvr100-cli identify --csv step.csv --gains 80,20,10,1"),
          {}}},
    };
    return docs;
}

// A name with no entry gets a reference to a static empty CommandDoc, so callers need no null
// check and see an empty brief and example.
const CommandDoc& docOf(const QString& command) {
    static const CommandDoc none;
    const auto it = commandDocs().find(command);
    return it == commandDocs().end() ? none : it->second;
}

// Text broken into lines of at most width columns, each after indent.
QString wrapped(const QString& text, int width, const QString& indent = {}) {
    QString out;
    QString line;
    // Only spaces separate words, and runs of spaces collapse because empty parts are skipped. A
    // newline inside a word stays inside it.
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // A line is flushed before a word would push indent, line, space and word past width. A
        // word is never split, so one longer than width stands alone on an over-long line.
        // Example: width 10, no indent, "aaaa bbbb cc": "aaaa bbbb" is 9 columns, and adding " cc"
        // would make 12, so "cc" starts the next line.
        if (!line.isEmpty() && indent.size() + line.size() + 1 + word.size() > width) {
            out += indent + line + QLatin1Char('\n');
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    // Empty or all-space text gives an empty string, with no newline.
    if (!line.isEmpty())
        out += indent + line + QLatin1Char('\n');
    return out;
}

// Column limit for every help text this code wraps itself.
constexpr int kHelpWidth = 80;

// Returns a pointer into the static list, so it stays valid for the program's life; an unknown
// name gives nullptr.
const CommandInfo* findCommand(const QString& name) {
    for (const CommandInfo& c : commands()) {
        if (c.name == name)
            return &c;
    }
    return nullptr;
}

// Every command's parser declares these, so they parse anywhere on the line. ParseArguments
// refuses port and simulator itself where a command takes no unit.
const QStringList kUnitOptions = {QStringLiteral("port"), QStringLiteral("simulator"),
                                  QStringLiteral("baud")};

// QCommandLineParser takes "-1000" for options -1, -0, -0, -0. A negative number is always a
// value here, so it is swapped for a token no option can start with and swapped back after.
class NegativeNumbers {
public:
    // Each argument that starts with "-" and then a digit, or "-." and then a digit, becomes
    // "\x01" followed by its index in saved_. For "set set 10 -250", "-250" is the first one
    // saved, so it becomes "\x01" followed by "0". "--port" does not match, since its second
    // character is a dash.
    QStringList protect(const QStringList& args) {
        static const QRegularExpression negative(QStringLiteral("^-\\.?[0-9]"));
        QStringList out;
        for (const QString& a : args) {
            if (negative.match(a).hasMatch()) {
                out << QStringLiteral("\x01%1").arg(saved_.size());
                saved_ << a;
            } else {
                out << a;
            }
        }
        return out;
    }
    // A token that starts with \x01 but whose number is not an index in saved_ comes back
    // unchanged, as does any other text.
    QString restore(const QString& a) const {
        if (a.startsWith(QLatin1Char('\x01'))) {
            bool ok = false;
            const int i = a.mid(1).toInt(&ok);
            if (ok && i >= 0 && i < saved_.size())
                return saved_[i];
        }
        return a;
    }
    QStringList restore(const QStringList& args) const {
        QStringList out;
        for (const QString& a : args)
            out << restore(a);
        return out;
    }

private:
    // The hidden arguments in the order protect met them; a token's number indexes this list.
    QStringList saved_;
};

// Written by hand, because no single parser holds every command. It has the usage line, the
// description, the unit options with --help and --version, one line per command with its brief,
// the exit codes and an example.
QString generalHelp() {
    QString text =
        QStringLiteral("Usage: %1 (--port PATH | --simulator) [--baud RATE] COMMAND [ARGS...]\n")
            .arg(kProgram);
    text += wrapped(QStringLiteral("Scripted commissioning of the ZVR-100 over RS-232. The "
                                   "application password is taken from the environment "
                                   "variable ZVR100_PASSWORD, or asked on the terminal."),
                    kHelpWidth);
    text += QStringLiteral("\nOptions:\n");
    for (const QString& name :
         kUnitOptions + QStringList{QStringLiteral("help"), QStringLiteral("version")}) {
        const QCommandLineOption& o = allOptions().at(name);
        QString names;
        // One-letter names get one dash and longer ones two, so the names h and help give "-h,
        // --help".
        for (const QString& n : o.names())
            names += (names.isEmpty() ? QString() : QStringLiteral(", ")) +
                     (n.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + n;
        if (!o.valueName().isEmpty())
            names += QLatin1Char(' ') + o.valueName();
        // Descriptions start at column 20: two spaces, the names padded to 16 columns, then two
        // more spaces. wrapped indents every line, so the first line's indent is cut off and the
        // padded names take its place. Names longer than 16 columns push that first line further
        // right.
        const QString indent(2 + 16 + 2, QLatin1Char(' '));
        const QString lines = wrapped(o.description(), kHelpWidth, indent);
        text += QStringLiteral("  %1  ").arg(names, -16) + lines.mid(indent.size());
    }
    text += QStringLiteral("\nCommands:\n");
    for (const CommandInfo& c : commands())
        text += QStringLiteral("  %1  %2\n").arg(c.name, -8).arg(docOf(c.name).brief);
    text += QStringLiteral("\n'%1 COMMAND --help' tells more about a command.\n\n"
                           "Exit codes:\n"
                           "  0  done (diff: no differences)\n"
                           "  1  refused: by the unit, by a wrong application password or by\n"
                           "     answering no; a value failed; restore found values that\n"
                           "     differ; diff found differences\n"
                           "  2  usage error, or an input file that cannot be used\n"
                           "  3  link failure: no answer, port missing or busy, link lost\n"
                           "  4  the output (-o FILE or standard output) could not be written\n"
                           "\nExample:\n"
                           "  ZVR100_PASSWORD=zvr %1 --port /dev/ttyUSB0 get cnf 11\n")
                .arg(kProgram);
    return text;
}

// Declares, in order, --help, the three unit options, the command's own options and its positional
// arguments. ParseAsLongOptions makes "-port" mean --port. The command word itself is not
// declared, so the parser returns it as the first positional argument, and ParseArguments drops
// it.
void setUpCommandParser(QCommandLineParser& parser, const CommandInfo& c) {
    parser.setApplicationDescription(c.summary);
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption(allOptions().at(QStringLiteral("help")));
    for (const QString& name : kUnitOptions)
        parser.addOption(allOptions().at(name));
    const CommandDoc& doc = docOf(c.name);
    for (const QString& name : c.options) {
        // A copy, so setting the description leaves the shared table's option as it is.
        QCommandLineOption option = allOptions().at(name);
        if (const auto it = doc.optionHelp.find(name); it != doc.optionHelp.end())
            option.setDescription(it->second);
        parser.addOption(option);
    }
    // The command's own name is no argument to explain: commandHelp puts it in the usage line.
    for (const Argument& a : c.arguments)
        parser.addPositionalArgument(a.name, a.description);
}

// The parser names the program by the path it was started with; the help names it plainly,
// with the command.
QString commandHelp(const QCommandLineParser& parser, const CommandInfo& command) {
    QString text = parser.helpText();
    // The program's path sits between index 7, just after "Usage: ", and " [options]", and it is
    // replaced by "zvr100-cli COMMAND". If either marker is missing, the parser's own line is
    // kept.
    const qsizetype options = text.indexOf(QLatin1String(" [options]"));
    if (text.startsWith(QLatin1String("Usage: ")) && options > 0)
        text.replace(7, options - 7, kProgram + QLatin1Char(' ') + command.name);
    // The parser leaves the description on one line: wrapped like the rest.
    const qsizetype described = text.indexOf(command.summary);
    if (described >= 0)
        text.replace(described, command.summary.size() + 1, wrapped(command.summary, kHelpWidth));
    const QString example = docOf(command.name).example;
    if (!example.isEmpty())
        text += QStringLiteral("\nExample:\n  ") + example + QLatin1Char('\n');
    return text;
}

// An Error result whose text is the reason; the request stays default-built.
ParseResult usageError(const QString& reason) {
    ParseResult r;
    r.kind = ParseResult::Error;
    r.text = reason;
    return r;
}

// Surrounding spaces are allowed. Text that is not a whole number, or is out of int range, gives
// nullopt.
std::optional<int> toInt(const QString& text) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

// A time in seconds, written with a decimal point whatever the locale (scripts must not depend
// on it).
std::optional<double> toSeconds(const QString& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

// GROUP and PARAM of get and set.
std::optional<QString> parseSetting(const QStringList& args, CliRequest& r) {
    const int group = groupFromCode(args.value(0));
    if (group < kFirstGroup || group > kLastStoredGroup)
        return QStringLiteral("unknown group '%1' (use cnf, sys, set, cnt, lim, reg, prt or vpf)")
            .arg(args.value(0));
    const std::optional<int> param = toInt(args.value(1));
    if (!param || !SettingsStore::contains(group, *param))
        return QStringLiteral("group %1 has parameters 1 to %2, not '%3'")
            .arg(groupCodes().value(group))
            .arg(SettingsStore::size(group))
            .arg(args.value(1));
    r.group = group;
    r.param = *param;
    if (args.size() > 2) {
        bool ok = false;
        // A negative value such as -250 arrives here already restored from its NegativeNumbers
        // token; otherwise the parser would have taken it for options.
        const qint32 value = args[2].trimmed().toInt(&ok);
        if (!ok)
            return QStringLiteral("the value must be a whole number in the unit's scale, not "
                                  "'%1'")
                .arg(args[2]);
        r.value = value;
    }
    return std::nullopt;
}

} // namespace

// True when the request names a unit, either by --simulator or by a non-empty port. identify uses
// it to decide whether the gains may be read from the unit instead of given.
bool CliRequest::needsUnit() const {
    return simulator || !port.isEmpty();
}

ParseResult ParseArguments(const QStringList& rawArgs) {
    NegativeNumbers negatives;
    // Hidden once, before both passes; every positional argument and option value read later goes
    // through negatives.restore.
    const QStringList args = negatives.protect(rawArgs);

    // First pass: find the command; everything from it on is left for the second.
    QCommandLineParser finder;
    finder.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Everything after the first positional argument, the command word, stays positional. So for
    // "identify --csv step.csv", the finder does not take --csv as meter's switch. Options before
    // the command word must be known to the finder.
    finder.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    for (const auto& [name, option] : allOptions()) {
        // One "--csv" is enough to find the command (the parser refuses a second of that name).
        if (name != QLatin1String("stepcsv"))
            finder.addOption(option);
    }
    // An unknown option before the command word, or an option missing its value, fails here with
    // Qt's error text.
    if (!finder.parse(args))
        return usageError(finder.errorText());
    const QStringList positional = negatives.restore(finder.positionalArguments());
    ParseResult help;
    help.kind = ParseResult::Help;
    // A --version placed before the command word wins over any command; after the command word it
    // is only a positional argument to the finder.
    if (finder.isSet(QStringLiteral("version"))) {
        help.text = VersionLine(kProgram) + QLatin1Char('\n');
        return help;
    }
    // With no command word, --help gives the general help, and anything else is an error.
    if (positional.isEmpty()) {
        if (finder.isSet(QStringLiteral("help"))) {
            help.text = generalHelp();
            return help;
        }
        return usageError(QStringLiteral("no command given (try --help)"));
    }

    QString name = positional[0];
    bool helpCommand = false;
    // "help COMMAND" gives that command's help without parsing its options, and words after it are
    // ignored; "help" alone gives the general help.
    if (name == QLatin1String("help")) {
        if (positional.size() < 2) {
            help.text = generalHelp();
            return help;
        }
        name = positional[1];
        helpCommand = true;
    }
    const CommandInfo* command = findCommand(name);
    if (command == nullptr)
        return usageError(QStringLiteral("unknown command '%1' (try --help)").arg(name));

    QCommandLineParser parser;
    setUpCommandParser(parser, *command);
    // The help comes from the parser's declarations alone, so nothing is parsed for "help
    // COMMAND".
    if (helpCommand) {
        help.text = commandHelp(parser, *command);
        return help;
    }
    // The second pass parses the whole list again, options before the command word included, so
    // "--port P read" and "read --port P" both set the port. An option the command does not
    // declare is an error here.
    if (!parser.parse(args))
        return usageError(QStringLiteral("%1: %2").arg(command->name, parser.errorText()));
    if (parser.isSet(QStringLiteral("help"))) {
        help.text = commandHelp(parser, *command);
        return help;
    }

    // mid(1) drops the command word, which is the first positional argument.
    const QStringList values = negatives.restore(parser.positionalArguments()).mid(1);
    const qsizetype wanted = command->arguments.size();
    // For get (2 arguments, repeats), "get cnf 11 set 2" gives 4 values; 4 % 2 == 0, so it fits,
    // while 3 values or none do not. A command without repeats needs exactly its count, which is
    // none for read.
    const bool countFits = command->repeats
                               ? !values.isEmpty() && wanted > 0 && values.size() % wanted == 0
                               : values.size() == wanted;
    if (!countFits) {
        QStringList names;
        for (const Argument& a : command->arguments)
            names << a.name;
        // For example: "set takes GROUP PARAM VALUE [...] (see 'zvr100-cli set --help')".
        return usageError(
            QStringLiteral("%1 takes %2 (see '%3 %1 --help')")
                .arg(command->name,
                     wanted == 0 ? QStringLiteral("no arguments")
                                 : names.join(QLatin1Char(' ')) +
                                       (command->repeats ? QStringLiteral(" [...]") : QString()),
                     kProgram));
    }

    ParseResult result;
    result.kind = ParseResult::Run;
    CliRequest& r = result.request;
    r.command = command->name;
    // Every option value passes through restore. So "--tdo -5" reaches the range check as "-5" and
    // is refused there, instead of by the parser.
    const auto value = [&](const QString& option) {
        return negatives.restore(parser.value(option));
    };

    {
        // Checked for every command: both unit options together, a unit option given to a command
        // that takes none, no unit option for a command that needs one, and an empty --port are
        // all errors.
        r.simulator = parser.isSet(QStringLiteral("simulator"));
        r.port = value(QStringLiteral("port"));
        const bool portSet = parser.isSet(QStringLiteral("port"));
        if (r.simulator && portSet)
            return usageError(QStringLiteral("give --port PATH or --simulator, not both"));
        if ((r.simulator || portSet) && command->unit == UnitUse::None)
            return usageError(QStringLiteral("%1 reads the journal and takes no unit (no --port "
                                             "or --simulator)")
                                  .arg(command->name));
        if (!r.simulator && !portSet && command->unit == UnitUse::Required)
            return usageError(QStringLiteral("%1 needs the unit: give --port PATH or --simulator")
                                  .arg(command->name));
        if (portSet && r.port.isEmpty())
            return usageError(QStringLiteral("--port needs a device path"));
        // The option table defaults to "auto". The value is lower-cased first, so "AUTO" passes
        // and is stored as "auto".
        r.baud = value(QStringLiteral("baud")).toLower();
        if (r.baud != QLatin1String("auto") && r.baud != QLatin1String("4800") &&
            r.baud != QLatin1String("9600"))
            return usageError(
                QStringLiteral("--baud takes auto, 4800 or 9600, not '%1'").arg(r.baud));
    }
    // The second parser refuses any option a command does not declare, so these fields are only
    // filled for commands that take the option.
    if (command->options.contains(QStringLiteral("yes")))
        r.yes = parser.isSet(QStringLiteral("yes"));
    if (command->options.contains(QStringLiteral("tag"))) {
        // simplified() trims the tag and collapses inner whitespace, so "  G1   AVR " becomes "G1
        // AVR", and a tag of spaces alone is refused.
        r.tag = value(QStringLiteral("tag")).simplified();
        if (parser.isSet(QStringLiteral("tag")) && r.tag.isEmpty())
            return usageError(QStringLiteral("--tag needs a name for the unit"));
    }
    // history's --unit fills the same tag field that --tag fills for other commands. --since must
    // be exactly YYYY-MM-DD, with the month and day in two digits.
    if (r.command == QLatin1String("history")) {
        r.tag = value(QStringLiteral("unit")).simplified();
        if (parser.isSet(QStringLiteral("unit")) && r.tag.isEmpty())
            return usageError(QStringLiteral("--unit needs the unit's tag"));
        if (parser.isSet(QStringLiteral("since"))) {
            const QString since = value(QStringLiteral("since")).trimmed();
            r.since = QDate::fromString(since, Qt::ISODate);
            if (!r.since.isValid())
                return usageError(
                    QStringLiteral("--since takes a date as YYYY-MM-DD, not '%1'").arg(since));
        }
    }
    if (command->options.contains(QStringLiteral("output"))) {
        r.output = value(QStringLiteral("output"));
        if (parser.isSet(QStringLiteral("output")) && r.output.isEmpty())
            return usageError(QStringLiteral("-o needs a file name"));
    }
    // Only report declares title, so only report fills the user information; any of the three
    // lines not given reads as empty.
    if (command->options.contains(QStringLiteral("title"))) {
        r.userInfo = {value(QStringLiteral("title")), value(QStringLiteral("serial")),
                      value(QStringLiteral("comments"))};
    }
    // For these three commands, the single positional argument is the file.
    if (r.command == QLatin1String("write") || r.command == QLatin1String("diff") ||
        r.command == QLatin1String("restore"))
        r.file = values.value(0);
    if (r.command == QLatin1String("operate")) {
        const QStringList actions = OperateActionNames();
        // The action is lower-cased before it is matched, so "RAISE" is accepted and stored as
        // "raise".
        r.action = values.value(0).toLower();
        if (!actions.contains(r.action))
            return usageError(QStringLiteral("operate takes %1, not '%2'")
                                  .arg(actions.join(QStringLiteral(", ")), values.value(0)));
    }
    if (command->options.contains(QStringLiteral("calibration"))) {
        r.calibration = value(QStringLiteral("calibration"));
        if (parser.isSet(QStringLiteral("calibration")) && r.calibration.isEmpty())
            return usageError(QStringLiteral("--calibration needs a file name"));
    }

    // --format is checked only when given. meter also accepts csv, and the value is stored
    // lower-cased.
    if (command->options.contains(QStringLiteral("format")) &&
        parser.isSet(QStringLiteral("format"))) {
        r.format = value(QStringLiteral("format")).toLower();
        const QStringList formats =
            r.command == QLatin1String("meter")
                ? QStringList{QStringLiteral("text"), QStringLiteral("csv"), QStringLiteral("json")}
                : QStringList{QStringLiteral("text"), QStringLiteral("json")};
        if (!formats.contains(r.format))
            return usageError(QStringLiteral("%1: --format takes %2, not '%3'")
                                  .arg(r.command, formats.join(QStringLiteral(", ")),
                                       value(QStringLiteral("format"))));
    }
    if (r.command == QLatin1String("meter")) {
        // meter's --csv is a switch, and "--format csv" sets the same flag; --csv beside a JSON
        // format is refused.
        r.csv = parser.isSet(QStringLiteral("csv")) || r.format == QLatin1String("csv");
        if (parser.isSet(QStringLiteral("csv")) && r.json())
            return usageError(QStringLiteral("meter: give --csv or --format json, not both"));
        // Only whole numbers from 1 up are taken, so "0", "-3" and "ten" are refused.
        if (parser.isSet(QStringLiteral("count"))) {
            const std::optional<int> count = toInt(value(QStringLiteral("count")));
            if (!count || *count < 1)
                return usageError(QStringLiteral("--count takes a number of records above 0, "
                                                 "not '%1'")
                                      .arg(value(QStringLiteral("count"))));
            r.count = *count;
        }
    }
    // --tdo is required and must be above 0. --texc, when given, is only checked to be a finite
    // number here.
    if (r.command == QLatin1String("pid")) {
        if (!parser.isSet(QStringLiteral("tdo")))
            return usageError(QStringLiteral("pid needs --tdo SECONDS"));
        const std::optional<double> tdo = toSeconds(value(QStringLiteral("tdo")));
        if (!tdo || *tdo <= 0)
            return usageError(QStringLiteral("--tdo takes a time in seconds above 0, not '%1'")
                                  .arg(value(QStringLiteral("tdo"))));
        r.tdo = *tdo;
        if (parser.isSet(QStringLiteral("texc"))) {
            r.texc = toSeconds(value(QStringLiteral("texc")));
            if (!r.texc)
                return usageError(QStringLiteral("--texc takes a time in seconds, not '%1'")
                                      .arg(value(QStringLiteral("texc"))));
        }
        // An empty field means it was not given; otherwise it must be main or exciter, in any
        // case.
        r.field = value(QStringLiteral("field")).toLower();
        if (!r.field.isEmpty() && r.field != QLatin1String("main") &&
            r.field != QLatin1String("exciter"))
            return usageError(
                QStringLiteral("--field takes main or exciter, not '%1'").arg(r.field));
    }
    if (r.command == QLatin1String("identify")) {
        // identify declares the stepcsv entry, whose option is --csv, so this reads the step
        // file's name.
        r.file = value(QStringLiteral("csv")); // the "stepcsv" option
        if (r.file.isEmpty())
            return usageError(QStringLiteral("identify needs --csv STEP.csv"));
        // "80,20,10,1" splits into four parts, and "80,20,10,1,0.05" into five with TD. Each part
        // must be a finite number of 0 or more with a decimal point. When --gains is not given,
        // the empty value's single part is skipped, and r.gains ends empty.
        const QStringList parts = value(QStringLiteral("gains")).split(QLatin1Char(','));
        const bool gainsSet = parser.isSet(QStringLiteral("gains"));
        // With the unit at hand its own gains are read; without it they must be given.
        if (!gainsSet && !r.needsUnit())
            return usageError(QStringLiteral("identify needs --gains KP,KI,KD,Kg[,TD], or the "
                                             "unit (--port PATH or --simulator) to read them "
                                             "from"));
        if (gainsSet && (parts.size() < 4 || parts.size() > 5))
            return usageError(QStringLiteral("identify needs --gains KP,KI,KD,Kg[,TD]"));
        r.gains.clear();
        for (const QString& part : gainsSet ? parts : QStringList()) {
            const std::optional<double> v = toSeconds(part);
            if (!v || *v < 0)
                return usageError(
                    QStringLiteral("--gains takes numbers of 0 or more, not '%1'").arg(part));
            r.gains.append(*v);
        }
        r.field = value(QStringLiteral("field")).toLower();
        if (!r.field.isEmpty() && r.field != QLatin1String("main") &&
            r.field != QLatin1String("exciter"))
            return usageError(
                QStringLiteral("--field takes main or exciter, not '%1'").arg(r.field));
    }
    if (r.command == QLatin1String("get") || r.command == QLatin1String("set")) {
        // Values are walked in steps of wanted, 2 for get and 3 for set. Each step's group, param
        // and value go through r's own fields and are appended in order, so "set set 10 -250 cnf
        // 11 3" gives two settings. The first bad group, parameter or value returns its error, and
        // no request is returned.
        for (qsizetype at = 0; at < values.size(); at += wanted) {
            if (const std::optional<QString> problem = parseSetting(values.mid(at, wanted), r))
                return usageError(*problem);
            r.settings.append({r.group, r.param, r.value});
        }
    }
    return result;
}

} // namespace zvr::cli
