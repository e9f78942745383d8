/*
 * Drives the program's dialogs with synthetic keys, clicks and mouse events, then checks what they
 * show, what they write to ProgramState and the password file, and which prompts they raise. Each
 * test builds its form over a fresh ProgramState, an AppPassword on the per-test file that init()
 * resets to "zvr", and the shared ScriptedPrompts, which records every message and hands out
 * queued answers. The helpers find named children, type a line followed by Return, and send
 * pointer moves and releases that carry held buttons and modifiers. Data-driven cases pair a _data
 * table with a function of the same name that fetches its columns.
 */
#include "app/about_form.h"
#include "app/change_password_form.h"
#include "app/new_version_form.h"
#include "app/password_form.h"
#include "app/splash_form.h"
#include "app/wait_box_form.h"
#include "common/program_state.h"
#include "common/program_version.h"
#include "common/shell_controls.h"
#include "program/app_password.h"
#include "scripted_prompts.h"
#include "test_registry.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace zvr;
using namespace Qt::StringLiterals;

// These declarations let QTest::addColumn and QFETCH carry button sets, modifier sets and
// AboutGesture values in the data tables.
Q_DECLARE_METATYPE(Qt::MouseButtons)
Q_DECLARE_METATYPE(Qt::KeyboardModifiers)
Q_DECLARE_METATYPE(zvr::AboutGesture)

