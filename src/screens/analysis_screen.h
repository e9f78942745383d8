#pragma once

#include "pid/step_identification.h"
#include "screens/analysis_setpoints.h"
#include "screens/screen_form.h"
#include "screens/step_response_log.h"
#include "screens/step_response_poll.h"

#include <QMap>
#include <QTimer>

#include <array>
#include <cmath>
#include <optional>

class QCheckBox;
class QDial;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace zvr {

class FieldEditAdapter;
class Program;
class ResponsePlot;

// ZVR03, Analysis: steps the AVR, FCR, VAR or PF set-point of the running unit between its
// nominal and a raised or lowered value, shows the unit's response once a second (or five times a
// second with "Fast capture") on the active tab, and plots it with the step figures.
class AnalysisScreen : public ScreenForm {
    Q_OBJECT
public:
    static constexpr int kTag = screenNumber(Screen::Analysis);
    // ReturnToNominal's argument when the screen's own controls ask.
    static constexpr int kFromScreen = 1;
    // The response plot is redrawn at most this often.
    static constexpr int kPlotRefreshMs = 200;
    static inline const QString kNotAvailableMessage =
        QStringLiteral("             The communication is not available.\r\n\r\n"
                       "Please read instructions and then open the Comm Port.");

    explicit AnalysisScreen(Program& program, QWidget* parent = nullptr);
    ~AnalysisScreen() override;

    void ShowScreenValues() override;
    void Activate() override;

    StepResponsePoll& poll() { return poll_; }
    AnalysisSetpoints& setpoints() { return setpoints_; }
    StepResponseLog& log(int tab) { return logs_[static_cast<size_t>(tab)]; }
    ResponsePlot* plot(int tab) const { return plots_[static_cast<size_t>(tab)]; }
    QLineEdit* txtGeneric(int index) const { return boxes_.value(index); }
    QString HelpText(int index) const;
    // The last set-point command and the unit's reply to it.
    QString lastCommand() const { return lastCommand_; }
    QString lastReply() const { return lastReply_; }

    // The methods of the screen, by their usual names.
    void UpdateKVARValue();
    void CalculateKVARMinMAx();
    void SendAVRSetpoint() { sendSetpoint(AvrTab); }
    void SendFCRSetpoint() { sendSetpoint(FcrTab); }
    void SendVARSetpoint() { sendSetpoint(VarTab); }
    void SendPFSetpoint() { sendSetpoint(PfTab); }
    void ProcessAVRScreen() { processTab(AvrTab); }
    void ProcessFCRScreen() { processTab(FcrTab); }
    void ProcessVARScreen() { processTab(VarTab); }
    void ProcessPFScreen() { processTab(PfTab); }
    void ProcessPercentChange(int index);
    void ShowActiveTab();
    void StopMetering() { poll_.StopMetering(); }
    void StartMetering() { poll_.StartMetering(); }
    // A ribbon button pressed (index 0 nominal, 1 increment, 2 decrement) on a tab.
    void PressRibbon(int tab, int index);
    void UpdateButton(int tab, int pressed);
    void ReturnToNominal(int caller);

    // Identify (Voltage tab): reads the unit's present AVR gains and field type, fits the
    // machine to the tab's last step, shows the values and overlays the model's answer.
    void Identify();
    // The last identification (refused ones included) and the gains it was made with.
    const std::optional<StepIdentification>& identification() const { return identification_; }
    const UnitAvrGains& identifiedGains() const { return identifiedGains_; }
    // When the identified step was sent (on the acquisition's clock); NaN when none.
    double identifiedStepTime() const {
        return identifiedRecord_ ? identifiedRecord_->stepTime : NAN;
    }
    // The identified machine's measured answer, scaled to a step of stepPercent from 100 %, in
    // seconds from the step (what the PID window shows beside its prediction).
    std::vector<QPointF> MeasuredPercent(double stepPercent = 2.0) const;

signals:
    // "Design for this machine": the main window opens the PID window for the identified machine.
    void designForMachineRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Box {
        int tab = 0;
        QString format;
        bool percent = false;
    };

    QWidget* buildTab(int tab);
    void registerBox(QLineEdit* box, int index, int tab, const QString& format, bool editable,
                     bool percent);
    void initialiseTabs();
    void processTab(int tab);
    void sendSetpoint(int tab);
    void enterBox(int index);
    bool checkBox(int index);
    std::pair<double, double> boxLimits(int index) const;
    QString formatted(double value, const QString& picture) const;
    double number(const QString& text) const;
    void setBox(int index, double value, const QString& picture = {});
    void knobMoved(int tab, int position);
    void sendButton(int tab);
    double plotTarget(int tab, double setpoint) const;
    void showResponse(int tab, const QString& vrms, const QString& ifd, const QString& var,
                      const QString& pf);
    void paintLamps(int tab);
    void startPolling();
    void tabChanged(int tab);
    // The commissioning journal gets the tab's last step, with its figures and the gains in
    // force, once it is over: when the next step begins, or the screen offers the nominal back.
    void journalLastStep(int tab);

    Program& program_;
    StepResponsePoll poll_;
    AnalysisSetpoints setpoints_;
    std::array<StepResponseLog, 4> logs_{StepResponseLog(0), StepResponseLog(1), StepResponseLog(2),
                                         StepResponseLog(3)};
    // The time of each tab's step the journal has, so none goes in twice.
    std::array<double, 4> journaledStep_{NAN, NAN, NAN, NAN};
    QTabWidget* tabs_ = nullptr;
    QMap<int, QLineEdit*> boxes_;
    QMap<int, Box> boxInfo_;
    QMap<int, FieldEditAdapter*> adapters_;
    std::array<std::array<QPushButton*, 3>, 4> ribbons_{};
    std::array<QDial*, 4> knobs_{};
    std::array<QPushButton*, 4> sendButtons_{};
    std::array<QLabel*, 16> values_{};
    std::array<std::array<QFrame*, 5>, 4> lamps_{};
    std::array<QFrame*, 4> alarmSignals_{};
    std::array<ResponsePlot*, 4> plots_{};
    QCheckBox* fastCapture_ = nullptr;
    QTimer plotRefresh_;
    QString lastCommand_;
    QString lastReply_;
    bool updatingKnob_ = false;
    std::optional<StepIdentification> identification_;
    UnitAvrGains identifiedGains_;
    std::optional<StepTestRecord> identifiedRecord_;
    QPushButton* designButton_ = nullptr;
    QLabel* identifiedLabel_ = nullptr;
    int shownTab_ = 0;
};

} // namespace zvr
