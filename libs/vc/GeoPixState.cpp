/*
 * Restores a projection's view after temporary changes, holds a proposed centre near a chart's
 * extent, and derives the tolerance for cutting curved edges. The guard works through the
 * projection's own setters; the other functions are pure arithmetic and share no state.
 */
#include "vc/GeoPixState.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace vc
{
CGeoPixStateGuard::CGeoPixStateGuard(geo::CGeoPix& projection) noexcept
    : m_record(new (std::nothrow) SRecord)
{
    if (!m_record)
        return;
    m_record->projection = &projection;
    m_record->windowSize = projection.GetWindowSize();
    m_record->scale = projection.GetScale();
    m_record->centre = projection.GetCentre();
    m_record->rotation = projection.GetRotation();
}

CGeoPixStateGuard::~CGeoPixStateGuard()
{
    if (!m_record)
        return;
    geo::CGeoPix& p = *m_record->projection;
    p.SetWindowSize(m_record->windowSize);
    p.SetScale(m_record->scale, geo::NoAnchor);
    p.SetCentre(m_record->centre, geo::NoAnchor);
    p.SetRotation(m_record->rotation, geo::NoAnchor);
}

double ClampCentreLatitude(double latitude, double margin, const geo::SCylRect& extent) noexcept
{
    if (extent.IsEmpty())
        return std::max(std::min(latitude, 89.9), -89.9);
    const double north = extent.GetNorth(0);
    const double south = extent.GetSouth(0);
    // For an extent from 50 to 54 and a margin of 1, m is 1 and the limits are 49.7 and 54.3, so a
    // proposal of 60 becomes 54.3.
    const double m = std::min(margin, (north - south) / 2);
    const double hi = std::min(89.9, north + 0.3 * m);
    const double lo = std::max(-89.9, south - 0.3 * m);
    return std::max(std::min(latitude, hi), lo);
}

double ClampCentreLongitude(double longitude, double margin, const geo::SCylRect& extent) noexcept
{
    if (extent.IsEmpty() || extent.GetWidth() >= geo::FullTurn)
        return longitude;
    const double east = extent.GetEast(0);
    const double west = extent.GetWest(0);
    const bool crosses = east < west;
    // In the frame where the extent runs continuously eastwards from its west limit.
    const double eastCont = crosses ? east + 360 : east;
    const double half = (eastCont - west) / 2;
    const double m = std::min({half, margin, 180.0});
    const double c = extent.GetCentre().GetLon(0);
    if (std::abs(longitude - c) > 180)
        longitude += longitude > 0 ? -360 : 360;
    const double hi = eastCont + 0.3 * m;
    const double lo = west - 0.3 * m;
    if (crosses)
    {
        // The proposal may still sit one turn away from that frame.
        const double mid = (hi + lo) / 2;
        if (longitude < mid - 180)
            longitude += 360;
        else if (longitude > mid + 180)
            longitude -= 360;
    }
    // With an extent from 170 to -170 and a margin of 5, the limits are 168.5 and 191.5. A
    // proposal of -175 arrives here as 185 and leaves as -175; 160 becomes 168.5.
    double v = std::max(std::min(longitude, hi), lo);
    if (v < -180)
        v += 360;
    else if (v > 180)
        v -= 360;
    return v;
}
double EdgeTolerance(std::uint32_t scale, double pixelMetres) noexcept
{
    const double byScale = static_cast<double>(scale) * 0.0001;
    // This term wins only for pixel sizes above 10 m.
    const double byPixel = static_cast<double>(scale) * pixelMetres * 1e-5;
    return byPixel > byScale ? byPixel : byScale;
}
} // namespace vc
