/*
 * Checks a cell's spatial queries against a plain scan of its features, then the shape of the tree
 * behind them, the reach of lights and the filter that turns a chart scale into a query kind. The
 * index tests fill a CCell through the fixture's makers, set an extent, build the index and only
 * then query, because the build sorts the cell's feature list into node order. Random cells come
 * from fixed seeds, so a failing round can be repeated. The filter tests at the end need no cell
 * and work on a CSpatialFilter alone, apart from the one that reads zoom factors from a temporary
 * registry.
 */
#include "s57/FeatureSpatialIndex.h"

#include "archive/Archive.h"
#include "pmx/ProfileKeys.h"
#include "pmx/ProfileRegistryKey.h"
#include "s57/Cell.h"
#include "s57/Feature.h"
#include "s57/LightReach.h"
#include "s57/SpatialFilter.h"
#include "s57/SpatialTesting.h"
#include "s57/ThreadTesting.h"
#include "s57/VectorPoint.h"
#include "testing/TemporaryRegistry.h"

#include <QByteArray>

#include <algorithm>
#include <random>
#include <set>

using namespace Qt::StringLiterals;
using s57::CCell;
using s57::CFeature;

// A named home for this file's codes and helpers, which other test files also define.
namespace feature_spatial_index_test
{
namespace
{
constexpr std::uint16_t LIGHTS = 75, DEPARE = 42, LNDARE = 71, M_COVR = 302, C_AGGR = 400, COALNE = 30;
constexpr std::uint16_t CATLIT = 37, ORIENT = 117, SECTR1 = 136, SECTR2 = 137, VALNMR = 178, CATCOV = 18;
// A degree is 10000000 units, so a minute is 166666.67, rounded up here: 60 * Minute is 10000020,
// slightly more than a degree.
constexpr std::int32_t Minute = 166667;

// Takes south, west, north, east and stores them as given. East may be smaller than west, which is
// how the tests describe a rectangle across the antimeridian.
geo::SCylRect Rect(std::int32_t s, std::int32_t w, std::int32_t n, std::int32_t e)
{
    geo::SCylRect r;
    r.north = n;
    r.south = s;
    r.east = e;
    r.west = w;
    return r;
}

// Keeps the features in the order the iterator yields them and keeps repeats, so callers can check
// that nothing is returned twice. Next has to succeed before GetFeature is asked.
std::vector<const CFeature*> Query(const CCell& cell, const geo::SCylRect& rect, int kind)
{
    std::vector<const CFeature*> found;
    for (CCell::CFeatureSpatialIterator it(cell, rect, kind); it.Next();)
        found.push_back(it.GetFeature());
    return found;
}

// What a scan of every discrete feature under the same rules returns.
std::vector<const CFeature*> Scan(const CCell& cell, const geo::SCylRect& rect, int kind)
{
    std::vector<const CFeature*> found;
    // The scan applies the index's own outer check first, because reach alone would give more: a
    // sector light shining beyond the cell meets a rectangle there, yet a kind 3 query must not
    // return it.
    if (rect.IsEmpty() || !cell.GetSpatialIndex().MayIntersect(rect, kind))
        return found;
    for (const CFeature* f : cell.GetDiscreteFeatures())
    {
        // Kind 1 takes coverage, kind 2 adds group 1 and C_AGGR, kinds 3 and 4 take all features,
        // and other values such as 0 and 5 take none. Areas that IsNoCoverage reports are dropped
        // whatever the kind.
        const bool wanted = kind == 1   ? f->IsCoverage()
                            : kind == 2 ? f->IsGroup1() || f->IsCoverage() || f->GetObjectClass() == C_AGGR
                                        : kind == 3 || kind == 4;
        if (wanted && !f->IsNoCoverage() && s57::FeatureReachMeets(*f, rect))
            found.push_back(f);
    }
    return found;
}

// Leaves the class as it is, so that the library's own kinds and DerivedKind can be passed through
// the same template parameter.
template <class T> using OwnKind = T;
// A kind of the program's own that tests its reach as its base does.
template <class T> class DerivedKind final : public T
{
public:
    using T::T;
};

// Orders by address, which is enough to compare two results as sets; a repeated feature still
// makes the comparison fail.
std::vector<const CFeature*> Sorted(std::vector<const CFeature*> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

class SpatialIndex : public s57test::SpatialFeatures
{
protected:
    // Extent as the loader makes it: the union of the features' own rectangles.
    void Finish(CCell& cell)
    {
        // A point counts by its position only, not by how far a light reaches, which is how lights
        // come to reach out of the extent. A feature without geometry adds just the default
        // rectangle.
        geo::SCylRect extent;
        for (const CFeature* f : cell.GetDiscreteFeatures())
        {
            geo::SCylRect own;
            if (f->GetPrimitive() == s57::ePrimitivePoint)
            {
                const geo::SCylPoint p = static_cast<const s57::CFeature_Point*>(f)->GetPoint().GetPosition();
                own = geo::SCylRect(p, p);
            }
            else if (f->GetPrimitive() == s57::ePrimitiveArea)
                own = static_cast<const s57::CFeature_Area*>(f)->GetBoundingCylRect();
            else if (f->GetPrimitive() == s57::ePrimitiveLine)
                own = static_cast<const s57::CFeature_Line*>(f)->GetBoundingCylRect();
            extent = extent.Union(own);
        }
        cell.SetExtent(extent);
        // The build reorders the list and tells where each feature was.
        const std::vector<CFeature*> before = cell.GetDiscreteFeatures();
        std::vector<std::uint32_t> previous;
        cell.BuildSpatialIndex(&previous);
        const std::vector<CFeature*>& after = cell.GetDiscreteFeatures();
        // A failed ASSERT leaves Finish only; the calling test carries on. The check keeps the
        // loop below from reading past the end of previous.
        ASSERT_EQ(previous.size(), after.size());
        // Sorted, the positions must read 0, 1, 2 and so on, which proves that no feature was lost
        // or listed twice. For example {2, 0, 1} says that the feature now first was third before
        // the build.
        std::vector<std::uint32_t> positions = previous;
        std::sort(positions.begin(), positions.end());
        for (std::size_t k = 0; k < after.size(); ++k)
        {
            EXPECT_EQ(positions[k], k);
            EXPECT_EQ(after[k], before[previous[k]]) << k;
        }
    }
};
} // namespace

TEST_F(SpatialIndex, QueriesReturnWhatAScanWithTheSameReachRulesReturns)
{
    // One generator feeds all six rounds, so adding or removing a draw changes every cell and
    // request that follows it.
    std::mt19937 random(38);
    const auto uniform = [&](std::int32_t lo, std::int32_t hi) { return std::uniform_int_distribution<std::int32_t>(lo, hi)(random); };
    for (int round = 0; round < 6; ++round)
    {
        CCell cell;
        // Cells around the antimeridian too.
        const std::int32_t west = round % 3 == 2 ? 1795000000 : uniform(-1700000000, 1700000000);
        const std::int32_t south = uniform(-700000000, 700000000);
        const std::int32_t size = 30 * Minute;
        // Wraps longitudes past 180 degrees. From 1795000000 a cell of 5000010 units ends at
        // 1800000010, which becomes -1799999990. The sum is 64 bits wide because a full turn of
        // 3600000000 does not fit in 32.
        const auto lon = [&](std::int32_t d)
        {
            std::int64_t v = std::int64_t{west} + d;
            return static_cast<std::int32_t>(v > geo::Lon180 ? v - geo::FullTurn : v);
        };
        const int count = 60 + 80 * round;
        for (int i = 0; i < count; ++i)
        {
            const std::int32_t lat = south + uniform(0, size), d = uniform(0, size);
            switch (uniform(0, 5))
            {
            case 0:
                cell.AddDiscreteFeature(Point(LIGHTS, lat, lon(d), {{CATLIT, "1,6"}, {ORIENT, std::to_string(uniform(0, 359))}, {VALNMR, std::to_string(uniform(1, 30))}}));
                break;
            case 1:
                // Without VALNMR a sector light reaches 9 miles, the range
                // LightFlagsAndReachRectangles expects, so many of these shine out of a cell of 30
                // minutes.
                cell.AddDiscreteFeature(Point(LIGHTS, lat, lon(d), {{SECTR1, std::to_string(uniform(0, 359))}, {SECTR2, std::to_string(uniform(0, 359))}}));
                break;
            case 2:
                cell.AddDiscreteFeature(Point(LIGHTS, lat, lon(d)));
                break;
            case 3:
            {
                // Has to be set before the Area call, which gives the new feature its group from
                // this fixture member.
                group = static_cast<std::uint8_t>(uniform(1, 2));
                const std::int32_t h = uniform(1, size / 4), w = uniform(1, size / 4);
                const std::uint16_t objl = uniform(0, 3) == 0 ? M_COVR : LNDARE;
                // The minimum slides the area back inside the cell: with h at 5 minutes, a
                // latitude 28 minutes up becomes 25, so the north edge lands on the cell's own at
                // 30.
                cell.AddDiscreteFeature(Area(objl, std::min(lat, south + size - h), lon(std::min(d, size - w)), std::min(lat, south + size - h) + h,
                                             lon(std::min(d, size - w) + w), {{CATCOV, std::to_string(uniform(1, 2))}}));
                break;
            }
            case 4:
                cell.AddDiscreteFeature(Line(COALNE, {{lat, lon(d)}, {south + uniform(0, size), lon(uniform(0, size))}}));
                break;
            default:
                cell.AddDiscreteFeature(NoGeo(C_AGGR));
                break;
            }
        }
        Finish(cell);
        LetGo();
        // Every feature below the root sits where the walk down puts it: at each node above it, its reach
        // did not meet both children's rectangles and it went to the one it meets.
        const s57::CFeatureSpatialIndex& index = cell.GetSpatialIndex();
        // The features of node n are those from offsets[n] up to but not including offsets[n + 1]
        // in the cell's list. Node 1 is the root, the children of n are 2n and 2n + 1, and node 0
        // holds what reaches out of the extent.
        const std::vector<std::uint32_t>& offsets = index.GetNodeOffsets();
        const std::vector<CFeature*>& placed = cell.GetDiscreteFeatures();
        int below = 0;
        // Starts at 2 to pass over node 0 and the root. The inner loop climbs by halving: a
        // feature in node 13 is checked as child 13 of 6, 6 of 3 and 3 of 1.
        for (std::size_t node = 2; node + 1 < offsets.size(); ++node)
            for (std::uint32_t i = offsets[node]; i < offsets[node + 1]; ++i, ++below)
                for (int child = static_cast<int>(node); child > 1; child /= 2)
                {
                    const int parent = child / 2;
                    geo::SCylRect first, second;
                    index.GetNodeRect(first, 2 * parent);
                    index.GetNodeRect(second, 2 * parent + 1);
                    const bool inFirst = s57::FeatureReachMeets(*placed[i], first);
                    const bool inSecond = s57::FeatureReachMeets(*placed[i], second);
                    EXPECT_FALSE(inFirst && inSecond) << round << ' ' << node;
                    // The second child is taken only when its rectangle is met; a feature that
                    // meets neither child is expected in the first.
                    EXPECT_EQ(child, inSecond ? 2 * parent + 1 : 2 * parent) << round << ' ' << node;
                }
        // Without this the loop above would pass on a tree that left everything at the root.
        EXPECT_GT(below, 0) << round;
        // A node holding more than eight has been split: what stays there meets both children.
        for (std::size_t node = 1; node + 1 < offsets.size() && node <= 510; ++node)
            if (offsets[node + 1] - offsets[node] > 8)
                for (std::uint32_t i = offsets[node]; i < offsets[node + 1]; ++i)
                {
                    // The bound of 510 on the outer loop keeps the highest child asked for here at
                    // 1021.
                    geo::SCylRect first, second;
                    index.GetNodeRect(first, static_cast<int>(2 * node));
                    index.GetNodeRect(second, static_cast<int>(2 * node + 1));
                    EXPECT_TRUE(s57::FeatureReachMeets(*placed[i], first) && s57::FeatureReachMeets(*placed[i], second))
                        << round << ' ' << node;
                }
        QByteArray bytes;
        {
            arch::CArchive ar(bytes, arch::CArchive::store);
            cell.Serialize(ar);
            ar.Close();
        }
        // A second cell read back from the stored bytes. Its features are other objects at other
        // addresses, so further down only the number found is compared.
        CCell loaded;
        {
            arch::CArchive ar(bytes, arch::CArchive::load);
            ar.SerializeRoot(loaded);
        }
        for (int q = 0; q < 300; ++q)
        {
            // Every tenth request may be up to four cell sizes high and wide and can take in the
            // whole cell; the others stay within a third of it and exercise the lower nodes.
            const std::int32_t h = uniform(0, q % 10 == 0 ? 4 * size : size / 3), w = uniform(0, q % 10 == 0 ? 4 * size : size / 3);
            const std::int32_t s = south + uniform(-size, 2 * size), d = uniform(-size, 2 * size);
            // North is capped at the pole, while longitudes wrap through lon, so a request may
            // have its east below its west.
            const geo::SCylRect rect = Rect(s, lon(d), std::min(s + h, geo::Lat90), lon(d + w));
            for (int kind = 0; kind <= 5; ++kind)
            {
                // Kinds 0 and 5 are included on purpose, as both must come back empty from the
                // index and from the scan.
                const auto found = Query(cell, rect, kind);
                EXPECT_EQ(Sorted(found), Sorted(Scan(cell, rect, kind))) << round << ' ' << q << ' ' << kind;
                // A set drops repeats, so equal sizes mean that no feature was returned twice,
                // even when the request met several nodes.
                EXPECT_EQ(std::set<const CFeature*>(found.begin(), found.end()).size(), found.size());
                EXPECT_EQ(Query(loaded, rect, kind).size(), found.size()) << round << ' ' << q << ' ' << kind;
            }
        }
    }
}

// The same features twice: as the library's own kinds, whose reach the build reads from the facts it
// gathers, and as kinds derived from them, whose reach it asks the feature for. Both trees must agree.
TEST_F(SpatialIndex, TheBuildPlacesOwnKindsAsTheReachTestOfDerivedKindsDoes)
{
    std::mt19937 random(61);
    const auto uniform = [&](std::int32_t lo, std::int32_t hi) { return std::uniform_int_distribution<std::int32_t>(lo, hi)(random); };
    // One feature's random numbers, drawn once and used for both cells. Drawing inside make would
    // give the second cell different features. The single value serves as bearing, range, group
    // and CATCOV, depending on the kind.
    struct SPlanned
    {
        int kind;
        std::int32_t lat, lon, h, w, value;
    };
    for (int round = 0; round < 4; ++round)
    {
        // Cells across the antimeridian too, and lights that reach out of them.
        const std::int32_t west = round % 2 == 1 ? 1795000000 : uniform(-1700000000, 1700000000);
        const std::int32_t south = uniform(-700000000, 700000000);
        const std::int32_t size = 20 * Minute;
        const auto lon = [&](std::int32_t d)
        {
            const std::int64_t v = std::int64_t{west} + d;
            return static_cast<std::int32_t>(v > geo::Lon180 ? v - geo::FullTurn : v);
        };
        std::vector<SPlanned> planned(static_cast<std::size_t>(300 + 150 * round));
        for (SPlanned& p : planned)
            p = {uniform(0, 9), south + uniform(0, size), uniform(0, size), uniform(0, size / 3), uniform(0, size / 3),
                    uniform(0, 359)};
        // Kind is a template template parameter that no argument can reveal, so the lambda has to
        // be called as make.operator()<OwnKind>(...).
        const auto make = [&]<template <class> class Kind>(CCell& cell, std::vector<const CFeature*>& made)
        {
            // Holds the ids of the last two features made, which a later collection or light names
            // as its slaves. It is empty for the first feature, so masters without slaves are
            // possible too.
            std::vector<std::uint32_t> recent;
            for (const SPlanned& p : planned)
            {
                const std::string value = std::to_string(p.value);
                s57::CFeature* f = nullptr;
                switch (p.kind)
                {
                case 0:
                    f = Point<Kind<s57::CFeature_Point>>(LIGHTS, p.lat, lon(p.lon), {{CATLIT, "1"}, {ORIENT, value}, {VALNMR, std::to_string(p.value % 25)}});
                    break;
                case 1:
                    // Half of a bearing is never larger than the bearing itself, so these sectors
                    // run through north: 200 gives 200 to 100, which is 260 degrees wide. A value
                    // of 0 gives equal limits, which count as all-round.
                    f = Point<Kind<s57::CFeature_Point>>(LIGHTS, p.lat, lon(p.lon), {{SECTR1, value}, {SECTR2, std::to_string(p.value / 2)}});
                    break;
                case 2: // directional without an orientation: no range, but the bands still apply
                    f = Point<Kind<s57::CFeature_Point>>(LIGHTS, p.lat, lon(p.lon), {{CATLIT, "1"}});
                    break;
                case 3:
                    f = Point<Kind<s57::CFeature_Point>>(DEPARE, p.lat, lon(p.lon));
                    break;
                case 4:
                case 5:
                    // Even values give group 1 and CATCOV 1, odd ones give 2 for both.
                    group = static_cast<std::uint8_t>(1 + p.value % 2);
                    f = Area<Kind<s57::CFeature_Area>>(p.kind == 4 ? LNDARE : M_COVR, p.lat, lon(p.lon),
                                                       p.lat + p.h, lon(p.lon + p.w), {{CATCOV, std::to_string(1 + p.value % 2)}});
                    break;
                case 6:
                    f = Line<Kind<s57::CFeature_Line>>(COALNE, {{p.lat, lon(p.lon)}, {p.lat + p.h, lon(p.lon + p.w)}});
                    break;
                case 7:
                    f = NoGeo<Kind<s57::CFeature_NoGeo>>(C_AGGR);
                    break;
                case 8: // masters of the last two made, as slaves
                    f = NoGeo<Kind<s57::CFeature_NoGeo>>(C_AGGR, recent);
                    break;
                default:
                    f = Point<Kind<s57::CFeature_Point>>(LIGHTS, p.lat, lon(p.lon), {}, recent);
                    break;
                }
                made.push_back(f);
                recent.push_back(IdOf(*f));
                if (recent.size() > 2)
                    recent.erase(recent.begin());
                cell.AddDiscreteFeature(f);
            }
            Finish(cell);
        };
        CCell own, derived;
        std::vector<const CFeature*> ownMade, derivedMade;
        make.operator()<OwnKind>(own, ownMade);
        make.operator()<DerivedKind>(derived, derivedMade);
        LetGo();
        const s57::CFeatureSpatialIndex& a = own.GetSpatialIndex();
        const s57::CFeatureSpatialIndex& b = derived.GetSpatialIndex();
        EXPECT_EQ(a.GetNodeOffsets(), b.GetNodeOffsets()) << round;
        // Makes sure that the trees are deep enough for their agreement to mean something.
        EXPECT_GT(a.GetNodesInUse(), 32) << round;
        // The offsets start with node 0, so the second one is the number of features in it.
        EXPECT_GT(a.GetNodeOffsets()[1], 0u) << round << ": some lights reach out of the cell";
        EXPECT_EQ(a.GetExtent(), b.GetExtent());
        EXPECT_EQ(a.GetOuterRect(), b.GetOuterRect());
        EXPECT_EQ(a.GetDirectionalRect(), b.GetDirectionalRect());
        // The lists in the same order, by the order the features were made.
        const auto order = [](const CCell& cell, const std::vector<const CFeature*>& made)
        {
            std::vector<std::size_t> positions;
            for (const CFeature* f : cell.GetDiscreteFeatures())
                positions.push_back(static_cast<std::size_t>(std::find(made.begin(), made.end(), f) - made.begin()));
            return positions;
        };
        EXPECT_EQ(order(own, ownMade), order(derived, derivedMade)) << round;
    }
}

// On threads the build tests each feature against the nodes ahead of the walk down; whatever the number
// of workers, the tree, the list's order and the rectangles must be those of the build on one thread.
TEST_F(SpatialIndex, TheBuildOnThreadsGivesTheOneThreadTree)
{
    std::mt19937 random(17);
    const auto uniform = [&](std::int32_t lo, std::int32_t hi)
    { return std::uniform_int_distribution<std::int32_t>(lo, hi)(random); };
    const std::int32_t west = 1795000000, south = 400000000, size = 40 * Minute;
    const auto lon = [&](std::int32_t d)
    {
        const std::int64_t v = std::int64_t{west} + d;
        return static_cast<std::int32_t>(v > geo::Lon180 ? v - geo::FullTurn : v);
    };
    // Crowded spots, so that nodes split down to the deepest level, among features spread over the cell.
    std::vector<CFeature*> made;
    std::vector<std::uint32_t> recent;
    for (int i = 0; i < 3000; ++i)
    {
        // Every third feature goes to one of 20 spots, four latitudes a minute apart by five
        // longitudes seven minutes apart. That puts 50 features within 300 units, under 0.002
        // minute, at each spot, so halving the cell separates them only very late.
        const bool crowded = i % 3 == 0;
        const std::int32_t lat =
            crowded ? south + (i % 4) * Minute + uniform(0, 300) : south + uniform(0, size);
        const std::int32_t d = crowded ? (i % 5) * 7 * Minute + uniform(0, 300) : uniform(0, size);
        const std::int32_t h = uniform(0, size / 8), w = uniform(0, size / 8);
        const std::string value = std::to_string(uniform(0, 359));
        CFeature* f = nullptr;
        switch (uniform(0, 8))
        {
        case 0:
            f = Point(LIGHTS, lat, lon(d),
                      {{CATLIT, "1"}, {ORIENT, value}, {VALNMR, std::to_string(uniform(1, 20))}});
            break;
        case 1:
            f = Point(LIGHTS, lat, lon(d),
                      {{SECTR1, value}, {SECTR2, std::to_string(uniform(0, 359))}, {VALNMR, "4"}});
            break;
        case 2:
            f = Point(DEPARE, lat, lon(d));
            break;
        case 3:
            // Both far edges are clipped to the cell, because the extent set in build is fixed and
            // not widened to fit the features.
            f = Area(LNDARE, lat, lon(d), std::min(lat + h, south + size), lon(std::min(d + w, size)));
            break;
        case 4:
            f = Line(COALNE, {{lat, lon(d)}, {std::min(lat + h, south + size), lon(std::min(d + w, size))}});
            break;
        case 5: // a kind whose reach the build asks the feature for
            f = Point<DerivedKind<s57::CFeature_Point>>(DEPARE, lat, lon(d));
            break;
        case 6:
            f = NoGeo(C_AGGR, recent);
            break;
        case 7:
            f = Point(LIGHTS, lat, lon(d), {}, recent);
            break;
        default:
            f = NoGeo(C_AGGR);
            break;
        }
        made.push_back(f);
        recent.push_back(IdOf(*f));
        if (recent.size() > 2)
            recent.erase(recent.begin());
    }
    // Copies of what a build produced, needed because the cell that made them is gone when build
    // returns.
    struct SBuilt
    {
        std::vector<std::uint32_t> offsets, previous;
        std::vector<CFeature*> order;
        geo::SCylRect outer, directional;
    };
    const auto build = [&](int workers)
    {
        // Lives until build returns, so the worker count is in force while the index is built.
        const s57test::CThreadedLoads threads(workers);
        CCell cell;
        // Added from made each time and so in the same order, which matters because a build
        // reorders the list of its cell only.
        for (CFeature* f : made)
            cell.AddDiscreteFeature(f);
        // This cell really crosses the antimeridian: its east edge is 1795000000 + 6666680 less a
        // full turn, or -1798333320, which is below its west.
        cell.SetExtent(Rect(south, west, south + size, lon(size)));
        SBuilt built;
        cell.BuildSpatialIndex(&built.previous);
        const s57::CFeatureSpatialIndex& index = cell.GetSpatialIndex();
        built.offsets = index.GetNodeOffsets();
        built.order = cell.GetDiscreteFeatures();
        built.outer = index.GetOuterRect();
        built.directional = index.GetDirectionalRect();
        return built;
    };
    const SBuilt one = build(0);
    // More than 600 offsets mean node numbers of at least 599, past 512, where the tenth level
    // starts.
    EXPECT_GT(one.offsets.size(), 600u) << "nodes of the deepest level in use";
    EXPECT_GT(one.offsets[1], 0u) << "lights reaching out of the cell";
    for (const int workers : {1, 3, 7})
    {
        const SBuilt threaded = build(workers);
        EXPECT_EQ(threaded.offsets, one.offsets) << workers;
        EXPECT_TRUE(threaded.order == one.order) << workers;
        EXPECT_EQ(threaded.previous, one.previous) << workers;
        EXPECT_EQ(threaded.outer, one.outer) << workers;
        EXPECT_EQ(threaded.directional, one.directional) << workers;
    }
}

TEST_F(SpatialIndex, PositionsOnGridCellBordersAreFound)
{
    // Spans that are not multiples of the grid: every unit position of the cell holds a point, and a
    // request for exactly that position must find it.
    CCell cell;
    // 101 by 38 positions make 3838 points. Ids are lat * 1000 + lon, which stay distinct because
    // lon never exceeds 100.
    constexpr std::int32_t width = 100, height = 37;
    for (std::int32_t lat = 0; lat <= height; ++lat)
        for (std::int32_t lon = 0; lon <= width; ++lon)
            cell.AddDiscreteFeature(new s57::CFeature_Point(s57::LongForeignPointer{550, static_cast<std::uint32_t>(lat * 1000 + lon), 1},
                                                            m_topology.Node(lat, lon)));
    Finish(cell);
    int missed = 0;
    for (const CFeature* f : cell.GetDiscreteFeatures())
    {
        const geo::SCylPoint p = static_cast<const s57::CFeature_Point*>(f)->GetPoint().GetPosition();
        // A rectangle without width or height, so a point is found only if borders count as inside
        // in the tree as well as in the reach test.
        const auto found = Query(cell, geo::SCylRect(p, p), 3);
        missed += std::find(found.begin(), found.end(), f) == found.end();
    }
    EXPECT_EQ(missed, 0);
}

TEST_F(SpatialIndex, AnEmptyCellGetsASmallExtentAroundTheOrigin)
{
    CCell cell;
    // Built without any SetExtent call, the index must still have a rectangle that is not empty,
    // here 16 by 32 units.
    cell.BuildSpatialIndex();
    EXPECT_EQ(cell.GetSpatialIndex().GetExtent(), Rect(-8, -16, 8, 16));
    EXPECT_EQ(cell.GetSpatialIndex().GetOuterRect(), Rect(-8, -16, 8, 16));
    EXPECT_TRUE(Query(cell, geo::SCylRect::World(), 4).empty());
}

TEST_F(SpatialIndex, KindsSelectCoverageGroupOneAndCollections)
{
    CCell cell;
    // Land in group 1 is what kind 2 picks up. The later features are in group 2, so kind 2
    // returns the coverage area for its class and leaves the depth area out.
    group = 1;
    const CFeature* land = Area(LNDARE, 0, 0, 10 * Minute, 10 * Minute);
    group = 2;
    const CFeature* coverage = Area(M_COVR, 0, 0, 20 * Minute, 20 * Minute, {{CATCOV, "1"}});
    const CFeature* noCoverage = Area(M_COVR, 0, 0, 20 * Minute, 20 * Minute, {{CATCOV, "2"}});
    const CFeature* depth = Area(DEPARE, 0, 0, 5 * Minute, 5 * Minute);
    const CFeature* light = Point(LIGHTS, Minute, Minute);
    s57::CFeature* aggregate = NoGeo(C_AGGR, {IdOf(*light)});
    for (const CFeature* f : {land, coverage, noCoverage, depth})
        cell.AddDiscreteFeature(const_cast<CFeature*>(f));
    cell.AddDiscreteFeature(aggregate);
    // As a dependent feature the light is not in the discrete list, so no result below contains
    // it. The collection that names it as slave is returned for kinds 2 and 3.
    cell.AddDependentFeature(const_cast<CFeature*>(light));
    Finish(cell);
    const geo::SCylRect all = Rect(0, 0, 20 * Minute, 20 * Minute);
    EXPECT_EQ(Sorted(Query(cell, all, 1)), Sorted({coverage}));
    EXPECT_EQ(Sorted(Query(cell, all, 2)), Sorted({land, coverage, aggregate}));
    EXPECT_EQ(Sorted(Query(cell, all, 3)), Sorted({land, coverage, depth, aggregate}));
    EXPECT_TRUE(Query(cell, all, 5).empty());
}

TEST_F(SpatialIndex, ASectorLightReachingOutOfItsCellIsFoundBesideItOnce)
{
    CCell cell;
    // The cell spans 10 minutes; the light on its east edge shows 3 miles eastwards.
    cell.AddDiscreteFeature(Area(DEPARE, 0, 0, 10 * Minute, 10 * Minute));
    // Sector limits are bearings towards the light, so 200 to 340 is seen from the opposite side,
    // 20 to 160 degrees from the light, which is east of it.
    const CFeature* light = Point(LIGHTS, 5 * Minute, 10 * Minute, {{SECTR1, "200"}, {SECTR2, "340"}, {VALNMR, "3"}});
    // A directional light listed as "1,6" reaches as far as one listed as "1".
    const CFeature* leading = Point(LIGHTS, Minute / 2, 9 * Minute, {{CATLIT, "1,6"}, {ORIENT, "90"}, {VALNMR, "2"}});
    cell.AddDiscreteFeature(const_cast<CFeature*>(light));
    cell.AddDiscreteFeature(const_cast<CFeature*>(leading));
    // These 20 lights have neither sector nor direction and must stay inside the tree, or the
    // count of two in node 0 would be wrong.
    for (int i = 0; i < 20; ++i)
        cell.AddDiscreteFeature(Point(LIGHTS, i * Minute / 2, i * Minute / 2));
    Finish(cell);
    const s57::CFeatureSpatialIndex& index = cell.GetSpatialIndex();
    EXPECT_EQ(index.GetNodeOffsets()[1], 2u) << "both lights in node 0";
    // Lies 1.5 to 2.5 minutes east of the cell, within the light's 3 miles but outside the extent,
    // so only the wider outer rectangle lets the query go on.
    const geo::SCylRect beside = Rect(4 * Minute, 23 * Minute / 2, 6 * Minute, 25 * Minute / 2);
    EXPECT_FALSE(beside.Intersects(index.GetExtent()));
    EXPECT_EQ(Query(cell, beside, 4), (std::vector<const CFeature*>{light}));
    // Only directional lights widen the kind-3 rectangle.
    EXPECT_TRUE(Query(cell, beside, 3).empty());
    // Half a minute to a minute outside the cell, and no more than two minutes from the
    // directional light at 9 minutes, which has a range of 2 miles.
    const geo::SCylRect ahead = Rect(0, 21 * Minute / 2, Minute, 11 * Minute);
    EXPECT_EQ(Query(cell, ahead, 3), (std::vector<const CFeature*>{leading}));
}

TEST(LightReach, FlagsCombineTheFeatureAndItsSlaves)
{
    // A sector may run through north: 350 to 10 holds 0 and 355. The start belongs to it but the
    // end does not, so a bearing of 10 is outside.
    EXPECT_TRUE(s57::IsBearingInSector(350, 10, 0));
    EXPECT_TRUE(s57::IsBearingInSector(350, 10, 355));
    EXPECT_FALSE(s57::IsBearingInSector(350, 10, 10));
    EXPECT_FALSE(s57::IsBearingInSector(350, 10, 180));
    EXPECT_TRUE(s57::IsBearingInSector(90, 90.05, 270)) << "a sector of at most 0.1 degree is all-round";
    // The end may exceed 360: between 90 and 449.95 lies 360, the same bearing as 0.
    EXPECT_TRUE(s57::IsBearingInSector(90, 449.95, 0));
    EXPECT_TRUE(s57::IsBearingInSector(10, 10, 200));
}

TEST_F(SpatialIndex, LightFlagsAndReachRectangles)
{
    // The expected flags add up from 1 for a light, 2 for a directional one and 4 for a sector.
    // CATLIT counts as directional when its list holds 1 or 16 in any place, and a sector needs
    // both limits to be readable numbers.
    struct SCase
    {
        s57test::Attributes attributes;
        int flags;
    };
    const SCase cases[] = {{{}, 1},
                           {{{CATLIT, "1"}}, 3},
                           {{{CATLIT, "16"}}, 3},
                           {{{CATLIT, "6,1"}}, 3},
                           {{{CATLIT, "6"}}, 1},
                           {{{SECTR1, "10"}, {SECTR2, "20"}}, 5},
                           {{{SECTR1, "10"}}, 1},
                           {{{SECTR1, "x"}, {SECTR2, "20"}}, 1}};
    for (const SCase& c : cases)
        EXPECT_EQ(s57::GetLightReachFlags(*Point(LIGHTS, 0, 0, c.attributes)), c.flags) << c.attributes.size();
    const CFeature* sector = Point(LIGHTS, 0, 0, {{SECTR1, "10"}, {SECTR2, "20"}});
    // The collection is no light itself; its 5 comes entirely from the slave.
    EXPECT_EQ(s57::GetLightReachFlags(*NoGeo(C_AGGR, {IdOf(*sector)})), 5);
    EXPECT_EQ(s57::GetLightReachFlags(*Point(DEPARE, 0, 0)), 0);

    // Sectors 90 to 180 are seen from the west and north-west: the legs end at bearings 270 and 0 from
    // the light, and only the range circle's western edge lies in the sector.
    const geo::SCylPoint at{0, 0};
    // These lights carry no VALNMR, so the comparisons below also fix 9 miles as the range used in
    // that case.
    const pvc::CDistance range(9, pvc::CDistance::NauticalMiles);
    const geo::SCylRect circle(at, range);
    const geo::SCylPoint west = s57::OffsetPoint(at, pvc::CBrg(270, 0), range);
    const geo::SCylPoint north = s57::OffsetPoint(at, pvc::CBrg(0, 0), range);
    EXPECT_EQ(s57::GetFeatureReachRect(*Point(LIGHTS, 0, 0, {{SECTR1, "90"}, {SECTR2, "180"}})),
              Rect(0, circle.west, north.lat, 0).Include(west));
    // Slightly more than nine minutes, which would be 1500003 units.
    EXPECT_EQ(north.lat, 1515000);
    // An all-round sector reaches every edge of its range circle (the legs reach a little further west).
    EXPECT_EQ(s57::GetFeatureReachRect(*Point(LIGHTS, 0, 0, {{SECTR1, "90"}, {SECTR2, "90.05"}})), circle.Include(west));
}

TEST_F(SpatialIndex, CellsBeyondTheStoredOffsetRangeAreRefusedWhenStored)
{
    CCell cell;
    std::vector<s57::CVector_Point*> points;
    // Runs to MaxStoredFeatures inclusive, so the cell holds 65536 features, one more than may be
    // stored. In memory it still builds and answers queries; only Serialize refuses.
    for (std::uint32_t i = 0; i <= s57::CFeatureSpatialIndex::MaxStoredFeatures; ++i)
    {
        auto* f = new s57::CFeature_Point(s57::LongForeignPointer{550, i, 1}, m_topology.Node(static_cast<std::int32_t>(i % 1000) * 100, static_cast<std::int32_t>(i / 1000) * 100));
        cell.AddDiscreteFeature(f);
    }
    Finish(cell);
    EXPECT_EQ(cell.GetSpatialIndex().GetNodeOffsets().back(), 65536u);
    EXPECT_EQ(Query(cell, geo::SCylRect::World(), 4).size(), 65536u);
    QByteArray bytes;
    arch::CArchive ar(bytes, arch::CArchive::store);
    // ADD_FAILURE is reached only if Serialize returns normally, and the message must give the
    // number of features.
    try
    {
        cell.Serialize(ar);
        ADD_FAILURE() << "stored";
    }
    catch (const win::CArchiveException& e)
    {
        QString message;
        e.GetErrorMessage(message);
        EXPECT_TRUE(message.contains(u"65536 features"_s)) << message.toStdString();
    }
    ar.Abort();
}

TEST(SpatialFilter, ClassifiesByScaleModeAndProduct)
{
    s57::CSpatialFilter filter;
    filter.mode = 1;
    struct SCase
    {
        std::uint32_t scale;
        int kind, allLightsKind;
    };
    // With a compilation scale of 50000 the steps lie at 50000, 4 times that and 400 times that. A
    // scale equal to a step already belongs to the coarser kind. All lights turns kind 3 into 4
    // and changes nothing else.
    for (const SCase& c : {SCase{49999, 3, 4}, SCase{50000, 2, 2}, SCase{199999, 2, 2}, SCase{200000, 1, 1},
                           SCase{19999999, 1, 1}, SCase{20000000, 0, 0}})
    {
        filter.scale = c.scale;
        filter.SetAllLights(false);
        EXPECT_EQ(filter.Classify(50000, 1), c.kind) << c.scale;
        filter.SetAllLights(true);
        EXPECT_EQ(filter.Classify(50000, 1), c.allLightsKind) << c.scale;
    }
    // Back to kind 3 for full detail, which the next table expects.
    filter.SetAllLights(false);
    struct SMode
    {
        int mode;
        std::uint32_t scale;
        std::uint8_t product;
        int kind;
    };
    // Product decides as well as mode: in mode 3 a scale of 49999 gives full detail for 80 but
    // only kind 2 for 1, and product 25 gets kind 3 even in mode 5, where product 1 gets nothing.
    for (const SMode& c : {SMode{0, 1u << 31, 1, 3}, SMode{2, 19999999, 1, 1}, SMode{2, 20000000, 1, 0},
                           SMode{3, 49999, 80, 3}, SMode{3, 49999, 1, 2}, SMode{3, 50000, 1, 2},
                           SMode{3, 200000, 80, 1}, SMode{4, 1u << 31, 1, 1}, SMode{5, 1, 1, 0},
                           SMode{1, 4000000000u, 25, 3}, SMode{5, 1, 25, 3}})
    {
        filter.mode = c.mode;
        filter.scale = c.scale;
        EXPECT_EQ(filter.Classify(50000, c.product), c.kind) << c.mode << ' ' << c.scale << ' ' << int(c.product);
    }
    // Without a usable compilation scale the full threshold is fixed.
    EXPECT_EQ(filter.GetFullThreshold(1), 10000000u);
    EXPECT_EQ(filter.GetFullThreshold(0), 10000000u);
    // 400 * 20000000 is 8000000000, too large for 32 bits, so the threshold stops at the largest
    // value instead of wrapping round to a small one.
    EXPECT_EQ(filter.GetCoverageThreshold(20000000), 4294967295u);

    filter.SetScaleFactor(1);
    EXPECT_EQ(filter.GetScaleFactor(), 1.0);
    filter.SetScaleFactor(4);
    // The getter does not simply echo the setter: 4 comes back as 2, while 1 and 10 come back
    // unchanged.
    EXPECT_EQ(filter.GetScaleFactor(), 2.0);
    filter.SetScaleFactor(10);
    EXPECT_EQ(filter.GetScaleFactor(), 10.0);
}

TEST(SpatialFilter, LevelBracketsOpenAndClose)
{
    using B = s57::CSpatialFilter::LevelBracket;
    s57::CSpatialFilter filter;
    filter.SetLevelBrackets({0x0102, 0x0005, 0x0101});
    // The second number is 2 where a bracket opens, 1 where it closes and 0 for a level that
    // stands alone. Brackets may overlap without nesting: in the next case 0x0105 closes after
    // 0x0103 has opened and before that one closes.
    EXPECT_EQ(filter.GetLevelBrackets(), (std::vector<B>{{0x0102, 2}, {0x0005, 0}, {0x0101, 0}, {0x0102, 1}}));
    filter.SetLevelBrackets({0x0105, 0x0103, 0x0101});
    EXPECT_EQ(filter.GetLevelBrackets(),
              (std::vector<B>{{0x0105, 2}, {0x0103, 2}, {0x0105, 1}, {0x0101, 0}, {0x0103, 1}}));
    filter.SetLevelBrackets({});
    EXPECT_TRUE(filter.GetLevelBrackets().empty());
}

TEST(SpatialFilter, ZoomFactorsComeFromTheMachineSettingsAndAreWrittenBack)
{
    zvtest::TemporaryRegistry registry;
    // The profile names are global to the process, so they are kept here and put back at the end
    // for the tests that follow.
    const QString company = pmx::GetProfileCompanyName(), product = pmx::GetProfileProductName();
    pmx::SetApplicationProfile(u"Pellmark"_s, u"Zelvane"_s);
    double group1 = 0, coverage = 0;
    s57::ReadChartZoomFactors(group1, coverage);
    EXPECT_EQ(group1, 4.0);
    EXPECT_EQ(coverage, 400.0);
    {
        pmx::CProfileLocalMachine key(u"S57 Chart Settings"_s);
        // Asks with a default of 1.0, so getting 400 proves that ReadChartZoomFactors stored its
        // own default when it found none.
        EXPECT_EQ(key.GetDouble(u"Coverage Zoom Factor"_s, 1.0, false), 400.0);
        key.SetDouble(u"Group 1 Zoom Factor"_s, 8.5);
    }
    s57::ReadChartZoomFactors(group1, coverage);
    EXPECT_EQ(group1, 8.5);
    pmx::SetApplicationProfile(company, product);
}

TEST(SpatialFilter, CellSetAndCellEntries)
{
    s57::CSpatialFilter filter;
    const s57::SCellKey a{u"A"_s, s57::SUsage(4, 1)}, b{u"B"_s, s57::SUsage(4, 1)};
    // Same registry key and name: the same cell for the maps.
    const s57::SCellKey aAgain{u"A"_s, s57::SUsage(4, 1)};
    struct SCase
    {
        bool withSet, includes;
        bool a, b;
    };
    // An empty set that excludes lets every cell through, and an empty set that includes lets none
    // through. With {a}, including passes only a and excluding passes only b.
    for (const SCase& c : {SCase{false, false, true, true}, SCase{false, true, false, false},
                           SCase{true, true, true, false}, SCase{true, false, false, true}})
    {
        filter.SetCellSet(c.withSet ? std::make_shared<const s57::CSpatialFilter::CellSet>(s57::CSpatialFilter::CellSet{a})
                                    : std::make_shared<const s57::CSpatialFilter::CellSet>(),
                          c.includes);
        EXPECT_EQ(filter.PassesCellSet(aAgain), c.a) << c.withSet << c.includes;
        EXPECT_EQ(filter.PassesCellSet(b), c.b) << c.withSet << c.includes;
    }

    EXPECT_TRUE(filter.GetCellEntry(a).empty());
    auto entries = std::make_shared<s57::CSpatialFilter::CellEntries>();
    (*entries)[a].insert(s57::LongForeignPointer{550, 7, 1});
    filter.SetCellEntries(entries, 1);
    EXPECT_EQ(filter.GetCellEntry(aAgain).size(), 1u);
    EXPECT_TRUE(filter.GetCellEntry(b).empty());
    EXPECT_EQ(filter.GetCellEntriesMode(), 1);
    // A null map is accepted and means that no cell has entries.
    filter.SetCellEntries(nullptr, 0);
    EXPECT_TRUE(filter.GetCellEntry(a).empty());

    // A directory entry classifies by its scale and product; none as an unscaled cell.
    filter.mode = 1;
    filter.scale = 60000;
    s57::CCellDirectoryEntry entry;
    entry.SetCompilationScale(50000);
    EXPECT_EQ(filter.Classify(&entry), filter.Classify(50000, 0));
    // A missing entry, like a negative scale, has no usable compilation scale, so the fixed
    // threshold of 10000000 applies and 60000 is well inside full detail.
    EXPECT_EQ(filter.Classify(nullptr), 3);
    entry.SetCompilationScale(-5);
    EXPECT_EQ(filter.Classify(&entry), 3);
}
} // namespace feature_spatial_index_test
