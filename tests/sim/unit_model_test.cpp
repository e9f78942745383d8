// The unit's command interpreter and memory, without any line in between.

#include "sim/unit_model.h"

#include "test_registry.h"

#include <QTest>

using zvr::sim::UnitModel;

// Drives UnitModel::execute directly and checks exact reply texts, edit limits, gain-set loading,
// save and default behaviour, and the layout of the identification and record replies.
class UnitModelTest : public QObject {
    Q_OBJECT

private slots:
    void replies_data() {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QByteArray>("reply");
        // An accepted command's reply is compared verbatim; a refused one must be the echo, a "?"
        // line and the prompt.
        const auto row = [](const char* name, const char* command, const char* reply) {
            QTest::newRow(name) << QByteArray(command) << QByteArray(reply);
        };
        const auto refused = [](const char* name, const char* command) {
            QTest::newRow(name) << QByteArray(command) << QByteArray(command) + "\r\n?\r\n>";
        };
        row("read", "Read cnf 11=", "Read cnf 11=1200\r\n>");
        row("read, upper case", "READ CNF 11=", "READ CNF 11=1200\r\n>");
        // Blanks around "=" are kept in the echo, and the value is appended after them.
        row("read, blanks around =", "read cnf 11 = ", "read cnf 11 = 1200\r\n>");
        row("read, last parameter", "Read prt 19=", "Read prt 19=0\r\n>");
        row("read calibration", "READ CAL 9=", "READ CAL 9=1316\r\n>");
        row("read calibration, store code", "Read Calib 2=", "Read Calib 2=619\r\n>");
        // With the factory sensing value 1200 in cnf 11, the limits 1020 and 1380 are 85 % and 115
        // % of it.
        row("set 3 in tenths", "Read set 3=", "Read set 3=1020\r\n>");
        row("set 4 in tenths", "Read set 4=", "Read set 4=1380\r\n>");
        refused("read, unknown group", "Read xyz 1=");
        // cnf ends before parameter 20 and has no parameter 0, while prt 19 above is still
        // readable; a read must have nothing after "=".
        refused("read, parameter 0", "Read cnf 0=");
        refused("read, past the group", "Read cnf 20=");
        refused("read with a value", "Read cnf 11=5");

        row("edit", "Edit set 14=-1000", "Edit set 14=-1000\r\n>");
        row("edit, upload form", "EDIT CNF 10 =5", "EDIT CNF 10 =5\r\n>");
        row("edit, lowest", "Edit prt 12=105", "Edit prt 12=105\r\n>");
        row("edit calibration inside", "Edit cal 2=558", "Edit cal 2=558\r\n>");
        // The reg 9 pair brackets the boundary: 135389 is accepted and 135390 is refused.
        row("edit, unlisted parameter", "Edit cnt 2=-100000", "Edit cnt 2=-100000\r\n>");
        row("edit, own factory value", "Edit reg 9=135389", "Edit reg 9=135389\r\n>");
        // prt 12 accepts 105 as its lowest value, and 104 and 999 are both outside its range.
        refused("edit above the limit", "Edit prt 12=999");
        refused("edit below the limit", "Edit prt 12=104");
        refused("edit calibration outside", "Edit cal 2=557");
        refused("edit unlisted, too big", "Edit reg 9=135390");
        // A value must be a whole number with at most a sign directly in front and must fit in the
        // parameter; an empty value, letters, a blank after the sign, a fraction or 99999999999
        // are each refused.
        refused("edit, no value", "Edit set 14=");
        refused("edit, not a number", "Edit set 14=abc");
        refused("edit, blank after sign", "Edit set 14=- 5");
        refused("edit, fraction", "Edit set 14=5.5");
        refused("edit, huge", "Edit cnt 7=99999999999");

        row("status", "STATUS", "STATUS\r\n0\r\n>");
        row("status, any case", "Status", "Status\r\n0\r\n>");
        row("exit", "Exit", "Exit\r\nEXIT\r\n>");
        // An empty line has no echo text, only the CRLF and the prompt.
        row("empty line", "", "\r\n>");
        refused("unknown", "bogus");
        // The command word must match whole, so STATUSX is refused rather than taken as STATUS.
        refused("near miss", "STATUSX");
    }
    void replies() {
        QFETCH(QByteArray, command);
        QFETCH(QByteArray, reply);
        UnitModel unit;
        QCOMPARE(unit.execute(command), reply);
    }

