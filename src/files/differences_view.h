#pragma once

#include "files/settings_differences.h"

#include <QDialog>

namespace zvr {

// The parameters a settings file would change on the unit: group, parameter, the screen field
// that shows it, both values and whether sending writes it. Only informs.
class DifferencesView : public QDialog {
    Q_OBJECT
public:
    explicit DifferencesView(const QList<SettingDifference>& differences,
                             QWidget* parent = nullptr);

    // "3 parameters differ between the file and the unit."
    static QString CountText(qsizetype count);
};

// The question before a loaded file is sent, with "Show differences" beside Yes and No.
class SendQuestionBox : public QDialog {
    Q_OBJECT
public:
    SendQuestionBox(const QString& text, const QString& title,
                    const QList<SettingDifference>& differences, QWidget* parent = nullptr);

    // Yes or No (closing the window answers No).
    bool answeredYes() const { return yes_; }
    // The differences window, created on the first click of "Show differences".
    DifferencesView* differencesView() const { return view_; }

private:
    void showDifferences();

    QList<SettingDifference> differences_;
    DifferencesView* view_ = nullptr;
    bool yes_ = false;
};

} // namespace zvr
