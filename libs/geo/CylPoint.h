#pragma once
// Integer positions for the fast geographic tests: latitude and longitude as int32 in 1e-7 degree, so
// comparisons are exact and cheap. Latitude lies in [-900000000, 900000000], longitude in
// [-1800000000, 1800000000] (both ends may occur); INT32_MIN marks a coordinate that is not set.
//
// Conversions from doubles round half away from zero, clamp latitudes to +-90 degrees and wrap longitudes
// once into +-180 degrees. A value that is not finite or lies beyond +-1e9 degrees converts to the unset
// coordinate, and a longitude still outside +-180 after the one wrap is reduced the rest of the way, so
// no conversion can overflow.

#include "geo/AngleUnit.h"
#include "pvc/Angle.h"
#include "pvc/Distance.h"
#include "pvc/GeoPoint.h"

#include <QPoint>
#include <QString>

#include <array>
#include <cmath>
#include <cstdint>

namespace arch
{
class CArchive;
}

namespace geo
{
inline constexpr std::int32_t UnsetCoordinate = INT32_MIN;
// Units of 1e-7 degree.
inline constexpr std::int32_t UnitsPerDegree = 10000000;
inline constexpr std::int32_t Lat90 = 900000000;
inline constexpr std::int32_t Lon180 = 1800000000;
inline constexpr std::int64_t FullTurn = 3600000000;

struct SCylPoint
{
    std::int32_t lat = UnsetCoordinate;
    std::int32_t lon = UnsetCoordinate;

    bool IsUnset() const noexcept { return lat == UnsetCoordinate && lon == UnsetCoordinate; }
    // In the unit; NaN when the field is unset.
    double GetLat(AngleUnit unit) const noexcept;
    double GetLon(AngleUnit unit) const noexcept;
    // True when the two positions lie more than the distance apart; a cheap test in integers that
    // takes the distance as minutes of arc and scales longitude by the cosine of the higher latitude.
    bool IsFartherThan(const SCylPoint& other, const pvc::CDistance& distance) const noexcept;
    // "%10.7f %c %11.7f %c": magnitudes in degrees with N/S and E/W.
    QString ToString() const;

    friend bool operator==(const SCylPoint&, const SCylPoint&) = default;
};

// Latitude: clamped to +-90 degrees; unset for NaN, infinities and an unknown unit.
std::int32_t LatitudeToCyl(double value, AngleUnit unit) noexcept;
// Longitude: wrapped once by 360 degrees; unset for NaN, infinities and an unknown unit.
std::int32_t LongitudeToCyl(double value, AngleUnit unit) noexcept;
// The geodetic latitude and longitude of a valid point; the unset pair for an invalid one.
SCylPoint ToCylPoint(const pvc::CGeoPoint& point) noexcept;
// Geodetic latitude and longitude in degrees, not normalised; an unset field becomes NaN.
pvc::CGeoPoint ToGeoPoint(const SCylPoint& point) noexcept;
// A projected float pixel to a device point, each coordinate rounded half away from zero.
QPoint RoundToPoint(float x, float y) noexcept;

// Entry i: the 1e-7-degree units of longitude that one nautical mile spans at latitude i + 1 degrees,
// trunc(10000000 / (60 cos((i + 1) degrees))). Built on first use, never changed.
const std::array<std::int32_t, 81>& LongitudeUnitsPerNauticalMile() noexcept;

// Latitude then longitude as two little-endian int32. A short archive throws and leaves the point as it
// was.
arch::CArchive& operator<<(arch::CArchive& ar, const SCylPoint& point);
arch::CArchive& operator>>(arch::CArchive& ar, SCylPoint& point);

namespace detail
{
// Degrees to 1e-7 degree, rounded half away from zero; the caller has brought the value into range.
inline std::int32_t DegreesToUnits(double degrees) noexcept
{
    return static_cast<std::int32_t>(std::llround(degrees * UnitsPerDegree));
}
// NaN, infinities and magnitudes beyond 1e9 degrees: values no conversion takes.
inline bool IsConvertible(double degrees) noexcept
{
    return degrees >= -1e9 && degrees <= 1e9;
}
double ClampLatitudeDegrees(double degrees) noexcept;
double WrapLongitudeDegrees(double degrees) noexcept;
} // namespace detail
} // namespace geo
