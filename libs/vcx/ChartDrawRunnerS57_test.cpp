// The real entry points: a layer that draws a chart cell through the drawing list, run by the draw
// thread, gives exactly the pixels of the same pass rendered straight into an image of the buffer's form.

#include "vcx/ChartDrawRunner.h"
#include "vcx/ChartTesting.h"

#include "s57/draw/DrawTesting.h"
#include "s57/draw/GuiTesting.h"

#include <gtest/gtest.h>

using namespace vcxtest;

namespace
{
// Keeps nothing between passes, so the draw thread and the test can both run it and get the same
// picture. The cell is held by reference and must outlive the layer.
class CCellLayer : public vc::CDrawingLayer
{
public:
    // m_libraries is built from the member m_library, as the parameter has been moved from by
    // then. This relies on m_library being declared above m_libraries.
    CCellLayer(const s57::CCell& cell, std::shared_ptr<s57::CPresentationLibrary> library)
        : m_cell(cell), m_library(std::move(library)), m_libraries(m_library)
    {
    }
    bool SetDrawParameters(const vc::SDrawParameters&) override { return false; }
    void Invalidate() override {}
    void Prepare(const void*, int) override {}
    // The rectangles and the flag are ignored; the projection alone places the drawing. That lets
    // the test call Render with nothing but a painter and a projection.
    void Draw(QPainter& painter, const geo::RECT&, const geo::RECT&, geo::CGeoPix& projection, bool) override
    {
        Render(painter, projection);
    }
    void OnBufferTaken(bool) override {}
    bool NeedsPrepare() const override { return false; }
    bool CanDrawOnWorkerThread() const override { return true; }
    QString GetName() const override { return QStringLiteral("S57"); }

    // One pass of the cell, rendered on a drawing context over the painter.
    void Render(QPainter& painter, const geo::CGeoPix& projection) const
    {
        // A local list starts each pass empty and keeps this method const. It gets its libraries
        // before the pass fills it, and is rendered last.
        s57::CDrawingList list;
        list.SetPresentationLibraries(&m_libraries);
        s57test::DrawPass(list, m_cell, projection, m_settings);
        s57::CDrawContext dc(painter,
                             s57::CDrawContext::MakePalette(m_library->GetPaletteDB().GetPalette(1)));
        list.Render(dc);
    }

private:
    const s57::CCell& m_cell;
    std::shared_ptr<s57::CPresentationLibrary> m_library;
    s57::CPresentationLibraries m_libraries;
    s57::SChartDrawSettings m_settings = s57test::AllGroups();
};

using ChartDrawRunnerCell = s57test::CGuiTest;

TEST_F(ChartDrawRunnerCell, TheThreadsPassEqualsTheSamePassRenderedStraight)
{
    s57::CCell cell;
    s57test::LoadBytes(cell, s57test::DrawCellBytes());
    // An empty cell would make both pictures equal for the wrong reason.
    ASSERT_FALSE(cell.GetDiscreteFeatures().empty());
    for (const int kind : {0, 2})
    {
        SCOPED_TRACE(kind);
        CCellLayer layer(cell, s57test::Library(kind));
        std::vector<vc::CDrawingLayer*> layers{&layer};
        const auto view = s57test::MakeView(640, 360);
        CFakeTarget target;
        vcx::CChartDrawRunner runner(&target, vcx::kChartDrawMessage, &layers);
        // Four bytes for each of the 640 x 360 pixels make 921600; the block is one byte larger.
        auto buffer = std::make_shared<vcx::SChartDrawBuffer>(640 * 360 * 4 + 1);
        runner.Start(buffer, *view, {0, 0, 640, 360}, {0, 0}, 96);
        ASSERT_TRUE(target.WaitForPosts(1));
        // Read before TakeResult, which clears the failure.
        ASSERT_FALSE(runner.GetFailure());
        ASSERT_EQ(runner.TakeResult(), buffer);

        // The image has to start black like the buffer, since pixels the cell leaves unpainted are
        // compared too. A new QImage has undefined content until it is filled.
        QImage straight(640, 360, QImage::Format_RGB32);
        straight.fill(Qt::black);
        {
            // The block ends the painter before the image is read.
            QPainter painter(&straight);
            layer.Render(painter, *view);
        }
        const QImage& drawn = buffer->bitmap.GetImage();
        ASSERT_EQ(drawn.format(), straight.format());
        EXPECT_EQ(drawn, straight);
        // The cell drew something: not all black.
        int coloured = 0;
        // Samples every fourth pixel both ways, 160 x 90 = 14400 points, and masks the alpha byte,
        // which would make black count as coloured.
        for (int y = 0; y < 360; y += 4)
            for (int x = 0; x < 640; x += 4)
                coloured += (drawn.pixel(x, y) & 0xFFFFFF) != 0;
        EXPECT_GT(coloured, 1000);
    }
}
} // namespace

