#pragma once
// Printing to a PDF file in tests: the application's printer settings pointed at a file for one scope,
// and the file read back with poppler's pdfinfo, pdftotext and pdftoppm (Debian's poppler-utils, which
// scripts/setup installs). Tests that need the tools skip with a reason when they are missing.

#include "mfcx/widgets/PrinterSettings.h"
#include "testing/ScopedEnv.h"

#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

class QPainter;
class QPrinter;

namespace zvtest
{
// Points the application's printer settings at a PDF file (or at none) and puts the previous settings
// back at the end.
class CScopedPdfPrinter
{
public:
    // An empty file name: no printer settings at all.
    explicit CScopedPdfPrinter(const QString& file);
    ~CScopedPdfPrinter();
    CScopedPdfPrinter(const CScopedPdfPrinter&) = delete;
    CScopedPdfPrinter& operator=(const CScopedPdfPrinter&) = delete;

private:
    mfcx::CPrinterSettings::EOutput m_output;
    QString m_printer;
    QString m_pdf;
    QString m_pdfFolder;
    QPageLayout::Orientation m_orientation;
};

// A machine without a printer for one scope: no test hook, a home folder of the scope's own and the
// printer settings at their default there (the PDF printer), all put back afterwards. Tests skip on a
// machine with a printer (HasSystemPrinter).
class CScopedPrinterlessMachine
{
public:
    CScopedPrinterlessMachine();
    static bool HasSystemPrinter();
    QString Home() const { return m_home.path(); }

private:
    CScopedPdfPrinter m_restore{QString()};
    QTemporaryDir m_home;
    CScopedEnv m_homeEnv;
    CScopedEnv m_hook{"ZELVANE_PRINT_TO_PDF", nullptr};
};

// A full disk for the PDF files of print jobs, for one scope: each write into a PDF file (through its
// temporary file) fails with ENOSPC, as on a disk without a free block, while other files are written
// as usual. It needs no privileges; CSmallFileSystem shows the same on a real full disk where a test may
// mount one.
class CScopedFullPdfDisk
{
public:
    CScopedFullPdfDisk();
    ~CScopedFullPdfDisk();
    CScopedFullPdfDisk(const CScopedFullPdfDisk&) = delete;
    CScopedFullPdfDisk& operator=(const CScopedFullPdfDisk&) = delete;
};

// Answers the next print dialog as a user does: puts the file into its PDF file field and accepts it. The
// field's text as the dialog offered it goes to offered when given; an empty file, or a dialog without
// the field (a real printer chosen), cancels the dialog. Give it before the command that opens it.
void AnswerPrintDialog(const QString& file, QString* offered = nullptr);

// True when pdfinfo, pdftotext and pdftoppm can be run.
bool HasPoppler();
// The page count pdfinfo reports; -1 when it cannot read the file.
int PdfPageCount(const QString& file);
// The text of the pages (pdftotext -layout); pages are separated by form feeds.
QString PdfText(const QString& file);
// One page rasterised at the resolution (pdftoppm); a null image on failure.
QImage PdfPageImage(const QString& file, int page, int dpi);

// What a printed page should look like: the printable area drawn by draw onto a white image at 300 dpi,
// placed on the paper where the printer has it.
QImage DrawPageAsPrinted(QPrinter& printer, const std::function<void(QPainter&)>& draw);
// Compares such a page with the committed raster of the printed PDF (relativePath in the source tree).
// Text laid out at another resolution moves by a pixel, so both are compared at a third of the raster's
// size, where a line of text is a grey band; a blank page must differ, so the compare sees the text.
::testing::AssertionResult MatchesPrintedRaster(QPrinter& printer, const QImage& page, const QString& relativePath);
} // namespace zvtest
