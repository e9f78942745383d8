/*
 * Turns a ReportContent and optional step tests into one HTML QTextDocument, shown in a print
 * preview that can also save it as a PDF. reportHtml writes the parts in a fixed order: heading,
 * selected settings, all settings, changes, step tests and closing line. ReportDocument registers
 * each plot under the same name the HTML refers to. PrintReportForm builds its document once and
 * paints it on each preview or print request, while SaveReportPdf builds a fresh one.
 * ShowPrintReport runs the User Information form before preparing the report, so the report
 * carries what that form left.
 */
#include "files/printed_report.h"

#include "files/file_dialog.h"
#include "files/settings_file_commands.h"
#include "files/user_print_box.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>
#include <QTextDocument>
#include <QToolBar>
#include <QUrl>

namespace zvr {

namespace {

// Every piece of text from the settings, the journal or the person goes through here, so
// characters such as < and & print as themselves instead of acting as markup.
QString escaped(const QString& text) {
    return text.toHtmlEscaped();
}

// The name depends only on the index, e.g. step 2 gives "zvr-step-2.png". stepTestsHtml and
// ReportDocument both call this function, so each img src matches its resource.
QString imageName(size_t i) {
    return QStringLiteral("zvr-step-%1.png").arg(i);
}

// An empty list adds nothing, not even the heading. A step with a null plot gets no img tag but
// keeps its index, so the names of later plots do not shift.
QString stepTestsHtml(const std::vector<StepTestEntry>& steps) {
    if (steps.empty())
        return {};
    QString html = QStringLiteral("<h2>Step tests</h2>");
    for (size_t i = 0; i < steps.size(); ++i) {
        const StepTestEntry& e = steps[i];
        html += QStringLiteral("<p><b>%1</b></p>").arg(escaped(e.title));
        if (!e.plot.isNull())
            html += QStringLiteral("<p><img src=\"%1\" width=\"600\"></p>").arg(imageName(i));
        // The figures are spaced with two blanks; the page keeps them.
        html += QStringLiteral("<p style=\"white-space: pre-wrap\">%1</p>").arg(escaped(e.figures));
        if (!e.gains.isEmpty())
            html += QStringLiteral("<p style=\"white-space: pre-wrap\">Gains in force: %1</p>")
                        .arg(escaped(e.gains));
        if (!e.identified.isEmpty())
            html += QStringLiteral("<p style=\"white-space: pre-wrap\">Identified: %1</p>")
                        .arg(escaped(e.identified));
    }
    return html;
}

// What was done to the unit since the program connected to it, from the journal.
QString changesHtml(const QList<JournalEntry>& changes) {
    if (changes.isEmpty())
        return {};
    // One flag per journal entry, read with the same index i as changes.
    const QList<bool> notSaved = NotSavedMarks(changes);
    QString html = QStringLiteral("<h2>Changes</h2><table cellspacing=\"0\">"
                                  "<tr><td><b>Time</b></td><td><b>Setting</b></td>"
                                  "<td><b>Before</b></td><td><b>After</b></td>"
                                  "<td><b>From</b></td><td><b>Outcome</b></td></tr>");
    for (qsizetype i = 0; i < changes.size(); ++i) {
        const JournalEntry& e = changes[i];
        // The unit is appended with a leading space only to non-empty values. For example, a
        // Before of "34.5" with unit "s" shows "34.5 s", and an empty value stays empty instead of
        // showing a bare unit.
        const QString unit = e.unit.isEmpty() ? QString() : QLatin1Char(' ') + e.unit;
        const QString setting =
            e.code.isEmpty() ? e.setting : e.code + QLatin1Char(' ') + e.setting;
        // The "not saved" note is added to the journal's own outcome text, e.g. "sent" becomes
        // "sent, not saved in the unit".
        QString outcome = e.outcome;
        if (notSaved[i])
            outcome += QStringLiteral(", not saved in the unit");
        html +=
            QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td><td>%5</td>"
                           "<td>%6</td></tr>")
                .arg(escaped(e.time.toLocalTime().toString(QStringLiteral("HH:mm:ss"))),
                     escaped(setting), escaped(e.before.isEmpty() ? QString() : e.before + unit),
                     escaped(e.after.isEmpty() ? QString() : e.after + unit), escaped(e.source),
                     escaped(outcome));
    }
    return html + QStringLiteral("</table>");
}

QString reportHtml(const ReportContent& report, const std::vector<StepTestEntry>& steps) {
    // The style sheet covers the whole body; the "small" class is used for the heading lines and
    // the "end" class for the closing line.
    QString html =
        QStringLiteral("<html><head><style>"
                       "body { font-family: sans-serif; font-size: 10pt; }"
                       "h1 { font-size: 16pt; margin-bottom: 2pt; }"
                       "h2 { font-size: 12pt; margin-top: 14pt; margin-bottom: 4pt;"
                       "     border-bottom: 1px solid #808080; }"
                       "p { margin: 1pt 0; }"
                       "td { padding: 1pt 8pt 1pt 0; }"
                       ".small { color: #404040; font-size: 9pt; }"
                       ".end { margin-top: 16pt; font-family: monospace; font-size: 9pt; }"
                       "</style></head><body>");

    // The person's own texts head the report.
    const auto& info = report.userInfo.text;
    // userInfo.text is read at indexes 0 to 2, so it must hold at least three entries. An empty
    // title falls back to the same default that SaveReportPdf gives the PDF's title.
    html += QStringLiteral("<h1>%1</h1>")
                .arg(info[0].isEmpty() ? QStringLiteral("ZVR-100 Settings") : escaped(info[0]));
    if (!info[1].isEmpty())
        html += QStringLiteral("<p>Serial Number: %1</p>").arg(escaped(info[1]));
    if (!info[2].isEmpty())
        html += QStringLiteral("<p>%1</p>").arg(escaped(info[2]));

    html += QStringLiteral("<p class=\"small\">%1</p>").arg(escaped(report.heading));
    // The unit's firmware version is printed only for a report made while online.
    if (report.online)
        html += QStringLiteral("<p class=\"small\">ZVR-100 Embedded Software Version: %1</p>")
                    .arg(escaped(report.firmwareVersion));
    html += QStringLiteral("<p class=\"small\">Date: %1 &nbsp;&nbsp; Time: %2</p>")
                .arg(escaped(report.date), escaped(report.time));

    // Each section becomes a heading and a two-column table whose label column takes 60% of the
    // width.
    for (const ReportSection& section : report.sections) {
        html += QStringLiteral("<h2>%1</h2><table cellspacing=\"0\">").arg(escaped(section.name));
        for (const ReportSetting& setting : section.settings)
            html += QStringLiteral("<tr><td width=\"60%\">%1</td><td>%2</td></tr>")
                        .arg(escaped(setting.label), escaped(setting.value));
        html += QStringLiteral("</table>");
    }
    // The commissioning record: every setting, not only the print-out's selection.
    for (const ReportSection& section : report.allSettings) {
        html += QStringLiteral("<h2>%1</h2><table cellspacing=\"0\">").arg(escaped(section.name));
        for (const ReportSetting& setting : section.settings)
            html += QStringLiteral("<tr><td width=\"60%\">%1</td><td>%2</td></tr>")
                        .arg(escaped(setting.label), escaped(setting.value));
        html += QStringLiteral("</table>");
    }
    html += changesHtml(report.changes);
    html += stepTestsHtml(steps);
    // kPrintedReportEnd goes in as it stands and is not passed through escaped().
    html += QStringLiteral("<p class=\"end\">%1</p></body></html>").arg(kPrintedReportEnd);
    return html;
}

} // namespace

