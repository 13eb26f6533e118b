/*
 * Tests how a drawing list is filled with a cell's objects and rendered. A fixture loads a small
 * cell and a drawing pass sorts its features into buckets by priority; other tests put hand-made
 * lines and fills into a list or bucket directly. The result is then rendered through a draw
 * context, which supplies palette and opacity, onto a recorder that logs the calls or onto an
 * image. Checks compare logged calls, bucket contents or pixels, and several render the same
 * objects along two paths that have to agree to the pixel. One test stands apart and checks the
 * order in which a linked chain is walked with steps ahead.
 */
#include "s57/draw/ChainAhead.h"
#include "s57/draw/DrawTesting.h"
#include "testing/drawrec/DrawRecorder.h"
#include "testing/drawrec/DrawingGolden.h"


#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

namespace
{
using s57::CDrawingList;
using namespace s57test;
using zvtest::SDrawCall;

// Colour tokens, used as indexes into the table that MakePalette returns.
enum : int
{
    eNODTA = 21,
    eCHGRD = 26,
    eCHMGD = 31,
    eESYLD = 96,
    eCSTLN = 46,
    eDEPCN = 50,
    eDEPVS = 54
};
// An object class, compared with GetObjectClass, not a colour token like the values above.
constexpr int eLAKARE = 69;

// Keeps what a filled list refers to, the cell, the settings and the libraries, alive for the
// length of a test. A list is handed the libraries as a raw pointer, so the fixture owns them.
class DrawingListRender : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LoadBytes(cell, DrawCellBytes());
        // The expected call sequences below depend on this exact cell. A fatal failure here keeps
        // the test body from running.
        ASSERT_EQ(cell.GetDiscreteFeatures().size(), 6u);
    }
    // Fills the list with the cell as seen in the view. Each call replaces the libraries, which
    // destroys the ones given to an earlier list, so a test that calls it again does so with a new
    // list, after it has finished with the old one.
    void Pass(CDrawingList& list, int kind, const geo::CGeoPix& view)
    {
        libraries = std::make_unique<s57::CPresentationLibraries>(Library(kind));
        list.SetPresentationLibraries(libraries.get());
        DrawPass(list, cell, view, settings);
    }
    // Looks the token up in a freshly built table. QColor::fromRgb ignores the alpha of the
    // table's entry, so the result is opaque and compares equal only to a colour drawn without
    // transparency.
    QColor Colour(int kind, int palette, int token) const
    {
        const auto table = s57::CDrawContext::MakePalette(Library(kind)->GetPaletteDB().GetPalette(palette));
        return QColor::fromRgb(table[static_cast<std::size_t>(token)]);
    }

    s57::CCell cell;
    s57::SChartDrawSettings settings = AllGroups();
    std::unique_ptr<s57::CPresentationLibraries> libraries;
};

