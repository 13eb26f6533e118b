/*
 * Turns right ascension and declination in degrees into an observer's view of a body.
 * GetHorizontal and GetParallacticAngle both begin with GetLocalHour, which supplies hour angle
 * and latitude in radians; GetHorizontal then finishes through GetAzimuthDegrees and
 * GetRefractedAltitude. GetUtcInstant stands apart and only converts a time.
 */
#include "astro/Horizontal.h"

#include "astro/AstroMath.h"
#include "pvc/TimeScales.h"

#include <cmath>

namespace astro
{

namespace
{

// The formula's refraction falls to nothing where its tangent's argument reaches 90 degrees, at
// h + 10.3 / (h + 5.11) = 90, about -5.0 degrees; further down it swings through every value.
const double kRefractionEnd = (84.89 - std::sqrt(84.89 * 84.89 + 4.0 * 449.6)) / 2.0;

struct SLocalHour
{
    double hourAngle; // radians, [0, 2 pi)
    double latitude;  // radians
};

SLocalHour GetLocalHour(double ra, const pvc::CDateTime& instant, const pvc::CGeoPoint& place)
{
    pvc::CGeoPoint p = place; // the getters may cache derived forms
    const double east = p.GetLongitude(0);
    // Longitude counts positive to the east. A sidereal angle of 350, longitude 20 and right
    // ascension 5 sum to 365, which reduces to 5 degrees.
    const double hourAngle = ReduceDegrees(pvc::GetSiderealAngle(instant) + east - ra);
    return {hourAngle * kDegToRad, p.GetLatitude(0, 0) * kDegToRad};
}

} // namespace

pvc::CDateTime GetUtcInstant(double T)
{
    return pvc::FromJulianEphemerisDay(T * 36525.0 + 2451545.0);
}

double GetRefractedAltitude(double trueAltitude)
{
    // The negated comparison makes NaN return here too.
    if (!(trueAltitude > kRefractionEnd))
        return trueAltitude;
    // The quotient is in arcminutes: a true altitude of 0 gives about 29, so the result is about
    // 0.48 degrees.
    const double minutes = 1.02 / std::tan((trueAltitude + 10.3 / (trueAltitude + 5.11)) * kDegToRad);
    return trueAltitude + minutes / 60.0;
}

double GetAzimuthDegrees(double hourAngle, double dec, double sinLat, double cosLat)
{
    // The arctangent counts from south, positive westward; 180 shifts it to north. Hour angle 90
    // at declination 0 gives 90 + 180 = 270, due west.
    return std::atan2(std::sin(hourAngle), std::cos(hourAngle) * sinLat - std::tan(dec) * cosLat) *
               kRadToDeg +
           180.0;
}

SHorizontal GetHorizontal(double ra, double dec, const pvc::CDateTime& instant, const pvc::CGeoPoint& place)
{
    const SLocalHour local = GetLocalHour(ra, instant, place);
    const double d = dec * kDegToRad;
    const double sinLat = std::sin(local.latitude);
    const double cosLat = std::cos(local.latitude);
    const double h =
        std::asin(sinLat * std::sin(d) + cosLat * std::cos(d) * std::cos(local.hourAngle)) * kRadToDeg;
    return {pvc::CBrg(GetAzimuthDegrees(local.hourAngle, d, sinLat, cosLat), 0),
            pvc::CAngle(GetRefractedAltitude(h), 0)};
}

double GetParallacticAngle(double ra, double dec, const pvc::CDateTime& instant, const pvc::CGeoPoint& place)
{
    const SLocalHour local = GetLocalHour(ra, instant, place);
    const double d = dec * kDegToRad;
    // atan2 keeps the sign of the hour angle's sine, so the result is negative before the meridian
    // passage and positive after it.
    return std::atan2(std::sin(local.hourAngle),
                      std::tan(local.latitude) * std::cos(d) - std::sin(d) * std::cos(local.hourAngle)) *
           kRadToDeg;
}

} // namespace astro
