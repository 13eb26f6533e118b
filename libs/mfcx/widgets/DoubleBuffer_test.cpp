/*
 * Tests for the double buffer, most of them driven through one synthetic widget that draws a fixed
 * picture in logical coordinates. The screen tests render that picture directly and through a
 * bitmap and compare the pixels. The print tests follow the order a print job needs:
 * PreparePrinting stores the parameters and sets the page range, the caller fills in the printable
 * rectangle and the current page, GetPageLayout turns these into source and destination
 * rectangles, and PrintPage draws them. Settings and the shared back buffer are held for the whole
 * process, so the fixture resets them around each of its tests.
 */
#include "mfcx/widgets/DoubleBuffer.h"

#include "pmx/ProfilePrivate.h"
#include "testing/ScopedProfile.h"
#include "testing/TestData.h"
#include "testing/widgets/GoldenImage.h"
#include "testing/widgets/WidgetTest.h"
#include "winx/draw/DIBSection.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPrinter>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>

#include <limits>

using namespace mfcx;
using namespace Qt::StringLiterals;

namespace
{
// In metres: at 600 dpi one such unit is 0.0001 / 0.0254 x 600 = 2.362 pixels, which PixelsPerUnit
// brings to 302/128 = 2.359375.
constexpr double kTenthMillimetre = 0.0001;

// A view with a scroll origin that draws shapes, text and a gradient across its logical area.
class SyntheticView : public QWidget, public CDoubleBuffer_View
{
public:
    SyntheticView() { resize(320, 200); }
    bool m_buffered = true;
    // Switched off where the picture through the buffer must equal the direct one pixel for pixel;
    // smoothed edges can differ by a shade between the two.
    bool m_smooth = true;
    bool m_hatch = true;
    // Counts calls of OnDraw, so a test can tell that a paint event drew nothing, which the
    // picture alone would not show.
    int m_draws = 0;
    // A widget repainted synchronously from inside OnDraw, to bring about a paint event in the
    // middle of a page being printed.
    QWidget* m_paintDuringDraw = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The bitmap is fetched anew for each paint because it may be replaced or, with buffering
        // switched off, be null. Paint then draws directly.
        Paint(this, m_buffered ? GetSharedScreenBitmap(size()) : nullptr, event);
    }
    // Logical point (13, 7) lands on the widget's top-left pixel. The odd offsets make a lost or
    // doubled origin visible when a buffered picture is compared with a direct one.
    void OnPrepareDC(QPainter& painter) override { painter.translate(-13, -7); }
    void OnDraw(QPainter& painter) override
    {
        ++m_draws;
        if (m_paintDuringDraw)
            m_paintDuringDraw->repaint();
        // White covers x from -50 to 1149 and y from -50 to 849, more than the 1000 x 700 area
        // most print tests use, so junk left in a bitmap is painted over there before the shapes
        // are drawn.
        painter.fillRect(QRect(-50, -50, 1200, 900), Qt::white);
        // A hatched brush shows a brush origin that moved with the buffer; scaled for a printer it
        // turns to moire, so printouts get a plain fill.
        painter.fillRect(QRect(20, 20, 960, 60),
                         QBrush(QColor(30, 90, 160), m_hatch ? Qt::DiagCrossPattern : Qt::SolidPattern));
        painter.setRenderHint(QPainter::Antialiasing, m_smooth);
        painter.setPen(QPen(Qt::darkRed, 3));
        painter.drawEllipse(QRect(100, 90, 300, 200));
        painter.setBrush(Qt::darkGreen);
        painter.drawRect(QRect(500, 300, 400, 350));
        painter.setPen(Qt::black);
        painter.drawText(QPoint(40, 140), u"High water 05:42"_s);
        painter.drawLine(0, 0, 1000, 700);
    }
};

class DoubleBuffer : public zvtest::WidgetTest
{
protected:
    // Settings are read once per process, so values cached by an earlier test would otherwise
    // decide how this one paints and prints.
    void SetUp() override { CDoubleBuffer_Base::ResetCachedSettings(); }
    void TearDown() override
    {
        CDoubleBuffer_Base::ResetCachedSettings();
        zvtest::WidgetTest::TearDown();
    }
    // Writes the setting and then drops the cached values; without the reset a setting already
    // read would keep its old value. The reset also gives up the kept back buffer, so a bitmap
    // pointer fetched earlier must not be used afterwards.
    static void SetSetting(const QString& section, const QString& name, int value)
    {
        pmx::CProfilePrivate(section).SetInt(name, value);
        CDoubleBuffer_Base::ResetCachedSettings();
    }
    zvtest::CScopedProfile m_profile;
};

