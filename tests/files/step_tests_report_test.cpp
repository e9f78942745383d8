// The printed report's "Step tests" section: each tab's last step with its plot, figures, the
// gains in force and, when identified, the machine's time constants; absent when there are none.

#include "files/printed_report.h"
#include "screens/response_plot.h"
#include "scripted_prompts.h"
#include "settings/settings_store.h"
#include "test_registry.h"

#include <QFileInfo>
#include <QPageSize>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QUrl>

#include <cmath>

using namespace zvr;

// Each private slot below is run by Qt Test as one test function. The report, the step plot and
// the PDF are all built in memory or in a temporary folder, so no tab or window has to be shown.
class StepTestsReportTest : public QObject {
    Q_OBJECT

    static ReportContent report() {
        // A default store with only the first user-information line filled. Every check builds its
        // report from this, so any difference between two reports comes only from the step entries
        // passed in.
        SettingsStore store;
        ReportInputs in;
        in.userInfo.text = {QStringLiteral("Unit 7"), QString(), QString()};
        return BuildReport(store, in);
    }

private slots:
    void sectionWithEachStep() {
        // A plot that was never shown still draws (its tab may never have been opened).
        StepResponseLog log(0);
        // Sixty samples 0.2 s apart cover 0 to 11.8 s. The first ten hold 120 V. From sample 10 (t
        // = 2.0 s) the curve is 122.4 - 2.4·e^-(t-2), which starts at exactly 120 and rises toward
        // 122.4. The step to 122.4 is recorded at that same sample.
        for (int i = 0; i < 60; ++i) {
            StepSample s;
            s.time = 0.2 * i;
            s.vrms = i < 10 ? 120.0 : 122.4 - 2.4 * std::exp(-(s.time - 2.0));
            log.addSample(s);
            if (i == 10)
                log.addStep(2.0, 122.4);
        }
        test::ScriptedPrompts prompts;
        ResponsePlot plot(log, prompts);
        const QImage picture = plot.Picture(QSize(600, 240));
        QCOMPARE(picture.size(), QSize(600, 240));
        // Every fourth pixel in each direction is checked, 150 × 60 = 9000 points in all. More
        // than 100 non-white points shows that curves or axes were drawn, not just an empty image.
        int drawn = 0;
        for (int y = 0; y < picture.height(); y += 4)
            for (int x = 0; x < picture.width(); x += 4)
                drawn += picture.pixelColor(x, y) != QColor(Qt::white);
        QVERIFY(drawn > 100);

        // The gains and identified texts are given bare here. The report adds the "Gains in force:
        // " and "Identified: " labels itself, as the lines checked below show.
        StepTestEntry e{QStringLiteral("Voltage Step Response"), picture,
                        QStringLiteral("Vrms: Rise 0.84 s"), QStringLiteral("KP 34.56  KI 65.74"),
                        QStringLiteral("T'do 5.02 s (4.90 to 5.15 s)")};
        const auto document = ReportDocument(report(), {e});
        const QString text = document->toPlainText();
        // The heading must come after some earlier text (index above 0) and before the report's
        // closing marker.
        const qsizetype section = text.indexOf(QStringLiteral("Step tests"));
        QVERIFY(section > 0);
        QVERIFY(section < text.indexOf(kPrintedReportEnd));
        for (const QString& line :
             {QStringLiteral("Voltage Step Response"), QStringLiteral("Vrms: Rise 0.84 s"),
              QStringLiteral("Gains in force: KP 34.56  KI 65.74"),
              QStringLiteral("Identified: T'do 5.02 s (4.90 to 5.15 s)")})
            QVERIFY2(text.indexOf(line) > section, qPrintable(line));
        // The plot is not kept only as text: the document must hold an image resource under the
        // name zvr-step-0.png.
        QVERIFY(
            !document
                 ->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("zvr-step-0.png")))
                 .isNull());

        // Unidentified, and no gains known: those lines are left out, not left empty.
        e.gains.clear();
        e.identified.clear();
        const QString plain = ReportDocument(report(), {e})->toPlainText();
        // With both texts empty, their labels must be gone entirely from the output.
        QVERIFY(!plain.contains(QStringLiteral("Gains in force")));
        QVERIFY(!plain.contains(QStringLiteral("Identified:")));

        // The PDF carries the picture too.
        QTemporaryDir dir;
        const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
        const QString without = dir.filePath(QStringLiteral("a.pdf"));
        const QString with = dir.filePath(QStringLiteral("b.pdf"));
        // The two PDFs differ only in the step entry. The file with the entry must be more than
        // 1000 bytes larger, which text alone would not account for.
        QVERIFY(SaveReportPdf(report(), without, layout));
        QVERIFY(SaveReportPdf(report(), with, layout, nullptr, {e}));
        QVERIFY(QFileInfo(with).size() > QFileInfo(without).size() + 1000);
    }

    // ReportDocument called without a step list yields no "Step tests" heading at all.
    void noStepsNoSection() {
        QVERIFY(!ReportDocument(report())->toPlainText().contains(QStringLiteral("Step tests")));
    }
};

ZVR_REGISTER_TEST(StepTestsReportTest)
#include "step_tests_report_test.moc"
