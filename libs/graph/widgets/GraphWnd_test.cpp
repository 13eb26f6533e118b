#include "graph/widgets/GraphWnd.h"

#include "graph/widgets/GraphLineWnd.h"
#include "graph/widgets/GraphTesting.h"
#include "testing/widgets/GoldenImage.h"
#include "testing/widgets/PdfPrinting.h"
#include "testing/widgets/WidgetTest.h"
#include "mfcx/CommandIds.h"
#include "winx/widgets/Clipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QPainter>
#include <QPicture>
#include <QPrinter>
#include <QTemporaryDir>

#include <cmath>
#include <limits>

using namespace graph;
using namespace graph::testing;
using namespace Qt::StringLiterals;

namespace
{
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

using CMarkerGraph = CSyntheticGraph<CGraphWnd>;
using CLineGraph = CSyntheticGraph<CGraphLineWnd>;

class GraphWnd : public zvtest::WidgetTest
{
protected:
    // The window's picture after a paint.
    template <class Graph> QImage Shown(Graph& graph, QSize size = {480, 320})
    {
        graph.resize(size);
        graph.Rescale();
        return graph.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
};

// Three series with a zero crossing on both axes: a sine, a slower one and a ramp.
void FillThreeSeries(std::vector<std::vector<QPointF>>& series, int n)
{
    series = {Sine(n, 3, 12.4, 1), Sine(n, 1.5, 24, -0.5), {}};
    for (int i = 0; i < n; ++i)
        series[2].emplace_back(24.0 * i / std::max(1, n - 1) - 2, -2 + 5.0 * i / std::max(1, n - 1));
}
} // namespace

TEST_F(GraphWnd, RangesComeFromTheFiniteDataAndIncludeZero)
{
    struct CCase
    {
        const char* name;
        std::vector<std::vector<QPointF>> series;
        float xMin, xMax;      // GetDataRange of x
        float yMin, yMax;      // GetDataRange of y
        float xMinimum, xSpan; // after Rescale
        float yMinimum, ySpan;
    } cases[] = {
        {"data from 0.3 to 8.7", {{{0.3, 1}, {8.7, 2}}}, 0.3f, 8.7f, 1, 2, 0, 8.7f, 0, 2},
        {"all equal to 5", {{{5, 5}, {5, 5}}}, 4.5f, 5.5f, 4.5f, 5.5f, 0, 5.5f, 0, 5.5f},
        {"below zero", {{{-3, -8}, {-1, -2}}}, -3, -1, -8, -2, -3, 3, -8, 8},
        {"no series", {}, 0, 1, 0, 1, 0, 1, 0, 1},
        {"series without points", {{}, {}}, 0, 1, 0, 1, 0, 1, 0, 1},
        {"only values that are not finite", {{{kNaN, kInf}, {-kInf, kNaN}}}, 0, 1, 0, 1, 0, 1, 0, 1},
        // Each axis takes the finite values of its own.
        {"finite values per axis", {{{kNaN, 1}, {2, -kInf}, {3, 4}}}, 2, 3, 1, 4, 0, 3, 0, 4},
        {"all zero", {{{0, 0}}}, 0, 1, 0, 1, 0, 1, 0, 1},
        // Float overflow of a double value is no finite float.
        {"beyond float", {{{1e300, 1}, {2, 3}}}, 1.5f, 2.5f, 1, 3, 0, 2.5f, 0, 3},
    };
    for (const CCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CMarkerGraph graph;
        graph.series = c.series;
        float min = 0, max = 0;
        graph.GetDataRange(min, max, 0);
        EXPECT_FLOAT_EQ(min, c.xMin);
        EXPECT_FLOAT_EQ(max, c.xMax);
        graph.GetDataRange(min, max, 1);
        EXPECT_FLOAT_EQ(min, c.yMin);
        EXPECT_FLOAT_EQ(max, c.yMax);
        graph.Rescale();
        EXPECT_FLOAT_EQ(graph.GetMinimum(0), c.xMinimum);
        EXPECT_FLOAT_EQ(graph.GetRange(0), c.xSpan);
        EXPECT_FLOAT_EQ(graph.GetMinimum(1), c.yMinimum);
        EXPECT_FLOAT_EQ(graph.GetRange(1), c.ySpan);
    }
}

TEST_F(GraphWnd, MarkersSixTickSidesGridAndCaptionsMatchTheGolden)
{
    CMarkerGraph graph;
    FillThreeSeries(graph.series, 60);
    graph.tickSides = 0x3F;
    graph.labelSides = 0x3F;
    graph.axisLines = 0x3F;
    graph.grid = true;
    graph.topCaption = u"Heights at Zelvane"_s;
    graph.bottomCaption = u"Hours"_s;
    EXPECT_TRUE(zvtest::MatchesGolden(Shown(graph), u"libs/graph/widgets/golden/MarkersSixSides.png"_s));
    for (int side = 0; side < SideCount; ++side)
        EXPECT_FALSE(graph.GetTickList(side).IsEmpty()) << side;
}

TEST_F(GraphWnd, LinesOfThreeSeriesMatchTheGolden)
{
    CLineGraph graph;
    FillThreeSeries(graph.series, 400);
    graph.grid = true;
    graph.topAlign = TA_LEFT;
    graph.topCaption = u"Three series"_s;
    EXPECT_TRUE(zvtest::MatchesGolden(Shown(graph), u"libs/graph/widgets/golden/LinesThreeSeries.png"_s));
}

TEST_F(GraphWnd, NaNConstantEmptyAndOnePointSeriesDrawInsideThePlot)
{
    CLineGraph graph;
    graph.series = {
        {{0, kNaN}, {1, 2}, {2, kNaN}, {3, 3}, {kInf, 1}, {5, 2}}, {{0, 1.5}, {5, 1.5}}, {}, {{2.5, 0.5}}};
    graph.setAttribute(Qt::WA_DontShowOnScreen);
    const QImage shown = Shown(graph);
    EXPECT_TRUE(zvtest::MatchesGolden(shown, u"libs/graph/widgets/golden/LinesDegenerate.png"_s));

    // A point that is not finite keeps the previous position; one that never had one takes its
    // neighbour's, so no line runs to the window's corner.
    const auto& points = graph.GetSeriesPoints();
    ASSERT_EQ(points.size(), 4u);
    EXPECT_EQ(points[0][0], points[0][1]);
    EXPECT_EQ(points[0][2], points[0][1]);
    EXPECT_EQ(points[0][4], points[0][3]);
    EXPECT_TRUE(points[2].empty());
    const QRect plot = graph.GetPlotRect().ToQRect();
    for (const auto& series : points)
        for (const QPointF& p : series)
            EXPECT_TRUE(QRectF(plot).adjusted(-0.5, -0.5, 0.5, 0.5).contains(p)) << p.x() << "," << p.y();

    // Nothing of the series' colours outside the plot.
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
        {
            if (plot.adjusted(-2, -2, 2, 2).contains(x, y))
                continue;
            const QColor c = shown.pixelColor(x, y);
            ASSERT_FALSE(c.saturation() > 128) << x << "," << y;
        }
}

TEST_F(GraphWnd, LaterDataKeepsTheLastPositionOfAPointThatBecomesNaN)
{
    CLineGraph graph;
    graph.series = {{{0, 1}, {1, 2}, {2, 3}}};
    Shown(graph);
    const QPointF before = graph.GetSeriesPoints()[0][1];
    graph.series[0][1] = QPointF(1, kNaN);
    graph.Refresh();
    Shown(graph);
    EXPECT_EQ(graph.GetSeriesPoints()[0][1], before);
}

TEST_F(GraphWnd, ANarrowWindowGetsNoXTickMarksAndTheMappingRoundTrips)
{
    CMarkerGraph graph;
    graph.series = {Sine(20, 2, 10, 0)};
    Shown(graph, {40, 200});
    EXPECT_TRUE(graph.GetTickList(SideBottom).IsEmpty());
    EXPECT_FALSE(graph.GetTickList(SideLeft).IsEmpty());

    Shown(graph, {400, 200});
    for (float v : {0.0f, 3.5f, 24.0f})
    {
        const float pixel = graph.ValueToPixel(v, 0);
        EXPECT_NEAR(graph.PixelToValue(CGraphWnd::Round(pixel), 0), v, graph.GetRange(0) / 200);
    }
    for (float v : {-2.0f, 0.0f, 1.5f})
        EXPECT_NEAR(graph.PixelToValue(CGraphWnd::Round(graph.ValueToPixel(v, 1)), 1), v,
                    graph.GetRange(1) / 100);
    EXPECT_EQ(graph.PixelToValue(17, 2), 17.0f);
}

TEST_F(GraphWnd, ResizingMarksTheGraphStale)
{
    CMarkerGraph graph;
    graph.series = {Sine(20, 2, 10, 0)};
    Shown(graph);
    EXPECT_TRUE(graph.IsValid());
    graph.show();
    graph.resize(300, 200);
    EXPECT_FALSE(graph.IsValid());
}

TEST_F(GraphWnd, TheClipboardGetsTheWindowsPicture)
{
    CLineGraph graph;
    FillThreeSeries(graph.series, 100);
    const QImage shown = Shown(graph);
    graph.OnCmdMsg(mfcx::ID_EDIT_COPY, mfcx::ECmdCode::command, nullptr);
    const QImage copied = QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(copied.size(), shown.size());
    EXPECT_EQ(zvtest::CompareImages(shown, copied, 0).differing, 0);
}

TEST_F(GraphWnd, DrawInRectOnAPrinterPageMatchesTheScreenPictureScaled)
{
    if (!zvtest::HasPoppler())
        GTEST_SKIP() << "pdftoppm (poppler-utils) is needed to rasterise the page";
    // Lines: markers and the dotted grid differ on paper by design.
    CLineGraph graph;
    FillThreeSeries(graph.series, 200);
    graph.bottomCaption = u"Hours"_s;
    const QImage shown = Shown(graph);

    // 480 x 320 pixels of a 96 dpi screen are 5 x 3.33 inches: the same rectangle on a 1200 dpi page,
    // rasterised at 96 dpi, is the size of the screen picture.
    QTemporaryDir temp;
    const QString file = temp.filePath(u"graph.pdf"_s);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    printer.setFullPage(true);
    const int dpi = printer.resolution();
    const QRect rect(dpi, dpi, 480 * dpi / 96, 320 * dpi / 96);
    {
        QPainter painter(&printer);
        painter.translate(rect.topLeft());
        graph.DrawInRect(painter, QRect(QPoint(0, 0), rect.size()), 1);
    }
    EXPECT_FALSE(graph.IsValid());
    const QImage page = zvtest::PdfPageImage(file, 1, 96);
    ASSERT_FALSE(page.isNull());
    const QImage printed = page.copy(96, 96, 480, 320).convertToFormat(QImage::Format_RGB32);
    // The layout rounds font figures of another resolution, and lines of one screen pixel are a printer
    // line's 1.04: the two land a pixel or two apart, so they are compared at a quarter of the size.
    auto shrink = [](const QImage& in)
    { return in.scaled(in.size() / 4, Qt::IgnoreAspectRatio, Qt::SmoothTransformation); };
    const QSize small = shown.size() / 4;
    EXPECT_LT(zvtest::CompareImages(shrink(shown), shrink(printed), 64).differing,
              small.width() * small.height() / 40);
    // The compare sees the graph: a blank page differs.
    QImage blank(shown.size(), QImage::Format_RGB32);
    blank.fill(Qt::white);
    EXPECT_GT(zvtest::CompareImages(shrink(blank), shrink(printed), 64).differing,
              small.width() * small.height() / 25);
}

TEST_F(GraphWnd, DenseXLabelsThatWouldOverlapTheirNeighbourAreLeftOut)
{
    // One character per mark allows a mark every few pixels; most labels must give way.
    struct CDense : CMarkerGraph
    {
        int GetXLabelChars() override { return 1; }
    } graph;
    graph.series = {{{0, 0}, {123456, 1}}};
    graph.tickSides = 0x0C;
    graph.labelSides = 0x0C;
    const QImage shown = Shown(graph, {360, 160});
    EXPECT_GT(graph.GetTickList(SideBottom).GetCount(), 10);
    EXPECT_TRUE(zvtest::MatchesGolden(shown, u"libs/graph/widgets/golden/DenseLabels.png"_s));
}

TEST_F(GraphWnd, PrintedMarkersTakeOneShapePerSeries)
{
    struct CBigMarkers : CMarkerGraph
    {
        QSize GetMarkerSize(bool printing) override { return printing ? QSize(12, 12) : QSize(2, 2); }
    } graph;
    for (int s = 0; s < 6; ++s)
        graph.series.push_back({{1, s + 1.0}, {3, s + 1.0}, {5, s + 1.0}});
    graph.resize(240, 240);
    graph.Rescale();
    // A picture counts as a printer, as a print preview's does.
    QPicture picture;
    {
        QPainter painter(&picture);
        graph.DrawInRect(painter, QRect(0, 0, 240, 240), 1);
    }
    QImage page(240, 240, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter(&page).drawPicture(0, 0, picture);
    EXPECT_TRUE(zvtest::MatchesGolden(page, u"libs/graph/widgets/golden/PrintedMarkerShapes.png"_s));
}

TEST_F(GraphWnd, CopyingBeforeTheFirstPaintCopiesThePictureAsItIs)
{
    CLineGraph graph;
    FillThreeSeries(graph.series, 100);
    graph.resize(200, 120);
    graph.show();
    // Rescale makes the picture but draws nothing in it: the copy is not drawn either.
    graph.Rescale();
    ASSERT_FALSE(graph.IsValid());
    const QImage before = graph.GetPicture().convertToFormat(QImage::Format_RGB32);
    graph.OnEditCopy();
    const QImage copied = QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(copied.size(), QSize(200, 120));
    EXPECT_EQ(zvtest::CompareImages(before, copied, 0).differing, 0);
    EXPECT_FALSE(graph.IsValid());
}