// The reference picture: the view drawn without a buffer, at its scroll origin. The magenta fill
// occurs nowhere in the view's drawing, so a pixel left unpainted stands out in a comparison.
QImage Direct(SyntheticView& view, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    view.PrepareDC(&view, painter);
    view.Render(&view, nullptr, painter, QRegion(image.rect()), false);
    return image;
}

// 600 dpi, a page of 900 x 650 units at 0.1 mm with no margins.
SPrinterMetrics SmallPage()
{
    // 2124 / 2.359375 = 900.2 and 1534 / 2.359375 = 650.2, so the page holds 900 x 650 whole
    // units.
    return {2124, 1534, 600, 600};
}
} // namespace

TEST(DoubleBufferRatio, ApproximatesWithinTheBoundAndRefusesDegenerateRatios)
{
    EXPECT_DOUBLE_EQ(CDoubleBuffer_Base::PixelsPerUnit({kTenthMillimetre, pvc::CDistance::Metres}, 600),
                     2.359375);
    const struct
    {
        double ratio;
        int num, den;
    } cases[] = {{2.359375, 151, 64}, {1.0, 1, 1},     {0.5, 1, 2},
                 {3.0, 3, 1},         {1.0 / 3, 1, 3}, {0.75, 128, 171}};
    for (const auto& c : cases)
    {
        // The result need not be the smallest exact pair: 0.75 gives 128/171 = 0.7485 and not 3/4,
        // since 128 / 0.75 = 170.67 rounds to 171. 2.359375 does come out exactly, as 151/64.
        const auto r = CDoubleBuffer_Base::ApproximateRatio(c.ratio, 250);
        ASSERT_TRUE(r) << c.ratio;
        EXPECT_EQ(*r, std::pair(c.num, c.den)) << c.ratio;
    }
    // An irrational ratio stops once the denominator passes the bound (1 + 250 / 2pi = 40).
    const auto pi = CDoubleBuffer_Base::ApproximateRatio(3.14159265358979, 250);
    ASSERT_TRUE(pi);
    // 64 is the first power of two past 40, and 64 x 3.14159 = 201.06 rounds to 201.
    EXPECT_EQ(*pi, std::pair(201, 64));
    // 1e-300 is finite and positive but is refused as well: even with a numerator of 1 the
    // denominator would be far outside the int range.
    for (double bad : {0.0, -2.0, std::numeric_limits<double>::infinity(), std::nan(""), 1e-300})
        EXPECT_FALSE(CDoubleBuffer_Base::ApproximateRatio(bad, 250)) << bad;
}

TEST_F(DoubleBuffer, PagesAreCountedAndLaidOutOverTheGrid)
{
    SyntheticView view;
    SPrintInfo info;
    const SPrinterMetrics printer = SmallPage();
    // 1000 units need two pages of 900 across and 700 units need two of 650 down, hence the four
    // pages expected below.
    ASSERT_TRUE(view.PreparePrinting(info, {kTenthMillimetre, pvc::CDistance::Metres}, QRect(0, 0, 1000, 700),
                                     0, 0, 0, 0, true, {1.5, 2.5}, &printer));
    EXPECT_EQ(info.minPage, 1);
    EXPECT_EQ(info.maxPage, 4);

    // The printable rectangle is the caller's to supply before a layout is asked for. Here it is
    // the whole page.
    info.drawRect = QRect(0, 0, printer.horzRes, printer.vertRes);
    CDoubleBufferInfo page;
    info.currentPage = 1;
    ASSERT_TRUE(view.GetPageLayout(page, printer, info));
    EXPECT_EQ(page.source, QRect(0, 0, 900, 650));
    EXPECT_EQ(page.destination, QRect(0, 0, 2124, 1534));
    EXPECT_EQ(page.ownerValues, std::vector<double>({1.5, 2.5}));

    // Page numbers start at 1, rows and columns at 0, so page 4 of a 2 x 2 grid is row 1, column
    // 1. Its source is what the first row and column leave over: 1000 - 900 = 100 by 700 - 650 =
    // 50 units.
    info.currentPage = 4;
    ASSERT_TRUE(view.GetPageLayout(page, printer, info));
    EXPECT_EQ(page.row, 1);
    EXPECT_EQ(page.column, 1);
    EXPECT_EQ(page.pagesAcross, 2);
    EXPECT_EQ(page.pagesDown, 2);
    EXPECT_EQ(page.source, QRect(QPoint(900, 650), QSize(100, 50)));
    // 100 x 50 units' worth of pixels, kept at the top-left of a page in a grid.
    EXPECT_EQ(page.destination, QRect(0, 0, 236, 118));
    EXPECT_EQ(page.area, QRect(0, 0, 1000, 700));

    // One page each way: centred.
    ASSERT_TRUE(view.PreparePrinting(info, {kTenthMillimetre, pvc::CDistance::Metres}, QRect(0, 0, 100, 100),
                                     0, 0, 0, 0, true, {}, &printer));
    info.currentPage = 1;
    ASSERT_TRUE(view.GetPageLayout(page, printer, info));
    // 100 units x 2.359375 = 235.9, rounded to 236 pixels; the rest of the paper is split evenly,
    // giving a corner at (944, 649).
    EXPECT_EQ(page.destination, QRect((2124 - 236) / 2, (1534 - 236) / 2, 236, 236));
}

