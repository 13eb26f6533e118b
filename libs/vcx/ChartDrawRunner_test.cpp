/*
 * Drives the draw runner through whole passes with fake layers and checks what is drawn, on which
 * thread and in which order. Start prepares the layers on the caller's thread, the draw thread
 * paints the leading ones and posts a message, and TakeResult paints the rest and hands over the
 * buffer. The tests wait for that post, or for a gate inside a layer, before they judge a pass.
 * Further cases cover failing layers, refused starts, destruction in the middle of a pass, and
 * DrawNow, which paints straight to a given painter.
 */
#include "vcx/ChartDrawRunner.h"

#include "vcx/ChartTesting.h"

#include <gtest/gtest.h>

#include <future>

using namespace vcxtest;
using vcx::CChartDrawRunner;
using vcx::SChartDrawBuffer;

namespace
{
// Room for 400 x 300 pixels of four bytes, 480000, plus one byte.
constexpr std::size_t kBlock = 400 * 300 * 4 + 1;

// The runner gets pointers to target and layers, so these must outlive it. Each test keeps its
// runner in a local variable, which is destroyed, and its thread ended, before the fixture's
// members go.
struct RunnerFixture : testing::Test
{
    CCallLog log;
    CFakeTarget target;
    CFakeLayer background{"background", log, Qt::blue};
    CFakeLayer sea{"sea", log, Qt::green};
    // The refusal splits a full pass here: background and sea belong to the thread, chart and
    // stations to TakeResult.
    CFakeLayer chart{"chart", log, Qt::red, false};
    CFakeLayer stations{"stations", log, Qt::yellow, true};
    std::vector<vc::CDrawingLayer*> layers{&background, &sea, &chart, &stations};
    std::shared_ptr<geo::CGeoPix> projection = MakeProjection(400, 300);
    std::shared_ptr<SChartDrawBuffer> buffer = std::make_shared<SChartDrawBuffer>(kBlock);
    const geo::RECT client{0, 0, 400, 300};
};

// Drops the alpha byte, so results compare with plain 0xRRGGBB values.
QRgb PixelAt(const SChartDrawBuffer& buffer, int x, int y)
{
    return buffer.bitmap.GetImage().pixel(x, y) & 0xFFFFFF;
}

TEST_F(RunnerFixture, AFullPassDrawsTheLeadingLayersOnTheThreadAndTheRestWhenTaken)
{
    const auto ui = std::this_thread::get_id();
    CChartDrawRunner runner(&target, vcx::kChartDrawMessage, &layers);
    sea.m_inset = 10;
    runner.Start(buffer, *projection, client, {3, -4}, 96);
    EXPECT_FALSE(runner.IsIdle());
    ASSERT_TRUE(target.WaitForPosts(1));
    // The number is written out instead of the constant, so a changed kChartDrawMessage shows up
    // here.
    EXPECT_EQ(target.Posts(), std::vector<unsigned>{0x465});
    EXPECT_TRUE(runner.IsFinished());
    EXPECT_FALSE(runner.GetFailure());

    // The thread stops at the first layer it may not draw, even though a later one would allow it.
    std::vector<SCall> calls = log.Calls();
    // Preparation of the four layers is complete before the first Draw, including the two that the
    // thread will not paint. The scrolled distance and the resolution reach each layer unchanged.
    const std::vector<std::string> beforeTake{
        "background Prepare 3,-4 96", "sea Prepare 3,-4 96", "chart Prepare 3,-4 96",
        "stations Prepare 3,-4 96",   "background Draw",     "sea Draw"};
    EXPECT_EQ(log.Texts(), beforeTake);
    // Demands both directions at once: a Prepare ran on this thread, and anything else did not.
    for (const SCall& c : calls)
        EXPECT_EQ(c.thread == ui, c.text.find("Prepare") != std::string::npos) << c.text;
    // Index 4 is the first Draw, after the four Prepare calls. In a full pass both rectangles are
    // the client area.
    EXPECT_EQ(calls[4].rect, client);
    EXPECT_EQ(calls[4].clip, client);

    // Leaves only the calls made by TakeResult for the next check.
    log.Clear();
    const std::shared_ptr<SChartDrawBuffer> result = runner.TakeResult();
    ASSERT_EQ(result, buffer);
    EXPECT_TRUE(runner.IsIdle());
    // The fake writes "half" whenever the flag is set, and TakeResult sets it for these draws
    // although the buffer is full. The remaining draws come first, and only then is each layer
    // told that the buffer was taken.
    EXPECT_EQ(log.Texts(),
              (std::vector<std::string>{"chart Draw half", "stations Draw half",
                                        "background OnBufferTaken full", "sea OnBufferTaken full",
                                        "chart OnBufferTaken full", "stations OnBufferTaken full"}));
    for (const SCall& c : log.Calls())
        EXPECT_EQ(c.thread, ui) << c.text;
    EXPECT_EQ(log.Calls()[0].clip, client);

    // The stations (last) cover everything but what the inset sea leaves of the background.
    EXPECT_EQ(PixelAt(*result, 200, 150), 0xFFFF00u);
    EXPECT_EQ(result->corners.valid, 1);
    const auto expected = projection->GetCornerPositions();
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(result->corners.corners[i].lat, expected.corners[i].lat);
        EXPECT_EQ(result->corners.corners[i].lon, expected.corners[i].lon);
    }
    // A second message for the same pass finds nothing.
    EXPECT_FALSE(runner.TakeResult());
}

