/*
 * Checks a chart against a fake window, a clock the tests set, a ticker fired by hand and two
 * coloured layers that log their calls. A test changes the window's state or calls the chart,
 * moves time with Advance, then compares projected positions, the log, or painted pixels. Passes
 * run on a real thread, and no message loop runs here: PaintAndDeliver waits for the posted
 * message and calls OnDrawFinished itself. The fake driver and clock are installed process-wide,
 * so the fixture puts them in before it makes a chart and restores them after the chart is gone.
 */
#include "vcx/ChartBase.h"

#include "testing/ManualTickerDriver.h"
#include "vcx/ChartTesting.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vcxtest;
using vcx::CChartBase;

namespace
{
using CManualDriver = zvtest::CManualTickerDriver;

// Kept at file scope because FakeClock takes no arguments and so cannot reach the fixture. In
// milliseconds.
std::int64_t g_now = 0;
std::int64_t FakeClock()
{
    return g_now;
}

// Records what the chart calls back, so that tests can count changes and look at failures.
// Printing to a bitmap is refused.
class CTestChart : public CChartBase
{
public:
    explicit CTestChart(CFakeWindow* window) : CChartBase(window) {}
    void BeginChange() override { ++begins; }
    void EndChange() override { ++ends; }
    bool RenderToBitmap(winx::CDIBSection&, const geo::SIZE&) override { return false; }
    void OnDrawFailure(const std::shared_ptr<env::CInformationAboutException>& failure) override
    {
        failures.push_back(failure);
    }
    int begins = 0;
    int ends = 0;
    std::vector<std::shared_ptr<env::CInformationAboutException>> failures;
};

// East comes before west. Rect(51, 50, 1, 0) spans one degree each way, and an east below the west
// crosses 180 degrees: Rect(-16.9, -17.1, -179.8, 179.9) is 0.3 degrees wide.
geo::SCylRect Rect(double n, double s, double e, double w)
{
    geo::SCylRect r;
    r.SetFromDegrees(n, s, e, w, pvc::CAngle::Degrees);
    return r;
}

struct ChartFixture : testing::Test
{
    CManualDriver driver;
    winx::ITickerTimerDriver* previousDriver = nullptr;
    winx::TickerClock previousClock = nullptr;
    // Declared before the layers, because members are built in order and both layers are handed
    // this log.
    CCallLog log;
    // The colours tell the passes apart in the pixel checks: red where a full pass lies, blue
    // where only the surroundings reach.
    CFakeLayer sea{"sea", log, Qt::blue};
    CFakeLayer chartLayer{"chart", log, Qt::red, false};
    std::vector<vc::CDrawingLayer*> layers{&sea, &chartLayer};
    CFakeWindow window;
    std::unique_ptr<CTestChart> chart;

    void SetUp() override
    {
        // The variable outlives each test, so without this the starting time would depend on which
        // tests ran before.
        g_now = 1000;
        previousDriver = winx::SetTickerTimerDriver(&driver);
        previousClock = winx::SetTickerClock(FakeClock);
        // Made after the driver and clock are replaced, and not yet created: a test chooses the
        // window's size first and then calls Create.
        chart = std::make_unique<CTestChart>(&window);
    }
    void TearDown() override
    {
        // The chart goes first, while the driver and clock it ran on are still installed.
        chart.reset();
        winx::SetTickerClock(previousClock);
        winx::SetTickerTimerDriver(previousDriver);
    }
    void Create(unsigned scale = 1000000, double lat = 50, double lon = 0)
    {
        chart->Create(scale, Point(lat, lon), {}, Degrees(0), 20000, 2500000, layers, vcx::kChartDrawMessage);
    }
    void Advance(std::int64_t ms)
    {
        // Time moves before the driver fires, so the tick sees the new time. There is one Fire for
        // each call, however large the step.
        g_now += ms;
        driver.Fire();
    }
    // Paints into an image of the client's size; lets a started pass finish and delivers its message.
    QImage PaintAndDeliver()
    {
        // At least one pixel each way, since a QImage without pixels is null and cannot be painted
        // on.
        QImage screen(std::max(window.client.right, 1), std::max(window.client.bottom, 1),
                      QImage::Format_RGB32);
        // Read before the paint: the thread may post before the wait begins, and a count taken
        // later would wait for a message that has already come.
        const std::size_t posts = window.target.PostCount();
        {
            QPainter painter(&screen);
            chart->Draw(painter, false);
        }
        if (!chart->GetBuffers()->GetRunner()->IsIdle())
        {
            EXPECT_TRUE(window.target.WaitForPosts(posts + 1));
            chart->OnDrawFinished();
        }
        // Painted before the pass was taken, so what a pass drew shows only in the image of the
        // next call.
        return screen;
    }
    geo::POINT PixelOf(double lat, double lon) const
    {
        geo::SPixelF p;
        chart->GetProjection()->GeoPointToPixel(p, Point(lat, lon), 0);
        return {static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y))};
    }
};

