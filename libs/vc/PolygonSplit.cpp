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

namespace vc
{
namespace
{
__extension__ using Int128 = __int128;

// Entries of the ray bands a thread keeps for its next split at most.
constexpr std::size_t MaxKeptRayEntries = std::size_t{1} << 18;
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

struct CPolygon::SRayEdges
{
    std::int64_t west = 0;           // of band 0
    int shift = 0;                   // every band is 2^shift units wide
    std::vector<std::int32_t> first; // band b's edges are edges[first[b] .. first[b + 1])
    std::vector<std::pair<std::int32_t, std::int32_t>> edges;
};

bool CPolygon::MakeRayEdges(SRayEdges& out, const geo::SCylRect& extent) const
{
    if (extent.IsEmpty() || extent.Crosses())
        return false;
    // The entries Split puts in the index: each edge of every ring, single points included. Their
    // longitude spans are kept for the thread between splits, as are the band lists of out: fresh
    // lists the size of a long coastline cost more in page faults than filling them.
    thread_local std::vector<std::pair<std::int64_t, std::int64_t>> spans;
    if (spans.capacity() > MaxKeptRayEntries)
        std::vector<std::pair<std::int64_t, std::int64_t>>().swap(spans);
    spans.clear();
    spans.reserve(m_vertices.size());
    std::int64_t west = INT64_MAX, east = INT64_MIN;
    for (const SRing& ring : m_rings)
        for (std::int32_t k = ring.first; k < ring.first + ring.count; ++k)
        {
            const std::int32_t prev = k == ring.first ? ring.first + ring.count - 1 : k - 1;
            const geo::SCylRect r = SegmentRect(m_vertices[static_cast<std::size_t>(prev)].Unwrapped(),
                                                m_vertices[static_cast<std::size_t>(k)].Unwrapped());
            // The index answers exactly only for what lies in its extent.
            if (r.Crosses() || r.south < extent.south || r.north > extent.north || r.west < extent.west ||
                r.east > extent.east)
                return false;
            spans.emplace_back(r.west, r.east);
            west = std::min<std::int64_t>(west, r.west);
            east = std::max<std::int64_t>(east, r.east);
        }
    if (spans.empty())
        return false;
    const std::size_t n = spans.size();
    // About two edges a band; fewer, wider bands while the entries would pass eight an edge.
    std::int64_t count = std::max<std::int64_t>(1, static_cast<std::int64_t>(n / 2));
    int shift = 0;
    for (;;)
    {
        shift = std::bit_width(static_cast<std::uint64_t>((east - west) / count));
        std::int64_t entries = 0;
        for (const auto& [lo, hi] : spans)
            entries += ((hi - west) >> shift) - ((lo - west) >> shift) + 1;
        if (entries <= 8 * static_cast<std::int64_t>(n) || count == 1)
            break;
        count = std::max<std::int64_t>(1, count / 4);
    }
    out.shift = shift;
    out.west = west;
    count = ((east - west) >> shift) + 1;
    // Band b's count at first[b + 2], summed to its start there, then advanced past each edge placed:
    // first[b + 1] ends as band b's end, the start of band b + 1. Each span becomes its bands here.
    std::vector<std::int32_t>& first = out.first;
    first.assign(static_cast<std::size_t>(count) + 2, 0);
    std::int32_t* const starts = first.data();
    for (auto& [lo, hi] : spans)
    {
        lo = (lo - west) >> shift;
        hi = (hi - west) >> shift;
        for (std::int64_t b = lo; b <= hi; ++b)
            ++starts[b + 2];
    }
    for (std::size_t b = 2; b < first.size(); ++b)
        first[b] += first[b - 1];
    out.edges.resize(static_cast<std::size_t>(first.back()));
    // The edges in ring order, as listed above.
    auto* const edges = out.edges.data();
    std::size_t k = 0;
    for (const SRing& ring : m_rings)
        for (std::int32_t v = ring.first; v < ring.first + ring.count; ++v, ++k)
        {
            const std::int32_t prev = v == ring.first ? ring.first + ring.count - 1 : v - 1;
            for (std::int64_t b = spans[k].first; b <= spans[k].second; ++b)
                edges[starts[b + 1]++] = {prev, v};
        }
    first.pop_back();
    return true;
}

bool CPolygon::IsInside(const geo::SCylPoint& p, const CEdgeIndex& index) const
{
    return IsInside(p, index, nullptr);
}

bool CPolygon::IsInside(const geo::SCylPoint& p, const CEdgeIndex& index, const SRayEdges* rays) const
{
    const geo::SCylPoint e{m_unwrappedBounds.north == 900000000 ? -900000000 : 900000000,
                           p.lon <= 0 ? p.lon + 1 : p.lon - 1};
    const geo::SCylRect query(e, p);
    int perimeter = 0, holes = 0;
    // False when p lies on the edge, which settles the answer.
    const auto edge = [&](std::int32_t first, std::int32_t second)
    {
        const SVertex& u = m_vertices[static_cast<std::size_t>(first)];
        const SVertex& w = m_vertices[static_cast<std::size_t>(second)];
        if (m_rings[static_cast<std::size_t>(u.ring)].count < 2)
            return true;
        const geo::SCylPoint pu = u.Unwrapped(), pw = w.Unwrapped();
        if ((std::int64_t{pu.lon} - p.lon) * (std::int64_t{pw.lat} - p.lat) ==
                (std::int64_t{pw.lon} - p.lon) * (std::int64_t{pu.lat} - p.lat) &&
            IsBetween(pu, pw, p))
            return false;
        if (SegmentsIntersect(e, p, pu, pw, false))
            ++(u.ring == 0 ? perimeter : holes);
        return true;
    };
    if (rays)
    {
        // The edges whose rectangles meet the ray's, as the index yields them: each once, in the
        // first band of the ray's that it lies in.
        const auto count = static_cast<std::int64_t>(rays->first.size()) - 1;
        const std::int64_t b0 =
            std::clamp<std::int64_t>((query.west - rays->west) >> rays->shift, 0, count - 1);
        const std::int64_t b1 =
            std::clamp<std::int64_t>((query.east - rays->west) >> rays->shift, 0, count - 1);
        for (std::int64_t b = b0; b <= b1; ++b)
        {
            const std::int64_t bandWest = rays->west + (b << rays->shift);
            const auto end = rays->first[static_cast<std::size_t>(b + 1)];
            for (std::int32_t i = rays->first[static_cast<std::size_t>(b)]; i < end; ++i)
            {
                const auto [first, second] = rays->edges[static_cast<std::size_t>(i)];
                const geo::SCylRect r = SegmentRect(m_vertices[static_cast<std::size_t>(first)].Unwrapped(),
                                                    m_vertices[static_cast<std::size_t>(second)].Unwrapped());
                if ((b > b0 && r.west < bandWest) || !r.Intersects(query))
                    continue;
                if (!edge(first, second))
                    return false;
            }
        }
    }
    else
        for (CEdgeIndex::CQuery q(index, query); q.Next();)
            if (!edge(q->first, q->second))
                return false;
    return perimeter % 2 == 1 && holes % 2 == 0;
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
    for (const SRing& ring : m_rings)
        for (std::int32_t k = ring.first; k < ring.first + ring.count; ++k)
        {
            const std::int32_t prev = k == ring.first ? ring.first + ring.count - 1 : k - 1;
            index.Insert(prev, k, m_vertices[static_cast<std::size_t>(prev)].Unwrapped(),
                         m_vertices[static_cast<std::size_t>(k)].Unwrapped());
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
        thread_local SRayEdges bands;
        const SRayEdges* rays = MakeRayEdges(bands, index.GetExtent()) ? &bands : nullptr;
        std::vector<std::vector<geo::SCylPoint>> rowNodes(static_cast<std::size_t>(rows + 1));
        std::vector<std::vector<geo::SCylPoint>> colNodes(static_cast<std::size_t>(cols + 1));
        for (std::int64_t j = 0; j <= rows; ++j)
            for (std::int64_t i = 0; i <= cols; ++i)
            {
                const geo::SCylPoint node{latOf(j), lonOf(i)};
                if (!IsInside(node, index, rays))
                    continue;
                runs.reserve = 1;
                runs.AddPoint(node);
                rowNodes[static_cast<std::size_t>(j)].push_back(node);
                colNodes[static_cast<std::size_t>(i)].push_back(node);
                if (cancelled())
                    return;
            }
        for (std::int64_t lon : {west + (grid.west - west) / 2, east + (grid.east - east) / 2})
            for (std::int64_t lat : {(south + grid.south) / 2, (north + grid.north) / 2})
            {
                const geo::SCylPoint corner{static_cast<std::int32_t>(lat), static_cast<std::int32_t>(lon)};
                if (IsInside(corner, index, rays))
                {
                    runs.reserve = 1;
                    runs.AddPoint(corner);
                }
                if (cancelled())
                    return;
            }
        std::vector<geo::SCylPoint> points;
        const auto cutLine = [&](const geo::SCylPoint& s, const geo::SCylPoint& t,
                                 const std::vector<geo::SCylPoint>& nodes, bool horizontal)
        {
            CollectCrossings(points, index, s, t);
            points.insert(points.end(), nodes.begin(), nodes.end());
            std::sort(points.begin(), points.end(),
                      [](const geo::SCylPoint& p, const geo::SCylPoint& q)
                      { return p.lat != q.lat ? p.lat < q.lat : p.lon < q.lon; });
            for (std::size_t k = 0; k + 1 < points.size(); ++k)
            {
                const geo::SCylPoint p = points[k], q = points[k + 1];
                const std::int64_t gap =
                    horizontal ? std::int64_t{q.lon} - p.lon : std::int64_t{q.lat} - p.lat;
                const auto along = [&](const geo::SCylPoint& from, std::int64_t d)
                {
                    return horizontal ? geo::SCylPoint{from.lat, static_cast<std::int32_t>(from.lon + d)}
                                      : geo::SCylPoint{static_cast<std::int32_t>(from.lat + d), from.lon};
                };
                const geo::SCylPoint middle = along(p, gap / 2);
                if (IsInside(middle, index, rays))
                {
                    runs.reserve = 2;
                    if (gap > 2 * step)
                    {
                        runs.AddPoint(along(p, step / 2));
                        runs.AddPoint(along(q, -(step / 2)));
                    }
                    else if (gap > 2)
                    {
                        runs.AddPoint(middle);
                    }
                }
                if (cancelled())
                    return false;
            }
            return true;
        };
        for (std::int64_t j = 0; j <= rows; ++j)
            if (!cutLine({latOf(j), grid.west}, {latOf(j), grid.east}, rowNodes[static_cast<std::size_t>(j)],
                         true))
                return;
        for (std::int64_t i = 0; i <= cols; ++i)
            if (!cutLine({grid.south, lonOf(i)}, {grid.north, lonOf(i)},
                         colNodes[static_cast<std::size_t>(i)], false))
                return;
        if (bands.edges.capacity() > MaxKeptRayEntries)
            bands = SRayEdges();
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
    for (auto v = original; v < static_cast<std::int32_t>(count); ++v)
        if (degree(v) < 2)
            dangling.push_back(v);
    for (std::size_t k = 0; k < dangling.size(); ++k)
    {
        const std::int32_t v = dangling[k];
        if (degree(v) < 2)
        {
            const std::int32_t n = degree(v) == 1 ? adjacency[static_cast<std::size_t>(v)][0] : -1;
            const SCandidate found = FindConnection(v, n, runNumbers, index);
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

    for (;;)
    {
        const auto next =
            std::find_if(labels.begin(), labels.end(), [](std::int32_t label) { return label != 0; });
        if (next == labels.end())
            break;
        const std::int32_t label = *next;
        const SRing& ring = m_rings[static_cast<std::size_t>(label)];
        std::int32_t target = 0;
        if (ring.count == 1 && degree(ring.first) < 2)
        {
            // A lone cut point is left unconnected.
        }
        else
        {
            const SCandidate bridge = FindBridge(label, labels, index);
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
        std::replace(labels.begin(), labels.end(), label, target);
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