namespace {

// Expected prompt text after a correct old password; it is compared whole, so its spacing must
// stay exactly as the form produces it.
const QString kEnterNewText =
    u"Enter a new password, press <Enter>, then re-enter your new password, press <Enter> again "
    "to change  your password , or press <Cancel> to return to old password."_s;
// The %1 is filled with the password file's path in native separators, as changePasswordFlow
// builds it.
const QString kChangedText =
    u"Please keep your new password in a safe place. If you forget or lose your password, "
    "delete %1 to restore the password to 'ZVR'."_s;

// Looks up a descendant by object name and type; on a miss it logs the missing name and returns
// null, so the log says which widget was absent.
template <class T> T* child(QWidget& form, const QString& name) {
    T* widget = form.findChild<T*>(name);
    if (!widget)
        qWarning("missing widget %s", qPrintable(name));
    return widget;
}

// Clearing first keeps text from an earlier attempt from joining the new one; the Return key is
// what makes the form act on the entry.
void typeAndEnter(QLineEdit* box, const QString& text) {
    box->clear();
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

// A move event carries no triggering button, so NoButton is the event's button and the held
// buttons and modifiers go in the state arguments. The point (2, 2) lies inside any label of at
// least 3 by 3 pixels.
void moveOver(QWidget* label, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    const QPointF at(2, 2);
    QMouseEvent move(QEvent::MouseMove, at, label->mapToGlobal(at), Qt::NoButton, buttons,
                     modifiers);
    QApplication::sendEvent(label, &move);
}

// Ends the right-button press, so the next moveOver counts as a new press rather than the same
// one.
void release(QWidget* label) {
    const QPointF at(2, 2);
    QMouseEvent up(QEvent::MouseButtonRelease, at, label->mapToGlobal(at), Qt::RightButton,
                   Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(label, &up);
}

} // namespace

// Test functions run in declaration order, each preceded by init(); members live for the whole
// run.
class FormsTest : public QObject {
    Q_OBJECT

private slots:
    void init();

    void passwordEnter_data();
    void passwordEnter();
    void passwordCancel_data();
    void passwordCancel();

    void changeOldPassword_data();
    void changeOldPassword();
    void changePasswordFlow();
    void changeRefusesUnstorable_data();
    void changeRefusesUnstorable();
    void changeWriteFails();
    void changeCancelKeepsOld();

    void waitBoxFollowsState();
    void waitBoxRefusesClose();
    void waitBoxStopTakesOnlyItsOwnInput();
    void splashWaitsForItsTimer();

    void aboutGesture_data();
    void aboutGesture();
    void aboutFactoryMode();
    void aboutVersions();
    void newVersion();

private:
    // One temporary folder serves every test; init() re-creates the password file inside it.
    QTemporaryDir dir_;
    QString file_;
    // Shared by all forms under test; init() empties both its recorded messages and its queued
    // answers.
    test::ScriptedPrompts prompts_;
};

// Removing the file before writing makes each test start from the same stored password, whatever
// an earlier test changed it to.
void FormsTest::init() {
    QVERIFY(dir_.isValid());
    file_ = dir_.filePath(u"Confirm.ini"_s);
    QFile::remove(file_);
    QVERIFY(AppPassword(file_).ChangePasswordNow(u"zvr"_s));
    prompts_.clear();
    prompts_.answers.clear();
}

void FormsTest::passwordEnter_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    // Typed as "zVr" against a stored "zvr": the check ignores case, and the entered password is
    // kept upper-cased ("ZVR").
    QTest::newRow("right") << u"zVr"_s << true;
    QTest::newRow("wrong") << u"zvr1"_s << false;
}

void FormsTest::passwordEnter() {
    QFETCH(QString, typed);
    QFETCH(bool, accepted);

    ProgramState state;
    AppPassword password(file_);
    PasswordForm form(state, password, prompts_);
    QCOMPARE(form.objectName(), u"frmPassword"_s);
    QCOMPARE(form.windowTitle(), u"Password "_s);
    auto* box = child<QLineEdit>(form, u"txtPassword"_s);
    QVERIFY(box);
    QCOMPARE(box->echoMode(), QLineEdit::Password);

    form.show();
    typeAndEnter(box, typed);
    // Both outcomes hide the form and clear the box; only the state and the prompts differ.
    QVERIFY(!form.isVisible());
    QVERIFY(box->text().isEmpty());
    if (accepted) {
        QCOMPARE(state.AccessLevel, u"GLOBAL"_s);
        QCOMPARE(state.EnteredPassword, u"ZVR"_s);
        QVERIFY(prompts_.messages.isEmpty());
    } else {
        QCOMPARE(state.AccessLevel, u"Input Error"_s);
        QVERIFY(state.EnteredPassword.isEmpty());
        // A wrong password raises exactly one message, and the access level records the input
        // error.
        QCOMPARE(prompts_.titles(), QStringList{u"ZVR-100"_s});
        QVERIFY(prompts_.messages[0].text.startsWith(u"Please enter the corrected Password."_s));
    }
}

void FormsTest::passwordCancel_data() {
    QTest::addColumn<int>("way");
    QTest::newRow("button") << 0;
    QTest::newRow("escape") << 1;
    // Row 2 calls close() directly, standing in for the title bar's close button.
    QTest::newRow("title bar") << 2;
}

void FormsTest::passwordCancel() {
    QFETCH(int, way);
    ProgramState state;
    AppPassword password(file_);
    PasswordForm form(state, password, prompts_);
    form.show();
    // The correct password is typed but Return is never pressed, so each cancel route must win
    // over a valid pending entry.
    QTest::keyClicks(child<QLineEdit>(form, u"txtPassword"_s), u"zvr"_s);
    if (way == 0)
        QTest::mouseClick(child<QPushButton>(form, u"btnCancel"_s), Qt::LeftButton);
    else if (way == 1)
        QTest::keyClick(&form, Qt::Key_Escape);
    else
        form.close();
    QVERIFY(!form.isVisible());
    QCOMPARE(state.AccessLevel, u"Cancel"_s);
    QVERIFY(prompts_.messages.isEmpty());
}

void FormsTest::changeOldPassword_data() {
    QTest::addColumn<QString>("entered"); // typed at logon
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("same") << u"ZVR"_s << u"zvr"_s << true;
    // The old password must match both the one entered at logon and the one in the file; "zvr"
    // matches the file but not "OTHER".
    QTest::newRow("not the file's") << u"OTHER"_s << u"zvr"_s << false;
    QTest::newRow("wrong") << u"ZVR"_s << u"zv"_s << false;
    // With no logon password and an empty entry, the form still refuses.
    QTest::newRow("nobody logged on") << QString() << QString() << false;
}

void FormsTest::changeOldPassword() {
    QFETCH(QString, entered);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);

