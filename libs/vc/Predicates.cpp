/*
 * Decides whether two segments meet when either may run across 180 degrees. Cheap latitude and
 * longitude rejections come first; what survives goes to the inline SegmentsIntersect, directly or
 * after its longitudes are shifted about a common reference.
 */
#include "vc/Predicates.h"

#include "geo/CylRect.h"

#include <algorithm>

namespace vc
{
bool IsBetween(const geo::SCylPoint& p, const geo::SCylPoint& q, const geo::SCylPoint& r) noexcept
{
    // Collinear positions on one parallel differ only in longitude; otherwise latitude alone
    // settles the order.
    if (p.lat == q.lat)
        return std::min(p.lon, q.lon) <= r.lon && r.lon <= std::max(p.lon, q.lon);
    return std::min(p.lat, q.lat) <= r.lat && r.lat <= std::max(p.lat, q.lat);
}

namespace
{
bool LatitudesApart(const geo::SCylPoint& a, const geo::SCylPoint& b, const geo::SCylPoint& c,
                    const geo::SCylPoint& d) noexcept
{
    return std::max(a.lat, b.lat) < std::min(c.lat, d.lat) || std::max(c.lat, d.lat) < std::min(a.lat, b.lat);
}

std::int64_t Span(std::int32_t a, std::int32_t b) noexcept
{
    // Widened first: from -180 to 180 degrees is 3.6e9 units, beyond 32 bits.
    const std::int64_t d = std::int64_t{b} - a;
    return d < 0 ? -d : d;
}
} // namespace

bool SegmentsIntersectAcross180(const geo::SCylPoint& a, const geo::SCylPoint& b, const geo::SCylPoint& c,
                                const geo::SCylPoint& d, bool excludeTouching) noexcept
{
    if (LatitudesApart(a, b, c, d))
        return false;
    // Exactly half a turn still counts as short.
    const bool longAB = Span(a.lon, b.lon) > geo::Lon180;
    const bool longCD = Span(c.lon, d.lon) > geo::Lon180;
    if (!longAB && !longCD)
    {
        if (std::max(a.lon, b.lon) < std::min(c.lon, d.lon) || std::max(c.lon, d.lon) < std::min(a.lon, b.lon))
            return false;
        return SegmentsIntersect(a, b, c, d, excludeTouching);
    }
    if (longCD && !longAB)
    {
        // CD covers the longitudes outside its two ends, so AB strictly between them misses: C
        // 170, D -170, AB 10 to 20.
        if (std::max(a.lon, b.lon) < std::max(c.lon, d.lon) && std::min(c.lon, d.lon) < std::min(a.lon, b.lon))
            return false;
    }
    else if (longAB && !longCD)
    {
        if (std::max(c.lon, d.lon) < std::max(a.lon, b.lon) && std::min(a.lon, b.lon) < std::min(c.lon, d.lon))
            return false;
    }
    // With both long, 180 as reference turns 170 into -10 and -170 into 10, making each segment
    // continuous.
    const std::int32_t ref = longAB && longCD
                                 ? geo::Lon180
                                 : geo::SCylRect(c, d).Union(geo::SCylRect(a, b)).GetCentre().lon;
    return SegmentsIntersect(RelativePoint(a, ref), RelativePoint(b, ref), RelativePoint(c, ref),
                             RelativePoint(d, ref), excludeTouching);
}
} // namespace vc
