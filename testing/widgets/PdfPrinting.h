#pragma once
// Printing to a PDF file in tests: the application's printer settings pointed at a file for one scope,
// and the file read back with poppler's pdfinfo, pdftotext and pdftoppm (Debian's poppler-utils, which
// scripts/setup installs). Tests that need the tools skip with a reason when they are missing.

#include "mfcx/widgets/PrinterSettings.h"

#include <QImage>
#include <QString>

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
