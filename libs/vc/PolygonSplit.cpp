#include "vc/PolygonSplit.h"

#include "vc/EdgeIndex.h"
#include "vc/FaceGraph.h"
#include "vc/PlainBounds.h"
#include "vc/Polygon.h"
#include "vc/Predicates.h"

#include "pmx/Logger.h"
#include "pvc/Angle.h"
#include "pvc/Distance.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <numeric>
#include <optional>

namespace vc
{
namespace
{
__extension__ using Int128 = __int128;

// Vertices whose new-edge lists a thread keeps for its next split at most.
constexpr std::size_t MaxKeptAdjacency = std::size_t{1} << 17;

int TruncateSpacing(double value) noexcept
{
    if (!(value < double(INT_MAX)))
        return INT_MAX;
    return value > 0 ? static_cast<int>(value) : 0;
}

// The cut runs: each a list of positions; a reserve count makes the next point begin a new run.
struct SRunList
{
    void AddPoint(const geo::SCylPoint& p)
    {
        if (reserve != 0)
        {
            if (runs.empty() || !runs.back().empty())
                runs.emplace_back();
            runs.back().reserve(reserve);
            reserve = 0;
        }
        if (!runs.empty())
            runs.back().push_back(p);
    }
    std::vector<std::vector<geo::SCylPoint>> runs;
    std::size_t reserve = 0;
};

// The extent's longitudes from west in buckets of 2^shift units. starts[b] .. starts[b + 1] list the
// rays whose west ends lie in bucket b (or before the extent, in bucket 0); none is wider than reach.
struct SRayBuckets
{
    std::int64_t west, east;
    std::int32_t south, north;
    int shift;
    std::int64_t reach;
    const std::int32_t* starts;
    // The buckets of the listed rays in their order, and their count.
    const std::int32_t* bucketAt;
    std::int32_t listed;