    void refusedEditChangesNothing() {
        UnitModel unit;
        unit.execute("Edit prt 12=999");
        unit.execute("Edit cal 2=557");
        // Both refused edits leave the factory values 120 and 619 in place.
        QCOMPARE(unit.value(7, 12), 120);
        QCOMPARE(unit.value(9, 2), 619);
    }

    // A built-in stability range loads its own gains over whatever the user had; 21 keeps them.
    void stabilityRangeLoadsGainSet_data() {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<int>("set"); // 0: the gains stay
        QTest::newRow("set 1") << QByteArray("Edit reg 11=100") << 1;
        QTest::newRow("set 5") << QByteArray("Edit reg 11=500") << 5;
        QTest::newRow("set 20") << QByteArray("Edit reg 11=2000") << 20;
        // 550 loads set 5, the same as 500, and 2100 keeps the user's gains; 2200 is refused, so
        // nothing is loaded.
        QTest::newRow("between sets") << QByteArray("Edit reg 11=550") << 5;
        QTest::newRow("user gains") << QByteArray("Edit reg 11=2100") << 0;
        QTest::newRow("refused") << QByteArray("Edit reg 11=2200") << 0;
        QTest::newRow("read only") << QByteArray("Read reg 11=") << 0;
    }
    void stabilityRangeLoadsGainSet() {
        QFETCH(QByteArray, command);
        QFETCH(int, set);
        // The twelve parameters a gain set covers; each is preset to 7 so that a load shows up as
        // a change from it.
        const QList<QPair<int, int>> gains = {{6, 4}, {6, 5}, {6, 6}, {6, 7}, {6, 8}, {6, 9},
                                              {8, 6}, {8, 7}, {8, 8}, {8, 9}, {5, 5}, {5, 6}};
        UnitModel unit;
        for (const auto& [group, param] : gains)
            unit.setValue(group, param, 7);
        unit.execute(command);
        for (const auto& [group, param] : gains) {
            const std::optional<qint32> loaded = UnitModel::gainSetValue(set, group, param);
            // For the rows with set 0, gainSetValue must return nothing and every parameter must
            // still read 7.
            QCOMPARE(loaded.has_value(), set != 0);
            QCOMPARE(unit.value(group, param), loaded.value_or(7));
        }
        QCOMPARE(unit.value(6, 10), 10000); // FCR loop gain is not part of a set
    }

    // The unit must take its own gains back in an edit (settings file, PID aid).
    void gainSetsAreWithinEditLimits() {
        // Every one of the 20 built-in sets must supply all twelve parameters, each within the
        // edit limits.
        for (int set = 1; set <= 20; ++set) {
            for (const auto& [group, param] : {std::pair{6, 4},
                                               {6, 5},
                                               {6, 6},
                                               {6, 7},
                                               {6, 8},
                                               {6, 9},
                                               {8, 6},
                                               {8, 7},
                                               {8, 8},
                                               {8, 9},
                                               {5, 5},
                                               {5, 6}}) {
                const std::optional<qint32> v = UnitModel::gainSetValue(set, group, param);
                QVERIFY(v);
                QVERIFY2(
                    UnitModel::withinLimits(group, param, *v),
                    qPrintable(
                        QStringLiteral("set %1 group %2 param %3").arg(set).arg(group).arg(param)));
            }
        }
        // Set 21 has no table, and parameter 6 10 belongs to no set.
        QVERIFY(!UnitModel::gainSetValue(21, 6, 4));
        QVERIFY(!UnitModel::gainSetValue(5, 6, 10));
    }

