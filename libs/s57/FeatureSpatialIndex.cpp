#include "s57/FeatureSpatialIndex.h"

#include "archive/Archive.h"
#include "geo/SpatialIndex.h"
#include "mfcx/ArchiveSchema.h"
#include "s57/Feature.h"
#include "s57/HolderTally.h"
#include "s57/LightReach.h"
#include "s57/ParallelJobs.h"
#include "s57/VectorPoint.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <memory_resource>
#include <numbers>
#include <typeinfo>
#include <vector>

namespace s57
{
namespace
{
constexpr ObjectCode C_AGGR = 400, C_ASSO = 401;
constexpr int DeepestLevel = 9;

// What a query reads of a feature, kept beside the list.
enum : std::uint8_t
{
    eTraitCoverage = 1,
    eTraitGroup1 = 2,
    eTraitCollection = 4,
    eTraitNoCoverage = 8,
    // The reach test is the bounds test: a point or area without slaves or light range.
    eTraitBoundsExact = 16,
    // A point light with a range and no slaves: its position and range rectangle are kept.
    eTraitLight = 32
};
constexpr int SplitAbove = 8;
// Features whose facts the load's threads gather, from this many, this many a job at most.
constexpr std::size_t kThreadedFacts = 2048;
constexpr std::size_t kFactsPerJob = 512;
constexpr int LastSplittable = 510;

std::int64_t WrapLongitude(std::int64_t lon)
{
    if (lon > geo::Lon180)
        lon -= geo::FullTurn;
    else if (lon < -geo::Lon180)
        lon += geo::FullTurn;
    return lon;
}

geo::SCylRect MakeRect(std::int64_t north, std::int64_t south, std::int64_t east, std::int64_t west)
{
    geo::SCylRect r;
    r.north = static_cast<std::int32_t>(north);
    r.south = static_cast<std::int32_t>(south);
    r.east = static_cast<std::int32_t>(east);
    r.west = static_cast<std::int32_t>(west);
    return r;
}

int DepthOf(int node)
{
    return static_cast<int>(std::bit_width(static_cast<unsigned>(node))) - 1;
}

int LeafOf(int column, int row)
{
    return (1 << DeepestLevel) + static_cast<int>(geo::detail::SpreadBits(static_cast<std::uint32_t>(column)) +
                                                  2 * geo::detail::SpreadBits(static_cast<std::uint32_t>(row)));
}

[[noreturn]] void ThrowBadIndex(arch::CArchive& ar)
{
    throw win::CArchiveException(win::CArchiveException::badIndex, ar.GetFileName());
}

// How the reach test of a feature can be answered from its facts: by the feature (slaves, a light's
// range, or a kind of its own that may test differently), by its position or rectangle, or never.
enum : std::uint8_t
{
    eReachAsk,
    eReachPoint,
    eReachRect,
    eReachNever
};
} // namespace

// What the build and the queries read of one feature, gathered in one visit: the tree's walk down tests
// each feature against a dozen node rectangles, which for most features are rectangle tests on these.
struct CFeatureSpatialIndex::SFacts
{
    CFeature* feature = nullptr;
    geo::SCylRect bounds;
    // eReachPoint: the position as north and east; eReachRect: the feature's own rectangle. A light's
    // position, for the queries, likewise.
    geo::SCylRect shape;
    geo::SCylRect range;
    std::uint8_t traits = 0;
    std::uint8_t lightFlags = 0;
    std::uint8_t reach = eReachAsk;

