/*
 * Draws a widget's content to the screen through an off-screen bitmap, and prints the same content
 * over as many pages as its scale needs. On screen, Paint hands the update region to Render, which
 * draws into the bitmap and copies the box across, or draws direct. For print, PreparePrinting
 * must come first: it stores the parameters that GetPageLayout cuts into pages and PrintPage draws
 * in bands, with PrintDocument running the whole job. Both paths can share one bitmap, so
 * file-wide flags keep a screen paint from drawing while a page is being printed.
 */
#include "mfcx/widgets/DoubleBuffer.h"

#include "mfcx/widgets/PrintFile.h"
#include "mfcx/widgets/PrinterSettings.h"
#include "pmx/ProfilePrivate.h"
#include "winx/draw/DIBSection.h"

#include <QDir>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPrinter>
#include <QScreen>
#include <QStandardPaths>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

using namespace Qt::StringLiterals;

namespace mfcx
{
namespace
{
std::unique_ptr<winx::CDIBSection> g_sharedBitmap;
bool g_painting = false;
bool g_printing = false;
// In both cached settings -1 means not read yet; the value is fetched on first use and kept until
// ResetCachedSettings.
int g_doubleBuffer = -1;
int g_bufferingMethod = -1;

// Clears a flag when the scope ends, however it ends.
class CFlagScope
{
public:
    // The end of the scope clears the flag instead of restoring its earlier value, so two scopes
    // on one flag must not nest. Paint returns before making one when its flag is already set.
    explicit CFlagScope(bool& flag) : m_flag(flag) { m_flag = true; }
    ~CFlagScope() { m_flag = false; }
    CFlagScope(const CFlagScope&) = delete;
    CFlagScope& operator=(const CFlagScope&) = delete;

private:
    bool& m_flag;
};

int DoubleBufferSwitch()
{
    if (g_doubleBuffer == -1)
        g_doubleBuffer = pmx::CProfilePrivateDebug().GetInt(u"Enable Double Buffer"_s, 1, true);
    return g_doubleBuffer;
}

int BufferingMethod()
{
    if (g_bufferingMethod == -1)
        g_bufferingMethod = pmx::CProfilePrivate(u"Printing"_s).GetInt(u"Buffering method"_s, 1, true);
    return g_bufferingMethod;
}

bool CreateBitmapFiles()
{
    return pmx::CProfilePrivate(u"Printing"_s).GetBool(u"Create bitmap files"_s, false, true);
}

// a x b / c rounded half away from zero, as the platform's MulDiv.
int MulDiv(int a, int b, int c)
{
    // The product is formed in double, so it cannot overflow an int: 7 x 3 / 2 is 10.5 and gives
    // 11, and -7 x 3 / 2 gives -11. A zero divisor gives -1.
    return c == 0 ? -1 : int(std::llround(double(a) * double(b) / double(c)));
}

QSize VirtualScreenPixels()
{
    // Stays an invalid, hence empty, size when there is no screen; GetSharedScreenBitmap then
    // sizes the bitmap by the request alone.
    QSize size;
    if (QScreen* screen = QGuiApplication::primaryScreen())
        size = screen->virtualSize() * screen->devicePixelRatio();
    return size;
}

int Right(const QRect& r)
{
    // One past the last pixel, where QRect::right() would give the last pixel itself: x 10 and
    // width 5 give 15, not 14. Bottom does the same, and the page arithmetic relies on both.
    return r.x() + r.width();
}

int Bottom(const QRect& r)
{
    return r.y() + r.height();
}

// A rectangle from left, top, right and bottom, right and bottom outside.
QRect Edges(int left, int top, int right, int bottom)
{
    return QRect(QPoint(left, top), QSize(right - left, bottom - top));
}

bool Fits(double value)
{
    // Checked before a double is cast to int, since casting NaN, infinity or a value out of range
    // is undefined.
    return std::isfinite(value) && std::abs(value) < double(std::numeric_limits<int>::max());
}

// Coordinates beyond this are no drawing or page a printer has; within it no sum of two overflows.
constexpr qint64 kCoordinateLimit = qint64(1) << 30;

bool InRange(qint64 value)
{
    return value > -kCoordinateLimit && value < kCoordinateLimit;
}

// A rectangle with room in it whose edges are all in range (QRect keeps its last pixel, so the
// width is worked out without int overflow).
bool IsSaneRect(const QRect& r)
{
    const qint64 width = qint64(r.right()) - r.left() + 1;
    const qint64 height = qint64(r.bottom()) - r.top() + 1;
    return width > 0 && height > 0 && InRange(r.left()) && InRange(r.top()) && InRange(r.left() + width) &&
           InRange(r.top() + height);
}

bool IsSanePrinter(const SPrinterMetrics& p)
{
    return p.horzRes > 0 && p.vertRes > 0 && p.horzRes < kCoordinateLimit && p.vertRes < kCoordinateLimit &&
           p.logPixelsX > 0 && p.logPixelsY > 0 && p.logPixelsX < kCoordinateLimit &&
           p.logPixelsY < kCoordinateLimit;
}
} // namespace

SPrinterMetrics SPrinterMetrics::Of(const QPaintDevice& device)
{
    return {device.width(), device.height(), device.logicalDpiX(), device.logicalDpiY()};
}

bool CDoubleBuffer_Base::IsPainting()
{
    return g_painting;
}

bool CDoubleBuffer_Base::IsPrinting()
{
    return g_printing;
}

void CDoubleBuffer_Base::ResetCachedSettings()
{
    // Also frees the shared bitmap, so a pointer obtained earlier from GetSharedScreenBitmap must
    // not be used after this call.
    g_doubleBuffer = -1;
    g_bufferingMethod = -1;
    g_sharedBitmap.reset();
}

// The bitmap stays owned by this file and its contents are up for reuse by the next paint or
// print. Null means that the switch is off, that no usable size exists or that the memory could
// not be had; callers then draw direct or bring a bitmap of their own.
winx::CDIBSection* CDoubleBuffer_Base::GetSharedScreenBitmap(QSize minimum)
{
    if (std::abs(DoubleBufferSwitch()) != 1)
        return nullptr;
    const QSize screen = VirtualScreenPixels();
    auto atLeast = [](const winx::CDIBSection& b, QSize s)
    { return b.GetWidth() >= s.width() && b.GetHeight() >= s.height(); };
    if (g_sharedBitmap && g_sharedBitmap->IsSection() &&
        (atLeast(*g_sharedBitmap, minimum) || (!screen.isEmpty() && atLeast(*g_sharedBitmap, screen))))
        return g_sharedBitmap.get();
    // The virtual screen's size serves every window; a larger request is met too, so that no box is
    // cut off, within a bound beyond which painting goes direct.
    QSize size = screen.expandedTo(minimum);
    // Over the bound, the request is dropped in favour of the screen's size, so the result may be
    // smaller than asked for. Render compares its box with the bitmap for that reason.
    if (qint64(size.width()) * size.height() > kMaxBufferPixels)
        size = screen;
    if (size.isEmpty() || qint64(size.width()) * size.height() > kMaxBufferPixels)
        return nullptr;
    if (!g_sharedBitmap)
        g_sharedBitmap = std::make_unique<winx::CDIBSection>();
    if (!g_sharedBitmap->Create(size, 32))
        return nullptr;
    return g_sharedBitmap.get();
}

void CDoubleBuffer_Base::Paint(QWidget* owner, winx::CDIBSection* bitmap, QPaintEvent* event)
{
    // A paint during a print through the shared buffer, or inside another paint, only validates.
    if (g_printing || g_painting)
        return;
    // Set before the painter is made and cleared after the painter is gone, because locals are
    // destroyed in reverse order. A paint that Draw sets off in turn therefore finds the flag set
    // and returns.
    const CFlagScope painting(g_painting);
    const QRegion region = event->region();
    QPainter painter(owner);
    // Must come before Render, which takes the mapping, font and render hints for the bitmap from
    // this painter.
    PrepareDC(owner, painter);
    Render(owner, bitmap, painter, region, bitmap != nullptr);
}

// Gets the region onto the target in one of two ways: Draw straight on the target, or Draw into
// the bitmap and then a single copy of the region's bounding box. Both end with the same picture
// because the bitmap's painter takes over the target's mapping. If buffering is asked for with an
// unusable bitmap, nothing is drawn.
void CDoubleBuffer_Base::Render(QWidget* owner, winx::CDIBSection* bitmap, QPainter& target,
                                const QRegion& region, bool buffered)
{
    const QRect box = region.boundingRect();
    const qreal ratio = target.device() ? target.device()->devicePixelRatioF() : 1.0;
    // The box in device pixels: 100 x 50 units at a ratio of 1.5 need 150 x 75 pixels of the
    // bitmap.
    const QRect pixels(QPoint(0, 0), (QSizeF(box.size()) * ratio).toSize());
    // A box the bitmap cannot hold would be cut off: such a paint goes direct.
    if (buffered && bitmap && bitmap->IsSection() &&
        (pixels.width() > bitmap->GetWidth() || pixels.height() > bitmap->GetHeight()))
        buffered = false;
    if (!buffered)
    {
        // BeginOutput and EndOutput bracket whatever touches the target, and EndOutput runs only
        // when BeginOutput returned true. Here that is the drawing itself; in the buffered case it
        // is just the final copy.
        const bool end = BeginOutput();
        Draw(owner, target);
        if (end)
            EndOutput();
        return;
    }
    if (bitmap == nullptr || !bitmap->IsSection() || bitmap->GetImage().isNull())
        return;
    QImage& image = bitmap->GetImage();
    // The rasteriser treats the bitmap's own edge as a clip, which shades edge pixels of smoothed
    // lines a little differently: draw a few pixels in from it when the bitmap has room.
    const int margin = pixels.width() + 4 <= image.width() && pixels.height() + 4 <= image.height() ? 2 : 0;
    {
        // The bitmap is not cleared here and may hold an earlier paint, so Draw has to cover its
        // background itself. The block ends this painter before the image is read for the copy.
        QPainter memory(&image);
        // QTransform products apply from left to right: move the box's corner to the origin, scale
        // to pixels, then step in by the margin. With the box at (40, 20), ratio 2 and margin 2,
        // the point (50, 30) goes to (10, 10), (20, 20) and finally (22, 22).
        const QTransform toBitmap = QTransform::fromTranslate(-box.left(), -box.top()) *
                                    QTransform::fromScale(ratio, ratio) *
                                    QTransform::fromTranslate(margin, margin);
        // Only the box (and the margin around it) is drawn: the rest of a screen-sized bitmap would
        // cost a small update as much as a whole one.
        if (region.rectCount() > 1)
            memory.setClipRegion(toBitmap.map(region));
        else
            memory.setClipRect(pixels.adjusted(0, 0, 2 * margin, 2 * margin));
        // The target's whole mapping, moved so that the box's corner lands on the bitmap's origin.
        memory.setTransform(target.combinedTransform() * toBitmap);
        // A new painter starts with the image's defaults, so text and smoothing would otherwise
        // differ from a direct paint.
        memory.setFont(target.font());
        memory.setRenderHints(target.renderHints());
        Draw(owner, memory);
    }
    const bool end = BeginOutput();
    target.save();
    // The box is in the widget's own coordinates, and the drawing's mapping has already been
    // applied inside the bitmap; leaving it set would apply it twice.
    target.resetTransform();
    // At one pixel per unit a plain block copy, Qt's fast path.
    if (ratio == 1.0)
        target.drawImage(box.topLeft(), image, pixels.translated(margin, margin));
    else
        target.drawImage(QRectF(box), image, QRectF(pixels.translated(margin, margin)));
    target.restore();
    if (end)
        EndOutput();
}

bool CDoubleBuffer_Base::RenderToBitmap(winx::CDIBSection& bitmap, QWidget* owner, const QRect& area)
{
    // The old contents are dropped first, so they are gone even when the call returns false for an
    // empty or oversized area or a failed allocation.
    bitmap.Delete();
    if (area.isEmpty() || qint64(area.width()) * area.height() > kMaxBufferPixels ||
        !bitmap.Create(area.size(), 32))
        return false;
    QPainter painter(&bitmap.GetImage());
    painter.translate(-area.topLeft());
    // Drawn unbuffered, since the painter already works on the bitmap; the shift above puts the
    // area's top-left corner at pixel (0, 0).
    Render(owner, &bitmap, painter, QRegion(area), false);
    return true;
}

double CDoubleBuffer_Base::PixelsPerUnit(const pvc::CDistance& scale, int logPixels)
{
    // The scale is the length on paper of one drawing unit, and the result is rounded to the
    // nearest 1/128 pixel. One millimetre at 600 dots per inch is 23.622 pixels, which becomes
    // 3024 / 128 = 23.625. A scale too small for 1/256 pixel gives 0, which the callers refuse.
    const double inches = pvc::Metres(scale) / 0.0254;
    return std::trunc(inches * logPixels * 128 + 0.5) / 128;
}

SMargins CDoubleBuffer_Base::GetMarginsDevice(const CDoubleBufferParams& params,
                                              const SPrinterMetrics& printer)
{
    // Margins come in hundredths of a millimetre or in thousandths of an inch and are brought to
    // the former. A margin of 500 thousandths becomes 1270, and at 600 dots per inch 1270 x 600 /
    // 2540 = 300 pixels.
    auto himetric = [&](int value)
    { return params.metricMargins ? double(value) : std::round(value * 2.54); };
    // A margin past any page is held there, so that page coordinates and margins add up in range.
    auto device = [](double himetric, int logPixels)
    {
        const double limit = double(kCoordinateLimit);
        return int(std::clamp(std::round(himetric * logPixels / 2540), -limit, limit));
    };
    return {device(himetric(params.marginLeft), printer.logPixelsX),
            device(himetric(params.marginTop), printer.logPixelsY),
            device(himetric(params.marginRight), printer.logPixelsX),
            device(himetric(params.marginBottom), printer.logPixelsY)};
}

// Finds whole numbers whose quotient is close to the ratio, with a power of two on the smaller
// side, so that PrintPage can cut bands at whole drawing units. Ratios below 1 are worked out
// upside down and swapped back at the end.
std::optional<std::pair<int, int>> CDoubleBuffer_Base::ApproximateRatio(double ratio, int limit)
{
    // An empty rectangle gives 0 or an infinite ratio, which would never end the halving below.
    if (!std::isfinite(ratio) || ratio <= 0 || !Fits(ratio) || !Fits(1 / ratio))
        return std::nullopt;
    if (ratio == 1)
        return std::pair(1, 1);
    const bool inverted = ratio < 1;
    const double r = inverted ? 1 / ratio : ratio;
    const double bound = 1 + std::trunc(limit / (2 * r));
    double den = 1;
    double f = r - std::trunc(r);
    // Doubles the denominator until the fraction is used up or the bound is passed. For 23.625 and
    // limit 250 the bound is 6; the denominator goes 2, 4, 8, the fraction ends at 0, and the
    // result is 189 / 8. For 10 / 3 the bound is 38, so it stops at 64 and gives 213 / 64.
    while (f != 0)
    {
        den *= 2;
        f = 2 * f - std::trunc(2 * f);
        if (den > bound)
            break;
    }
    const double num = std::trunc(den * r + 0.5);
    if (!Fits(num))
        return std::nullopt;
    return inverted ? std::pair(int(den), int(num)) : std::pair(int(num), int(den));
}

QString CDoubleBuffer_Base::CheckParams() const
{
    // Written as a negated comparison so that NaN is refused along with zero and negative scales.
    // An empty string from this method means that the parameters are usable.
    if (!(pvc::Metres(m_params.scale) > 0) || !std::isfinite(pvc::Metres(m_params.scale)))
        return u"The print scale must be greater than zero."_s;
    if (m_params.area.isEmpty() || !IsSaneRect(m_params.area))
        return u"There is nothing to print: the drawing area is empty or beyond any page."_s;
    if (m_params.marginLeft < 0 || m_params.marginTop < 0 || m_params.marginRight < 0 ||
        m_params.marginBottom < 0)
        return u"The page margins must not be negative."_s;
    return QString();
}

bool CDoubleBuffer_Base::Refuse(const QString& error)
{
    m_printError = error;
    return false;
}

bool CDoubleBuffer_Base::PreparePrinting(SPrintInfo& info, const pvc::CDistance& scale, const QRect& area,
                                         int marginLeft, int marginTop, int marginRight, int marginBottom,
                                         bool metricMargins, std::vector<double> ownerValues,
                                         const SPrinterMetrics* defaultPrinter)
{
    m_printError.clear();
    // Stored before any check, so the parameters are replaced even when the call then refuses
    // them. Without a printer the call succeeds but leaves the page range in info untouched.
    m_params = {scale,       area,         marginLeft,    marginTop,
                marginRight, marginBottom, metricMargins, std::move(ownerValues)};
    if (defaultPrinter == nullptr)
        return true;
    if (const QString error = CheckParams(); !error.isEmpty())
        return Refuse(error);
    if (!IsSanePrinter(*defaultPrinter))
        return Refuse(u"The printer reports no usable page size or resolution."_s);
    const double pxX = PixelsPerUnit(scale, defaultPrinter->logPixelsX);
    const double pxY = PixelsPerUnit(scale, defaultPrinter->logPixelsY);
    const SMargins margins = GetMarginsDevice(m_params, *defaultPrinter);
    const double unitsAcross =
        std::trunc((double(defaultPrinter->horzRes) - margins.left - margins.right) / pxX);
    const double unitsDown =
        std::trunc((double(defaultPrinter->vertRes) - margins.top - margins.bottom) / pxY);
    // A pixel size of 0 makes the divisions above infinite or NaN; this catches them, and also
    // pages too small for one unit, before the integer divisions below could divide by zero.
    if (!(pxX > 0) || !(pxY > 0) || !Fits(unitsAcross) || !Fits(unitsDown) || unitsAcross < 1 ||
        unitsDown < 1)
        return Refuse(u"The page holds no part of the drawing at this scale and these margins."_s);
    // Division rounded up: an area 400 units wide on pages of 177 units needs 399 / 177 + 1 = 3
    // pages. The product is taken in 64 bits, as it can pass the range of an int before the limit
    // is tested.
    const qint64 across = (area.width() - 1) / qint64(unitsAcross) + 1;
    const qint64 down = (area.height() - 1) / qint64(unitsDown) + 1;
    if (across * down > 0xFFFF)
        return Refuse(u"The drawing would need %1 pages at this scale."_s.arg(across * down));
    info.minPage = 1;
    info.maxPage = int(across * down);
    return true;
}

bool CDoubleBuffer_Base::PreparePrinting(SPrintInfo& info, const pvc::CDistance& scale, const QRect& area,
                                         int marginLeft, int marginTop, int marginRight, int marginBottom,
                                         bool metricMargins, std::vector<double> ownerValues)
{
    const std::unique_ptr<QPrinter> printer = CPrinterSettings::Get().CreatePrinter();
    if (!printer)
        return PreparePrinting(info, scale, area, marginLeft, marginTop, marginRight, marginBottom,
                               metricMargins, std::move(ownerValues), nullptr);
    const SPrinterMetrics metrics = SPrinterMetrics::Of(*printer);
    return PreparePrinting(info, scale, area, marginLeft, marginTop, marginRight, marginBottom, metricMargins,
                           std::move(ownerValues), &metrics);
}

// Works out which part of the drawing one page shows and where on the paper it goes, from the
// parameters stored by PreparePrinting and the page number in info. The page is reset first, so a
// refusal leaves it empty, with the reason in the stored error.
bool CDoubleBuffer_Base::GetPageLayout(CDoubleBufferInfo& page, const SPrinterMetrics& printer,
                                       const SPrintInfo& info)
{
    page = {};
    m_printError.clear();
    if (const QString error = CheckParams(); !error.isEmpty())
        return Refuse(error);
    if (!IsSanePrinter(printer) || !IsSaneRect(info.drawRect))
        return Refuse(u"The printer reports no usable page size or resolution."_s);
    const QRect& area = m_params.area;
    const SMargins margins = GetMarginsDevice(m_params, printer);
    // The page less its margins, in 64 bits: margins wider than the page leave a negative width.
    const qint64 destinationLeft = qint64(info.drawRect.left()) + margins.left;
    const qint64 destinationTop = qint64(info.drawRect.top()) + margins.top;
    const qint64 destinationRight = qint64(Right(info.drawRect)) - margins.right;
    const qint64 destinationBottom = qint64(Bottom(info.drawRect)) - margins.bottom;
    const double pxX = PixelsPerUnit(m_params.scale, printer.logPixelsX);
    const double pxY = PixelsPerUnit(m_params.scale, printer.logPixelsY);
    if (destinationRight - destinationLeft < 1 || destinationBottom - destinationTop < 1 || !(pxX > 0) ||
        !(pxY > 0))
        return Refuse(u"The page holds no part of the drawing at this scale and these margins."_s);
    QRect destination =
        Edges(int(destinationLeft), int(destinationTop), int(destinationRight), int(destinationBottom));
    const double unitsAcross = std::trunc(destination.width() / pxX + 0.5);
    const double unitsDown = std::trunc(destination.height() / pxY + 0.5);
    if (!Fits(unitsAcross) || !Fits(unitsDown) || unitsAcross < 1 || unitsDown < 1)
        return Refuse(u"The page holds no part of the drawing at this scale and these margins."_s);
    const int across = int((area.width() - 1) / qint64(unitsAcross) + 1);
    const int down = int((area.height() - 1) / qint64(unitsDown) + 1);
    // Page numbers start at 1, so page 0 gives -1 and is refused below.
    const int index = info.currentPage - 1;
    if (index < 0 || qint64(index) >= qint64(across) * down)
        return Refuse(u"Page %1 is not part of the printout."_s.arg(info.currentPage));
    page.pagesAcross = across;
    page.pagesDown = down;
    // Pages run along a row before going down: with 3 pages across, page 5 has index 4 and lands
    // in row 1, column 1, both counted from 0.
    page.row = index / across;
    page.column = index % across;
    // Each page's corner lies in the area; its far edges, a page's units beyond, may not fit an int.
    const int left = area.left() + page.column * int(unitsAcross);
    const int top = area.top() + page.row * int(unitsDown);
    page.source = Edges(left, top, int(std::min<qint64>(Right(area), qint64(left) + qint64(unitsAcross))),
                        int(std::min<qint64>(Bottom(area), qint64(top) + qint64(unitsDown))));

    // The last column may hold less than a full page, and its destination shrinks to keep the
    // scale: 44 units at 23.625 pixels fill 1039.5 of 4200 pixels, so 3160 are cut off. A drawing
    // one page wide is then centred; with more columns the page stays at its left edge so that the
    // sheets line up. Height works the same way.
    const int excessX = int(std::trunc(destination.width() - page.source.width() * pxX));
    if (excessX > 0)
    {
        destination.setWidth(destination.width() - excessX);
        if (across == 1)
            destination.translate(excessX / 2, 0);
    }
    const int excessY = int(std::trunc(destination.height() - page.source.height() * pxY));
    if (excessY > 0)
    {
        destination.setHeight(destination.height() - excessY);
        if (down == 1)
            destination.translate(0, excessY / 2);
    }
    page.destination = destination;
    page.area = area;
    page.ownerValues = m_params.ownerValues;
    return true;
}

QString CDoubleBuffer_Base::GetBandFileFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation)).filePath(u"zelvane-bands"_s);
}