TEST_F(ChartFixture, CreateBuildsTheViewAndPutsTheThumbsInTheMiddle)
{
    EXPECT_FALSE(chart->IsCreated());
    EXPECT_FALSE(chart->SetScaleAt(500000, geo::NoAnchor));
    Create();
    EXPECT_TRUE(chart->IsCreated());
    EXPECT_EQ(chart->GetScale(), 1000000u);
    EXPECT_EQ(chart->GetOption(), 2);
    EXPECT_EQ(chart->GetScreenResolution(), 96);
    EXPECT_NEAR(chart->GetCentreGeoPoint().GetLatitude(pvc::CGeoPoint::Geodetic, pvc::CAngle::Degrees), 50,
                1e-3);
    // The thumb's travel is the range less the page, 9999 - 400, and half of it in whole numbers
    // is 4799.
    EXPECT_EQ(window.bars[vcx::SB_HORZ].nPos, (9999 - 400) / 2);
    EXPECT_EQ(window.bars[vcx::SB_VERT].nPage, 300);
    // 320 and 240 are four fifths of the client's 400 and 300; the line steps 33 and 25 are a
    // twelfth, rounded down.
    EXPECT_EQ(chart->GetPageStep(), (geo::POINT{320, 240}));
    EXPECT_EQ(chart->GetLineStep(), (geo::POINT{33, 25}));
    // 400 wide with 17-pixel bars: 34 pixels of margin; 300 high the same.
    EXPECT_EQ(chart->GetAutoScrollLimit(), (geo::RECT{34, 34, 366, 266}));
    EXPECT_EQ(chart->ends, 1);
    EXPECT_GE(window.invalidations, 1);
    EXPECT_EQ(chart->GetScaleLadder().GetMaxScale(), 2500000u);
}

// The centre read back and given to a new chart (a restart) comes back exactly, also when the window is
// resized after it was made and whatever the parity of its sides.
TEST_F(ChartFixture, ACentreGivenBackComesBackExactly)
{
    struct SCase
    {
        geo::RECT made;
        geo::RECT shown;
    };
    for (const SCase& c :
         {SCase{{0, 0, 400, 300}, {0, 0, 400, 300}}, SCase{{0, 0, 401, 301}, {0, 0, 401, 301}},
          SCase{{0, 0, 400, 300}, {0, 0, 590, 653}}, SCase{{0, 0, 589, 653}, {0, 0, 400, 300}}})
    {
        // Packs both sides into one number: a client of 590 by 653 is traced as 5900653.
        SCOPED_TRACE(c.shown.right * 10000 + c.shown.bottom);
        pvc::CGeoPoint centre = Point(52.3333, 4.92);
        // Each run starts from the centre the last one gave back, so a small loss would add up. At
        // 1:1 500 000 and 96 dpi half a pixel is about 200 m, or 0.0018 degrees, far more than the
        // tolerance of 1e-6.
        for (int run = 0; run < 5; ++run)
        {
            window.client = c.made;
            chart = std::make_unique<CTestChart>(&window);
            chart->Create(1500000, centre, {}, Degrees(0), 20000, 2500000, layers, vcx::kChartDrawMessage);
            window.client = c.shown;
            chart->OnSize(true, c.shown.right, c.shown.bottom);
            centre = chart->GetCentreGeoPoint();
        }
        EXPECT_NEAR(centre.GetLatitude(pvc::CGeoPoint::Geodetic, pvc::CAngle::Degrees), 52.3333, 1e-6);
        EXPECT_NEAR(centre.GetLongitude(pvc::CAngle::Degrees), 4.92, 1e-6);
    }
}

