/*
 * Wires each numeric entry field of a settings screen to its field-table entry and keeps each
 * field's mark (palette, italic font and tooltip) in step with how its text stands against the
 * store. addField creates the line edit and its adapter, hooking focus-in to the validator,
 * focus-out to the range check, Esc to putting the shown value back, and Enter to an operation
 * queued on the command link. enter runs BeforeFieldCheck, the range check and FieldChecked, which
 * sends the field or stores it offline. fieldState compares the typed text, scaled and rounded,
 * with the store. Marks are refreshed on each text change, after each shown value, and whenever
 * the link releases the line.
 */
#include "screens/settings_screen.h"

#include "common/number_format.h"
#include "common/numeric_picture.h"
#include "common/rounding.h"
#include "common/user_prompts.h"
#include "program/program.h"
#include "screens/value_marks.h"
#include "settings/field_edit_adapter.h"
#include "settings/field_table.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPalette>

namespace zvr {

namespace {

// Gives each state the name kept in the edit's "valueState" property, so refreshMark can tell when
// the mark already matches; the return after the switch covers values outside the enumerators.
const char* stateName(SettingsScreen::FieldState state) {
    switch (state) {
    case SettingsScreen::FieldState::Unit:
        return "unit";
    case SettingsScreen::FieldState::Unsaved:
        return "unsaved";
    case SettingsScreen::FieldState::Entry:
        return "entry";
    case SettingsScreen::FieldState::NotInUnit:
        return "not-in-unit";
    case SettingsScreen::FieldState::NotRead:
        return "not-read";
    case SettingsScreen::FieldState::Unknown:
        return "unknown";
    }
    return "unit";
}
} // namespace

SettingsScreen::SettingsScreen(int tag, const QString& caption, Program& program, QWidget* parent)
    : ScreenForm(tag, caption, parent), program_(program) {
    // Whatever an operation or a sequence did to the store, the marks follow once it is over.
    connect(&program_.link, &CommandLink::lineReleased, this, &SettingsScreen::RefreshFieldMarks);
}

// The table entry for this screen's tag and index, or null; each caller in this file checks it
// before use.
const FieldInfo* SettingsScreen::info(int index) const {
    return fieldOnScreen(Tag(), index);
}

QLineEdit* SettingsScreen::txtGeneric(int index) const {
    const auto it = fields_.find(index);
    return it == fields_.end() ? nullptr : (*it)->lineEdit();
}

// The adapter is kept in fields_ by index, so adding an index twice replaces the map entry; the
// event filter is what lets double clicks show help and tooltips be rebuilt as they show.
QLineEdit* SettingsScreen::addField(int index) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QStringLiteral("txtGeneric%1").arg(index));
    auto* field = new FieldEditAdapter(edit, index, program_.validator);
    fields_.insert(index, field);
    edit->installEventFilter(this);
    // The double click's help as the tip too, brought up to date each time it shows.
    edit->setToolTip(toolTip(index));
    // Re-evaluated on every keystroke, so a field turns to Entry as soon as its text no longer
    // matches the store.
    connect(edit, &QLineEdit::textChanged, this, [this, index] { refreshMark(index); });
    field->setEscapeHandler([this](FieldEditAdapter& f) { putUnitValueBack(f); });

    field->setFocusInHandler([this](FieldEditAdapter& f) {
        const FieldInfo* fi = info(f.index());
        const Limits l = FieldLimits(f.index());
        // The validator gets the limits as they stand at focus-in and the table's maximum length,
        // or 0 without a table entry.
        program_.validator.BeginFieldEdit(f, l.min, l.max, fi ? fi->maxLength : 0);
    });
    field->setFocusOutHandler([this](FieldEditAdapter& f) { check(f); });
    // Enter sends: it waits for the exchange in progress, never runs inside it.
    field->setEnterHandler([this](FieldEditAdapter& f) {
        program_.link.RunOperation([this, field = &f] { enter(*field); });
    });
    return edit;
}

// Without a table entry or a range, every limit is zero and twoRanges stays false; bounds are
// resolved against the store at each call, so a limit tied to another setting follows its current
// value.
SettingsScreen::Limits SettingsScreen::FieldLimits(int index) const {
    Limits l;
    const FieldInfo* fi = info(index);
    if (!fi || !fi->range)
        return l;
    l.min = fi->range->min.resolve(program_.store);
    l.max = fi->range->max.resolve(program_.store);
    if (fi->secondRange) {
        l.twoRanges = true;
        l.min2 = fi->secondRange->min.resolve(program_.store);
        l.max2 = fi->secondRange->max.resolve(program_.store);
    }
    return l;
}

