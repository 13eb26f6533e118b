/*
 * Checks the speed and step arithmetic of grab scrolling with tables, then plays whole drags
 * against a view that records the calls it gets. The fixture installs its own ticker driver and
 * clock, so time passes only in Tick() and a recorded scroll belongs to a known tick. A test makes
 * the scroller, moves the pointer, ticks and compares the recorded calls with the expected ones.
 */
#include "shell/widgets/GrabScroller.h"

#include "doc/Selection.h"
#include "testing/ManualTickerDriver.h"
#include "testing/widgets/WidgetTest.h"

#include <QWidget>

#include <vector>

using namespace hv;

namespace
{
std::int64_t g_scrollerNow = 0;
std::int64_t ScrollerClock()
{
    return g_scrollerNow;
}

class CRecordingView : public IGrabScrollView
{
public:
    CRecordingView() { window.resize(200, 100); }
    QWidget* GetGrabWindow() override { return &window; }
    void OnScrollBy(int dx, int dy) override { scrolls.emplace_back(dx, dy); }
    void StopAutoScroll() override { ++autoScrollStops; }
    void MoveGeoPointUnderPixel(QPoint from, QPoint to) override { moves.emplace_back(from, to); }

    QWidget window;
    std::vector<QPoint> scrolls;
    std::vector<std::pair<QPoint, QPoint>> moves;
    int autoScrollStops = 0;
};

class CStation : public CSelectableObject
{
public:
    void Select(bool select) override { SetSelected(select); }
};

class GrabScroll : public zvtest::WidgetTest
{
protected:
    GrabScroll()
    {
        // Installed before a test makes its scroller, whose constructor starts the ticker. The
        // scroller is a local of the test, gone before the destructor puts the old clock and
        // driver back.
        previousDriver = winx::SetTickerTimerDriver(&driver);
        previousClock = winx::SetTickerClock(&ScrollerClock);
    }
    ~GrabScroll() override
    {
        winx::SetTickerClock(previousClock);
        winx::SetTickerTimerDriver(previousDriver);
    }
    void Tick()
    {
        // The clock moves before the driver fires, so the tick finds its time passed: 76 is just
        // over the 75 milliseconds of kTickSeconds.
        g_scrollerNow += 76;
        driver.Fire();
    }

    zvtest::CManualTickerDriver driver;
    winx::ITickerTimerDriver* previousDriver = nullptr;
    winx::TickerClock previousClock = nullptr;
    CRecordingView view;
};
} // namespace

TEST(GrabScrollSpeed, GrowsWithTheDistanceOutsideUpToSeventy)
{
    // The rows fix a curve with bends: 2 up to d = 2, then d itself up to 16, then 1.5 per pixel
    // up to 32 (24 gives 16 + 1.5 * 8 = 28), then 2 per pixel (40 gives 40 + 2 * 8 = 56) until 70
    // is reached at 47.
    const std::pair<double, double> cases[] = {
        {0, 2},     {1, 2},   {1.99, 2}, {2, 2},   {3, 3},   {15, 15}, {16, 16},  {24, 28},
        {31, 38.5}, {32, 40}, {40, 56},  {46, 68}, {47, 70}, {48, 70}, {500, 70},
    };
    for (const auto& [d, speed] : cases)
        EXPECT_DOUBLE_EQ(GrabScrollSpeed(d), speed) << d;
}

TEST(GrabScrollStep, PointsFromTheStartTowardsThePointerAtTheSpeedOfItsDistanceOutside)
{
    // The edge is taken at the width and height, 200 and 100, not at QRect's right() of 199 and
    // bottom() of 99, so x = 201 is 1 pixel outside. The step points away from the pointer's side:
    // past the right edge its x is negative.
    const QRect client(0, 0, 200, 100);
    const QPoint start(100, 50);
    struct SCase
    {
        QPoint pointer;
        QPoint border;
        QPoint step;
    } const cases[] = {
        {{201, 50}, {200, 50}, {-2, 0}},      // just past the right edge: slow
        {{247, 50}, {200, 50}, {-70, 0}},     // 47 outside: the top speed
        {{100, -10}, {100, 0}, {0, 10}},      // 10 above
        {{100, 120}, {100, 100}, {0, -22}},   // 20 below: 16 + 1.5 * 4
        {{-30, 50}, {0, 50}, {37, 0}},        // 30 to the left: 16 + 1.5 * 14, truncated
        {{300, 150}, {200, 100}, {-62, -31}}, // 112 out along the diagonal: 70 split 2 : 1
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.pointer.x() << ", " << c.pointer.y());
        EXPECT_EQ(CGrabScroll_NoDragger::BorderPoint(start, c.pointer, client), c.border);
        EXPECT_EQ(CGrabScroll_NoDragger::AutoScrollStep(start, c.pointer, client), c.step);
    }
}