    // The buckets of the rays that may meet longitudes lo to hi of the extent.
    std::pair<std::int64_t, std::int64_t> About(std::int64_t lo, std::int64_t hi) const noexcept
    {
        return {std::max<std::int64_t>(0, (lo - reach - west) >> shift), (hi - west) >> shift};
    }
    // The longitudes low .. low + span about lon, where every edge between two of them finds no ray from
    // About: those whose lo's first bucket and hi's last share lon's count of rays before. Empty (no
    // longitude in it) when an edge at lon alone finds one. In 32 bits: the edges lie plainly in the
    // extent, so no vertex's longitude is the type's least, where an empty gap sits.
    struct SGap
    {
        std::int32_t low;
        std::uint32_t span;
        bool Holds(std::int32_t lon) const noexcept
        {
            return static_cast<std::uint32_t>(lon) - static_cast<std::uint32_t>(low) <= span;
        }
    };
    SGap GapAbout(std::int32_t lon) const noexcept
    {
        constexpr std::int64_t Far = std::int64_t{1} << 40;
        const std::int32_t before = starts[About(lon, lon).first];
        // starts[b] equals before for b from the bucket after the last ray before to that of the first
        // ray after.
        const std::int64_t low =
            before == 0 ? -Far : west + reach + (std::int64_t{bucketAt[before - 1] + 1} << shift);
        const std::int64_t high =
            before == listed ? Far : west + (std::int64_t{bucketAt[before]} << shift) - 1;
        if (lon < low || lon > high)
            return {INT32_MIN, 0};
        const std::int64_t from = std::max<std::int64_t>(low, INT32_MIN + 1);
        return {static_cast<std::int32_t>(from),
                static_cast<std::uint32_t>(std::min<std::int64_t>(high, INT32_MAX) - from)};
    }
};

// For the edges from vertex v - 1 to v, v in [from, to): appends v where a ray may meet the edge, or
// where the edge is long (a quarter turn or more) or leaves the range of longitudes, for the caller to
// look at. False when an edge leaves the extent otherwise. A function of its own, so that the loop
// keeps its few values in registers.
bool FindRayCandidates(const CPolygon::SVertex* vertices, std::int32_t from, std::int32_t to,
                       const SRayBuckets& buckets, std::vector<std::int32_t>& out)
{
    const std::int64_t west = buckets.west, east = buckets.east;
    const std::int32_t south = buckets.south, north = buckets.north;
    const std::int32_t* const starts = buckets.starts;
    for (std::int32_t v = from; v < to; ++v)
    {
        const std::int32_t lat = vertices[v].unwrappedLat;
        const std::int32_t lon = vertices[v].unwrappedLon, before = vertices[v - 1].unwrappedLon;
        if (lat < south || lat > north)
            return false;
        const std::int32_t lo = std::min(lon, before), hi = std::max(lon, before);
        if (lo < -geo::Lon180 || hi > geo::Lon180 || std::int64_t{hi} - lo >= geo::Lon180 / 2)
        {
            out.push_back(v);
            continue;
        }
        if (lo < west || hi > east)
            return false;
        const auto [b0, b1] = buckets.About(lo, hi);
        if (starts[b0] != starts[b1 + 1])
            out.push_back(v);
    }
    return true;
}

// FindRayCandidates for edges known to lie plainly in the extent and to be shorter than a quarter turn:
// only the buckets are asked.
void FindRayCandidatesInside(const CPolygon::SVertex* vertices, std::int32_t from, std::int32_t to,
                             const SRayBuckets& buckets, std::vector<std::int32_t>& out)
{
    const std::int32_t* const starts = buckets.starts;
    // The rays are few and a ring's vertices run on between them for long stretches: while it stays in
    // one gap, an edge is passed by one compare.
    SRayBuckets::SGap gap = buckets.GapAbout(vertices[from - 1].unwrappedLon);
    const CPolygon::SVertex *p = vertices + from, *const end = vertices + to;
    for (; p != end; ++p)
    {
        // Two vertices a step.
        while (p + 1 < end && gap.Holds(p[0].unwrappedLon) && gap.Holds(p[1].unwrappedLon))
            p += 2;
        if (p == end)
            break;
        const std::int32_t lon = p->unwrappedLon;
        if (gap.Holds(lon))
            continue;
        const std::int32_t before = p[-1].unwrappedLon;
        const auto [b0, b1] = buckets.About(std::min(lon, before), std::max(lon, before));
        if (starts[b0] != starts[b1 + 1])
            out.push_back(static_cast<std::int32_t>(p - vertices));
        gap = buckets.GapAbout(lon);
    }
}

void AddUnique(std::vector<std::int32_t>& list, std::int32_t v)
{
    if (std::find(list.begin(), list.end(), v) == list.end())
        list.push_back(v);
}
} // namespace

bool GetSplitSpacing(int& lonSpacing, int& latSpacing, unsigned scale, const geo::SCylRect& extent)
{
    pvc::CDistance base(double(scale) * 0.04, pvc::CDistance::Metres);
    const double centreLat = extent.GetCentre().lat * 1e-7 * M_PI / 180.0;
    const double c = std::sqrt(std::cos(centreLat));
    const pvc::CDistance mean(
        std::sqrt(extent.GetWidth(pvc::CAngle::Minutes) * extent.GetHeight(pvc::CAngle::Minutes)) * c,
        pvc::CDistance::NauticalMiles);
    bool raised = false;
    if (mean.GetValue(pvc::CDistance::Metres) / 10 > base.GetValue(pvc::CDistance::Metres))
    {
        base = pvc::CDistance(mean.GetValue(pvc::CDistance::Metres) / 10, pvc::CDistance::Metres);
        raised = true;
    }
    const double m = base.GetValue(pvc::CDistance::NauticalMiles);
    const double r = m * 10000000 / (60 * c);
    lonSpacing = TruncateSpacing(std::trunc(r / c));
    latSpacing = TruncateSpacing(std::trunc(r * c));
    return raised;
}

bool CPolygon::IsInside(const geo::SCylPoint& p, const CEdgeIndex& index) const
{
    const geo::SCylPoint e{m_unwrappedBounds.north == 900000000 ? -900000000 : 900000000,
                           p.lon <= 0 ? p.lon + 1 : p.lon - 1};
    int perimeter = 0, holes = 0;
    for (CEdgeIndex::CQuery q(index, geo::SCylRect(e, p)); q.Next();)
    {
        const SVertex& u = m_vertices[static_cast<std::size_t>(q->first)];
        const SVertex& w = m_vertices[static_cast<std::size_t>(q->second)];
        if (m_rings[static_cast<std::size_t>(u.ring)].count < 2)
            continue;
        const geo::SCylPoint pu = u.Unwrapped(), pw = w.Unwrapped();
        // On the edge settles the answer.
        if ((std::int64_t{pu.lon} - p.lon) * (std::int64_t{pw.lat} - p.lat) ==
                (std::int64_t{pw.lon} - p.lon) * (std::int64_t{pu.lat} - p.lat) &&
            IsBetween(pu, pw, p))
            return false;
        if (SegmentsIntersect(e, p, pu, pw, false))
            ++(u.ring == 0 ? perimeter : holes);
    }
    return perimeter % 2 == 1 && holes % 2 == 0;
}

void CPolygon::AreInside(std::span<const geo::SCylPoint> points, std::vector<char>& inside,
                         const CEdgeIndex& index) const
{
    inside.assign(points.size(), 0);
    const auto oneByOne = [&]
    {
        for (std::size_t k = 0; k < points.size(); ++k)
            inside[k] = IsInside(points[k], index) ? 1 : 0;
    };
    const geo::SCylRect& extent = index.GetExtent();
    if (points.empty() || extent.IsEmpty() || extent.Crosses())
        return oneByOne();
    // Each point's ray as IsInside casts it, with its counts.
    struct SRay
    {
        geo::SCylPoint from, to;
        geo::SCylRect rect;
        int perimeter = 0;
        int holes = 0;
        bool onEdge = false;
    };
    std::vector<SRay> rays(points.size());
    std::int64_t reach = 0;
    for (std::size_t k = 0; k < points.size(); ++k)
    {
        SRay& ray = rays[k];
        const geo::SCylPoint& p = points[k];
        ray.from = p;
        ray.to = {m_unwrappedBounds.north == 900000000 ? -900000000 : 900000000, p.lon <= 0 ? p.lon + 1 : p.lon - 1};
        ray.rect = geo::SCylRect(ray.to, p);
        if (ray.rect.Crosses())
            return oneByOne();
        reach = std::max(reach, std::int64_t{ray.rect.east} - ray.rect.west);
    }
    // The rays by the buckets of their west ends: an edge finds the rays about its longitudes from two
    // counts, and most edges of a long coastline meet none. Each bucket costs a few steps to fill and
    // each edge let through a few dozen, so about the root of sixteen buckets an edge for each ray,
    // within one and 64 a ray.
    const std::int64_t west = extent.west, east = extent.east;
    const auto rayCount = static_cast<std::int64_t>(rays.size());
    const std::int64_t wanted = std::clamp<std::int64_t>(
        static_cast<std::int64_t>(std::sqrt(16.0 * double(m_vertices.size()) * double(rayCount))), rayCount,
        64 * rayCount);
    const int shift = std::bit_width(static_cast<std::uint64_t>((east - west) / wanted));
    const std::int64_t bucketCount = ((east - west) >> shift) + 1;
    std::vector<std::int32_t> first(static_cast<std::size_t>(bucketCount) + 1, 0);
    std::vector<std::int32_t> order;
    const auto bucketOf = [&](const SRay& ray) { return std::max<std::int64_t>(0, (ray.rect.west - west) >> shift); };
    // A ray beyond either end of the extent meets no edge lying in it.
    const auto listed = [&](const SRay& ray) { return ray.rect.east >= west && ray.rect.west <= east; };
    for (const SRay& ray : rays)
        if (listed(ray))
            ++first[static_cast<std::size_t>(bucketOf(ray)) + 1];
    for (std::size_t b = 1; b < first.size(); ++b)
        first[b] += first[b - 1];
    order.resize(static_cast<std::size_t>(first.back()));
    {
        std::vector<std::int32_t> next(first.begin(), first.end() - 1);
        for (std::size_t k = 0; k < rays.size(); ++k)
            if (listed(rays[k]))
                order[static_cast<std::size_t>(next[static_cast<std::size_t>(bucketOf(rays[k]))]++)] =
                    static_cast<std::int32_t>(k);
    }
    std::vector<std::int32_t> bucketAt(order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        bucketAt[i] = static_cast<std::int32_t>(bucketOf(rays[static_cast<std::size_t>(order[i])]));
    const SRayBuckets buckets{west,
                              east,
                              extent.south,
                              extent.north,
                              shift,
                              reach,
                              first.data(),
                              bucketAt.data(),
                              static_cast<std::int32_t>(order.size())};
    // IsInside's tests of one edge, whose rectangle meets the ray's.
    const auto test = [](SRay& ray, const geo::SCylPoint& pu, const geo::SCylPoint& pw, bool perimeter)
    {
        const geo::SCylPoint& p = ray.from;
        if ((std::int64_t{pu.lon} - p.lon) * (std::int64_t{pw.lat} - p.lat) ==
                (std::int64_t{pw.lon} - p.lon) * (std::int64_t{pu.lat} - p.lat) &&
            IsBetween(pu, pw, p))
            ray.onEdge = true;
        else if (SegmentsIntersect(ray.to, p, pu, pw, false))
            ++(perimeter ? ray.perimeter : ray.holes);
    };
    // The edges that may meet a ray, by their end vertices: each ring's closing edge, and the others
    // that FindRayCandidates lets through.
    thread_local std::vector<std::int32_t> candidatesByThread;
    std::vector<std::int32_t>& candidates = candidatesByThread;
    candidates.clear();
    // An index of this polygon's ring edges alone (one entry a vertex), all plainly inside an extent
    // within half a turn either side and narrower than a quarter turn, leaves FindRayCandidates only
    // its buckets to ask: its other tests all pass.
    const bool edgesInside = index.GetEntryCount() == static_cast<int>(m_vertices.size()) && west >= -geo::Lon180 &&
                        east <= geo::Lon180 && east - west < geo::Lon180 / 2 && index.AreAllInside();
    for (const SRing& ring : m_rings)
    {
        candidates.push_back(ring.first);
        if (edgesInside)
            FindRayCandidatesInside(m_vertices.data(), ring.first + 1, ring.first + ring.count, buckets, candidates);
        else if (!FindRayCandidates(m_vertices.data(), ring.first + 1, ring.first + ring.count, buckets, candidates))
            return oneByOne();
    }
    // Each edge meets the rays its rectangle meets, as the index would yield them, while every edge
    // lies plainly in the index's extent.
    for (const std::int32_t v : candidates)
    {
        const SVertex& b = m_vertices[static_cast<std::size_t>(v)];
        const SRing& ring = m_rings[static_cast<std::size_t>(b.ring)];
        const SVertex& a = m_vertices[static_cast<std::size_t>(v == ring.first ? ring.first + ring.count - 1 : v - 1)];
        const geo::SCylRect r = SegmentRect(a.Unwrapped(), b.Unwrapped());
        if (r.Crosses() || r.south < extent.south || r.north > extent.north || r.west < west || r.east > east)
            return oneByOne();
        if (ring.count < 2)
            continue;
        const auto [b0, b1] = buckets.About(r.west, r.east);
        for (std::int32_t i = first[static_cast<std::size_t>(b0)]; i < first[static_cast<std::size_t>(b1) + 1]; ++i)
            if (SRay& ray = rays[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])];
                !ray.onEdge && r.Intersects(ray.rect))
                test(ray, a.Unwrapped(), b.Unwrapped(), a.ring == 0);
    }
    for (std::size_t k = 0; k < rays.size(); ++k)
        inside[k] = !rays[k].onEdge && rays[k].perimeter % 2 == 1 && rays[k].holes % 2 == 0 ? 1 : 0;
}