// The second range is checked only when the entry has one; without a table entry the format is
// empty.
bool SettingsScreen::check(FieldEditAdapter& field) {
    const FieldInfo* fi = info(field.index());
    const QString format = fi ? fi->format : QString();
    const Limits l = FieldLimits(field.index());
    InputValidator& v = program_.validator;
    return l.twoRanges ? v.RangeCheck(field, l.min, l.max, format, l.min2, l.max2)
                       : v.RangeCheck(field, l.min, l.max, format);
}

// BeforeFieldCheck may change the text before it is checked, and FieldChecked runs only on an
// accepted value; the mark is refreshed whatever the outcome, so a refused entry keeps its Entry
// mark.
void SettingsScreen::enter(FieldEditAdapter& field) {
    const int index = field.index();
    BeforeFieldCheck(index);
    if (check(field)) {
        FieldChecked(index);
        // Refused, unanswered, or taken as another value: the field shows what the unit holds,
        // never the entry as if it had been taken.
        if (fieldState(index) == FieldState::Entry)
            ShowFieldValue(index, pictures_.value(index));
        program_.validator.AcceptFieldEdit(field);
    }
    refreshMark(index);
}

// Uses the picture the field was last shown with, so the restored text looks as it did; selecting
// it lets the next keystroke replace it.
void SettingsScreen::putUnitValueBack(FieldEditAdapter& field) {
    const int index = field.index();
    ShowFieldValue(index, pictures_.value(index));
    if (QLineEdit* edit = txtGeneric(index))
        edit->selectAll();
}

// Example: with scale 10, "12.3" gives 123 after rounding; if the store holds 123, the store's
// held flag decides the state, while 124 or text that rounds to nothing gives Entry. A field with
// no table entry, no edit or no stored value always reports Unit.
SettingsScreen::FieldState SettingsScreen::fieldState(int index) const {
    const FieldInfo* fi = info(index);
    const QLineEdit* edit = txtGeneric(index);
    if (!fi || !edit || !fi->isStored())
        return FieldState::Unit;
    const SettingsStore& store = program_.store;
    const std::optional<qint32> typed =
        RoundHalfEvenToInt32(program_.validator.toNumber(edit->text()) * fi->scale);
    if (!typed || *typed != store.value(fi->group, fi->param))
        return FieldState::Entry;
    switch (store.held(fi->group, fi->param)) {
    case Held::Unit:
        return FieldState::Unit;
    case Held::Unsaved:
        return FieldState::Unsaved;
    case Held::NotInUnit:
        return FieldState::NotInUnit;
    case Held::NotRead:
        return FieldState::NotRead;
    case Held::Unknown:
        return FieldState::Unknown;
    }
    return FieldState::Unit;
}

// Only Entry has its own text; every other state reuses the store's text for the matching held
// flag.
QString SettingsScreen::FieldStateText(FieldState state) {
    switch (state) {
    case FieldState::Unit:
        return HeldText(Held::Unit);
    case FieldState::Unsaved:
        return HeldText(Held::Unsaved);
    case FieldState::Entry:
        return QStringLiteral(
            "Not sent to the ZVR-100: Enter sends it, Esc puts the ZVR-100's value back.");
    case FieldState::NotInUnit:
        return HeldText(Held::NotInUnit);
    case FieldState::NotRead:
        return HeldText(Held::NotRead);
    case FieldState::Unknown:
        return HeldText(Held::Unknown);
    }
    return {};
}

// The state line comes first, a blank line, then the help; either stands alone when the other is
// empty.
QString SettingsScreen::toolTip(int index) const {
    const QString state = FieldStateText(fieldState(index));
    const QString help = HelpText(index);
    if (state.isEmpty())
        return help;
    return help.isEmpty() ? state : state + QStringLiteral("\n\n") + help;
}

