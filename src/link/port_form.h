#pragma once

#include "link/connection.h"

#include <QDialog>
#include <QString>

#include <array>

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace zvr {

class SerialPort;
struct ProgramState;

// The Communications form ("Comm Port"): where the person picks the PC port for the unit.
// In normal mode "&Initialize" runs the open sequence; in port-select mode (the firmware
// upload) it only records the port.
class PortForm : public QDialog {
    Q_OBJECT
public:
    PortForm(Connection& connection, ProgramState& state, SerialPort& port,
             QWidget* parent = nullptr);

    // A device offered (and chosen when the port is not one of Comm 1..4) on every load, e.g.
    // the built-in simulated unit or a --port given on the command line. label names it in the
    // "Other" list.
    static void setPreselectedDevice(const QString& path, const QString& label = {});
    static QString preselectedDevice();

    // The choice as the form shows it now.
    PortChoice choice() const;

public slots:
    // Escape and the title bar's close count as "&Cancel".
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fillOtherPorts();
    void selectPort();
    void initialize();
    void updateInitializeEnabled();
    QString otherDevicePath() const;
    // Upload mode: which loader the chosen port gets.
    void updateLoaderNote();

    Connection& connection_;
    ProgramState& state_;
    SerialPort& port_;
    std::array<QRadioButton*, 4> optComm_{};
    QRadioButton* optCommOther_;
    QComboBox* cboOtherPort_;
    QLabel* lblBaud_;
    QLabel* lblParity_;
    QLabel* lblDataBits_;
    QLabel* lblStopBit_;
    QLabel* lblLoader_;
    QPushButton* btnInitalize_;
    QPushButton* btnCancel_;
    // True while "&Initialize" runs: the sequence waits in the event loop, and a second click or
    // a cancel in the middle of it must not start over or pull the form away.
    bool busy_ = false;
};

} // namespace zvr