TEST_F(DoubleBuffer, MarginsShrinkThePageInEitherUnit)
{
    CDoubleBufferParams params;
    params.marginLeft = 1000; // 10 mm at 600 dpi: 236 pixels
    params.marginTop = 2540;
    params.marginRight = 0;
    params.marginBottom = 500;
    // Metric margins are value x dpi / 2540: 2540 hundredths of a millimetre are one inch, 600
    // pixels, and 500 are 118.1, cut to 118.
    EXPECT_EQ(CDoubleBuffer_Base::GetMarginsDevice(params, SmallPage()), (SMargins{236, 600, 0, 118}));
    params.metricMargins = false; // thousandths of an inch
    params.marginLeft = 1000;
    params.marginTop = 500;
    // In thousandths of an inch the value is multiplied by dpi / 1000. The bottom margin still
    // holds 500, which was 118 pixels as metric and is 300 now.
    EXPECT_EQ(CDoubleBuffer_Base::GetMarginsDevice(params, SmallPage()), (SMargins{600, 300, 0, 300}));
}

TEST_F(DoubleBuffer, HugeMarginsAndFarAreasStayInTheCoordinateRange)
{
    // Margins past any page at a fine printer's resolution are held at the coordinate limit: wrapped
    // round to negative margins they put the destination off the page.
    const int huge = std::numeric_limits<int>::max();
    CDoubleBufferParams params;
    params.marginLeft = params.marginTop = params.marginRight = params.marginBottom = huge;
    params.metricMargins = false;
    // At 22530 dpi the largest int margin comes to about 4.8e10 pixels, over twenty times what an
    // int holds, so the product has to be formed in a wider type and limited before it is stored.
    const SPrinterMetrics fine{318767107, 459805575, 22530, 22530};
    EXPECT_EQ(CDoubleBuffer_Base::GetMarginsDevice(params, fine),
              (SMargins{1 << 30, 1 << 30, 1 << 30, 1 << 30}));
    SyntheticView view;
    SPrintInfo info;
    // A value that is neither the default nor a plausible page count, so a refusal that still
    // wrote the range would show.
    info.maxPage = 77;
    EXPECT_FALSE(view.PreparePrinting(info, {kTenthMillimetre, pvc::CDistance::Metres},
                                      QRect(0, 0, 1000, 700), huge, huge, huge, huge, false, {}, &fine));
    EXPECT_EQ(info.maxPage, 77);
    info.drawRect = QRect(0, 0, fine.horzRes, fine.vertRes);
    info.currentPage = 1;
    CDoubleBufferInfo page;
    EXPECT_FALSE(view.GetPageLayout(page, fine, info));
    EXPECT_TRUE(page.destination.isNull() && page.source.isNull());

    // At 1/128 pixel per unit a wide page holds 1.28e9 units: from an area's corner near the coordinate
    // limit that reaches past the int range. The page's part is the area, centred on the page.
    const SPrinterMetrics wide{10000000, 10000000, 600, 600};
    const QRect area(1000000000, 1000000000, 1024, 512);
    // The scale makes one unit exactly 1/128 pixel, the smallest step PixelsPerUnit can return.
    // The page's far edge would be at 1e9 + 1.28e9 = 2.28e9, above the int limit of about 2.147e9,
    // so the page's part must be cut to the area before it becomes a QRect.
    ASSERT_TRUE(view.PreparePrinting(info, {0.0254 / 600 / 128, pvc::CDistance::Metres}, area, 0, 0, 0, 0,
                                     true, {}, &wide));
    EXPECT_EQ(info.maxPage, 1);
    info.drawRect = QRect(0, 0, wide.horzRes, wide.vertRes);
    ASSERT_TRUE(view.GetPageLayout(page, wide, info));
    EXPECT_EQ(page.source, area);
    // 1024 x 512 units at 1/128 pixel are 8 x 4 pixels.
    EXPECT_EQ(page.destination, QRect((10000000 - 8) / 2, (10000000 - 4) / 2, 8, 4));
}

