#pragma once

#include "astro/Horizontal.h"
#include "pvc/DateTime.h"
#include "pvc/GeoPoint.h"

#include <limits>

namespace astro
{

// Illuminated fraction of the moon's disc and position angle of its bright limb.
struct SIllumination
{
    double fraction = 0.0;        // k, 0 (new) to 1 (full)
    double brightLimbAngle = 0.0; // chi, degrees in [0, 360)
};

// The moon by the truncated lunar theory (about 10 arc seconds in longitude, 4 in latitude), at T Julian
// centuries of terrestrial time since J2000.0. The three periodic sums are the expensive part: each is
// computed on first request and kept with the object.
class CMoonPosition
{
public:
    CMoonPosition() = default;
    explicit CMoonPosition(const pvc::CDateTime& time);

    // T directly, in Julian centuries of terrestrial time; forgets the kept sums.
    void SetTime(double T);
    double GetTime() const { return m_T; }

    double GetLongitudeSum() const; // 0.000001 degree
    double GetLatitudeSum() const;  // 0.000001 degree
    double GetDistanceSum() const;  // 0.001 km

    double GetLongitude() const; // geocentric, degrees in [0, 360), without nutation
    double GetLatitude() const;  // geocentric, degrees
    double GetDistanceKilometres() const;

    // Apparent right ascension and declination in degrees, both in [0, 360).
    void GetEquatorial(double& ra, double& dec) const;

    // Azimuth and refracted altitude at the place, at the UTC instant of T; geocentric (no parallax).
    void GetHorizontal(SHorizontal& horizontal, const pvc::CGeoPoint& place) const;
    double GetParallacticAngle(const pvc::CGeoPoint& place) const;

    // Altitude of the moon's centre at rising and setting.
    pvc::CAngle GetStandardAltitude() const;
    double GetStandardAltitudeDegrees() const;

    void Compute(SIllumination& illumination) const;

private:
    void ComputeLongitudeAndDistance() const;

    double m_T = 0.0;
    mutable double m_distanceSum = std::numeric_limits<double>::quiet_NaN();
    mutable double m_latitudeSum = std::numeric_limits<double>::quiet_NaN();
    mutable double m_longitudeSum = std::numeric_limits<double>::quiet_NaN();
};

} // namespace astro
