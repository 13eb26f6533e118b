#pragma once
// Angle units and degree readings of a position shared by the geodesy sources.

#include "pvc/Angle.h"
#include "pvc/GeoPoint.h"

#include <numbers>

namespace geo::degrees
{
inline constexpr int Deg = pvc::CAngle::Degrees;
inline constexpr int Rad = pvc::CAngle::Radians;
inline constexpr double Pi = std::numbers::pi;
inline constexpr double DegToRad = 0.017453292519943295;
inline constexpr double MetresPerNauticalMile = 1852.0;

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
} // namespace geo::degrees
