#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QTextBrowser;
class QTreeWidget;
class QTreeWidgetItem;

namespace zvr {

// Help > Manual: the user's manual built into the program (docs/manual.md), with its headings
// as contents and a search box. One window per main window; it stays open beside it.
class ManualWindow : public QWidget {
    Q_OBJECT
public:
    static inline const QString kSource = QStringLiteral("qrc:/manual/manual.md");

    explicit ManualWindow(QWidget* parent = nullptr);

    // Shows the manual that belongs to owner, making it first; at the section headed heading
    // when one is given and the manual has it.
    static ManualWindow* showFor(QWidget* owner, const QString& heading = {});

    // The manual's section for a screen (Screen's number): where F1 opens.
    static QString SectionFor(int screen);

    // Brings the section headed heading to the top; false when the manual has none.
    bool showSection(const QString& heading);
    // The heading of the section shown at the top, as the contents list it.
    QString currentSection() const;

    // Selects the next (or previous) place of the search text, from the current selection on
    // and round the end; false, and "Not found" beside the box, when it is nowhere.
    bool findNext(bool backward = false);

    QTextBrowser* browser() const { return browser_; }
    QLineEdit* findBox() const { return findBox_; }

private:
    void fillContents();
    void showHeading(QTreeWidgetItem* item);

    QTextBrowser* browser_ = nullptr;
    QTreeWidget* contents_ = nullptr;
    QLineEdit* findBox_ = nullptr;
    QLabel* findStatus_ = nullptr;
};

} // namespace zvr
