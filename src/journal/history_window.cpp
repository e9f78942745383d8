/*
 * Shows the unit journal as a filterable table in a window of its own. Reload reads the journal
 * file again, rebuilds the JournalView, refills the three filter boxes and redraws the table. A
 * change to any filter box or to the search text calls showRows, which asks the view for the
 * matching entry indexes and keeps them in shown_, so Export writes exactly the rows on screen.
 * showFor reuses a window that is already a direct child of the owner rather than opening another.
 */
#include "journal/history_window.h"

#include "common/user_prompts.h"
#include "journal/journal_file.h"
#include "journal/unit_journal.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zvr {

namespace {

// The columns the table shows, as indexes into JournalView::kColumns.
const QList<int> kShownColumns = {0, 1, 2, 5, 6, 7, 8, 9, 10, 11, 12, 13};
// Background for every cell of an entry the view reports as not saved.
const QColor kNotSavedColour(255, 236, 179);

} // namespace

HistoryWindow::HistoryWindow(UnitJournal& journal, UserPrompts& prompts, QWidget* parent)
    : QWidget(parent, Qt::Window), journal_(journal), prompts_(prompts) {
    setObjectName(QStringLiteral("frmHistory"));
    setWindowTitle(kTitle);

    auto* filters = new QHBoxLayout;
    const auto combo = [&](const QString& name, const QString& label) {
        auto* box = new QComboBox(this);
        box->setObjectName(name);
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        filters->addWidget(new QLabel(label, this));
        filters->addWidget(box);
        // All three boxes and the search field redraw through showRows. fillFilters blocks these
        // signals while refilling, so Reload redraws the table once.
        connect(box, &QComboBox::currentIndexChanged, this, &HistoryWindow::showRows);
        return box;
    };
    cboUnit_ = combo(QStringLiteral("cboUnit"), QStringLiteral("Unit:"));
    cboDay_ = combo(QStringLiteral("cboDay"), QStringLiteral("Day:"));
    cboSetting_ = combo(QStringLiteral("cboSetting"), QStringLiteral("Setting:"));
    txtSearch_ = new QLineEdit(this);
    txtSearch_->setObjectName(QStringLiteral("txtSearch"));
    txtSearch_->setPlaceholderText(QStringLiteral("Search"));
    txtSearch_->setClearButtonEnabled(true);
    connect(txtSearch_, &QLineEdit::textChanged, this, &HistoryWindow::showRows);
    filters->addWidget(txtSearch_, 1);

    table_ = new QTableWidget(this);
    table_->setObjectName(QStringLiteral("tblHistory"));
    table_->setColumnCount(int(kShownColumns.size()));
    QStringList headers;
    // Header c and the cells of column c both come from kShownColumns[c], so headers and cells
    // stay aligned.
    for (int c : kShownColumns)
        headers << JournalView::kColumns[c];
    table_->setHorizontalHeaderLabels(headers);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setWordWrap(false);

    auto* buttons = new QHBoxLayout;
    lblTag_ = new QLabel(this);
    lblTag_->setObjectName(QStringLiteral("lblTag"));
    buttons->addWidget(lblTag_);
    const auto button = [&](const QString& name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        buttons->addWidget(b);
        return b;
    };
    connect(button(QStringLiteral("cmdTag"), QStringLiteral("&Tag this unit...")),
            &QPushButton::clicked, this, &HistoryWindow::TagUnit);
    buttons->addStretch(1);
    lblCount_ = new QLabel(this);
    lblCount_->setObjectName(QStringLiteral("lblCount"));
    buttons->addWidget(lblCount_);
    connect(button(QStringLiteral("cmdRefresh"), QStringLiteral("&Refresh")), &QPushButton::clicked,
            this, &HistoryWindow::Reload);
    connect(button(QStringLiteral("cmdExport"), QStringLiteral("&Export CSV...")),
            &QPushButton::clicked, this, [this] { ExportCsv(); });
    connect(button(QStringLiteral("cmdClose"), QStringLiteral("&Close")), &QPushButton::clicked,
            this, &QWidget::close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(table_, 1);
    layout->addLayout(buttons);
    resize(1180, 560);
}

HistoryWindow* HistoryWindow::showFor(UnitJournal& journal, UserPrompts& prompts, QWidget* owner) {
    // Only direct children of owner are searched; without an owner, every call makes a new window.
    auto* window =
        owner ? owner->findChild<HistoryWindow*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (!window)
        window = new HistoryWindow(journal, prompts, owner);
    // Reloads even a window that was already open, so it shows the journal as it is now.
    window->Reload();
    // show() alone does not bring back a minimized window, so it is restored to normal size first.
    if (window->isMinimized())
        window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

void HistoryWindow::Reload() {
    const JournalFile::Contents contents = JournalFile::read(journal_.path());
    view_ = JournalView(contents.entries);
    // Kept for the count line, which showRows rebuilds on every filter change.
    damaged_ = contents.damaged;
    readError_ = contents.error;
    fillFilters();
    showRows();
    lblCount_->setToolTip(QDir::toNativeSeparators(journal_.path()));
    lblTag_->setText(journal_.tag().isEmpty()
                         ? QStringLiteral("This unit has no tag")
                         : QStringLiteral("This unit: %1").arg(journal_.tag()));
}

void HistoryWindow::fillFilters() {
    // The choices follow the journal; what was chosen stays chosen while it is still there.
    const auto refill = [](QComboBox* box, const QString& all, const QStringList& items,
                           const QList<QVariant>& data) {
        // The current item's data is the key: a string for a tag or code, a date for a day. The
        // "all" item holds an invalid QVariant, so a choice of "all" stays "all".
        const QVariant chosen = box->currentData();
        // Blocks currentIndexChanged while clearing and refilling, so showRows does not run for
        // each intermediate index.
        const QSignalBlocker quiet(box);
        box->clear();
        box->addItem(all, QVariant());
        for (qsizetype i = 0; i < items.size(); ++i)
            box->addItem(items[i], data[i]);
        // An invalid key picks index 0. A chosen value no longer in the journal gives -1 from
        // findData and falls back to "all" as well.
        const int at = chosen.isValid() ? box->findData(chosen) : 0;
        box->setCurrentIndex(at < 0 ? 0 : at);
    };
    const QStringList tags = view_.tags();
    QList<QVariant> tagData;
    for (const QString& t : tags)
        tagData << t;
    refill(cboUnit_, kAllUnits, tags, tagData);

    QStringList days;
    QList<QVariant> dayData;
    for (const QDate& d : view_.days()) {
        days << d.toString(Qt::ISODate);
        dayData << d;
    }
    refill(cboDay_, kAllDays, days, dayData);

    const QStringList settings = view_.settings();
    QList<QVariant> codes;
    // The box shows the full setting text but filters by its first two space-separated words. For
    // example, "cnf 10 sensing current" is keyed by "cnf 10".
    for (const QString& s : settings)
        codes << s.section(QLatin1Char(' '), 0, 1);
    refill(cboSetting_, kAllSettings, settings, codes);
}

HistoryFilter HistoryWindow::filter() const {
    HistoryFilter f;
    // An "all" item's invalid QVariant gives an empty tag and code and a null date.
    f.tag = cboUnit_->currentData().toString();
    f.day = cboDay_->currentData().toDate();
    f.code = cboSetting_->currentData().toString();
    f.search = txtSearch_->text();
    return f;
}

void HistoryWindow::showRows() {
    // shown_ holds view entry indexes in table row order, so row r is entry shown_[r].
    shown_ = view_.rows(filter());
    table_->setRowCount(int(shown_.size()));
    for (int r = 0; r < int(shown_.size()); ++r) {
        const qsizetype index = shown_[r];
        const QStringList fields = view_.fields(index);
        const bool notSaved = view_.notSaved(index);
        for (int c = 0; c < int(kShownColumns.size()); ++c) {
            // QList::value gives an empty cell when an entry has fewer fields than the column
            // index.
            auto* item = new QTableWidgetItem(fields.value(kShownColumns[c]));
            if (notSaved)
                item->setBackground(kNotSavedColour);
            table_->setItem(r, c, item);
        }
    }
    table_->resizeColumnsToContents();
    QString count =
        QStringLiteral("%1 of %2 entries").arg(shown_.size()).arg(view_.entries().size());
    // For example, "12 of 40 entries, 2 damaged line(s) skipped"; a read error replaces the whole
    // line instead.
    if (damaged_ > 0)
        count += QStringLiteral(", %1 damaged line(s) skipped").arg(damaged_);
    if (!readError_.isEmpty())
        count = QStringLiteral("The journal cannot be read: %1").arg(readError_);
    lblCount_->setText(count);
}

bool HistoryWindow::ExportCsv() {
    QString path = prompts_.saveFileName(QStringLiteral("Export History"), QString(),
                                         QStringLiteral("CSV Files (*.csv)"));
    if (path.isEmpty())
        return false;
    // A name with no suffix gets ".csv", so "history" becomes "history.csv". A name with another
    // suffix, such as "history.txt", is kept as typed.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".csv");
    QSaveFile file(path);
    // Exports only shown_, which are the rows the current filters left, in their on-screen order.
    const QByteArray csv = view_.csv(shown_);
    if (!file.open(QIODevice::WriteOnly) || file.write(csv) != csv.size() || !file.commit()) {
        prompts_.messageBox(QStringLiteral("The file %1 could not be written: %2")
                                .arg(QDir::toNativeSeparators(path), file.errorString()),
                            kTitle, MsgIcon::Exclamation);
        return false;
    }
    return true;
}

void HistoryWindow::TagUnit() {
    const std::optional<QString> tag = prompts_.inputBox(
        QStringLiteral("The name the journal records this unit's changes under (for example "
                       "\"G1 AVR\"):"),
        kTitle, journal_.tag());
    // A cancelled box gives no value and leaves the tag as it was.
    if (!tag)
        return;
    journal_.setTag(*tag);
    // Reloads so the label and the table follow the new tag.
    Reload();
}

} // namespace zvr
