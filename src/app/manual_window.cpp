/*
 * Shows the built-in Markdown manual in its own window, with a contents tree built from the
 * document's headings, the page beside it and a search row above. Each tree item keeps its
 * heading's character position, and that position links the tree and the page in both directions.
 * showFor keeps one window per owner. findNext searches from the current selection and wraps once
 * round the document.
 */
#include "app/manual_window.h"

#include "common/screen_id.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <array>

namespace zvr {

namespace {

// Role under which each contents item keeps the character position of its heading block.
constexpr int kBlockRole = Qt::UserRole;

} // namespace

// Qt::Window makes this a top-level window while the parent still owns it, so showFor can find it
// again as a direct child.
ManualWindow::ManualWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("frmManual"));
    setWindowTitle(QStringLiteral("Veltrix-ZVR-100 Manual"));

    findBox_ = new QLineEdit(this);
    findBox_->setObjectName(QStringLiteral("txtFind"));
    findBox_->setPlaceholderText(QStringLiteral("Search the manual"));
    findBox_->setClearButtonEnabled(true);
    auto* previous = new QPushButton(QStringLiteral("&Previous"), this);
    previous->setObjectName(QStringLiteral("cmdFindPrevious"));
    auto* next = new QPushButton(QStringLiteral("&Next"), this);
    next->setObjectName(QStringLiteral("cmdFindNext"));
    findStatus_ = new QLabel(this);
    findStatus_->setObjectName(QStringLiteral("lblFindStatus"));

    contents_ = new QTreeWidget(this);
    contents_->setObjectName(QStringLiteral("treContents"));
    contents_->setHeaderHidden(true);
    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("txtManual"));
    browser_->setOpenExternalLinks(true);
    // The document must be loaded here, before fillContents walks its blocks. It is read as
    // Markdown so that headings carry their levels.
    browser_->setSource(QUrl(kSource), QTextDocument::MarkdownResource);

    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QStringLiteral("&Find:"), this));
    searchRow->addWidget(findBox_, 1);
    searchRow->addWidget(previous);
    searchRow->addWidget(next);
    searchRow->addWidget(findStatus_);
    // Item 0 is the "&Find:" label added just above. As its buddy, the search box takes focus on
    // Alt+F.
    static_cast<QLabel*>(searchRow->itemAt(0)->widget())->setBuddy(findBox_);

    auto* split = new QSplitter(this);
    split->addWidget(contents_);
    split->addWidget(browser_);
    split->setStretchFactor(1, 1);
    split->setSizes({250, 670});

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(searchRow);
    layout->addWidget(split, 1);
    resize(920, 680);

    fillContents();
    connect(contents_, &QTreeWidget::itemActivated, this, &ManualWindow::showHeading);
    connect(contents_, &QTreeWidget::itemClicked, this, &ManualWindow::showHeading);
    connect(findBox_, &QLineEdit::returnPressed, this, [this] { findNext(); });
    // Any edit clears an old "Not found", so the message never refers to text that is no longer in
    // the box.
    connect(findBox_, &QLineEdit::textChanged, findStatus_, &QLabel::clear);
    connect(next, &QPushButton::clicked, this, [this] { findNext(); });
    connect(previous, &QPushButton::clicked, this, [this] { findNext(true); });

    // The keys every help window answers to.
    auto* focusFind = new QAction(this);
    focusFind->setShortcuts(QKeySequence::Find);
    connect(focusFind, &QAction::triggered, this, [this] {
        findBox_->setFocus();
        findBox_->selectAll();
    });
    auto* findAgain = new QAction(this);
    findAgain->setShortcuts(QKeySequence::FindNext);
    connect(findAgain, &QAction::triggered, this, [this] { findNext(); });
    auto* findBack = new QAction(this);
    findBack->setShortcuts(QKeySequence::FindPrevious);
    connect(findBack, &QAction::triggered, this, [this] { findNext(true); });
    // The actions are added to the window so their shortcuts work anywhere in it, not only in the
    // search box.
    addActions({focusFind, findAgain, findBack});
}

// The four settings screens share one section. Any number that no case names, including numbers
// outside the enum, falls back to "Using the program".
QString ManualWindow::SectionFor(int screen) {
    switch (static_cast<Screen>(screen)) {
    case Screen::SystemConfiguration:
    case Screen::SettingAdjustments:
    case Screen::ControlGains:
    case Screen::Protection:
        return QStringLiteral("The settings screens");
    case Screen::Analysis:
        return QStringLiteral("Step response analysis");
    case Screen::Metering:
        return QStringLiteral("Metering and trends");
    }
    return QStringLiteral("Using the program");
}