    ProgramState state;
    state.EnteredPassword = entered;
    AppPassword password(file_);
    ChangePasswordForm form(state, password, prompts_);
    form.show();
    auto* oldBox = child<QLineEdit>(form, u"txtOldPasswd"_s);
    auto* newBox = child<QLineEdit>(form, u"txtNewPasswd"_s);
    auto* confirmBox = child<QLineEdit>(form, u"txtConfirmPasswd"_s);
    QVERIFY(oldBox && newBox && confirmBox);
    // At first only the old-password box takes input; the other two stay disabled until it is
    // accepted.
    QVERIFY(oldBox->isEnabled() && !newBox->isEnabled() && !confirmBox->isEnabled());

    typeAndEnter(oldBox, typed);
    QCOMPARE(prompts_.texts(),
             QStringList{accepted ? kEnterNewText : u"Please re-enter a correct password!"_s});
    QCOMPARE(oldBox->isEnabled(), !accepted);
    QCOMPARE(newBox->isEnabled(), accepted);
    QCOMPARE(confirmBox->isEnabled(), accepted);
    // Focus follows the outcome: on to the new box when accepted, back to the old box when
    // refused.
    QCOMPARE(form.focusWidget(), accepted ? newBox : oldBox);
    QVERIFY(form.isVisible());
}

void FormsTest::changePasswordFlow() {
    ProgramState state;
    state.EnteredPassword = u"ZVR"_s;
    AppPassword password(file_);
    ChangePasswordForm form(state, password, prompts_);
    QCOMPARE(form.objectName(), u"frmChangePassword"_s);
    QCOMPARE(form.windowTitle(), u"Change Password"_s);
    form.show();
    auto* newBox = child<QLineEdit>(form, u"txtNewPasswd"_s);
    auto* confirmBox = child<QLineEdit>(form, u"txtConfirmPasswd"_s);
    QCOMPARE(newBox->echoMode(), QLineEdit::Password);

    typeAndEnter(child<QLineEdit>(form, u"txtOldPasswd"_s), u"zvr"_s);
    // Return in the new box moves focus to the confirm box without saving anything.
    typeAndEnter(newBox, u"New1"_s);
    QCOMPARE(form.focusWidget(), confirmBox);

    // A confirm that differs ("New2" against "New1") is refused: the confirm box is cleared, focus
    // stays on it, and the file still holds the old password.
    typeAndEnter(confirmBox, u"New2"_s);
    QCOMPARE(prompts_.texts().last(), u"Please re-enter your password!"_s);
    QVERIFY(confirmBox->text().isEmpty());
    QCOMPARE(form.focusWidget(), confirmBox);
    QVERIFY(password.CheckAppPassword(u"ZVR"_s));

    // "NEW1" confirms "New1", so this comparison ignores case too; the state keeps the new box's
    // spelling "New1".
    typeAndEnter(confirmBox, u"NEW1"_s);
    QVERIFY(!form.isVisible());
    QCOMPARE(prompts_.texts().last(),
             kChangedText.arg(QDir::toNativeSeparators(password.filePath())));
    QCOMPARE(prompts_.titles().last(), u"ZVR-100"_s);
    QCOMPARE(state.EnteredPassword, u"New1"_s);
    QVERIFY(password.CheckAppPassword(u"NEW1"_s));
    QVERIFY(!password.CheckAppPassword(u"ZVR"_s));

    // Shown again, it starts over from the old password.
    form.show();
    // Showing the form again resets it: old box enabled, new box disabled and empty.
    QVERIFY(child<QLineEdit>(form, u"txtOldPasswd"_s)->isEnabled());
    QVERIFY(!newBox->isEnabled());
    QVERIFY(newBox->text().isEmpty());
}

void FormsTest::changeRefusesUnstorable_data() {
    QTest::addColumn<QString>("newPassword");
    // An empty new password is confirmed by an empty entry, so the two boxes agree and only the
    // storability check can refuse it.
    QTest::newRow("empty") << QString();
    QTest::newRow("padding character") << u"ab*"_s;
}

