#pragma once

#include "astro/Horizontal.h"
#include "pvc/DateTime.h"
#include "pvc/Distance.h"
#include "pvc/GeoPoint.h"

namespace astro
{

// The sun by the low-accuracy solar coordinates (about 0.01 degree), at T Julian centuries of
// terrestrial time since J2000.0.
class CSunPosition
{
public:
    CSunPosition() = default;
    explicit CSunPosition(const pvc::CDateTime& time);

    // T directly, in Julian centuries of terrestrial time.
    void SetTime(double T) { m_T = T; }
    double GetTime() const { return m_T; }

    double GetMeanAnomaly() const;      // degrees, [0, 360)
    double GetEquationOfCentre() const; // degrees
    double GetDistanceKilometres() const;
    pvc::CDistance GetDistance() const;

    // Apparent right ascension and declination in degrees, both in [0, 360).
    void GetEquatorial(double& ra, double& dec) const;
    // The same from the true (geometric) longitude and the true obliquity.
    void GetGeometricEquatorial(double& ra, double& dec) const;

    // Azimuth and refracted altitude at the place, at the UTC instant of T.
    void Compute(SHorizontal& horizontal, const pvc::CGeoPoint& place) const;

private:
    double GetTrueLongitude() const;
    void ToEquatorial(double longitude, double obliquity, double& ra, double& dec) const;

    double m_T = 0.0;
};

} // namespace astro