void CPolygon::CollectCrossings(std::vector<geo::SCylPoint>& out, const CEdgeIndex& index,
                                const geo::SCylPoint& s, const geo::SCylPoint& t) const
{
    out.clear();
    for (CEdgeIndex::CQuery q(index, geo::SCylRect(s, t)); q.Next();)
    {
        const geo::SCylPoint p = m_vertices[static_cast<std::size_t>(q->first)].Unwrapped();
        const geo::SCylPoint r = m_vertices[static_cast<std::size_t>(q->second)].Unwrapped();
        const bool sOn = Orientation(p, r, s) == 0;
        const bool tOn = Orientation(p, r, t) == 0;
        if (!sOn && !tOn)
        {
            if (!SegmentsIntersect(s, t, p, r, false))
                continue;
            // 128 bits: the product of two spans can pass 2^63.
            if (s.lat == t.lat)
                out.push_back({s.lat, static_cast<std::int32_t>(p.lon - (Int128{p.lon} - r.lon) *
                                                                            (Int128{p.lat} - s.lat) /
                                                                            (Int128{p.lat} - r.lat))});
            else
                out.push_back(
                    {static_cast<std::int32_t>(p.lat - (Int128{p.lat} - r.lat) * (Int128{p.lon} - s.lon) /
                                                           (Int128{p.lon} - r.lon)),
                     s.lon});
        }
        else if (!sOn)
        {
            if (IsBetween(p, r, t))
                out.push_back(t);
        }
        else if (IsBetween(p, r, s))
        {
            out.push_back(s);
        }
    }
}