TEST_F(ChartFixture, SettingsOutsideTheirRangeTakeReplacements)
{
    // A scale beyond the ladder and a centre that was never set (unreadable settings).
    chart->Create(4000000000u, pvc::CGeoPoint(), Rect(10, -10, 30, 10), Degrees(0), 2500000, 20000, layers,
                  vcx::kChartDrawMessage);
    // The ladder's limits were also passed larger first. It still runs from 20000 to 2500000, and
    // the scale is held to its upper end.
    EXPECT_EQ(chart->GetScale(), 2500000u);
    EXPECT_EQ(chart->GetScaleLadder().GetMinScale(), 20000u);
    // Without a usable centre the view takes the middle of the rectangle passed in, (30 + 10) / 2
    // = 20 degrees east.
    EXPECT_NEAR(chart->GetCentreGeoPoint().GetLongitude(pvc::CAngle::Degrees), 20, 1e-3);
}

TEST_F(ChartFixture, WindowSizesWithoutPixelsDrawNothingAndNeverDivideByZero)
{
    for (const geo::RECT& client : {geo::RECT{0, 0, 0, 0}, geo::RECT{0, 0, 1, 1}})
    {
        SCOPED_TRACE(client.right);
        window.client = client;
        chart = std::make_unique<CTestChart>(&window);
        Create();
        PaintAndDeliver();
        chart->OnSize(false, client.right, client.bottom);
        // Only the client without pixels must refuse the zoom and start no pass; with a single
        // pixel either is allowed.
        if (client.right == 0)
        {
            EXPECT_FALSE(chart->ZoomToRect(Rect(51, 50, 1, 0)));
            EXPECT_TRUE(chart->GetBuffers()->GetRunner()->IsIdle());
        }
        EXPECT_GE(chart->ComputePrintSize(Rect(51, 50, 1, 0), true).cx, 1);
    }
    // Larger than the buffers were reserved for: drawn in ordinary memory, still shown.
    window.client = {0, 0, 400, 300};
    window.screen = {100, 100};
    chart = std::make_unique<CTestChart>(&window);
    Create();
    PaintAndDeliver();
    const QImage screen = PaintAndDeliver();
    // The mask drops the alpha byte, which QImage reports as 0xFF for this format.
    EXPECT_EQ(screen.pixel(200, 150) & 0xFFFFFF, 0xFF0000u);
}

