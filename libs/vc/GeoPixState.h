#pragma once
// Services around a projection: a guard that puts a temporarily changed view back, and the limits that
// keep a cylindrical projection's centre near its chart.
#include "geo/GeoPix.h"

#include <memory>

namespace vc
{
// Saves window size, scale, centre and rotation when made and restores them (in the order window size,
// scale, centre, rotation, without anchors) when destroyed. The projection must outlive the guard.
class CGeoPixStateGuard
{
public:
    explicit CGeoPixStateGuard(geo::CGeoPix& projection) noexcept;
    CGeoPixStateGuard(const CGeoPixStateGuard&) = delete;
    CGeoPixStateGuard& operator=(const CGeoPixStateGuard&) = delete;
    ~CGeoPixStateGuard();

private:
    struct SRecord
    {
        geo::CGeoPix* projection = nullptr;
        geo::SIZE windowSize;
        pvc::CGeoPoint centre;
        pvc::CBrg rotation;
        std::int32_t scale = 0;
    };
    // None when it could not be allocated: then nothing is restored.
    std::unique_ptr<SRecord> m_record;
};

// The extent's latitudes widened by 30 % of the smaller of the margin and the extent's half height, and
// never beyond 89.9 degrees. Degrees in and out.
double ClampCentreLatitude(double latitude, double margin, const geo::SCylRect& extent) noexcept;
// The same for longitude, across 180 degrees too; an extent of all longitudes leaves it as proposed.
// The result lies in [-180, 180].
double ClampCentreLongitude(double longitude, double margin, const geo::SCylRect& extent) noexcept;

// The tolerance handed to the densifiers of curved edges (their unit: a hundred-thousandth of the longest
// piece in metres): the scale's own, but never finer than one pixel on the ground, however large the pixel,
// so that a view of the whole globe in a few pixels does not cut its edges into millions of pieces.
double EdgeTolerance(std::uint32_t scale, double pixelMetres) noexcept;
} // namespace vc