void FormsTest::changeRefusesUnstorable() {
    QFETCH(QString, newPassword);
    ProgramState state;
    state.EnteredPassword = u"ZVR"_s;
    AppPassword password(file_);
    ChangePasswordForm form(state, password, prompts_);
    form.show();
    auto* newBox = child<QLineEdit>(form, u"txtNewPasswd"_s);
    typeAndEnter(child<QLineEdit>(form, u"txtOldPasswd"_s), u"zvr"_s);
    typeAndEnter(newBox, newPassword);
    typeAndEnter(child<QLineEdit>(form, u"txtConfirmPasswd"_s), newPassword);

    // The expected message comes from AppPassword::NewPasswordProblem for the same text, so the
    // test does not fix its wording.
    QCOMPARE(prompts_.texts().last(), AppPassword::NewPasswordProblem(newPassword));
    QCOMPARE(prompts_.titles().last(), u"ZVR-100"_s);
    // A refused new password keeps the form open with focus back on the new box, and neither the
    // state nor the file changes.
    QVERIFY(form.isVisible());
    QCOMPARE(form.focusWidget(), newBox);
    QCOMPARE(state.EnteredPassword, u"ZVR"_s);
    QVERIFY(password.CheckAppPassword(u"ZVR"_s));
}

void FormsTest::changeWriteFails() {
    ProgramState state;
    state.EnteredPassword = u"ZVR"_s;
    // The folder cannot be created: a file is in its place.
    const QString blocker = dir_.filePath(u"blocker"_s);
    QFile block(blocker);
    QVERIFY(block.open(QIODevice::WriteOnly));
    block.close();
    // The password file's folder would have to be made where a plain file already exists, so
    // saving cannot succeed.
    AppPassword password(blocker + u"/Confirm.ini"_s);
    ChangePasswordForm form(state, password, prompts_);
    form.show();
    typeAndEnter(child<QLineEdit>(form, u"txtOldPasswd"_s), u"zvr"_s);
    typeAndEnter(child<QLineEdit>(form, u"txtNewPasswd"_s), u"abc"_s);
    typeAndEnter(child<QLineEdit>(form, u"txtConfirmPasswd"_s), u"abc"_s);

    // A failed save still closes the form, but the logon password in the state stays the old one.
    QVERIFY(!form.isVisible());
    QCOMPARE(prompts_.texts().last(),
             u"The new password could not be saved, so the old password still applies."_s);
    QCOMPARE(prompts_.titles().last(), u"ZVR-100"_s);
    QCOMPARE(state.EnteredPassword, u"ZVR"_s);
}

void FormsTest::changeCancelKeepsOld() {
    ProgramState state;
    state.EnteredPassword = u"ZVR"_s;
    AppPassword password(file_);
    ChangePasswordForm form(state, password, prompts_);
    form.show();
    typeAndEnter(child<QLineEdit>(form, u"txtOldPasswd"_s), u"zvr"_s);
    typeAndEnter(child<QLineEdit>(form, u"txtNewPasswd"_s), u"abc"_s);
    // The confirm entry is typed without Return, so nothing is saved before Cancel is clicked.
    QTest::keyClicks(child<QLineEdit>(form, u"txtConfirmPasswd"_s), u"abc"_s);
    QTest::mouseClick(child<QPushButton>(form, u"btnCancel"_s), Qt::LeftButton);

    QVERIFY(!form.isVisible());
    QCOMPARE(state.EnteredPassword, u"ZVR"_s);
    QVERIFY(password.CheckAppPassword(u"ZVR"_s));
}

// The form is driven only through WaitBoxState; every visible change below comes from a state
// call, not from calls on the form.
void FormsTest::waitBoxFollowsState() {
    WaitBoxState state;
    WaitBoxForm form(state);
    QCOMPARE(form.objectName(), u"WaitBox"_s);
    QCOMPARE(form.windowTitle(), u"Reading from ZVR-100"_s);
    // A newly built box stays hidden until the state is shown.
    QVERIFY(!form.isVisible());
    QVERIFY(form.findChild<QLabel*>(u"Label1"_s));
    QCOMPARE(child<QLabel>(form, u"Label1"_s)->text(), u" Please wait ..."_s);
    auto* bar = child<QProgressBar>(form, u"ProgressBar1"_s);

    state.setCaption(u"Saving to ZVR-100"_s);
    state.setProgress(0);
    state.setProgressVisible(true);
    state.show();
    QVERIFY(form.isVisible());
    QVERIFY(!form.isModal());
    QCOMPARE(form.windowTitle(), u"Saving to ZVR-100"_s);
    QVERIFY(bar->isVisible());
    for (int group = 0; group < 9; ++group)
        state.addProgress(14);
    // Nine additions of 14 total 126; the bar must stop at its maximum rather than go past it.
    QCOMPARE(bar->value(), bar->maximum()); // 126 is held at the end of the bar

    state.setProgressVisible(false);
    QVERIFY(!bar->isVisible());
    state.hide();
    QVERIFY(!form.isVisible());
}