TEST_F(ChartFixture, ScaleChangesKeepTheAnchorAndDelayTheRedrawOnlyWhenZoomingOut)
{
    Create();
    struct SCase
    {
        unsigned scale;
        bool changed;
        bool redrawPending;
    };
    // Run in turn on one chart, each from the scale the last one left: the same scale changes
    // nothing, zooming in to 750000 leaves no redraw waiting, and zooming out to 1500000 does.
    const SCase cases[] = {{1000000, false, false}, {750000, true, false}, {1500000, true, true}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.scale);
        chart->OnLButtonUp(); // stops a pending redraw
        const int invalidations = window.invalidations;
        const geo::POINT anchor{100, 80};
        pvc::CGeoPoint under;
        // The position under the anchor is noted before the change and must lie within a pixel of
        // the same place afterwards.
        chart->GetProjection()->PixelToGeoPoint(under, {100, 80});
        EXPECT_EQ(chart->SetScaleAt(c.scale, anchor), c.changed);
        EXPECT_EQ(chart->IsRedrawPending(), c.redrawPending);
        EXPECT_EQ(window.invalidations > invalidations, c.changed);
        EXPECT_EQ(chart->GetScale(), c.scale);
        const geo::POINT now = PixelOf(under.GetLatitude(0, 0), under.GetLongitude(0));
        EXPECT_NEAR(now.x, 100, 1);
        EXPECT_NEAR(now.y, 80, 1);
    }
    // The delayed redraw follows 0.2 s after the last movement.
    Advance(100);
    // 100 ms after the zoom the redraw still waits; the next step brings it to 250 ms, past the
    // 200 ms delay.
    EXPECT_TRUE(chart->IsRedrawPending());
    // Emptied here so that the check below sees only what the redraw itself tells the layers.
    log.Clear();
    Advance(150);
    EXPECT_FALSE(chart->IsRedrawPending());
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{"sea Invalidate", "chart Invalidate"}));
}