bool CPolygon::ExpandComponent(SComponent& component,
                               const std::vector<std::vector<std::int32_t>>& adjacency) const
{
    std::vector<std::int32_t> found;
    const std::size_t end = component.vertices.size();
    // Vertices before `expanded` had all their neighbours added by an earlier pass.
    for (std::size_t k = component.expanded; k < end; ++k)
        for (std::int32_t w : adjacency[static_cast<std::size_t>(component.vertices[k])])
            if (!component.hasVertex[static_cast<std::size_t>(w)])
                found.push_back(w);
    component.expanded = end;
    for (std::int32_t w : found)
    {
        if (!component.hasVertex[static_cast<std::size_t>(w)])
        {
            component.hasVertex[static_cast<std::size_t>(w)] = 1;
            component.vertices.push_back(w);
        }
        const std::int32_t r = m_vertices[static_cast<std::size_t>(w)].ring;
        if (component.hasRing[static_cast<std::size_t>(r)])
            continue;
        component.hasRing[static_cast<std::size_t>(r)] = 1;
        component.rings.push_back(r);
        const SRing& ring = m_rings[static_cast<std::size_t>(r)];
        for (std::int32_t v = ring.first; v < ring.first + ring.count; ++v)
            if (!component.hasVertex[static_cast<std::size_t>(v)])
            {
                component.hasVertex[static_cast<std::size_t>(v)] = 1;
                component.vertices.push_back(v);
            }
    }
    return component.vertices.size() > end;
}