TEST_F(DoubleBuffer, UnusableSettingsAreRefusedWithoutTouchingThePageRange)
{
    SyntheticView view;
    const SPrinterMetrics printer = SmallPage();
    // Each row breaks one condition of the layout. For instance, margins of 20000 are 200 mm,
    // about 4724 pixels on each side of a page 2124 pixels wide, and the last but one area has
    // corners that are valid ints but a width of 4294967294, which is not.
    const struct
    {
        const char* what;
        double scale;
        QRect area;
        int margin;
    } cases[] = {
        {"zero scale", 0, QRect(0, 0, 1000, 700), 0},
        {"negative scale", -0.0001, QRect(0, 0, 1000, 700), 0},
        {"empty area", kTenthMillimetre, QRect(0, 0, 0, 700), 0},
        {"margins wider than the paper", kTenthMillimetre, QRect(0, 0, 1000, 700), 20000},
        {"a unit larger than the page", 10.0, QRect(0, 0, 1000, 700), 0},
        {"millions of pages", 1e-5, QRect(0, 0, 1000000000, 1000000000), 0},
        {"an area past the coordinate range", kTenthMillimetre,
         QRect(QPoint(-2147483647, 0), QPoint(2147483646, 10)), 0},
        {"negative margins", kTenthMillimetre, QRect(0, 0, 1000, 700), -5},
    };
    for (const auto& c : cases)
    {
        SPrintInfo info;
        info.maxPage = 77;
        EXPECT_FALSE(view.PreparePrinting(info, {c.scale, pvc::CDistance::Metres}, c.area, c.margin, c.margin,
                                          c.margin, c.margin, true, {}, &printer))
            << c.what;
        EXPECT_FALSE(view.GetPrintError().isEmpty()) << c.what;
        EXPECT_EQ(info.maxPage, 77) << c.what;

        info.drawRect = QRect(0, 0, printer.horzRes, printer.vertRes);
        CDoubleBufferInfo page;
        // A leftover value, so that the check for 0 proves a refused layout clears the record and
        // does not merely leave it alone.
        page.row = 5;
        // This case is refused because of its number of pages, so nothing is asked here about the
        // layout of a single page.
        if (std::string(c.what) != "millions of pages")
        {
            EXPECT_FALSE(view.GetPageLayout(page, printer, info)) << c.what;
            EXPECT_EQ(page.row, 0) << c.what;
            EXPECT_TRUE(page.destination.isNull() && page.source.isNull()) << c.what;
        }
    }
    // Without a printer the parameters are kept and the range is left alone.
    SPrintInfo info;
    EXPECT_TRUE(view.PreparePrinting(info, {kTenthMillimetre, pvc::CDistance::Metres}, QRect(0, 0, 10, 10), 0,
                                     0, 0, 0, true, {}, nullptr));
    EXPECT_EQ(info.maxPage, 0xFFFF);
}

TEST_F(DoubleBuffer, BufferedPaintingEqualsDirectPaintingAndCopiesOnlyTheBox)
{
    // Smoothed lines may differ by a shade where the rasteriser's sub-pixel grid falls differently.
    for (const bool smooth : {false, true})
    {
        SyntheticView view;
        view.m_smooth = smooth;
        // Fetched before the picture is drawn so the same bitmap can be filled with junk below;
        // nothing between here and Render resets the settings, which would give it up.
        winx::CDIBSection* bitmap = CDoubleBuffer_Base::GetSharedScreenBitmap(QSize(320, 200));
        ASSERT_NE(bitmap, nullptr);
        const QImage direct = Direct(view, QSize(320, 200));

        // Fill the buffer with junk first: nothing of it may show.
        bitmap->GetImage().fill(Qt::cyan);
        QImage buffered(320, 200, QImage::Format_RGB32);
        buffered.fill(Qt::magenta);
        // The box is in device pixels and not in the painter's shifted coordinates. It starts away
        // from the origin on both axes, so a copy that mixes up buffer and window positions cannot
        // match.
        const QRect box(37, 21, 150, 90);
        {
            QPainter painter(&buffered);
            view.PrepareDC(&view, painter);
            view.Render(&view, bitmap, painter, QRegion(box), true);
        }
        // Magenta everywhere except the box, so the comparison fails both when the box is wrong
        // and when anything outside it was touched.
        QImage expected(320, 200, QImage::Format_RGB32);
        expected.fill(Qt::magenta);
        QPainter(&expected).drawImage(box.topLeft(), direct, box);
        EXPECT_EQ(zvtest::CompareImages(expected, buffered, smooth ? 2 : 0).differing, 0)
            << "smooth " << smooth;
    }
}