TEST_F(ChartFixture, ZoomToRectShowsTheWholeRectangleAtTheFirstLadderScaleThatHoldsIt)
{
    Create();
    struct SCase
    {
        const char* name;
        geo::SCylRect rect;
        unsigned scale; // 0: only check that the rectangle shows
    };
    // The first two rectangles test the ends of the ladder. The ocean cannot fit into 400 pixels
    // even at 2500000, so its scale is checked and not whether it shows whole.
    const SCase cases[] = {
        {"an ocean: the largest scale the ladder allows", Rect(60, -60, 80, -80), 2500000},
        {"one position: the smallest ladder scale not below the clamped estimate", Rect(50.5, 50.5, 1, 1),
         20000},
        {"a strait", Rect(51.2, 50.8, 1.7, 1.2), 0},
        {"across 180 degrees", Rect(-16.9, -17.1, -179.8, 179.9), 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(chart->ZoomToRect(c.rect));
        if (c.scale)
            EXPECT_EQ(chart->GetScale(), c.scale);
        else
            EXPECT_TRUE(chart->GetVisibleCylRect().Contains(c.rect));
        EXPECT_TRUE(chart->IsRedrawPending());
        bool found = false;
        unsigned onLadder = 0;
        // A step of 0 looks up the current scale itself, which shows that the zoom chose a rung
        // and not a value between two.
        chart->GetScaleLadder().Step(found, onLadder, chart->GetScale(), 0, 0);
        EXPECT_EQ(onLadder, chart->GetScale());
    }
    // A rectangle that was never set is refused.
    EXPECT_FALSE(chart->ZoomToRect(geo::SCylRect()));
}

TEST_F(ChartFixture, TheScrollBarsMoveTheChartAndTheThumbReturnsToTheMiddle)
{
    Create();
    const int middle = window.bars[vcx::SB_HORZ].nPos;
    const geo::POINT start = PixelOf(50, 0);
    struct SStep
    {
        const char* name;
        // The low byte is the horizontal bar's code and the high byte the vertical one's; 0xFF
        // means nothing for that bar.
        unsigned codes;
        unsigned pos;
        int dx, dy; // expected movement of the chart's content (opposite to the scroll)
    };
    // Thumb positions count from where the thumb last was: tracked to middle + 50 and then to
    // middle + 70, the chart moves 50 and then only 20. The release puts the thumb back in the
    // middle, so the drop at middle - 10 scrolls 10 the other way.
    const SStep steps[] = {
        {"line right", 0xFF00 | vcx::SB_LINEDOWN, 0, -33, 0},
        {"line up", (vcx::SB_LINEUP << 8) | 0xFF, 0, 0, 25},
        {"page left", 0xFF00 | vcx::SB_PAGEUP, 0, 320, 0},
        {"page down", (vcx::SB_PAGEDOWN << 8) | 0xFF, 0, 0, -240},
        {"thumb tracked 50 right", 0xFF00 | vcx::SB_THUMBTRACK, unsigned(middle + 50), -50, 0},
        {"thumb tracked 20 more", 0xFF00 | vcx::SB_THUMBTRACK, unsigned(middle + 70), -20, 0},
        {"thumb released", 0xFF00 | vcx::SB_ENDSCROLL, 0, 0, 0},
        {"thumb dropped 10 left", 0xFF00 | vcx::SB_THUMBPOSITION, unsigned(middle - 10), 10, 0},
        {"an unknown code", 0xFF00 | 7u, 0, 0, 0},
    };
    geo::POINT expected = start;
    for (const SStep& s : steps)
    {
        SCOPED_TRACE(s.name);
        const bool moved = chart->OnScroll(s.codes, s.pos, true);
        EXPECT_EQ(moved, s.dx != 0 || s.dy != 0);
        expected.x += s.dx;
        expected.y += s.dy;
        const geo::POINT now = PixelOf(50, 0);
        EXPECT_NEAR(now.x, expected.x, 1);
        EXPECT_NEAR(now.y, expected.y, 1);
    }
    // After the end of a drag the thumb is back in the middle; the scrolled pixels are kept for the layers.
    EXPECT_EQ(window.bars[vcx::SB_HORZ].nPos, middle);
    // Counted in the direction of the scroll, opposite to the content's movement in the table: the
    // sums are -227 and 215.
    EXPECT_EQ(chart->GetPixelsScrolled(), (geo::POINT{33 - 320 + 50 + 20 - 10, -25 + 240}));
    // While the delayed redraw runs the window is not painted at once.
    EXPECT_EQ(window.updates, 0);
    EXPECT_TRUE(chart->IsRedrawPending());
    EXPECT_TRUE(chart->ScrollBy(5, 0, false));
    EXPECT_FALSE(chart->ScrollBy(0, 0, true));
}

TEST_F(ChartFixture, DraggingBeyondTheMarginScrollsFasterTheFartherOut)
{
    Create();
    // Limit (34, 34, 366, 266). Pressed in the margin at x 10: the rectangle takes the point in.
    window.cursor = {10, 150};
    chart->OnLButtonDown(10, 150);
    EXPECT_TRUE(window.capture);
    EXPECT_TRUE(chart->IsAutoScrolling());
    // The left side moves out from 34 to 10, so a press inside the margin does not scroll until
    // the cursor goes farther out.
    EXPECT_EQ(chart->GetAutoScrollRect(), (geo::RECT{10, 34, 366, 266}));
    const geo::POINT start = PixelOf(50, 0);
    Advance(101);
    EXPECT_EQ(PixelOf(50, 0), start);

    struct STick
    {
        const char* name;
        geo::POINT cursor;
        bool shift;
        int dx, dy;     // chart movement expected
        geo::RECT rect; // the auto-scroll rectangle afterwards
    };
    // Each row starts from the rectangle the last one left. A tick that scrolls brings the left
    // side one pixel back towards 34, and ticks that do nothing leave it. The factor grows with
    // the distance: 11 pixels out scroll by 11, 24 by twice that and 34 by three times.
    const STick ticks[] = {
        {"inside: nothing", {200, 150}, false, 0, 0, {10, 34, 366, 266}},
        {"shift held: nothing", {0, 150}, true, 0, 0, {10, 34, 366, 266}},
        // The rectangle shrinks first (left 11), then d = 0 - 11 = -11: scrolled by -11.
        {"left of it", {0, 150}, false, 11, 0, {11, 34, 366, 266}},
        // Clamped to the client's right edge 400: d = 400 - 366 = 34, scrolled by 34 * 3.
        {"far right, beyond the window", {900, 150}, false, -102, 0, {12, 34, 366, 266}},
        {"below", {200, 290}, false, 0, -24 * 2, {13, 34, 366, 266}},
    };
    geo::POINT expected = start;
    for (const STick& t : ticks)
    {
        SCOPED_TRACE(t.name);
        window.cursor = t.cursor;
        window.shift = t.shift;
        const std::size_t moves = window.mouseMoves.size();
        Advance(101);
        expected.x += t.dx;
        expected.y += t.dy;
        EXPECT_NEAR(PixelOf(50, 0).x, expected.x, 1);
        EXPECT_NEAR(PixelOf(50, 0).y, expected.y, 1);
        EXPECT_EQ(chart->GetAutoScrollRect(), t.rect);
        // A tick that scrolls also reports one mouse move, since the chart has moved under a
        // cursor that may be still.
        EXPECT_EQ(window.mouseMoves.size(), moves + ((t.dx || t.dy) ? 1u : 0u));
    }
    EXPECT_EQ(window.mouseMoves.back(), (geo::POINT{200, 290}));
    // Capture lost elsewhere: the ticker stops itself.
    window.capture = false;
    Advance(101);
    EXPECT_FALSE(chart->IsAutoScrolling());
    // Releasing the button redraws at once when a redraw was pending.
    chart->OnLButtonDown(200, 150);
    // Leaves a redraw waiting, which the release below must run at once without any time passing.
    chart->ScrollBy(3, 0, true);
    log.Clear();
    chart->OnLButtonUp();
    EXPECT_FALSE(window.capture);
    EXPECT_FALSE(chart->IsRedrawPending());
    EXPECT_FALSE(chart->IsAutoScrolling());
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{"sea Invalidate", "chart Invalidate"}));
}