// Reuses the owner's direct ManualWindow child when there is one; a null owner always gets a new
// window. A heading the manual lacks leaves the page where it was.
ManualWindow* ManualWindow::showFor(QWidget* owner, const QString& heading) {
    auto* window =
        owner ? owner->findChild<ManualWindow*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (!window)
        window = new ManualWindow(owner);
    if (window->isMinimized())
        window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
    // Once shown, so that the page has its size to scroll in.
    if (!heading.isEmpty())
        window->showSection(heading);
    return window;
}

void ManualWindow::fillContents() {
    contents_->clear();
    // The title, its sections and their parts, as the headings nest.
    std::array<QTreeWidgetItem*, 3> last{};
    for (QTextBlock block = browser_->document()->begin(); block.isValid(); block = block.next()) {
        const int level = block.blockFormat().headingLevel();
        if (level < 1 || level > int(last.size()))
            continue;
        QTreeWidgetItem* parent = nullptr;
        for (int above = level - 2; above >= 0 && !parent; --above)
            parent = last[size_t(above)];
        auto* item = parent ? new QTreeWidgetItem(parent, {block.text()})
                            : new QTreeWidgetItem(contents_, {block.text()});
        item->setData(0, kBlockRole, block.position());
        last[size_t(level - 1)] = item;
        // A new heading closes every deeper level, so a later subheading cannot attach to the
        // previous section's parts.
        for (size_t below = size_t(level); below < last.size(); ++below)
            last[below] = nullptr;
    }
    contents_->expandAll();
}

bool ManualWindow::showSection(const QString& heading) {
    const QList<QTreeWidgetItem*> found =
        contents_->findItems(heading, Qt::MatchExactly | Qt::MatchRecursive);
    if (found.isEmpty())
        return false;
    // setCurrentItem emits neither a click nor an activation, so the heading is shown by calling
    // showHeading directly.
    contents_->setCurrentItem(found.first());
    showHeading(found.first());
    return true;
}

QString ManualWindow::currentSection() const {
    // The last heading at or above the top of the page.
    const int top = browser_->cursorForPosition(QPoint(0, 0)).position();
    QString heading;
    for (QTreeWidgetItemIterator it(contents_); *it; ++it) {
        if ((*it)->data(0, kBlockRole).toInt() <= top)
            heading = (*it)->text(0);
    }
    return heading;
}

void ManualWindow::showHeading(QTreeWidgetItem* item) {
    if (!item)
        return;
    QTextCursor cursor(browser_->document());
    cursor.setPosition(item->data(0, kBlockRole).toInt());
    browser_->setTextCursor(cursor);
    // The heading at the top of the page, not just somewhere in view.
    browser_->verticalScrollBar()->setValue(browser_->verticalScrollBar()->maximum());
    browser_->ensureCursorVisible();
}

bool ManualWindow::findNext(bool backward) {
    const QString text = findBox_->text();
    if (text.isEmpty()) {
        findStatus_->clear();
        return false;
    }
    const QTextDocument::FindFlags flags =
        backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    // find searches from the current cursor, so repeated calls step through the matches in the
    // direction the flag gives.
    bool found = browser_->find(text, flags);
    if (!found) {
        // Round the end: from the other end of the manual.
        const QTextCursor before = browser_->textCursor();
        QTextCursor cursor(browser_->document());
        cursor.movePosition(backward ? QTextCursor::End : QTextCursor::Start);
        // Restarts from the start, or from the end when going back, and tries once more. If that
        // also fails, the old selection is put back so the page does not jump.
        browser_->setTextCursor(cursor);
        found = browser_->find(text, flags);
        if (!found)
            browser_->setTextCursor(before);
    }
    findStatus_->setText(found ? QString() : QStringLiteral("Not found"));
    if (found) {
        // The place found a third of the way down, with what leads up to it above.
        QScrollBar* bar = browser_->verticalScrollBar();
        // cursorRect is in viewport coordinates. Example: with a viewport 600 high, value 1000 and
        // the match at y 450, the new value is 1000 + 450 - 200 = 1250, which puts the match at y
        // 200. The scroll bar clamps any value outside its range.
        bar->setValue(bar->value() + browser_->cursorRect().top() -
                      browser_->viewport()->height() / 3);
    }
    return found;
}

} // namespace zvr
