#pragma once
// Test helper: positions from degrees and their degree readings.

#include "geo/LatLonDegrees.h"
#include "pvc/GeoPoint.h"

namespace geotest
{
using geo::degrees::Deg;
using geo::degrees::Lat;
using geo::degrees::Lon;
using geo::degrees::Psi;

inline pvc::CGeoPoint LatLon(double lat, double lon)
{
    pvc::CGeoPoint p;
    p.SetLatLon(lat, lon, pvc::CGeoPoint::Geodetic, Deg, false);
    return p;
}
} // namespace geotest
