/*
 * Exercises the password store from outside: encoding a password into eight 23-character lines,
 * decoding them back, checking typed text, changing the stored password and submitting it against
 * a program state. For the whole run, initTestCase() sends registry storage into the temporary
 * folder, and cleanupTestCase() undoes that. Before each test, init() gives a fresh file path and
 * an empty Security key. Expected file bytes are rebuilt from EncodeLines, so the file tests check
 * the layout written to disk without fixed byte strings. Submit tests use scripted prompts to
 * capture the message a wrong password shows.
 */
#include "common/cls_registry.h"
#include "common/program_state.h"
#include "common/window_position.h"
#include "program/app_password.h"
#include "scripted_prompts.h"
#include "test_registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace zvr;
using namespace Qt::StringLiterals;

namespace {

// Key holding the DefaultPassword setting; init() deletes it so a value saved by one test cannot
// leak into the next.
const QString kSecurityKey = kRegistryKey + u"\\Security"_s;

// Gives an empty array when the file cannot be opened, so a missing file never equals an encoded
// password.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every encoded line, the last one included, ends with CRLF in the expected bytes.
QByteArray expectedFile(const QString& password) {
    return (AppPassword::EncodeLines(password).join(u"\r\n"_s) + u"\r\n"_s).toUtf8();
}

} // namespace

class PasswordTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void encodeDecode_data();
    void encodeDecode();
    void fillerCharacters();
    void decodeToleratesDamagedLines();
    void check_data();
    void check();
    void missingFileGetsDefault();
    void defaultPasswordIsASetting();
    void changeThenCheck();
    void unstorableNewPasswords_data();
    void unstorableNewPasswords();
    void unwritableFolder();
    void submit_data();
    void submit();
    // The wrong-password message names the file; deleting it brings the default back.
    void forgottenPasswordAdviceWorks();

private:
    // Shared by all tests and kept until the test object goes, so registry.ini and Confirm.ini
    // live in one folder for the run.
    QTemporaryDir dir_;
    QString file_;
};

void PasswordTest::initTestCase() {
    QVERIFY(dir_.isValid());
    clsRegistry::setStorageFile(dir_.filePath(u"registry.ini"_s));
}

// With the file removed, the store starts from the default password unless the test writes one
// first.
void PasswordTest::init() {
    file_ = dir_.filePath(u"Confirm.ini"_s);
    QFile::remove(file_);
    clsRegistry().DeleteKey(kRegistryHive, kSecurityKey);
}

void PasswordTest::cleanupTestCase() {
    clsRegistry::setStorageFile(QString());
}

void PasswordTest::encodeDecode_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("stored"); // the 8 characters the file holds

    QTest::newRow("short is padded") << u"zvr"_s << u"zvr*****"_s;
    QTest::newRow("exactly 8") << u"Abcdefgh"_s << u"Abcdefgh"_s;
    QTest::newRow("longer is cut") << u"abcdefghij"_s << u"abcdefgh"_s;
    QTest::newRow("trimmed, case kept") << u"  MiXeD  "_s << u"MiXeD***"_s;
    QTest::newRow("comma and quote") << u"a,b\"c"_s << u"a,b\"c***"_s;
}

void PasswordTest::encodeDecode() {
    QFETCH(QString, password);
    QFETCH(QString, stored);

    const QStringList lines = AppPassword::EncodeLines(password);
    QCOMPARE(lines.size(), 8);
    for (int k = 1; k <= 8; ++k) {
        const QString& line = lines[k - 1];
        QCOMPARE(line.size(), 23);
        // Line 1 holds the last character, line 8 the first, always at position k + 5.
        QCOMPARE(line.at(k + 4), stored.at(8 - k));
    }
    // Decoding drops the '*' padding, so "zvr*****" comes back as "zvr" and "  MiXeD  " as
    // "MiXeD".
    QCOMPARE(AppPassword::DecodeLines(lines), QString(stored).remove(u'*'));
}

// Pins the whole first and last line for "zvr", so a change to the filler characters is caught as
// well as a change to the stored positions.
void PasswordTest::fillerCharacters() {
    const QStringList lines = AppPassword::EncodeLines(u"zvr"_s);
    QCOMPARE(lines.first(), u"GQP*T*GCQGA9Q********G0"_s);
    QCOMPARE(lines.last(), u"NXW********[zNJXNH@X*N7"_s);
}

