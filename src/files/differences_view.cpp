/*
 * Builds the two dialogs used before a loaded settings file is sent to the unit. SendQuestionBox
 * asks a yes/no question and keeps its own copy of the SettingDifference list. On "Show
 * differences" it opens a DifferencesView built from that copy. The view is a read-only table with
 * one row per difference and a count sentence above it. Only a click on Yes sets yes_, so every
 * other way of closing the question reads as No.
 */
#include "files/differences_view.h"

#include "common/screen_id.h"
#include "settings/setting_groups.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zvr {

namespace {

// The enum values are the column indexes passed to setItem; they follow the order of the header
// labels set in the constructor.
enum Column { GroupColumn, ParamColumn, FieldColumn, UnitColumn, FileColumn, SentColumn };

// The flags leave out ItemIsEditable, so no cell can be changed. Vertical centring is added to
// whatever horizontal alignment the caller passes.
QTableWidgetItem* cell(const QString& text, Qt::Alignment align = Qt::AlignLeft) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setTextAlignment(align | Qt::AlignVCenter);
    return item;
}

} // namespace

// Three wordings are chosen by count. 0 gives the "same values" sentence, 1 the singular, and any
// other number the plural, e.g. 12 gives "12 parameters differ between the file and the unit."
QString DifferencesView::CountText(qsizetype count) {
    if (count == 0)
        return QStringLiteral("The file holds the same values as the unit.");
    if (count == 1)
        return QStringLiteral("1 parameter differs between the file and the unit.");
    return QStringLiteral("%1 parameters differ between the file and the unit.").arg(count);
}

DifferencesView::DifferencesView(const QList<SettingDifference>& differences, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("frmDifferences"));
    setWindowTitle(QStringLiteral("Differences between the file and the ZVR-100"));

    auto* count = new QLabel(CountText(differences.size()), this);
    count->setObjectName(QStringLiteral("lblDifferenceCount"));

    // The row count comes from the list and the six columns match the Column enum.
    auto* table = new QTableWidget(int(differences.size()), 6, this);
    table->setObjectName(QStringLiteral("tblDifferences"));
    table->setHorizontalHeaderLabels({QStringLiteral("Group"), QStringLiteral("Parameter"),
                                      QStringLiteral("Field"), QStringLiteral("ZVR-100"),
                                      QStringLiteral("File"), QStringLiteral("Sent")});
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    for (int row = 0; row < differences.size(); ++row) {
        const SettingDifference& d = differences[row];
        // A negative screen marks a parameter that no screen field shows. For example, screen 2
        // with label "KP" gives ScreenCaption(2) + ": KP"; otherwise the row shows the parameter's
        // name with the note.
        const QString field = d.screen >= 0
                                  ? ScreenCaption(d.screen) + QStringLiteral(": ") + d.label
                                  : d.name + QStringLiteral(" (not on a screen)");
        table->setItem(row, GroupColumn, cell(groupCodes().value(d.group)));
        table->setItem(row, ParamColumn, cell(QString::number(d.param), Qt::AlignRight));
        table->setItem(row, FieldColumn, cell(field));
        table->setItem(row, UnitColumn, cell(d.unitValue, Qt::AlignRight));
        table->setItem(row, FileColumn, cell(d.fileValue, Qt::AlignRight));
        // Some parameters are never written by a file transfer; say so rather than let the
        // list suggest they change.
        table->setItem(
            row, SentColumn,
            cell(d.sent ? QStringLiteral("yes") : QStringLiteral("no, the unit keeps its value")));
    }
    // The columns are first fitted to their contents; stretching the last one afterwards lets Sent
    // take up whatever width is left.
    table->resizeColumnsToContents();
    table->horizontalHeader()->setStretchLastSection(true);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Close only closes the window. The view belongs to its parent, so closing hides it and does
    // not delete it.
    connect(buttons, &QDialogButtonBox::rejected, this, &DifferencesView::close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(count);
    layout->addWidget(table);
    layout->addWidget(buttons);
    resize(720, 420);
}

SendQuestionBox::SendQuestionBox(const QString& text, const QString& title,
                                 const QList<SettingDifference>& differences, QWidget* parent)
    : QDialog(parent), differences_(differences) {
    setObjectName(QStringLiteral("frmSendQuestion"));
    setWindowTitle(title);
    setModal(true);

    auto* icon = new QLabel(this);
    // The icon takes the style's message-box size, so it matches standard message boxes.
    const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(size, size));
    icon->setAlignment(Qt::AlignTop);
    auto* message = new QLabel(text, this);
    message->setObjectName(QStringLiteral("lblQuestion"));
    message->setWordWrap(true);
    message->setMinimumWidth(420);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* show =
        buttons->addButton(QStringLiteral("Show differences"), QDialogButtonBox::ActionRole);
    show->setObjectName(QStringLiteral("cmdShowDifferences"));
    // With auto-default off, Enter does not trigger "Show differences"; Yes is made the default
    // below, so Enter answers Yes.
    show->setAutoDefault(false);
    QPushButton* yes = buttons->addButton(QDialogButtonBox::Yes);
    yes->setObjectName(QStringLiteral("cmdYes"));
    QPushButton* no = buttons->addButton(QDialogButtonBox::No);
    no->setObjectName(QStringLiteral("cmdNo"));
    yes->setDefault(true);

    auto* row = new QHBoxLayout;
    row->addWidget(icon);
    row->addWidget(message, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);

    connect(show, &QPushButton::clicked, this, &SendQuestionBox::showDifferences);
    // yes_ is set before accept(), so answeredYes() already reads true when exec() returns.
    connect(yes, &QPushButton::clicked, this, [this] {
        yes_ = true;
        accept();
    });
    // No and the window's close both end in reject() with yes_ still false.
    connect(no, &QPushButton::clicked, this, &SendQuestionBox::reject);
}

// The view is created once, as a child of this box; later clicks show and raise the same window.
// show() rather than exec() leaves the question answerable while the view is open.
void SendQuestionBox::showDifferences() {
    // Beside the question, not in front of it: the person may compare and then answer.
    if (!view_)
        view_ = new DifferencesView(differences_, this);
    view_->show();
    view_->raise();
}

} // namespace zvr