    SFacts() = default;
    explicit SFacts(CFeature* f);
    // FeatureReachMeets(*feature, rect).
    bool Meets(const geo::SCylRect& rect) const
    {
        switch (reach)
        {
        case eReachPoint:
            return rect.Contains(geo::SCylPoint{shape.north, shape.east});
        case eReachRect:
            return rect.Intersects(shape);
        case eReachNever:
            return false;
        default:
            return FeatureReachMeets(*feature, rect);
        }
    }
};

CFeatureSpatialIndex::SFacts::SFacts(CFeature* f) : feature(f), bounds(GetFeatureReachBounds(*f))
{
    lightFlags = static_cast<std::uint8_t>(GetLightReachFlags(*f));
    if (f->IsCoverage())
        traits |= eTraitCoverage;
    if (f->IsGroup1())
        traits |= eTraitGroup1;
    if (f->GetObjectClass() == C_AGGR || f->GetObjectClass() == C_ASSO)
        traits |= eTraitCollection;
    if (f->IsNoCoverage())
        traits |= eTraitNoCoverage;
    if (CFeature::CSlaveIterator(*f).Next())
        return;
    const int primitive = f->GetPrimitive();
    if (primitive == ePrimitivePoint || primitive == ePrimitiveArea)
    {
        range = GetLightRangeRect(*f);
        if (range.IsEmpty())
            traits |= eTraitBoundsExact;
        else
        {
            traits |= eTraitLight;
            const geo::SCylPoint p = static_cast<const CFeature_Point*>(f)->GetPoint().GetPosition();
            shape.north = shape.south = p.lat;
            shape.east = shape.west = p.lon;
            return;
        }
    }
    // The library's own kinds test as below; a kind derived from them may not. Only points have a range.
    const std::type_info& kind = typeid(*f);
    if (kind == typeid(CFeature_Point))
    {
        const geo::SCylPoint p = static_cast<const CFeature_Point*>(f)->GetPoint().GetPosition();
        shape.north = shape.south = p.lat;
        shape.east = shape.west = p.lon;
        reach = eReachPoint;
    }
    else if (kind == typeid(CFeature_Area))
    {
        shape = static_cast<const CFeature_Area*>(f)->GetBoundingCylRect();
        reach = eReachRect;
    }
    else if (kind == typeid(CFeature_Line))
    {
        shape = static_cast<const CFeature_Line*>(f)->GetBoundingCylRect();
        reach = eReachRect;
    }
    else if (kind == typeid(CFeature_Sounding))
    {
        shape = static_cast<const CFeature_Sounding*>(f)->GetBoundingCylRect();
        reach = eReachRect;
    }
    else if (kind == typeid(CFeature_NoGeo))
        reach = eReachNever;
}

void CFeatureSpatialIndex::BuildMortonTables()
{
    geo::BuildMortonTables();
}

void CFeatureSpatialIndex::SetExtent(const geo::SCylRect& extent)
{
    m_extent = extent;
    if (extent.IsEmpty())
    {
        m_width = 1;
        m_height = 1;
        m_centreLon = 0;
        return;
    }
    std::int64_t width = static_cast<std::int64_t>(extent.east) - extent.west;
    if (extent.east < extent.west)
        width += geo::FullTurn;
    const std::int64_t height = static_cast<std::int64_t>(extent.north) - extent.south;
    // A damaged archive may hold a degenerate extent; one unit keeps the grid divisions defined.
    m_width = static_cast<std::uint32_t>(std::clamp<std::int64_t>(width, 1, geo::FullTurn));
    m_height = static_cast<std::int32_t>(std::clamp<std::int64_t>(height, 1, 2 * std::int64_t{geo::Lat90}));
    m_centreLon = extent.GetCentre().lon;
}

void CFeatureSpatialIndex::Build(std::vector<CFeature*>& features, geo::SCylRect extent,
                                 std::vector<std::uint32_t>* previous)
{
    BuildMortonTables();
    // 1. A tiny extent is widened so that every grid cell of the deepest level holds positions.
    if (extent.IsEmpty())
    {
        extent = MakeRect(8, -8, 16, -16);
    }
    else
    {
        std::int64_t north = extent.north, south = extent.south, east = extent.east, west = extent.west;
        if (north - south < 16)
        {
            north = std::min<std::int64_t>(north + 8, geo::Lat90);
            south = std::max<std::int64_t>(south - 8, -geo::Lat90);
        }
        std::int64_t width = east - west;
        if (east < west)
            width += geo::FullTurn;
        if (width < 32)
        {
            east += 16;
            if (east > geo::Lon180)
                east -= geo::FullTurn;
            west -= 16;
            if (west < -geo::Lon180)
                west += geo::FullTurn;
        }
        extent = MakeRect(north, south, east, west);
    }
    SetExtent(extent);
    m_outer = m_directional = m_extent;

    // 2. Bands around the extent: a directional or sector light whose reach meets one goes to node 0.
    const double maxLat = std::max(std::abs(m_extent.north), std::abs(m_extent.south)) / 1e7;
    const double cosine = std::cos(maxLat * std::numbers::pi / 180.0);
    double m = 1666666.67;
    if (cosine > 1e-10)
        m = std::min(m, 166666.67 / cosine);
    const std::int64_t north2 = std::min<std::int64_t>(std::int64_t{m_extent.north} + 6666666, geo::Lat90);
    const std::int64_t south2 = std::max<std::int64_t>(std::int64_t{m_extent.south} - 6666666, -geo::Lat90);
    std::int64_t east2 = geo::Lon180, west2 = -geo::Lon180;
    if (static_cast<double>(m_width) + 2 * 40 * m < static_cast<double>(geo::FullTurn))
    {
        east2 = WrapLongitude(m_extent.east + static_cast<std::int64_t>(40 * m));
        west2 = WrapLongitude(m_extent.west - static_cast<std::int64_t>(40 * m));
    }
    const std::array<geo::SCylRect, 4> bands = {MakeRect(north2, south2, m_extent.west, west2),
                                                MakeRect(north2, south2, east2, m_extent.east),
                                                MakeRect(north2, m_extent.north, east2, west2),
                                                MakeRect(m_extent.south, south2, east2, west2)};

    // Node 0 takes a feature whose reach misses the extent, and a directional or sector light whose whole
    // range, not only its beam or sector, meets a band, since the reach test answers for all of it;
    // otherwise a request beside the cell would miss such a light.
    const auto isOutside = [&](const SFacts& f)
    {
        if (!f.bounds.Intersects(m_extent))
            return true;
        return (f.lightFlags & (eLightFlagDirectional | eLightFlagSector)) &&
               std::any_of(bands.begin(), bands.end(),
                           [&](const geo::SCylRect& b) { return f.bounds.Intersects(b); });
    };

    // 3.-5. Buckets by node number. Their lists, a thousand or two small ones for a large cell, come
    // from one arena given back whole at the end.
    struct SBucket
    {
        explicit SBucket(std::pmr::memory_resource* arena) : features(arena) {}
        bool split = false;
        // Positions in the facts.
        std::pmr::vector<std::uint32_t> features;
        // The children's rectangles, made once when the node splits: every later feature that reaches
        // the node is tested against them.
        geo::SCylRect first, second;
    };
    std::pmr::monotonic_buffer_resource arena(64 * 1024);
    // Each feature's facts read only that feature and its slaves: on a big cell the load's threads gather
    // them, the walk down the tree then taking them in list order.
    std::vector<SFacts> facts;
    // On threads, also the node each feature's walk down would end at if every node on its way were
    // split: where its reach meets both children's rectangles, node 0 outside the extent, or a node that
    // never splits. The walk down then only follows the splits made so far, the tests being done.
    std::vector<std::uint16_t> deepest;
    if (CParallelJobs::IsWorthThreads(features.size(), kThreadedFacts))
    {
        std::array<geo::SCylRect, 2 * (LastSplittable + 1)> children;
        for (int node = 2; node < 2 * (LastSplittable + 1); ++node)
            GetNodeRect(children[static_cast<std::size_t>(node)], node);
        facts.resize(features.size());
        deepest.resize(features.size());
        CParallelJobs::RunInRuns(features.size(), [](std::size_t) { return std::size_t{1}; }, kFactsPerJob,
                                 [&](std::size_t first, std::size_t end)
                                 {
                                     for (std::size_t k = first; k < end; ++k)
                                     {
                                         facts[k] = SFacts(features[k]);
                                         const SFacts& f = facts[k];
                                         int node = 0;
                                         if (!isOutside(f))
                                             for (node = 1; node <= LastSplittable;)
                                             {
                                                 const bool inFirst = f.Meets(children[2 * node]);
                                                 const bool inSecond = f.Meets(children[2 * node + 1]);
                                                 if (inFirst && inSecond)
                                                     break;
                                                 node = inSecond ? 2 * node + 1 : 2 * node;
                                             }
                                         deepest[k] = static_cast<std::uint16_t>(node);
                                     }
                                 });
    }
    else
    {
        facts.reserve(features.size());
        for (CFeature* f : features)
            facts.emplace_back(f);
    }
    std::vector<SBucket> buckets;
    buckets.reserve(NodeCount);
    for (int k = 0; k < NodeCount; ++k)
        buckets.emplace_back(&arena);
    int highest = 0;
    // A node holds up to SplitAbove features before it splits, and most hold about that many: room for
    // them from the first keeps each list from growing step by step.
    const auto put = [](SBucket& bucket, std::uint32_t f)
    {
        if (bucket.features.capacity() == 0)
            bucket.features.reserve(2 * SplitAbove);
        bucket.features.push_back(f);
    };
    // Walks each feature down the tree in list order. next(f, node, first, second) is the child of the
    // node (whose children have those rectangles) that the feature's walk goes on to, or the node itself
    // where it stays.
    const auto walk = [&](const auto& outside, const auto& next)
    {
        const auto split = [&](int node)
        {
            SBucket& bucket = buckets[static_cast<std::size_t>(node)];
            GetNodeRect(bucket.first, 2 * node);
            GetNodeRect(bucket.second, 2 * node + 1);
            const geo::SCylRect& first = bucket.first;
            const geo::SCylRect& second = bucket.second;
            std::pmr::vector<std::uint32_t>& list = bucket.features;
            std::size_t kept = list.size();
            for (std::size_t i = list.size(); i-- > 0;)
            {
                const std::uint32_t f = list[i];
                const int child = next(f, node, first, second);
                if (child == node)
                    continue;
                put(buckets[static_cast<std::size_t>(child)], f);
                std::swap(list[i], list[kept - 1]);
                --kept;
            }
            list.resize(kept);
        };
        for (std::uint32_t f = 0; f < facts.size(); ++f)
        {
            int node = 0;
            if (outside(f))
            {
                m_outer = m_outer.Union(facts[f].bounds);
                if (facts[f].lightFlags & eLightFlagDirectional)
                    m_directional = m_directional.Union(facts[f].bounds);
            }
            else
            {
                node = 1;
                while (buckets[static_cast<std::size_t>(node)].split)
                {
                    const SBucket& parent = buckets[static_cast<std::size_t>(node)];
                    const int child = next(f, node, parent.first, parent.second);
                    if (child == node)
                        break;
                    node = child;
                }
            }
            SBucket& bucket = buckets[static_cast<std::size_t>(node)];
            put(bucket, f);
            highest = std::max(highest, node);
            if (bucket.features.size() > SplitAbove && !bucket.split && node >= 1 && node <= LastSplittable)
            {
                split(node);
                bucket.split = true;
                highest = std::max(highest, 2 * node + 1);
            }
        }
    };
    if (deepest.empty())
        walk(
            [&](std::uint32_t f)
            {
                const geo::SCylRect& reach = facts[f].bounds;
                bool outside = !reach.Intersects(m_extent);
                if (!outside && (facts[f].lightFlags & (eLightFlagDirectional | eLightFlagSector)))
                    outside = std::any_of(bands.begin(), bands.end(),
                                          [&](const geo::SCylRect& b) { return reach.Intersects(b); });
                return outside;
            },
            [&](std::uint32_t f, int node, const geo::SCylRect& first, const geo::SCylRect& second)
            {
                const bool inFirst = facts[f].Meets(first);
                const bool inSecond = facts[f].Meets(second);
                if (inFirst && inSecond)
                    return node;
                return inSecond ? 2 * node + 1 : 2 * node;
            });
    else
        // The node on the way to the feature's deepest one.
        walk([&](std::uint32_t f) { return deepest[f] == 0; },
             [&](std::uint32_t f, int node, const geo::SCylRect&, const geo::SCylRect&)
             {
                 const int end = deepest[f];
                 return end == node ? node : end >> (DepthOf(end) - DepthOf(node) - 1);
             });

    // 6. Each node's features become one run of the list, their facts kept in the same order.
    m_offsets.assign(static_cast<std::size_t>(highest) + 2, 0);
    ClearBounds(features.size());
    if (previous)
        previous->resize(features.size());
    std::size_t placed = 0;
    for (int k = 0; k <= highest; ++k)
    {
        m_offsets[static_cast<std::size_t>(k)] = static_cast<std::uint32_t>(placed);
        for (const std::uint32_t f : buckets[static_cast<std::size_t>(k)].features)
        {
            if (previous)
                (*previous)[placed] = f;
            features[placed++] = facts[f].feature;
            Keep(facts[f]);
        }
    }
    m_offsets.back() = static_cast<std::uint32_t>(placed);
    m_features = &features;

    // 7.
    if (m_offsets[1] == 0)
        m_outer = m_directional = m_extent;
}

bool CFeatureSpatialIndex::MayIntersect(const geo::SCylRect& rect, int kind) const
{
    switch (kind)
    {
    case eKindCoverage:
    case eKindGroup1:
        return m_extent.Intersects(rect);
    case eKindDirectional:
        return m_directional.Intersects(rect);
    case eKindAll:
        return m_outer.Intersects(rect);
    default:
        return false;
    }
}

int CFeatureSpatialIndex::GetNodeRect(geo::SCylRect& rect, int node) const
{
    if (node <= 0)
    {
        rect = m_outer;
        return -1;
    }
    const int depth = DepthOf(node);
    const auto position = static_cast<std::uint32_t>(node - (1 << depth));
    // The most recently split dimension takes the even bits: longitude at odd depths.
    const bool odd = (depth & 1) != 0;
    const std::int64_t column = geo::detail::GatherEvenBits(odd ? position : position >> 1);
    const std::int64_t row = geo::detail::GatherEvenBits(odd ? position >> 1 : position);
    const std::int64_t columns = std::int64_t{1} << ((depth + 1) / 2);
    const std::int64_t rows = std::int64_t{1} << (depth / 2);
    // A cell starts at the first unit that GetGridCell puts in it (rounding up), so that a position
    // inside a node's rectangle has its grid cell in that node's subtree.
    const auto start = [](std::int64_t i, std::int64_t span, std::int64_t count) { return (i * span + count - 1) / count; };
    const std::int64_t width = m_width, height = m_height;
    const std::int64_t w0 = start(column, width, columns);
    const std::int64_t e0 = column == columns - 1 ? width : start(column + 1, width, columns) - 1;
    const std::int64_t s0 = start(row, height, rows);
    const std::int64_t n0 = row == rows - 1 ? height : start(row + 1, height, rows) - 1;
    if (e0 < w0 || n0 < s0 || m_extent.IsEmpty())
        rect = geo::SCylRect();
    else
        rect = MakeRect(m_extent.south + n0, m_extent.south + s0, WrapLongitude(m_extent.west + e0),
                        WrapLongitude(m_extent.west + w0));
    return depth;
}

void CFeatureSpatialIndex::GetGridCell(const geo::SCylPoint& p, int& column, int& row) const
{
    std::int64_t d = static_cast<std::int64_t>(p.lon) - m_extent.west;
    const std::int64_t c = m_centreLon;
    if (m_extent.west < m_extent.east && c < 0)
    {
        if (p.lon > c + geo::Lon180)
            d -= geo::FullTurn;
    }
    else if (p.lon < (c < 0 ? c + geo::Lon180 : c - geo::Lon180))
    {
        d += geo::FullTurn;
    }
    const std::int64_t col = d * Columns / static_cast<std::int64_t>(m_width);
    const std::int64_t r = (static_cast<std::int64_t>(p.lat) - m_extent.south) * Rows / m_height;
    column = static_cast<int>(std::clamp<std::int64_t>(col, 0, Columns - 1));
    row = static_cast<int>(std::clamp<std::int64_t>(r, 0, Rows - 1));
}

int CFeatureSpatialIndex::GetNodeOfRect(const geo::SCylRect& q) const
{
    const auto inside = [&q](std::int32_t lon)
    { return q.east < q.west ? (lon >= q.west || lon <= q.east) : (q.west <= lon && lon <= q.east); };
    const bool eastIn = inside(m_extent.east);
    const bool westIn = inside(m_extent.west);
    int node = 1;
    if (!(eastIn && westIn))
    {
        int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
        GetGridCell(geo::SCylPoint{q.north, q.west}, c1, r1);
        GetGridCell(geo::SCylPoint{q.south, q.east}, c2, r2);
        if (westIn)
            c1 = 0;
        else if (eastIn)
            c2 = Columns - 1;
        int a = LeafOf(c1, r1);
        int b = LeafOf(c2, r2);
        while (a != b)
        {
            a >>= 1;
            b >>= 1;
        }
        node = a;
    }
    while (node >= GetNodesInUse())
        node >>= 1;
    return node;
}

void CFeatureSpatialIndex::Serialize(arch::CArchive& ar, std::vector<CFeature*>& features)
{
    if (ar.IsStoring())
    {
        if (features.size() > MaxStoredFeatures)
            throw win::CArchiveException(
                win::CArchiveException::genericException, ar.GetFileName(),
                QStringLiteral("A cell of %1 features cannot be stored: the archive holds at most %2.")
                    .arg(features.size())
                    .arg(MaxStoredFeatures));
        mfcx::SerializeSchemaVersion(ar, 1, 1);
        ar << m_extent << m_outer << m_directional << static_cast<std::int32_t>(m_offsets.size());
        for (std::uint32_t offset : m_offsets)
            ar << static_cast<std::uint16_t>(offset);
        return;
    }
    mfcx::SerializeSchemaVersion(ar, 1, 1);
    geo::SCylRect extent, outer, directional;
    std::int32_t count = 0;
    ar >> extent >> outer >> directional >> count;
    // Nodes 0 .. 1023 and the final total, each a run of the list, the last ending with it.
    if (count < 0 || count > NodeCount + 1 || count == 1)
        ThrowBadIndex(ar);
    std::vector<std::uint32_t> offsets(static_cast<std::size_t>(count));
    for (std::uint32_t& offset : offsets)
    {
        std::uint16_t value = 0;
        ar >> value;
        offset = value;
    }
    if (!offsets.empty() &&
        (offsets.front() != 0 || offsets.back() != features.size() || !std::is_sorted(offsets.begin(), offsets.end())))
        ThrowBadIndex(ar);
    if (directional == geo::SCylRect(MakeRect(0, 0, 0, 0)))
        directional = extent;
    BuildMortonTables();
    SetExtent(extent);
    m_outer = outer;
    m_directional = directional;
    m_offsets = std::move(offsets);
    m_features = &features;
    MakeBounds();
}

void CFeatureSpatialIndex::ClearBounds(std::size_t count)
{
    m_bounds.clear();
    m_traits.clear();
    m_lights.clear();
    m_bounds.reserve(count);
    m_traits.reserve(count);
}

void CFeatureSpatialIndex::Keep(const SFacts& facts)
{
    if (facts.traits & eTraitLight)
    {
        const geo::SCylPoint position{facts.shape.north, facts.shape.east};
        m_lights[static_cast<std::uint32_t>(m_traits.size())] = {position, facts.range};
    }
    m_bounds.push_back(facts.bounds);
    m_traits.push_back(facts.traits);
}

void CFeatureSpatialIndex::MakeBounds()
{
    ClearBounds(m_features->size());
    for (CFeature* f : *m_features)
        Keep(SFacts(f));
}

// ---------------------------------------------------------------------------------------------------
// Iteration

CFeatureSpatialIndex::CFeatureIterator::CFeatureIterator(const CFeatureSpatialIndex& index, const geo::SCylRect& rect,
                                                         int kind)
    : m_rect(rect), m_kind(kind), m_index(&index)
{
    if (!index.m_features || index.m_features->empty() || index.m_offsets.empty() || rect.IsEmpty() ||
        !index.MayIntersect(rect, kind))
        return;
    if (!rect.Intersects(index.m_extent))
    {
        m_phase = 2;
        EnterNode(0);
        return;
    }
    m_start = index.GetNodeOfRect(rect);
    if (m_start == 0)
    {
        m_phase = 2;
        EnterNode(0);
        return;
    }
    m_phase = 0;
    m_node = m_start;
    EnterNode(m_start);
}

void CFeatureSpatialIndex::CFeatureIterator::EnterNode(int node)
{
    m_node = node;
    m_position = m_index->m_offsets[static_cast<std::size_t>(node)];
    m_end = m_index->m_offsets[static_cast<std::size_t>(node) + 1];
}

bool CFeatureSpatialIndex::CFeatureIterator::Accepts(std::uint32_t position) const
{
    const std::uint8_t traits = m_index->m_traits[position];
    switch (m_kind)
    {
    case eKindCoverage:
        if (!(traits & eTraitCoverage))
            return false;
        break;
    case eKindGroup1:
        if (!(traits & (eTraitCoverage | eTraitGroup1 | eTraitCollection)))
            return false;
        break;
    case eKindDirectional:
    case eKindAll:
        break;
    default:
        return false;
    }
    if (traits & eTraitNoCoverage)
        return false;
    // The bounds have been found to meet the request already.
    if (traits & eTraitBoundsExact)
        return true;
    if (traits & eTraitLight)
    {
        const SLightReach& light = m_index->m_lights.at(position);
        return m_rect.Contains(light.position) || light.range.Intersects(m_rect);
    }
    return FeatureReachMeets(*(*m_index->m_features)[position], m_rect);
}

bool CFeatureSpatialIndex::CFeatureIterator::NextNode()
{
    const int inUse = m_index->GetNodesInUse();
    switch (m_phase)
    {
    case 0: // the start node done: its ancestors
    case 1:
        if (m_node > 1)
        {
            m_phase = 1;
            EnterNode(m_node / 2);
            return true;
        }
        m_phase = 2;
        EnterNode(0);
        return true;
    case 2: // node 0 done: the descendants of the start node
        if (m_start == 0)
            break;
        m_phase = 3;
        m_levelFirst = 2 * m_start;
        m_levelEnd = 2 * m_start + 2;
        m_node = m_levelFirst - 1;
        [[fallthrough]];
    case 3:
        while (true)
        {
            ++m_node;
            if (m_node >= m_levelEnd)
            {
                m_levelFirst *= 2;
                m_levelEnd *= 2;
                m_node = m_levelFirst;
            }
            if (m_node >= inUse)
                break;
            const auto k = static_cast<std::size_t>(m_node);
            if (m_index->m_offsets[k] == m_index->m_offsets[k + 1])
                continue;
            geo::SCylRect nodeRect;
            m_index->GetNodeRect(nodeRect, m_node);
            if (nodeRect.Intersects(m_rect))
            {
                EnterNode(m_node);
                return true;
            }
        }
        break;
    default:
        break;
    }
    m_phase = 4;
    return false;
}

bool CFeatureSpatialIndex::CFeatureIterator::Next()
{
    if (m_phase == 4)
        return false;
    const std::vector<CFeature*>& list = *m_index->m_features;
    const geo::SCylRect* const bounds = m_index->m_bounds.data();
    const std::int32_t south = m_rect.south, north = m_rect.north;
    do
    {
        for (std::uint32_t position = m_position; position < m_end; ++position)
        {
            const geo::SCylRect& b = bounds[position];
            // Latitudes first: most features of a run lie north or south of a small request, and
            // empty bounds (north unset) fail here too.
            if (b.north < south || b.south > north || !b.Intersects(m_rect) || !Accepts(position))
                continue;
            m_position = position + 1;
            m_current = list[position];
            return true;
        }
        m_position = m_end;
    } while (NextNode());
    return false;
}

// ---------------------------------------------------------------------------------------------------

void SerializeFeatureList(arch::CArchive& ar, std::vector<CFeature*>& features)
{
    if (ar.IsStoring())
    {
        ar << static_cast<std::int32_t>(features.size());
        for (const CFeature* f : features)
            ar.WriteObject(f);
        return;
    }
    std::int32_t count = 0;
    ar >> count;
    const auto left = ar.GetBytesLeft();
    // Each reference takes at least two bytes.
    if (count < 0 || (left && static_cast<std::uint64_t>(count) * 2 > *left))
        throw win::CArchiveException(win::CArchiveException::endOfFile, ar.GetFileName());
    features.clear();
    features.reserve(std::min<std::size_t>(static_cast<std::size_t>(count), 4096));
    for (std::int32_t i = 0; i < count; ++i)
    {
        CFeature* f = nullptr;
        ar >> f;
        if (!f)
            throw win::CArchiveException(win::CArchiveException::genericException, ar.GetFileName());
        CHolderTally::Note(ar, f);
        features.push_back(f);
    }
}
} // namespace s57
