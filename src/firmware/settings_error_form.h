#pragma once

#include <QDialog>

namespace zvr {

// frmSettingsError: the unit's calibration is out of its limits, so the upload stops before the
// loader runs and the unit has to go back to the factory.
class SettingsErrorForm : public QDialog {
    Q_OBJECT
public:
    static inline const QString kCaption = QStringLiteral("Error Uploading Firmware");
    // The three lines of the message, shown one after the other.
    static QString messageText();

    explicit SettingsErrorForm(QWidget* parent = nullptr);
};

} // namespace zvr
