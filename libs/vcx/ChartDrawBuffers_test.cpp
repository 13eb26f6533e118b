#include "vcx/ChartDrawBuffers.h"

#include "vcx/ChartTesting.h"

#include <gtest/gtest.h>

using namespace vcxtest;
using vcx::CChartDrawBuffers;
using vcx::SChartDrawBuffer;

namespace
{
struct BuffersFixture : testing::Test
{
    CCallLog log;
    CFakeTarget target;
    CFakeLayer sea{"sea", log, Qt::blue};
    std::vector<vc::CDrawingLayer*> layers{&sea};
    std::shared_ptr<geo::CGeoPix> projection = MakeProjection(200, 100);
    const geo::RECT client{0, 0, 200, 100};
    CChartDrawBuffers buffers;
    QImage screen{200, 100, QImage::Format_RGB32};

    void SetUp() override
    {
        buffers.Create(200 * 100 * 4 + 1, &target, vcx::kChartDrawMessage, layers);
        screen.fill(Qt::white);
    }
    // Paints, and when a pass started lets it finish and takes it; returns whether one started.
    bool PaintAndTake(bool needPrepare, bool redrawPending, geo::POINT scrolled = {})
    {
        const std::size_t posts = target.PostCount();
        {
            QPainter painter(&screen);
            buffers.Paint(painter, projection, client, scrolled, 96, needPrepare, redrawPending);
        }
        if (buffers.GetRunner()->IsIdle())
            return false;
        EXPECT_TRUE(target.WaitForPosts(posts + 1));
        buffers.TakeResult();
        return true;
    }
};

TEST_F(BuffersFixture, PaintChoosesTheNextPassFromTheLayersAndThePendingRedraw)
{
    // Nothing drawn yet: the paint leaves the background alone.
    EXPECT_FALSE(PaintAndTake(false, false));
    EXPECT_EQ(screen.pixel(100, 50) & 0xFFFFFF, 0xFFFFFFu);

    const auto front0 = buffers.GetFront();
    const auto back0 = buffers.GetBack();
    // A pending redraw makes the pass a half-resolution one: the back buffer becomes the surroundings.
    ASSERT_TRUE(PaintAndTake(true, true));
    EXPECT_EQ(log.Texts().back(), "sea OnBufferTaken half");
    EXPECT_EQ(buffers.GetSurroundings(), back0);
    EXPECT_EQ(buffers.GetFront(), front0);

    ASSERT_TRUE(PaintAndTake(true, false));
    EXPECT_EQ(log.Texts().back(), "sea OnBufferTaken full");
    EXPECT_TRUE(buffers.GetFront()->full);
    // The front buffer is now newer than the surroundings: they are refreshed at half resolution.
    ASSERT_TRUE(PaintAndTake(false, false));
    EXPECT_EQ(log.Texts().back(), "sea OnBufferTaken half");
    // All up to date: no pass.
    EXPECT_FALSE(PaintAndTake(false, false));
    // Every buffer the projection drew has its corners.
    const auto expected = projection->GetCornerPositions();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(buffers.GetFront()->corners.corners[i].lon, expected.corners[i].lon);
    // The picture is on screen.
    QPainter painter(&screen);
    geo::POINT scrolled{};
    screen.fill(Qt::white);
    buffers.Paint(painter, projection, client, scrolled, 96, false, false);
    EXPECT_EQ(screen.pixel(100, 50) & 0xFFFFFF, 0x0000FFu);
}

TEST_F(BuffersFixture, AStartedPassTakesAndResetsThePixelsScrolled)
{
    geo::POINT scrolled{5, -7};
    {
        QPainter painter(&screen);
        buffers.Paint(painter, projection, client, scrolled, 96, true, false);
    }
    EXPECT_EQ(scrolled, (geo::POINT{0, 0}));
    ASSERT_TRUE(target.WaitForPosts(1));
    EXPECT_EQ(log.Texts()[0], "sea Prepare 5,-7 96");
    // A paint while the pass waits to be taken starts nothing and keeps what was scrolled since.
    scrolled = {2, 2};
    {
        QPainter painter(&screen);
        buffers.Paint(painter, projection, client, scrolled, 96, true, false);
    }
    EXPECT_EQ(scrolled, (geo::POINT{2, 2}));
}

// Makes the buffer one of the given colour drawn by the projection p.
void Fill(SChartDrawBuffer& b, const geo::CGeoPix& p, QColor colour)
{
    const geo::SIZE size = p.GetWindowSize();
    b.bitmap.Create(QSize(size.cx, size.cy), 32);
    b.bitmap.GetImage().fill(colour);
    b.corners = p.GetCornerPositions();
}

std::shared_ptr<SChartDrawBuffer> MakeBuffer(const geo::CGeoPix& p, QColor colour)
{
    auto b = std::make_shared<SChartDrawBuffer>(0);
    Fill(*b, p, colour);
    return b;
}

TEST(ChartDrawBuffer, IsPlacedWhereItsCornersFallInTheCurrentProjection)
{
    const auto drawn = MakeProjection(200, 100);
    const auto buffer = MakeBuffer(*drawn, Qt::red);
    struct SCase
    {
        const char* name;
        int scale;
        double lonShift;
        double rotation;
        QPoint red;   // a pixel the buffer covers
        QPoint white; // one it leaves alone
    };
    // At 1:1 000 000 and 96 dpi a pixel is 264.6 m: 0.01 degree of longitude at 50 N is about 2.7 pixels.
    const SCase cases[] = {
        {"same view: copied", 1000000, 0, 0, {0, 0}, {-1, -1}},
        {"panned east: moved left", 1000000, 0.1, 0, {150, 50}, {199, 50}},
        {"zoomed out: shrunk about the centre", 2000000, 0, 0, {100, 50}, {10, 10}},
        {"zoomed in: stretched over everything", 500000, 0, 0, {0, 99}, {-1, -1}},
        {"rotated: corners uncovered", 1000000, 0, 30, {100, 50}, {1, 1}},
        {"stretched beyond the limit: left out", 1000, 0, 0, {-1, -1}, {100, 50}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto now = MakeProjection(200, 100, c.scale, 50, c.lonShift, c.rotation);
        QImage screen(200, 100, QImage::Format_RGB32);
        screen.fill(Qt::white);
        {
            QPainter painter(&screen);
            CChartDrawBuffers::DrawBuffer(painter, *buffer, *now, 0, 0);
        }
        if (c.red.x() >= 0)
        {
            EXPECT_EQ(screen.pixel(c.red) & 0xFFFFFF, 0xFF0000u);
        }
        if (c.white.x() >= 0)
        {
            EXPECT_EQ(screen.pixel(c.white) & 0xFFFFFF, 0xFFFFFFu);
        }
    }
    // Corners never set: nothing.
    auto unset = MakeBuffer(*drawn, Qt::red);
    unset->corners.valid = 0;
    QImage screen(200, 100, QImage::Format_RGB32);
    screen.fill(Qt::white);
    {
        QPainter painter(&screen);
        CChartDrawBuffers::DrawBuffer(painter, *unset, *drawn, 0, 0);
    }
    EXPECT_EQ(screen.pixel(100, 50) & 0xFFFFFF, 0xFFFFFFu);
}

TEST(ChartDrawBuffer, TheSurroundingsGoAroundTheFrontBufferNeverUnderIt)
{
    CCallLog log;
    CFakeTarget target;
    std::vector<vc::CDrawingLayer*> none;
    CChartDrawBuffers buffers;
    buffers.Create(0, &target, vcx::kChartDrawMessage, none);
    const auto drawn = MakeProjection(200, 100);
    // The surroundings cover twice the extent; the front buffer the window itself.
    auto wide = MakeProjection(200, 100);
    wide->SetPixelSize(pvc::CDistance(2.0 / 96, pvc::CDistance::Inches));
    Fill(*buffers.GetFront(), *drawn, Qt::red);
    Fill(*buffers.GetSurroundings(), *wide, Qt::green);
    const auto panned = MakeProjection(200, 100, 1000000, 50, 0.1);
    QImage screen(200, 100, QImage::Format_RGB32);
    screen.fill(Qt::black);
    {
        // Adding colours shows a pixel drawn by both as yellow.
        QPainter painter(&screen);
        painter.setCompositionMode(QPainter::CompositionMode_Plus);
        geo::POINT scrolled{};
        buffers.Paint(painter, panned, {0, 0, 200, 100}, scrolled, 96, false, false);
    }
    EXPECT_EQ(screen.pixel(10, 50) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(screen.pixel(199, 50) & 0xFFFFFF, 0x00FF00u);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            ASSERT_NE(screen.pixel(x, y) & 0xFFFFFF, 0xFFFF00u) << x << "," << y;
}
} // namespace

namespace
{
TEST(ChartDrawBuffer, TurnedBuffersLeaveNoGapAndTheFrontStaysOnTop)
{
    CFakeTarget target;
    std::vector<vc::CDrawingLayer*> none;
    CChartDrawBuffers buffers;
    buffers.Create(0, &target, vcx::kChartDrawMessage, none);
    const auto drawn = MakeProjection(300, 200);
    auto wide = MakeProjection(300, 200);
    wide->SetPixelSize(pvc::CDistance(2.0 / 96, pvc::CDistance::Inches));
    Fill(*buffers.GetFront(), *drawn, Qt::red);
    Fill(*buffers.GetSurroundings(), *wide, Qt::green);
    for (const double degrees : {30.0, -75.0, 90.0, 180.0})
    {
        SCOPED_TRACE(degrees);
        const auto turned = MakeProjection(300, 200, 1000000, 50, 0, degrees);
        EXPECT_TRUE(buffers.CoversClient(*turned, {0, 0, 300, 200}));
        QImage screen(300, 200, QImage::Format_RGB32);
        screen.fill(Qt::white);
        {
            QPainter painter(&screen);
            geo::POINT scrolled{};
            buffers.Paint(painter, turned, {0, 0, 300, 200}, scrolled, 96, false, false);
        }
        int white = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 300; ++x)
                white += (screen.pixel(x, y) & 0xFFFFFF) == 0xFFFFFFu;
        EXPECT_EQ(white, 0);
        EXPECT_EQ(screen.pixel(150, 100) & 0xFFFFFF, 0xFF0000u);
    }
    // Only the front buffer, turned: its corners leave the background.
    buffers.GetSurroundings()->corners.valid = 0;
    EXPECT_FALSE(buffers.CoversClient(*MakeProjection(300, 200, 1000000, 50, 0, 30), {0, 0, 300, 200}));
    EXPECT_TRUE(buffers.CoversClient(*drawn, {0, 0, 300, 200}));
}
} // namespace
