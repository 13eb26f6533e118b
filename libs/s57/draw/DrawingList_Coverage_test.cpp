// The coverage state of a pass: which cells cover the view (against an independent geometry library),
// the well-shown and overscale split, overlaps, the usage gate, cell keys, negligible regions and the
// overscale hatch.
#include "s57/draw/CoverageTesting.h"
#include "s57/draw/GuiTesting.h"

#include "s57/VectorAreas.h"

#include <gtest/gtest.h>

namespace
{
using namespace s57test;
using s57::CDrawingList;

// Sends small cells, built from rings in view pixels, through a real drawing list and checks the
// coverage state, the returned answers and the painted pixels. SCoverageCell makes the cell and
// draws it in the needed order: begin, scale coverage, features. The tests then call EndCell,
// passing true last where the view is to be tested and false where another cell of the same test
// follows. The fixture holds the view, libraries and settings that the list receives by address.
// Regions and cell keys are tested without a fixture, on the bare function and the bare state.
const s57::CVector_Areas& AreasOf(const s57::CFeature* feature)
{
    return static_cast<const s57::CFeature_Area*>(feature)->GetAreas();
}

// A cell whose coverage areas are the rings, with a small land area so that the cell draws something.
struct SCoverageCell
{
    s57::CCell cell;
    s57::SCellDirectoryEntry entry;

    // The rings are pixels of the given view, so the cell must be drawn with that same projection
    // to land where the test expects it. The key is built from band and scale: usage 0x0105 at 20
    // 000 gives GB5X020000.
    SCoverageCell(const geo::CGeoPix& view, std::vector<std::vector<geo::POINT>> rings, std::uint16_t usage,
                  std::uint32_t scale, std::vector<SRing> more = {})
        : entry{usage, scale, QStringLiteral("GB%1X0%2").arg(usage & 0xFF).arg(scale), 0}
    {
        std::vector<SRing> all;
        for (auto& r : rings)
            all.push_back({eM_COVR, std::move(r)});
        // Ten by ten pixels near the view's centre. A test answers false when nothing was drawn,
        // so without this area even a cell filling the view would not count as covering it.
        all.push_back({eLNDARE, Box(300, 170, 310, 180), {}});
        all.insert(all.end(), more.begin(), more.end());
        LoadBytes(cell, RingCellBytes(view, all));
    }

    // Starts the cell, gives its coverage areas with its scale, draws its features.
    void Draw(CDrawingList& list) const
    {
        // The cell is left open on purpose: each test ends it itself and so chooses between
        // testing the view and going on to the next group.
        list.BeginCell(&entry, false);
        for (const s57::CFeature* f : cell.GetDiscreteFeatures())
            if (f->GetObjectClass() == eM_COVR)
                list.AddScaleCoverage(AreasOf(f), entry.compilationScale, true);
        list.AddFeatures(cell.GetDiscreteFeatures());
    }
};

class DrawingListCoverage : public CGuiTest
{
protected:
    std::unique_ptr<vc::CGeoPix_MercatorWGS84> view = MakeView(640, 360);
    s57::CPresentationLibraries libraries{Library(0)};
    // Not constant, because the overlap test switches a flag between two passes.
    s57::SChartDrawSettings settings = AllGroups();
    static constexpr geo::RECT kView{0, 0, 640, 360};

