// The text print-out: every line against a small expected file, the value rules, and the unit
// identified first when the link is open.

#include "common/program_version.h"
#include "files/settings_file_commands.h"
#include "files/text_print_out.h"
#include "program_fixture.h"
#include "settings/settings_store.h"
#include "test_registry.h"

#include <QDir>

#include <QFile>
#include <QTest>
#include <QTimeZone>

using namespace zvr;

namespace {

// The store of the expected files: the initial values with a few that show the number rules.
SettingsStore printedStore() {
    // Values are set as stored integers. The inline notes give how the print-out is expected to
    // show each one in the expected files.
    SettingsStore store;
    store.setValue(GroupSet, 14, -600); // PF -0.6
    store.setValue(GroupCnt, 4, 5750);  // 57.5 Hz
    store.setValue(GroupReg, 4, 1234);  // 12.34
    store.setValue(GroupSys, 6, 0);     // Droop
    store.setValue(GroupCnf, 3, 1);     // Main field
    return store;
}

// A fixed UTC time and a UK English locale keep the date line the same on every machine. The
// decimal separator is the only input that varies, and it decides which expected file applies.
ReportInputs printedInputs(QChar separator) {
    ReportInputs in;
    in.userInfo.text = {QStringLiteral("Unit 7 commissioning"), QStringLiteral("SN 0042"),
                        QStringLiteral("after PID tuning")};
    in.when = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9), QTimeZone::utc());
    in.locale = QLocale(QLocale::English, QLocale::UnitedKingdom);
    in.decimalSeparator = separator;
    return in;
}

