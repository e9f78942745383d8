// Every screen whole in the window at its designed size, on a 1280 x 1024 screen, at 100 % and at
// 150 % (the same program run with QT_SCALE_FACTOR=1.5, see CMakeLists.txt). Whole means: no
// scroll bar anywhere on the screen, no widget cut off by the one that holds it, every label,
// button, group box title and tab caption within its room, every entry field wide enough for the
// widest value its field takes, and no plot axis with shortened labels. All Parameters opens
// inside the screen with every column in view.
//
// What 150 % means here: QT_SCALE_FACTOR=1.5 makes every device-independent pixel 1.5 screen
// pixels, so the 1280 x 1024 screen offers 853 x 682 of them. The window keeps its designed size
// (9600 x 7200 twips, 640 x 480 at the logical 96 dpi), which is 960 x 720 screen pixels; fonts
// grow with it, so the layout is measured again with the fonts' 150 % metrics.
//
// ZVR_SCREENSHOT_DIR=folder also saves each screen's picture there (scripts/screenshots).

#include "app/main_window.h"
#include "common/numeric_picture.h"
#include "common/window_geometry.h"
#include "link/qt_serial_port.h"
#include "screens/all_parameters_view.h"
#include "screens/analysis_screen.h"
#include "screens/metering_poll.h"
#include "screens/response_plot.h"
#include "screens/screen_form.h"
#include "scripted_prompts.h"
#include "settings/field_table.h"
#include "settings/parameter_catalogue.h"
#include "settings/parameter_table_model.h"
#include "sim/simulated_unit.h"
#include "test_registry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QGraphicsLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QValueAxis>

#include <memory>

using namespace zvr;

namespace {

// The screen the window opens on, in screen pixels.
constexpr QSize kScreenPixels(1280, 1024);

// What a button or tab shows of its text: "&Open" shows "Open".
QString shownText(QString text) {
    static const QRegularExpression mnemonic(QStringLiteral("&(.)"));
    return text.replace(mnemonic, QStringLiteral("\\1"));
}

QString nameOf(const QWidget* w) {
    const QString name = w->objectName().isEmpty()
                             ? QString::fromLatin1(w->metaObject()->className())
                             : w->objectName();
    return w->parentWidget() && w->objectName().isEmpty()
               ? name + QStringLiteral(" in ") + nameOf(w->parentWidget())
               : name;
}

// The widest text a settings field can hold: its limits in its own picture. Limits that follow
// the store (the AVR set-point's) are taken at the widest the parameter itself allows.
QString widestValue(const FieldInfo& field, const QFontMetrics& fm) {
    QList<double> ends;
    const ParameterInfo* p = ParameterCatalogue::ofField(field.fieldNumber);
    const auto bound = [&](const FieldBound& b, double catalogueEnd) {
        ends << (b.group == 0 ? b.number : catalogueEnd);
    };
    if (field.range) {
        bound(field.range->min, p ? p->min / p->scale : 0);
        bound(field.range->max, p ? p->max / p->scale : 0);
    }
    if (field.secondRange) {
        bound(field.secondRange->min, 0);
        bound(field.secondRange->max, 0);
    }
    QString widest;
    for (double v : ends) {
        const QString text = FormatPicture(v, field.format);
        if (fm.horizontalAdvance(text) > fm.horizontalAdvance(widest))
            widest = text;
    }
    return widest;
}

// The settings field a line edit is, if it is one: txtGeneric<i> of a settings screen, or one of
// the Metering screen's set-point boxes (txtGeneric20..23, the Setting adjustments fields 0..3).
const FieldInfo* fieldOf(const QLineEdit* edit) {
    static const QRegularExpression name(QStringLiteral("^txtGeneric(\\d+)$"));
    const QRegularExpressionMatch m = name.match(edit->objectName());
    if (!m.hasMatch())
        return nullptr;
    const int index = m.captured(1).toInt();
    for (const QWidget* w = edit->parentWidget(); w; w = w->parentWidget()) {
        if (const auto* screen = qobject_cast<const ScreenForm*>(w)) {
            if (screen->Tag() == screenNumber(Screen::Metering))
                return index >= 20 && index <= 23
                           ? fieldOnScreen(screenNumber(Screen::SettingAdjustments), index - 20)
                           : nullptr;
            if (screen->Tag() == screenNumber(Screen::Analysis))
                return nullptr;
            return fieldOnScreen(screen->Tag(), index);
        }
    }
    return nullptr;
}

// What of a widget's text does not fit its room; empty when all of it does.
class LayoutCheck {
public:
    explicit LayoutCheck(QWidget* root, QStringList exemptScrollAreas = {})
        : exempt_(std::move(exemptScrollAreas)) {
        visit(root, root);
    }
    QStringList problems;

private:
    void visit(QWidget* root, QWidget* w) {
        if (w != root && !w->isWindow()) {
            // A pixel over the edge is the style's (a tab widget's corner overlaps its frame).
            if (!w->parentWidget()->rect().adjusted(-1, -1, 1, 1).contains(w->geometry()))
                problems << QStringLiteral("%1 is cut off: %2 inside %3")
                                .arg(nameOf(w), rectText(w->geometry()),
                                     rectText(w->parentWidget()->rect()));
        }
        checkText(w);
        if (isInternal(w))
            return;
        for (QObject* child : w->children()) {
            auto* c = qobject_cast<QWidget*>(child);
            if (c && !c->isWindow() && c->isVisible())
                visit(root, c);
        }
    }

