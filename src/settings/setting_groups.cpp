#include "settings/setting_groups.h"

#include <QtGlobal>

namespace zvr {

namespace {

QList<int> range(int from, int to) {
    QList<int> out;
    for (int p = from; p <= to; ++p)
        out.append(p);
    return out;
}

const std::array<SettingGroupInfo, kGroupCount>& table() {
    static const std::array<SettingGroupInfo, kGroupCount> groups = {{
        {1, "cnf", "CNF", 18, 19, QList<int>{2, 5, 6, 7} + range(10, 17),
         // 1   2  3  4  5  6  7  8  9  10  11    12   13   14   15  16   17   18
         {0, 0, 0, 0, 0, 1, 1, 0, 0, 5, 1200, 100, 100, 100, 10, 100, 100, 0}},
        {2, "sys", "SYS", 18, 18, range(2, 18),
         // 1  2  3  4  5  6  7  8  9 10 11 12 13 14 15 16 17 18
         {0, 0, 1, 1, 2, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {3, "set", "SET", 17, 17, range(2, 17),
         // set 3 and 4 are whole volts in the store; they are recomputed at start.
         // 1  2     3    4    5  6    7  8      9   10   11     12    13 14    15    16   17
         {0, 1200, 102, 138, 1, 500, 0, 10000, 10, 500, -1000, 1000, 1, 1000, -600, 600, 10}},
        {4, "cnt", "CNT", 11, 12, range(2, 11),
         // 1  2     3     4     5    6     7      8    9    10   11
         {0, 4000, 2000, 5700, 100, 1000, 10000, 100, 200, 500, 1000}},
        {5, "lim", "LIM", 8, 8, range(2, 8), {0, 1500, 1500, 0, 1000, 1000, 1000, 1000}},
        {6, "reg", "REG", 12, 12, range(2, 12),
         // 1  2      3    4     5     6    7  8    9       10     11    12
         {0, 11997, 100, 3000, 6000, 100, 0, 100, 135389, 10000, 2100, 1500}},
        {7, "prt", "PRT", 16, 19, range(2, 16),
         // 1  2  3  4  5  6   7  8  9  10 11 12   13   14 15 16
         {0, 1, 1, 0, 0, 10, 0, 0, 1, 1, 1, 120, 100, 0, 0, 100}},
        {8, "vpf", "VPF", 9, 9, range(2, 9), {0, 0, 100, 0, 20, 100, 100, 100, 100}},
        {9, "Calib", "CAL", 0, 20, {}, {}},
    }};
    return groups;
}

} // namespace

bool isValidGroup(int group) { return group >= kFirstGroup && group <= kGroupCount; }

const SettingGroupInfo& settingGroup(int group) {
    Q_ASSERT(isValidGroup(group));
    return table()[static_cast<size_t>(group - 1)];
}

int groupFromCode(const QString& code) {
    const QString c = code.trimmed();
    for (const auto& g : table()) {
        if (c.compare(QLatin1String(g.code), Qt::CaseInsensitive) == 0 ||
            c.compare(QLatin1String(g.uploadCode), Qt::CaseInsensitive) == 0)
            return g.number;
    }
    return 0;
}

const QStringList& groupCodes() {
    static const QStringList codes = [] {
        QStringList out{QString()};
        for (const auto& g : table())
            out.append(QString::fromLatin1(g.code));
        return out;
    }();
    return codes;
}

const QStringList& commandWords() {
    static const QStringList words{QStringLiteral("Read "),   QStringLiteral("Edit "),
                                   QStringLiteral("Save "),   QStringLiteral("Default"),
                                   QStringLiteral("Meter"),   QStringLiteral("Login "),
                                   QStringLiteral("Exit"),    QStringLiteral("Passwd "),
                                   QStringLiteral("Access"),  QStringLiteral("Help")};
    return words;
}

} // namespace zvr