TEST_F(ChartFixture, CentringOnAPositionOnScreenCountsThePixelsScrolled)
{
    Create();
    EXPECT_FALSE(chart->SetGeoPointAtPixel(pvc::CGeoPoint(), geo::NoAnchor));
    const geo::POINT before = PixelOf(50.1, 0.2);
    EXPECT_TRUE(chart->SetGeoPointAtPixel(Point(50.1, 0.2), geo::NoAnchor));
    EXPECT_FALSE(chart->IsRedrawPending());
    // The position goes to the client's middle (200, 150), so the pixels scrolled are its old
    // place less that point.
    EXPECT_NEAR(chart->GetPixelsScrolled().x, before.x - 200, 1);
    EXPECT_NEAR(chart->GetPixelsScrolled().y, before.y - 150, 1);
    // Off screen before the move: nothing to shift.
    const geo::POINT scrolled = chart->GetPixelsScrolled();
    // The position still lands on the pixel asked for, but the count of scrolled pixels keeps its
    // old value.
    EXPECT_TRUE(chart->SetGeoPointAtPixel(Point(-30, 100), {10, 10}));
    EXPECT_EQ(chart->GetPixelsScrolled(), scrolled);
    EXPECT_EQ(PixelOf(-30, 100), (geo::POINT{10, 10}));
}

