#include "settings/field_edit_adapter.h"

#include <QEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>

namespace zvr {

namespace {
// QLineEdit's own "no limit".
constexpr int kNoMaxLength = 32767;
} // namespace

FieldEditAdapter::FieldEditAdapter(QLineEdit* edit, int index, InputValidator& validator)
    : QObject(edit), edit_(edit), index_(index), validator_(validator) {
    edit->installEventFilter(this);
}

// No removeEventFilter here: Qt drops a deleted filter by itself, and the adapter usually goes
// while its edit is being destroyed, when the edit is no longer a QLineEdit to call.
FieldEditAdapter::~FieldEditAdapter() = default;

QString FieldEditAdapter::text() const {
    return edit_ ? edit_->text() : QString();
}

void FieldEditAdapter::setText(const QString& text) {
    if (edit_)
        edit_->setText(text);
}

bool FieldEditAdapter::isActive() const {
    if (!edit_)
        return false;
    const QWidget* window = edit_->window();
    return window != nullptr && window->focusWidget() == edit_;
}

void FieldEditAdapter::setFocus() {
    if (edit_)
        edit_->setFocus(Qt::OtherFocusReason);
}

void FieldEditAdapter::select(int start, int length) {
    if (edit_)
        edit_->setSelection(start, length);
}

void FieldEditAdapter::setMaxLength(int maxLength) {
    if (edit_)
        edit_->setMaxLength(maxLength > 0 ? maxLength : kNoMaxLength);
}

bool FieldEditAdapter::filterText(const QString& text) {
    for (const QChar c : text) {
        if (validator_.filterKey(c.unicode()) == 0)
            return false;
    }
    return true;
}

void FieldEditAdapter::run(Handler handler) {
    // By value: the handler may replace the handlers, or delete the field and us with it.
    if (handler)
        handler(*this);
}

bool FieldEditAdapter::eventFilter(QObject* watched, QEvent* event) {
    if (watched != edit_)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            validator_.filterKey(kKeyEnter); // refused: the beep the person expects
            run(onEnter_);
            return true;
        }
        if (key->key() == Qt::Key_Escape && onEscape_) {
            run(onEscape_);
            return true;
        }
        // The usual editing shortcuts work as in any field; what they bring in is checked on
        // Enter like typed text.
        if (key->matches(QKeySequence::SelectAll) || key->matches(QKeySequence::Copy))
            return false;
        if (key->matches(QKeySequence::Paste) || key->matches(QKeySequence::Cut) ||
            key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)) {
            run(onKey_);
            return false;
        }
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab ||
            key->key() == Qt::Key_Delete || key->text().isEmpty())
            return false;
        if (!filterText(key->text()))
            return true;
        run(onKey_);
        return false;
    }
    case QEvent::InputMethod: {
        const auto* im = static_cast<QInputMethodEvent*>(event);
        return !im->commitString().isEmpty() && !filterText(im->commitString());
    }
    case QEvent::FocusIn:
    case QEvent::FocusOut: {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        const bool windowOrPopup =
            reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
        if (event->type() == QEvent::FocusIn) {
            // Back from a message box, another program or a popup: the same edit goes on. The
            // first focus a window gives on activation is a new edit, though.
            const bool resumed = windowOrPopup && suspended_;
            suspended_ = false;
            if (!resumed)
                run(onFocusIn_);
            return false;
        }
        if (windowOrPopup) {
            suspended_ = true;
            return false;
        }
        suspended_ = false;
        run(onFocusOut_);
        // The check put the focus back here (a refused value): this focus-out is stale, and
        // letting the line edit handle it now would leave it focused without a cursor.
        return edit_ && edit_->hasFocus();
    }
    default:
        return false;
    }
}

} // namespace zvr
