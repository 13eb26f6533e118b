/*
 * Exercises the chart view through CTestChartView, which draws a sea and an island layer with
 * scales limited to 20000 to 2500000. The wheel and scroll bar tests look at the model at once,
 * while the painting, printing and preview tests first call WaitUntilDrawn, because the layers are
 * drawn on another thread. Pictures are compared with stored images, so those tests fix the
 * viewport at 320 x 240 by removing the frame and the scroll bars. The last test follows an
 * exception from a layer on the draw thread to the view's failure list.
 */
#include "vcx/widgets/ChartView.h"

#include "vcx/widgets/ChartViewTesting.h"

#include "mfcx/widgets/PrintPreview.h"
#include "testing/TestData.h"
#include "testing/widgets/GoldenImage.h"
#include "testing/widgets/WidgetTest.h"

#include <QFile>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWheelEvent>

using namespace Qt::StringLiterals;
using namespace vcxtest;

namespace
{
using ChartView = zvtest::WidgetTest;

// TakeWheelNotches is static and keeps its state in the caller's remainder, so no widget is
// needed. In the last case -120 gives a notch and clears the remainder, -60 is kept, and the
// second -60 completes the next notch.
TEST(ChartViewWheel, RemaindersMakeWholeNotchesAndAReversalDiscardsThem)
{
    struct SCase
    {
        const char* name;
        std::vector<int> deltas;
        std::vector<int> notches; // after each delta
        int remainder;
    };
    const SCase cases[] = {
        {"five small deltas make one notch", {24, 24, 24, 24, 24}, {0, 0, 0, 0, 1}, 0},
        {"a reversal discards what was gathered", {96, -24}, {0, 0}, -24},
        {"two notches at once", {240}, {2}, 0},
        {"five notches at once", {600}, {5}, 0},
        {"backwards", {-120, -60, -60}, {-1, 0, -1}, 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        int remainder = 0;
        for (std::size_t i = 0; i < c.deltas.size(); ++i)
            EXPECT_EQ(vcx::CChartView::TakeWheelNotches(remainder, c.deltas[i]), c.notches[i]) << i;
        EXPECT_EQ(remainder, c.remainder);
    }
}

TEST_F(ChartView, TheWheelZoomsAlongTheLadderAtMostTwoStepsAtATime)
{
    CTestChartView view;
    view.resize(320, 240);
    view.show();
    view.Create(1000000);
    struct SStep
    {
        const char* name;
        short delta;
        unsigned scale;
    };
    // The steps build on each other, so their order matters. From 750000 two notches pass 500000
    // to reach 400000; 600 is five notches but is cut to two steps, by way of 250000 to 200000.
    // The last delta leaves a remainder of 24 for the call after the loop.
    const SStep steps[] = {
        {"forwards one notch zooms in", 120, 750000},      {"two notches", 240, 400000},
        {"five notches are still two steps", 600, 200000}, {"backwards", -120, 250000},
        {"a small delta alone does nothing", 24, 250000},
    };
    for (const SStep& s : steps)
    {
        SCOPED_TRACE(s.name);
        view.HandleMouseWheel(0, s.delta, view.viewport()->mapToGlobal(QPoint(160, 120)));
        EXPECT_EQ(view.GetScale(), s.scale);
    }
    // Over a point outside the view: about the centre, whose position stays.
    const pvc::CGeoPoint centre = view.GetCentreGeoPoint();
    // The small forward delta left before is discarded by the backward one.
    view.HandleMouseWheel(0, -216, view.viewport()->mapToGlobal(QPoint(-50, 500)));
    // A delta of -216 holds one whole notch, and the ladder goes from 250000 straight to 400000.
    EXPECT_EQ(view.GetScale(), 400000u);
    EXPECT_NEAR(view.GetCentreGeoPoint().GetLatitude(0, 0), centre.GetLatitude(0, 0), 1e-4);
    // At the end of the ladder nothing changes.
    view.SetScaleAt(20000, geo::NoAnchor);
    view.HandleMouseWheel(0, 120, view.viewport()->mapToGlobal(QPoint(10, 10)));
    EXPECT_EQ(view.GetScale(), 20000u);
    // A wheel event reaches the same place.
    QWheelEvent wheel(QPointF(160, 120), view.viewport()->mapToGlobal(QPointF(160, 120)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.viewport(), &wheel);
    EXPECT_EQ(view.GetScale(), 25000u);
}

TEST_F(ChartView, ScrollBarActionsMoveTheChartAndKeepTheThumbInTheMiddle)
{
    CTestChartView view;
    view.resize(320, 240);
    view.show();
    view.Create();
    QScrollBar* horizontal = view.horizontalScrollBar();
    const int middle = horizontal->value();
    EXPECT_EQ(middle, view.GetScrollPosition().x);
    EXPECT_GT(middle, 0);
    const geo::POINT step = view.GetLineStep();
    geo::SPixelF before;
    view.GetProjection()->GeoPointToPixel(before, Point(50, 0), 0);
    horizontal->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    horizontal->triggerAction(QAbstractSlider::SliderPageStepSub);
    geo::SPixelF after;
    view.GetProjection()->GeoPointToPixel(after, Point(50, 0), 0);
    // One line to the right and one page to the left move the chart left by a page less a line, so
    // a fixed point on it moves right on screen by that amount. One pixel is allowed for rounding.
    EXPECT_NEAR(after.x - before.x, view.GetPageStep().x - step.x, 1);
    EXPECT_EQ(horizontal->value(), middle);
    EXPECT_TRUE(view.IsRedrawPending());
}

TEST_F(ChartView, PaintsTheTwoLayersAndRotates)
{
    CTestChartView view;
    // Without frame and scroll bars the viewport is exactly 320 x 240, which puts the chart's
    // centre at pixel 160, 120.
    view.setFrameShape(QFrame::NoFrame);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.resize(320, 240);
    view.show();
    view.Create(1000000);
    ASSERT_TRUE(view.WaitUntilDrawn());
    EXPECT_TRUE(
        zvtest::MatchesGolden(view.viewport()->grab().toImage(), u"libs/vcx/widgets/golden/Chart0.png"_s));
    // The red mark at 50 N 0 E sits in the middle.
    const QImage flat = view.viewport()->grab().toImage();
    // The mask drops the alpha byte and leaves red, green and blue.
    EXPECT_EQ(flat.pixel(160, 120) & 0xFFFFFF, 0xFF0000u);

    ASSERT_TRUE(view.SetRotationAt(Degrees(30), geo::NoAnchor));
    // At once: the old picture turned, the full pass 0.2 s later.
    view.viewport()->repaint();
    // Waits until the front buffer's corners equal those of the turned projection; until then the
    // picture is the old buffer, turned.
    ASSERT_TRUE(view.WaitUntilDrawn());
    EXPECT_TRUE(
        zvtest::MatchesGolden(view.viewport()->grab().toImage(), u"libs/vcx/widgets/golden/Chart30.png"_s));
    EXPECT_TRUE(view.failures.empty());
}

// The print of the visible area at 320 x 240 screen pixels of 1/96 inch, on A5 landscape.
void SetUpPrinter(QPrinter& printer, const QString& file)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    printer.setPageSize(QPageSize(QPageSize::A5));
    printer.setPageOrientation(QPageLayout::Landscape);
    // Puts the origin at the corner of the paper, so Qt takes no margins off the page; the view
    // applies its own.
    printer.setFullPage(true);
    printer.setResolution(600);
}

TEST_F(ChartView, PrintsTheVisibleAreaToPdfLeavingTheScreenAsItWas)
{
    CTestChartView view;
    view.setFrameShape(QFrame::NoFrame);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.resize(320, 240);
    view.show();
    view.Create(1000000, 30);
    ASSERT_TRUE(view.WaitUntilDrawn());
    const geo::SCylRect visible = view.GetVisibleCylRect();
    QTemporaryDir temp;
    // tools/make_print_rasters.sh keeps the PDF to rasterise it.
    const QString keep = qEnvironmentVariable("ZV_KEEP_PRINT_PDFS");
    // The temporary directory is removed with its contents when the test ends, so the PDF outlives
    // the test just when the variable names a directory.
    const QString file = (keep.isEmpty() ? temp.path() : keep) + u"/chart.pdf"_s;
    QPrinter pdf(QPrinter::HighResolution);
    SetUpPrinter(pdf, file);
    ASSERT_TRUE(view.FilePrint(pdf)) << view.GetPrintError().toStdString();
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    const QByteArray bytes = out.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // The character after the word tells a page object from the page tree, whose type is Pages.
    // One page is enough: turned by 30 degrees, 320 x 240 pixels span about 397 x 368, or 105 x 97
    // mm at 96 per inch, within 210 x 148 mm less margins of 10 mm.
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 1);
    // Printing lays the area out north up and sets a print area on the same view, so the screen's
    // rotation, scale and visible area must come through unchanged.
    EXPECT_NEAR(view.GetRotation().GetValue(pvc::CAngle::Degrees), 30, 1e-9);
    EXPECT_EQ(view.GetScale(), 1000000u);
    EXPECT_EQ(view.GetVisibleCylRect(), visible);
    ASSERT_TRUE(view.WaitUntilDrawn());
}

TEST_F(ChartView, TheRasterisedPrintMatchesTheDirectRender)
{
    // The PDF's page at 60 dpi, made once by tools/make_print_rasters.sh.
    QImage raster;
    ASSERT_TRUE(raster.load(zvtest::SourceFile(u"libs/vcx/widgets/testdata/print/chart-1.png"_s)));
    CTestChartView view;
    view.setFrameShape(QFrame::NoFrame);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.resize(320, 240);
    view.show();
    view.Create(1000000, 30);
    ASSERT_TRUE(view.WaitUntilDrawn());
    // Supplies the page size and the metrics; the painting itself goes to the image.
    QPrinter metrics(QPrinter::HighResolution);
    SetUpPrinter(metrics, QString());
    QImage page(metrics.width(), metrics.height(), QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        // The inner scope ends the painter before the image is read below.
        QPainter painter(&page);
        const mfcx::SPrinterMetrics printer = mfcx::SPrinterMetrics::Of(metrics);
        mfcx::SPrintInfo info;
        ASSERT_TRUE(view.OnPreparePrinting(info));
        // Set by hand to the whole printable area, because this test calls PrintPage directly
        // instead of going through PrintDocument.
        info.drawRect = QRect(0, 0, printer.horzRes, printer.vertRes);
        mfcx::CDoubleBufferInfo layout;
        ASSERT_TRUE(view.GetPageLayout(layout, printer, info));
        ASSERT_TRUE(view.PrintPage(view.viewport(),
                                   mfcx::CDoubleBuffer_Base::GetSharedScreenBitmap(QSize(1024, 1024)),
                                   painter, layout.destination, layout.source, false))
            << view.GetPrintError().toStdString();
    }
    const QImage expected = page.scaled(raster.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                .convertToFormat(QImage::Format_RGB32);
    const auto difference = zvtest::CompareImages(expected, raster.convertToFormat(QImage::Format_RGB32), 64);
    // Fewer than one pixel in fifty may differ, which leaves room for different smoothing along
    // edges: under 3500 for a raster of 500 x 350.
    EXPECT_LT(difference.differing, raster.width() * raster.height() / 50);
}

TEST_F(ChartView, ThePreviewShowsThePrintedPages)
{
    CTestChartView view;
    view.resize(320, 240);
    view.show();
    view.Create();
    ASSERT_TRUE(view.WaitUntilDrawn());
    mfcx::CPrintPreviewWnd* preview = view.FilePrintPreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_GE(preview->GetPageCount(), 1);
    // Closing also deletes the window, so the pointer is not used after this.
    preview->close();
}

TEST_F(ChartView, ADrawThreadFailureReachesTheView)
{
    CCallLog log;
    // Declared before the view and so destroyed after it: the view's draw thread uses this layer
    // until the view stops it.
    CFakeLayer failing("failing", log, Qt::blue);
    CTestChartView view;
    failing.m_throw = true;
    // Inserted between the sea and the island, and before Create, which hands the list of layers
    // to the chart.
    view.layers.insert(view.layers.begin() + 1, &failing);
    view.resize(200, 100);
    view.show();
    view.Create();
    ASSERT_TRUE(QTest::qWaitFor(
        [&]
        {
            // The failure arrives as a queued message, so the test has to keep events running
            // while it polls.
            view.viewport()->repaint();
            return !view.failures.empty();
        },
        5000));
    EXPECT_EQ(view.failures[0]->GetContexts().front().what, u"Drawing layer: failing"_s);
}
} // namespace
