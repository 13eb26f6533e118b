#include "vc/Polygon.h"

#include "vc/PlainBounds.h"
#include "vc/Predicates.h"
#include "vc/Ring.h"

#include <algorithm>

namespace vc
{
void CPolygon::Clear() noexcept
{
    std::vector<SVertex> vertices = std::move(m_vertices);
    std::vector<SRing> rings = std::move(m_rings);
    vertices.clear();
    rings.clear();
    *this = CPolygon();
    m_vertices = std::move(vertices);
    m_rings = std::move(rings);
}

void CPolygon::AddPoint(const geo::SCylPoint& position, int key)
{
    if (key == 0)
        key = ++m_lastKey;
    m_vertices.push_back(SVertex{position.lat, position.lon, geo::UnsetCoordinate, geo::UnsetCoordinate,
                                 static_cast<std::int32_t>(m_rings.size()), key});
    if (m_rings.empty() && m_vertices.size() >= 2)
        m_bounds = m_bounds.Union(geo::SCylRect(position, m_vertices[m_vertices.size() - 2].Position()));
}

void CPolygon::AddRing(const CRing& ring, std::optional<double> area2)
{
    // The first ring's bounds are the union of its segments (AddPoint, then the closing one in
    // FinishRing); for a plain ring that is its span, found in one pass.
    const bool first = m_rings.empty() && m_vertices.empty() && m_bounds.IsEmpty();
    // The ring's own cleaning holds only when no open vertices come before it.
    const bool alone = m_vertices.size() == (m_rings.empty() ? 0
                                                              : static_cast<std::size_t>(m_rings.back().first) +
                                                                    static_cast<std::size_t>(m_rings.back().count));
    if (first && ring.IsAsFinished() && ring.GetCount() >= 3)
    {
        AdoptFinishedRing(ring, area2);
        return;
    }
    // Room grows geometrically, so that adding many holes one by one stays linear.
    const std::size_t needed = m_vertices.size() + static_cast<std::size_t>(ring.GetCount());
    if (needed > m_vertices.capacity())
        m_vertices.reserve(std::max(needed, 2 * m_vertices.capacity()));
    if (!first && !m_rings.empty())
    {
        // A ring after the first: AddPoint of each vertex, which then only appends it.
        const auto r = static_cast<std::int32_t>(m_rings.size());
        std::int32_t lastKey = m_lastKey;
        for (const CRing::SVertex& v : ring.GetVertices())
            m_vertices.push_back(SVertex{v.lat, v.lon, geo::UnsetCoordinate, geo::UnsetCoordinate, r,
                                         v.key == 0 ? ++lastKey : v.key});
        m_lastKey = lastKey;
        FinishRing(alone ? &ring : nullptr, area2);
        return;
    }
    for (CRing::CVertexIterator it(ring); it.Next();)
    {
        if (!first)
        {
            AddPoint(it.GetPoint(), it.GetKey());
            continue;
        }
        const int key = it.GetKey() == 0 ? ++m_lastKey : it.GetKey();
        const geo::SCylPoint p = it.GetPoint();
        m_vertices.push_back(SVertex{p.lat, p.lon, geo::UnsetCoordinate, geo::UnsetCoordinate, 0, key});
    }
    if (first)
    {
        m_bounds = PlainSpan(m_vertices.size(), [this](std::size_t k) { return m_vertices[k].Position(); });
        if (m_bounds.IsEmpty())
            for (std::size_t k = 1; k < m_vertices.size(); ++k)
                m_bounds = m_bounds.Union(geo::SCylRect(m_vertices[k].Position(), m_vertices[k - 1].Position()));
    }
    FinishRing(alone ? &ring : nullptr, area2);
}

void CPolygon::AdoptFinishedRing(const CRing& ring, std::optional<double> area2)
{
    // The ring's bounds are those its vertices give a first ring, so its cleaning and unwrapping were
    // about the same centre: the path through FinishRing would keep every vertex and copy the ring's
    // unwrapped positions, bounds and area. Done here in one pass.
    // Written through plain pointers: the vector's end is then not reloaded for every vertex.
    const std::size_t n = ring.GetVertices().size();
    m_vertices.resize(n);
    const CRing::SVertex* from = ring.GetVertices().data();
    SVertex* to = m_vertices.data();
    std::int32_t lastKey = m_lastKey;
    for (std::size_t k = 0; k < n; ++k)
    {
        const CRing::SVertex& v = from[k];
        to[k] = SVertex{v.lat, v.lon, v.unwrappedLat, v.unwrappedLon, 0, v.key == 0 ? ++lastKey : v.key};
    }
    m_lastKey = lastKey;
    m_bounds = ring.GetBounds();
    m_rings.push_back(SRing{0, ring.GetCount(), ring.GetUnwrappedBounds(), area2});
    SetUnwrappedBounds();
}

void CPolygon::SetUnwrappedBounds()
{
    const std::int32_t c = m_bounds.GetCentre().lon;
    m_unwrappedBounds.Set(m_bounds.north, m_bounds.south, RelativeLongitude(m_bounds.east, c),
                          RelativeLongitude(m_bounds.west, c), 10000000);
}

geo::SCylRect CPolygon::GetIndexExtent() const noexcept
{
    geo::SCylRect extent = m_unwrappedBounds;
    if (extent.IsEmpty() || extent.west > extent.east)
        return extent;
    std::int64_t north = extent.north, south = extent.south, east = extent.east, west = extent.west;
    for (const SVertex& v : m_vertices)
    {
        north = std::max<std::int64_t>(north, v.unwrappedLat);
        south = std::min<std::int64_t>(south, v.unwrappedLat);
        east = std::max<std::int64_t>(east, v.unwrappedLon);
        west = std::min<std::int64_t>(west, v.unwrappedLon);
    }
    if (east - west >= 3600000000LL)
        return extent;
    if (north != extent.north || south != extent.south || east != extent.east || west != extent.west)
        extent.Set(static_cast<std::int32_t>(north), static_cast<std::int32_t>(south),
                   static_cast<std::int32_t>(east), static_cast<std::int32_t>(west), 10000000);
    return extent;
}

void CPolygon::FinishRing()
{
    FinishRing(nullptr, std::nullopt);
}

void CPolygon::FinishRing(const CRing* copied, std::optional<double> area2)
{
    const std::size_t h =
        m_rings.empty() ? 0 : static_cast<std::size_t>(m_rings.back().first) + static_cast<std::size_t>(m_rings.back().count);
    if (m_rings.empty() && m_vertices.size() >= 2)
        m_bounds = m_bounds.Union(geo::SCylRect(m_vertices.back().Position(), m_vertices.front().Position()));
    const std::int32_t ref = m_bounds.GetCentre().lon;
    const bool cleaned = copied != nullptr && copied->GetCleanedAbout() == ref;
    std::size_t i = cleaned ? m_vertices.size() : h;
    while (i < m_vertices.size() && m_vertices.size() - h >= 2)
    {
        const std::size_t last = m_vertices.size() - 1;
        const geo::SCylPoint prev = m_vertices[i == h ? last : i - 1].Position();
        const geo::SCylPoint cur = m_vertices[i].Position();
        const geo::SCylPoint next = m_vertices[i == last ? h : i + 1].Position();
        bool removeIt = prev == cur || next == prev;
        if (!removeIt && (std::int64_t{cur.lat} - next.lat) * (std::int64_t{prev.lon} - next.lon) ==
                             (std::int64_t{prev.lat} - next.lat) * (std::int64_t{cur.lon} - next.lon))
        {
            // Collinear: only a vertex where the ring turns back along the line goes.
            const double dPN = Distance2(prev, next, ref);
            removeIt = dPN < Distance2(prev, cur, ref) || dPN < Distance2(next, cur, ref);
        }
        if (removeIt)
        {
            // As in the ring's cleaning: a rescan from the start would decide the same up to i - 1.
            const std::size_t restart = (i == h || i == last) ? h : i - 1;
            m_vertices.erase(m_vertices.begin() + static_cast<std::ptrdiff_t>(i));
            i = restart;
        }
        else
        {
            ++i;
        }
    }
    const std::size_t n = m_vertices.size() - h;
    if (n == 0)
        return;
    if (n < 3)
    {
        m_vertices.resize(h);
        return;
    }
    m_rings.push_back(SRing{static_cast<std::int32_t>(h), static_cast<std::int32_t>(n), {}});
    // A cleaned ring unwrapped about this reference too has the unwrapped positions and bounds wanted.
    ComputeUnwrapped(static_cast<int>(m_rings.size()) - 1,
                     cleaned && copied->GetBounds().GetCentre().lon == ref ? copied : nullptr, area2);
}

void CPolygon::ComputeUnwrapped(int r)
{
    ComputeUnwrapped(r, nullptr, std::nullopt);
}

void CPolygon::ComputeUnwrapped(int r, const CRing* same, std::optional<double> area2)
{
    SetUnwrappedBounds();
    const std::int32_t c = m_bounds.GetCentre().lon;
    SRing& ring = m_rings[static_cast<std::size_t>(r)];
    const auto begin = m_vertices.begin() + ring.first;
    const auto end = begin + ring.count;
    if (same != nullptr)
    {
        auto from = same->GetVertices().begin();
        for (auto v = begin; v != end; ++v, ++from)
        {
            v->unwrappedLat = from->unwrappedLat;
            v->unwrappedLon = from->unwrappedLon;
        }
        ring.unwrappedBounds = same->GetUnwrappedBounds();
        // The same positions in the same order: the ring's own area.
        ring.area2 = area2;
        return;
    }
    ring.area2.reset();
    for (auto v = begin; v != end; ++v)
    {
        v->unwrappedLat = v->lat;
        v->unwrappedLon = RelativeLongitude(v->lon, c);
    }
    ring.unwrappedBounds = PlainSpan(static_cast<std::size_t>(ring.count),
                                     [&](std::size_t k) { return begin[static_cast<std::ptrdiff_t>(k)].Unwrapped(); });
    if (!ring.unwrappedBounds.IsEmpty())
        return;
    for (auto v = begin + 1; v != end; ++v)
        ring.unwrappedBounds = ring.unwrappedBounds.Union(geo::SCylRect((v - 1)->Unwrapped(), v->Unwrapped()));
    ring.unwrappedBounds = ring.unwrappedBounds.Union(geo::SCylRect(begin->Unwrapped(), (end - 1)->Unwrapped()));
}

double CPolygon::GetRingArea2(int r) const noexcept
{
    const SRing& ring = m_rings[static_cast<std::size_t>(r)];
    if (ring.area2)
        return *ring.area2;
    return DoubledArea(ring.count,
                       [&](int k) { return m_vertices[static_cast<std::size_t>(ring.first + k)].Unwrapped(); });
}

void CPolygon::OrientRings()
{
    FinishRing();
    for (std::size_t r = 0; r < m_rings.size(); ++r)
    {
        const double area = GetRingArea2(static_cast<int>(r));
        // The area is an exact integer sum rounded once, so the reversed ring's is exactly its negation.
        m_rings[r].area2 = area;
        if (r == 0 ? area < 0 : area > 0)
        {
            const auto begin = m_vertices.begin() + m_rings[r].first;
            std::reverse(begin, begin + m_rings[r].count);
            m_rings[r].area2 = -area;
        }
    }
}

double CPolygon::SPart::GetArea2()
{
    if (area != 0 || vertices.size() < 2 || polygon == nullptr)
        return area;
    const auto& all = polygon->GetVertices();
    area = DoubledArea(static_cast<int>(vertices.size()), [&](int k)
                       { return all[static_cast<std::size_t>(vertices[static_cast<std::size_t>(k)])].Unwrapped(); });
    return area;
}
} // namespace vc
