#pragma once
// How far a feature reaches: a light is a point, but its beam or sectors show as far as its nominal
// range, so spatial requests test lights by that reach rather than by their position.

#include "geo/CylRect.h"
#include "pvc/Brg.h"
#include "pvc/Distance.h"

namespace s57
{
class CFeature;

enum : int
{
    eLightFlagLight = 1,
    eLightFlagDirectional = 2,
    eLightFlagSector = 4
};

// Nominal range of a light without VALNMR, in nautical miles.
inline constexpr double DefaultLightRangeNm = 9.0;

// The flags of the feature and of all its slaves, or-ed together.
int GetLightReachFlags(const CFeature& feature);
// The feature's own rectangle grown by the ends of its light's beam or sector legs, united with its
// slaves' reach; empty for a feature without geometry.
geo::SCylRect GetFeatureReachRect(const CFeature& feature);
// The reach rectangle united with the range rectangle of every directional or sector light in the
// feature and its slaves: everything FeatureReachMeets can answer yes to. The index decides from it
// which features reach out of their cell, so that a request beside the cell finds every one.
geo::SCylRect GetFeatureReachBounds(const CFeature& feature);
// The rectangle of a directional or sector light's whole range (the feature alone, not its slaves);
// empty for any other feature.
geo::SCylRect GetLightRangeRect(const CFeature& feature);
// Whether the feature, its directional or sector light's range, or any slave meets the rectangle.
bool FeatureReachMeets(const CFeature& feature, const geo::SCylRect& rect);
// The position moved by the distance along the bearing, with 1 % margin.
geo::SCylPoint OffsetPoint(const geo::SCylPoint& position, const pvc::CBrg& bearing, const pvc::CDistance& distance);
// Whether the bearing lies in the sector from first clockwise to second; a sector of at most 0.1
// degree either way round counts as all-round.
bool IsBearingInSector(double first, double second, double bearing);
} // namespace s57