void FormsTest::waitBoxRefusesClose() {
    WaitBoxState state;
    WaitBoxForm form(state);
    state.show();
    QVERIFY(form.isVisible());
    // close() returns false when the close is refused, and Escape is ignored as well, so the box
    // and its state both stay visible.
    QVERIFY(!form.close());
    QTest::keyClick(&form, Qt::Key_Escape);
    QVERIFY(form.isVisible());
    QVERIFY(state.isVisible());
}

// While the box offers its stop, the person's input reaches the box alone, and a press of the
// stop only raises the flag; withdrawn, the rest of the program takes input again.
void FormsTest::waitBoxStopTakesOnlyItsOwnInput() {
    WaitBoxState state;
    WaitBoxForm form(state);
    QWidget other;
    auto* button = new QPushButton(u"Other"_s, &other);
    auto* edit = new QLineEdit(&other);
    edit->move(0, 40);
    other.show();
    QSignalSpy otherClicks(button, &QPushButton::clicked);
    const auto typeElsewhere = [&] {
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::keyClicks(edit, u"12"_s);
    };
    auto* stop = child<QPushButton>(form, u"btnStop"_s);

    // Nothing to stop: a press means nothing, and the box keeps no input from anyone.
    state.show();
    // With no stop text set, a stop request is dropped and the box blocks no input elsewhere, so
    // the other button's click counts.
    state.requestStop();
    QVERIFY(!state.stopPending());
    QVERIFY(!state.stopReachable());
    typeElsewhere();
    QCOMPARE(otherClicks.size(), 1);

    state.setStopText(u"Stop the loader"_s);
    // Setting a stop text makes the stop reachable and visible; from then on clicks and keys aimed
    // at the other widget are lost, so the count stays 1 and the text stays "12".
    QVERIFY(state.stopReachable());
    QVERIFY(stop->isVisible());
    typeElsewhere();
    QCOMPARE(otherClicks.size(), 1);
    QCOMPARE(edit->text(), u"12"_s);

    QSignalSpy pressed(&state, &WaitBoxState::stopRequested);
    QTest::mouseClick(stop, Qt::LeftButton);
    QCOMPARE(pressed.size(), 1);
    // takeStopRequest hands over the pending press once and clears it, so a second call returns
    // false.
    QVERIFY(state.takeStopRequest());
    QVERIFY(!state.takeStopRequest());
    // The space key on the focused button raises the request just as a click does.
    QTest::keyClick(stop, Qt::Key_Space);
    QVERIFY(state.takeStopRequest());
    // A press not taken is forgotten with the stop it was meant for.
    QTest::mouseClick(stop, Qt::LeftButton);
    state.setStopText({});
    QVERIFY(!state.stopPending());

    QVERIFY(!state.stopReachable());
    typeElsewhere();
    // Once the stop text is withdrawn, the other widgets take input again: a second click is
    // counted and "12" is appended.
    QCOMPARE(otherClicks.size(), 2);
    QCOMPARE(edit->text(), u"1212"_s);
    // Hidden, the box keeps nothing back either, whatever it would offer.
    state.setStopText(u"Stop the loader"_s);
    // Hiding the box with a stop text still set also unblocks the other widgets.
    state.hide();
    QVERIFY(!state.stopReachable());
    typeElsewhere();
    QCOMPARE(otherClicks.size(), 3);
}