    // Parts a widget lays out and scrolls itself: an item view's cells, a chart's scene.
    static bool isInternal(const QWidget* w) {
        return qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QChartView*>(w) ||
               qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTabBar*>(w);
    }

    static QString rectText(const QRect& r) {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }

    void tooNarrow(const QWidget* w, const QString& text, int need, int room) {
        problems << QStringLiteral("%1 cuts \"%2\": needs %3, has %4")
                        .arg(nameOf(w), text)
                        .arg(need)
                        .arg(room);
    }

    void checkText(QWidget* w) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) {
            const bool exempt = exempt_.contains(w->objectName());
            if (area->horizontalScrollBar()->isVisible())
                problems << nameOf(w) + QStringLiteral(" shows a horizontal scroll bar");
            if (!exempt && area->verticalScrollBar()->isVisible())
                problems << nameOf(w) + QStringLiteral(" shows a vertical scroll bar");
        }
        if (auto* label = qobject_cast<QLabel*>(w))
            checkLabel(label);
        else if (auto* edit = qobject_cast<QLineEdit*>(w))
            checkLineEdit(edit);
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            checkButton(button);
        else if (auto* box = qobject_cast<QGroupBox*>(w))
            checkGroupBox(box);
        else if (auto* bar = qobject_cast<QTabBar*>(w))
            checkTabBar(bar);
        else if (auto* view = qobject_cast<QChartView*>(w))
            checkChart(view);
    }

    void checkLabel(QLabel* label) {
        const QString text = label->text();
        if (text.isEmpty())
            return;
        const QRect room = label->contentsRect().adjusted(label->margin(), label->margin(),
                                                          -label->margin(), -label->margin());
        if (label->wordWrap() || Qt::mightBeRichText(text)) {
            const QSize need = label->minimumSizeHint();
            const int height = label->heightForWidth(label->width());
            if (need.width() > label->width() || height > label->height())
                tooNarrow(label, text, std::max(need.width(), height),
                          std::min(label->width(), label->height()));
            return;
        }
        const QRect need = label->fontMetrics().boundingRect(QRect(0, 0, 10000, 10000),
                                                             Qt::AlignLeft | Qt::AlignTop, text);
        if (need.width() > room.width() || need.height() > room.height())
            problems << QStringLiteral("%1 cuts \"%2\": needs %3 x %4, has %5 x %6")
                            .arg(nameOf(label), text)
                            .arg(need.width())
                            .arg(need.height())
                            .arg(room.width())
                            .arg(room.height());
    }

    void checkLineEdit(QLineEdit* edit) {
        const QFontMetrics fm = edit->fontMetrics();
        QString text = edit->text().isEmpty() ? edit->placeholderText() : edit->text();
        if (const FieldInfo* field = fieldOf(edit)) {
            const QString widest = widestValue(*field, fm);
            if (fm.horizontalAdvance(widest) > fm.horizontalAdvance(text))
                text = widest;
        }
        if (text.isEmpty())
            return;
        QStyleOptionFrame opt;
        opt.initFrom(edit);
        opt.rect = edit->contentsRect();
        opt.lineWidth = edit->hasFrame()
                            ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, edit)
                            : 0;
        opt.midLineWidth = 0;
        opt.state |= QStyle::State_Sunken;
        const QRect contents = edit->style()
                                   ->subElementRect(QStyle::SE_LineEditContents, &opt, edit)
                                   .marginsRemoved(edit->textMargins());
        // The line edit keeps 2 pixels each side and a pixel for the cursor after the text.
        const int room = contents.width() - 2 * 2;
        const int need = fm.horizontalAdvance(text) + 1;
        if (need > room)
            tooNarrow(edit, text, need, room);
    }

    void checkButton(QAbstractButton* button) {
        const QString text = shownText(button->text());
        if (text.isEmpty())
            return;
        // A caption may take two lines ("Fast capture" over "(records back to back)").
        const int advance = button->fontMetrics().size(0, text).width();
        QStyle* style = button->style();
        QStyleOptionButton opt;
        opt.initFrom(button);
        opt.text = text;
        opt.icon = button->icon();
        opt.iconSize = button->iconSize();
        opt.rect = button->rect();
        if (auto* tool = qobject_cast<QToolButton*>(button)) {
            if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
                return;
            QStyleOptionToolButton t;
            t.initFrom(tool);
            t.text = text;
            t.toolButtonStyle = tool->toolButtonStyle();
            const QSize need = style->sizeFromContents(
                QStyle::CT_ToolButton, &t, QSize(advance, button->fontMetrics().height()), tool);
            if (need.width() > tool->width())
                tooNarrow(tool, text, need.width(), tool->width());
            return;
        }
        QStyle::SubElement contents = QStyle::SE_PushButtonContents;
        int icon = 0;
        if (qobject_cast<QCheckBox*>(button))
            contents = QStyle::SE_CheckBoxContents;
        else if (qobject_cast<QRadioButton*>(button))
            contents = QStyle::SE_RadioButtonContents;
        else if (!opt.icon.isNull())
            icon = opt.iconSize.width() + 4;
        const int room = style->subElementRect(contents, &opt, button).width();
        if (advance + icon > room)
            tooNarrow(button, text, advance + icon, room);
    }

    void checkGroupBox(QGroupBox* box) {
        const QString title = shownText(box->title());
        if (title.isEmpty())
            return;
        QStyleOptionGroupBox opt;
        opt.initFrom(box);
        opt.text = title;
        opt.lineWidth = 1;
        opt.textAlignment = box->alignment();
        opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        if (box->isCheckable())
            opt.subControls |= QStyle::SC_GroupBoxCheckBox;
        const QRect label =
            box->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, box);
        const int advance = box->fontMetrics().horizontalAdvance(title);
        if (label.left() + advance > box->rect().right())
            tooNarrow(box, title, label.left() + advance, box->width());
    }

    void checkTabBar(QTabBar* bar) {
        for (int i = 0; i < bar->count(); ++i) {
            const QRect tab = bar->tabRect(i);
            const QString text = shownText(bar->tabText(i));
            const int advance = bar->fontMetrics().size(0, text).width();
            if (!bar->rect().contains(tab) || tab.width() < advance)
                tooNarrow(bar, text, std::max(advance, tab.right() + 1), bar->width());
        }
        for (QToolButton* scroll : bar->findChildren<QToolButton*>())
            if (scroll->isVisible())
                problems << nameOf(bar) + QStringLiteral(" scrolls its tabs");
    }

    void checkChart(QChartView* view) {
        if (view->height() < ResponsePlot::kUsableHeight)
            problems << QStringLiteral("%1 is only %2 high").arg(nameOf(view)).arg(view->height());
        // A new record changes the axes' labels and asks for a new layout, which the chart makes
        // on its next turn of the event loop, before it paints: the labels are looked at as they
        // will be drawn.
        if (QGraphicsLayout* layout = view->chart()->layout())
            layout->activate();
        for (QAbstractAxis* axis : view->chart()->axes())
            if (axis->isVisible() && axis->labelsVisible() && axis->labelsTruncated())
                problems << QStringLiteral("%1: the labels of axis \"%2\" are shortened")
                                .arg(nameOf(view), axis->titleText());
    }

    QStringList exempt_;
};

} // namespace

class LayoutTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<sim::SimulatedUnit> unit;
    QtSerialPort port;
    test::ScriptedPrompts prompts;
    std::unique_ptr<MainWindow> window;

    Program& program() { return window->program(); }
    bool quiet() {
        const CommandLink& link = program().link;
        return !link.LineBusy() && !link.ActivityRunning() && !link.ActivityPending() &&
               QApplication::activeModalWidget() == nullptr;
    }
    static double scale() {
        const QByteArray factor = qgetenv("QT_SCALE_FACTOR");
        return factor.isEmpty() ? 1.0 : factor.toDouble();
    }
    // Layout requests and the chart's own layout run from posted events.
    static void settle() {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
    void shoot(QWidget* w, const QString& name) {
        const QString folder = qEnvironmentVariable("ZVR_SCREENSHOT_DIR");
        if (folder.isEmpty())
            return;
        const QString suffix = scale() == 1.0 ? QString() : QStringLiteral("-150");
        QVERIFY(w->grab().save(QDir(folder).filePath(name + suffix + QStringLiteral(".png"))));
    }
    QMdiArea* frame() { return window->findChild<QMdiArea*>(QStringLiteral("mdiArea")); }

    // The screen's every page, one after the other, checked as it shows; what is cut goes to
    // problems. It runs inside the poll loops too (Metering, Analysis), so it only looks.
    void checkPages(ScreenForm* form, const QStringList& pictures, QStringList& problems) {
        const QList<QTabWidget*> tabs = form->findChildren<QTabWidget*>();
        QTabWidget* pages = tabs.isEmpty() ? nullptr : tabs.first();
        const int count = pages ? pages->count() : 1;
        for (int i = 0; i < count; ++i) {
            if (pages)
                pages->setCurrentIndex(i);
            settle();
            const QString page = pages ? pages->tabText(i) + QStringLiteral(": ") : QString();
            const QRect inFrame(form->mapTo(frame()->viewport(), QPoint(0, 0)), form->size());
            if (!frame()->viewport()->rect().contains(inFrame))
                problems << page + QStringLiteral("the screen lies outside the frame");
            if (frame()->horizontalScrollBar()->isVisible() ||
                frame()->verticalScrollBar()->isVisible())
                problems << page + QStringLiteral("the frame scrolls");
            for (const QString& p : LayoutCheck(form).problems)
                problems << page + p;
            if (!pictures.value(i).isEmpty())
                shoot(window.get(), pictures.value(i));
        }
        if (pages)
            pages->setCurrentIndex(0);
    }
    QToolButton* screenButton(int n) {
        return window->findChild<QToolButton*>(QStringLiteral("cmdScreenButton%1").arg(n));
    }
    QPushButton* button(const QString& name) { return window->findChild<QPushButton*>(name); }

private slots:
    void initTestCase() {
        QScreen* screen = QGuiApplication::primaryScreen();
        const QSize pixels = screen->geometry().size() * screen->devicePixelRatio();
        QVERIFY2(qAbs(pixels.width() - kScreenPixels.width()) <= 1 &&
                     qAbs(pixels.height() - kScreenPixels.height()) <= 1,
                 qPrintable(QStringLiteral("run on a 1280 x 1024 screen (see CMakeLists.txt); "
                                           "this one is %1 x %2")
                                .arg(pixels.width())
                                .arg(pixels.height())));
        unit = std::make_unique<sim::SimulatedUnit>();
        QString error;
        QVERIFY2(unit->start(&error), qPrintable(error));
        window = std::make_unique<MainWindow>(port, prompts, dir.filePath(QStringLiteral("C.ini")),
                                              nullptr, MainWindow::Splash::Skip);
        window->hooks().EndProgram = [] {};
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        program().link.RunSequence([this] {
            program().connection.OpenSequence(PortChoice{0, unit->devicePath()});
            program().reader.ReadAllSettings();
        });
        QVERIFY(program().linkState.isCommOpen());
        QTRY_VERIFY(quiet());
        prompts.clear();
    }

    void cleanupTestCase() {
        window.reset();
        if (port.portOpen())
            port.setPortOpen(false);
        unit.reset();
    }

    // The window opens at its designed size and lies wholly on the screen.
    void windowOpensAtItsDesignedSize() {
        const double dpi = window->logicalDpiX();
        const QSize designed(TwipsToPixels(kWindowSizeTwips.width(), dpi),
                             TwipsToPixels(kWindowSizeTwips.height(), dpi));
        QCOMPARE(window->size(), designed);
        QVERIFY(!window->isMaximized());
        const QRect room = window->screen()->availableGeometry();
        QVERIFY2(room.contains(window->frameGeometry()),
                 qPrintable(QStringLiteral("%1 x %2 on %3 x %4")
                                .arg(window->frameGeometry().width())
                                .arg(window->frameGeometry().height())
                                .arg(room.width())
                                .arg(room.height())));
    }

    void everyScreenIsWhole_data() {
        // The README's pictures, page by page (none for an empty name).
        QTest::addColumn<int>("screen");
        QTest::addColumn<QStringList>("pictures");
        QTest::newRow("System configuration") << 0 << QStringList{"main-window"};
        QTest::newRow("Setting adjustments") << 1 << QStringList{"screen-settings"};
        QTest::newRow("Control gains") << 2 << QStringList{"screen-gain"};
        QTest::newRow("Analysis") << 3 << QStringList{"screen-analysis"};
        QTest::newRow("Protection") << 4 << QStringList{"screen-protection"};
        QTest::newRow("Metering") << 5 << QStringList{"screen-metering", "screen-trends"};
    }

    void everyScreenIsWhole() {
        QFETCH(int, screen);
        QFETCH(QStringList, pictures);
        ScreenForm* form = window->findChild<ScreenForm*>(QStringLiteral("ZVR0%1").arg(screen));
        QVERIFY(form);
        QStringList problems;
        const bool polled =
            screen == screenNumber(Screen::Metering) || screen == screenNumber(Screen::Analysis);
        if (!polled) {
            screenButton(screen)->click();
            QTRY_VERIFY(quiet());
            QCOMPARE(window->ActiveScreenTag(), screen);
            checkPages(form, pictures, problems);
        } else {
            // Metering and the step-response acquisition poll inside the click that starts them:
            // the screen is looked at from a timer while they run, with real readings on it, and
            // a click on another screen's button ends them.
            auto* analysis = qobject_cast<AnalysisScreen*>(form);
            auto* polls = form->findChild<QLabel*>(QStringLiteral("lblMeterCount"));
            const auto records = [&] {
                return analysis ? int(analysis->log(0).samples().size()) : polls->text().toInt();
            };
            // For the pictures: metering after a Raise; the Analysis plot after a step up and
            // back down, taken with fast capture.
            const bool shooting = !qEnvironmentVariable("ZVR_SCREENSHOT_DIR").isEmpty();
            QStringList steps;
            if (shooting && analysis)
                steps = {QStringLiteral("SSRibbon11"), QStringLiteral("SSRibbon12")};
            else if (shooting)
                steps = {QStringLiteral("btnRaise")};
            if (shooting && analysis)
                form->findChild<QCheckBox*>(QStringLiteral("chkFastCapture"))->setChecked(true);
            const int perPhase = analysis && shooting ? 100 : 3;
            QTimer timer;
            timer.setInterval(100);
            QElapsedTimer running;
            running.start();
            int next = perPhase;
            connect(&timer, &QTimer::timeout, this, [&] {
                if (records() < next && running.elapsed() < 60000)
                    return;
                if (!steps.isEmpty()) {
                    button(steps.takeFirst())->click();
                    next = records() + perPhase;
                    return;
                }
                timer.stop();
                if (records() < next)
                    problems << QStringLiteral("no records came in a minute");
                checkPages(form, pictures, problems);
                screenButton(0)->click();
            });
            timer.start();
            screenButton(screen)->click();
            QTRY_VERIFY_WITH_TIMEOUT(!timer.isActive() && quiet() && !program().metering.Polling(),
                                     90000);
            if (analysis)
                form->findChild<QCheckBox*>(QStringLiteral("chkFastCapture"))->setChecked(false);
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    // All Parameters opens inside the screen, every column in view (the rows scroll).
    void allParametersOpensInsideTheScreen() {
        window->findChild<QToolButton*>(QStringLiteral("btnAllParameters"))->click();
        auto* view = window->findChild<AllParametersView*>();
        QVERIFY(view);
        QVERIFY(QTest::qWaitForWindowExposed(view));
        settle();
        const QRect room = view->screen()->availableGeometry();
        QVERIFY2(room.contains(view->frameGeometry()),
                 qPrintable(QStringLiteral("%1 x %2 at %3,%4 on %5 x %6")
                                .arg(view->frameGeometry().width())
                                .arg(view->frameGeometry().height())
                                .arg(view->frameGeometry().x())
                                .arg(view->frameGeometry().y())
                                .arg(room.width())
                                .arg(room.height())));
        const LayoutCheck check(view, {QStringLiteral("tblParameters")});
        QVERIFY2(check.problems.isEmpty(), qPrintable(check.problems.join(QLatin1Char('\n'))));

        auto* table = view->findChild<QTableView*>(QStringLiteral("tblParameters"));
        const QHeaderView* header = table->horizontalHeader();
        const int width = table->viewport()->width();
        const QFontMetrics fm = table->fontMetrics();
        // A cell keeps a few pixels each side of its text.
        const int margin = 2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
        QStringList cut;
        for (int c = 0; c < header->count(); ++c) {
            if (header->sectionViewportPosition(c) + header->sectionSize(c) > width)
                cut << QStringLiteral("column %1 ends at %2 of %3")
                           .arg(c)
                           .arg(header->sectionViewportPosition(c) + header->sectionSize(c))
                           .arg(width);
            for (int r = 0; r < table->model()->rowCount(); ++r) {
                const QString text = table->model()->index(r, c).data().toString();
                if (fm.horizontalAdvance(text) + margin > header->sectionSize(c))
                    cut << QStringLiteral("\"%1\" in a column %2 wide")
                               .arg(text)
                               .arg(header->sectionSize(c));
            }
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
        shoot(view, QStringLiteral("all-parameters"));
        view->close();
    }
};

ZVR_REGISTER_TEST(LayoutTest)
#include "layout_test.moc"