TEST_F(DoubleBuffer, TheSwitchChoosesBetweenBufferAndDirectWithTheSamePicture)
{
    SyntheticView view;
    view.m_smooth = false;
    const QImage throughBuffer = view.grab().toImage();
    // Shows that a buffer was to be had, so the first picture did not come from the direct path by
    // accident; otherwise the comparison below would prove nothing.
    ASSERT_NE(CDoubleBuffer_Base::GetSharedScreenBitmap(view.size()), nullptr);

    SetSetting(u"Debug"_s, u"Enable Double Buffer"_s, 0);
    EXPECT_EQ(CDoubleBuffer_Base::GetSharedScreenBitmap(view.size()), nullptr);
    const QImage direct = view.grab().toImage();
    EXPECT_EQ(throughBuffer, direct);

    // -1 switches buffering on again: the setting is not limited to 0 and 1.
    SetSetting(u"Debug"_s, u"Enable Double Buffer"_s, -1);
    EXPECT_NE(CDoubleBuffer_Base::GetSharedScreenBitmap(view.size()), nullptr);
}

TEST_F(DoubleBuffer, TheSharedBitmapCoversTheScreenAndGrowsOnlyWhenAskedForMore)
{
    const QSize screen = QGuiApplication::primaryScreen()->virtualSize();
    winx::CDIBSection* first = CDoubleBuffer_Base::GetSharedScreenBitmap(QSize(100, 80));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(QSize(first->GetWidth(), first->GetHeight()), screen);
    // The pixel address is compared and not the object's: the same object could have been given
    // new pixels, and only the address of its bits shows that.
    const uchar* bits = first->GetBits();
    EXPECT_EQ(CDoubleBuffer_Base::GetSharedScreenBitmap(screen)->GetBits(), bits);

    // Once it covers the screen it is kept, whatever is asked for.
    EXPECT_EQ(CDoubleBuffer_Base::GetSharedScreenBitmap(screen + QSize(300, 10))->GetBits(), bits);
    EXPECT_EQ(CDoubleBuffer_Base::GetSharedScreenBitmap(QSize(100000, 100000))->GetBits(), bits);

    // A first request beyond the screen is met; an absurd one gets the screen's size, not a giant.
    CDoubleBuffer_Base::ResetCachedSettings();
    const QSize larger = screen + QSize(300, 10);
    winx::CDIBSection* grown = CDoubleBuffer_Base::GetSharedScreenBitmap(larger);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(QSize(grown->GetWidth(), grown->GetHeight()), larger);
    CDoubleBuffer_Base::ResetCachedSettings();
    // 100000 x 100000 is 1e10 pixels against the bound of 8192 x 8192, about 6.7e7.
    winx::CDIBSection* bounded = CDoubleBuffer_Base::GetSharedScreenBitmap(QSize(100000, 100000));
    ASSERT_NE(bounded, nullptr);
    EXPECT_EQ(QSize(bounded->GetWidth(), bounded->GetHeight()), screen);
}

TEST_F(DoubleBuffer, ABoxLargerThanTheBufferIsPaintedDirectly)
{
    SyntheticView view;
    winx::CDIBSection small;
    ASSERT_TRUE(small.Create(QSize(50, 50), 32));
    QImage target(320, 200, QImage::Format_RGB32);
    target.fill(Qt::magenta);
    {
        QPainter painter(&target);
        view.PrepareDC(&view, painter);
        // Buffering is asked for, but the 320 x 200 box does not fit the 50 x 50 bitmap, so Render
        // has to choose the direct path by itself.
        view.Render(&view, &small, painter, QRegion(target.rect()), true);
    }
    EXPECT_EQ(target, Direct(view, target.size()));
}

TEST_F(DoubleBuffer, RenderToBitmapEqualsADirectRenderOfTheArea)
{
    SyntheticView view;
    winx::CDIBSection bitmap;
    const QRect area(200, 100, 300, 250);
    ASSERT_TRUE(view.RenderToBitmap(bitmap, &view, area));
    EXPECT_EQ(QSize(bitmap.GetWidth(), bitmap.GetHeight()), area.size());

    // Only the area's corner is moved to the origin: PrepareDC is not called, so the view's scroll
    // offset takes no part in RenderToBitmap. The image needs no fill because the view's white
    // rectangle covers the whole area.
    QImage expected(area.size(), QImage::Format_RGB32);
    {
        QPainter painter(&expected);
        painter.translate(-area.topLeft());
        view.Draw(&view, painter);
    }
    EXPECT_EQ(bitmap.GetImage(), expected);
    // An empty area not only fails but also releases the picture the bitmap held from the call
    // before.
    EXPECT_FALSE(view.RenderToBitmap(bitmap, &view, QRect()));
    EXPECT_FALSE(bitmap.IsSection());
}

