/*
 * Calculates end points, midpoints, distances and bearings as if latitude and longitude were the
 * axes of a flat plane, with 60 nautical miles to a degree in both directions at every latitude. A
 * line given by bearing and distance works out its end once, when it is constructed. Distance and
 * bearing bring the longitude difference into half a turn first, so they follow the shorter way
 * across 180 degrees.
 */
#include "geo/CylindricalLine.h"

#include "geo/LatLonDegrees.h"

#include <algorithm>
#include <cmath>

namespace geo
{
namespace
{
using namespace degrees;

// One step of 360 into [-180, 180].
double Reduced(double dLon)
{
    // The difference of two longitudes within [-180, 180] is at most 360 in size, so one step is
    // enough; exactly 180 and -180 stay as they are.
    if (dLon > 180)
        return dLon - 360;
    if (dLon < -180)
        return dLon + 360;
    return dLon;
}
} // namespace

pvc::CGeoPoint CGeoLine_Cylindrical_Impl::InitandCalculateEnd(const pvc::CGeoPoint& start,
                                                              const pvc::CBrg& bearing,
                                                              const pvc::CDistance& distance) const
{
    pvc::CGeoPoint end;
    if (!start.IsValid())
        return end;
    const double d = distance.GetValue(pvc::CDistance::NauticalMiles) / 60;
    // Past a pole the latitude stops at 90 while the longitude still takes its full step.
    const double lat = std::clamp(Lat(start) + bearing.GetCos() * d, -90.0, 90.0);
    double lon = Lon(start) + bearing.GetSin() * d;
    // 180 itself becomes -180. From 179, going 120 miles due east adds 2 degrees, and 181 becomes
    // -179.
    if (lon >= 180)
        lon -= 360;
    else if (lon < -180)
        lon += 360;
    end.SetLatLon(lat, lon, pvc::CGeoPoint::Geodetic, Deg, false);
    return end;
}

pvc::CGeoPoint CGeoLine_Cylindrical_Impl::GetMidPoint(const pvc::CGeoPoint& a, const pvc::CGeoPoint& b) const
{
    double lon = (Lon(a) + Lon(b)) / 2;
    // The plain mean lies on the far side when the points are more than half a turn apart: 170 and
    // -160 average 5, and 5 - 180 = -175 is the middle of the short way.
    if (std::abs(Lon(a) - Lon(b)) > 180)
        lon -= 180;
    pvc::CGeoPoint mid;
    mid.SetLatLon((Lat(a) + Lat(b)) / 2, lon, pvc::CGeoPoint::Geodetic, Deg, true);
    return mid;
}

pvc::CDistance CGeoLine_Cylindrical_Impl::CalculateDistance(const pvc::CGeoPoint& a,
                                                            const pvc::CGeoPoint& b) const
{
    const double dLonAbs = std::abs(Reduced(Lon(a) - Lon(b)));
    return pvc::CDistance(std::hypot(Lat(b) - Lat(a), dLonAbs) * 60, pvc::CDistance::NauticalMiles);
}

pvc::CBrg CGeoLine_Cylindrical_Impl::CalculateBearing(const pvc::CGeoPoint& a, const pvc::CGeoPoint& b) const
{
    // East comes before north in atan2, so the angle runs clockwise from north and due east is a
    // quarter turn.
    return pvc::CBrg(std::atan2(Reduced(Lon(b) - Lon(a)), Lat(b) - Lat(a)), pvc::CAngle::Radians);
}

SCylRect CGeoLine_Cylindrical_Impl::GetBoundingCylRect() const
{
    return SCylRect(GetStart(), GetEnd());
}

CGeoLine_Cylindrical::CGeoLine_Cylindrical(const pvc::CGeoPoint& start, const pvc::CBrg& bearing,
                                           const pvc::CDistance& distance)
    : m_start(start)
{
    m_end = InitandCalculateEnd(m_start, bearing, distance);
}

std::unique_ptr<CGeoLine> CGeoLine_Cylindrical::Create(const pvc::CGeoPoint& start,
                                                       const pvc::CGeoPoint& end) const
{
    return std::make_unique<CGeoLine_Cylindrical>(start, end);
}

std::unique_ptr<CGeoLine> CGeoLine_Cylindrical::Clone() const
{
    return std::make_unique<CGeoLine_Cylindrical>(*this);
}
} // namespace geo
