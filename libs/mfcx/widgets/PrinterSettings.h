#pragma once
// The application's printer settings: one per process, shared by every print job, preview and page
// set-up. They name the chosen printer (the system's default printer unless another was chosen), a
// PDF file to print into or a folder that takes each job as a PDF file of its own, and the paper
// orientation the page set-up last applied. Without any of them there are no printer settings, and jobs
// refuse to start.
//
// Besides the system's printers there is always the PDF printer "Print to PDF", as every Windows machine
// has one: it is the default printer of a machine without one, and takes each job as a new PDF file in
// the user's documents folder unless the print dialog names another file.
//
// A job's PDF file appears whole as the job ends, or not at all when the job fails (CPrintFile).
//
// Test hook: when the environment variable ZELVANE_PRINT_TO_PDF names a folder, that folder stands in
// for the system's default printer.

#include <QPageLayout>
#include <QString>
#include <QStringList>

#include <memory>

class QPrinter;

namespace mfcx
{
class CPrinterSettings
{
public:
    enum class EOutput
    {
        None,
        Printer,
        PdfFile,
        PdfFolder,
        PdfPrinter,
    };

    // The PDF printer's name.
    static const QString& GetPdfPrinterName();
    // The system's printers by name, then the PDF printer.
    static QStringList GetPrinterNames();

    // The process's settings, looked up on first use (the default printer, when there is one).
    static CPrinterSettings& Get();

    // Back to the system's default printer (the PDF printer when there is none; the test hook's folder
    // when it is set), portrait.
    void Reset();
    // A printer by its name, the PDF printer's too; false, with the settings unchanged, when no such
    // printer exists.
    bool SelectPrinter(const QString& name);
    // The PDF printer, its files going to the user's documents folder (the home folder without one).
    void SelectPdfPrinter();
    // Every job prints into this file, as a printer would.
    void SelectPdfFile(const QString& file);
    // Every job prints into a new file "print-NNNN.pdf" of the folder, numbered from 1 past the files
    // already there.
    void SelectPdfFolder(const QString& folder);
    void SelectNone();

    EOutput GetOutput() const { return m_output; }
    // The PDF printer asks where its file goes as each job starts, as a PDF printer does: a job printed
    // without the print dialog shows it all the same.
    bool AsksForFile() const { return m_output == EOutput::PdfPrinter; }
    // MFC's GetPrinterDeviceDefaults: a printer or a PDF file is set up.
    bool HasPrinterSettings() const { return m_output != EOutput::None; }
    // The PDF printer's name for it.
    const QString& GetPrinterName() const { return m_printerName; }
    const QString& GetPdfFile() const { return m_pdfFile; }
    // Also the PDF printer's folder.
    const QString& GetPdfFolder() const { return m_pdfFolder; }

    QPageLayout::Orientation GetOrientation() const { return m_orientation; }
    void SetOrientation(QPageLayout::Orientation orientation) { m_orientation = orientation; }

    // A high-resolution printer on the settings, the orientation applied; null without settings.
    std::unique_ptr<QPrinter> CreatePrinter() const;

private:
    CPrinterSettings();

    EOutput m_output = EOutput::None;
    QString m_printerName;
    QString m_pdfFile;
    QString m_pdfFolder;
    QPageLayout::Orientation m_orientation = QPageLayout::Portrait;
};
} // namespace mfcx