void CDoubleBuffer_Base::AbortJob(QPainter& printer)
{
    // The painter may be on something other than a printer, such as a picture; the type is checked
    // before the cast, and there is then no job to stop.
    if (QPaintDevice* device = printer.device(); device && device->devType() == QInternal::Printer)
        static_cast<QPrinter*>(device)->abort();
}

// Prints one page's source rectangle into its destination, either direct or band by band through
// the bitmap. The printing flag is held throughout, because a screen paint in the meantime could
// overwrite a band in the shared bitmap. Each failure aborts the print job before returning false,
// so the caller need not.
bool CDoubleBuffer_Base::PrintPage(QWidget* view, winx::CDIBSection* band, QPainter& printer,
                                   const QRect& destination, const QRect& source, bool preview)
{
    const CFlagScope printing(g_printing);
    m_printError.clear();
    const auto fail = [&](const QString& error)
    {
        AbortJob(printer);
        return Refuse(error);
    };
    if (!(pvc::Metres(m_params.scale) > 0))
        return fail(u"The print scale must be greater than zero."_s);
    // An empty source makes the quotient infinite or NaN, which comes back as no ratio and is
    // refused below.
    const auto ratioX = ApproximateRatio(double(destination.width()) / source.width(), 250);
    const auto ratioY = ApproximateRatio(double(destination.height()) / source.height(), 250);
    if (!ratioX || !ratioY)
        return fail(u"The page has an empty drawing or destination rectangle."_s);
    const auto [numX, denX] = *ratioX;
    const auto [numY, denY] = *ratioY;
    const int method = BufferingMethod();
    // Bands are drawn at the printer's resolution, except in a preview, where they are drawn at
    // one pixel per unit unless the method is 2.
    const bool deviceResolution = method == 2 || !preview;
    const bool bitmapFiles = CreateBitmapFiles();
    const QRect clipBox = printer.hasClipping() ? printer.clipBoundingRect().toAlignedRect()
                          : printer.device()
                              ? QRect(0, 0, printer.device()->width(), printer.device()->height())
                              : destination;

    if (method == 3)
    {
        // Method 3 uses no bitmap. The painter applies the steps to a point in reverse: subtract
        // the source corner, scale, add the destination corner. With source left 178, destination
        // left 300 and ratio 189 / 8, unit 186 lands at 8 x 189 / 8 + 300 = 489.
        printer.save();
        printer.setClipRect(destination, Qt::IntersectClip);
        printer.translate(destination.topLeft());
        printer.scale(double(numX) / denX, double(numY) / denY);
        printer.translate(-source.topLeft());
        Draw(view, printer);
        printer.restore();
    }
    else
    {
        if (band == nullptr || !band->IsSection() || band->GetImage().isNull())
            return fail(u"There is no memory to print the page in bands."_s);
        QImage& image = band->GetImage();
        // Bands are drawn unclipped and a few pixels in from the bitmap's edge, so that smoothed lines
        // shade the same on both sides of a seam; only the band's own pixels are copied.
        const int inset = image.width() - 4 >= numX && image.height() - 4 >= numY ? 2 : 0;
        // A band's size is a multiple of the ratio's numerator, so each band starts on a whole
        // drawing unit. A bitmap 1024 wide with an inset of 2 leaves 1020 pixels; at 189 / 8 that
        // gives 5 x 189 = 945 pixels, or 40 units.
        const int bandWidth = numX * ((image.width() - 2 * inset) / numX);
        const int bandHeight = numY * ((image.height() - 2 * inset) / numY);
        if (bandWidth < 1 || bandHeight < 1)
            return fail(u"The band memory is smaller than one unit of the drawing."_s);
        const QRect target = destination & clipBox;
        for (int y = destination.top(); y < Bottom(destination); y += bandHeight)
        {
            for (int x = destination.left(); x < Right(destination); x += bandWidth)
            {
                // Only the copied part is clipped; x and y stay the band's own origin, from which
                // the drawing offset is worked out.
                const QRect b = QRect(x, y, bandWidth, bandHeight) & target;
                if (b.isEmpty())
                    continue;
                // The drawing unit at the band's corner. The division comes out even because the
                // loops step by whole bands: 945 x 8 / 189 = 40 units for the second band.
                const int ox = MulDiv(x - destination.left(), denX, numX) + source.left();
                const int oy = MulDiv(y - destination.top(), denY, numY) + source.top();
                if (deviceResolution)
                {
                    const QRect inBand = b.translated(inset - x, inset - y);
                    {
                        QPainter memory(&image);
                        // The bitmap still holds the previous band or an earlier screen paint,
                        // which would show through wherever Draw leaves the paper blank.
                        memory.fillRect(image.rect(), Qt::white);
                        memory.translate(inset, inset);
                        memory.scale(double(numX) / denX, double(numY) / denY);
                        memory.translate(-ox, -oy);
                        Draw(view, memory);
                    }
                    if (bitmapFiles)
                    {
                        QDir().mkpath(GetBandFileFolder());
                        winx::SaveBitmapFile(
                            QDir(GetBandFileFolder()).filePath(u"(%1,%2).bmp"_s.arg(b.left()).arg(b.top())),
                            band);
                    }
                    printer.drawImage(b.topLeft(), image, inBand);
                }
                else
                {
                    // One logical unit per bitmap pixel, stretched onto the page.
                    const QRect logical =
                        Edges(MulDiv(b.left() - destination.left(), denX, numX) + source.left(),
                              MulDiv(b.top() - destination.top(), denY, numY) + source.top(),
                              MulDiv(Right(b) - destination.left(), denX, numX) + source.left(),
                              MulDiv(Bottom(b) - destination.top(), denY, numY) + source.top()) &
                        source;
                    // Rounding to whole units can leave nothing of a narrow clipped band: 10
                    // pixels at 189 / 8 are 0.42 units, which round to 0.
                    if (logical.isEmpty())
                        continue;
                    const QRect inBand = logical.translated(inset - ox, inset - oy);
                    {
                        QPainter memory(&image);
                        memory.fillRect(image.rect(), Qt::white);
                        memory.translate(inset - ox, inset - oy);
                        Draw(view, memory);
                    }
                    printer.drawImage(QRectF(b), image, QRectF(inBand));
                }
            }
        }
    }
    // With this setting on, the page counts as refused even though it was drawn, so PrintDocument
    // ends after the first page it prints.
    if (bitmapFiles)
    {
        AbortJob(printer);
        return Refuse(
            u"The band bitmaps were written to %1; the print job was stopped."_s.arg(GetBandFileFolder()));
    }
    return true;
}

