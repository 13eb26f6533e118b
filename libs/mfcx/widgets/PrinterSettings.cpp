/*
 * Keeps the process-wide choice of where printouts go: a system printer, one PDF file, numbered
 * PDF files in a folder, or nowhere. The Select methods record the choice and clear the fields
 * that belong to the other kinds, leaving the orientation alone. CreatePrinter turns the choice
 * into a new QPrinter on each call, so a later selection does not affect printers already handed
 * out.
 */
#include "mfcx/widgets/PrinterSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>

namespace mfcx
{
const QString& CPrinterSettings::GetPdfPrinterName()
{
    static const QString name = QStringLiteral("Print to PDF");
    return name;
}

QStringList CPrinterSettings::GetPrinterNames()
{
    QStringList names;
    // Asking for system printers needs a GUI application; without one the list holds just the PDF
    // entry.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        names = QPrinterInfo::availablePrinterNames();
    names << GetPdfPrinterName();
    return names;
}

CPrinterSettings& CPrinterSettings::Get()
{
    // Built on first use, when Reset looks at the environment and the default printer. If that
    // happens before the application object exists, no system printer is found, and the choice
    // stays until Reset or a Select method changes it.
    static CPrinterSettings settings;
    return settings;
}

CPrinterSettings::CPrinterSettings()
{
    Reset();
}

void CPrinterSettings::Reset()
{
    m_pdfFile.clear();
    m_pdfFolder.clear();
    m_orientation = QPageLayout::Portrait;
    // A folder given in the environment wins over every system printer, so the default printer is
    // not even looked up.
    if (const QString folder = qEnvironmentVariable("ZELVANE_PRINT_TO_PDF"); !folder.isEmpty())
    {
        SelectPdfFolder(folder);
        return;
    }
    // The printing system is reached through the application's platform; without one there is no printer.
    const QPrinterInfo printer = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                     ? QPrinterInfo::defaultPrinter()
                                     : QPrinterInfo();
    if (printer.isNull())
    {
        SelectPdfPrinter();
        return;
    }
    m_printerName = printer.printerName();
    m_output = EOutput::Printer;
}

bool CPrinterSettings::SelectPrinter(const QString& name)
{
    if (name == GetPdfPrinterName())
    {
        SelectPdfPrinter();
        return true;
    }
    const QPrinterInfo printer = QPrinterInfo::printerInfo(name);
    // An unknown name leaves the earlier choice intact, since no field has been changed yet.
    if (printer.isNull())
        return false;
    m_output = EOutput::Printer;
    m_printerName = printer.printerName();
    m_pdfFile.clear();
    m_pdfFolder.clear();
    return true;
}

void CPrinterSettings::SelectPdfFile(const QString& file)
{
    m_output = EOutput::PdfFile;
    m_pdfFile = file;
    m_printerName.clear();
    m_pdfFolder.clear();
}

void CPrinterSettings::SelectPdfFolder(const QString& folder)
{
    m_output = EOutput::PdfFolder;
    m_pdfFolder = folder;
    m_printerName.clear();
    m_pdfFile.clear();
}

void CPrinterSettings::SelectPdfPrinter()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The documents location can be reported without existing on disk; the home folder is used
    // then.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    m_output = EOutput::PdfPrinter;
    m_printerName = GetPdfPrinterName();
    m_pdfFolder = folder;
    m_pdfFile.clear();
}

void CPrinterSettings::SelectNone()
{
    m_output = EOutput::None;
    m_printerName.clear();
    m_pdfFile.clear();
    m_pdfFolder.clear();
}

std::unique_ptr<QPrinter> CPrinterSettings::CreatePrinter() const
{
    std::unique_ptr<QPrinter> printer;
    switch (m_output)
    {
    // Callers must be ready for null, here and for a printer that has since been removed.
    case EOutput::None:
        return nullptr;
    case EOutput::Printer:
    {
        const QPrinterInfo info = QPrinterInfo::printerInfo(m_printerName);
        // A printer removed since it was chosen: no printer settings any more.
        if (info.isNull())
            return nullptr;
        printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
        break;
    }
    case EOutput::PdfFile:
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(m_pdfFile);
        break;
    case EOutput::PdfFolder:
    case EOutput::PdfPrinter:
    {
        const QDir folder(m_pdfFolder);
        QString file;
        // Takes the first free number; the empty name forces the first pass. With print-0001.pdf
        // and print-0002.pdf present, the third pass ends at print-0003.pdf. Four digits is a
        // minimum width, so 10000 follows 9999.
        for (int n = 1; file.isEmpty() || QFileInfo::exists(file); ++n)
            file = folder.filePath(QStringLiteral("print-%1.pdf").arg(n, 4, 10, QLatin1Char('0')));
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(file);
        break;
    }
    }
    // Set once for every kind of output, so a new printer always starts with the orientation
    // chosen here.
    printer->setPageOrientation(m_orientation);
    return printer;
}
} // namespace mfcx