// The splash must close by its own 2000 ms timer and by nothing else.
void FormsTest::splashWaitsForItsTimer() {
    SplashForm splash;
    QCOMPARE(splash.objectName(), u"Splash"_s);
    auto* timer = splash.findChild<QTimer*>(u"SplashTimer"_s);
    QVERIFY(timer);
    QCOMPARE(timer->interval(), 2000);
    QCOMPARE(child<QLabel>(splash, u"lblAboutVersion"_s)->text(), ShortProgramVersion());
    QSignalSpy fired(timer, &QTimer::timeout);

    // Escape on the way must not cut the two seconds short.
    QTimer::singleShot(0, &splash, [&splash] { QTest::keyClick(&splash, Qt::Key_Escape); });
    QElapsedTimer clock;
    clock.start();
    // exec() returns Accepted once the timer has fired; the 1800 ms floor allows 200 ms below the
    // interval for timer coarseness.
    QCOMPARE(splash.exec(), int(QDialog::Accepted));
    QVERIFY2(clock.elapsed() >= 1800, qPrintable(QString::number(clock.elapsed())));
    // The timer fires exactly once and is stopped afterwards, so it does not fire again after the
    // splash closes.
    QCOMPARE(fired.count(), 1);
    QVERIFY(!timer->isActive());
    QVERIFY(!splash.isVisible());
}

void FormsTest::aboutGesture_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<Qt::MouseButtons>("buttons");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<AboutGesture>("gesture");

    // Only the right button alone with exactly Control and Shift counts; the rows below vary one
    // part of that each.
    const Qt::KeyboardModifiers held = Qt::ControlModifier | Qt::ShiftModifier;
    const Qt::MouseButtons right = Qt::RightButton;
    QTest::newRow("version") << u"lblAboutVersion"_s << right << held
                             << AboutGesture::ShowFullVersion;
    QTest::newRow("factory") << u"Label8"_s << right << held << AboutGesture::ToggleFactoryMode;
    // A keypad modifier alongside Control and Shift does not spoil the gesture, but Alt does.
    QTest::newRow("keypad modifier ignored")
        << u"Label8"_s << right << (held | Qt::KeypadModifier) << AboutGesture::ToggleFactoryMode;
    QTest::newRow("other label") << u"lblContact"_s << right << held << AboutGesture::None;
    QTest::newRow("left button") << u"Label8"_s << Qt::MouseButtons(Qt::LeftButton) << held
                                 << AboutGesture::None;
    QTest::newRow("two buttons") << u"Label8"_s << (right | Qt::LeftButton) << held
                                 << AboutGesture::None;
    QTest::newRow("no button") << u"Label8"_s << Qt::MouseButtons() << held << AboutGesture::None;
    QTest::newRow("ctrl only") << u"Label8"_s << right << Qt::KeyboardModifiers(Qt::ControlModifier)
                               << AboutGesture::None;
    QTest::newRow("shift only") << u"Label8"_s << right << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                << AboutGesture::None;
    QTest::newRow("alt too") << u"Label8"_s << right << (held | Qt::AltModifier)
                             << AboutGesture::None;
}

void FormsTest::aboutGesture() {
    QFETCH(QString, label);
    QFETCH(Qt::MouseButtons, buttons);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(AboutGesture, gesture);
    // AboutGestureFor is tested on its own, with no widget or event involved.
    QCOMPARE(AboutGestureFor(label, buttons, modifiers), gesture);
}