    void saveAllCopiesWorkingToNonVolatile_data() {
        QTest::addColumn<QByteArray>("command");
        QTest::newRow("program") << QByteArray("Save all");
        QTest::newRow("upload") << QByteArray("SAVE ALL");
    }
    void saveAllCopiesWorkingToNonVolatile() {
        QFETCH(QByteArray, command);
        UnitModel unit;
        unit.execute("Edit set 14=-600");
        unit.execute("Edit cal 11=-7");
        QCOMPARE(unit.value(3, 14), -600);
        // An edit changes only working memory: the saved copy keeps its default of 1000 until Save
        // all.
        QCOMPARE(unit.savedValue(3, 14), 1000);
        // Both spellings are accepted, and the reply carries a "SAVE ALL" line between the echo
        // and the prompt.
        QCOMPARE(unit.execute(command), command + "\r\nSAVE ALL\r\n>");
        QCOMPARE(unit.savedValue(3, 14), -600);
        QCOMPARE(unit.savedValue(9, 11), -7);
    }

    void defaultsRestoreUserSettingsOnly_data() {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<int>("sensingCurrent");
        QTest::newRow("factory menu") << QByteArray("Defaultall") << 5;
        QTest::newRow("upload") << QByteArray("DEFAULT ALL") << 5;
        QTest::newRow("1 A unit") << QByteArray("DEFAULT ALL") << 1;
    }
    void defaultsRestoreUserSettingsOnly() {
        QFETCH(QByteArray, command);
        QFETCH(int, sensingCurrent);
        UnitModel unit(sensingCurrent);
        // Parameter 1 10 holds the sensing current passed to the constructor.
        QCOMPARE(unit.value(1, 10), sensingCurrent);
        for (const char* edit : {"Edit set 14=-600", "Edit vpf 9=5", "Edit cnf 10=3",
                                 "Edit cnf 11=2400", "Edit cal 2=650", "Save all"})
            unit.execute(edit);
        // The set-point limits follow the sensing voltage; an edit of them is taken and ignored.
        QCOMPARE(unit.value(3, 3), 2040);
        QCOMPARE(unit.execute("Edit set 3=102"), QByteArray("Edit set 3=102\r\n>"));
        QCOMPARE(unit.value(3, 3), 2040);

        // The default command's reply is just the echo and the prompt.
        QCOMPARE(unit.execute(command), command + "\r\n>");
        QCOMPARE(unit.value(3, 14), 1000);
        QCOMPARE(unit.value(8, 9), 100);
        // Defaults keep the constructor's sensing current but bring cnf 11 back to 1200, so the
        // limits return to 1020 and 1380.
        QCOMPARE(unit.value(1, 10), sensingCurrent);
        QCOMPARE(unit.value(1, 11), 1200);
        QCOMPARE(unit.value(3, 3), 1020);
        QCOMPARE(unit.value(3, 4), 1380);
        // Calibration stays at the edited 650, and the saved -600 stored by Save all above is
        // untouched.
        QCOMPARE(unit.value(9, 2), 650);        // calibration untouched
        QCOMPARE(unit.savedValue(3, 14), -600); // only working memory
    }