TEST_F(ChartFixture, PaintingRunsPassesWhoseBuffersLieWhereTheProjectionIs)
{
    Create();
    const QImage first = PaintAndDeliver();
    // Before the first pass is taken only the background shows.
    EXPECT_EQ(first.pixel(200, 150) & 0xFFFFFF, 0xFFFFFFu);
    // Compared exactly, since the projection has not moved since the pass began.
    const auto expected = chart->GetProjection()->GetCornerPositions();
    const auto& front = chart->GetBuffers()->GetFront();
    ASSERT_TRUE(front->corners.valid);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(front->corners.corners[i].lat, expected.corners[i].lat);
        EXPECT_EQ(front->corners.corners[i].lon, expected.corners[i].lon);
    }
    // The chart layer is drawn on the user-interface thread when the full pass is taken.
    const QImage second = PaintAndDeliver();
    // Red lies over blue because the chart layer comes after the sea. The second paint also
    // started the pass for the surroundings, the front buffer being newer than them by then; the
    // checks after the move need its result.
    EXPECT_EQ(second.pixel(200, 150) & 0xFFFFFF, 0xFF0000u);
    // A dark palette paints on black.
    EXPECT_TRUE(chart->SetDrawParameters({2, 1.0, 1.0}));
    // A difference of half a millionth counts as no change.
    EXPECT_FALSE(chart->SetDrawParameters({2, 1.0, 1.0000005}));
    EXPECT_EQ(sea.m_parameters.mode, 2);
    // Moved 300 pixels: the old full pass moves along, the surroundings (the thread's layers at half
    // resolution over twice the extent) fill in beside it, and beyond them the background shows.
    chart->ScrollBy(-300, 0, true);
    const QImage moved = PaintAndDeliver();
    // The front buffer now starts at x 300, so 350 is red. The surroundings reached from about
    // -200 to 600 and now start near 100, so 150 is blue and 50 shows the black background.
    EXPECT_EQ(moved.pixel(350, 150) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(moved.pixel(150, 150) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(moved.pixel(50, 150) & 0xFFFFFF, 0x000000u);
}

TEST_F(ChartFixture, AThreadFailureIsReportedOnceBeforeTheBufferIsTaken)
{
    Create();
    sea.m_throw = true;
    PaintAndDeliver();
    ASSERT_EQ(chart->failures.size(), 1u);
    EXPECT_EQ(chart->failures[0]->GetDetails(), QStringLiteral("sea"));
    sea.m_throw = false;
    // A pass that succeeds after the failed one must not report the old failure again.
    PaintAndDeliver();
    EXPECT_EQ(chart->failures.size(), 1u);
    // A late message after the pass was taken, or after drawing stopped, does nothing.
    chart->OnDrawFinished();
    chart->StopDrawing();
    chart->OnDrawFinished();
    EXPECT_EQ(chart->failures.size(), 1u);
}

TEST_F(ChartFixture, PrintingDrawsTheAreaNorthUpAndLeavesTheScreenAsItWas)
{
    Create();
    // Turned so that the print has something to undo: the page must be north up and the screen's
    // 30 degrees must return.
    chart->SetRotationAt(Degrees(30), geo::NoAnchor);
    const geo::SCylRect visible = chart->GetVisibleCylRect();
    const geo::SIZE size = chart->ComputePrintSize(Rect(50.5, 49.5, 0.5, -0.5), false);
    // One degree of latitude at 1:1 000 000 and 96 dpi: 111 km / 264.6 m = 420 pixels.
    EXPECT_NEAR(size.cy, 421, 3);
    // Far too large an area is held to 8000 pixels a side, or to 1920 by 1080 when the last
    // argument is true.
    EXPECT_EQ(chart->ComputePrintSize(Rect(80, -80, 170, -170), false), (geo::SIZE{8000, 8000}));
    EXPECT_EQ(chart->ComputePrintSize(Rect(80, -80, 170, -170), true), (geo::SIZE{1920, 1080}));
    chart->SetPrintArea(size, 50, 0);
    QImage page(size.cx, size.cy, QImage::Format_RGB32);
    log.Clear();
    {
        QPainter painter(&page);
        chart->Draw(painter, true);
    }
    const std::vector<SCall> calls = log.Calls();
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls[1].text, "sea Draw");
    // The layers are asked for the whole page, not for the window's 400 by 300.
    EXPECT_EQ(calls[1].clip, (geo::RECT{0, 0, size.cx, size.cy}));
    EXPECT_EQ(page.pixel(size.cx / 2, size.cy / 2) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(chart->GetScale(), 1000000u);
    EXPECT_NEAR(chart->GetRotation().GetValue(pvc::CAngle::Degrees), 30, 1e-9);
    // Printing borrows the view for the page, so scale, rotation and visible area must all be back
    // afterwards.
    EXPECT_EQ(chart->GetVisibleCylRect(), visible);
}
} // namespace