TEST_F(RunnerFixture, AHalfResolutionPassShowsTwiceTheExtentAndLeavesTheUserInterfaceLayersOut)
{
    CChartDrawRunner runner(&target, vcx::kChartDrawMessage, &layers);
    // The buffer itself selects the half-resolution pass, so this must be set before Start.
    buffer->full = false;
    // The odd width exposes the rounding: half of 401 becomes 201 in the expected clip.
    projection = MakeProjection(401, 300);
    const double pixel = pvc::Metres(projection->GetPixelSize());
    runner.Start(buffer, *projection, {0, 0, 401, 300}, {0, 0}, 96);
    ASSERT_TRUE(target.WaitForPosts(1));
    const std::vector<SCall> calls = log.Calls();
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[4].text, "background Draw half");
    EXPECT_EQ(calls[4].rect, (geo::RECT{0, 0, 401, 300}));
    // The clip reaches one whole window size to each side of the centre: x from -200 to 602 and y
    // from -150 to 450, which is 802 x 600.
    EXPECT_EQ(calls[4].clip, (geo::RECT{201 - 401, 150 - 300, 201 + 401, 150 + 300}));
    EXPECT_NEAR(calls[4].pixelMetres, 2 * pixel, 1e-12);
    // The chart's own projection is untouched; the thread works on a clone.
    EXPECT_NEAR(pvc::Metres(projection->GetPixelSize()), pixel, 1e-12);

    log.Clear();
    ASSERT_TRUE(runner.TakeResult());
    // No Draw appears here: chart and stations are left out of a half pass, yet still learn that
    // the buffer was taken.
    EXPECT_EQ(log.Texts(),
              (std::vector<std::string>{"background OnBufferTaken half", "sea OnBufferTaken half",
                                        "chart OnBufferTaken half", "stations OnBufferTaken half"}));
    // Twice the width and height of the earth: the corners lie where the doubled window's would.
    const std::vector<geo::POINT> p = projection->CornerPositionsToPixels(buffer->corners);
    ASSERT_EQ(p.size(), 4u);
    EXPECT_NEAR(p[1].x - p[0].x, 802, 1);
    EXPECT_NEAR(p[3].y - p[0].y, 600, 1);
}