// The plots are added as resources before setHtml, under the names the img tags use, so layout
// finds them in the document itself.
std::unique_ptr<QTextDocument> ReportDocument(const ReportContent& report,
                                              const std::vector<StepTestEntry>& steps) {
    auto document = std::make_unique<QTextDocument>();
    for (size_t i = 0; i < steps.size(); ++i)
        if (!steps[i].plot.isNull())
            document->addResource(QTextDocument::ImageResource, QUrl(imageName(i)), steps[i].plot);
    document->setHtml(reportHtml(report, steps));
    return document;
}

bool SaveReportPdf(const ReportContent& report, const QString& path, const QPageLayout& layout,
                   QString* error, const std::vector<StepTestEntry>& steps) {
    // QSaveFile writes to a temporary file and replaces path only on commit, so a failed save
    // leaves any existing file at path as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    {
        // The writer lives in its own scope, so it is destroyed, and the PDF completed, before the
        // flush and commit below.
        QPdfWriter writer(&file);
        writer.setTitle(report.userInfo.text[0].isEmpty() ? QStringLiteral("ZVR-100 Settings")
                                                          : report.userInfo.text[0]);
        writer.setCreator(QStringLiteral("Veltrix-ZVR-100"));
        writer.setPageLayout(layout);
        // The document returned by ReportDocument is temporary; it lives only until print returns.
        ReportDocument(report, steps)->print(&writer);
    } // the writer finishes the PDF here
    // A full disk shows up in the flush; commit alone would not say.
    if (!file.flush() || !file.commit()) {
        if (error)
            *error = file.errorString();
        // Discards the temporary file after a failed flush or commit.
        file.cancelWriting();
        return false;
    }
    return true;
}

