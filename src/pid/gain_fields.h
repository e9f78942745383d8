#pragma once

class QLineEdit;

namespace zvr {

// The gain fields the PID window fills: the Control gains screen implements this, so that the
// window knows the fields by their numbers (KP 1, KI 2, KD 3, Kg 4) and not the screen.
class GainFields {
public:
    // The Stability Range that makes the gains the person's own; only there are the PID aid's
    // gains sent to the unit.
    static constexpr int kUserGains = 21;

    // txtGeneric<index>; nullptr when there is no such field.
    virtual QLineEdit* gainField(int index) const = 0;
    // Gives txtGeneric<index> the focus.
    virtual void FocusGainField(int index) = 0;
    // Every field that shows an entry the unit did not take shows the unit's value again.
    virtual void PutUnitValuesBack() = 0;

protected:
    ~GainFields() = default;
};

} // namespace zvr