TEST_F(RunnerFixture, ALayerFailureEndsThePassAndIsReportedOnceWithItsContext)
{
    CChartDrawRunner runner(&target, vcx::kChartDrawMessage, &layers);
    sea.m_throw = true;
    runner.Start(buffer, *projection, client, {0, 0}, 96);
    ASSERT_TRUE(target.WaitForPosts(1));
    // The fake logs before it throws, so the failing draw is the last entry. The message is posted
    // all the same.
    EXPECT_EQ(log.Texts().back(), "sea Draw");
    const auto failure = runner.GetFailure();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->GetDescription(), QStringLiteral("Layer failed"));
    EXPECT_EQ(failure->GetDetails(), QStringLiteral("sea"));
    EXPECT_FALSE(failure->IsFatal());
    EXPECT_NE(failure->GetThreadId(), std::this_thread::get_id());
    ASSERT_EQ(failure->GetContexts().size(), 1u);
    EXPECT_EQ(failure->GetContexts().front().what, QStringLiteral("Drawing layer: sea"));
    // The number in brackets is the sea's position in the list, counted from 0.
    EXPECT_EQ(failure->GetContexts().front().detail, QStringLiteral("layerIndex++(1)"));
    EXPECT_TRUE(failure->GetContexts().front().sourceFile.endsWith(QStringLiteral("ChartDrawRunner.cpp")));

    // The partial buffer is still taken and shown; the failure goes with it.
    EXPECT_TRUE(runner.TakeResult());
    EXPECT_FALSE(runner.GetFailure());
    // The switch has no lock; it may change here because the pass is over and the next has not
    // started.
    sea.m_throw = false;
    runner.Start(buffer, *projection, client, {0, 0}, 96);
    // Posts add up over the life of the target, so the second pass is the second post.
    ASSERT_TRUE(target.WaitForPosts(2));
    EXPECT_FALSE(runner.GetFailure());
}

// A std::runtime_error carries no source position, so the failure names the runner's file, and its
// description is the text of what().
TEST_F(RunnerFixture, AForeignExceptionIsConvertedAndStampedWithTheRunner)
{
    CChartDrawRunner runner(&target, vcx::kChartDrawMessage, &layers);
    background.m_throwForeign = true;
    runner.Start(buffer, *projection, client, {0, 0}, 96);
    ASSERT_TRUE(target.WaitForPosts(1));
    const auto failure = runner.GetFailure();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->GetDescription(), QStringLiteral("foreign"));
    EXPECT_TRUE(failure->GetSourceFile().endsWith(QStringLiteral("ChartDrawRunner.cpp")));
    EXPECT_EQ(log.Texts().back(), "background Draw");
}

// The chart is painted inside TakeResult, on the caller's thread, so its exception reaches the
// caller directly instead of being kept for GetFailure.
TEST_F(RunnerFixture, AUserInterfaceLayerFailingWhenTakenStillLeavesTheRunnerIdle)
{
    CChartDrawRunner runner(&target, vcx::kChartDrawMessage, &layers);
    chart.m_throw = true;
    runner.Start(buffer, *projection, client, {0, 0}, 96);
    ASSERT_TRUE(target.WaitForPosts(1));
    EXPECT_THROW(runner.TakeResult(), env::CExceptionUser);
    EXPECT_TRUE(runner.IsIdle());
}

TEST_F(RunnerFixture, NothingStartsWhileAPassRunsOrForAnEmptyWindow)
{
    CChartDrawRunner runner(&target, vcx::kChartDrawMessage, &layers);
    // A width or height of zero or below counts as empty, and Start then returns before preparing
    // a layer.
    for (const geo::RECT& empty : {geo::RECT{0, 0, 0, 0}, geo::RECT{0, 0, 0, 300}, geo::RECT{0, 0, 400, -1}})
    {
        runner.Start(buffer, *projection, empty, {0, 0}, 96);
        EXPECT_TRUE(runner.IsIdle());
    }
    EXPECT_TRUE(log.Texts().empty());

    CGate gate;
    background.m_gate = &gate;
    runner.Start(buffer, *projection, client, {0, 0}, 96);
    // With the background held in its Draw, the second Start is certain to meet a running pass. It
    // is ignored: the first buffer comes back and there is one post.
    ASSERT_TRUE(gate.WaitForArrival());
    auto other = std::make_shared<SChartDrawBuffer>(kBlock);
    runner.Start(other, *projection, client, {0, 0}, 96);
    gate.Open();
    ASSERT_TRUE(target.WaitForPosts(1));
    EXPECT_EQ(runner.TakeResult(), buffer);
    EXPECT_EQ(target.PostCount(), 1u);
}