TEST_F(DoubleBuffer, ThreeBufferingMethodsPrintTheSamePage)
{
    SyntheticView view;
    view.m_hatch = false;
    const SPrinterMetrics printer = SmallPage();
    SPrintInfo info;
    ASSERT_TRUE(view.PreparePrinting(info, {kTenthMillimetre, pvc::CDistance::Metres}, QRect(0, 0, 1000, 700),
                                     0, 0, 0, 0, true, {}, &printer));
    info.drawRect = QRect(0, 0, printer.horzRes, printer.vertRes);
    CDoubleBufferInfo page;
    ASSERT_TRUE(view.GetPageLayout(page, printer, info));

    // Prints the same laid-out page with the given buffering method: 3 draws straight onto the
    // painter, 1 and 2 go through the band. The method is set through SetSetting each time, as a
    // cached value would make all runs alike.
    auto print = [&](int method, bool preview)
    {
        SetSetting(u"Printing"_s, u"Buffering method"_s, method);
        QImage paper(printer.horzRes, printer.vertRes, QImage::Format_RGB32);
        paper.fill(Qt::white);
        winx::CDIBSection band; // smaller than the page, so a page takes several bands
        // 2124 x 1534 pixels do not fit into fewer than four such bands each way, so seams fall in
        // both directions.
        EXPECT_TRUE(band.Create(QSize(700, 500), 32));
        QPainter painter(&paper);
        EXPECT_TRUE(view.PrintPage(&view, &band, painter, page.destination, page.source, preview))
            << view.GetPrintError().toStdString();
        return paper;
    };
    const QImage direct = print(3, false);
    // Device-resolution bands put the same pixels on the page, seams and all.
    EXPECT_TRUE(zvtest::CompareImages(direct, print(2, false), 40).differing <
                direct.width() * direct.height() / 200);
    EXPECT_TRUE(zvtest::CompareImages(direct, print(1, false), 40).differing <
                direct.width() * direct.height() / 200);
    // A preview's bands are drawn one pixel per unit and stretched: the same picture, coarser.
    EXPECT_LT(zvtest::CompareImages(direct, print(1, true), 80).differing,
              direct.width() * direct.height() / 20);
}

TEST_F(DoubleBuffer, APageThatCannotBePrintedIsRefused)
{
    SyntheticView view;
    QImage paper(200, 200, QImage::Format_RGB32);
    QPainter painter(&paper);
    const SPrinterMetrics printer = SmallPage();
    SPrintInfo info;
    // PrintPage works with the scale stored here. At 151/64 pixels per unit a band advances in
    // steps of 64 units, 151 pixels, which is why a bitmap of 100 pixels cannot hold even one.
    ASSERT_TRUE(view.PreparePrinting(info, {kTenthMillimetre, pvc::CDistance::Metres}, QRect(0, 0, 50, 50), 0,
                                     0, 0, 0, true, {}, &printer));
    winx::CDIBSection tiny;
    ASSERT_TRUE(tiny.Create(QSize(100, 100), 32)); // smaller than one 151-pixel step
    // No buffering method is set, so the page goes through a band and a null one is an error;
    // method 3 does accept null.
    const struct
    {
        const char* what;
        winx::CDIBSection* band;
        QRect destination, source;
    } cases[] = {
        {"empty source", &tiny, QRect(0, 0, 100, 100), QRect(0, 0, 0, 10)},
        {"empty destination", &tiny, QRect(0, 0, 0, 100), QRect(0, 0, 10, 10)},
        {"no band", nullptr, QRect(0, 0, 118, 118), QRect(0, 0, 50, 50)},
        {"band below one unit", &tiny, QRect(0, 0, 118, 118), QRect(0, 0, 50, 50)},
    };
    for (const auto& c : cases)
    {
        EXPECT_FALSE(view.PrintPage(&view, c.band, painter, c.destination, c.source, false)) << c.what;
        EXPECT_FALSE(view.GetPrintError().isEmpty()) << c.what;
        // The printing state must be cleared on a refusal too, since widgets do not draw while it
        // is set.
        EXPECT_FALSE(CDoubleBuffer_Base::IsPrinting());
    }
}