void PasswordTest::decodeToleratesDamagedLines() {
    const QStringList lines = AppPassword::EncodeLines(u"abc"_s);
    QStringList damaged = lines;
    damaged[6] = u"short"_s; // too short to hold position 12: skipped like padding
    QCOMPARE(AppPassword::DecodeLines(damaged), u"ac"_s);
    // The first six lines carry stored characters 7 down to 2; for "abc*****" only index 2 is not
    // padding, giving "c".
    QCOMPARE(AppPassword::DecodeLines(lines.mid(0, 6)), u"c"_s);
    QCOMPARE(AppPassword::DecodeLines({}), QString());
}

void PasswordTest::check_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");

    // Comparison ignores case and uses at most 8 stored characters, but typed text is neither
    // trimmed nor cut, so "zvr " and "abcdefghij" fail.
    QTest::newRow("same") << u"zvr"_s << u"zvr"_s << true;
    QTest::newRow("case ignored") << u"zvr"_s << u"ZvR"_s << true;
    QTest::newRow("padding skipped") << u"ab"_s << u"AB"_s << true;
    QTest::newRow("prefix refused") << u"zvr"_s << u"zv"_s << false;
    QTest::newRow("typed blanks count") << u"zvr"_s << u"zvr "_s << false;
    QTest::newRow("empty refused") << u"zvr"_s << QString() << false;
    QTest::newRow("first 8 of a long one") << u"abcdefghij"_s << u"ABCDEFGH"_s << true;
    QTest::newRow("long typed text refused") << u"abcdefghij"_s << u"abcdefghij"_s << false;
    QTest::newRow("comma and quote") << u"a,b\"c"_s << u"A,B\"C"_s << true;
}

void PasswordTest::check() {
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);

    AppPassword password(file_);
    QVERIFY(password.ChangePasswordNow(stored));
    QCOMPARE(password.CheckAppPassword(typed), accepted);
    // A refusal leaves "Invalid Password." pending; an acceptance leaves no message.
    QCOMPARE(password.pendingMessage(), accepted ? QString() : u"Invalid Password."_s);
}

void PasswordTest::missingFileGetsDefault() {
    // The default path, so the folders below the common data folder must be created.
    AppPassword password;
    const QString path = password.filePath();
    // The default file sits two folders below the common data folder.
    QVERIFY(path.endsWith(QDir::toNativeSeparators(u"/Orvane Duziduza/ZVR-100/Confirm.ini"_s)));
    // Removing the folder first makes the first check create the folders and the file.
    QDir(QFileInfo(path).absolutePath()).removeRecursively();

    // Empty text is refused, yet the check still writes the default "zvr" file before comparing.
    QVERIFY(!password.CheckAppPassword(QString()));
    QCOMPARE(fileBytes(path), expectedFile(u"zvr"_s));
    QVERIFY(password.CheckAppPassword(u"ZVR"_s));

    // Written once, so a change made now is the one that counts.
    QVERIFY(password.ChangePasswordNow(u"next"_s));
    QVERIFY(!password.CheckAppPassword(u"ZVR"_s));
    QVERIFY(password.CheckAppPassword(u"NEXT"_s));
    QDir(QFileInfo(path).absolutePath()).removeRecursively();
}

void PasswordTest::defaultPasswordIsASetting() {
    // With no registry setting the default is "zvr".
    QCOMPARE(AppPassword::DefaultPassword(), u"zvr"_s);
    QVERIFY(clsRegistry().SaveValue(kSecurityKey, u"DefaultPassword"_s, u"Site42"_s, kRegistryHive,
                                    false));
    QCOMPARE(AppPassword::DefaultPassword(), u"Site42"_s);

    AppPassword password(file_);
    QVERIFY(!password.CheckAppPassword(u"ZVR"_s));
    QVERIFY(password.CheckAppPassword(u"SITE42"_s));
    // The first check stores the setting's value, not the installed default.
    QCOMPARE(fileBytes(file_), expectedFile(u"Site42"_s));

    // A setting the file could not hold falls back to the installed default.
    QVERIFY(
        clsRegistry().SaveValue(kSecurityKey, u"DefaultPassword"_s, u"  "_s, kRegistryHive, false));
    QCOMPARE(AppPassword::DefaultPassword(), u"zvr"_s);
}

void PasswordTest::changeThenCheck() {
    AppPassword password(file_);
    // Blanks around the new password are trimmed before storing, so the file matches "Secret".
    QVERIFY(password.ChangePasswordNow(u" Secret "_s));
    QCOMPARE(fileBytes(file_), expectedFile(u"Secret"_s));
    QVERIFY(password.CheckAppPassword(u"SECRET"_s));
    QVERIFY(!password.CheckAppPassword(u"zvr"_s));
    // Another instance reads the same file.
    QVERIFY(AppPassword(file_).CheckAppPassword(u"secret"_s));
}

