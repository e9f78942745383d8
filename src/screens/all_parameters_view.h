#pragma once

#include <QWidget>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace zvr {

class ParameterFilterModel;
class ParameterTableModel;
class Program;
struct FieldInfo;
struct ParameterInfo;

// Every parameter of the unit in one table, beside the six screens: its value from the store
// (the calibration group from the unit, in factory mode only), the range an entry is checked
// against, the factory value and a "modified" mark. A search and a "modified only" toggle pick
// the rows; a value is entered in place and takes the screens' way to the unit or the store.
class AllParametersView : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("All Parameters");

    explicit AllParametersView(Program& program, QWidget* parent = nullptr);
    ~AllParametersView() override;

    ParameterTableModel& table() const { return *table_; }
    ParameterFilterModel& rows() const { return *rows_; }
    QTableView* tableView() const { return tblParameters_; }

    // The person's entry for one parameter, as Enter in a screen field: it waits for the
    // exchange in progress, then checks the value and sends it (link open) or stores it.
    void EnterValue(int group, int param, const QString& text);
    // The description of the parameter shown in row (double click, F1).
    void ShowDescription(int row);
    // The rows shown, as text, to the clipboard.
    void CopyAsText();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply(int group, int param, const QString& text);
    // Through the screen field's check, then SendField or StoreFieldOffline.
    bool enterField(const FieldInfo& field, QString text);
    // Through the catalogue's limits, then EditSetting or the store.
    bool enterRaw(const ParameterInfo& p, const QString& text);
    // An option's text ("Three phase") becomes its number; anything else stays as typed.
    static QString optionNumber(const ParameterInfo& p, const QString& text);
    // Calibration rows follow the factory mode; entering it reads them from the unit.
    void followFactoryMode();
    void readCalibration();
    void readCalibrationNow();
    void showCount();
    void fitToScreen();

    Program& program_;
    std::unique_ptr<ParameterTableModel> table_;
    std::unique_ptr<ParameterFilterModel> rows_;
    bool fitted_ = false; // sized and placed at its first showing
    QLineEdit* txtSearch_ = nullptr;
    QCheckBox* chkModifiedOnly_ = nullptr;
    QPushButton* btnCopyAsText_ = nullptr;
    QTableView* tblParameters_ = nullptr;
    QLabel* lblCount_ = nullptr;
    bool calibrationWaiting_ = false;
};

} // namespace zvr
