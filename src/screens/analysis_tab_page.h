#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <array>

class QDial;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zvr {

class ResponsePlot;
class StepResponseLog;
class UserPrompts;

// What differs between the Analysis screen's four tabs: caption, set-point parameter and scale,
// the txtGeneric indices of the boxes (nominal, increment, increase %, decrement, decrease %,
// current set-point, meter value; -1 none), their formats and captions, and the unit that ends
// the return-to-nominal question.
struct AnalysisTabInfo {
    const char* caption;
    const char* name; // "AVR", "FCR", "VAR", "PF"
    int param;
    int scale;
    int nominal, increment, increasePct, decrement, decreasePct, current, meter;
    const char* valueFormat;
    const char* percentFormat;
    const char* nominalCaption;
    const char* incrementCaption;
    const char* increaseCaption;
    const char* decrementCaption;
    const char* decreaseCaption;
    const char* returnUnit;
};
const AnalysisTabInfo& analysisTabInfo(int tab);
// The VAR tab's kvar box.
constexpr int kKvarBox = 11;

// One tab of the Analysis screen as laid out: its boxes, ribbon, knob, Send button, response
// status labels, alarm lamps and plot. The screen gives them their behaviour.
class AnalysisTabPage : public QWidget {
    Q_OBJECT
public:
    struct BoxSpec {
        int index;
        QString format;
        bool editable;
        bool percent;
        QLineEdit* edit;
    };

    AnalysisTabPage(int tab, StepResponseLog& log, UserPrompts& prompts, QWidget* parent = nullptr);

    // A pressed ribbon button is red, a released one light grey.
    static void PaintRibbon(QPushButton* button, bool pressed);
    // AnalysisLamps colours: red 255, black 0.
    static void PaintLamp(QFrame* lamp, int colour);

    QList<BoxSpec> boxes;
    std::array<QPushButton*, 3> ribbons{};
    QDial* knob = nullptr;
    QPushButton* send = nullptr;
    std::array<QLabel*, 4> values{}; // Vrms, Ifd, VAR, PF
    std::array<QFrame*, 5> lamps{};
    QFrame* alarmSignal = nullptr;
    ResponsePlot* plot = nullptr;
    // Voltage tab only: identify the machine from the last step, and design gains for it.
    QPushButton* identify = nullptr;
    QPushButton* design = nullptr;
    QLabel* identified = nullptr;

private:
    QLineEdit* addBox(int index, const QString& format, bool editable, bool percent = false);
};

} // namespace zvr