TEST_F(GrabScroll, InsideTheChartFollowsThePointerAndOutsideItScrollsOnItsOwn)
{
    CGrabScroll_NoDragger grab(&view, QPoint(100, 50), false);
    EXPECT_EQ(view.autoScrollStops, 1);
    Tick();
    EXPECT_TRUE(view.scrolls.empty()); // nothing moved
    // Two moves before one tick make a single scroll, from the start to the last point: (120, 40)
    // - (100, 50) = (20, -10).
    grab.OnMouseMove(QPoint(110, 45));
    grab.OnMouseMove(QPoint(120, 40));
    Tick();
    EXPECT_EQ(view.scrolls, std::vector<QPoint>{QPoint(20, -10)});
    grab.OnMouseMove(QPoint(201, 50));
    EXPECT_FALSE(grab.IsInside());
    Tick();
    Tick();
    ASSERT_EQ(view.scrolls.size(), 3u);
    EXPECT_EQ(view.scrolls[1], QPoint(-2, 0));
    EXPECT_EQ(view.scrolls[2], QPoint(-2, 0));
    // Back inside: the chart follows the pointer again, from where the scrolling left it.
    grab.OnMouseMove(QPoint(150, 50));
    Tick();
    // Counted from the last pointer position outside, 150 - 201 = -51, not from (120, 40), where
    // the pointer was last inside.
    EXPECT_EQ(view.scrolls.back(), QPoint(-51, 0));
    // The totals add up distances without their signs, so scrolling back and forth does not cancel
    // out.
    EXPECT_EQ(grab.GetTotalX(), 20 + 2 + 2 + 51);
    EXPECT_EQ(grab.GetTotalY(), 10);
    grab.OnLButtonUp();
    EXPECT_FALSE(grab.IsTicking());
}

TEST_F(GrabScroll, AClickThatHardlyMovedClearsTheSelectionUnlessCtrlWasHeld)
{
    struct SCase
    {
        // Both directions must stay under kClickPixels for a click: 19 and 19 still is one, 20 in
        // one direction alone is a drag.
        const char* name;
        QPoint moveTo;
        bool ctrl;
        bool cleared;
    } const cases[] = {
        {"still", {100, 50}, false, true},
        {"19 pixels", {119, 69}, false, true},
        {"20 pixels across", {120, 50}, false, false},
        {"still with Ctrl", {100, 50}, true, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CStation station;
        CSelection::GetGlobal().SelectObject(&station, true);
        ASSERT_TRUE(station.IsSelected());
        CGrabScroll_NoDragger grab(&view, QPoint(100, 50), c.ctrl);
        grab.OnMouseMove(c.moveTo);
        Tick();
        grab.OnLButtonUp();
        EXPECT_EQ(!station.IsSelected(), c.cleared);
        // Two of the cases leave the station selected. The global selection outlives the round but
        // the station does not, so it is emptied while the station still exists.
        CSelection::GetGlobal().DeselectAllExcept(nullptr);
    }
}

TEST_F(GrabScroll, APanKeepsThePositionUnderTheFinger)
{
    CGrabScroll_NoDragger grab(&view, QPoint(100, 50), false);
    grab.OnGesturePan(QPoint(100, 50), QPoint(100, 50));
    EXPECT_TRUE(view.moves.empty());
    grab.OnGesturePan(QPoint(100, 50), QPoint(130, 60));
    ASSERT_EQ(view.moves.size(), 1u);
    EXPECT_EQ(view.moves[0], std::make_pair(QPoint(100, 50), QPoint(130, 60)));
    Tick();
    EXPECT_TRUE(view.scrolls.empty()); // the pan moved every point along
}
