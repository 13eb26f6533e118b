/*
 * Converts between angles and points held as 32-bit integers of 1e-7 degree, and compares, prints
 * and archives such points. On the way in a value goes to degrees, is checked, is clamped or
 * wrapped into range and only then becomes an integer. UnsetCoordinate marks a missing value on
 * that path and turns into NaN on the way out. Rounding to pixels and a table of longitude units
 * per nautical mile complete the set.
 */
#include "geo/CylPoint.h"

#include "archive/Archive.h"
#include "geo/LatLonDegrees.h"

#include <algorithm>
#include <cmath>

namespace geo
{
namespace
{
using namespace degrees;

double UnitsToDegrees(std::int32_t value) noexcept
{
    // 515000000 gives 51.5 degrees.
    return value == UnsetCoordinate ? std::nan("") : value / 1e7;
}
} // namespace

namespace detail
{
double ClampLatitudeDegrees(double degrees) noexcept
{
    return std::clamp(degrees, -90.0, 90.0);
}

double WrapLongitudeDegrees(double degrees) noexcept
{
    // One turn is enough for most input: 190 becomes -170. For 800 it leaves 440, which the
    // remainder below brings to 80. Both -180 and 180 are in range and stay as they are.
    if (degrees < -180)
        degrees += 360;
    else if (degrees > 180)
        degrees -= 360;
    // Beyond one turn the single wrap would leave the value out of range (and past int32).
    if (degrees < -180 || degrees > 180)
        degrees = std::remainder(degrees, 360.0);
    return degrees;
}
} // namespace detail

double SCylPoint::GetLat(AngleUnit unit) const noexcept
{
    return ConvertDegreesTo(unit, UnitsToDegrees(lat));
}

double SCylPoint::GetLon(AngleUnit unit) const noexcept
{
    return ConvertDegreesTo(unit, UnitsToDegrees(lon));
}

bool SCylPoint::IsFartherThan(const SCylPoint& other, const pvc::CDistance& distance) const noexcept
{
    const double metres = distance.GetValue(pvc::CDistance::Metres);
    // The comparison is negated so that a NaN distance also answers false.
    if (this == &other || !(metres <= 20001600))
        return false;
    const double nm = metres / MetresPerNauticalMile;
    // A nautical mile is taken as one minute of latitude, so c is the distance in coordinate
    // units: 60 miles give 10000000, one degree.
    const std::int64_t c = static_cast<std::int64_t>(nm * 10000000 / 60);
    const std::int64_t dLat = std::int64_t{lat} - other.lat;
    if (dLat > c || dLat < -c)
        return true;
    // The latitude farther from the equator is used, where the cosine is smaller and a longitude
    // difference counts least.
    const std::int64_t m = std::max(std::abs(std::int64_t{lat}), std::abs(std::int64_t{other.lat}));
    // A plain 32-bit difference: positions either side of 180 degrees count as far apart.
    const auto dLon =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(lon) - static_cast<std::uint32_t>(other.lon));
    // Below 60 degrees the cosine is above one half, so if half the longitude difference exceeds
    // the distance the scaled one does too, and no cosine is needed.
    if (m < 600000000 && (dLon / 2 > c || dLon / 2 < -c))
        return true;
    const double cc = static_cast<double>(c) * static_cast<double>(c);
    const double lonSq = static_cast<double>(dLon) * static_cast<double>(dLon);
    const double latSq = static_cast<double>(dLat) * static_cast<double>(dLat);
    // Unscaled, the longitude part is at its largest, so a point within the distance even then
    // needs no cosine either.
    if (cc >= lonSq + latSq)
        return false;
    const double cosM = std::cos(static_cast<double>(m) / 1e7 * DegToRad);
    return cosM * cosM * lonSq + latSq > cc;
}

QString SCylPoint::ToString() const
{
    const double latDeg = UnitsToDegrees(lat);
    const double lonDeg = UnitsToDegrees(lon);
    return QString::asprintf("%10.7f %c %11.7f %c", std::abs(latDeg), latDeg >= 0 ? 'N' : 'S',
                             std::abs(lonDeg), lonDeg >= 0 ? 'E' : 'W');
}

std::int32_t LatitudeToCyl(double value, AngleUnit unit) noexcept
{
    const double degrees = ConvertToDegrees(unit, value);
    // A refused value becomes UnsetCoordinate before the clamp could pull it to a pole. Latitude
    // is clamped, so 95 degrees becomes 90, while longitude below wraps round.
    if (!detail::IsConvertible(degrees))
        return UnsetCoordinate;
    return detail::DegreesToUnits(detail::ClampLatitudeDegrees(degrees));
}

std::int32_t LongitudeToCyl(double value, AngleUnit unit) noexcept
{
    const double degrees = ConvertToDegrees(unit, value);
    if (!detail::IsConvertible(degrees))
        return UnsetCoordinate;
    return detail::DegreesToUnits(detail::WrapLongitudeDegrees(degrees));
}

SCylPoint ToCylPoint(const pvc::CGeoPoint& point) noexcept
{
    if (!point.IsValid())
        return {};
    return {LatitudeToCyl(point.GetLatitude(pvc::CGeoPoint::Geodetic, pvc::CAngle::Degrees),
                          pvc::CAngle::Degrees),
            LongitudeToCyl(point.GetLongitude(pvc::CAngle::Degrees), pvc::CAngle::Degrees)};
}

pvc::CGeoPoint ToGeoPoint(const SCylPoint& point) noexcept
{
    pvc::CGeoPoint result;
    result.SetLatLon(UnitsToDegrees(point.lat), UnitsToDegrees(point.lon), pvc::CGeoPoint::Geodetic,
                     pvc::CAngle::Degrees, false);
    return result;
}

QPoint RoundToPoint(float x, float y) noexcept
{
    const auto round = [](float v)
    {
        const double r = std::round(static_cast<double>(v));
        // Only NaN differs from itself; it becomes 0. Other values are clamped before the cast,
        // which is undefined outside the range of int: 3e9 gives 2147483647. Halves round away
        // from zero.
        if (!(r == r))
            return 0;
        return static_cast<int>(std::clamp(r, -2147483648.0, 2147483647.0));
    };
    return {round(x), round(y)};
}

const std::array<std::int32_t, 81>& LongitudeUnitsPerNauticalMile() noexcept
{
    static const std::array<std::int32_t, 81> table = []
    {
        std::array<std::int32_t, 81> t{};
        // Entry i belongs to latitude i + 1, so the table runs from 1 to 81 degrees. Entry 59, for
        // 60 degrees, is 10000000 / 30, cut to 333333.
        for (int i = 0; i < 81; ++i)
            t[i] = static_cast<std::int32_t>(10000000 / (60 * std::cos((i + 1) * DegToRad)));
        return t;
    }();
    return table;
}

arch::CArchive& operator<<(arch::CArchive& ar, const SCylPoint& point)
{
    // Latitude goes first, and the reading operator must keep the same order.
    return ar << point.lat << point.lon;
}

arch::CArchive& operator>>(arch::CArchive& ar, SCylPoint& point)
{
    // Reads into a local first, so that the caller's point keeps its old value if a read throws.
    SCylPoint read;
    ar >> read.lat >> read.lon;
    point = read;
    return ar;
}
} // namespace geo
