#include "s57/EdgeSimplifier.h"

#include <cmath>
#include <numbers>

namespace s57
{
namespace
{
constexpr std::int32_t MinimumExtent = 4098;
constexpr double PoleLimit = 89.9;

double Degrees(std::int64_t units)
{
    return static_cast<double>(units) * 1e-7;
}

// A longitude difference in degrees the short way round.
double LonDifference(std::int32_t a, std::int32_t b)
{
    double d = Degrees(std::int64_t{a} - b);
    if (std::abs(d) > 180)
        d = d > 0 ? d - 360 : d + 360;
    return d;
}
} // namespace

bool CEdgeSimplifier::SSegment::Crosses(const SSegment& other) const noexcept
{
    if (!rect.Intersects(other.rect))
        return false;
    if (p0 == other.p0 || p0 == other.p1 || p1 == other.p0 || p1 == other.p1)
        return true;
    const double ref = rect.Union(other.rect).GetCentre().lon;
    const auto unwrap = [ref](std::int32_t x)
    {
        double v = x;
        if (std::abs(v - ref) > geo::Lon180)
            v += ref > 0 ? static_cast<double>(geo::FullTurn) : -static_cast<double>(geo::FullTurn);
        return v;
    };
    const double px = unwrap(p0.lon), py = p0.lat;
    const double dpx = unwrap(p1.lon) - px, dpy = static_cast<double>(p1.lat) - py;
    const double qx = unwrap(other.p0.lon), qy = other.p0.lat;
    const double dqx = unwrap(other.p1.lon) - qx, dqy = static_cast<double>(other.p1.lat) - qy;
    const double det = dqy * dpx - dqx * dpy;
    if (std::abs(det) < 1)
        return false;
    const double ox = qx - px, oy = qy - py;
    const double s = (ox * dpy - oy * dpx) / det;
    const double t = (ox * dqy - oy * dqx) / det;
    return s >= 0 && s <= 1 && t >= 0 && t <= 1;
}

CEdgeSimplifier::CEdgeSimplifier(const geo::SCylPoint& begin, const std::vector<geo::SCylPoint>& points,
                                 const geo::SCylPoint& end)
{
    m_vertices.reserve(points.size() + 2);
    m_vertices.push_back(begin);
    m_vertices.insert(m_vertices.end(), points.begin(), points.end());
    m_vertices.push_back(end);
    for (std::size_t i = 1; i < m_vertices.size(); ++i)
        m_rect = m_rect.Union(geo::SCylRect(m_vertices[i - 1], m_vertices[i]));
    if (m_rect.IsEmpty())
        return;
    // A flat or narrow edge still gets a grid with cells of some size.
    if (m_rect.GetHeight() < static_cast<std::uint32_t>(MinimumExtent))
    {
        const geo::SCylPoint c = m_rect.GetCentre();
        m_rect = m_rect.Include({c.lat < 0 ? m_rect.north + MinimumExtent : m_rect.south - MinimumExtent, c.lon});
    }
    if (m_rect.GetWidth() < static_cast<std::uint32_t>(MinimumExtent))
    {
        const geo::SCylPoint c = m_rect.GetCentre();
        m_rect = m_rect.Include({c.lat, c.lon < 0 ? m_rect.west + MinimumExtent : m_rect.east - MinimumExtent});
    }
    m_cos = std::cos(Degrees(m_rect.GetCentre().lat) * std::numbers::pi / 180);
}

CEdgeSimplifier::~CEdgeSimplifier() = default;

std::pair<std::int32_t, double> CEdgeSimplifier::FindFarthestVertex(std::int32_t w, std::int32_t a) const
{
    if (a == w + 1)
        return {w, -1};
    const geo::SCylPoint& pw = m_vertices[w];
    const geo::SCylPoint& pa = m_vertices[a];
    const double ax = LonDifference(pa.lon, pw.lon) * m_cos, ay = Degrees(std::int64_t{pa.lat} - pw.lat);
    const double d2 = ax * ax + ay * ay;
    std::int32_t best = -1;
    double bestD2 = -1;
    for (std::int32_t i = w + 1; i < a; ++i)
    {
        const geo::SCylPoint& p = m_vertices[i];
        if (std::abs(Degrees(p.lat)) > PoleLimit)
            return {i, 1e100};
        const double ix = LonDifference(p.lon, pw.lon) * m_cos, iy = Degrees(std::int64_t{p.lat} - pw.lat);
        const double gx = LonDifference(p.lon, pa.lon) * m_cos, gy = Degrees(std::int64_t{p.lat} - pa.lat);
        const double a2 = ix * ix + iy * iy, g2 = gx * gx + gy * gy;
        double d;
        if (a2 >= g2 + d2)
            d = g2;
        else if (g2 >= a2 + d2)
            d = a2;
        else
        {
            const double cross = ix * ay - iy * ax;
            d = cross * cross / d2;
        }
        if (d > bestD2)
        {
            best = i;
            bestD2 = d;
        }
    }
    return {best, bestD2};
}

void CEdgeSimplifier::BuildSegments()
{
    m_segments.reserve(m_vertices.size() - 1);
    for (std::size_t i = 1; i < m_vertices.size(); ++i)
        m_segments.emplace_back(static_cast<std::int32_t>(i - 1), static_cast<std::int32_t>(i), m_vertices[i - 1],
                                m_vertices[i]);
    m_segmentIndex = std::make_unique<CIndex>(m_rect);
    for (SSegment& s : m_segments)
        m_segmentIndex->Insert(&s);
}

bool CEdgeSimplifier::CrossesSegment(std::int32_t w, std::int32_t a)
{
    if (!m_segmentIndex)
        BuildSegments();
    const SSegment chord = Chord(w, a);
    CIndex::CIterator it(*m_segmentIndex, chord.rect);
    while (it.Next())
    {
        const SSegment& s = *it.Get();
        if ((s.first >= w && s.first <= a) || (s.second >= w && s.second <= a))
            continue;
        if (chord.Crosses(s))
            return true;
    }
    return false;
}

bool CEdgeSimplifier::CrossesKept(std::int32_t w, std::int32_t a) const
{
    if (!m_keptIndex)
        return false;
    const SSegment chord = Chord(w, a);
    CIndex::CIterator it(*m_keptIndex, chord.rect);
    while (it.Next())
    {
        const SSegment& s = *it.Get();
        if (s.first == w || s.first == a || s.second == w || s.second == a)
            continue;
        if (chord.Crosses(s))
            return true;
    }
    return false;
}

void CEdgeSimplifier::Simplify(const pvc::CDistance& tolerance)
{
    if (m_vertices.size() < 3)
        return;
    const double t = tolerance.GetValue(pvc::CDistance::NauticalMiles) / 60;
    const double t2 = t * t;
    const auto last = static_cast<std::int32_t>(m_vertices.size() - 1);
    std::vector<std::int32_t> kept;
    std::vector<std::pair<std::int32_t, std::int32_t>> stack;
    const std::int32_t h = FindFarthestVertex(0, last).first;
    stack.emplace_back(h, last);
    stack.emplace_back(0, h);
    while (!stack.empty())
    {
        const auto [w, a] = stack.back();
        stack.pop_back();
        if (a - w < 2)
        {
            kept.push_back(w);
            continue;
        }
        const auto [m, d2] = FindFarthestVertex(w, a);
        if (t2 > d2 && !CrossesSegment(w, a) && !CrossesKept(w, a))
        {
            kept.push_back(w);
            if (!m_keptIndex)
                m_keptIndex = std::make_unique<CIndex>(m_rect);
            m_keptIndex->Insert(&m_kept.emplace_back(Chord(w, a)));
            continue;
        }
        stack.emplace_back(m, a);
        stack.emplace_back(w, m);
    }
    std::vector<geo::SCylPoint> result;
    result.reserve(kept.size() + 2);
    if (kept.empty() || kept.front() != 0)
        result.push_back(m_vertices.front());
    for (const std::int32_t k : kept)
        result.push_back(m_vertices[k]);
    if (kept.empty() || kept.back() != last)
        result.push_back(m_vertices.back());
    m_vertices = std::move(result);
    Discard();
}

void CEdgeSimplifier::Discard()
{
    m_segmentIndex.reset();
    m_keptIndex.reset();
    m_segments = {};
    m_kept.clear();
}

std::vector<geo::SCylPoint> CEdgeSimplifier::GetInternalPoints() const
{
    if (m_vertices.size() < 2)
        return {};
    return {m_vertices.begin() + 1, m_vertices.end() - 1};
}
} // namespace s57