QStringList expectedLines(const QString& name) {
    // ZVR_FILES_TEST_DATA is a build-time folder. If the file cannot be opened, a single line
    // naming it is returned, so the test fails by comparison and points at the file.
    QFile file(QStringLiteral(ZVR_FILES_TEST_DATA "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("cannot open ") + name};
    QString text = QString::fromUtf8(file.readAll());
    // The print-out's version heading follows the program's version.
    text.replace(QStringLiteral("@VERSION@"), ShortProgramVersion());
    // The expected files are split on LF only. A final newline leaves one empty element, which is
    // dropped so the line counts match.
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The print-out's lines; every one must end in CR LF.
QStringList linesOf(const QString& text) {
    // Any LF not part of a CR LF pair fails the check. For example, "a\r\nb\n" has two LFs but one
    // CR LF. A text not ending in CR LF also fails. Either way a single marker line is returned,
    // and it will match nothing expected.
    if (!text.endsWith(QLatin1String("\r\n")) ||
        text.count(QLatin1Char('\n')) != text.count(QLatin1String("\r\n")))
        return {QStringLiteral("not CR LF throughout")};
    QStringList lines = text.split(QStringLiteral("\r\n"));
    // A text ending in CR LF splits into one empty last element, which is removed here.
    lines.removeLast();
    return lines;
}

// Returns the first line starting with the label, cut from column 45 on. So the check relies on
// values starting at that fixed column. If no line matches, the result is empty.
QString lineFor(const QString& text, const QString& label) {
    for (const QString& line : linesOf(text))
        if (line.startsWith(label))
            return line.mid(45);
    return {};
}

} // namespace

class TextPrintOutTest : public QObject, public test::ProgramFixture {
    Q_OBJECT

private slots:
    void matchesExpectedFile_data() {
        QTest::addColumn<QChar>("separator");
        QTest::addColumn<QString>("expected");
        // The two rows differ only in the decimal separator, and each has its own expected file.
        QTest::newRow("point") << QChar(u'.') << QStringLiteral("print_out_point.txt");
        QTest::newRow("comma") << QChar(u',') << QStringLiteral("print_out_comma.txt");
    }
    void matchesExpectedFile() {
        QFETCH(QChar, separator);
        QFETCH(QString, expected);
        const QStringList lines =
            linesOf(TextPrintOut(BuildReport(printedStore(), printedInputs(separator))));
        const QStringList want = expectedLines(expected);
        // Each line is prefixed with its 1-based number so a failure names the line. The common
        // part is compared first, so the first differing line is reported before any difference in
        // line count.
        for (int i = 0; i < std::min(lines.size(), want.size()); ++i)
            QCOMPARE(QStringLiteral("%1: ").arg(i + 1) + lines[i],
                     QStringLiteral("%1: ").arg(i + 1) + want[i]);
        QCOMPARE(lines.size(), want.size());
    }

    void valueRules_data() {
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("param");
        QTest::addColumn<qint32>("value");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("shown");
        // Each row sets one stored value in an otherwise default store and reads back the text
        // after the label.
        QTest::newRow("droop") << 2 << 6 << 0 << "Operating Status:"
                               << "Droop (VAR/PF Off)";
        QTest::newRow("VAR") << 2 << 6 << 2 << "Operating Status:"
                             << "VAR";
        QTest::newRow("PF") << 2 << 6 << 1 << "Operating Status:"
                            << "PF";
        QTest::newRow("manual") << 2 << 5 << 1 << "Control Mode:"
                                << "MANUEL";
        QTest::newRow("AVR") << 2 << 5 << 2 << "Control Mode:"
                             << "AVR (Auto)";
        QTest::newRow("exciter") << 1 << 3 << 0 << "Field Type (Main or Exciter)"
                                 << "Exciter";
        QTest::newRow("50 Hz") << 1 << 5 << 1 << "Generator Frequency:"
                               << "50 Hz";
        // Going by these rows, stored 12000 shows as "120" and 1250 as "12.5", a hundredth with
        // trailing zeros dropped. The VAR setpoint shows -25 as "-2.5%", in tenths.
        QTest::newRow("general format") << 1 << 14 << 12000 << "Generator PT Ratio:"
                                        << "120";
        QTest::newRow("no trailing zero") << 1 << 14 << 1250 << "Generator PT Ratio:"
                                          << "12.5";
        QTest::newRow("negative tenths") << 3 << 10 << -25 << "VAR Setpoint:"
                                         << "-2.5%";
    }
    void valueRules() {
        QFETCH(int, group);
        QFETCH(int, param);
        QFETCH(qint32, value);
        QFETCH(QString, label);
        QFETCH(QString, shown);
        // A fresh store with a single changed setting, reported with default inputs ({}), so only
        // that value can move the line under test.
        SettingsStore store;
        store.setValue(group, param, value);
        QCOMPARE(lineFor(TextPrintOut(BuildReport(store, {})), label), shown);
    }

    // Loss-of-sensing shutdown is enabled only with shutdown chosen and the switch on.
    void lossOfSensing_data() {
        QTest::addColumn<qint32>("option");   // prt 4
        QTest::addColumn<qint32>("hardware"); // prt 10
        QTest::addColumn<QString>("optionText");
        QTest::addColumn<QString>("shutdown");
        // Only option 0 together with hardware 1 gives "Enabled". In the other three rows the
        // shutdown line reads "Disabled".
        QTest::newRow("shutdown, on") << 0 << 1 << "Shutdown Regulator"
                                      << "Enabled";
        QTest::newRow("shutdown, off") << 0 << 0 << "Shutdown Regulator"
                                       << "Disabled";
        QTest::newRow("FCR, on") << 1 << 1 << "Transfer To FCR"
                                 << "Disabled";
        QTest::newRow("FCR, off") << 1 << 0 << "Transfer To FCR"
                                  << "Disabled";
    }
    void lossOfSensing() {
        QFETCH(qint32, option);
        QFETCH(qint32, hardware);
        QFETCH(QString, optionText);
        QFETCH(QString, shutdown);
        SettingsStore store;
        store.setValue(GroupPrt, 4, option);
        store.setValue(GroupPrt, 10, hardware);
        const QString text = TextPrintOut(BuildReport(store, {}));
        QCOMPARE(lineFor(text, QStringLiteral("Loss of Sensing Voltage Option:")), optionText);
        QCOMPARE(lineFor(text, QStringLiteral("Loss of Sensing Hardware Shutdown:")), shutdown);
    }

    // Online the unit is asked for its version ("gf-ver") before the line is written; offline
    // line 2 stays empty and nothing is sent.
    void writtenWithAndWithoutLink_data() {
        QTest::addColumn<bool>("online");
        QTest::newRow("link open") << true;
        QTest::newRow("link closed") << false;
    }
    void writtenWithAndWithoutLink() {
        QFETCH(bool, online);
        // logOn comes from ProgramFixture. In the offline row the link is marked closed
        // afterwards, so the write sees a closed link.
        logOn();
        if (!online)
            program->link.MarkLinkClosed();
        program->state.VersionInfo[2].clear();
        const QString path = dir.filePath(QStringLiteral("report.txt"));
        QString error;
        QVERIFY2(program->files.WriteTextPrintOut(path, &error), qPrintable(error));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file is read back as local 8-bit text and must still be CR LF throughout.
        const QStringList lines = linesOf(QString::fromLocal8Bit(file.readAll()));
        QVERIFY(lines.size() > 2);
        if (online) {
            // Online, "gf-ver" must be the only command sent. The answer appears on the second
            // line after 13 spaces.
            QCOMPARE(unit->commandTexts(), QStringList{QStringLiteral("gf-ver")});
            QCOMPARE(lines[1], QString(13, u' ') +
                                   QStringLiteral("ZVR-100 Embedded Software Version: 1.04.02"));
        } else {
            QVERIFY(unit->commandTexts().isEmpty());
            QCOMPARE(lines[1], QString());
        }
        // The closing line is checked in both cases, so even offline the whole print-out is
        // written.
        QCOMPARE(lines.last(),
                 QStringLiteral("================ All settings were saved ================="));
        // After the write, the wait box must be back to its default caption and hidden.
        QCOMPARE(prompts.waitBox().caption(), WaitBoxState::kDefaultCaption);
        QVERIFY(!prompts.waitBox().isVisible());
    }

    // File > Save, "Text File": the User Information form comes first; cancelling the save
    // chooser writes nothing, and without a typed extension the file gets ".txt".
    void textFileFromSaveChooser() {
        // No file name is queued for this first save, so the chooser is cancelled. The hook counts
        // how often the User Information form is shown and fills the title line from it.
        makeProgram();
        int forms = 0;
        FileCommandHooks hooks;
        hooks.ShowUserPrintBox = [&] {
            ++forms;
            program->files.userInfo().text[0] = QStringLiteral("Title from the form");
        };
        program->files.setHooks(hooks);
        const QStringList before = QDir(dir.path()).entryList(QDir::Files);
        program->files.SaveFileByType(SettingsFileKind::TextPrintOut);
        QCOMPARE(forms, 1);
        // The folder's file list is unchanged, so the cancelled save left nothing on disk.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), before);

        // A name typed without an extension must come out as typed.txt.
        prompts.fileNames.enqueue(dir.filePath(QStringLiteral("typed")));
        program->files.SaveFileByType(SettingsFileKind::TextPrintOut);
        QCOMPARE(forms, 2);
        QFile file(dir.filePath(QStringLiteral("typed.txt")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The fifth line (index 4) carries the title typed on the form, which shows the form's
        // text reached the file.
        QCOMPARE(linesOf(QString::fromLocal8Bit(file.readAll())).value(4),
                 QStringLiteral("Title from the form"));
        // No message box was raised on either save.
        QVERIFY(prompts.messages.isEmpty());
    }
};

ZVR_REGISTER_TEST(TextPrintOutTest)

#include "text_print_out_test.moc"
