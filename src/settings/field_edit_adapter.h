#pragma once

#include "settings/input_validation.h"

#include <QLineEdit>
#include <QObject>
#include <QPointer>

#include <functional>

namespace zvr {

// Makes a QLineEdit a numeric entry field: the EditableField that InputValidator works on, and
// the key filter every such field has. The adapter is a child of the line edit and dies with it.
//
// Keys: every key press that carries text goes through FilterKey; a refused key beeps and is
// kept from the field. Tab, Backtab and Delete pass untouched (they move or edit, they type
// nothing). Enter and Return are refused by FilterKey like any other key, so they beep, and
// then the Enter handler runs.
//
// Focus: the focus handlers run when the person or the program moves the focus (click, Tab,
// setFocus, the first focus of a window), not when another window takes the activation and gives
// it back (a message box, another program) and not for a popup such as the context menu. Those
// are no edits, and a range check run for them would check a field the person never left.
class FieldEditAdapter : public QObject, public EditableField {
    Q_OBJECT
public:
    using Handler = std::function<void(FieldEditAdapter&)>;

    FieldEditAdapter(QLineEdit* edit, int index, InputValidator& validator);
    ~FieldEditAdapter() override;

    QLineEdit* lineEdit() const { return edit_; }

    // Runs after Enter was refused (beep) and kept from the field. The screen's handler does the
    // rest of the Enter path, without filtering the key again (that would beep twice): RangeCheck,
    // then send or store the field when it returns true. It may show message boxes; the adapter
    // touches nothing after it returns.
    void setEnterHandler(Handler handler) { onEnter_ = std::move(handler); }
    // Typically BeginFieldEdit with the field's limits and maximum length.
    void setFocusInHandler(Handler handler) { onFocusIn_ = std::move(handler); }
    // Typically RangeCheck with the field's limits and format.
    void setFocusOutHandler(Handler handler) { onFocusOut_ = std::move(handler); }
    // Esc: typically puts the unit's value back.
    void setEscapeHandler(Handler handler) { onEscape_ = std::move(handler); }
    // Runs after a key other than Enter passed the filter (before the field takes it): screens
    // note which field is being edited.
    void setKeyHandler(Handler handler) { onKey_ = std::move(handler); }

    int index() const override { return index_; }
    QString text() const override;
    void setText(const QString& text) override;
    // The active control of its window: the field that has the focus there, or gets it back
    // when the window is active again. Unlike hasFocus() this stays true while a message box is
    // up, as the system's active control does.
    bool isActive() const override;
    void setFocus() override;
    void select(int start, int length) override;
    void setMaxLength(int maxLength) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool filterText(const QString& text); // true when every character passes
    void run(Handler handler);

    QPointer<QLineEdit> edit_;
    int index_;
    InputValidator& validator_;
    bool suspended_ = false; // lost the focus to another window or a popup, not to a field
    Handler onEnter_;
    Handler onFocusIn_;
    Handler onFocusOut_;
    Handler onKey_;
    Handler onEscape_;
};

} // namespace zvr
