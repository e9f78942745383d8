#pragma once

#include "screens/screen_form.h"

#include <QMap>

class QLineEdit;

namespace zvr {

class FieldEditAdapter;
class Program;
struct FieldInfo;

// Base of the screens that edit settings. Every numeric entry field is driven by the one field
// table: its limits, format after the check, maximum length and help text come from its entry,
// and the same Enter / focus / double-click path serves every field of every screen. A screen
// adds only what is its own (by overriding BeforeFieldCheck / FieldChecked).
class SettingsScreen : public ScreenForm {
    Q_OBJECT
public:
    SettingsScreen(int tag, const QString& caption, Program& program, QWidget* parent = nullptr);

    // txtGeneric<index>; nullptr when the screen has no such field.
    QLineEdit* txtGeneric(int index) const;
    // The text a double click on field index shows.
    QString HelpText(int index) const;

    // How the value a field shows stands with the unit; its mark (colour and tip) says so.
    enum class FieldState {
        Unit,      // what the unit gave or took, saved in it as far as the program knows
        Unsaved,   // what the unit took, in its working memory only (not yet saved)
        Entry,     // typed and not sent: Enter sends it, Esc puts the unit's value back
        NotInUnit, // typed while the link was closed, or from a file: the unit does not hold it
        NotRead,   // the program's starting value: never read from the unit
        Unknown,   // an edit of it went unanswered: the value known before, until it is read
    };
    FieldState fieldState(int index) const;
    // Every field that shows an entry not sent (or not taken) shows the unit's value again.
    void PutUnitValuesBack();
    // The first line of the field's tip, saying how its value stands.
    static QString FieldStateText(FieldState state);

protected:
    Program& program() const { return program_; }

    // Creates txtGeneric<index> for the field table's entry (screen Tag(), index) and wires it.
    QLineEdit* addField(int index);

    // Enter in field index, before its range check (the sensing-voltage snapping...).
    virtual void BeforeFieldCheck(int index) { Q_UNUSED(index); }
    // Enter in field index after the check accepted the value: sets FieldIndex, then sends the
    // field with SendToUnit, or stores it with StoreFieldOffline while the link is closed.
    virtual void FieldChecked(int index);

    // Shows the store value of field index divided by its scale: general number format, or
    // the picture when one is given.
    void ShowFieldValue(int index, const QString& picture = {});

    // An option click's write: EditSetting while the link is open, else the store directly.
    void WriteOption(int group, int param, qint32 value);

    // Marks every field as its value stands now (the store may have changed beneath it).
    void RefreshFieldMarks();

    // The field's check limits as they stand now (store-dependent ones resolved).
    struct Limits {
        double min = 0;
        double max = 0;
        bool twoRanges = false;
        double min2 = 0;
        double max2 = 0;
    };
    Limits FieldLimits(int index) const;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const FieldInfo* info(int index) const;
    void enter(FieldEditAdapter& field);
    bool check(FieldEditAdapter& field);
    void refreshMark(int index);
    QString toolTip(int index) const;
    // Esc: the field shows the unit's value again.
    void putUnitValueBack(FieldEditAdapter& field);

    Program& program_;
    QMap<int, FieldEditAdapter*> fields_;
    // The picture each field was last shown with, so a value put back looks as it did.
    QMap<int, QString> pictures_;
};

} // namespace zvr
