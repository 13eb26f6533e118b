#pragma once
// For tests only: a place from its latitude and longitude in degrees.

#include "pvc/GeoPoint.h"

namespace astro::testdata
{
inline pvc::CGeoPoint Place(double lat, double lon)
{
    pvc::CGeoPoint p;
    p.SetLatLon(lat, lon, 0, 0, false);
    return p;
}
} // namespace astro::testdata
