#pragma once

#include "files/text_print_out.h"

#include <QPageLayout>
#include <QPrintPreviewDialog>

#include <memory>

class QTextDocument;

namespace zvr {

class SettingsFileCommands;

// The report laid out for paper: the person's title, serial number and comments on top, then the
// program and unit versions, the date, the four areas of settings as tables and the closing line.
std::unique_ptr<QTextDocument> ReportDocument(const ReportContent& report);

// The report as a PDF, replacing path only once it is completely written. False with the reason.
bool SaveReportPdf(const ReportContent& report, const QString& path, const QPageLayout& layout,
                   QString* error = nullptr);

// The print report form: a preview of the report with buttons to print, set up the printer, save
// it as a PDF ("Save Print Out to File") and close.
class PrintReportForm : public QPrintPreviewDialog {
    Q_OBJECT
public:
    explicit PrintReportForm(ReportContent report, QWidget* parent = nullptr);
    ~PrintReportForm() override;

    // "Save Print Out to File": asks for a PDF file name, then writes it.
    void SavePrintOutToFile();
    // The same, to a given file (also what the button ends in).
    bool SaveTo(const QString& path, QString* error = nullptr);

private:
    ReportContent report_;
    std::unique_ptr<QTextDocument> document_;
};

// "&Print" and the print tool button: the User Information form, then the print report form.
void ShowPrintReport(SettingsFileCommands& files, QWidget* parent);

} // namespace zvr