// Compares the recorded calls one by one with a hand-written sequence. Buckets are stored highest
// priority first, so the render runs through them from the last to the first for low priorities to
// end up underneath.
TEST_F(DrawingListRender, PaintsBucketsLowestPriorityFirstWithFlatFillsAndFlatCappedPens)
{
    const auto view = MakeView(640, 360);
    CDrawingList list;
    Pass(list, 0, *view);
    zvtest::CDrawRecorder recorder(640, 360);
    QPainter painter(&recorder);
    s57::CDrawContext dc(painter, s57::CDrawContext::MakePalette(Library(0)->GetPaletteDB().GetPalette(1)));
    list.Render(dc);
    painter.end();

    struct SExpected
    {
        SDrawCall::EKind kind;
        int token;
        qreal width; // 0 for a fill
        QVector<qreal> dashes;
    };
    // Thin comes to about 1.181 pixels and thick to about 2.362. The factor is a float, so the
    // widths are compared with a tolerance of 1e-5 instead of exactly.
    const qreal thin = 100 * 0.011810938f;
    const qreal thick = 2 * thin;
    // The depth area of 5-10 m is shaded by its procedure and the contour drawn thin; the contour's
    // label symbol comes last, at 8.
    const std::vector<SExpected> expected{
        {SDrawCall::ePolygon, eNODTA, 0, {}},          {SDrawCall::ePolygon, eDEPVS, 0, {}},
        {SDrawCall::ePolyline, eCHGRD, thick, {}},     {SDrawCall::ePolyline, eCHGRD, thick, {}},
        {SDrawCall::ePolyline, eCHGRD, thick, {}},     {SDrawCall::ePolygon, eDEPVS, 0, {}},
        {SDrawCall::ePolyline, eCHGRD, thin, {}},      {SDrawCall::ePolyline, eCHMGD, thin, {10, 5}},
        {SDrawCall::ePolyline, eCHMGD, thin, {10, 5}}, {SDrawCall::ePolyline, eCHMGD, thin, {10, 5}},
        {SDrawCall::ePolyline, eDEPCN, thin, {}},      {SDrawCall::ePolyline, eCSTLN, thin, {10, 5}},
    };
    // The contour's label adds two calls without a clip at the end. They are counted but not
    // compared.
    constexpr std::size_t kLabelCalls = 2;
    // The pattern symbols, clipped to their areas, follow each area's fill.
    std::vector<SDrawCall> calls;
    std::size_t patternCalls = 0;
    for (const SDrawCall& call : recorder.Calls())
    {
        // The clip alone tells pattern calls from the rest. A plain fill or line drawn under a
        // clip would be dropped from the sequence here and then fail the size check below.
        if (call.clipped)
            ++patternCalls;
        else
            calls.push_back(call);
    }
    EXPECT_GT(patternCalls, 0u);
    // Twelve expected calls and two for the label make 14. The check is fatal because the loop
    // below indexes calls by the expected position.
    ASSERT_EQ(calls.size(), expected.size() + kLabelCalls);
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        const SDrawCall& call = calls[i];
        const SExpected& e = expected[i];
        EXPECT_EQ(call.kind, e.kind) << i;
        EXPECT_FALSE(call.antialiased) << i;
        if (e.kind == SDrawCall::ePolygon)
        {
            EXPECT_EQ(call.brushColour, Colour(0, 1, e.token)) << i;
            EXPECT_EQ(call.penStyle, Qt::NoPen) << i;
            // With the odd-even rule a ring inside another ring stays unpainted, whichever way the
            // two run.
            EXPECT_EQ(call.fillRule, Qt::OddEvenFill) << i;
        }
        else
        {
            EXPECT_EQ(call.penColour, Colour(0, 1, e.token)) << i;
            EXPECT_NEAR(call.penWidth, e.width, 1e-5) << i;
            EXPECT_EQ(call.dashes, e.dashes) << i;
            EXPECT_EQ(call.cap, Qt::FlatCap) << i;
            EXPECT_EQ(call.join, Qt::MiterJoin) << i;
        }
    }
}

// Samples one pixel inside the land area. The position is computed from the view, so it follows
// the land if the view's scale or size changes.
TEST_F(DrawingListRender, LandTakesItsPaletteColourAndOpacityScalesAlpha)
{
    const auto view = MakeView(1920, 1080);
    CDrawingList list;
    Pass(list, 2, *view);
    geo::SPixelF land;
    view->GeoToPixel(land, {499960000, -160000});
    const int x = static_cast<int>(land.x);
    const int y = static_cast<int>(land.y);
    // The list is filled once and rendered three times. Only the palette given to the context
    // differs, so the objects have to hold colour tokens that are resolved during the render.
    for (const int palette : {s57::CPaletteDB::eDay, s57::CPaletteDB::eDusk, s57::CPaletteDB::eNight})
    {
        const QImage image = RenderImage(list, *Library(2), palette, 1920, 1080);
        EXPECT_EQ(image.pixelColor(x, y), Colour(2, palette, eESYLD)) << palette;
    }
    // On a transparent image the alpha of a painted pixel is the alpha it was painted with. An
    // opacity of 128 on an opaque colour therefore leaves 128, or 127 after rounding.
    QImage faint(1920, 1080, QImage::Format_ARGB32);
    faint.fill(Qt::transparent);
    QPainter painter(&faint);
    s57::CDrawContext dc(painter, s57::CDrawContext::MakePalette(Library(2)->GetPaletteDB().GetPalette(1)), 128);
    list.Render(dc);
    painter.end();
    const QColor c = faint.pixelColor(x, y);
    EXPECT_GE(c.alpha(), 127);
    EXPECT_LE(c.alpha(), 128);
}

// Rendering changes the list: an edge wanted against its stored direction has its points reversed
// in place, and storedDirection records that. Without that record a second render of the same list
// would turn the points back.
TEST_F(DrawingListRender, EdgesUsedBackwardsAreReversedOnce)
{
    const auto view = MakeView(640, 360);
    CDrawingList list;
    // The land library: the shallow area's fallback outline wins the middle edge, which it runs
    // northwards against the edge's own direction.
    Pass(list, 2, *view);
    // Keeps a copy of the points beside each edge, taken before the first render, as the render
    // overwrites the edge's own.
    std::vector<std::pair<CDrawingList::CEdgeLineObject*, std::vector<geo::SPixelF>>> backwards;
    for (int b = 0; b < list.GetBucketCount(); ++b)
        for (auto* e = list.GetBucket(b).lists.edgeLines.head; e; e = e->next)
            if (e->wantedDirection == 0)
                backwards.emplace_back(e, e->polylines.points);
    ASSERT_EQ(backwards.size(), 1u);
    QImage image(640, 360, QImage::Format_ARGB32);
    for (int pass = 0; pass < 2; ++pass)
    {
        QPainter painter(&image);
        s57::CDrawContext dc(painter, s57::CDrawContext::MakePalette(Library(2)->GetPaletteDB().GetPalette(1)));
        list.Render(dc);
        // The structured binding copies the pair, so the reversal works on the untouched points in
        // both passes. Pass 0 shows that the edge was turned, pass 1 that it was not turned again.
        auto [line, before] = backwards.front();
        std::reverse(before.begin(), before.end());
        EXPECT_EQ(line->polylines.points, before) << pass;
        EXPECT_EQ(line->storedDirection, 0);
    }
}