// report_ and steps_ are declared before document_, so they are filled before ReportDocument reads
// them here; reordering the members would break that.
PrintReportForm::PrintReportForm(ReportContent report, QWidget* parent,
                                 std::vector<StepTestEntry> steps)
    : QPrintPreviewDialog(parent), report_(std::move(report)), steps_(std::move(steps)),
      document_(ReportDocument(report_, steps_)) {
    setObjectName(QStringLiteral("frmPrintReport"));
    setWindowTitle(QStringLiteral("Print ZVR-100 Settings"));
    // paintRequested is emitted for each preview render and for real printing, and the same
    // document is printed each time.
    connect(this, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* printer) { document_->print(printer); });

    // The preview's own tool bar already prints and sets up the page; these two go beside them.
    if (auto* bar = findChild<QToolBar*>()) {
        // The buttons are added only when the preview has a tool bar; findChild returns the first
        // one found.
        bar->addSeparator();
        QAction* save = bar->addAction(QStringLiteral("Save Print Out to File"));
        save->setObjectName(QStringLiteral("cmdSaveToFile"));
        connect(save, &QAction::triggered, this, &PrintReportForm::SavePrintOutToFile);
        QAction* close = bar->addAction(QStringLiteral("Close"));
        close->setObjectName(QStringLiteral("cmdClose"));
        // Close ends the form through reject().
        connect(close, &QAction::triggered, this, &PrintReportForm::reject);
    }
    // Wide enough for the whole tool bar, the two buttons added here included.
    resize(1040, 900);
}

// The destructor is defined here, where QTextDocument is a complete type, because unique_ptr must
// see the full type to delete it and the header only declares the class.
PrintReportForm::~PrintReportForm() = default;

bool PrintReportForm::SaveTo(const QString& path, QString* error) {
    // The printer's current page layout is used, so a page setup made in the preview carries into
    // the PDF.
    return SaveReportPdf(report_, path, printer()->pageLayout(), error, steps_);
}

void PrintReportForm::SavePrintOutToFile() {
    QString path = ChooseFileName(this, FileChoice::Save, QStringLiteral("Save Print Out to File"),
                                  QString(), QStringLiteral("PDF Files (*.pdf)"));
    if (path.isEmpty())
        return;
    // A name without a suffix gets ".pdf", e.g. "report" becomes "report.pdf"; "report.txt" keeps
    // its own suffix.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".pdf");
    QString error;
    // On failure, the warning shows the path with native separators together with QSaveFile's
    // reason.
    if (!SaveTo(path, &error))
        QMessageBox::warning(this, QStringLiteral("ZVR-100"),
                             QStringLiteral("The file %1 could not be written: %2")
                                 .arg(QDir::toNativeSeparators(path), error));
}

void ShowPrintReport(SettingsFileCommands& files, QWidget* parent,
                     const std::vector<StepTestEntry>& steps, const QList<JournalEntry>& changes) {
    // The form's result is not read: the preview follows however the User Information form was
    // closed.
    UserPrintBox box(files.userInfo(), parent);
    box.exec();
    ReportContent report = files.PrepareReport();
    // The journal changes come from the caller and are set after PrepareReport, so they replace
    // anything PrepareReport put there.
    report.changes = changes;
    PrintReportForm form(std::move(report), parent, steps);
    form.exec();
}

} // namespace zvr