TEST_F(RunnerFixture, DestroyingDuringAPassFinishesTheLayerAndPostsNothing)
{
    CGate gate;
    background.m_gate = &gate;
    auto runner = std::make_unique<CChartDrawRunner>(&target, vcx::kChartDrawMessage, &layers);
    runner->Start(buffer, *projection, client, {0, 0}, 96);
    ASSERT_TRUE(gate.WaitForArrival());
    // Open the gate only once the destructor has asked the thread to stop.
    auto opener = std::async(std::launch::async,
                             [&]
                             {
                                 // A pause, not a proof: it gives reset() below time to request
                                 // the stop. Opened earlier, the gate could let the pass go on to
                                 // the sea and its post.
                                 std::this_thread::sleep_for(std::chrono::milliseconds(50));
                                 gate.Open();
                             });
    // Blocks until the held layer has finished, which is why the gate is opened from another
    // thread.
    runner.reset();
    opener.get();
    EXPECT_EQ(log.Texts().back(), "background Draw");
    EXPECT_EQ(target.PostCount(), 0u);
}

TEST_F(RunnerFixture, DestroyingAnIdleRunnerWithAThreadEndsTheThread)
{
    auto runner = std::make_unique<CChartDrawRunner>(&target, vcx::kChartDrawMessage, &layers);
    runner->Start(buffer, *projection, client, {0, 0}, 96);
    ASSERT_TRUE(target.WaitForPosts(1));
    runner->TakeResult();
    // Taking the result leaves the thread alive and waiting. The check is that this call returns
    // at all.
    runner.reset();
    // A runner that never started has no thread to end.
    CChartDrawRunner unused(&target, vcx::kChartDrawMessage, &layers);
    EXPECT_TRUE(unused.IsIdle());
}

TEST_F(RunnerFixture, DrawNowWaitsForTheRunningPassThenDrawsEveryLayer)
{
    CGate gate;
    sea.m_gate = &gate;
    CChartDrawRunner runner(&target, vcx::kChartDrawMessage, &layers);
    runner.Start(buffer, *projection, client, {0, 0}, 96);
    ASSERT_TRUE(gate.WaitForArrival());
    auto opener = std::async(std::launch::async,
                             [&]
                             {
                                 std::this_thread::sleep_for(std::chrono::milliseconds(50));
                                 gate.Open();
                             });
    QImage page(100, 80, QImage::Format_RGB32);
    page.fill(Qt::white);
    // Valid only after WaitForArrival: the thread's draw has already read the pointer and waits
    // inside the gate.
    sea.m_gate = nullptr; // the print's own draw of the sea must not wait
    {
        QPainter painter(&page);
        log.Clear();
        runner.DrawNow(painter, *projection, {0, 0, 100, 80}, {0, 0, 50, 40}, {1, 2}, 600);
    }
    opener.get();
    // The pass's sea ended before the print began.
    const std::vector<std::string> texts = log.Texts();
    ASSERT_GE(texts.size(), 8u);
    // Unlike a pass, DrawNow prepares each layer right before drawing it, draws chart and stations
    // too, and leaves the flag unset.
    EXPECT_EQ(std::vector<std::string>(texts.end() - 8, texts.end()),
              (std::vector<std::string>{"background Prepare 1,2 600", "background Draw",
                                        "sea Prepare 1,2 600", "sea Draw", "chart Prepare 1,2 600",
                                        "chart Draw", "stations Prepare 1,2 600", "stations Draw"}));
    EXPECT_EQ(log.Calls().back().clip, (geo::RECT{0, 0, 50, 40}));
    // Finished, not idle: DrawNow waited for the pass but did not take its buffer.
    EXPECT_TRUE(runner.IsFinished());
    // The fake fills by rect, not by clip, so this pixel just beyond the 50 x 40 clip is yellow as
    // well.
    EXPECT_EQ(page.pixel(50, 40) & 0xFFFFFF, 0xFFFF00u);
}
} // namespace