// Moves the view's centre far from the cell before the pass. Buckets are opened for priorities
// that received objects, so a cell with nothing to draw leaves the count at zero.
TEST_F(DrawingListRender, CellOutsideTheViewAddsNoBucket)
{
    auto view = MakeView(640, 360);
    view->SetCentre(Geo(10, 100), geo::NoAnchor);
    CDrawingList list;
    Pass(list, 0, *view);
    EXPECT_EQ(list.GetBucketCount(), 0);
}

// Objects are first put into Current(), then CommitFeature files them under a priority, and
// EndCell turns the priorities in use into buckets. Cells follow each other in the order they end.
// Within a cell the highest priority comes first, even though 2 is staged before 6 here.
TEST(DrawingListBuckets, CellsFillBucketsHighestPriorityFirstAndTheLastBucketTakesTheRest)
{
    static s57::CFeature_NoGeo feature;
    CDrawingList list;
    const auto stage = [&](int priority) {
        CDrawingList::CLineObject* line = list.NewLineObject();
        line->polylines.Clear();
        line->polylines.AddSegment({0, 0}, {1, 1});
        list.Current().lines.PushBack(line);
        list.CommitFeature(&feature, priority);
    };
    for (std::uint16_t cell = 1; cell <= 2; ++cell)
    {
        stage(2);
        stage(6);
        list.EndCell(cell, 0);
    }
    std::vector<std::pair<int, int>> order;
    for (int b = 0; b < list.GetBucketCount(); ++b)
        order.emplace_back(list.GetBucket(b).usage, list.GetBucket(b).priority);
    EXPECT_EQ(order, (std::vector<std::pair<int, int>>{{1, 6}, {1, 2}, {2, 6}, {2, 2}}));

    // These 14 cells ask for 140 buckets on top of the 4 in use, 144 in all, which is 4 more than
    // the list holds.
    for (std::uint16_t cell = 3; cell <= 16; ++cell)
    {
        for (int p = 0; p < 10; ++p)
            stage(p);
        list.EndCell(cell, static_cast<std::uint8_t>(cell));
    }
    EXPECT_EQ(list.GetBucketCount(), CDrawingList::kBucketCount);
    const CDrawingList::SBucket& last = list.GetBucket(CDrawingList::kBucketCount - 1);
    // Priorities that find no free bucket are added to the last one and overwrite its priority. It
    // was opened for 4 and ends at 0, so this field does not describe all the lines in it.
    EXPECT_EQ(last.priority, 0);
    EXPECT_EQ(last.usage, 16);
    // 4 + 13 cells of 10 fill 134 buckets; the last cell's priorities 9-4 fill the other 6, and 3-0 join
    // priority 4 in the last.
    EXPECT_EQ(last.lists.lines.Count(), 1u + 4u);
    // An empty cell still overwrites the last bucket's usage.
    list.EndCell(17, 0);
    EXPECT_EQ(list.GetBucket(CDrawingList::kBucketCount - 1).usage, 17);
    EXPECT_EQ(list.GetBucketCount(), CDrawingList::kBucketCount);
}

// Stands in for the coverage state: overlays that wait, and a log of what the end of a cell and the
// render ask of it.
class CCoverageStandIn : public CDrawingList
{
public:
    std::vector<const s57::CFeature*> GetWaitingOverlayFeatures() const override { return overlays; }
    // Logs how many fills wait in Current() at the moment of the call. A count of 0 when the
    // replay is switched off, together with a fill found later in a bucket, shows that the overlay
    // was committed before the replay ended.
    void SetOverlayReplay(bool replaying, std::uint8_t band) override
    {
        log.push_back(QStringLiteral("replay %1 band %2 fills %3").arg(replaying).arg(band).arg(Current().areaFills.Count()));
    }
    void FlushCoverageCell() override { log.push_back(QStringLiteral("flush")); }
    bool TestCoverage(bool test, bool drewSomething, std::uint16_t usage, const geo::RECT& view) override
    {
        // The usage is written in hexadecimal without a prefix, so 0x0105 appears in the log as
        // 105.
        log.push_back(QStringLiteral("test %1 drew %2 usage %3 view %4").arg(test).arg(drewSomething).arg(usage, 0, 16).arg(view.right));
        return covered;
    }
    // The pattern is drawn as a rectangle and the coverage fills as an ellipse, so that a recorder
    // can tell both from the polylines of the buckets.
    void DrawOverscalePattern(s57::CDrawContext& dc) override { dc.Painter().drawRect(0, 0, 1, 1); }
    void RenderCoverageFills(s57::CDrawContext& dc) override { dc.Painter().drawEllipse(0, 0, 1, 1); }

