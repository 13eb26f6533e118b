// The Weiler-Atherton clip of one parametric area by another: find every crossing of the two boundaries,
// order them along each edge, and trace the result rings by changing boundary at each crossing. Without
// crossings a vote over sampled vertices decides whether one area lies inside the other.

#include "geo/GeoAreaParametric.h"
#include "geo/PossiblyIntersectingSegments.h"

#include <algorithm>

namespace geo
{
namespace
{
using pvc::CGeoPoint;
using CArcPoint = CGeoArea_Parametric::CArcPoint;

const pvc::CDistance& AtVertexTolerance()
{
    static const pvc::CDistance tolerance(0.0001, pvc::CDistance::Metres);
    return tolerance;
}

// One step of a boundary walk: a vertex of the area, or a crossing number.
struct SEntry
{
    bool crossing = false;
    int index = 0;
};

struct SBoundary
{
    const std::vector<CArcPoint>& vertices;
    std::vector<std::vector<int>> edgeCrossings;
    std::vector<SEntry> sequence;
    // Per crossing: its place in the sequence and the edge it lies on.
    std::vector<int> position;
    std::vector<int> edge;

    explicit SBoundary(const std::vector<CArcPoint>& v) : vertices(v), edgeCrossings(v.size()) {}

    void Trace(const std::vector<CGeoPoint>& points)
    {
        position.assign(points.size(), 0);
        edge.assign(points.size(), 0);
        for (std::size_t i = 0; i < vertices.size(); ++i)
        {
            CGeoArea_Parametric::SortCrossingsAlongEdge(vertices[i], points, edgeCrossings[i]);
            sequence.push_back({false, static_cast<int>(i)});
            for (const int k : edgeCrossings[i])
            {
                position[static_cast<std::size_t>(k)] = static_cast<int>(sequence.size());
                edge[static_cast<std::size_t>(k)] = static_cast<int>(i);
                sequence.push_back({true, k});
            }
        }
    }
    const SEntry& After(int k) const
    {
        return sequence[static_cast<std::size_t>(position[static_cast<std::size_t>(k)] + 1) % sequence.size()];
    }
};

// Drops the listed crossings and renumbers the rest.
void RemoveCrossings(std::vector<CGeoPoint>& points, std::vector<char>& atVertex, SBoundary& a, SBoundary& b)
{
    std::vector<int> renumbered(points.size(), -1);
    int next = 0;
    for (std::size_t k = 0; k < points.size(); ++k)
        if (!atVertex[k])
        {
            renumbered[k] = next;
            points[static_cast<std::size_t>(next)] = points[k];
            ++next;
        }
    points.resize(static_cast<std::size_t>(next));
    atVertex.assign(points.size(), 0);
    for (SBoundary* boundary : {&a, &b})
        for (auto& list : boundary->edgeCrossings)
        {
            std::vector<int> kept;
            for (const int k : list)
                if (renumbered[static_cast<std::size_t>(k)] >= 0)
                    kept.push_back(renumbered[static_cast<std::size_t>(k)]);
            list.swap(kept);
        }
}

// Whether most of inner's vertices lie inside outer, sampling about eight of them.
bool MostlyInside(const CGeoArea_Parametric& outer, const std::vector<CArcPoint>& inner)
{
    const std::size_t n = inner.size();
    const std::size_t step = n / 8 + 1;
    CGeoPoint reference;
    CGeoPoint unused;
    outer.FindTestPoints(reference, unused);
    std::size_t inside = 0;
    std::size_t outside = 0;
    for (std::size_t i = 0; i < n; i += step)
    {
        if (outer.CountCrossings(reference, inner[i].point) % 2 == 1)
            inside += 2 * step;
        else
            outside += 2 * step;
        if (inside > n)
            return true;
        if (outside > n)
            return false;
    }
    return false;
}
} // namespace

bool CGeoArea_Parametric::Intersect(std::vector<CGeoArea_Parametric>& parts, const CGeoArea_Parametric& clip,
                                    int pairStrategy) const
{
    parts.clear();
    if (IsEmpty() || clip.IsEmpty() || !m_rect.Intersects(clip.m_rect))
        return false;
    const std::vector<CArcPoint>& va = m_vertices;
    const std::vector<CArcPoint>& vb = clip.m_vertices;
    const std::size_t nA = va.size();
    const std::size_t nB = vb.size();
    SBoundary a(va);
    SBoundary b(vb);
    std::vector<CGeoPoint> points;
    std::vector<char> atVertex;

    SPossiblyIntersectingLineSegmentsIterator pairs(va, va.front(), vb, vb.front(), pairStrategy);
    while (pairs.Next())
    {
        const auto i = static_cast<std::size_t>(pairs.GetAIndex());
        const auto j = static_cast<std::size_t>(pairs.GetBIndex());
        const CGeoPoint& aEnd = va[(i + 1) % nA].point;
        const CGeoPoint& bEnd = vb[(j + 1) % nB].point;
        CGeoPoint found[2];
        const int count = EdgeCrossings(found[0], found[1], va[i], aEnd, nA == 1, vb[j], bEnd, nB == 1);
        for (int c = 0; c < count; ++c)
        {
            const CGeoPoint& p = found[c];
            const int k = static_cast<int>(points.size());
            points.push_back(p);
            a.edgeCrossings[i].push_back(k);
            b.edgeCrossings[j].push_back(k);
            const auto& tol = AtVertexTolerance();
            atVertex.push_back(!p.DiffersFrom(va[i].point, tol) || !p.DiffersFrom(vb[j].point, tol) ||
                               !p.DiffersFrom(aEnd, tol) || !p.DiffersFrom(bEnd, tol));
        }
    }

    // An odd count means a crossing was found twice or missed at a shared vertex; those at vertices go.
    const auto flagged = static_cast<std::size_t>(std::count(atVertex.begin(), atVertex.end(), 1));
    if (points.size() % 2 == 1 && flagged % 2 == 1)
        RemoveCrossings(points, atVertex, a, b);
    // Boundaries that only touch at vertices do not cross: walking them would join the two areas into
    // one ring. Whether one holds the other is then the nesting vote's question.
    else if (!points.empty() && flagged == points.size())
        RemoveCrossings(points, atVertex, a, b);

    if (points.empty())
    {
        if (MostlyInside(*this, vb))
        {
            parts.push_back(clip);
            return true;
        }
        if (MostlyInside(clip, va))
        {
            parts.push_back(*this);
            return true;
        }
        return false;
    }

    a.Trace(points);
    b.Trace(points);
    parts.reserve(points.size() / 2);
    std::vector<int> pending(points.size());
    for (std::size_t k = 0; k < pending.size(); ++k)
        pending[k] = static_cast<int>(k);
    const std::size_t stepLimit = points.size() + nA + nB + 1;
    while (!pending.empty())
    {
        const auto start = std::find_if(pending.begin(), pending.end(),
                                        [&](int k) { return !(a.After(k).crossing && b.After(k).crossing); });
        if (start == pending.end())
            return false;
        const int k = *start;
        pending.erase(start);
        bool followA = false;
        if (a.After(k).crossing)
            followA = !Contains(vb[static_cast<std::size_t>(b.After(k).index)].point);
        else
            followA = clip.Contains(va[static_cast<std::size_t>(a.After(k).index)].point);

        std::vector<CArcPoint> ring;
        const auto cutVertex = [&](bool inA, int crossing) {
            const SBoundary& on = inA ? a : b;
            const auto edge = static_cast<std::size_t>(on.edge[static_cast<std::size_t>(crossing)]);
            return CArcPoint(on.vertices[edge], points[static_cast<std::size_t>(crossing)]);
        };
        ring.push_back(cutVertex(followA, k));
        std::size_t pos = static_cast<std::size_t>((followA ? a : b).position[static_cast<std::size_t>(k)] + 1);
        for (std::size_t steps = 0; steps < stepLimit; ++steps)
        {
            const SBoundary& on = followA ? a : b;
            pos %= on.sequence.size();
            const SEntry& entry = on.sequence[pos];
            if (entry.crossing && entry.index == k)
                break;
            if (entry.crossing)
            {
                const auto gone = std::find(pending.begin(), pending.end(), entry.index);
                if (gone != pending.end())
                    pending.erase(gone);
                followA = !followA;
                pos = static_cast<std::size_t>((followA ? a : b).position[static_cast<std::size_t>(entry.index)]);
                ring.push_back(cutVertex(followA, entry.index));
            }
            else
            {
                ring.push_back(on.vertices[static_cast<std::size_t>(entry.index)]);
            }
            ++pos;
        }
        // The rectangle of the ring's own edges: a cut edge ends at the next vertex of the ring, and its
        // bulge between the cut and that vertex must be inside.
        CGeoArea_Parametric part;
        for (std::size_t v = 0; v < ring.size(); ++v)
        {
            const SCylRect edge = GetEdgeRect(ring[v], ring[(v + 1) % ring.size()]);
            part.m_rect = part.m_rect.IsEmpty() ? edge : part.m_rect.Union(edge);
        }
        part.m_vertices = std::move(ring);
        part.m_rect = part.ReachPoles(part.m_rect);
        parts.push_back(std::move(part));
    }
    return !parts.empty();
}
} // namespace geo