void PasswordTest::unstorableNewPasswords_data() {
    QTest::addColumn<QString>("newPassword");
    QTest::newRow("empty") << QString();
    QTest::newRow("blanks only") << u"   "_s;
    QTest::newRow("padding character") << u"a*b"_s;
    QTest::newRow("line break") << u"ab\ncd"_s;
}

void PasswordTest::unstorableNewPasswords() {
    QFETCH(QString, newPassword);
    AppPassword password(file_);
    // A known stored password gives the refused change a file it must leave unchanged.
    QVERIFY(password.ChangePasswordNow(u"zvr"_s));

    QVERIFY(!AppPassword::NewPasswordProblem(newPassword).isEmpty());
    QVERIFY(!password.ChangePasswordNow(newPassword));
    QCOMPARE(fileBytes(file_), expectedFile(u"zvr"_s));
    // Empty text is still refused after a failed change.
    QVERIFY(!password.CheckAppPassword(QString()));
}

void PasswordTest::unwritableFolder() {
    // A file where the folder should be: nothing can be written below it.
    const QString blocker = dir_.filePath(u"blocker"_s);
    QFile block(blocker);
    QVERIFY(block.open(QIODevice::WriteOnly));
    block.close();

    // The path runs through the blocker file, so the folders cannot be made.
    AppPassword password(blocker + u"/ZVR-100/Confirm.ini"_s);
    QVERIFY(!password.ChangePasswordNow(u"abc"_s));
    // The default still applies for this check even though it could not be stored.
    QVERIFY(password.CheckAppPassword(u"ZVR"_s));
    // Empty text is refused even when the file is missing.
    QVERIFY(!password.CheckAppPassword(QString()));
}

void PasswordTest::forgottenPasswordAdviceWorks() {
    AppPassword password(file_);
    QVERIFY(password.ChangePasswordNow(u"secret"_s));
    ProgramState state;
    test::ScriptedPrompts prompts;
    // The wrong password is refused with a single message.
    QVERIFY(!password.SubmitPassword(u"zvr"_s, state, prompts));
    QCOMPARE(prompts.messages.size(), 1);
    const QString named = QDir::toNativeSeparators(password.filePath());
    QVERIFY2(prompts.messages[0].text.contains(u"delete "_s + named + u" to resore"_s),
             qPrintable(prompts.messages[0].text));

    // Deleting the file brings back the default, so "zvr" then grants GLOBAL access.
    QVERIFY(QFile::remove(password.filePath()));
    QVERIFY(password.SubmitPassword(u"zvr"_s, state, prompts));
    QCOMPARE(state.AccessLevel, u"GLOBAL"_s);
}

void PasswordTest::submit_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("accessLevel");
    // On success EnteredPassword becomes the trimmed, upper-cased text; on failure it keeps
    // "before".
    QTest::addColumn<QString>("entered");

    QTest::newRow("right") << u"zvr"_s << u"GLOBAL"_s << u"ZVR"_s;
    QTest::newRow("blanks around") << u"  zVr "_s << u"GLOBAL"_s << u"ZVR"_s;
    QTest::newRow("wrong") << u"zvx"_s << u"Input Error"_s << u"before"_s;
    QTest::newRow("empty") << QString() << u"Input Error"_s << u"before"_s;
}

void PasswordTest::submit() {
    QFETCH(QString, typed);
    QFETCH(QString, accessLevel);
    QFETCH(QString, entered);

    AppPassword password(file_);
    QVERIFY(password.ChangePasswordNow(u"zvr"_s));
    ProgramState state;
    state.EnteredPassword = u"before"_s;
    test::ScriptedPrompts prompts;

    // SubmitPassword returns true only when it grants GLOBAL.
    QCOMPARE(password.SubmitPassword(typed, state, prompts), accessLevel == u"GLOBAL"_s);
    QCOMPARE(state.AccessLevel, accessLevel);
    QCOMPARE(state.EnteredPassword, entered);
    if (accessLevel == u"GLOBAL"_s) {
        QVERIFY(prompts.messages.isEmpty());
    } else {
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(prompts.messages[0].text,
                 u"Please enter the corrected Password. If you forgot or lost your password, "
                 "delete %1 to resore the password to 'zvr'. "_s.arg(
                     QDir::toNativeSeparators(password.filePath())));
        QCOMPARE(prompts.messages[0].title, u"ZVR-100"_s);
        QCOMPARE(prompts.messages[0].icon, MsgIcon::Information);
    }

    // CancelPassword sets "Cancel" whatever the submit outcome was.
    AppPassword::CancelPassword(state);
    QCOMPARE(state.AccessLevel, u"Cancel"_s);
}

ZVR_REGISTER_TEST(PasswordTest)
#include "password_test.moc"