    void Begin(CDrawingList& list, const geo::CGeoPix& projection)
    {
        list.SetPresentationLibraries(&libraries);
        list.BeginPass(false, false, false, &projection, &settings);
    }
};

// Pixels of the scale map's union inside the view.
long long CoveredPixels(const CDrawingList& list)
{
    // Collecting the shapes in one region first counts pixels shared by two cells once. The
    // rectangles of a QRegion do not overlap, so their areas can simply be added.
    QRegion region;
    for (const auto& [key, shape] : list.GetCoverage().scaleMap)
        shape.AddToRegion(region);
    long long area = 0;
    // The rings reach ten pixels or more past the view's edges, so they are cut to the view before
    // counting.
    for (const QRect& r : region.intersected(QRect(0, 0, 640, 360)))
        area += static_cast<long long>(r.width()) * r.height();
    return area;
}

// The areas can be checked by hand. The full view is 640 * 360 = 230400. The triangle's long side
// passes through the view's centre, so it covers half, 115200, and the corner box adds 240 * 160 =
// 38400, together 153600. The gap removes 2 * 360 = 720 pixels, leaving 229680.
TEST_F(DrawingListCoverage, CoveredAreaAndViewCoverMatchTheReferenceGeometry)
{
    // Rows from tools/coverage/coverage_reference.py: the union's area inside the view, the view covered by
    // the first usage's cell alone and by both.
    struct SCase
    {
        const char* name;
        double area;
        bool firstCovers;
        bool bothCover;
    } const reference[] = {
        {"halves overlapping", 230400.0, false, true},   {"triangle and corner", 153600.0, false, false},
        {"L and its complement", 230400.0, false, true}, {"two-pixel gap", 229680.0, false, false},
        {"first covers alone", 230400.0, true, true},
    };
    const std::map<std::string, std::pair<std::vector<geo::POINT>, std::vector<geo::POINT>>> rings{
        {"halves overlapping", {Box(-10, -10, 330, 370), Box(320, -10, 650, 370)}},
        {"triangle and corner", {{{-10, -10}, {650, -10}, {-10, 370}}, Box(400, 200, 650, 370)}},
        {"L and its complement",
         {{{-10, -10}, {650, -10}, {650, 100}, {200, 100}, {200, 370}, {-10, 370}}, Box(190, 90, 650, 370)}},
        {"two-pixel gap", {Box(-10, -10, 300, 370), Box(302, -10, 650, 370)}},
        {"first covers alone", {Box(-20, -20, 660, 380), Box(100, 100, 200, 200)}},
    };
    for (const SCase& c : reference)
    {
        SCOPED_TRACE(c.name);
        const auto& [first, second] = rings.at(c.name);
        const SCoverageCell a(*view, {first}, 0x0105, 20000);
        // The first test sets the group number back to 0, so both cells land in group 0. Their
        // different scales keep them as two map entries, and the second test joins them.
        const SCoverageCell b(*view, {second}, 0x0104, 60000);
        CDrawingList list;
        Begin(list, *view);
        list.BeginCell(nullptr, false);
        a.Draw(list);
        EXPECT_EQ(list.EndCell(0x0105, 0, kView, true), c.firstCovers);
        list.BeginCell(nullptr, false);
        b.Draw(list);
        EXPECT_EQ(list.EndCell(0x0104, 0, kView, true), c.bothCover);
        // Pixel rings stand for the polygons: at most half a pixel along the outline either way.
        EXPECT_NEAR(static_cast<double>(CoveredPixels(list)), c.area, 2 * (640 + 360));
    }
}

TEST_F(DrawingListCoverage, TheTestNeedsSomethingDrawnAndARegisteredUsage)
{
    struct SCase
    {
        const char* name;
        std::uint16_t usage;
        bool drawn;
        bool covered;
        std::size_t entries;
    } const cases[] = {
        {"drawn, registered", 0x0105, true, true, 1},
        {"nothing drawn", 0x0105, false, false, 1},
        // Product 10 at usage 10 has no registry flag: its areas never reach the scale map.
        {"usage without its flag", 0x0A0A, true, false, 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const SCoverageCell cell(*view, {Box(-10, -10, 650, 370)}, c.usage, 20000);
        s57::SChartDrawSettings none = settings;
        // With every viewing group off, the land area is not drawn. The coverage areas still reach
        // the scale map, which is why that case expects one entry but no cover.
        none.viewingGroups.assign(none.viewingGroups.size(), 0);
        CDrawingList list;
        list.SetPresentationLibraries(&libraries);
        list.BeginPass(false, false, false, view.get(), c.drawn ? &settings : &none);
        cell.Draw(list);
        EXPECT_EQ(list.EndCell(c.usage, 0, kView, true), c.covered);
        // Read after the test has run: the map keeps its entries, while the covered shape and the
        // group number checked below start afresh.
        EXPECT_EQ(list.GetCoverage().scaleMap.size(), c.entries);
        // Every test empties the covered shape and starts the groups again.
        EXPECT_TRUE(list.GetCoverage().covered.GetParts().empty());
        EXPECT_EQ(list.GetCoverage().groupNumber, 0);
    }
}

TEST_F(DrawingListCoverage, ScalesBelowTwiceTheDisplayScaleAreWellShownTheOthersOverscaled)
{
    const auto at50k = MakeView(640, 360, 50000);
    struct SCase
    {
        // The left cell is in group 0 and the right one in group 1. In the first case the
        // overscaled cell comes after the last well-shown group, so it is expected in the
        // overscale shape only because laterGroups is off in these settings.
        std::uint32_t left, right;
        bool leftWell, rightWell;
    } const cases[] = {
        {90000, 100000, true, false}, // 100 000 is not below twice 50 000
        {99999, 20000, true, true},
        {100000, 200000, false, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.left) + " " + std::to_string(c.right));
        const SCoverageCell left(*at50k, {Box(-10, -10, 320, 370)}, 0x0105, c.left);
        const SCoverageCell right(*at50k, {Box(320, -10, 650, 370)}, 0x0105, c.right);
        CDrawingList list;
        Begin(list, *at50k);
        list.BeginCell(nullptr, false);
        left.Draw(list);
        // No test yet, so this only moves on to group 1. Testing here would use up the one split
        // before the right cell is in the map.
        list.EndCell(0x0105, 0, kView, false);
        right.Draw(list);
        EXPECT_TRUE(list.EndCell(0x0105, 0, kView, true));
        const auto& coverage = list.GetCoverage();
        // The probe rectangles stay 20 pixels away from the seam at x = 320, so rounding along the
        // shared edge cannot decide the result.
        EXPECT_EQ(coverage.wellShown.IsRectCovered({10, 10, 300, 350}), c.leftWell);
        EXPECT_EQ(coverage.wellShown.IsRectCovered({340, 10, 630, 350}), c.rightWell);
        EXPECT_EQ(coverage.overscale.IsRectCovered({10, 10, 300, 350}), !c.leftWell);
        EXPECT_EQ(coverage.overscale.IsRectCovered({340, 10, 630, 350}), !c.rightWell);
        EXPECT_EQ(coverage.noWellShownArea, !c.leftWell && !c.rightWell);
        // Neither half covers the view alone, so the walk through the map reaches both entries and
        // finds the larger scale.
        EXPECT_EQ(coverage.largestScale, std::max(c.left, c.right));
    }
}

TEST_F(DrawingListCoverage, OverscaleScaleIsTheLargestScaleOnlyBelowIt)
{
    for (const auto& [display, expected] :
         {std::pair{25000, 50000u}, std::pair{50000, 0u}, std::pair{49999, 50000u}})
    {
        // The view is made anew for each display scale, and the cell with it, since its ring is
        // given in pixels of that view.
        const auto projection = MakeView(640, 360, display);
        const SCoverageCell cell(*projection, {Box(-10, -10, 650, 370)}, 0x0105, 50000);
        CDrawingList list;
        Begin(list, *projection);
        cell.Draw(list);
        // The largest scale is recorded by the first test only; without this call the answer would
        // be 0 for each display scale.
        list.EndCell(0x0105, 0, kView, true);
        EXPECT_EQ(list.GetOverscaleScale(), expected) << display;
    }
}

TEST_F(DrawingListCoverage, OverlapsOfThreeByThreePixelsAreKeptAndTinted)
{
    struct SCase
    {
        const char* name;
        std::vector<geo::POINT> second;
        bool kept;
    } const cases[] = {
        {"sliver two pixels wide", Box(298, -10, 650, 370), false},
        {"strip ten pixels wide", Box(290, -10, 650, 370), true},
        {"apart", Box(310, -10, 650, 370), false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const SCoverageCell first(*view, {Box(-10, -10, 300, 370)}, 0x0105, 20000);
        const SCoverageCell second(*view, {c.second}, 0x0105, 20000);
        QImage tinted;
        // The pass with the flag on comes first and its image is kept; the pass with the flag off
        // then serves as the untinted picture to compare with.
        for (const bool overlapFlag : {true, false})
        {
            settings.overlap = overlapFlag;
            CDrawingList list;
            Begin(list, *view);
            first.Draw(list);
            list.BeginCell(&second.entry, false);
            std::vector<const s57::CFeature*> features(second.cell.GetDiscreteFeatures().begin(),
                                                       second.cell.GetDiscreteFeatures().end());
            // Only the second cell's features are handed over, and its scale coverage is not
            // added, since it would then overlap itself. The answer is the same for both flags
            // because the setting affects painting alone.
            EXPECT_EQ(list.AddCoverageOverlaps(features), c.kept);
            EXPECT_EQ(list.HasCoverageOverlap(), c.kept);
            const QImage image = RenderImage(list, *libraries.GetLibrary(0), 1, 640, 360);
            if (overlapFlag)
            {
                tinted = image;
                continue;
            }
            // The tint lies on the overlap only.
            EXPECT_EQ(tinted.pixel(295, 50) != image.pixel(295, 50), c.kept);
            EXPECT_EQ(tinted.pixel(100, 50), image.pixel(100, 50));
            EXPECT_EQ(tinted.pixel(500, 50), image.pixel(500, 50));
        }
    }
}

// Both sides must reach three pixels within one rectangle: 3 by 2 fails on its height, and two
// strips with a gap between them do not add up. One large enough square is sufficient, whatever
// thin strips lie beside it.
TEST(DrawingListCoverageRegions, NegligibleRegionsHaveNoScanRectangleOfThreeByThree)
{
    struct SCase
    {
        const char* name;
        std::shared_ptr<QRegion> region;
        bool negligible;
    } const cases[] = {
        {"none", nullptr, true},
        {"empty", std::make_shared<QRegion>(), true},
        {"strips two high", std::make_shared<QRegion>(QRegion(0, 0, 50, 2) + QRegion(0, 10, 50, 2)), true},
        {"three by two", std::make_shared<QRegion>(0, 0, 3, 2), true},
        {"three by three", std::make_shared<QRegion>(5, 5, 3, 3), false},
        {"strip and a square", std::make_shared<QRegion>(QRegion(0, 0, 50, 1) + QRegion(60, 60, 3, 3)),
         false},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(s57::IsRegionNegligible(c.region), c.negligible) << c.name;
}

TEST(DrawingListCoverageKeys, CellKeysFollowTheUsageBandOfTheFirstProduct)
{
    using s57::SCellDirectoryEntry;
    const SCellDirectoryEntry a{0x0105, 0, QStringLiteral("GB5A"), 0};
    const SCellDirectoryEntry b{0x0105, 0, QStringLiteral("GB5B"), 0};
    const SCellDirectoryEntry overlayFree{0x0105, 0, QStringLiteral("GB5C"), 1};
    const SCellDirectoryEntry band4{0x0104, 0, QStringLiteral("GB4A"), 0};
    // Band 5 like the first entries, but the high byte is 10 instead of 1, so only the product can
    // make AddCellKey ignore it.
    const SCellDirectoryEntry otherProduct{0x0A05, 0, QStringLiteral("XX5A"), 0};
    struct SCase
    {
        const char* name;
        // A null pointer is passed on as it is and stands for the call without an entry. The keys
        // survive that call and go only when the next entry of product 1 arrives, as the last two
        // cases show.
        std::vector<const SCellDirectoryEntry*> entries;
        std::vector<QString> keys;
        int band;
    } const cases[] = {
        {"one band", {&a, &b}, {"GB5A", "GB5B"}, 5},
        {"overlay-free cell sets the band only", {&overlayFree}, {}, 5},
        {"a new band starts again", {&a, &band4}, {"GB4A"}, 4},
        {"other products change nothing", {&a, &otherProduct}, {"GB5A"}, 5},
        {"no entry resets the band", {&a, nullptr}, {"GB5A"}, 0},
        {"band 0 clears the keys", {&a, nullptr, &b}, {"GB5B"}, 5},
    };
    for (const SCase& c : cases)
    {
        // A fresh state for each case, since keys and band carry over from one call to the next.
        CDrawingList::CCoverageState state;
        for (const SCellDirectoryEntry* e : c.entries)
            state.AddCellKey(e);
        EXPECT_EQ(state.cellKeys, c.keys) << c.name;
        EXPECT_EQ(state.usageBand, c.band) << c.name;
    }
}

TEST_F(DrawingListCoverage, OverscaleHatchLiesOnlyOnTheCellsWhereNothingIsWellShown)
{
    // Twice this display scale is 100 000, so the cells at 100 000 and 200 000 below are
    // overscaled and the one at 60 000 is well shown.
    const auto at50k = MakeView(640, 360, 50000);
    const auto blank = []
    {
        QImage image(640, 360, QImage::Format_ARGB32);
        image.fill(Qt::white);
        return image;
    };
    const auto hatch = [&](const std::vector<const SCoverageCell*>& cells)
    {
        CDrawingList list;
        Begin(list, *at50k);
        if (!cells.empty())
            list.BeginCell(nullptr, false);
        for (std::size_t i = 0; i < cells.size(); ++i)
        {
            cells[i]->Draw(list);
            // Only the last cell is tested, so that the split sees all of them; the earlier ones
            // each close a group.
            list.EndCell(cells[i]->entry.usage, 0, kView, i + 1 == cells.size());
        }
        QImage image = blank();
        QPainter painter(&image);
        s57::CDrawContext dc(
            painter, s57::CDrawContext::MakePalette(libraries.GetLibrary(0)->GetPaletteDB().GetPalette(1)));
        // Nothing else paints on the image, so the cells' land areas do not appear and a changed
        // pixel can only come from the hatch.
        list.DrawOverscalePattern(dc);
        painter.end();
        return image;
    };
    // No cell: nothing at all.
    EXPECT_EQ(hatch({}), blank());
    // Both cells overscaled: hatched inside them, nothing outside.
    const SCoverageCell left(*at50k, {Box(0, 0, 200, 360)}, 0x0105, 100000);
    const SCoverageCell right(*at50k, {Box(400, 0, 640, 360)}, 0x0105, 200000);
    // Two cells are needed here: with nothing well shown, the hatch is drawn only if the map holds
    // more than one entry. They leave the view uncovered between them, which does not prevent the
    // split.
    const QImage both = hatch({&left, &right});
    const auto changed = [](const QImage& image, int x0, int x1)
    {
        int n = 0;
        for (int y = 0; y < 360; ++y)
            for (int x = x0; x < x1; ++x)
                n += image.pixel(x, y) != qRgb(255, 255, 255);
        return n;
    };
    EXPECT_GT(changed(both, 0, 200), 0);
    EXPECT_GT(changed(both, 400, 640), 0);
    // The hatch fills one rectangle around both cells, from x = 0 to 640, so this gap stays white
    // only through the clip. One pixel is left out at either side for rounding.
    EXPECT_EQ(changed(both, 201, 399), 0);
    // One cell well shown: only the overscaled one is hatched.
    const SCoverageCell fine(*at50k, {Box(0, 0, 200, 360)}, 0x0105, 60000);
    // The well-shown cell is cut out of the clip, and what remains of the cells' area is the right
    // one.
    const QImage one = hatch({&fine, &right});
    EXPECT_EQ(changed(one, 0, 200), 0);
    EXPECT_GT(changed(one, 400, 640), 0);
}
} // namespace
