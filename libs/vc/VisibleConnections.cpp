#include "vc/EdgeIndex.h"
#include "vc/Polygon.h"
#include "vc/PolygonSplit.h"
#include "vc/Predicates.h"

#include <algorithm>
#include <cstdlib>
#include <random>

namespace vc
{
namespace
{
double Squared(std::int32_t a, std::int32_t b) noexcept
{
    const double d = static_cast<double>(static_cast<std::uint32_t>(std::abs(std::int64_t{a} - b)));
    return d * d;
}

double Length2(const geo::SCylPoint& p, const geo::SCylPoint& q) noexcept
{
    return Squared(p.lat, q.lat) + Squared(p.lon, q.lon);
}
} // namespace

int CPolygon::GetPrevInRing(int i) const noexcept
{
    const SRing& ring = m_rings[static_cast<std::size_t>(m_vertices[static_cast<std::size_t>(i)].ring)];
    return i == ring.first ? ring.first + ring.count - 1 : i - 1;
}

int CPolygon::GetNextInRing(int i) const noexcept
{
    const SRing& ring = m_rings[static_cast<std::size_t>(m_vertices[static_cast<std::size_t>(i)].ring)];
    return i + 1 == ring.first + ring.count ? ring.first : i + 1;
}

double CPolygon::GetEdgeLength2(int i, int j) const noexcept
{
    return Length2(m_vertices[static_cast<std::size_t>(i)].Unwrapped(), m_vertices[static_cast<std::size_t>(j)].Unwrapped());
}

bool CPolygon::IsInsideCone(int a, int b, int c, int d) const noexcept
{
    const auto at = [this](int v) { return m_vertices[static_cast<std::size_t>(v)].Unwrapped(); };
    const geo::SCylPoint pa = at(a), pb = at(b), pc = at(c), pd = at(d);
    if (ClockwiseTurn(pa, pb, pc) == 1)
        return ClockwiseTurn(pb, pd, pa) == 1 && ClockwiseTurn(pb, pd, pc) == -1;
    return ClockwiseTurn(pb, pd, pa) == 1 || ClockwiseTurn(pb, pd, pc) == -1;
}

bool CPolygon::CanConnect(int i, int j, const CEdgeIndex& index) const
{
    if (i == j || m_rings.empty())
        return false;
    const auto ringSize = [this](int v) {
        return m_rings[static_cast<std::size_t>(m_vertices[static_cast<std::size_t>(v)].ring)].count;
    };
    if (ringSize(i) > 2)
    {
        const int p = GetPrevInRing(i), n = GetNextInRing(i);
        if (j == p || j == n || !IsInsideCone(p, i, n, j))
            return false;
    }
    if (ringSize(j) > 2 && !IsInsideCone(GetPrevInRing(j), j, GetNextInRing(j), i))
        return false;
    const geo::SCylPoint pi = m_vertices[static_cast<std::size_t>(i)].Unwrapped();
    const geo::SCylPoint pj = m_vertices[static_cast<std::size_t>(j)].Unwrapped();
    for (CEdgeIndex::CQuery q(index, geo::SCylRect(pi, pj)); q.Next();)
    {
        const int u = q->first, w = q->second;
        if (u == i || u == j || w == i || w == j)
            continue;
        if (SegmentsIntersect(pi, pj, m_vertices[static_cast<std::size_t>(u)].Unwrapped(),
                              m_vertices[static_cast<std::size_t>(w)].Unwrapped(), false))
            return false;
    }
    return true;
}

CPolygon::SCandidate CPolygon::SelectVisible(std::vector<SCandidate>& pending, const SCandidate& best,
                                             const CEdgeIndex& index) const
{
    SCandidate result = best;
    // Nearest first through a heap: usually one of the first few passes, so most are never ordered.
    const auto farther = [](const SCandidate& a, const SCandidate& b) { return a.distance2 > b.distance2; };
    std::make_heap(pending.begin(), pending.end(), farther);
    for (auto end = pending.end(); end != pending.begin(); --end)
    {
        std::pop_heap(pending.begin(), end, farther);
        const SCandidate& c = *(end - 1);
        if (CanConnect(c.from, c.to, index))
        {
            result = c;
            break;
        }
    }
    pending.clear();
    return result;
}

namespace
{
// Collects candidates below the best distance and evaluates them in batches.
class CSearch
{
public:
    CSearch(const CPolygon& polygon, const CEdgeIndex& index, std::size_t firstBatch)
        : m_polygon(polygon), m_index(index), m_batch(firstBatch)
    {
    }
    void Offer(std::int32_t from, std::int32_t to, double d)
    {
        if (d >= m_best.distance2)
            return;
        m_pending.push_back(CPolygon::SCandidate{from, to, d});
        if (m_pending.size() >= m_batch)
        {
            m_best = m_polygon.SelectVisible(m_pending, m_best, m_index);
            m_batch = 10000;
        }
    }
    CPolygon::SCandidate Finish()
    {
        if (!m_pending.empty())
            m_best = m_polygon.SelectVisible(m_pending, m_best, m_index);
        return m_best;
    }

private:
    const CPolygon& m_polygon;
    const CEdgeIndex& m_index;
    std::size_t m_batch;
    std::vector<CPolygon::SCandidate> m_pending;
    CPolygon::SCandidate m_best;
};
} // namespace

CPolygon::SCandidate CPolygon::FindConnection(int v, int n, const std::vector<std::int32_t>& runNumbers,
                                              const CEdgeIndex& index) const
{
    const std::int32_t run = runNumbers[static_cast<std::size_t>(v)];
    std::vector<std::int32_t> targets;
    for (std::size_t t = 0; t < m_vertices.size(); ++t)
        if (runNumbers[t] != run)
            targets.push_back(static_cast<std::int32_t>(t));
    const std::size_t count = targets.size();
    // Coarse to fine over the list, so that a near partner found early bounds the rest.
    std::vector<std::size_t> order;
    order.reserve(count);
    if (count > 0)
        order.push_back(0);
    std::size_t h = 1;
    while (h * 2 <= count)
        h *= 2;
    for (; count > 0 && h >= 1; h /= 2)
    {
        const std::size_t listed = order.size();
        for (std::size_t k = 0; k < listed; ++k)
            if (order[k] + h < count)
                order.push_back(order[k] + h);
    }
    const std::size_t first = count / 8 == 0 ? 10000 : std::min<std::size_t>(count / 8, 10000);
    CSearch search(*this, index, first);
    const SVertex& pv = m_vertices[static_cast<std::size_t>(v)];
    const bool vSingle = m_rings[static_cast<std::size_t>(pv.ring)].count == 1;
    for (std::size_t position : order)
    {
        const std::int32_t t = targets[position];
        const SVertex& pt = m_vertices[static_cast<std::size_t>(t)];
        double d = Length2(pv.Unwrapped(), pt.Unwrapped());
        // Another cut point on the same grid line is preferred over a diagonal one.
        if ((pv.unwrappedLat == pt.unwrappedLat || pv.unwrappedLon == pt.unwrappedLon) && vSingle &&
            m_rings[static_cast<std::size_t>(pt.ring)].count == 1)
            d *= 0.25;
        if (n != -1 && d > Length2(m_vertices[static_cast<std::size_t>(n)].Unwrapped(), pt.Unwrapped()))
            continue;
        search.Offer(v, t, d);
    }
    return search.Finish();
}

CPolygon::SCandidate CPolygon::FindBridge(int label, const std::vector<std::int32_t>& labels,
                                          const CEdgeIndex& index) const
{
    std::vector<std::int32_t> sources, targets;
    for (std::size_t r = 0; r < m_rings.size(); ++r)
    {
        std::vector<std::int32_t>& list = labels[r] == label ? sources : targets;
        for (std::int32_t k = 0; k < m_rings[r].count; ++k)
            list.push_back(m_rings[r].first + k);
    }
    // A fixed seed: the same polygon is always cut the same way, so results and tests repeat.
    std::mt19937 random(12345u);
    std::shuffle(sources.begin(), sources.end(), random);
    std::shuffle(targets.begin(), targets.end(), random);
    CSearch search(*this, index, 10000);
    const auto offer = [&](std::size_t s0, std::size_t s1, std::size_t t0, std::size_t t1) {
        s1 = std::min(s1, sources.size());
        t1 = std::min(t1, targets.size());
        for (std::size_t s = s0; s < s1; ++s)
            for (std::size_t t = t0; t < t1; ++t)
                search.Offer(sources[s], targets[t],
                             GetEdgeLength2(sources[s], targets[t]));
    };
    const std::size_t end = std::max(sources.size(), targets.size()) + 64;
    for (std::size_t off = 0; off < end; off += 64)
    {
        offer(off, off + 64, off, off + 64);
        offer(0, off, off, off + 64);
        offer(off, off + 64, 0, off);
    }
    return search.Finish();
}
} // namespace vc