    // Pointers to features owned elsewhere; the cell they come from has to outlive the list.
    std::vector<const s57::CFeature*> overlays;
    QStringList log;
    bool covered = false;
};

// Runs one cell from BeginCell to EndCell and compares the exact order of the coverage calls, the
// fills that reach the buckets and the answer that EndCell passes on from TestCoverage.
TEST_F(DrawingListRender, EndCellReplaysWaitingOverlaysOfItsBandAndAnswersTheCoverageTest)
{
    const auto view = MakeView(640, 360);
    libraries = std::make_unique<s57::CPresentationLibraries>(Library(0));
    const s57::CFeature* lake = nullptr;
    for (const s57::CFeature* f : cell.GetDiscreteFeatures())
        if (f->GetObjectClass() == eLAKARE)
            lake = f;
    ASSERT_NE(lake, nullptr);
    // Both cases begin with this same entry and differ in the usage given to EndCell, so it is
    // that argument that decides on the replay. Its low byte is the band and its high byte the
    // product: 0x0105 and 0x0205 share band 5 but not the product.
    const s57::SCellDirectoryEntry entry{0x0105, 50000};
    struct SCase
    {
        std::uint16_t usage;
        bool covered;
        QStringList log;
        std::size_t fills;
    } cases[] = {
        // The start of the cell flushes the one before. Band 5 of the first product: the lake is drawn
        // into this cell's buckets, then the test runs.
        {0x0105, true, {"flush", "replay 1 band 5 fills 0", "replay 0 band 5 fills 0", "flush", "test 1 drew 1 usage 105 view 640"}, 1},
        // Another product: nothing is replayed and the cell drew nothing.
        {0x0205, false, {"flush", "flush", "test 1 drew 0 usage 205 view 640"}, 0},
    };
    for (const SCase& c : cases)
    {
        CCoverageStandIn list;
        list.SetPresentationLibraries(libraries.get());
        list.overlays = {lake};
        list.covered = c.covered;
        // EndCell draws the replayed lake itself but receives neither the settings nor the pixel
        // conversion as arguments, so the pass and the libraries have to be set up before it.
        list.BeginPass(false, false, false, view.get(), &settings);
        list.BeginCell(&entry, false);
        EXPECT_EQ(list.EndCell(c.usage, 0, {0, 0, 640, 360}, true), c.covered) << c.usage;
        EXPECT_EQ(list.log, c.log) << c.usage;
        std::size_t fills = 0;
        for (int b = 0; b < list.GetBucketCount(); ++b)
            fills += list.GetBucket(b).lists.areaFills.Count();
        EXPECT_EQ(fills, c.fills) << c.usage;
    }
}

// The pattern goes right after the first stored bucket with a priority below 4, and rendering runs
// from the last bucket to the first. Priorities 7 and 5 in one cell and 3 in the next are stored
// as 7, 5, 3 and come out as 3, pattern, 5, 7. With 2 in the first cell and 6 in the second, the 2
// is stored first and painted last, so the pattern follows it. A list without buckets gets no
// pattern, but still the coverage fills.
TEST(DrawingListBuckets, OverscalePatternLiesOverLowPrioritiesAndCoverageFillsComeLast)
{
    static s57::CFeature_NoGeo feature;
    struct SCase
    {
        std::vector<std::vector<int>> cells; // priorities staged per cell
        QString order;                       // lines by priority, P the pattern, C the coverage fills
    } cases[] = {
        {{{6, 2}}, "2P6C"},
        {{{2}, {6}}, "62PC"}, // the first bucket is below 4: the pattern goes over everything
        {{{6}, {5}}, "P56C"}, // none below 4: under everything
        {{{7, 5}, {3}}, "3P57C"},
        {{}, "C"},
    };
    for (const SCase& c : cases)
    {
        CCoverageStandIn list;
        std::uint16_t usage = 1;
        for (const std::vector<int>& priorities : c.cells)
        {
            for (const int p : priorities)
            {
                CDrawingList::CLineObject* line = list.NewLineObject();
                line->polylines.Clear();
                // The x coordinate carries the priority, which is read back below from the first
                // point of the recorded polyline. Priorities of one digit keep the order string
                // unambiguous.
                line->polylines.AddSegment({static_cast<float>(p), 0}, {static_cast<float>(p), 9});
                line->SetStyle(0, 1, 2, 96);
                list.Current().lines.PushBack(line);
                list.CommitFeature(&feature, p);
            }
            list.EndCell(usage++, 0);
        }
        zvtest::CDrawRecorder recorder(64, 64);
        QPainter painter(&recorder);
        s57::CDrawContext dc(painter, s57::CDrawContext::MakePalette(Library(0)->GetPaletteDB().GetPalette(1)));
        list.Render(dc);
        painter.end();
        QString order;
        for (const SDrawCall& call : recorder.Calls())
            order += call.kind == SDrawCall::eRects     ? QStringLiteral("P")
                     : call.kind == SDrawCall::eEllipse ? QStringLiteral("C")
                                                        : QString::number(static_cast<int>(call.points.value(0).x()));
        EXPECT_EQ(order, c.order) << c.order.toStdString();
    }
}