void FormsTest::aboutFactoryMode() {
    ProgramState state;
    ShellControls controls;
    AboutForm form(state, controls, prompts_);
    form.show();
    auto* label8 = child<QLabel>(form, u"Label8"_s);
    QVERIFY(label8);
    const Qt::KeyboardModifiers held = Qt::ControlModifier | Qt::ShiftModifier;

    // The answer is queued before the gesture because the form's confirmation prompt takes it as
    // soon as it asks.
    prompts_.answers.enqueue(MsgAnswer::Ok);
    moveOver(label8, Qt::RightButton, held);
    moveOver(label8, Qt::RightButton, held); // still the same press: asked once
    QCOMPARE(prompts_.texts(), QStringList{u"Are you sure to enable the Factory Mode?"_s});
    QCOMPARE(prompts_.titles(), QStringList{u"Factory Mode"_s});
    QCOMPARE(prompts_.messages[0].buttons, MsgButtons::OkCancel);
    QVERIFY(state.FactoryMode);
    QVERIFY(controls.state().factoryMenuVisible);

    // After a release, a fresh press asks again; the Cancel answer leaves factory mode and the
    // menu as they were.
    release(label8);
    prompts_.answers.enqueue(MsgAnswer::Cancel);
    moveOver(label8, Qt::RightButton, held);
    QCOMPARE(prompts_.texts().last(), u"Are you sure to disable the Factory Mode?"_s);
    QVERIFY(state.FactoryMode);
    QVERIFY(controls.state().factoryMenuVisible);

    release(label8);
    // Confirming the disable with Ok turns factory mode off and hides the factory menu, for three
    // prompts in all.
    prompts_.answers.enqueue(MsgAnswer::Ok);
    moveOver(label8, Qt::RightButton, held);
    QVERIFY(!state.FactoryMode);
    QVERIFY(!controls.state().factoryMenuVisible);
    QCOMPARE(prompts_.messages.size(), 3);

    // Without the gesture nothing is asked.
    moveOver(label8, Qt::RightButton, Qt::ControlModifier);
    QCOMPARE(prompts_.messages.size(), 3);
}

void FormsTest::aboutVersions() {
    // The short version is a digit, a dot, two digits, a dot and two digits.
    QVERIFY(
        QRegularExpression(u"^\\d\\.\\d\\d\\.\\d\\d$"_s).match(ShortProgramVersion()).hasMatch());
    QCOMPARE(VersionBuild(), u"05"_s);
    // The full version is the short one followed by the build part and ".00".
    QCOMPARE(FullProgramVersion(), ShortProgramVersion() + u".05.00"_s);

    ProgramState state;
    ShellControls controls;
    AboutForm form(state, controls, prompts_);
    QCOMPARE(form.objectName(), u"About"_s);
    QCOMPARE(form.windowTitle(), u"Veltrix-ZVR-100"_s);
    form.show();
    auto* version = child<QLabel>(form, u"lblAboutVersion"_s);
    QCOMPARE(version->text(), ShortProgramVersion());
    // The same gesture on the version label swaps in the full version without raising any prompt.
    moveOver(version, Qt::RightButton, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(version->text(), FullProgramVersion());
    QVERIFY(prompts_.messages.isEmpty());

    // The button named Command3d1 closes the about form.
    QTest::mouseClick(child<QPushButton>(form, u"Command3d1"_s), Qt::LeftButton);
    QVERIFY(!form.isVisible());
    // Shown again, the short version is back.
    form.show();
    QCOMPARE(version->text(), ShortProgramVersion());
}

void FormsTest::newVersion() {
    ProgramState state;
    // The third VersionInfo entry is what the form shows in lblZvr.
    state.VersionInfo[2] = u"1.09.00"_s;
    NewVersionForm form(state);
    QCOMPARE(form.objectName(), u"frmNewVersionFound"_s);
    QCOMPARE(form.windowTitle(), u"ZVR-100 New Version Found"_s);
    QCOMPARE(child<QLabel>(form, u"lblZvr"_s)->text(), u"1.09.00"_s);
    form.show();
    // Its title is never cut by the frame; it still fits a 1280 x 1024 screen at 150 %.
    QFont bold = form.font();
    bold.setBold(true);
    // The form must be at least as wide as the title in bold plus the room NewVersionForm keeps
    // for the title-bar buttons.
    QVERIFY(form.width() >= QFontMetrics(bold).horizontalAdvance(form.windowTitle()) +
                                NewVersionForm::kTitleButtonsRoom);
    // 1280 * 2 / 3 is 853 in integer arithmetic, about the width 1280 pixels give at 150 %
    // scaling.
    QVERIFY(form.frameGeometry().width() <= 1280 * 2 / 3);
    QTest::mouseClick(child<QPushButton>(form, u"cmdOK"_s), Qt::LeftButton);
    QVERIFY(!form.isVisible());
    QCOMPARE(state.NewerFirmware, qint16(0));
}

// Registers the class with the test registry; the moc include is needed because a Q_OBJECT class
// is declared in this .cpp file.
ZVR_REGISTER_TEST(FormsTest)
#include "forms_test.moc"
