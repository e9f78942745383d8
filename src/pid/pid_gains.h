#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

namespace zvr {

// How the regulator drives the generator: its field directly (main field, a first-order plant)
// or through an exciter (a second-order plant). CnfSettings 3 = 1 means main field.
enum class FieldType { Main, Exciter };

constexpr int kFieldTypeParam = 3;
constexpr int kMainFieldCode = 1;

FieldType FieldTypeFromCode(qint32 cnfFieldType);

// Raw controller gains, as the pole placement gives them.
struct PidGainValues {
    double kp = 0.0;
    double ki = 0.0;
    double kd = 0.0;
};

// PI controller on 1/(1 + sT): closed-loop poles p +- jq with a = T/8 + 0.5, p = -4/a, q = p/5.
PidGainValues MainFieldGains(double tdo);
// PID controller on 1/((1 + sT)(1 + sTe)): closed-loop poles p +- jq and r with p = -4/a,
// q = p/4, r = 5p, where a = T/3 + 0.5 is passed in.
PidGainValues ExciterFieldGains(double tdo, double texc, double a);

// The poles the two formula sets place, for checking a design against its polynomial.
struct DesignPoles {
    double p = 0.0; // real part of the complex pair
    double q = 0.0; // its imaginary part (sign as designed, negative)
    double r = 0.0; // the real pole (exciter field only)
};
DesignPoles MainFieldPoles(double tdo);
DesignPoles ExciterFieldPoles(double tdo);

// The exciter time constants worth offering for a T'do: from just above T'do/51 to T'do/2, at
// most 3.00 s, in steps of 0.01 s, and the one proposed (T'do/6).
struct ExciterChoices {
    bool valid = false;  // false: no T'do to build from (hi is 0 or less)
    QStringList entries; // formatted "0.00"; every one "0.00" for a main field
    QString proposed;    // "0.00" for a main field
};
ExciterChoices ExciterTimeConstants(double tdo, FieldType field, QChar decimalSeparator);

// One design as the PID window shows it: the gains computed and formatted for the boxes.
struct PidDesign {
    bool ok = false;     // false: the time constants give nothing (message kNoTimeConstants)
    double texc = 0.0;   // the exciter time constant used (T'do/6 when the one given is
                         // below T'do/50 or above T'do/2)
    PidGainValues raw;   // unrounded
    PidGainValues shown; // what the boxes hold: KP, KI to 0.01, KD to a whole number
    double kg = 1.0;     // loop gain, always 1
    QString kpText, kiText, kdText, kgText;
};
// The window's computation and nothing else (the PID window and the command line both use it).
PidDesign DesignPidGains(double tdo, double texc, FieldType field,
                         QChar decimalSeparator = QLatin1Char('.'));

// "Please input the Time constants T'do and Texc", title "PID Settings".
extern const QString kNoTimeConstants;
extern const QString kPidSettingsTitle;

} // namespace zvr
