#pragma once

#include "pid/pid_gains.h"
#include "pid/pid_list.h"

#include <QDialog>

#include <array>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace zvr {

class GainFields;
class PredictionChart;
class Program;

// PIDForm: proposes the AVR gains from the generator's and exciter's time constants, shows the
// step response they should give on the model plant, keeps the user's list of gain sets, and
// hands the gains to the Control gains screen and the unit.
class PidForm : public QDialog {
    Q_OBJECT
public:
    static inline const QString kCaption = QStringLiteral(" P I D WINDOW");

    // gains: the Control gains screen's fields the result goes to (may be null). listFile and
    // programFolder: where the PID list is kept and where earlier versions kept it.
    PidForm(Program& program, GainFields* gains, QWidget* parent = nullptr,
            QString listFile = PidList::UserFilePath(), QString programFolder = {});

    // Fills the four output boxes for the time constants; texc comes back as the one used.
    void ComputePIDGains(double frequency, double tdo, double& texc);

    PredictionChart* predictionChart() const { return prediction_; }

    // "Design for this machine": the identified time constants in the input boxes, the gains
    // computed for them, and the answer measured with the present gains (s after the step, % of
    // nominal for a 2 % step) beside their prediction.
    void UseMachine(double tdo, double texc, const std::vector<QPointF>& measured);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FieldType fieldType() const;
    double number(const QString& text) const;
    void setCaptions(const QString& input, const QString& output);
    void setExciterBoxEnabled(bool enabled);
    void connectChoice(QComboBox* box, void (PidForm::*handler)());

    // Selection handlers of the three input lists.
    void genTimeConstChosen();
    void exciterTimeConstChosen();
    void frequencyChosen();

    void updatePrediction();
    void addToList();
    void getFromList();
    void removeRecord();
    void updateGain();

    Program& program_;
    GainFields* gains_;
    QString listFile_;

    QLineEdit* txtGenName_ = nullptr;
    QComboBox* cboGenFrequency_ = nullptr;
    QComboBox* cboGenTimeConst_ = nullptr;
    QComboBox* cboExciterTimeConst_ = nullptr;
    std::array<QLineEdit*, 4> txtGainPID_{};
    QComboBox* cboPIDList_ = nullptr;
    QGroupBox* fraInput_ = nullptr;
    QGroupBox* fraOutput_ = nullptr;
    PredictionChart* prediction_ = nullptr;

    // Set while a record of the PID list is put into the fields.
    bool loadingRecord_ = false;
};

} // namespace zvr
