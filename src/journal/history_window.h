#pragma once

#include "journal/journal_view.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace zvr {

class UnitJournal;
class UserPrompts;

// File > Commissioning History: the journal's entries, newest first, filtered by unit tag, day
// and setting and by a search, with the edits not saved in their unit marked; the rows shown can
// be exported as CSV. One window per main window; it stays open beside it.
class HistoryWindow : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Commissioning History");
    static inline const QString kNotSavedText = QStringLiteral("not saved");
    static inline const QString kAllUnits = QStringLiteral("All units");
    static inline const QString kAllDays = QStringLiteral("All days");
    static inline const QString kAllSettings = QStringLiteral("All settings");

    HistoryWindow(UnitJournal& journal, UserPrompts& prompts, QWidget* parent = nullptr);

    // Shows owner's window, making it first, with the journal read afresh.
    static HistoryWindow* showFor(UnitJournal& journal, UserPrompts& prompts, QWidget* owner);

    // Reads the journal file again and shows it under the filters chosen.
    void Reload();
    // The CSV of the rows shown, to a file the person chooses; false when none was written.
    bool ExportCsv();
    // Asks the person for the tag recorded with this run's changes from now on.
    void TagUnit();

    const JournalView& view() const { return view_; }
    QTableWidget* table() const { return table_; }
    const QList<qsizetype>& shownRows() const { return shown_; }

private:
    void fillFilters();
    void showRows();
    HistoryFilter filter() const;

    UnitJournal& journal_;
    UserPrompts& prompts_;
    JournalView view_;
    QList<qsizetype> shown_;
    QComboBox* cboUnit_ = nullptr;
    QComboBox* cboDay_ = nullptr;
    QComboBox* cboSetting_ = nullptr;
    QLineEdit* txtSearch_ = nullptr;
    QTableWidget* table_ = nullptr;
    QLabel* lblCount_ = nullptr;
    QLabel* lblTag_ = nullptr;
    // What the last read of the file found besides the entries.
    int damaged_ = 0;
    QString readError_;
};

} // namespace zvr
