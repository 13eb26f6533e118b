#pragma once
// Flicker-free painting and large printouts for views that draw themselves.
//
// On screen the update region's bounding box is drawn into one process-wide back buffer and copied to
// the window in one block. For printing, a logical drawing area is laid out over pages at a fixed paper
// scale (0.1 mm of paper per logical unit, say); a page is drawn straight onto the printer at that scale
// or in bands, each band drawn into the same back buffer first.
//
// Print parameters come from the settings store and the page set-up, so every layout step refuses
// values it cannot lay out (no scale, no area, margins as wide as the paper, pages of less than one unit)
// with an error text instead of dividing by zero.

#include "pvc/Distance.h"

#include <QRect>
#include <QRegion>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

class QPaintDevice;
class QPainter;
class QPaintEvent;
class QPrinter;
class QWidget;

namespace winx
{
class CDIBSection;
}

namespace mfcx
{
struct CDoubleBufferParams
{
    pvc::CDistance scale{0.0001, pvc::CDistance::Metres}; // paper length of one logical unit
    QRect area;                                           // the logical area to print
    int marginLeft = 1000;
    int marginTop = 1000;
    int marginRight = 1000;
    int marginBottom = 1000;
    bool metricMargins = true; // hundredths of a millimetre; false: thousandths of an inch
    std::vector<double> ownerValues;
};

// One page's share of the printout.
struct CDoubleBufferInfo
{
    QRect destination; // device units on the page
    QRect source;      // the page's part of the logical area
    QRect area;
    int row = 0;
    int column = 0;
    int pagesDown = 0;
    int pagesAcross = 0;
    std::vector<double> ownerValues;
};

// What a print job tells the view about the page being laid out.
struct SPrintInfo
{
    int minPage = 1;
    int maxPage = 0xFFFF;
    int currentPage = 1;
    QRect drawRect;       // the printable page in device units
    bool preview = false; // the page goes to a print preview, not to paper
};

// The printer figures the layout uses: printable size in device units and device units per inch.
struct SPrinterMetrics
{
    int horzRes = 0;
    int vertRes = 0;
    int logPixelsX = 0;
    int logPixelsY = 0;

    static SPrinterMetrics Of(const QPaintDevice& device);
};

struct SMargins
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    friend bool operator==(const SMargins&, const SMargins&) = default;
};

class CDoubleBuffer_Base
{
public:
    // The largest back buffer made; a view that would need more paints directly.
    static constexpr qint64 kMaxBufferPixels = qint64(8192) * 8192;

    CDoubleBuffer_Base() = default;
    virtual ~CDoubleBuffer_Base() = default;
    CDoubleBuffer_Base(const CDoubleBuffer_Base&) = delete;
    CDoubleBuffer_Base& operator=(const CDoubleBuffer_Base&) = delete;

    // Called just before output reaches the target; true asks for EndOutput afterwards.
    virtual bool BeginOutput() { return false; }
    virtual void EndOutput() {}
    // Prepares a painter on the owner (origins, scaling).
    virtual void PrepareDC(QWidget* owner, QPainter& painter) = 0;
    // Draws the owner's content in its logical coordinates.
    virtual void Draw(QWidget* owner, QPainter& painter) = 0;

    // The shared back buffer, made at the virtual screen's size in device pixels (or the minimum when
    // larger, within a bound) and kept while it covers the minimum or the screen; null when double
    // buffering is switched off or no buffer can be made.
    static winx::CDIBSection* GetSharedScreenBitmap(QSize minimum);

    // The owner's whole paint handling.
    void Paint(QWidget* owner, winx::CDIBSection* bitmap, QPaintEvent* event);
    // Draws the owner into the target for the region, through the bitmap when buffered and the bitmap
    // holds the region's box, directly otherwise.
    void Render(QWidget* owner, winx::CDIBSection* bitmap, QPainter& target, const QRegion& region,
                bool buffered);
    // Replaces the bitmap by one of the area's size holding the owner's drawing of the area.
    bool RenderToBitmap(winx::CDIBSection& bitmap, QWidget* owner, const QRect& area);

    // Stores the print parameters; with a printer, sets the page range to 1 .. pages across x down.
    // False, with the range unchanged, when that printer cannot lay the area out (see GetPrintError).
    bool PreparePrinting(SPrintInfo& info, const pvc::CDistance& scale, const QRect& area, int marginLeft,
                         int marginTop, int marginRight, int marginBottom, bool metricMargins,
                         std::vector<double> ownerValues, const SPrinterMetrics* defaultPrinter);
    // As above on the application's printer settings, when there are some.
    bool PreparePrinting(SPrintInfo& info, const pvc::CDistance& scale, const QRect& area, int marginLeft,
                         int marginTop, int marginRight, int marginBottom, bool metricMargins,
                         std::vector<double> ownerValues);
    // Fills the record for the current page; false with an all-zero record when the page cannot be
    // laid out.
    bool GetPageLayout(CDoubleBufferInfo& page, const SPrinterMetrics& printer, const SPrintInfo& info);
    // Prints the page. False when it could not (the error says why) or when band files were asked
    // for; the job is then aborted when the painter prints to a QPrinter.
    bool PrintPage(QWidget* view, winx::CDIBSection* band, QPainter& printer, const QRect& destination,
                   const QRect& source, bool preview);

    // Prints every page of the stored print parameters laid out on the printer (within its page range
    // when one is chosen), bands drawn in the shared bitmap. False when a page could not be printed or
    // the PDF file not written whole; the job is then aborted, no such file is left and the error says
    // why.
    bool PrintDocument(QWidget* view, QPrinter& printer, bool preview);

    const CDoubleBufferParams& GetPrintParams() const { return m_params; }
    const QString& GetPrintError() const { return m_printError; }

    // num / den close to the ratio, den bounded by about limit / (2 ratio); none for a ratio that is
    // not finite and positive.
    static std::optional<std::pair<int, int>> ApproximateRatio(double ratio, int limit);
    // Device pixels per logical unit at the scale, in multiples of 1/128.
    static double PixelsPerUnit(const pvc::CDistance& scale, int logPixels);
    // The margins in device units (left, top, right, bottom).
    static SMargins GetMarginsDevice(const CDoubleBufferParams& params, const SPrinterMetrics& printer);

    // Where band files go when "Create bitmap files" is on.
    static QString GetBandFileFolder();
    // Forgets the settings read once per process (tests change them).
    static void ResetCachedSettings();
    static bool IsPainting();
    static bool IsPrinting();

protected:
    // Keeps the error for GetPrintError; false.
    bool Refuse(const QString& error);

private:
    // Why the stored print parameters cannot be laid out; empty when they can.
    QString CheckParams() const;
    void AbortJob(QPainter& printer);

    CDoubleBufferParams m_params;
    QString m_printError;
};

// The double buffer of a view whose widget paints in OnDraw.
class CDoubleBuffer_View : public CDoubleBuffer_Base
{
public:
    void PrepareDC(QWidget*, QPainter& painter) override { OnPrepareDC(painter); }
    void Draw(QWidget*, QPainter& painter) override { OnDraw(painter); }

protected:
    virtual void OnPrepareDC(QPainter& painter) { (void)painter; }
    virtual void OnDraw(QPainter& painter) = 0;
};
} // namespace mfcx