// The property comparison keeps this cheap on every keystroke: palette, font and tip are rebuilt
// only when the state name changes. Starting from the application palette drops colours left by an
// earlier state.
void SettingsScreen::refreshMark(int index) {
    QLineEdit* edit = txtGeneric(index);
    if (!edit)
        return;
    const FieldState state = fieldState(index);
    const QByteArray name = stateName(state);
    if (edit->property("valueState").toByteArray() == name)
        return;
    edit->setProperty("valueState", name);
    QPalette palette = QApplication::palette(edit);
    if (state == FieldState::Entry || state == FieldState::NotInUnit)
        palette.setColor(QPalette::Base, kNotSentBase);
    const bool notKnown = state == FieldState::NotRead || state == FieldState::Unknown;
    if (notKnown)
        palette.setColor(QPalette::Text, kNotReadText);
    edit->setPalette(palette);
    QFont font = edit->font();
    font.setItalic(notKnown);
    edit->setFont(font);
    edit->setToolTip(toolTip(index));
}

// Only fields in the Entry state change, each restored with the picture it was last shown with.
void SettingsScreen::PutUnitValuesBack() {
    for (auto it = fields_.cbegin(); it != fields_.cend(); ++it) {
        if (fieldState(it.key()) == FieldState::Entry)
            ShowFieldValue(it.key(), pictures_.value(it.key()));
    }
}

void SettingsScreen::RefreshFieldMarks() {
    for (auto it = fields_.cbegin(); it != fields_.cend(); ++it)
        refreshMark(it.key());
}

// FieldIndex tells the transfer which field to send; offline, the table's field number and the raw
// text are stored instead. The busy pointer is cleared on both paths.
void SettingsScreen::FieldChecked(int index) {
    program_.state.FieldIndex = static_cast<qint16>(index);
    const FieldInfo* fi = info(index);
    if (program_.linkState.isCommOpen())
        program_.transfer.SendToUnit();
    else if (fi)
        program_.transfer.StoreFieldOffline(fi->fieldNumber, txtGeneric(index)->text());
    program_.prompts.setBusyPointer(false);
}

// Example: store 2405 with scale 10 shows 240.5, in the program's decimal separator, through the
// picture when one is given; the picture is remembered even when empty, for later put-backs.
void SettingsScreen::ShowFieldValue(int index, const QString& picture) {
    const FieldInfo* fi = info(index);
    QLineEdit* edit = txtGeneric(index);
    if (!fi || !edit || !fi->isStored())
        return;
    const double value = double(program_.store.value(fi->group, fi->param)) / fi->scale;
    const QChar sep = program_.state.DecimalSeparator;
    pictures_[index] = picture;
    edit->setText(picture.isEmpty() ? FormatGeneral(value, sep)
                                    : FormatPicture(value, picture, sep));
    // The same text may stand for a value that now came from elsewhere.
    refreshMark(index);
}

void SettingsScreen::WriteOption(int group, int param, qint32 value) {
    if (program_.linkState.isCommOpen())
        program_.transfer.EditSetting(group, param, value);
    else
        program_.store.setEntry(group, param, value);
}

// Built afresh from the entry's pieces, so the separator and any store value, inserted unscaled,
// are current whenever help is shown.
QString SettingsScreen::HelpText(int index) const {
    const FieldInfo* fi = info(index);
    if (!fi)
        return {};
    QString text;
    for (const HelpPiece& piece : fi->help) {
        switch (piece.kind) {
        case HelpPiece::Kind::Text:
            text += piece.text;
            break;
        case HelpPiece::Kind::DecimalSeparator:
            text += program_.state.DecimalSeparator;
            break;
        case HelpPiece::Kind::StoreValue:
            text += FormatGeneral(program_.store.value(piece.group, piece.param),
                                  program_.state.DecimalSeparator);
            break;
        }
    }
    return text;
}

// Tooltip events are not consumed, so Qt goes on to show the rebuilt tip; a double click on a
// field is consumed even when there is no help, and events of other objects go to the base filter.
bool SettingsScreen::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        // Ranges such as the AVR setpoint's follow the store: the tip is made as it shows.
        for (auto it = fields_.cbegin(); it != fields_.cend(); ++it) {
            if ((*it)->lineEdit() == watched)
                (*it)->lineEdit()->setToolTip(toolTip(it.key()));
        }
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
        for (auto it = fields_.cbegin(); it != fields_.cend(); ++it) {
            if ((*it)->lineEdit() == watched) {
                const QString text = HelpText(it.key());
                if (!text.isEmpty())
                    program_.prompts.messageBox(text, QStringLiteral("ZVR-100"),
                                                MsgIcon::Information);
                return true;
            }
        }
    }
    return ScreenForm::eventFilter(watched, event);
}

} // namespace zvr
