#include "app/wait_box_form.h"

#include "common/user_prompts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

namespace zvr {

namespace {

// What reaches the program only from the person. Qt marks what comes from the window system
// (and what a test sends as if it did) spontaneous; the program's own close() or sendEvent is
// not the person's. A shortcut is always a key the person pressed.
bool isPersonInput(const QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::Close:
        return event->spontaneous();
    case QEvent::Shortcut:
        return true;
    default:
        return false;
    }
}

} // namespace

WaitBoxForm::WaitBoxForm(WaitBoxState& state, QWidget* parent) : QDialog(parent), state_(state) {
    setObjectName(QStringLiteral("WaitBox"));
    setModal(false);

    label_ = new QLabel(QStringLiteral(" Please wait ..."));
    label_->setObjectName(QStringLiteral("Label1"));
    progressBar1_ = new QProgressBar;
    progressBar1_->setObjectName(QStringLiteral("ProgressBar1"));
    progressBar1_->setMinimum(0);
    progressBar1_->setMinimumWidth(280);

    stopButton_ = new QPushButton;
    stopButton_->setObjectName(QStringLiteral("btnStop"));
    connect(stopButton_, &QPushButton::clicked, &state_, &WaitBoxState::requestStop);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label_);
    layout->addWidget(progressBar1_);
    layout->addWidget(stopButton_, 0, Qt::AlignRight);

    connect(&state_, &WaitBoxState::changed, this, &WaitBoxForm::paint);
    paint();
}

WaitBoxForm::~WaitBoxForm() {
    guardInput(false);
}

void WaitBoxForm::closeEvent(QCloseEvent* event) {
    event->ignore();
    // The person's close (the title bar, Alt+F4) asks for the stop where one is offered.
    if (event->spontaneous())
        state_.requestStop();
}

void WaitBoxForm::paint() {
    setWindowTitle(state_.caption());
    progressBar1_->setMaximum(state_.progressMaximum());
    progressBar1_->setValue(state_.progress());
    progressBar1_->setVisible(state_.progressVisible());
    const bool stop = !state_.stopText().isEmpty();
    stopButton_->setText(state_.stopText());
    stopButton_->setVisible(stop);
    // Shown without waiting: the caller goes on with its transfer.
    if (state_.isVisible() && !isVisible())
        show();
    else if (!state_.isVisible() && isVisible())
        hide();
    guardInput(state_.isVisible() && stop);
}

void WaitBoxForm::guardInput(bool on) {
    if (guarding_ == on)
        return;
    guarding_ = on;
    if (on) {
        qApp->installEventFilter(this);
        connect(qApp, &QGuiApplication::focusWindowChanged, this, &WaitBoxForm::keepFocus);
        // Space or Enter press the stop as soon as the box is in front.
        stopButton_->setFocus(Qt::OtherFocusReason);
        activateWindow();
    } else {
        qApp->removeEventFilter(this);
        disconnect(qApp, &QGuiApplication::focusWindowChanged, this, &WaitBoxForm::keepFocus);
    }
    state_.setStopGuarded(on);
}

bool WaitBoxForm::reachable(QObject* receiver) const {
    // The box itself, and what the work asks while it is up (a message box is modal; a popup
    // can only have been opened from one of those).
    const QWidget* const open[] = {this, QApplication::activeModalWidget(),
                                   QApplication::activePopupWidget()};
    if (const auto* window = qobject_cast<QWindow*>(receiver)) {
        for (const QWidget* w : open)
            if (w && w->windowHandle() == window)
                return true;
        return false;
    }
    // A widget, or what belongs to one (a shortcut, an action): judged by its window.
    for (QObject* o = receiver; o; o = o->parent()) {
        if (const auto* widget = qobject_cast<QWidget*>(o)) {
            for (const QWidget* w : open)
                if (w && widget->window() == w)
                    return true;
            return false;
        }
    }
    return false;
}

void WaitBoxForm::keepFocus(QWindow* focused) {
    // Another program's window is the person's business.
    if (focused && !reachable(focused))
        activateWindow();
}

bool WaitBoxForm::eventFilter(QObject* watched, QEvent* event) {
    if (!isPersonInput(event) || reachable(watched))
        return QDialog::eventFilter(watched, event);
    // Dropped, as a modal box would. A close not taken must say so: the window system (and a
    // close() of the program's, which Qt sends the same way) then keeps the window.
    if (event->type() == QEvent::Close)
        event->ignore();
    // A press or a key elsewhere brings the box forward: the person sees where to act, and the
    // next key reaches the stop.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress) {
        raise();
        activateWindow();
    }
    return true;
}

} // namespace zvr