#include "s57/draw/ChartDrawTesting.h"
#include "s57/draw/DrawingLayer.h"

namespace
{
// The station chart view's own chart layer: drawn only on the user-interface thread.
class CS57Layer : public s57::CDrawingLayer
{
public:
    using s57::CDrawingLayer::CDrawingLayer;
    bool CanDrawOnWorkerThread() const override { return false; }
};

TEST_F(ChartDrawRunnerCell, ChartLayersArePreparedHereAndDrawnWhereTheyAllow)
{
    s57::CCell cell;
    s57test::LoadBytes(cell, s57test::DrawCellBytes());
    // Each call makes a separate chart, so the counters of the thread's chart and the view's chart
    // cannot mix. Both refer to the same cell.
    const auto makeChart = [&] {
        auto chart = std::make_shared<s57test::CMemoryChartDraw>();
        chart->usages = {{s57::SUsage(5, 1),
                          {s57test::MemoryCell(cell, QStringLiteral("GB5A"), s57::SUsage(5, 1), 20000)}}};
        chart->SetPresentationLibraries(s57test::Library(0));
        chart->SetSettings(s57test::AllGroups());
        return chart;
    };
    auto threadChart = makeChart();
    auto viewChart = makeChart();
    s57::CDrawingLayer_Background background(std::make_shared<const s57::CPresentationLibraries>(s57test::Library(0)), 54);
    s57::CDrawingLayer onThread(threadChart);
    CS57Layer onView(viewChart);
    // The order matters: the thread stops at the first layer that refuses it, so onView has to
    // come after onThread.
    std::vector<vc::CDrawingLayer*> layers{&background, &onThread, &onView};
    // Shows that the layers start unprepared; without this the check after Start would prove
    // nothing.
    for (vc::CDrawingLayer* layer : layers)
        EXPECT_TRUE(layer->NeedsPrepare()) << layer->GetName().toStdString();

    const auto view = s57test::MakeView(640, 360);
    CFakeTarget target;
    vcx::CChartDrawRunner runner(&target, vcx::kChartDrawMessage, &layers);
    auto buffer = std::make_shared<vcx::SChartDrawBuffer>(640 * 360 * 4 + 1);
    runner.Start(buffer, *view, {0, 0, 640, 360}, {0, 0}, 96);
    // Start prepared every layer here.
    for (vc::CDrawingLayer* layer : layers)
        EXPECT_FALSE(layer->NeedsPrepare()) << layer->GetName().toStdString();
    ASSERT_TRUE(target.WaitForPosts(1));
    ASSERT_FALSE(runner.GetFailure());
    // Checked before TakeResult, so this draw can only belong to the thread's part of the pass.
    EXPECT_EQ(threadChart->iterators, 1);
    EXPECT_NE(threadChart->target.GetThreadId(), std::this_thread::get_id());
    // The view's chart waits for the buffer to be taken, and is then drawn here.
    EXPECT_EQ(viewChart->iterators, 0);
    ASSERT_EQ(runner.TakeResult(), buffer);
    // Layers kept for the user-interface thread are drawn only into a full buffer; a
    // half-resolution one would leave the view's chart at 0.
    ASSERT_TRUE(buffer->full);
    EXPECT_EQ(viewChart->iterators, 1);
    EXPECT_EQ(viewChart->target.GetThreadId(), std::this_thread::get_id());
}
} // namespace
