#pragma once
// The application's printer settings: one per process, shared by every print job, preview and page
// set-up. They name the chosen printer (the system's default printer unless another was chosen), a
// PDF file to print into or a folder that takes each job as a PDF file of its own, and the paper
// orientation the page set-up last applied. Without any of them there are no printer settings, and jobs
// refuse to start.
//
// Test hook: when the environment variable ZELVANE_PRINT_TO_PDF names a folder, that folder stands in
// for the system's default printer.

#include <QPageLayout>
#include <QString>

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
    };

    // The process's settings, looked up on first use (the default printer, when there is one).
    static CPrinterSettings& Get();

    // Back to the system's default printer (none when there is none; the test hook's folder when it is
    // set), portrait.
    void Reset();
    // A printer by its name; false, with the settings unchanged, when no such printer exists.
    bool SelectPrinter(const QString& name);
    // Every job prints into this file, as a printer would.
    void SelectPdfFile(const QString& file);
    // Every job prints into a new file "print-NNNN.pdf" of the folder, numbered from 1 past the files
    // already there.
    void SelectPdfFolder(const QString& folder);
    void SelectNone();

    EOutput GetOutput() const { return m_output; }
    // MFC's GetPrinterDeviceDefaults: a printer or a PDF file is set up.
    bool HasPrinterSettings() const { return m_output != EOutput::None; }
    const QString& GetPrinterName() const { return m_printerName; }
    const QString& GetPdfFile() const { return m_pdfFile; }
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