// A bucket strokes its lines with one painter state and fills with one brush per run of a colour; drawn
// that way it must give the same image as each line and fill painted on its own from a fresh state,
// complex lines and patterns between them included.
TEST(DrawingListBuckets, PaintingARunEqualsPaintingEachObjectAlone)
{
    const auto library = Library(0);
    const auto palette = s57::CDrawContext::MakePalette(library->GetPaletteDB().GetPalette(1));
    std::vector<const s57::CSymbol*> styles;
    std::vector<const s57::CSymbol*> patterns;
    // Gathers the symbols that exist among the first 300 keys; absent keys give null and are
    // skipped.
    for (int k = 0; k < 300; ++k)
    {
        if (const s57::CSymbol* style = library->GetLineStyles().GetSymbol(k))
            styles.push_back(style);
        if (const s57::CSymbol* pattern = library->GetAreaPatterns().GetSymbol(k))
            patterns.push_back(pattern);
    }
    // An empty vector would make pick take a remainder by zero below, so both checks are fatal.
    ASSERT_FALSE(styles.empty());
    ASSERT_FALSE(patterns.empty());
    // The fixed seed makes a failure repeat with the same objects on the next run.
    std::mt19937 random(64);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    // Coordinates run from -30.0 to 229.9 on an image of 256 pixels, so some objects are cut by
    // the left and top edges. A rectangle up to 30 wide can also pass the right or bottom edge:
    // 229 + 30 is 259.
    const auto point = [&] { return geo::SPixelF{static_cast<float>(pick(2600) - 300) / 10.0f, static_cast<float>(pick(2600) - 300) / 10.0f}; };
    CDrawingList list;
    CDrawingList::SBucket bucket;
    for (int i = 0; i < 300; ++i)
    {
        // Runs of a few objects of one style, as a cell gives them, with the odd change between.
        const int colour = 2 + pick(3) * 20;
        CDrawingList::CLineObject* line = list.NewLineObject();
        line->polylines.Clear();
        // Gives one to four segments, since n is 2 to 5 and the loop stops one short of it.
        for (int k = 0, n = 2 + pick(4); k + 1 < n; ++k)
            line->polylines.AddSegment(point(), point());
        line->SetStyle(pick(3), static_cast<float>(1 + pick(3)), colour, 96);
        // About one line in ten is complex and breaks the run of plain strokes. The painter state
        // a complex line leaves behind must not leak into the plain line after it.
        if (pick(10) == 0)
        {
            line->complex = 1;
            line->style = styles[static_cast<std::size_t>(pick(static_cast<int>(styles.size())))];
        }
        // About one line in four gets a second stroke in another colour, so the pen has to change
        // within a line and be right again for the next.
        if (pick(4) == 0)
        {
            line->colour2 = colour + 1;
            line->width2 = 1;
        }
        bucket.lists.lines.PushBack(line);
        CDrawingList::CPixelArea* area = list.NewPixelArea();
        area->Clear();
        const geo::SPixelF c = point();
        const auto x = static_cast<std::int32_t>(c.x);
        const auto y = static_cast<std::int32_t>(c.y);
        area->polygons.AddRect({x, y, x + 1 + pick(30), y + 1 + pick(30)});
        CDrawingList::CAreaFillObject* fill = list.NewAreaFillObject();
        // Kind 1 fills with a pattern and kind 0 with the colour. The pattern pointer is set to
        // match, and is null for a colour fill.
        fill->kind = pick(10) == 0 ? 1 : 0;
        fill->pattern = fill->kind ? patterns[static_cast<std::size_t>(pick(static_cast<int>(patterns.size())))] : nullptr;
        fill->resolution = 96;
        fill->patternPhase = {0, 0};
        fill->patternCentre = {128, 128};
        fill->area = area;
        fill->colour = colour;
        fill->transparency = pick(4);
        bucket.lists.areaFills.PushBack(fill);
    }
    // Both renders start from the same white image and the same red brush, so a difference between
    // them can only come from how the objects are grouped.
    const auto paint = [&](auto draw) {
        QImage image(256, 256, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setBrush(Qt::red);
        s57::CDrawContext dc(painter, palette);
        draw(dc);
        painter.end();
        return image;
    };
    const QImage together = paint([&](s57::CDrawContext& dc) { list.RenderBucket(bucket, dc); });
    // Paints the fills before the lines, as a bucket does. In another order the overlaps would
    // differ even if each object were painted correctly.
    const QImage alone = paint([&](s57::CDrawContext& dc) {
        for (CDrawingList::CAreaFillObject* f = bucket.lists.areaFills.head; f; f = f->next)
        {
            // Works on a copy with its link cut, so that the chain holds a single object while the
            // original chain stays whole for the loop and for the cleanup below. The copy shares
            // the area of the original.
            CDrawingList::CAreaFillObject one = *f;
            one.next = nullptr;
            CDrawingList::SChain<CDrawingList::CAreaFillObject> single{&one, &one};
            list.RenderAreaFills(single, dc);
        }
        for (const CDrawingList::CLineObject* l = bucket.lists.lines.head; l; l = l->next)
            CDrawingList::RenderLine(*l, dc);
    });
    EXPECT_TRUE(together == alone);
    // The bucket is a local, outside the list's own buckets, so its objects have to be given back
    // by hand. The areas are handed over first, because the fills are what leads to them and
    // Release empties the chains. Reset then ends the pass.
    for (CDrawingList::CAreaFillObject* f = bucket.lists.areaFills.head; f; f = f->next)
        list.AddPassPixelArea(f->area);
    bucket.lists.Release();
    list.Reset();
}

// A colour fill paints with alpha 192, 128 and 64 for the transparencies 1 to 3 and opaque otherwise; a
// two-stroke line draws its narrower second stroke over the first.
TEST(DrawingListPaint, FillAlphaByTransparencyAndBothStrokesOfATwoStrokeLine)
{
    const auto palette = s57::CDrawContext::MakePalette(Library(0)->GetPaletteDB().GetPalette(1));
    const auto colour = [&](int token) { return QColor::fromRgb(palette[static_cast<std::size_t>(token)]); };
    CDrawingList list;
    struct SCase
    {
        int transparency;
        int alpha;
    } cases[] = {{0, 255}, {1, 192}, {2, 128}, {3, 64}, {4, 255}};
    for (const SCase& c : cases)
    {
        CDrawingList::CPixelArea area;
        area.polygons.AddRect({10, 10, 30, 30});
        CDrawingList::CAreaFillObject fill;
        fill.colour = eDEPVS;
        fill.transparency = c.transparency;
        fill.area = &area;
        // The chain is put together from stack objects with head, tail and count, and is not
        // released, as the list did not hand them out.
        const CDrawingList::SChain<CDrawingList::CAreaFillObject> single{&fill, &fill, 1};
        QImage image(40, 40, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        s57::CDrawContext dc(painter, palette);
        list.RenderAreaFills(single, dc);
        painter.end();
        // The image starts transparent, so the pixel's alpha is that of the fill itself. The point
        // lies in the middle of the rectangle, away from its edges, and the tolerance of 1 allows
        // for rounding.
        EXPECT_NEAR(image.pixelColor(20, 20).alpha(), c.alpha, 1) << c.transparency;
    }

    CDrawingList::CLineObject line;
    line.polylines.AddSegment({10, 20}, {90, 20});
    line.width1 = 8;
    line.colour1 = eNODTA;
    line.width2 = 2;
    line.colour2 = eDEPVS;
    QImage image(100, 40, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    s57::CDrawContext dc(painter, palette);
    CDrawingList::RenderLine(line, dc);
    painter.end();
    // The line runs along y = 20. The first stroke, 8 wide, covers 16 to 24 and the second, 2
    // wide, covers 19 to 21. Row 20 has its centre at 20.5 and shows the second colour, row 17 at
    // 17.5 shows the first, and row 10 lies outside both.
    EXPECT_EQ(image.pixelColor(50, 20), colour(eDEPVS));
    EXPECT_EQ(image.pixelColor(50, 17), colour(eNODTA));
    EXPECT_EQ(image.pixelColor(50, 10), QColor(Qt::white));
}

// Smooth solid lines, however they bend, double back, repeat points or leave the image, and in any image
// format and opacity, give the pixels of the painter's own stroke with the line's pen.
TEST(DrawingListPaint, SmoothSolidLinesGiveThePaintersStroke)
{
    const auto palette = s57::CDrawContext::MakePalette(Library(0)->GetPaletteDB().GetPalette(1));
    std::mt19937 random(90);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    // Coordinates run from -30.0 to 129.9 on an image of 100 pixels, so lines leave it on all four
    // sides.
    const auto point = [&] {
        const auto x = static_cast<float>(pick(1600) - 300) / 10.0f;
        return geo::SPixelF{x, static_cast<float>(pick(1600) - 300) / 10.0f};
    };
    struct SCase
    {
        std::vector<geo::SPixelF> points;
        float width;
    };
    std::vector<SCase> cases = {
        {{{10, 10}, {60, 10}}, 3.5f},                      // along a row: a box
        {{{10, 10}, {10, 60}, {10, 30}}, 2.2f},            // along a column, doubling back
        {{{10, 10}, {90, 12}, {10, 14}}, 1.181f},          // a spike beyond the miter limit
        {{{10, 80}, {50, 20}, {90, 80}, {90, 80}}, 1.75f}, // a repeated last point
        {{{-40, 50}, {50, 50.3f}, {140, 20}}, 4.0f},       // out of the image on both sides
        {{{20, 20}, {20.1f, 20.05f}, {80, 70}}, 1.5f},     // a step shorter than a pixel
        {{{30, 30}, {30, 30}}, 2.0f},                      // one point twice: nothing
    };
    // Adds 40 random lines of 2 to 9 points and widths from 1.0 to 4.9 to the seven fixed shapes.
    // Each of the 47 is tried in both formats and at both opacities.
    for (int i = 0; i < 40; ++i)
    {
        SCase c{{}, 1.0f + static_cast<float>(pick(40)) / 10.0f};
        for (int k = 0, n = 2 + pick(8); k < n; ++k)
            c.points.push_back(point());
        cases.push_back(c);
    }
    for (const QImage::Format format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_ARGB32})
        for (const int opacity : {255, 150})
            for (std::size_t i = 0; i < cases.size(); ++i)
            {
                CDrawingList::CLineObject line;
                line.polylines.points = cases[i].points;
                // Makes all the points one polyline. The count has to match the number of points,
                // since it is what divides them into lines.
                line.polylines.counts.push_back(static_cast<std::int32_t>(cases[i].points.size()));
                line.width1 = cases[i].width;
                line.colour1 = i % 2 ? eCSTLN : eDEPVS;
                const auto paint = [&](auto draw) {
                    QImage image(100, 100, format);
                    image.fill(QColor(200, 220, 240));
                    QPainter painter(&image);
                    painter.setRenderHint(QPainter::Antialiasing, true);
                    s57::CDrawContext dc(painter, palette, opacity);
                    draw(painter, dc);
                    painter.end();
                    return image;
                };
                const QImage ours =
                    paint([&](QPainter&, s57::CDrawContext& dc) { CDrawingList::RenderLine(line, dc); });
                // The reference stroke. Cap, join and miter limit are set explicitly because Qt's
                // defaults, square caps, bevel joins and a limit of 2, would give other pixels at
                // the ends and corners. The colour comes from the same context, so the opacity
                // applies to both images alike.
                const QImage painters = paint([&](QPainter& painter, s57::CDrawContext& dc) {
                    QPen pen(dc.GetQColor(255, s57::CDrawContext::PaletteColour(line.colour1)), line.width1);
                    pen.setCapStyle(Qt::FlatCap);
                    pen.setJoinStyle(Qt::MiterJoin);
                    pen.setMiterLimit(10);
                    painter.setPen(pen);
                    std::vector<QPointF> points;
                    for (const geo::SPixelF& p : cases[i].points)
                        points.emplace_back(p.x, p.y);
                    painter.drawPolyline(points.data(), static_cast<int>(points.size()));
                });
                EXPECT_TRUE(ours == painters) << "case " << i << " format " << format << " opacity "
                                              << opacity;
            }
}

// Chains shorter and longer than the lead's distance: every node is painted once and in order, and each
// node's far step comes before its near step, which comes before its paint.
TEST(ChainAhead, PaintsEveryNodeInOrderAfterItsStepsAhead)
{
    struct SNode
    {
        SNode* next = nullptr;
        int id = 0;
    };
    // Length 0 starts from a null head. The short chains end before a lead of 5 or 2 can run its
    // full distance, and the longer ones reach the steady state in the middle.
    for (int length = 0; length <= 12; ++length)
    {
        std::vector<SNode> nodes(static_cast<std::size_t>(length));
        for (int i = 0; i < length; ++i)
        {
            nodes[static_cast<std::size_t>(i)].id = i;
            // Links between elements stay valid because the vector got its full size beforehand
            // and does not grow.
            if (i + 1 < length)
                nodes[static_cast<std::size_t>(i)].next = &nodes[static_cast<std::size_t>(i) + 1];
        }
        using SCall = std::pair<char, int>;
        std::vector<SCall> calls;
        // Makes a callback that logs its kind and the node's id, so the three kinds of step end up
        // in one common sequence.
        const auto record = [&calls](char kind) {
            return [&calls, kind](const SNode* n) { calls.emplace_back(kind, n->id); };
        };
        SNode* head = nodes.empty() ? nullptr : nodes.data();
        s57::WalkChainAhead<5, 2>(head, record('f'), record('n'), record('p'));
        std::vector<int> painted;
        for (const SCall& call : calls)
            if (call.first == 'p')
                painted.push_back(call.second);
        std::vector<int> expected(static_cast<std::size_t>(length));
        std::iota(expected.begin(), expected.end(), 0);
        EXPECT_EQ(painted, expected) << length;
        for (int i = 0; i < length; ++i)
        {
            // Where the node's one call of the kind lies among the calls; -1 when it is missing or repeated.
            const auto at = [&](char kind) -> std::ptrdiff_t {
                const SCall call{kind, i};
                if (std::count(calls.begin(), calls.end(), call) != 1)
                    return -1;
                return std::find(calls.begin(), calls.end(), call) - calls.begin();
            };
            // Only the far step needs a check against -1. A near step that is missing or repeated
            // yields -1, which cannot be greater than a valid far position, and the same holds for
            // the paint after it. The order is tested, not how many nodes ahead a step runs.
            EXPECT_GE(at('f'), 0) << length << " " << i;
            EXPECT_LT(at('f'), at('n')) << length << " " << i;
            EXPECT_LT(at('n'), at('p')) << length << " " << i;
        }
    }
}

// Compares whole renders with stored images, one for each pair of library and palette; the name
// gives the file, as in golden/world-day.png. A change to drawing that alters pixels on purpose
// needs these images renewed. The check is not fatal, so one run reports all the cases that
// differ.
TEST_F(DrawingListRender, GoldenImages)
{
    const auto view = MakeView(640, 360);
    struct SCase
    {
        int kind;
        int palette;
        const char* name;
    } cases[] = {{0, s57::CPaletteDB::eDay, "world-day"},
                 {0, s57::CPaletteDB::eNight, "world-night"},
                 {2, s57::CPaletteDB::eDay, "land-day"},
                 {2, s57::CPaletteDB::eNight, "land-night"}};
    for (const SCase& c : cases)
    {
        CDrawingList list;
        Pass(list, c.kind, *view);
        const QImage image = RenderImage(list, *Library(c.kind), c.palette, 640, 360);
        EXPECT_TRUE(zvtest::MatchesDrawingGolden(image, QStringLiteral("libs/s57/draw/golden/%1.png").arg(QLatin1String(c.name))));
    }
}

// Fills and wide lines go straight into the image when the painter's state allows; a clip of the whole
// image sends everything through the painter without changing what it may touch, so both renders must
// agree to the pixel, on every image format and opacity the direct path takes on.
TEST_F(DrawingListRender, DirectPaintingGivesThePaintersPixels)
{
    const auto view = MakeView(640, 360);
    for (const int kind : {0, 2})
    {
        CDrawingList list;
        Pass(list, kind, *view);
        const auto palette = s57::CDrawContext::MakePalette(Library(kind)->GetPaletteDB().GetPalette(s57::CPaletteDB::eDay));
        // One list serves all 12 renders of a library: three formats, two opacities and two paths.
        // The first render may reverse edges in place, and the later ones then find them already
        // turned.
        for (const QImage::Format format : {QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32})
            for (const int opacity : {255, 160})
            {
                const auto render = [&](bool viaPainter) {
                    QImage image(640, 360, format);
                    // A new QImage has undefined contents, and pixels that nothing paints are
                    // compared too, so both images need the same start. The opaque background also
                    // gives the opacity of 160 something to blend with.
                    image.fill(QColor(200, 220, 240));
                    QPainter painter(&image);
                    if (viaPainter)
                        painter.setClipRect(image.rect());
                    s57::CDrawContext dc(painter, palette, opacity);
                    list.Render(dc);
                    painter.end();
                    return image;
                };
                EXPECT_TRUE(render(false) == render(true)) << kind << " " << format << " " << opacity;
            }
    }
}
} // namespace