    // What the identification does with the reply: the line after the third LF, the 13
    // characters after "VER ", "." as the 11th, then the revision.
    void gfVerLayout_data() {
        QTest::addColumn<QString>("firmware");
        QTest::addColumn<int>("revision");
        QTest::addColumn<int>("sensingCurrent");
        QTest::addColumn<QString>("field");
        // field is 13 characters: the firmware text padded or cut to 10, then "." and a two-digit
        // revision; "1.1" gets seven blanks, and "1.04.02-beta7" is cut to "1.04.02-be".
        QTest::newRow("default") << "1.04.02" << 0 << 5 << "1.04.02   .00";
        QTest::newRow("newer unit, 1 A") << "1.04.02" << 1 << 1 << "1.04.02   .01";
        QTest::newRow("short version") << "1.1" << 12 << 5 << "1.1       .12";
        QTest::newRow("long version cut") << "1.04.02-beta7" << 0 << 5 << "1.04.02-be.00";
    }
    void gfVerLayout() {
        QFETCH(QString, firmware);
        QFETCH(int, revision);
        QFETCH(int, sensingCurrent);
        QFETCH(QString, field);
        UnitModel unit(sensingCurrent);
        unit.setFirmware(firmware);
        unit.setRevision(revision);
        for (const char* command : {"gf-ver", "GF-VER"}) {
            const QString reply = QString::fromLatin1(unit.execute(command));
            const QStringList lines = reply.split(QLatin1Char('\n'));
            // Splitting on LF gives five parts: the echo, the banner, the style line, the version
            // line and the bare prompt.
            QCOMPARE(lines.size(), 5);
            QCOMPARE(lines[0], QString::fromLatin1(command) + QLatin1Char('\r'));
            QVERIFY(lines[1].contains(QLatin1String("ZVR-100")));
            // The style line ends with the sensing current passed to the constructor.
            QCOMPARE(lines[2], QStringLiteral("STYLE ZVR-100-N%1\r").arg(sensingCurrent));
            const QString after = lines[3].mid(lines[3].indexOf(QLatin1String("VER ")) + 4, 13);
            QCOMPARE(after, field);
            QCOMPARE(after[10], QLatin1Char('.'));
            QCOMPARE(after.mid(11, 2).toInt(), revision);
            QCOMPARE(lines[4], QStringLiteral(">"));
        }
    }

    void recordsHoldOneNumberPerLine_data() {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<int>("fields");
        QTest::newRow("metering") << QByteArray("PCMT") << 21;
        QTest::newRow("step response") << QByteArray("PCET") << 5;
    }
    void recordsHoldOneNumberPerLine() {
        QFETCH(QByteArray, command);
        QFETCH(int, fields);
        UnitModel unit;
        const QList<QByteArray> parts = unit.execute(command).split('\n');
        // Splitting on LF gives the echo, one part per field and the prompt, hence fields + 2.
        QCOMPARE(parts.size(), fields + 2); // echo, the fields, the prompt
        QCOMPARE(parts.first(), command + '\r');
        for (int k = 1; k <= fields; ++k) {
            bool ok = false;
            parts[k].trimmed().toLongLong(&ok);
            // Each field must parse as an integer and end with the CR left over from its CRLF.
            QVERIFY2(ok && parts[k].endsWith('\r'), parts[k].constData());
        }
        QCOMPARE(parts.last(), QByteArray(">"));

        // A fixed record is passed through verbatim without being checked as numbers, so "x"
        // appears as sent.
        unit.setMeteringRecord({"1", "x"});
        unit.setStepRecord({"1", "x"});
        QCOMPARE(unit.execute(command), command + "\r\n1\r\nx\r\n>");
    }

    // Answers that end a transaction early would break the program's exchanges: one ">" at the
    // very end, no "?", and the banner where the access command needs it.
    void informationCommands_data() {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QByteArray>("holds");
        QTest::newRow("ver") << QByteArray("ver") << QByteArray("VER 1.04.02   .00");
        QTest::newRow("help") << QByteArray("help") << QByteArray("\r\nSAVE ALL\r\n");
        QTest::newRow("access") << QByteArray("access") << QByteArray("\r\nFRONT RS-232 PORT\r\n");
        QTest::newRow("access, upper case") << QByteArray("ACCESS") << QByteArray("GLOBAL");
    }
    void informationCommands() {
        QFETCH(QByteArray, command);
        QFETCH(QByteArray, holds);
        UnitModel unit;
        const QByteArray reply = unit.execute(command);
        QVERIFY2(reply.startsWith(command + "\r\n"), reply.constData());
        QVERIFY2(reply.contains(holds), reply.constData());
        QVERIFY(reply.endsWith("\r\n>"));
        // Exactly one ">" and no "?" anywhere in the reply, so the banner text cannot end the
        // exchange early.
        QCOMPARE(reply.count('>'), 1);
        QVERIFY(!reply.contains('?'));
    }
};

ZVR_REGISTER_TEST(UnitModelTest)
#include "unit_model_test.moc"
