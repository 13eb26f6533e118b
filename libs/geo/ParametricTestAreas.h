#pragma once
// Test helper: seeded random star-shaped areas of great-circle edges, and a containment test that does
// not use the area code: in the gnomonic projection centred on a point, great circles are straight, so a
// plain planar even-odd test decides.

#include "geo/GeoAreaParametric.h"
#include "geo/GeoLineParametricGC.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace geotest
{
class CRandom
{
public:
    explicit CRandom(std::uint32_t seed) : m_state(seed) {}
    // Uniform in [lo, hi).
    double Uniform(double lo, double hi)
    {
        m_state = m_state * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<double>(m_state >> 8) / static_cast<double>(1u << 24);
    }

private:
    std::uint32_t m_state;
};

inline pvc::CGeoPoint GeoPoint(double lat, double lon)
{
    pvc::CGeoPoint p;
    p.SetLatLon(lat, lon, pvc::CGeoPoint::Geodetic, pvc::CAngle::Degrees, true);
    return p;
}

inline geo::CVector3 UnitOf(const pvc::CGeoPoint& p)
{
    return geo::CGeoLine_ParametricGC_Impl::ToCartesian(p, pvc::CGeoPoint::Parametric);
}

// Vertices in clockwise order (growing bearing from the centre), radii in nautical miles.
inline std::vector<pvc::CGeoPoint> StarPoints(CRandom& random, const pvc::CGeoPoint& centre, int count,
                                              double minRadius, double maxRadius)
{
    std::vector<pvc::CGeoPoint> points;
    for (int i = 0; i < count; ++i)
    {
        const double bearing = (i + random.Uniform(0.1, 0.9)) * 360.0 / count;
        const geo::CGeoLine_ParametricGC ray(
            centre, pvc::CBrg(bearing, pvc::CAngle::Degrees),
            pvc::CDistance(random.Uniform(minRadius, maxRadius), pvc::CDistance::NauticalMiles));
        points.push_back(ray.GetEnd());
    }
    return points;
}

// Gnomonic coordinates of p about the unit vector c (p must lie in c's hemisphere).
struct SPlane
{
    geo::CVector3 c, e, n;
    explicit SPlane(const geo::CVector3& centre) : c(centre)
    {
        e = std::abs(c.z) < 0.9 ? geo::CVector3(0, 0, 1).Cross(c) : geo::CVector3(1, 0, 0).Cross(c);
        e.Scale(1 / e.Length());
        n = c.Cross(e);
    }
    std::pair<double, double> Project(const geo::CVector3& p) const
    {
        const double d = p.Dot(c);
        return {p.Dot(e) / d, p.Dot(n) / d};
    }
};

// Even-odd containment of p in the ring, and the planar distance from p to the nearest edge.
inline bool PlanarContains(const SPlane& plane, const std::vector<pvc::CGeoPoint>& ring, const pvc::CGeoPoint& p,
                           double& nearest)
{
    const auto [px, py] = plane.Project(UnitOf(p));
    bool inside = false;
    nearest = 1e300;
    for (std::size_t i = 0; i < ring.size(); ++i)
    {
        const auto [x1, y1] = plane.Project(UnitOf(ring[i]));
        const auto [x2, y2] = plane.Project(UnitOf(ring[(i + 1) % ring.size()]));
        if ((y1 > py) != (y2 > py) && px < x1 + (py - y1) * (x2 - x1) / (y2 - y1))
            inside = !inside;
        const double dx = x2 - x1;
        const double dy = y2 - y1;
        const double t = std::clamp(((px - x1) * dx + (py - y1) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
        nearest = std::min(nearest, std::hypot(px - x1 - t * dx, py - y1 - t * dy));
    }
    return inside;
}
} // namespace geotest