// Prints the parameters stored by an earlier PreparePrinting on the given printer. On false, the
// reason is in the stored error.
bool CDoubleBuffer_Base::PrintDocument(QWidget* view, QPrinter& printer, bool preview)
{
    // The page count follows this printer's paper and resolution, not the default printer's.
    const SPrinterMetrics metrics = SPrinterMetrics::Of(printer);
    // A copy, because PreparePrinting takes the scale and area by reference and writes the stored
    // parameters anew.
    CDoubleBufferParams params = m_params;
    SPrintInfo info;
    if (!PreparePrinting(info, params.scale, params.area, params.marginLeft, params.marginTop,
                         params.marginRight, params.marginBottom, params.metricMargins,
                         std::move(params.ownerValues), &metrics))
        return false;
    int first = info.minPage;
    int last = info.maxPage;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0)
    {
        // The chosen range is cut to the pages that exist: with 5 pages, 4 to 9 prints 4 and 5,
        // and a range from 6 is refused. A last page of 0 means through to the end.
        first = std::max(first, printer.fromPage());
        last = std::min(last, printer.toPage() > 0 ? printer.toPage() : last);
        if (first > last)
            return Refuse(u"The printout has pages 1 to %1 only."_s.arg(info.maxPage));
    }
    info.drawRect = QRect(0, 0, metrics.horzRes, metrics.vertRes);
    // Printing bands through the shared bitmap; with screen buffering off, through one of our own.
    winx::CDIBSection* band = GetSharedScreenBitmap(QSize(1, 1));
    winx::CDIBSection own;
    // If this fails too, the band stays null and PrintPage refuses, unless its method draws
    // without one.
    if (band == nullptr && own.Create(QSize(1024, 1024), 32))
        band = &own;
    // Declared before the painter, which ends an unfinished job first.
    CPrintFile file(printer);
    if (!file.Begin())
        return Refuse(file.GetError());
    QPainter painter;
    if (!painter.begin(&printer))
        return Refuse(u"The printer could not start the print job."_s);
    for (int number = first; number <= last; ++number)
    {
        // Starting the painter already opens the first sheet, so a new one is needed only between
        // pages.
        if (number > first)
            printer.newPage();
        info.currentPage = number;
        CDoubleBufferInfo page;
        if (!GetPageLayout(page, metrics, info))
        {
            // GetPageLayout records its error but does not stop the job, unlike PrintPage below.
            AbortJob(painter);
            return false;
        }
        if (!PrintPage(view, band, painter, page.destination, page.source, preview))
            return false;
    }
    // Ended before the commit, so that the printer has finished writing its output by then.
    painter.end();
    if (!file.Commit())
        return Refuse(file.GetError());
    return true;
}
} // namespace mfcx
