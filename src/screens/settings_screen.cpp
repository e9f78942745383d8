#include "screens/settings_screen.h"

#include "common/number_format.h"
#include "common/numeric_picture.h"
#include "common/user_prompts.h"
#include "program/program.h"
#include "settings/field_edit_adapter.h"
#include "settings/field_table.h"

#include <QEvent>
#include <QLineEdit>

namespace zvr {

SettingsScreen::SettingsScreen(int tag, const QString& caption, Program& program, QWidget* parent)
    : ScreenForm(tag, caption, parent), program_(program) {}

const FieldInfo* SettingsScreen::info(int index) const {
    return fieldOnScreen(Tag(), index);
}

QLineEdit* SettingsScreen::txtGeneric(int index) const {
    const auto it = fields_.find(index);
    return it == fields_.end() ? nullptr : (*it)->lineEdit();
}

QLineEdit* SettingsScreen::addField(int index) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QStringLiteral("txtGeneric%1").arg(index));
    auto* field = new FieldEditAdapter(edit, index, program_.validator);
    fields_.insert(index, field);
    edit->installEventFilter(this);
    // The double click's help as the tip too, brought up to date each time it shows.
    edit->setToolTip(HelpText(index));

    field->setFocusInHandler([this](FieldEditAdapter& f) {
        const FieldInfo* fi = info(f.index());
        const Limits l = FieldLimits(f.index());
        program_.validator.BeginFieldEdit(f, l.min, l.max, fi ? fi->maxLength : 0);
    });
    field->setFocusOutHandler([this](FieldEditAdapter& f) { check(f); });
    // Enter sends: it waits for the exchange in progress, never runs inside it.
    field->setEnterHandler([this](FieldEditAdapter& f) {
        program_.link.RunOperation([this, field = &f] { enter(*field); });
    });
    return edit;
}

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

bool SettingsScreen::check(FieldEditAdapter& field) {
    const FieldInfo* fi = info(field.index());
    const QString format = fi ? fi->format : QString();
    const Limits l = FieldLimits(field.index());
    InputValidator& v = program_.validator;
    return l.twoRanges ? v.RangeCheck(field, l.min, l.max, format, l.min2, l.max2)
                       : v.RangeCheck(field, l.min, l.max, format);
}

void SettingsScreen::enter(FieldEditAdapter& field) {
    const int index = field.index();
    BeforeFieldCheck(index);
    if (check(field)) {
        FieldChecked(index);
        program_.validator.AcceptFieldEdit(field);
    }
}

void SettingsScreen::FieldChecked(int index) {
    program_.state.FieldIndex = static_cast<qint16>(index);
    const FieldInfo* fi = info(index);
    if (program_.linkState.isCommOpen())
        program_.transfer.SendToUnit();
    else if (fi)
        program_.transfer.StoreFieldOffline(fi->fieldNumber, txtGeneric(index)->text());
    program_.prompts.setBusyPointer(false);
}

void SettingsScreen::ShowFieldValue(int index, const QString& picture) {
    const FieldInfo* fi = info(index);
    QLineEdit* edit = txtGeneric(index);
    if (!fi || !edit || !fi->isStored())
        return;
    const double value = double(program_.store.value(fi->group, fi->param)) / fi->scale;
    const QChar sep = program_.state.DecimalSeparator;
    edit->setText(picture.isEmpty() ? FormatGeneral(value, sep)
                                    : FormatPicture(value, picture, sep));
}

void SettingsScreen::WriteOption(int group, int param, qint32 value) {
    if (program_.linkState.isCommOpen())
        program_.transfer.EditSetting(group, param, value);
    else
        program_.store.setValue(group, param, value);
}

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

bool SettingsScreen::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        // Ranges such as the AVR setpoint's follow the store: the tip is made as it shows.
        for (auto it = fields_.cbegin(); it != fields_.cend(); ++it) {
            if ((*it)->lineEdit() == watched)
                (*it)->lineEdit()->setToolTip(HelpText(it.key()));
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
