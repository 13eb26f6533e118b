#pragma once

#include "pvc/Angle.h"
#include "pvc/Brg.h"
#include "pvc/DateTime.h"
#include "pvc/GeoPoint.h"

namespace astro
{

// Where a body stands for an observer: azimuth from north and refracted altitude.
struct SHorizontal
{
    pvc::CBrg azimuth;
    pvc::CAngle altitude;
};

// The UTC instant of T Julian centuries of terrestrial time since J2000.0.
pvc::CDateTime GetUtcInstant(double T);

// Azimuth and refracted altitude of a body at apparent right ascension and declination (degrees) for the
// place at the UTC instant, from the mean sidereal angle.
SHorizontal GetHorizontal(double ra, double dec, const pvc::CDateTime& instant, const pvc::CGeoPoint& place);

// The parallactic angle in degrees (not reduced).
double GetParallacticAngle(double ra, double dec, const pvc::CDateTime& instant, const pvc::CGeoPoint& place);

// A true altitude (degrees) raised by atmospheric refraction (Saemundsson's formula). Below the horizon
// refraction has no physical meaning and twilight is judged on the true altitude, so the formula is used
// only down to where its refraction falls to nothing (about -5.0 degrees) and the true altitude is given
// below: no jump anywhere, and -6 and -12 degrees stay themselves. Further down the formula would turn
// negative (-6.054 at -6), pass through a pole at -5.11 degrees and give NaN there.
double GetRefractedAltitude(double trueAltitude);

// Azimuth in degrees from north of a body at hour angle and declination (radians) for a latitude given by
// its sine and cosine.
double GetAzimuthDegrees(double hourAngle, double dec, double sinLat, double cosLat);

} // namespace astro
