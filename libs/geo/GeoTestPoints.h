#pragma once
// Test helper: positions from degrees and their degree readings.

#include "pvc/Angle.h"
#include "pvc/GeoPoint.h"

namespace geotest
{
inline constexpr int Deg = pvc::CAngle::Degrees;

inline pvc::CGeoPoint LatLon(double lat, double lon)
{
    pvc::CGeoPoint p;
    p.SetLatLon(lat, lon, pvc::CGeoPoint::Geodetic, Deg, false);
    return p;
}

inline double Lat(const pvc::CGeoPoint& p)
{
    return p.GetLatitude(pvc::CGeoPoint::Geodetic, Deg);
}

inline double Lon(const pvc::CGeoPoint& p)
{
    return p.GetLongitude(Deg);
}

// Isometric latitude in degrees.
inline double Psi(const pvc::CGeoPoint& p)
{
    return p.GetLatitude(pvc::CGeoPoint::Isometric, Deg);
}
} // namespace geotest
