#pragma once

#include "files/text_print_out.h"

#include <QImage>
#include <QPageLayout>
#include <QPrintPreviewDialog>

#include <memory>
#include <vector>

class QTextDocument;

namespace zvr {

class SettingsFileCommands;

// One tab's last step for the record: how the machine answered, not only how it was set.
struct StepTestEntry {
    QString title;      // the tab's caption
    QImage plot;        // its response plot
    QString figures;    // "Rise 0.84 s  Overshoot 3.1 % ..."
    QString gains;      // the gains in force, when known ("KP 34.56  KI 65.74 ...")
    QString identified; // T'do (and Texc) with their ranges, when identified
};

// The report laid out for paper: the person's title, serial number and comments on top, then the
// program and unit versions, the date, the four areas of settings as tables, the step tests when
// there are any, and the closing line.
std::unique_ptr<QTextDocument> ReportDocument(const ReportContent& report,
                                              const std::vector<StepTestEntry>& steps = {});

// The report as a PDF, replacing path only once it is completely written. False with the reason.
bool SaveReportPdf(const ReportContent& report, const QString& path, const QPageLayout& layout,
                   QString* error = nullptr, const std::vector<StepTestEntry>& steps = {});

// The print report form: a preview of the report with buttons to print, set up the printer, save
// it as a PDF ("Save Print Out to File") and close.
class PrintReportForm : public QPrintPreviewDialog {
    Q_OBJECT
public:
    explicit PrintReportForm(ReportContent report, QWidget* parent = nullptr,
                             std::vector<StepTestEntry> steps = {});
    ~PrintReportForm() override;

    // "Save Print Out to File": asks for a PDF file name, then writes it.
    void SavePrintOutToFile();
    // The same, to a given file (also what the button ends in).
    bool SaveTo(const QString& path, QString* error = nullptr);

private:
    ReportContent report_;
    std::vector<StepTestEntry> steps_;
    std::unique_ptr<QTextDocument> document_;
};

// "&Print" and the print tool button: the User Information form, then the print report form
// (with the "Step tests" section when steps holds any, and "Changes" when changes does).
void ShowPrintReport(SettingsFileCommands& files, QWidget* parent,
                     const std::vector<StepTestEntry>& steps = {},
                     const QList<JournalEntry>& changes = {});

} // namespace zvr
