/*
 * Turns a feature and its slaves into the area where they count as present, so that a light can be
 * found by where it shows and not just by where it stands. The reach rectangle starts from the
 * feature's geometry and, for a point light, grows by its beam end and sector arc. The bounds add
 * the rectangle of the light's full range, which is also what the yes-or-no test uses. Flags,
 * reach, bounds and test each descend through the slaves by recursion, so the slave relation must
 * not loop. Nothing is kept between calls.
 */
#include "s57/LightReach.h"

#include "s57/Feature.h"
#include "s57/ListValue.h"
#include "s57/VectorPoint.h"

#include <cmath>
#include <numbers>

namespace s57
{
namespace
{
constexpr ObjectCode LIGHTS = 75;
constexpr std::uint32_t CATLIT = 37, ORIENT = 117, SECTR1 = 136, SECTR2 = 137, VALNMR = 178;
constexpr double MetresPerNm = 1852.0;

// Directional function (1) or moire effect (16) anywhere in the category list.
bool IsDirectional(const CListOfAttributes& attributes)
{
    CListValue categories;
    attributes.GetList(categories, CATLIT);
    return categories.Contains(1) || categories.Contains(16);
}

double RangeNm(const CListOfAttributes& attributes)
{
    double range = 0;
    // The result decides, not the number: GetDouble stores what it could parse even when it fails.
    // "15 M" leaves 15 in range but returns false, and the default of 9 is used.
    return attributes.GetDouble(range, VALNMR) ? range : DefaultLightRangeNm;
}

struct SSector
{
    double first = 0;
    double second = 0;
};

bool GetSector(const CListOfAttributes& attributes, SSector& sector)
{
    // Both limits are needed. After a false result the first may already be overwritten, so the
    // sector is to be used only after true.
    return attributes.GetDouble(sector.first, SECTR1) && attributes.GetDouble(sector.second, SECTR2);
}

int OwnFlags(const CFeature& feature)
{
    if (feature.GetObjectClass() != LIGHTS)
        return 0;
    const CListOfAttributes& a = feature.GetAttributes();
    int flags = eLightFlagLight;
    if (IsDirectional(a))
        flags |= eLightFlagDirectional;
    SSector sector;
    if (GetSector(a, sector))
        flags |= eLightFlagSector;
    return flags;
}

geo::SCylRect LightReach(const CFeature_Point& light, geo::SCylRect rect)
{
    const CListOfAttributes& a = light.GetAttributes();
    const geo::SCylPoint position = light.GetPoint().GetPosition();
    const pvc::CDistance range(RangeNm(a), pvc::CDistance::NauticalMiles);
    double orient = 0;
    if (IsDirectional(a) && a.GetDouble(orient, ORIENT))
        rect = rect.Include(OffsetPoint(position, pvc::CBrg(orient, 0), range));
    SSector sector;
    if (GetSector(a, sector))
    {
        // Only the circle's four edges are used, each paired with the light's own other
        // coordinate.
        const geo::SCylRect circle(position, range);
        // Sector limits are bearings from seaward towards the light, so each leg runs the opposite
        // way: a limit of 90 gives a leg to the west.
        rect = rect.Include(OffsetPoint(position, pvc::CBrg(sector.first + 180, 0), range));
        rect = rect.Include(OffsetPoint(position, pvc::CBrg(sector.second + 180, 0), range));
        // The arc can bulge past both leg ends where it crosses a cardinal direction. For a sector
        // from 135 to 225 the legs end northwest and northeast, but bearing 180 lies inside, so
        // the arc's top due north must be added.
        if (IsBearingInSector(sector.first, sector.second, 180))
            rect = rect.Include(geo::SCylPoint{circle.north, position.lon});
        if (IsBearingInSector(sector.first, sector.second, 0))
            rect = rect.Include(geo::SCylPoint{circle.south, position.lon});
        if (IsBearingInSector(sector.first, sector.second, 270))
            rect = rect.Include(geo::SCylPoint{position.lat, circle.east});
        if (IsBearingInSector(sector.first, sector.second, 90))
            rect = rect.Include(geo::SCylPoint{position.lat, circle.west});
    }
    return rect;
}
} // namespace

int GetLightReachFlags(const CFeature& feature)
{
    int flags = OwnFlags(feature);
    // The flags may come from different features: a directional light and a sector light among the
    // slaves together give 7, though neither is both.
    for (CFeature::CSlaveIterator it(feature); it.Next();)
        flags |= GetLightReachFlags(*it.GetSlave());
    return flags;
}

geo::SCylRect GetFeatureReachRect(const CFeature& feature)
{
    geo::SCylRect rect;
    switch (feature.GetPrimitive())
    {
    case ePrimitivePoint:
    {
        // The casts in this switch rely on the primitive matching the feature's class.
        const auto& point = static_cast<const CFeature_Point&>(feature);
        const geo::SCylPoint position = point.GetPoint().GetPosition();
        if (!position.IsUnset())
            rect = geo::SCylRect(position, position);
        // An unset position leaves the rectangle empty, and then there is no point from which to
        // lay off a beam or leg.
        if (feature.GetObjectClass() == LIGHTS && !rect.IsEmpty())
            rect = LightReach(point, rect);
        break;
    }
    case ePrimitiveLine:
        rect = static_cast<const CFeature_Line&>(feature).GetBoundingCylRect();
        break;
    case ePrimitiveArea:
        rect = static_cast<const CFeature_Area&>(feature).GetBoundingCylRect();
        break;
    case ePrimitiveSounding:
        rect = static_cast<const CFeature_Sounding&>(feature).GetBoundingCylRect();
        break;
    default:
        break;
    }
    for (CFeature::CSlaveIterator it(feature); it.Next();)
        rect = rect.Union(GetFeatureReachRect(*it.GetSlave()));
    return rect;
}

namespace
{
// The rectangle of a directional or sector light's whole range; empty for any other feature.
geo::SCylRect RangeRect(const CFeature& feature)
{
    // The primitive must be checked here, before the cast to a point feature below.
    if (feature.GetObjectClass() != LIGHTS || feature.GetPrimitive() != ePrimitivePoint)
        return {};
    const CListOfAttributes& a = feature.GetAttributes();
    double orient = 0;
    SSector sector;
    if (!(IsDirectional(a) && a.GetDouble(orient, ORIENT)) && !GetSector(a, sector))
        return {};
    const geo::SCylPoint position = static_cast<const CFeature_Point&>(feature).GetPoint().GetPosition();
    if (position.IsUnset())
        return {};
    // The whole circle is covered, including the sides a sector leaves dark. Without VALNMR the
    // radius is 9 * 1852 = 16668 metres.
    return geo::SCylRect(position, pvc::CDistance(RangeNm(a) * MetresPerNm, pvc::CDistance::Metres));
}
} // namespace

geo::SCylRect GetLightRangeRect(const CFeature& feature)
{
    return RangeRect(feature);
}

geo::SCylRect GetFeatureReachBounds(const CFeature& feature)
{
    geo::SCylRect rect = GetFeatureReachRect(feature);
    rect = rect.Union(RangeRect(feature));
    // The slaves' reach is already in the rectangle; this pass adds their range rectangles.
    // Uniting the same reach twice costs time but changes nothing.
    for (CFeature::CSlaveIterator it(feature); it.Next();)
        rect = rect.Union(GetFeatureReachBounds(*it.GetSlave()));
    return rect;
}

bool FeatureReachMeets(const CFeature& feature, const geo::SCylRect& rect)
{
    if (feature.IntersectsRect(rect))
        return true;
    if (RangeRect(feature).Intersects(rect))
        return true;
    for (CFeature::CSlaveIterator it(feature); it.Next();)
        if (FeatureReachMeets(*it.GetSlave(), rect))
            return true;
    return false;
}

geo::SCylPoint OffsetPoint(const geo::SCylPoint& position, const pvc::CBrg& bearing, const pvc::CDistance& distance)
{
    // One nautical mile is a minute of latitude, so 9 miles are 0.15 degree, or 0.1515 with the
    // margin.
    const double d = distance.GetValue(pvc::CDistance::NauticalMiles) / 60.0 * 1.01;
    const double lat = position.GetLat(0);
    const double c = std::cos(lat * std::numbers::pi / 180.0);
    // A degree of longitude shrinks with the cosine of the latitude: at 60 degrees k is 2, and 9
    // miles east become 0.303 degree. At the poles the cosine is almost 0, so the factor stays 1
    // instead of growing huge.
    const double k = std::abs(c) > 1e-10 ? 1.0 / c : 1.0;
    return {geo::LatitudeToCyl(lat + bearing.GetCos() * d, 0),
            geo::LongitudeToCyl(position.GetLon(0) + bearing.GetSin() * d * k, 0)};
}

bool IsBearingInSector(double first, double second, double bearing)
{
    const double width = pvc::CBrg::Wrap(second - first);
    // This must come first: a sector from 0 to 360 has no width once wrapped, and the comparison
    // below would find no bearing in it.
    if (pvc::CBrg(width, 0).GetDeviationFromNorth().GetValue(0) <= 0.1)
        return true;
    // Measuring from the first limit handles sectors across north: from 350 to 10 the width is 20,
    // and bearing 0 lies 10 past the start. The first limit belongs to the sector, the second does
    // not.
    return pvc::CBrg::Wrap(bearing - first) < width;
}
} // namespace s57