TEST_F(DoubleBuffer, APaintDuringAPrintedPageDrawsNothing)
{
    SyntheticView printed, other;
    printed.m_paintDuringDraw = &other;
    // Qt ignores repaint() on a hidden widget, so without this the test would pass without a paint
    // event ever being sent. The count is read only afterwards, so a draw caused by showing the
    // widget is not held against the print.
    other.show();
    const int before = other.m_draws;
    SetSetting(u"Printing"_s, u"Buffering method"_s, 3);
    SPrintInfo info;
    const SPrinterMetrics printer = SmallPage();
    ASSERT_TRUE(printed.PreparePrinting(info, {kTenthMillimetre, pvc::CDistance::Metres},
                                        QRect(0, 0, 100, 100), 0, 0, 0, 0, true, {}, &printer));
    QImage paper(300, 300, QImage::Format_RGB32);
    QPainter painter(&paper);
    EXPECT_TRUE(
        printed.PrintPage(&printed, nullptr, painter, QRect(0, 0, 236, 236), QRect(0, 0, 100, 100), false));
    // Method 3 draws the page in a single pass, so the nested repaint was sent exactly once.
    EXPECT_EQ(printed.m_draws, 1);
    EXPECT_EQ(other.m_draws, before);
}

TEST_F(DoubleBuffer, BandFilesAreWrittenAndTheJobStopped)
{
    QTemporaryDir temp;
    const QByteArray oldTemp = qgetenv("TMPDIR");
    // Redirects the band files into the test's own folder, which is removed at the end. The old
    // value is put back below because the environment belongs to the whole process.
    qputenv("TMPDIR", temp.path().toLocal8Bit());
    SetSetting(u"Printing"_s, u"Buffering method"_s, 2);
    // Written straight to the profile after the last reset; it has to be there before the first
    // page is printed.
    pmx::CProfilePrivate(u"Printing"_s).SetBool(u"Create bitmap files"_s, true);

    SyntheticView view;
    SPrintInfo info;
    const SPrinterMetrics printer = SmallPage();
    ASSERT_TRUE(view.PreparePrinting(info, {kTenthMillimetre, pvc::CDistance::Metres}, QRect(0, 0, 100, 100),
                                     0, 0, 0, 0, true, {}, &printer));
    winx::CDIBSection band;
    ASSERT_TRUE(band.Create(QSize(400, 400), 32));
    QPrinter pdf(QPrinter::HighResolution);
    pdf.setOutputFormat(QPrinter::PdfFormat);
    pdf.setOutputFileName(temp.filePath(u"out.pdf"_s));
    QPainter painter(&pdf);
    // False is the expected result: with band files on, the files are the output and the job is
    // aborted. The 236 pixel page fits into the 400 pixel band, so there is one file, named after
    // the band's position on the page, (10,20).
    EXPECT_FALSE(
        view.PrintPage(&view, &band, painter, QRect(10, 20, 236, 236), QRect(0, 0, 100, 100), false));
    EXPECT_TRUE(view.GetPrintError().contains(u"stopped"_s));
    EXPECT_TRUE(QFile::exists(QDir(CDoubleBuffer_Base::GetBandFileFolder()).filePath(u"(10,20).bmp"_s)));
    painter.end();
    if (oldTemp.isEmpty())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", oldTemp);
}

namespace
{
// A5 at 600 dpi, full page, 0.2 mm per unit: a page with 5 mm margins holds 690 x 1000 units, so the
// 1300 x 1100 area takes 2 x 2 pages.
void SetUpA5(QPrinter& pdf, const QString& file)
{
    pdf.setOutputFormat(QPrinter::PdfFormat);
    pdf.setResolution(600);
    pdf.setPageSize(QPageSize(QPageSize::A5));
    // With full page on, the painter starts at the paper's corner and the device's size is the
    // whole sheet, so the 5 mm margins come from the layout alone and are not added to the
    // printer's own.
    pdf.setFullPage(true);
    pdf.setOutputFileName(file);
}

// Runs a whole job the way a print loop does and stops at the first step that fails; the view's
// print error then tells why. Starting a new sheet is left to the caller's function.
bool PrintA5Grid(SyntheticView& view, QPagedPaintDevice& device, QPainter& painter,
                 std::function<void()> newPage)
{
    const SPrinterMetrics printer = SPrinterMetrics::Of(device);
    SPrintInfo info;
    if (!view.PreparePrinting(info, {0.0002, pvc::CDistance::Metres}, QRect(0, 0, 1300, 1100), 500, 500, 500,
                              500, true, {}, &printer) ||
        info.maxPage != 4)
        return false;
    info.drawRect = QRect(0, 0, printer.horzRes, printer.vertRes);
    for (int p = 1; p <= info.maxPage; ++p)
    {
        // The device begins with its first page open, so a new one is asked for only between
        // pages; asking before page 1 would put an empty sheet in front.
        if (p > 1)
            newPage();
        info.currentPage = p;
        CDoubleBufferInfo page;
        if (!view.GetPageLayout(page, printer, info) ||
            !view.PrintPage(&view, CDoubleBuffer_Base::GetSharedScreenBitmap(QSize(1024, 1024)), painter,
                            page.destination, page.source, false))
            return false;
    }
    return true;
}
} // namespace

