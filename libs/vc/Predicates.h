#pragma once
// Exact planar predicates of the polygon code on integer positions (latitude up, longitude to the
// right, 1e-7 degree for both, no cosine anywhere). Positions are unwrapped about the polygon's
// reference longitude unless a function says otherwise.
#include "geo/CylPoint.h"
#include "geo/CylRect.h"

#include <algorithm>
#include <cstdint>

namespace vc
{
// The sign of (Q - R) x (P - R) with latitude as x: -1 when P, Q, R turn clockwise on the map (north up,
// east right), +1 counter-clockwise, 0 when collinear; exact.
// Inline with SegmentsIntersect: parity rays and crossing walks ask them for every edge they meet.
inline int Orientation(const geo::SCylPoint& p, const geo::SCylPoint& q, const geo::SCylPoint& r) noexcept
{
    // Each product stays below 2^63; comparing them avoids the overflow their difference could reach.
    const std::int64_t a = (std::int64_t{q.lon} - r.lon) * (std::int64_t{p.lat} - r.lat);
    const std::int64_t b = (std::int64_t{p.lon} - r.lon) * (std::int64_t{q.lat} - r.lat);
    return (a < b) - (a > b);
}
// For collinear positions: whether R lies between P and Q, ends included.
bool IsBetween(const geo::SCylPoint& p, const geo::SCylPoint& q, const geo::SCylPoint& r) noexcept;
inline bool SegmentsIntersect(const geo::SCylPoint& a, const geo::SCylPoint& b, const geo::SCylPoint& c,
                              const geo::SCylPoint& d, bool excludeTouching) noexcept
{
    if (std::max(a.lat, b.lat) < std::min(c.lat, d.lat) || std::max(c.lat, d.lat) < std::min(a.lat, b.lat))
        return false;
    const int o1 = Orientation(a, b, c);
    if (o1 == 0)
        return !excludeTouching && IsBetween(a, b, c);
    const int o2 = Orientation(a, b, d);
    if (o2 == 0)
        return !excludeTouching && IsBetween(a, b, d);
    const int o3 = Orientation(c, d, a);
    if (o3 == 0)
        return !excludeTouching && IsBetween(c, d, a);
    const int o4 = Orientation(c, d, b);
    if (o4 == 0)
        return !excludeTouching && IsBetween(c, d, b);
    return o1 != o2 && o3 != o4;
}
// As SegmentsIntersect, taking a segment that spans more than half a turn as running the short way
// across 180 degrees; for geographic or unwrapped positions.
bool SegmentsIntersectAcross180(const geo::SCylPoint& a, const geo::SCylPoint& b, const geo::SCylPoint& c,
                                const geo::SCylPoint& d, bool excludeTouching) noexcept;
// How SegmentsIntersectAcross180(u, v, rayStart, rayEnd, either way) goes for a ray one unit wide spanning
// `ray`: false by its first tests alone (latitudes apart, or a segment under half a turn beside the ray),
// the plain segment test that it then makes, or its full test. Most edges a parity ray meets are settled
// without the call.
enum class ERayTest
{
    Misses,
    Plain,
    Across180
};
inline ERayTest RayTest(const geo::SCylPoint& u, const geo::SCylPoint& v, const geo::SCylRect& ray) noexcept
{
    if (std::max(u.lat, v.lat) < ray.south || ray.north < std::min(u.lat, v.lat))
        return ERayTest::Misses;
    const std::int64_t span = std::int64_t{v.lon} - u.lon;
    if ((span < 0 ? -span : span) > geo::Lon180)
        return ERayTest::Across180;
    return std::max(u.lon, v.lon) < ray.west || ray.east < std::min(u.lon, v.lon) ? ERayTest::Misses
                                                                                   : ERayTest::Plain;
}
// Inline: ring cleaning calls these three times a vertex.
// The longitude relative to ref, brought into -180 .. 180 degrees.
inline std::int32_t RelativeLongitude(std::int32_t lon, std::int32_t ref) noexcept
{
    std::int64_t d = std::int64_t{lon} - ref;
    if (d > geo::Lon180 || d < -geo::Lon180)
        d += ref <= 0 ? -geo::FullTurn : geo::FullTurn;
    return static_cast<std::int32_t>(d);
}
inline geo::SCylPoint RelativePoint(const geo::SCylPoint& p, std::int32_t ref) noexcept
{
    return {p.lat, RelativeLongitude(p.lon, ref)};
}
// Squared distance in units between positions whose longitudes are already relative to one reference.
inline double RelativeDistance2(std::int32_t pLat, std::int32_t pLon, std::int32_t qLat, std::int32_t qLon) noexcept
{
    const std::int64_t dLat = std::int64_t{qLat} - pLat;
    const std::int64_t dLon = std::int64_t{qLon} - pLon;
    const auto dlat = static_cast<double>(dLat < 0 ? -dLat : dLat);
    const auto dlon = static_cast<double>(dLon < 0 ? -dLon : dLon);
    return dlat * dlat + dlon * dlon;
}
// Squared distance in units, longitudes relative to ref.
inline double Distance2(const geo::SCylPoint& p, const geo::SCylPoint& q, std::int32_t ref) noexcept
{
    return RelativeDistance2(p.lat, RelativeLongitude(p.lon, ref), q.lat, RelativeLongitude(q.lon, ref));
}
} // namespace vc