void CPolygon::Split(std::vector<SPart>& parts, int lonSpacing, int latSpacing, pmx::CLogger* log,
                     const bool* cancel)
{
    const auto cancelled = [cancel] { return cancel != nullptr && *cancel; };
    // A part the caller's list still holds lends its vertex list to an uncut perimeter: a list kept
    // between calls then makes the common single part without allocating.
    std::vector<std::int32_t> spare;
    if (!parts.empty())
        spare = std::move(parts.front().vertices);
    parts.clear();
    const auto addPerimeter = [&]() -> SPart&
    {
        const std::int32_t first = m_rings[0].first, count = m_rings[0].count;
        spare.resize(static_cast<std::size_t>(count));
        std::iota(spare.begin(), spare.end(), first);
        return parts.emplace_back(this, std::move(spare));
    };
    FinishRing();
    if (m_vertices.size() < 3 || m_rings.empty())
        return;
    OrientRings();

    // 64 bits throughout: spacings near the int limit (no grid wanted) must not overflow.
    std::int64_t a = lonSpacing, b = latSpacing;
    std::int64_t step = 0;
    if (a > 0 && b > 0)
    {
        const double cells = (double(m_unwrappedBounds.GetWidth()) / double(a)) *
                             (double(m_unwrappedBounds.GetHeight()) / double(b));
        if (cells > 1000)
        {
            const double s = std::sqrt(cells / 1000);
            a = static_cast<std::int64_t>(std::trunc(double(a) * s)) + 1;
            b = static_cast<std::int64_t>(std::trunc(double(b) * s)) + 1;
        }
        step = ((a + b) / 20) & ~std::int64_t{1};
    }
    const bool poles = m_bounds.north == 900000000 && m_bounds.south == -900000000;
    if (step < 8 || poles)
    {
        QString text =
            m_rings.size() == 1
                ? QStringLiteral("Warning: Unable to split polygon.")
                : QStringLiteral("Error: Unable to split polygon with holes (holes will be lost).");
        if (step < 8)
            text += QStringLiteral(" Spacing too small.");
        if (poles)
            text += QStringLiteral(" Covers both N and S poles.");
        if (log != nullptr)
            log->Log(2, text);
        addPerimeter();
        return;
    }

    const std::int64_t latStep = std::max(b, 4 * step) - std::max(b, 4 * step) % step;
    const std::int64_t lonStep = std::max(a, 4 * step) - std::max(a, 4 * step) % step;
    const std::int64_t north = m_unwrappedBounds.north, south = m_unwrappedBounds.south;
    const std::int64_t east = m_unwrappedBounds.east, west = m_unwrappedBounds.west;
    std::int64_t hm = north - south;
    hm = hm < 3 * step ? hm / 2 : hm % step + 2 * step;
    std::int64_t wm = east - west;
    wm = wm > 3 * step ? wm % step + 2 * step : wm / 2;
    geo::SCylRect grid;
    grid.Set(static_cast<std::int32_t>(north - hm / 2), static_cast<std::int32_t>(south + hm - hm / 2),
             static_cast<std::int32_t>(east - wm / 2), static_cast<std::int32_t>(west + wm - wm / 2),
             10000000);
    const std::int64_t rows = (std::int64_t{grid.GetHeight()} + latStep / 2) / latStep;
    const std::int64_t cols = (std::int64_t{grid.GetWidth()} + lonStep / 2) / lonStep;

    const auto original = static_cast<std::int32_t>(m_vertices.size());
    const bool gridCuts = rows > 0 && cols > 0 && (rows > 1 || cols > 1) && original > 10;
    if (!gridCuts && m_rings.size() == 1)
    {
        // Nothing to cut or bridge: the face graph would walk the ring from its first vertex in ring
        // order, so the ring is its own part.
        if (cancelled())
            return;
        SPart& part = addPerimeter();
        // The part is ring 0 in ring order, whose area orienting found.
        part.area = GetRingArea2(0);
        if (!(part.area > 0))
            parts.pop_back();
        return;
    }
    CEdgeIndex index(GetIndexExtent(), original);
    // Every query of the split goes to the grid, so the tree is never built.
    index.AddGrid();
    const SVertex* const vertices = m_vertices.data();
    for (const SRing& ring : m_rings)
    {
        index.InsertRing(
            ring.first, ring.count, [vertices](int v) { return vertices[v].Unwrapped(); },
            &ring.unwrappedBounds);
        if (cancelled())
            return;
    }

    SRunList runs;
    if (gridCuts)
    {
        const auto latOf = [&](std::int64_t j)
        { return static_cast<std::int32_t>(j == rows ? grid.north : grid.south + j * latStep); };
        const auto lonOf = [&](std::int64_t i)
        { return static_cast<std::int32_t>(i == cols ? grid.east : grid.west + i * lonStep); };
        // The nodes and the corners' middles, asked together.
        std::vector<geo::SCylPoint> asked;
        std::vector<char> inside;
        for (std::int64_t j = 0; j <= rows; ++j)
            for (std::int64_t i = 0; i <= cols; ++i)
                asked.push_back({latOf(j), lonOf(i)});
        for (std::int64_t lon : {west + (grid.west - west) / 2, east + (grid.east - east) / 2})
            for (std::int64_t lat : {(south + grid.south) / 2, (north + grid.north) / 2})
                asked.push_back({static_cast<std::int32_t>(lat), static_cast<std::int32_t>(lon)});
        AreInside(asked, inside, index);
        std::vector<std::vector<geo::SCylPoint>> rowNodes(static_cast<std::size_t>(rows + 1));
        std::vector<std::vector<geo::SCylPoint>> colNodes(static_cast<std::size_t>(cols + 1));
        std::size_t k = 0;
        for (std::int64_t j = 0; j <= rows; ++j)
            for (std::int64_t i = 0; i <= cols; ++i, ++k)
            {
                if (!inside[k])
                    continue;
                const geo::SCylPoint node = asked[k];
                runs.reserve = 1;
                runs.AddPoint(node);
                rowNodes[static_cast<std::size_t>(j)].push_back(node);
                colNodes[static_cast<std::size_t>(i)].push_back(node);
                if (cancelled())
                    return;
            }
        for (; k < asked.size(); ++k)
        {
            if (inside[k])
            {
                runs.reserve = 1;
                runs.AddPoint(asked[k]);
            }
            if (cancelled())
                return;
        }
        // Along each grid line, the stretches between its crossings and inside nodes; those whose
        // middles are inside are cut.
        struct SStretch
        {
            geo::SCylPoint p, q;
            bool horizontal;
        };
        std::vector<SStretch> stretches;
        std::vector<geo::SCylPoint> points;
        asked.clear();
        const auto along = [](const geo::SCylPoint& from, std::int64_t d, bool horizontal)
        {
            return horizontal ? geo::SCylPoint{from.lat, static_cast<std::int32_t>(from.lon + d)}
                              : geo::SCylPoint{static_cast<std::int32_t>(from.lat + d), from.lon};
        };
        const auto gapOf = [](const SStretch& s)
        { return s.horizontal ? std::int64_t{s.q.lon} - s.p.lon : std::int64_t{s.q.lat} - s.p.lat; };
        const auto addLine = [&](const geo::SCylPoint& s, const geo::SCylPoint& t,
                                 const std::vector<geo::SCylPoint>& nodes, bool horizontal)
        {
            CollectCrossings(points, index, s, t);
            points.insert(points.end(), nodes.begin(), nodes.end());
            std::sort(points.begin(), points.end(),
                      [](const geo::SCylPoint& p, const geo::SCylPoint& q)
                      { return p.lat != q.lat ? p.lat < q.lat : p.lon < q.lon; });
            for (std::size_t n = 0; n + 1 < points.size(); ++n)
            {
                const SStretch& stretch = stretches.emplace_back(SStretch{points[n], points[n + 1], horizontal});
                asked.push_back(along(stretch.p, gapOf(stretch) / 2, horizontal));
            }
            return !cancelled();
        };
        for (std::int64_t j = 0; j <= rows; ++j)
            if (!addLine({latOf(j), grid.west}, {latOf(j), grid.east}, rowNodes[static_cast<std::size_t>(j)],
                         true))
                return;
        for (std::int64_t i = 0; i <= cols; ++i)
            if (!addLine({grid.south, lonOf(i)}, {grid.north, lonOf(i)},
                         colNodes[static_cast<std::size_t>(i)], false))
                return;
        AreInside(asked, inside, index);
        for (k = 0; k < stretches.size(); ++k)
        {
            const SStretch& s = stretches[k];
            const std::int64_t gap = gapOf(s);
            if (inside[k])
            {
                runs.reserve = 2;
                if (gap > 2 * step)
                {
                    runs.AddPoint(along(s.p, step / 2, s.horizontal));
                    runs.AddPoint(along(s.q, -(step / 2), s.horizontal));
                }
                else if (gap > 2)
                {
                    runs.AddPoint(asked[k]);
                }
            }
            if (cancelled())
                return;
        }
    }

    std::vector<std::int32_t> runNumbers(static_cast<std::size_t>(original), -1);
    std::vector<std::pair<std::int32_t, std::int32_t>> newEdges;
    for (std::size_t r = 0; r < runs.runs.size(); ++r)
    {
        const std::vector<geo::SCylPoint>& run = runs.runs[r];
        if (run.empty())
            continue;
        const auto first = static_cast<std::int32_t>(m_vertices.size());
        for (const geo::SCylPoint& p : run)
        {
            AddSinglePoint(p);
            runNumbers.push_back(static_cast<std::int32_t>(r));
        }
        const auto last = static_cast<std::int32_t>(m_vertices.size()) - 1;
        if (run.size() == 2)
            newEdges.emplace_back(last, first);
        index.Insert(last, first, run.back(), run.front());
        if (cancelled())
            return;
    }
    const std::size_t count = m_vertices.size();
    // The new edges by vertex: most lists stay empty, and a thread's lists are kept for its next
    // split, as making one for every vertex of a long coastline cost more than the search using them.
    thread_local std::vector<std::vector<std::int32_t>> kept;
    std::vector<std::vector<std::int32_t>> own;
    std::vector<std::vector<std::int32_t>>& adjacency = count <= MaxKeptAdjacency ? kept : own;
    if (adjacency.size() < count)
        adjacency.resize(count);
    for (std::size_t v = 0; v < count; ++v)
        adjacency[v].clear();
    const auto join = [&](std::int32_t u, std::int32_t w)
    {
        AddUnique(adjacency[static_cast<std::size_t>(u)], w);
        AddUnique(adjacency[static_cast<std::size_t>(w)], u);
    };
    for (const auto& [u, w] : newEdges)
        join(u, w);
    const auto degree = [&](std::int32_t v) { return adjacency[static_cast<std::size_t>(v)].size(); };

    std::vector<std::int32_t> dangling;
    SAlignedPoints aligned;
    GetAlignedPoints(aligned);
    for (auto v = original; v < static_cast<std::int32_t>(count); ++v)
        if (degree(v) < 2)
            dangling.push_back(v);
    for (std::size_t k = 0; k < dangling.size(); ++k)
    {
        const std::int32_t v = dangling[k];
        if (degree(v) < 2)
        {
            const std::int32_t n = degree(v) == 1 ? adjacency[static_cast<std::size_t>(v)][0] : -1;
            const SCandidate found = FindConnection(v, n, runNumbers, index, &aligned);
            const std::int32_t c = found.to;
            if (c != -1)
            {
                newEdges.emplace_back(v, c);
                join(v, c);
                index.Insert(v, c, m_vertices[static_cast<std::size_t>(v)].Unwrapped(),
                             m_vertices[static_cast<std::size_t>(c)].Unwrapped());
                if (degree(v) == 1)
                    dangling.push_back(v);
                if (degree(c) == 1 && c <= v && c >= original)
                    dangling.push_back(c);
            }
        }
        if (cancelled())
            return;
    }

    const std::size_t ringCount = m_rings.size();
    std::vector<std::int32_t> labels(ringCount);
    for (std::size_t r = 0; r < ringCount; ++r)
        labels[r] = static_cast<std::int32_t>(r);
    SComponent component;
    component.hasVertex.assign(count, 0);
    component.hasRing.assign(ringCount, 0);
    for (std::size_t l = 0; l < ringCount; ++l)
    {
        if (labels[l] != static_cast<std::int32_t>(l))
            continue;
        for (std::int32_t v : component.vertices)
            component.hasVertex[static_cast<std::size_t>(v)] = 0;
        for (std::int32_t r : component.rings)
            component.hasRing[static_cast<std::size_t>(r)] = 0;
        component.vertices.clear();
        component.rings.assign(1, static_cast<std::int32_t>(l));
        component.hasRing[l] = 1;
        component.expanded = 0;
        for (std::int32_t v = m_rings[l].first; v < m_rings[l].first + m_rings[l].count; ++v)
        {
            component.vertices.push_back(v);
            component.hasVertex[static_cast<std::size_t>(v)] = 1;
        }
        do
        {
            if (cancelled())
                return;
        } while (ExpandComponent(component, adjacency));
        for (std::int32_t r : component.rings)
            labels[static_cast<std::size_t>(r)] = static_cast<std::int32_t>(l);
        if (cancelled())
            return;
    }

    // Made for the first bridge; bridges join vertices the index holds already, so they stay as they are.
    SBridgeTargets bridgeTargets;
    std::optional<bool> haveTargets;
    // What the searches share: a hole bridged to a later one is searched again with it.
    SBridgeMemory memory;
    // Each label's rings as a list (made before the first bridge), so that a bridge hands a label's rings
    // to another without a pass over every label.
    std::vector<std::int32_t> firstRing, lastRing, nextRing;
    // Puts the run of rings first..last behind label l's.
    const auto append = [&](std::size_t l, std::int32_t first, std::int32_t last)
    {
        (lastRing[l] == -1 ? firstRing[l] : nextRing[static_cast<std::size_t>(lastRing[l])]) = first;
        lastRing[l] = last;
    };
    // Labels before the first nonzero one stay zero, as a bridge only relabels a nonzero label.
    auto next = labels.begin();
    for (;;)
    {
        next = std::find_if(next, labels.end(), [](std::int32_t label) { return label != 0; });
        if (next == labels.end())
            break;
        if (firstRing.empty())
        {
            firstRing.assign(ringCount, -1);
            lastRing.assign(ringCount, -1);
            nextRing.assign(ringCount, -1);
            for (std::size_t r = 0; r < ringCount; ++r)
                append(static_cast<std::size_t>(labels[r]), static_cast<std::int32_t>(r),
                       static_cast<std::int32_t>(r));
        }
        const std::int32_t label = *next;
        const SRing& ring = m_rings[static_cast<std::size_t>(label)];
        std::int32_t target = 0;
        if (ring.count == 1 && degree(ring.first) < 2)
        {
            // A lone cut point is left unconnected.
        }
        else
        {
            if (!haveTargets)
                haveTargets = GetBridgeTargets(bridgeTargets, index);
            memory.rings.clear();
            for (std::int32_t r = firstRing[static_cast<std::size_t>(label)]; r != -1;
                 r = nextRing[static_cast<std::size_t>(r)])
                memory.rings.push_back(r);
            std::sort(memory.rings.begin(), memory.rings.end());
            const SCandidate bridge =
                FindBridge(label, labels, index, *haveTargets ? &bridgeTargets : nullptr, &memory);
            if (bridge.from == -1)
            {
                if (log != nullptr)
                    log->Log(2, QStringLiteral("vc::CPolygon::Split() failed"));
                return;
            }
            newEdges.emplace_back(bridge.from, bridge.to);
            join(bridge.from, bridge.to);
            index.Insert(bridge.from, bridge.to,
                         m_vertices[static_cast<std::size_t>(bridge.from)].Unwrapped(),
                         m_vertices[static_cast<std::size_t>(bridge.to)].Unwrapped());
            target = labels[static_cast<std::size_t>(m_vertices[static_cast<std::size_t>(bridge.to)].ring)];
        }
        const auto from = static_cast<std::size_t>(label), to = static_cast<std::size_t>(target);
        for (std::int32_t r = firstRing[from]; r != -1; r = nextRing[static_cast<std::size_t>(r)])
            labels[static_cast<std::size_t>(r)] = target;
        append(to, firstRing[from], lastRing[from]);
        firstRing[from] = lastRing[from] = -1;
        if (cancelled())
            return;
    }

    CFaceGraph graph(*this);
    for (const auto& [u, w] : newEdges)
    {
        graph.AddEdge(u, w, CFaceGraph::eCut);
        graph.AddEdge(w, u, CFaceGraph::eCut);
    }
    graph.AddRingEdges();
    graph.PruneDeadEnds();
    graph.RemoveStraightCutVertices();
    {
        CFaceTable table;
        if (!graph.MergeThinFaces(table, cancel))
            return;
    }
    graph.OutputFaces(parts);
}
} // namespace vc