TEST_F(DoubleBuffer, EachMethodPrintsAGridOfPagesToPdf)
{
    QTemporaryDir temp;
    SyntheticView view;
    view.m_hatch = false;
    // tools/make_print_rasters.sh keeps the PDFs to rasterise them.
    const QString keep = qEnvironmentVariable("ZV_KEEP_PRINT_PDFS");
    for (int method : {1, 2, 3})
    {
        SetSetting(u"Printing"_s, u"Buffering method"_s, method);
        QPrinter pdf(QPrinter::HighResolution);
        const QString file = (keep.isEmpty() ? temp.path() : keep) + u"/method%1.pdf"_s.arg(method);
        SetUpA5(pdf, file);
        QPainter painter(&pdf);
        ASSERT_TRUE(PrintA5Grid(view, pdf, painter, [&] { pdf.newPage(); }))
            << view.GetPrintError().toStdString();
        // The PDF is completed only when the painter ends, so this has to come before the file is
        // read.
        painter.end();
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::ReadOnly));
        const QByteArray bytes = out.readAll();
        EXPECT_TRUE(bytes.startsWith("%PDF"));
        // The character after "Page" is part of each pattern because the page tree's own entry,
        // "/Type /Pages", would be counted otherwise.
        EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "),
                  4)
            << "method " << method;
    }
}

TEST_F(DoubleBuffer, RasterisedPdfPagesMatchTheDirectRender)
{
    // The first page of each method's PDF at 60 dpi, made once by tools/make_print_rasters.sh.
    SyntheticView view;
    view.m_hatch = false;
    SetSetting(u"Printing"_s, u"Buffering method"_s, 3);
    // Never painted on: it only supplies the page size and resolution for the image below.
    QPrinter metrics(QPrinter::HighResolution);
    SetUpA5(metrics, QString());
    QImage page(metrics.width(), metrics.height(), QImage::Format_RGB32);
    // Dots per metre from dpi: 600 x 10000 / 254 = 23622. Text sized in points follows the image's
    // resolution, so without this it would come out much smaller than on the 600 dpi printer.
    page.setDotsPerMeterX(metrics.logicalDpiX() * 10000 / 254);
    page.setDotsPerMeterY(metrics.logicalDpiY() * 10000 / 254);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        // The first page, straight onto a 600 dpi image.
        const SPrinterMetrics printer = SPrinterMetrics::Of(metrics);
        SPrintInfo info;
        ASSERT_TRUE(view.PreparePrinting(info, {0.0002, pvc::CDistance::Metres}, QRect(0, 0, 1300, 1100), 500,
                                         500, 500, 500, true, {}, &printer));
        info.drawRect = QRect(0, 0, printer.horzRes, printer.vertRes);
        CDoubleBufferInfo layout;
        ASSERT_TRUE(view.GetPageLayout(layout, printer, info));
        // Method 3 needs no band, hence the null.
        ASSERT_TRUE(view.PrintPage(&view, nullptr, painter, layout.destination, layout.source, false));
    }
    for (int method : {1, 2, 3})
    {
        QImage raster;
        ASSERT_TRUE(
            raster.load(zvtest::SourceFile(u"libs/mfcx/widgets/testdata/print/method%1-1.png"_s.arg(method))))
            << method;
        // The 600 dpi page is reduced to the raster's size first. The two come from different
        // rasterisers, so edges and text differ in shade; up to 2 percent of the pixels may be off
        // by more than the tolerance of 64.
        const QImage expected = page.scaled(raster.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                    .convertToFormat(QImage::Format_RGB32);
        const auto difference =
            zvtest::CompareImages(expected, raster.convertToFormat(QImage::Format_RGB32), 64);
        EXPECT_LT(difference.differing, raster.width() * raster.height() / 50) << "method " << method;
    }
}
