#include "sim/unit_model.h"

#include "sim/unit_data.h"

#include <QRegularExpression>

#include <cmath>

namespace zvr::sim {

namespace {

using unit_data::kCalibrationGroup;
using unit_data::kFirstGroup;
using unit_data::kGroupCount;
constexpr int kLastStoredGroup = unit_data::kLastUserGroup;
constexpr int kSetGroup = 3;
constexpr int kBandLow = 3;  // set 3: lower set-point limit, tenths of a volt
constexpr int kBandHigh = 4; // set 4: upper set-point limit
constexpr int kCnfGroup = 1;
constexpr int kSensingVoltage = 11; // cnf 11
constexpr int kRegGroup = 6;
constexpr int kBandPercent = 12;    // reg 12, hundredths of a percent
constexpr int kStyleParam = 10;     // cnf 10: sensing current in amps
constexpr int kStabilityRange = 11; // reg 11: 100 x stability range (21: the user's own gains)
constexpr int kLimGroup = 5;
constexpr int kVpfGroup = 8;
constexpr int kGainSetCount = 20;

// A healthy unit's calibration: every value well inside its limits.
constexpr qint32 kCalibration[20] = {50, 619, 621, 615, 618, 714, 302, 225, 1316, 0,
                                     3,  -2,  5,   0,   -4,  1,   2,   -1,  0,    4};

const QStringList kHelp = {"READ group n=", "EDIT group n=value",
                           "SAVE ALL",      "DEFAULT ALL",
                           "STATUS",        "GF-VER",
                           "VER",           "ACCESS",
                           "EXIT",          "PCMT",
                           "PCET",          "HELP"};

// The built-in gain sets: each gain rises linearly with the set number, from a slow, well-damped
// loop at set 1 to a fast one at set 20 (values x 100, as the unit holds them).
struct GainRow {
    int group;
    int param;
    qint32 base;
    qint32 step;
};
constexpr GainRow kGainRows[] = {
    {kRegGroup, 4, 1500, 150},                          // KP
    {kRegGroup, 5, 3000, 300},                          // KI
    {kRegGroup, 6, 50, 10},                             // KD
    {kRegGroup, 7, 0, 2},                               // TD
    {kRegGroup, 8, 60, 5},                              // AVR loop gain
    {kRegGroup, 9, 60000, 2000}, {kVpfGroup, 6, 50, 5}, // VAR KI
    {kVpfGroup, 7, 120, 4},                             // VAR loop gain
    {kVpfGroup, 8, 60, 5},                              // PF KI
    {kVpfGroup, 9, 150, 5},                             // PF loop gain
    {kLimGroup, 5, 500, 40},                            // OEL KI
    {kLimGroup, 6, 800, 30},                            // OEL loop gain
};

bool validParam(int group, int param) {
    return param >= 1 && param <= UnitModel::paramCount(group);
}

} // namespace

UnitModel::UnitModel(int sensingCurrent) {
    sensingCurrent_ = sensingCurrent == 1 ? 1 : 5;
    for (int g = kFirstGroup; g <= kGroupCount; ++g)
        working_[g] = QList<qint32>(paramCount(g), 0);
    loadFactoryUserSettings();
    for (int p = 1; p <= paramCount(kCalibrationGroup); ++p)
        working_[kCalibrationGroup][p - 1] = kCalibration[p - 1];
    saved_ = working_;
    settlePlant();
}

int UnitModel::paramCount(int group) {
    return unit_data::paramCount(group);
}

qint32 UnitModel::factoryValue(int group, int param) const {
    if (!validParam(group, param))
        return 0;
    if (group == kCalibrationGroup)
        return kCalibration[param - 1];
    if (group == kCnfGroup && param == kStyleParam)
        return sensingCurrent_;
    if (group == kSetGroup && (param == kBandLow || param == kBandHigh)) {
        const double v = factoryValue(kCnfGroup, kSensingVoltage);
        const double band = std::llround(v * factoryValue(kRegGroup, kBandPercent) / 10000.0);
        return static_cast<qint32>(param == kBandLow ? v - band : v + band);
    }
    return unit_data::factoryValue(group, param);
}

void UnitModel::loadFactoryUserSettings() {
    for (int g = kFirstGroup; g <= kLastStoredGroup; ++g) {
        for (int p = 1; p <= paramCount(g); ++p)
            working_[g][p - 1] = factoryValue(g, p);
    }
}

std::optional<qint32> UnitModel::gainSetValue(int set, int group, int param) {
    if (set < 1 || set > kGainSetCount)
        return std::nullopt;
    for (const GainRow& row : kGainRows) {
        if (row.group == group && row.param == param)
            return row.base + row.step * set;
    }
    return std::nullopt;
}

void UnitModel::loadGainSet(int set) {
    for (const GainRow& row : kGainRows) {
        if (const std::optional<qint32> v = gainSetValue(set, row.group, row.param))
            working_[row.group][row.param - 1] = *v;
    }
}

bool UnitModel::withinLimits(int group, int param, qint64 v) {
    return unit_data::withinLimits(group, param, v);
}

qint32 UnitModel::value(int group, int param) const {
    return validParam(group, param) ? working_[group][param - 1] : 0;
}

qint32 UnitModel::savedValue(int group, int param) const {
    return validParam(group, param) ? saved_[group][param - 1] : 0;
}

void UnitModel::setValue(int group, int param, qint32 v) {
    if (!validParam(group, param))
        return;
    working_[group][param - 1] = v;
    // The set-point limits follow the sensing voltage and the band, as the unit computes them.
    if ((group == kCnfGroup && param == kSensingVoltage) ||
        (group == kRegGroup && param == kBandPercent)) {
        const double sensing = working_[kCnfGroup][kSensingVoltage - 1];
        const double band = std::llround(sensing * working_[kRegGroup][kBandPercent - 1] / 10000.0);
        working_[kSetGroup][kBandLow - 1] = static_cast<qint32>(sensing - band);
        working_[kSetGroup][kBandHigh - 1] = static_cast<qint32>(sensing + band);
    }
}

void UnitModel::setSensingCurrent(int amps) {
    sensingCurrent_ = amps == 1 ? 1 : 5;
}

QString UnitModel::versionField() const {
    const int revision = qBound(0, revision_, 99);
    return firmware_.left(10).leftJustified(10, QLatin1Char(' ')) + QLatin1Char('.') +
           QStringLiteral("%1").arg(revision, 2, 10, QLatin1Char('0'));
}

QByteArray UnitModel::execute(const QByteArray& line) {
    // Every reply opens with the command exactly as received.
    QByteArray reply = line;
    bool handled = false;
    const QByteArray readEdit = readEditCommand(line, handled);
    if (handled)
        return reply + readEdit + "\r\n>";

    QByteArray key = line.toUpper();
    key.replace(' ', QByteArray()).replace('\t', QByteArray());
    bool known = false;
    QStringList lines = tableCommand(key, known);
    if (!known)
        lines = QStringList{QStringLiteral("?")};
    reply += "\r\n";
    for (const QString& l : lines)
        reply += l.toLatin1() + "\r\n";
    return reply + '>';
}

// Read and Edit. Sets handled when the line is one of them; a malformed or refused one is not,
// and so falls through to the "?" of an unknown command. Returns what follows the echo on its
// first line (the value for a read).
QByteArray UnitModel::readEditCommand(const QByteArray& line, bool& handled) {
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*(read|edit)\s+([a-z]+)\s*(\d{1,6})\s*=\s*(\S*)\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(QString::fromLatin1(line));
    if (!m.hasMatch())
        return {};
    const int group = unit_data::groupFromCode(m.captured(2));
    const int param = m.captured(3).toInt();
    if (group == 0 || !validParam(group, param))
        return {};
    const QString value = m.captured(4);
    if (m.captured(1).compare(QLatin1String("read"), Qt::CaseInsensitive) == 0) {
        if (!value.isEmpty())
            return {};
        handled = true;
        return QByteArray::number(working_[group][param - 1]);
    }
    static const QRegularExpression number(QStringLiteral(R"(^[+-]?\d{1,10}$)"));
    if (!number.match(value).hasMatch())
        return {};
    const qint64 v = value.toLongLong();
    // The unit never refuses what it would hold itself after "DEFAULT ALL".
    if (!withinLimits(group, param, v) && v != factoryValue(group, param))
        return {};
    handled = true;
    if (group == kSetGroup && (param == kBandLow || param == kBandHigh))
        return {}; // derived from cnf 11 and reg 12; the unit accepts the edit and keeps its own
    setValue(group, param, static_cast<qint32>(v));
    // A built-in stability range brings its own gains; 21 keeps the user's.
    if (group == kRegGroup && param == kStabilityRange && v >= 100 && v <= 100 * kGainSetCount)
        loadGainSet(static_cast<int>(v / 100));
    operate(group, param, v);
    return {};
}

QStringList UnitModel::tableCommand(const QByteArray& key, bool& known) {
    known = true;
    if (key.isEmpty())
        return {};
    if (key == "STATUS") {
        // An alarm the unit raises shows in its status word as well as in its metering record.
        constexpr int kAlarmBits = 64 | 32 | 16 | 8 | 4;
        return {QString::number(status_ | (records_.alarmBits() & kAlarmBits))};
    }
    if (key == "GF-VER")
        return {QStringLiteral("ZVR-100 DIGITAL VOLTAGE REGULATOR"),
                QStringLiteral("STYLE ZVR-100-N%1").arg(sensingCurrent_),
                QStringLiteral("VER ") + versionField()};
    if (key == "VER")
        return {QStringLiteral("ZVR-100 VER ") + versionField()};
    if (key == "HELP")
        return kHelp;
    if (key == "ACCESS")
        return {QStringLiteral("FRONT RS-232 PORT"), QStringLiteral("ACCESS LEVEL GLOBAL")};
    if (key == "EXIT")
        return {QStringLiteral("EXIT")};
    if (key == "SAVEALL") {
        saved_ = working_;
        return {QStringLiteral("SAVE ALL")};
    }
    if (key == "DEFAULTALL") {
        loadFactoryUserSettings();
        return {};
    }
    // The stand-in loader's one command: a new version "installed", which brings the factory
    // user settings into working and non-volatile memory (calibration stays).
    if (key.startsWith("LOADER-INSTALL") && key.size() > 14) {
        firmware_ = QString::fromLatin1(key.mid(14)).left(10);
        loadFactoryUserSettings();
        for (int g = kFirstGroup; g <= kLastStoredGroup; ++g)
            saved_[g] = working_[g];
        return {QStringLiteral("INSTALLED VER ") + versionField()};
    }
    if (key == "PCMT")
        return metering_.isEmpty() ? records_.metering(plant_.readings(), recordScale())
                                   : metering_;
    if (key == "PCET")
        return step_.isEmpty() ? records_.step(plant_.readings(), recordScale()) : step_;
    known = false;
    return {};
}

} // namespace zvr::sim
