/*
 * Gives the base class its arrival bearing by asking the derived class for the bearing from end to
 * start and turning it, and turns single bearings likewise.
 */
#include "geo/GeoLine.h"

#include <cmath>

namespace geo
{
double CGeoLine::CalculateFinalBearing() const
{
    const double back = CalculateBearing(GetEnd(), GetStart()).GetValue(pvc::CAngle::Degrees);
    double b = std::fmod(back + 180, 360.0);
    if (b < 0)
        b += 360;
    if (b >= 360)
        b -= 360;
    return b;
}
} // namespace geo

namespace geo::detail
{
pvc::CBrg Reversed(const pvc::CBrg& bearing) noexcept
{
    return pvc::CBrg(bearing.GetValue(pvc::CAngle::Degrees) + 180, pvc::CAngle::Degrees);
}
} // namespace geo::detail
