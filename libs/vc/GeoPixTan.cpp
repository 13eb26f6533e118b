/*
 * Maps positions on a sphere to window pixels and back by a stereographic projection around the
 * view's centre, and turns lines and areas into clipped pixel polylines and filled rings. Setters
 * change the basic state and then run Recalculate, which rebuilds the matrices, the sphere's size
 * in pixels and the clip zones that the projecting methods read. Parametric, rhumb and coverage
 * areas are first cut to the margin and densified. Their edges, like those of chart areas, are
 * split until nearly straight on screen and passed to a builder, with crossing counts where an
 * area may hold the whole window.
 */
#include "vc/GeoPixTan.h"

#include "geo/CylPolygon.h"
#include "geo/GeoAreaRhumb.h"
#include "geo/GeoLine.h"
#include "geo/VectorChart.h"
#include "vc/GeoPixState.h"
#include "vc/PixelAreaBuilder.h"
#include "vc/PixelPolylines.h"
#include "vc/PixelSegmentClip.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace vc
{
namespace
{
__extension__ typedef __int128 Int128;
constexpr double Pi = std::numbers::pi;
constexpr double RadiansPerDegree = 0.017453292519943295;

// Truncation toward zero that never leaves int32 (NaN gives 0).
std::int32_t TruncToInt32(double v) noexcept
{
    // Only NaN differs from itself. It has to be caught first, because clamp lets it through and
    // converting it to an integer is undefined.
    if (!(v == v))
        return 0;
    return static_cast<std::int32_t>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

// Halves go away from zero: -0.4 gives 0 but -0.5 gives -1, where TruncToInt32 gives 0 for both.
// The visibility test and the anchor placement depend on this rounding.
std::int32_t RoundHalfAway(double v) noexcept
{
    if (!(v == v))
        return 0;
    return static_cast<std::int32_t>(std::clamp(std::round(v), -2147483648.0, 2147483647.0));
}

geo::RECT Inflate(const geo::RECT& r, std::int64_t left, std::int64_t top, std::int64_t right,
                  std::int64_t bottom) noexcept
{
    // The sums are made in 64 bits and cut to int32 afterwards, so a huge margin stops at the
    // limit instead of wrapping to the other side.
    auto sat = [](std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
    };
    return {sat(r.left - left), sat(r.top - top), sat(r.right + right), sat(r.bottom + bottom)};
}

bool IsInside(const geo::RECT& r, std::int64_t x, std::int64_t y) noexcept
{
    return r.left <= x && x < r.right && r.top <= y && y < r.bottom;
}

// The eight samples around a rectangle, corners and edge middles clockwise from the top left.
void EightSamples(geo::SPixelF (&out)[8], const geo::RECT& r) noexcept
{
    const auto mx = static_cast<float>((std::int64_t{r.left} + r.right) / 2);
    const auto my = static_cast<float>((std::int64_t{r.top} + r.bottom) / 2);
    const auto l = static_cast<float>(r.left);
    const auto t = static_cast<float>(r.top);
    const auto rr = static_cast<float>(r.right);
    const auto b = static_cast<float>(r.bottom);
    out[0] = {l, t};
    out[1] = {mx, t};
    out[2] = {rr, t};
    out[3] = {rr, my};
    out[4] = {rr, b};
    out[5] = {mx, b};
    out[6] = {l, b};
    out[7] = {l, my};
}

// The unit vector of a position on the sphere, straight from the integer degrees: the projection's
// hot path, where going through a geographic point costs more than the projection itself. An unset
// coordinate gives NaN, as the general conversion does.
geo::CVector3 UnitVector(const geo::SCylPoint& p) noexcept
{
    if (p.lat == geo::UnsetCoordinate || p.lon == geo::UnsetCoordinate)
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        return {nan, nan, nan};
    }
    const double lat = p.lat * 1e-7 * RadiansPerDegree;
    const double lon = p.lon * 1e-7 * RadiansPerDegree;
    const double c = std::cos(lat);
    return {c * std::cos(lon), c * std::sin(lon), std::sin(lat)};
}

// Within the zone's arc from a going east to b, ends excluded.
bool InArc(std::int32_t lon, std::int32_t a, std::int32_t b) noexcept
{
    // If a is not below b, the arc runs across 180 degrees: from 170 to -170 it holds 175 (above
    // a) and -175 (below b), but not 0.
    return a < b ? (a < lon && lon < b) : (lon > a || lon < b);
}
} // namespace

geo::SCylPoint MidPosition(const geo::SCylPoint& s, const geo::SCylPoint& e) noexcept
{
    // A plain mean is wrong when the short way crosses 180 degrees, so it is turned by half a
    // circle: 175 and -165 give 5, then -175. Division truncates, so for neighbouring coordinates
    // the middle equals an end; the subdivision methods use that as a stop.
    const auto lat = static_cast<std::int32_t>((std::int64_t{s.lat} + e.lat) / 2);
    auto lon = static_cast<std::int32_t>((std::int64_t{s.lon} + e.lon) / 2);
    if (std::abs(std::int64_t{s.lon} - e.lon) > geo::Lon180)
        lon = lon <= 0 ? lon + geo::Lon180 : lon - geo::Lon180;
    return {lat, lon};
}

CGeoPix_Tan::SClipVertex::SClipVertex(const geo::SCylPoint& p, const SClipZone& zone) noexcept : position(p)
{
    // The code has one bit for each side on which the position lies outside the zone: 1 north, 2
    // south, 4 west, 8 east. A position on a limit gets no bit for it. Two ends that share a bit
    // lie beyond the same side, and the segment methods drop such an edge.
    if (p.lat > zone.north)
        zoneCode |= 1;
    else if (p.lat < zone.south)
        zoneCode |= 2;
    if (InArc(p.lon, zone.east, zone.antimeridianB))
        zoneCode |= 8;
    if (InArc(p.lon, zone.antimeridianA, zone.west))
        zoneCode |= 4;
}

CGeoPix_Tan::CGeoPix_Tan() { Recalculate(); }

CGeoPix_Tan::~CGeoPix_Tan() = default;

geo::CGeoPix* CGeoPix_Tan::Clone() const
{
    // The caller owns the copy. Derived members are copied along with the basic ones, so no
    // Recalculate is needed here, but a new member has to be added to this list by hand.
    auto* copy = new CGeoPix_Tan;
    copy->m_scale = m_scale;
    copy->m_pixelSize = m_pixelSize;
    copy->m_centre = m_centre;
    copy->m_width = m_width;
    copy->m_height = m_height;
    copy->m_centreX = m_centreX;
    copy->m_centreY = m_centreY;
    copy->m_client = m_client;
    copy->m_rotation = m_rotation;
    copy->m_borderDirection = m_borderDirection;
    copy->m_window = m_window;
    copy->m_margin = m_margin;
    copy->m_marginZone = m_marginZone;
    copy->m_windowZone = m_windowZone;
    copy->m_toLocal = m_toLocal;
    copy->m_toWorld = m_toWorld;
    copy->m_diameter = m_diameter;
    copy->m_outlineArea = m_outlineArea;
    return copy;
}

// Rebuilds everything derived from scale, pixel size, centre, window size, rotation and margin, so
// each change to one of them must end here. The order counts: PixelRectToCylRect reads the client
// rectangle, the sphere's size and the matrices, and the clip zones come from PixelRectToCylRect.
void CGeoPix_Tan::Recalculate()
{
    // SetWindowSize puts the centre pixel at (width + 1) / 2, so the left edge comes out at 0: a
    // width of 101 gives a centre of 51, left 0 and right 101.
    m_client.left = static_cast<std::int32_t>(std::int64_t{m_centreX} - (std::int64_t{m_width} + 1) / 2);
    m_client.top = static_cast<std::int32_t>(std::int64_t{m_centreY} - (std::int64_t{m_height} + 1) / 2);
    m_client.right = static_cast<std::int32_t>(std::int64_t{m_client.left} + m_width);
    m_client.bottom = static_cast<std::int32_t>(std::int64_t{m_client.top} + m_height);

    const double lon0 = std::atan2(m_centre.y, m_centre.x);
    const double colat = Pi / 2 - std::asin(std::clamp(m_centre.z, -1.0, 1.0));
    const double metresPerPixel = static_cast<double>(m_scale) * pvc::Metres(m_pixelSize);
    // One minute of arc is taken as 1852 m. At 200 m a pixel the angle is 0.0018 degrees, and the
    // sphere's diameter is about 63,667 pixels.
    const double anglePerPixel = metresPerPixel / 1852.0 / 60.0 * RadiansPerDegree;
    m_diameter = 2.0 / anglePerPixel;

    // The three turns bring the centre to the local +Z axis, with north along +Y and east along
    // +X. The way back undoes them, with opposite signs in reverse order; a change to one matrix
    // needs its mirror in the other.
    m_toLocal.SetIdentity();
    m_toLocal.RotateZ(-lon0);
    m_toLocal.RotateY(-colat);
    m_toLocal.RotateZ(-Pi / 2);
    m_toWorld.SetIdentity();
    m_toWorld.RotateZ(Pi / 2);
    m_toWorld.RotateY(colat);
    m_toWorld.RotateZ(lon0);

    PixelRectToCylRect(m_window, m_client, geo::RECT{0, 0, 0, 0});
    const double r = m_rotation.GetValue(pvc::CAngle::Degrees) * RadiansPerDegree;
    // The rotation turns only this direction, not the matrices, so positions keep their pixels
    // when it changes. The y part is negated because pixel rows count downwards.
    m_borderDirection = {static_cast<float>(std::cos(r)) * 10000.0f, -static_cast<float>(std::sin(r)) * 10000.0f};
    m_marginZone = MakeClipZone(m_margin);
    m_windowZone = MakeClipZone(0);

    geo::SPixelF around[8];
    // The samples run clockwise on screen, which keeps the inside of the polygon on the window's
    // side. The margin is included, so cuts made along this area fall outside the visible window.
    EightSamples(around, Inflate(m_client, m_margin, m_margin, m_margin, m_margin));
    std::vector<pvc::CGeoPoint> points;
    points.reserve(8);
    for (const auto& pixel : around)
    {
        bool near = false;
        points.push_back(geo::GeoPointFromVector(PixelToVector(pixel, near), 0));
    }
    m_outlineArea = geo::CGeoArea_Parametric(points);
}

CGeoPix_Tan::SClipZone CGeoPix_Tan::MakeClipZone(std::int32_t margin) const
{
    SClipZone zone;
    zone.pixels = Inflate(m_client, margin, margin, margin, margin);
    zone.centre = m_centre;
    // The latitude and longitude limits are taken one pixel wider than the pixel zone, so that
    // rounding does not push something at the zone's edge out of them.
    const std::int32_t m = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{margin} + 1, INT32_MAX));
    PixelRectToCylRect(zone.covering, m_client, geo::RECT{m, m, m, m});
    if (zone.covering.GetWidth() < geo::FullTurn)
    {
        zone.west = zone.covering.west;
        zone.east = zone.covering.east;
        // Halving before adding keeps the sum within int32. The result is the meridian opposite
        // the zone's middle, which separates too far east from too far west: limits of 10 and 20
        // degrees give 15 and then -165, while 170 to -170 already gives 0.
        std::int32_t anti = zone.east / 2 + zone.west / 2;
        if (zone.east >= zone.west)
            anti = anti < 1 ? anti + geo::Lon180 : anti - geo::Lon180;
        zone.antimeridianA = zone.antimeridianB = anti;
    }
    else
    {
        // A zone that spans all longitudes must not give an east or west bit. With these limits
        // both arc tests in SClipVertex ask for a longitude beyond the int32 range and fail.
        zone.antimeridianA = INT32_MAX;
        zone.west = -INT32_MAX;
        zone.east = INT32_MAX;
        zone.antimeridianB = -INT32_MAX;
    }
    zone.north = zone.covering.north;
    zone.south = zone.covering.south;
    return zone;
}

// A position at angle a from the centre lands m_diameter * tan(a / 2) pixels away, so one at 90
// degrees lies m_diameter pixels out. The antipode falls on the centre pixel itself, and callers
// have to reject the far side by other means.
void CGeoPix_Tan::VectorToPixel(double& x, double& y, const geo::CVector3& v) const noexcept
{
    const geo::CVector3 local = m_toLocal.Multiply(v);
    // Beyond 120 degrees the second denominator folds positions back towards the centre; both agree at
    // Z = -0.5, and it stays 0.25 or more so the antipode is finite.
    const double k = local.z < -0.5 ? m_diameter / (0.5 * local.z + 0.75) : m_diameter / (1 + local.z);
    x = m_centreX + local.x * k;
    y = m_centreY - local.y * k;
}

geo::CVector3 CGeoPix_Tan::PixelToVector(const geo::SPixelF& pixel, bool& near) const noexcept
{
    // Inverts the first formula of VectorToPixel, not the folded one. A pixel m_diameter to the
    // right of the centre gives v = 1, w = 1 and the local vector (1, 0, 0), exactly 90 degrees
    // away; beyond that distance near is false.
    const double v = (static_cast<double>(pixel.x) - m_centreX) / m_diameter;
    const double u = (m_centreY - static_cast<double>(pixel.y)) / m_diameter;
    const double w = u * u + v * v;
    const double s = 1 / (w + 1);
    const geo::CVector3 local{2 * v * s, 2 * u * s, (1 - w) * s};
    near = local.z >= 0;
    return m_toWorld.Multiply(local);
}

geo::SPixelF CGeoPix_Tan::ToPixelF(const geo::SCylPoint& position) const noexcept
{
    double x = 0;
    double y = 0;
    VectorToPixel(x, y, UnitVector(position));
    return {static_cast<float>(x), static_cast<float>(y)};
}

geo::SCylPoint CGeoPix_Tan::PixelToCyl(const geo::SPixelF& pixel, bool& near) const noexcept
{
    return geo::CylPointFromVector(PixelToVector(pixel, near), 0);
}

bool CGeoPix_Tan::IsVisible(const geo::SCylPoint& position, const geo::SPixelF& pixel) const noexcept
{
    // The pixel alone is not enough, because positions on the far side fold back into the window.
    // The range of latitudes and longitudes rejects those, and the pixel test then trims what that
    // wider range lets in.
    if (!m_window.Contains(position))
        return false;
    if (!std::isfinite(pixel.x) || !std::isfinite(pixel.y))
        return false;
    return IsInside(m_client, RoundHalfAway(pixel.x), RoundHalfAway(pixel.y));
}

geo::SCylRect& CGeoPix_Tan::PixelRectToCylRect(geo::SCylRect& out, const geo::RECT& pixels,
                                               const geo::RECT& margins) const
{
    const geo::RECT r1 = Inflate(pixels, margins.left, margins.top, margins.right, margins.bottom);
    const geo::RECT r2 = Inflate(m_client, margins.left, margins.top, margins.right, margins.bottom);
    geo::RECT r;
    geo::IntersectRect(r, r1, r2);
    geo::SPixelF samples[8];
    EightSamples(samples, r);
    geo::SCylPoint positions[8];
    bool near = false;
    for (int i = 0; i < 8; ++i)
        positions[i] = PixelToCyl(samples[i], near);

    // If the nearer pole lies in the rectangle, samples along its rim cannot bound the longitudes.
    // The result then starts as a cap of all longitudes beyond 89.9 degrees and grows in latitude
    // to take in the eight samples.
    const bool north = m_centre.z > 0;
    double px = 0;
    double py = 0;
    VectorToPixel(px, py, geo::CVector3{0, 0, north ? 1.0 : -1.0});
    if (IsInside(r, TruncToInt32(px), TruncToInt32(py)))
    {
        out.SetFromDegrees(north ? 90 : -89.9, north ? 89.9 : -90, 180, -180, pvc::CAngle::Degrees);
        for (const auto& p : positions)
            out = out.Include(p);
        return out;
    }
    const geo::SPixelF middle{static_cast<float>((std::int64_t{r.left} + r.right) / 2),
                              static_cast<float>((std::int64_t{r.top} + r.bottom) / 2)};
    const geo::SCylPoint c = PixelToCyl(middle, near);
    // Each partial rectangle spans from the middle position to one sample, so the union grows
    // outwards from the middle even where the pixels lie across 180 degrees.
    out = geo::SCylRect(c, positions[0]);
    for (int i = 1; i < 8; ++i)
        out = out.Union(geo::SCylRect(c, positions[i]));
    return out;
}

void CGeoPix_Tan::PlaceAt(const geo::SCylPoint& g, const geo::POINT& anchor)
{
    // Callers have just changed the scale, the rotation or nothing, without recalculating, so the
    // derived state has to be brought up to date before g is projected.
    Recalculate();
    double best = 1e20;
    for (int pass = 0; pass < 20; ++pass)
    {
        const geo::SPixelF p = ToPixelF(g);
        const std::int64_t dx = std::int64_t{anchor.x} - RoundHalfAway(p.x);
        const std::int64_t dy = std::int64_t{anchor.y} - RoundHalfAway(p.y);
        if (dx == 0 && dy == 0)
            break;
        const double d2 = static_cast<double>(dx) * dx + static_cast<double>(dy) * dy;
        // An error that has more than doubled in square means the steps do not converge, and the
        // loop gives up. Above 10,000 pixels (a square of 100,000,000) the centre jumps to g
        // itself; nearer than that, it scrolls by what is left.
        if (d2 > 2 * best)
            break;
        best = d2;
        if (d2 > 100000000.0)
        {
            m_centre = geo::VectorFromCylPoint(g, 0);
            Recalculate();
        }
        else
        {
            ScrollBy({static_cast<std::int32_t>(-dx), static_cast<std::int32_t>(-dy)});
        }
    }
    bool near = false;
    // The loop stops at whole pixels. This step shifts the centre by the remaining difference
    // between the position under the anchor and g. The longitude part is scaled by the two
    // cosines, since a degree at g's latitude is not as long as one at the centre's.
    const geo::SCylPoint h =
        PixelToCyl({static_cast<float>(anchor.x), static_cast<float>(anchor.y)}, near);
    const geo::SCylPoint c = geo::CylPointFromVector(m_centre, 0);
    const std::int64_t dLat = std::int64_t{h.lat} - g.lat;
    const double lonError = (static_cast<double>(h.lon) - g.lon) * std::cos(g.lat * 1e-7 * RadiansPerDegree) /
                            std::cos(c.lat * 1e-7 * RadiansPerDegree);
    // Close to a pole the division can give a huge value. The bounds keep the conversion defined
    // and leave room for the subtraction from c.lon below.
    const std::int64_t e = std::isfinite(lonError)
                               ? static_cast<std::int64_t>(std::clamp(lonError, -4e18, 4e18))
                               : 0;
    const std::int64_t lat = std::clamp<std::int64_t>(c.lat - dLat, -geo::Lat90, geo::Lat90);
    std::int64_t lon = c.lon - e;
    // A longitude error beyond one turn only comes from a far anchor: wrap as often as needed.
    lon = ((lon + geo::Lon180) % geo::FullTurn + geo::FullTurn) % geo::FullTurn - geo::Lon180;
    m_centre = geo::VectorFromCylPoint({static_cast<std::int32_t>(lat), static_cast<std::int32_t>(lon)}, 0);
    Recalculate();
}

bool CGeoPix_Tan::SetPixelSize(const pvc::CDistance& size)
{
    const double metres = pvc::Metres(size);
    // Written as a negated comparison so that NaN is refused too. The next test ignores changes of
    // less than a micrometre; false means that nothing was changed.
    if (!(metres >= 1e-6) || !std::isfinite(metres))
        return false;
    if (std::trunc((pvc::Metres(m_pixelSize) - metres) / 1e-6) == 0)
        return false;
    m_pixelSize = size;
    Recalculate();
    return true;
}

bool CGeoPix_Tan::SetCentre(const pvc::CGeoPoint& position, const geo::POINT& anchor)
{
    if (!position.IsValid())
        return false;
    // A valid point can still hold a NaN or infinite coordinate; as a centre it would turn every pixel
    // into no position at all.
    const geo::SCylPoint p = geo::ToCylPoint(position);
    if (p.lat == geo::UnsetCoordinate || p.lon == geo::UnsetCoordinate)
        return false;
    // Half a pixel on the ground, 100 m at 200 m a pixel. A smaller move is refused, which spares
    // a Recalculate; with an anchor the comparison is made with the position under the anchor, not
    // with the centre.
    const pvc::CDistance tolerance(static_cast<double>(m_scale) * pvc::Metres(m_pixelSize) * 0.5,
                                   pvc::CDistance::Metres);
    if (anchor == geo::NoAnchor)
    {
        if (!GetCentre().DiffersFrom(position, tolerance))
            return false;
        m_centre = geo::VectorFromGeoPoint(position, 0);
        Recalculate();
        return true;
    }
    pvc::CGeoPoint under;
    PixelToGeoPoint(under, {static_cast<float>(anchor.x), static_cast<float>(anchor.y)});
    if (!under.DiffersFrom(position, tolerance))
        return false;
    PlaceAt(geo::ToCylPoint(position), anchor);
    return true;
}

bool CGeoPix_Tan::SetScale(std::int32_t denominator, const geo::POINT& anchor)
{
    // 0 or below would make the sphere infinite and the densification tolerance 0.
    if (denominator <= 0 || static_cast<std::uint32_t>(denominator) == m_scale)
        return false;
    if (anchor == geo::NoAnchor)
    {
        m_scale = static_cast<std::uint32_t>(denominator);
        Recalculate();
        return true;
    }
    geo::SCylPoint g;
    // The position under the anchor has to be read while the old scale still holds. PlaceAt then
    // moves the centre until that position is back under the anchor. The return value is not
    // needed, as the position is filled in even for an anchor outside the window.
    PixelToGeo(g, {static_cast<float>(anchor.x), static_cast<float>(anchor.y)});
    m_scale = static_cast<std::uint32_t>(denominator);
    PlaceAt(g, anchor);
    return true;
}

bool CGeoPix_Tan::SetRotation(const pvc::CBrg& rotation, const geo::POINT& anchor)
{
    const double degrees = rotation.GetValue(pvc::CAngle::Degrees);
    if (!std::isfinite(degrees) || degrees == m_rotation.GetValue(pvc::CAngle::Degrees))
        return false;
    if (anchor == geo::NoAnchor)
    {
        m_rotation = rotation;
        Recalculate();
        return true;
    }
    geo::SCylPoint g;
    PixelToGeo(g, {static_cast<float>(anchor.x), static_cast<float>(anchor.y)});
    m_rotation = rotation;
    PlaceAt(g, anchor);
    return true;
}

bool CGeoPix_Tan::SetWindowSize(const geo::SIZE& size)
{
    if (size.cx == m_width && size.cy == m_height)
        return false;
    m_width = size.cx;
    m_height = size.cy;
    m_centreX = static_cast<std::int32_t>((std::int64_t{m_width} + 1) / 2);
    m_centreY = static_cast<std::int32_t>((std::int64_t{m_height} + 1) / 2);
    Recalculate();
    return true;
}

bool CGeoPix_Tan::ScrollBy(const geo::SIZE& offset)
{
    if (offset.cx == 0 && offset.cy == 0)
        return false;
    bool near = false;
    // The position that lies offset pixels from the centre becomes the new centre, so an offset of
    // (100, 0) moves the map 100 pixels to the left. PlaceAt therefore passes its pixel error with
    // the sign reversed.
    const geo::SCylPoint c = PixelToCyl({static_cast<float>(std::int64_t{m_centreX} + offset.cx),
                                         static_cast<float>(std::int64_t{m_centreY} + offset.cy)},
                                        near);
    m_centre = geo::VectorFromCylPoint(c, 0);
    Recalculate();
    return true;
}

void CGeoPix_Tan::SetMargin(std::int32_t pixels)
{
    if (pixels == m_margin)
        return;
    m_margin = pixels;
    Recalculate();
}

void CGeoPix_Tan::CreateClipRegion(geo::CRgn& region, const geo::RECT& rect) const
{
    geo::RECT inside;
    if (!geo::IntersectRect(inside, rect, m_client))
        region.CreateRectRgn(geo::RECT{});
    else
        region.CreateRectRgn(inside);
}

void CGeoPix_Tan::CreateDeviceClipRegion(geo::CRgn& region, const geo::RECT& rect,
                                         const geo::SDeviceMapping& mapping) const
{
    geo::RECT inside;
    if (geo::IntersectRect(inside, rect, m_client))
        region.CreateRectRgn(geo::MapRect(mapping, inside));
}

pvc::CGeoPoint CGeoPix_Tan::GetCentre() const { return geo::GeoPointFromVector(m_centre, 0); }

geo::CGeoPix::SCornerPositions CGeoPix_Tan::GetCornerPositions() const
{
    SCornerPositions out;
    out.valid = 1;
    // The corners go clockwise from the top left. Right and bottom are the excluded edges, one
    // past the last pixel.
    const geo::SPixelF corners[4] = {{static_cast<float>(m_client.left), static_cast<float>(m_client.top)},
                                     {static_cast<float>(m_client.right), static_cast<float>(m_client.top)},
                                     {static_cast<float>(m_client.right), static_cast<float>(m_client.bottom)},
                                     {static_cast<float>(m_client.left), static_cast<float>(m_client.bottom)}};
    bool near = false;
    for (int i = 0; i < 4; ++i)
    {
        const geo::SCylPoint p = PixelToCyl(corners[i], near);
        out.corners[i] = {p.lat, p.lon};
    }
    return out;
}

std::vector<geo::POINT> CGeoPix_Tan::CornerPositionsToPixels(const SCornerPositions& corners) const
{
    if (!corners.valid)
        return {};
    std::vector<geo::POINT> out;
    out.reserve(4);
    for (const auto& c : corners.corners)
    {
        const std::int64_t lat = std::clamp<std::int64_t>(c.lat, -geo::Lat90, geo::Lat90);
        // Wraps a longitude into -180 up to but not including 180, so 190 becomes -170. Latitudes
        // are not wrapped but held at the poles.
        const std::int64_t lon = ((c.lon % geo::FullTurn) + geo::FullTurn + geo::Lon180) % geo::FullTurn - geo::Lon180;
        const geo::SPixelF p = ToPixelF({static_cast<std::int32_t>(lat), static_cast<std::int32_t>(lon)});
        out.push_back({TruncToInt32(p.x), TruncToInt32(p.y)});
    }
    return out;
}

bool CGeoPix_Tan::GeoToPixelOriented(geo::SPixelF& pixel, pvc::CBrg& screenDirection,
                                     pvc::CDistance& groundPerPixel, const geo::SCylPoint& p,
                                     const pvc::CBrg& direction) const
{
    const double ground = static_cast<double>(m_scale) * pvc::Metres(m_pixelSize);
    // Length of one pixel on the ground in ten-millionths of a degree, about 17,999 at 200 m. The
    // second point lies that far from p along the direction, with the longitude part widened by
    // the cosine of the latitude; comparing the two pixels gives the local direction and scale.
    const double step = pvc::Metres(m_pixelSize) / 1852.0 * m_scale / 60.0 * 10000000.0;
    const double b = direction.GetValue(pvc::CAngle::Degrees) * RadiansPerDegree;
    const geo::SCylPoint q{
        TruncToInt32(static_cast<double>(p.lat) + std::trunc(std::cos(b) * step)),
        TruncToInt32(static_cast<double>(p.lon) +
                     std::trunc(std::sin(b) * step / std::cos(p.lat * 1e-7 * RadiansPerDegree)))};
    pixel = ToPixelF(p);
    const geo::SPixelF pq = ToPixelF(q);
    const float dx = pq.x - pixel.x;
    const float dy = pq.y - pixel.y;
    // How many pixels the step of one nominal pixel really takes. At 1.25 a pixel covers 160 m
    // instead of 200 m; if both points fall on one pixel, the nominal size is kept to avoid
    // dividing by zero.
    const double h = std::hypot(static_cast<double>(dx), static_cast<double>(dy));
    groundPerPixel = pvc::CDistance(h == 0 ? ground : ground / h, pvc::CDistance::Metres);
    screenDirection = pvc::CBrg(std::atan2(static_cast<double>(dx), -static_cast<double>(dy)), pvc::CAngle::Radians);
    return IsVisible(p, pixel);
}

bool CGeoPix_Tan::GeoPointToPixelOriented(geo::SPixelF& pixel, pvc::CBrg& screenDirection,
                                          pvc::CDistance& groundPerPixel, const pvc::CGeoPoint& position,
                                          const pvc::CBrg& direction, std::int32_t kind) const
{
    const bool visible =
        GeoToPixelOriented(pixel, screenDirection, groundPerPixel, geo::ToCylPoint(position), direction);
    // Kinds 0 and 2 accept any position, kind 1 only a visible one, and other values give false.
    // The pixel is filled in regardless; GeoPointToPixel follows the same rule.
    return kind == 0 || kind == 2 || (kind == 1 && visible);
}

bool CGeoPix_Tan::GeoToPixel(geo::SPixelF& pixel, const geo::SCylPoint& position) const
{
    pixel = ToPixelF(position);
    return IsVisible(position, pixel);
}

bool CGeoPix_Tan::GeoPointToPixel(geo::SPixelF& pixel, const pvc::CGeoPoint& position, std::int32_t kind) const
{
    const bool visible = GeoToPixel(pixel, geo::ToCylPoint(position));
    return kind == 0 || kind == 2 || (kind == 1 && visible);
}

bool CGeoPix_Tan::PixelToGeo(geo::SCylPoint& position, const geo::SPixelF& pixel) const
{
    bool near = false;
    position = PixelToCyl(pixel, near);
    // The position is written in any case, and false only says that it is outside the window or on
    // the far half of the sphere. SetCentre, SetScale and SetRotation rely on that for outside
    // anchors.
    return near && IsVisible(position, pixel);
}

bool CGeoPix_Tan::PixelToGeoPoint(pvc::CGeoPoint& position, const geo::SPixelF& pixel) const
{
    geo::SCylPoint p;
    const bool result = PixelToGeo(p, pixel);
    position = geo::ToGeoPoint(p);
    return result;
}

bool CGeoPix_Tan::CylRectToPixelRects(geo::RECT& first, geo::RECT& second, const geo::SCylRect& area,
                                      std::int32_t mode) const
{
    // Mode 0 projects the rectangle as it is, mode 1 first cuts it to the margin zone, which can
    // leave two pieces; another mode gives false. A rectangle without a piece stays at -1. The
    // boxes enclose the projected corners, with right and bottom one past the largest pixel.
    first = second = geo::RECT{-1, -1, -1, -1};
    geo::SCylRect pieces[2];
    int count = 0;
    if (mode == 0)
    {
        pieces[0] = area;
        count = 1;
    }
    else if (mode == 1)
    {
        count = area.Intersect(pieces[0], pieces[1], m_marginZone.covering);
    }
    if (count <= 0)
        return false;
    for (int i = 0; i < count; ++i)
    {
        const geo::SCylRect& r = pieces[i];
        const geo::SCylPoint corners[4] = {{r.north, r.west}, {r.north, r.east}, {r.south, r.east}, {r.south, r.west}};
        std::int64_t minX = INT64_MAX;
        std::int64_t minY = INT64_MAX;
        std::int64_t maxX = INT64_MIN;
        std::int64_t maxY = INT64_MIN;
        for (const auto& c : corners)
        {
            const geo::SPixelF p = ToPixelF(c);
            minX = std::min<std::int64_t>(minX, TruncToInt32(p.x));
            minY = std::min<std::int64_t>(minY, TruncToInt32(p.y));
            maxX = std::max<std::int64_t>(maxX, TruncToInt32(p.x));
            maxY = std::max<std::int64_t>(maxY, TruncToInt32(p.y));
        }
        auto sat = [](std::int64_t v) {
            return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
        };
        (i == 0 ? first : second) = geo::RECT{sat(minX), sat(minY), sat(maxX + 1), sat(maxY + 1)};
    }
    return true;
}

void CGeoPix_Tan::ProjectSegmentToPolylines(CPixelPolylines& out, const SClipVertex& s, const SClipVertex& e,
                                            int depth) const
{
    // A shared bit means that both ends lie beyond the same side of the zone, so nothing in
    // between is needed.
    if ((s.zoneCode & e.zoneCode) != 0)
        return;
    const geo::SPixelF p0 = ToPixelF(s.position);
    const geo::SPixelF p1 = ToPixelF(e.position);
    // A pixel that is not finite cannot be placed or subdivided usefully.
    if (!std::isfinite(p0.x) || !std::isfinite(p0.y) || !std::isfinite(p1.x) || !std::isfinite(p1.y))
        return;
    const geo::SCylPoint m = MidPosition(s.position, e.position);
    const bool splittable = depth < MaxSubdivisionDepth && !(m == s.position) && !(m == e.position);
    if (splittable)
    {
        const geo::SPixelF pm = ToPixelF(m);
        const double ax = static_cast<double>(pm.x - p0.x);
        const double ay = static_cast<double>(pm.y - p0.y);
        const double bx = static_cast<double>(p1.x - p0.x);
        const double by = static_cast<double>(p1.y - p0.y);
        // c is the chord's length times the middle's distance from it, so the next test asks
        // whether that distance exceeds one pixel. For a chord of (100, 0) and a middle at (50,
        // 2), c is -200 and 10,000 > 2,500 splits; at (50, 1) both sides are 2,500 and it stays
        // whole.
        const double c = ax * by - ay * bx;
        const bool far = (0.5 * c) * (0.5 * c) > 0.25 * (bx * bx + by * by);
        // Two ends outside different sides, say west and north, may still have the window between
        // them. Such a segment is halved even if it is straight, until its pieces share a bit or
        // come inside.
        if (far || (s.zoneCode != 0 && e.zoneCode != 0))
        {
            const SClipVertex mid(m, m_marginZone);
            ProjectSegmentToPolylines(out, s, mid, depth + 1);
            ProjectSegmentToPolylines(out, mid, e, depth + 1);
            return;
        }
    }
    out.AddSegment(p0, p1);
}

void CGeoPix_Tan::AddLineSegment(CPixelPolylines& out, const SClipVertex& s, const SClipVertex& e) const
{
    const geo::CVector3 vs = UnitVector(s.position);
    const geo::CVector3 ve = UnitVector(e.position);
    // An edge wholly on the far half of the sphere is dropped, because VectorToPixel could fold it
    // back into the view. An edge with one end on the near half goes on.
    if (vs.Dot(m_centre) < 0 && ve.Dot(m_centre) < 0)
        return;
    ProjectSegmentToPolylines(out, s, e, 0);
}

void CGeoPix_Tan::ProjectSegmentToArea(CPixelAreaBuilder& builder, const SClipVertex& s, const SClipVertex& e,
                                       int depth) const
{
    if ((s.zoneCode & e.zoneCode) != 0)
        return;
    const geo::SPixelF p0 = ToPixelF(s.position);
    const geo::SPixelF p1 = ToPixelF(e.position);
    // A pixel that is not finite must not reach the integer rings: the builder drops what it cannot place.
    if (!std::isfinite(p0.x) || !std::isfinite(p0.y) || !std::isfinite(p1.x) || !std::isfinite(p1.y))
        return;
    const geo::SCylPoint m = MidPosition(s.position, e.position);
    if (depth < MaxSubdivisionDepth && !(m == s.position) && !(m == e.position))
    {
        const geo::SPixelF pm = ToPixelF(m);
        const double ax = static_cast<double>(pm.x - p0.x);
        const double ay = static_cast<double>(pm.y - p0.y);
        const double bx = static_cast<double>(p1.x - p0.x);
        const double by = static_cast<double>(p1.y - p0.y);
        const double c = ax * by - ay * bx;
        // The same test for more than one pixel off the chord as in ProjectSegmentToPolylines, but
        // without forced halving of edges that have both ends outside.
        if ((0.5 * c) * (0.5 * c) > 0.25 * (bx * bx + by * by))
        {
            const SClipVertex mid(m, m_marginZone);
            ProjectSegmentToArea(builder, s, mid, depth + 1);
            ProjectSegmentToArea(builder, mid, e, depth + 1);
            return;
        }
    }
    // The builder continues from its last point, which is p0 only if the edge before ended inside.
    // After an outside end the part was closed or the edge dropped, so a new part has to start
    // here. An outer end closes the part again below.
    if (s.zoneCode != 0)
        builder.MoveTo(p0);
    builder.LineTo(p1);
    if (e.zoneCode != 0)
        builder.EndPart();
}

void CGeoPix_Tan::AddAreaSegment(CPixelAreaBuilder& builder, const SClipVertex& s, const SClipVertex& e) const
{
    const geo::CVector3 vs = UnitVector(s.position);
    const geo::CVector3 ve = UnitVector(e.position);
    if (vs.Dot(m_centre) < 0 && ve.Dot(m_centre) < 0)
        return;
    ProjectSegmentToArea(builder, s, e, 0);
}

void CGeoPix_Tan::AddAreaSegmentCounting(CPixelAreaBuilder& builder, const SClipVertex& s, const SClipVertex& e,
                                         const SClipZone& zone) const
{
    const geo::CVector3 vs = UnitVector(s.position);
    const geo::CVector3 ve = UnitVector(e.position);
    if (vs.Dot(m_centre) < 0 && ve.Dot(m_centre) < 0)
        return;
    ProjectSegmentToArea(builder, s, e, 0);

    // Counts how the boundary crosses the meridian through the zone's centre, separately north and
    // south of the centre. A clockwise ring around it goes east in the north and west in the
    // south, which adds 1 to each count; a boundary that crosses one side there and back adds 0.
    const geo::SCylPoint c = zone.covering.GetCentre();
    // Longitudes relative to the centre the short way round: an edge across 180 degrees must not count
    // as one across the centre's meridian.
    const auto relative = [&](std::int32_t lon) {
        std::int64_t d = std::int64_t{lon} - c.lon;
        if (d > geo::Lon180)
            d -= 2 * std::int64_t{geo::Lon180};
        else if (d <= -std::int64_t{geo::Lon180})
            d += 2 * std::int64_t{geo::Lon180};
        return d;
    };
    const std::int64_t ds = relative(s.position.lon);
    const std::int64_t de = relative(e.position.lon);
    const bool sEast = ds > 0;
    const bool eEast = de > 0;
    // An end exactly on the meridian counts as west. A boundary with a vertex on it is therefore
    // counted once, by the edge that goes on to the east, and not by both neighbours.
    if (sEast == eEast)
        return;
    // Across the opposite meridian: that meridian continues the way from the centre over the nearer
    // pole to the farther one, so an area that winds round the nearer pole and holds the window counts
    // as enclosing it (both ways to the farther pole cross its boundary an odd number of times).
    if (std::abs(de - ds) > geo::Lon180)
    {
        // Relative longitudes of -100 and 100 degrees differ by 200, so the short way between them
        // runs round the back and not past the centre.
        if (c.lat >= 0)
            builder.northCrossings += eEast ? 1 : -1;
        else
            builder.southCrossings += eEast ? -1 : 1;
        return;
    }
    bool north = false;
    if (s.position.lat > c.lat && e.position.lat > c.lat)
        north = true;
    else if (!(s.position.lat > c.lat) && !(e.position.lat > c.lat))
        north = false;
    else
    {
        const std::int64_t sLon = c.lon + ds;
        const std::int64_t delta = de - ds;
        // Operands stay below 2^33, so the products fit in 128 bits exactly.
        const auto sum = static_cast<Int128>(std::int64_t{e.position.lat} - s.position.lat) * (c.lon - sLon) +
                         static_cast<Int128>(std::int64_t{s.position.lat} - c.lat) * delta;
        // Asks whether the edge passes the meridian at or above the centre's latitude, multiplied
        // out by delta to avoid a division. From 10 degrees west and 4 up to 10 east and 2 down,
        // delta is 20 and sum is -6 * 10 + 4 * 20 = 20, so it passes to the north.
        north = (sum >= 0 && delta > 0) || (sum <= 0 && delta <= 0);
    }
    if (north)
        builder.northCrossings += eEast ? 1 : -1;
    else
        builder.southCrossings += eEast ? -1 : 1;
}

bool CGeoPix_Tan::ProjectChartAreaInto(CPixelPolygons& areas, CPixelPolylines* border,
                                       const geo::CVectorChartArea& area) const
{
    // The enumerator is the area's own cursor: asking for it moves the cursor, not the area's vertices.
    const auto* result = const_cast<geo::CVectorChartArea&>(area).GetVertexEnumerator(
        m_window, m_windowZone.covering, m_marginZone.covering);
    if (result == nullptr || result->enumerator == nullptr)
        return false;
    geo::SCylPoint p;
    if (!result->enumerator->Next(p))
        return false;
    CPixelAreaBuilder builder;
    // The vertex count only reserves memory; clamping it to 2^20 keeps a wrong value from asking
    // for too much. Vertices beyond it are still taken.
    builder.Begin(m_windowZone.pixels, m_borderDirection,
                  static_cast<std::size_t>(std::clamp(result->vertexCount, 0, 1 << 20)) + 4);
    const SClipVertex first(p, m_windowZone);
    const geo::SPixelF start = ToPixelF(p);
    if (std::isfinite(start.x) && std::isfinite(start.y))
        builder.MoveTo(start);
    SClipVertex previous = first;
    auto add = [&](const SClipVertex& a, const SClipVertex& b) {
        // Crossings are counted only if the enumerator reports that the area covers, since only
        // then may the window have to be filled without a boundary in it.
        if (result->covers)
            AddAreaSegmentCounting(builder, a, b, m_windowZone);
        else
            AddAreaSegment(builder, a, b);
    };
    while (result->enumerator->Next(p))
    {
        const SClipVertex current(p, m_windowZone);
        add(previous, current);
        previous = current;
    }
    add(previous, first);
    builder.Finish(areas, border);
    return !areas.points.empty();
}

void CGeoPix_Tan::ProjectRingPiece(CPixelPolygons& areas, const std::vector<pvc::CGeoPoint>& ring) const
{
    // Fewer than three points enclose nothing. Otherwise the ring is added to what areas already
    // holds, so that the pieces of one polygon pile up; the callers clear it beforehand.
    if (ring.size() < 3)
        return;
    CPixelAreaBuilder builder;
    builder.Begin(m_marginZone.pixels, m_borderDirection, ring.size());
    const SClipVertex first(geo::ToCylPoint(ring[0]), m_marginZone);
    const geo::SPixelF start = ToPixelF(first.position);
    if (std::isfinite(start.x) && std::isfinite(start.y))
        builder.MoveTo(start);
    SClipVertex previous = first;
    for (std::size_t i = 1; i < ring.size(); ++i)
    {
        const SClipVertex current(geo::ToCylPoint(ring[i]), m_marginZone);
        AddAreaSegmentCounting(builder, previous, current, m_marginZone);
        previous = current;
    }
    AddAreaSegmentCounting(builder, previous, first, m_marginZone);
    builder.Finish(areas);
}

void CGeoPix_Tan::ProjectPieceWithOutline(CPixelPolygons& areas, CPixelPolylines& outline, std::size_t vertexCount,
                                          const EdgeSource& edge) const
{
    if (vertexCount == 0)
        return;
    CPixelAreaBuilder builder;
    builder.Begin(m_marginZone.pixels, m_borderDirection, 2 * vertexCount);
    std::vector<pvc::CGeoPoint> points;
    bool started = false;
    bool firstShown = false;
    SClipVertex first({0, 0}, m_marginZone);
    SClipVertex previous = first;
    for (std::size_t i = 0; i < vertexCount; ++i)
    {
        // edge(i) gives the points of the edge that ends at vertex i, without its start, and
        // returns whether it is drawn. Edge 0 comes from the last vertex. The same points go to
        // outline and fill, so the two coincide, and a hidden edge is missing from the outline
        // only.
        points.clear();
        const bool shown = edge(i, points);
        for (const auto& point : points)
        {
            const SClipVertex v(geo::ToCylPoint(point), m_marginZone);
            if (!started)
            {
                started = true;
                first = v;
                firstShown = shown;
                const geo::SPixelF start = ToPixelF(v.position);
                if (std::isfinite(start.x) && std::isfinite(start.y))
                    builder.MoveTo(start);
            }
            else
            {
                if (shown)
                    AddLineSegment(outline, previous, v);
                AddAreaSegmentCounting(builder, previous, v, m_marginZone);
            }
            previous = v;
        }
    }
    if (!started)
        return;
    // This segment leads from the last vertex to the first point that edge 0 gave, so it belongs
    // to edge 0 and takes its flag. If edge 0 gave m and v0 for a square, the ring was started at
    // m and v3 to m is still to be drawn.
    if (firstShown)
        AddLineSegment(outline, previous, first);
    AddAreaSegmentCounting(builder, previous, first, m_marginZone);
    builder.Finish(areas);
}

bool CGeoPix_Tan::ProjectChartLine(CPixelPolylines& out, const geo::CVectorChartLine& line) const
{
    out.Clear();
    // The enumerator is the line's own cursor, so asking for it changes the line but not what it holds.
    const auto* result = const_cast<geo::CVectorChartLine&>(line).GetVertexEnumerator(m_marginZone.covering);
    if (result == nullptr || result->enumerator == nullptr)
        return false;
    geo::SCylPoint p;
    if (!result->enumerator->Next(p))
        return false;
    SClipVertex previous(p, m_marginZone);
    while (result->enumerator->Next(p))
    {
        const SClipVertex current(p, m_marginZone);
        AddLineSegment(out, previous, current);
        previous = current;
    }
    // A polyline of one point draws nothing and would make the result look filled, so it is taken
    // off before IsEmpty is asked.
    if (!out.counts.empty() && out.counts.back() < 2)
        out.RemoveLastPoints(out.counts.back());
    return !out.IsEmpty();
}

CGeoPix_Tan::SNode CGeoPix_Tan::MakeNode(const pvc::CGeoPoint& point) const noexcept
{
    SNode n;
    n.point = point;
    n.vector = geo::VectorFromGeoPoint(point, 0);
    double x = 0;
    double y = 0;
    VectorToPixel(x, y, n.vector);
    n.pixel = {static_cast<float>(x), static_cast<float>(y)};
    return n;
}

void CGeoPix_Tan::ProjectGeoLineSpan(CPixelPolylines& out, const geo::CGeoLine& line, const SNode& p,
                                     const SNode& q, double previousDeviation, std::int32_t budget) const
{
    const geo::RECT& z = m_marginZone.pixels;
    const SPixelClipRect clip{z.left, z.top, static_cast<std::int32_t>(std::int64_t{z.right} - z.left),
                              static_cast<std::int32_t>(std::int64_t{z.bottom} - z.top)};
    const bool pBehind = p.vector.Dot(m_centre) < 0;
    const bool qBehind = q.vector.Dot(m_centre) < 0;
    const bool oneBehind = pBehind != qBehind;
    const double dx = static_cast<double>(q.pixel.x) - p.pixel.x;
    const double dy = static_cast<double>(q.pixel.y) - p.pixel.y;
    const double chord2 = dx * dx + dy * dy;
    // Below a chord of 10 pixels the span is drawn straight. The top call of a line with budget
    // 1000 is exempt: its ends may lie close together although the line between them is long, so
    // it is halved at least once. A span with one end behind is left out when the budget is spent.
    if (budget <= 0 || (budget < 1000 && chord2 < 100))
    {
        if (!oneBehind)
            AddClippedPixelSegment(out, clip, p.pixel, q.pixel);
        return;
    }
    // Pixels that are not finite cannot be placed; halving again would not help.
    if (!std::isfinite(chord2))
        return;
    const SNode m = MakeNode(line.GetMidPoint(p.point, q.point));
    const std::int32_t o = budget - 1;
    // The chord to a folded pixel says nothing about the curve, so the deviation is not measured
    // here. Both halves go on with the previous value until each lies on one side of the limit.
    if (oneBehind)
    {
        ProjectGeoLineSpan(out, line, p, m, previousDeviation, o);
        ProjectGeoLineSpan(out, line, m, q, previousDeviation, o);
        return;
    }
    const SSpanHalves halves = DecideSpanHalves(p.pixel, m.pixel, q.pixel, z, budget, previousDeviation);
    const double dev2 = halves.deviation2;
    // Two levels in a row have to stay below 4, since an S-shaped span can have its middle on the
    // chord by chance. The negative start values of ProjectGeoLine fail the test, so the first
    // level never ends here by itself.
    if (dev2 < 4 && previousDeviation >= 0 && previousDeviation < 4)
    {
        if (halves.keepFirst)
            AddClippedPixelSegment(out, clip, p.pixel, m.pixel);
        if (halves.keepSecond)
            AddClippedPixelSegment(out, clip, m.pixel, q.pixel);
        return;
    }
    if (halves.keepFirst && halves.keepSecond)
    {
        const double first = std::hypot(static_cast<double>(m.pixel.x) - p.pixel.x, static_cast<double>(m.pixel.y) - p.pixel.y);
        const double second = std::hypot(static_cast<double>(q.pixel.x) - m.pixel.x, static_cast<double>(q.pixel.y) - m.pixel.y);
        // The longer half loses one step and the shorter one half of the budget, for example 998
        // and 499 from 999. This keeps the number of calls from doubling with each level.
        const bool firstLonger = first >= second;
        ProjectGeoLineSpan(out, line, p, m, dev2, firstLonger ? o : budget / 2);
        ProjectGeoLineSpan(out, line, m, q, dev2, firstLonger ? budget / 2 : o);
    }
    else if (halves.keepFirst)
        ProjectGeoLineSpan(out, line, p, m, dev2, o);
    else if (halves.keepSecond)
        ProjectGeoLineSpan(out, line, m, q, dev2, o);
}

bool CGeoPix_Tan::ProjectGeoLine(CPixelPolylines& out, const geo::CGeoLine& line) const
{
    out.Clear();
    if (!line.IsValid())
        return false;
    const int kind = line.NeedsInterpolation();
    // Kind 0 gets no budget and is drawn as one straight segment. Kind 1 starts at 999, so a short
    // chord may end it at once, while other kinds start at 1000 and have to be halved first. The
    // negative deviations mean that nothing has been measured yet.
    const std::int32_t budget = kind == 0 ? 0 : (kind == 1 ? 999 : 1000);
    const double deviation = kind == 0 ? 0 : (kind == 1 ? -1 : -4);
    ProjectGeoLineSpan(out, line, MakeNode(line.GetStart()), MakeNode(line.GetEnd()), deviation, budget);
    if (!out.counts.empty() && out.counts.back() < 2)
        out.RemoveLastPoints(static_cast<std::size_t>(out.counts.back()));
    return !out.IsEmpty();
}

bool CGeoPix_Tan::ProjectParametricInto(CPixelPolygons& areas, CPixelPolylines* outline,
                                        const geo::CGeoArea_Parametric& area) const
{
    // The outline is appended to, as for coverage polygons.
    areas.Clear();
    std::vector<geo::CGeoArea_Parametric> clipped;
    const geo::CGeoArea_Parametric* sections = &area;
    std::size_t count = 1;
    pvc::CGeoPoint reference;
    reference.SetLatLon(0, 0, pvc::CGeoPoint::Geodetic, pvc::CAngle::Degrees, true);
    // An empty outline area means no clipping: the area is then projected whole, with 0, 0 as the
    // reference. Otherwise no common part gives false, with areas already cleared.
    if (!m_outlineArea.IsEmpty())
    {
        if (!area.Intersect(clipped, m_outlineArea))
            return false;
        sections = clipped.data();
        count = clipped.size();
        reference = m_outlineArea.GetCentre();
    }
    // Three tenths of a pixel in metres, 60 m at 200 m a pixel; the rhumb and coverage paths use
    // EdgeTolerance instead, whose unit differs.
    const double tolerance = static_cast<double>(m_scale) * pvc::Metres(m_pixelSize) * 0.3;
    std::vector<pvc::CGeoPoint> ring;
    for (std::size_t k = 0; k < count; ++k)
    {
        const auto& vertices = sections[k].GetVertices();
        if (outline == nullptr)
        {
            sections[k].GetOutlinePoints(ring, tolerance, reference);
            ProjectRingPiece(areas, ring);
            continue;
        }
        ProjectPieceWithOutline(areas, *outline, vertices.size(), [&](std::size_t v, std::vector<pvc::CGeoPoint>& points) {
            // Edge v runs from the vertex before to vertex v, and for v = 0 from the last one,
            // which closes the ring. The flag to draw it sits on the vertex where it starts.
            const auto& from = vertices[v == 0 ? vertices.size() - 1 : v - 1];
            geo::CGeoArea_Parametric::AppendEdgePoints(from, points, vertices[v], tolerance, reference);
            // An arc gives its start as well; the previous edge already ended there.
            if (from.isSmallCircle && !points.empty())
                points.erase(points.begin());
            return from.outline;
        });
    }
    return !areas.points.empty();
}

bool CGeoPix_Tan::ProjectRhumbInto(CPixelPolygons& areas, CPixelPolylines* outline,
                                   const geo::CGeoArea_Rhumb& polygon) const
{
    areas.Clear();
    geo::CGeoArea_Rhumb pieces[2];
    // The cut is made against the zone's latitudes and longitudes, not against the outline area as
    // for parametric areas, and can give two pieces. With none the loops do nothing and the result
    // is false.
    const int count = polygon.Clip(pieces[0], pieces[1], m_marginZone.covering);
    const double tolerance = EdgeTolerance(m_scale, pvc::Metres(m_pixelSize));
    std::vector<pvc::CGeoPoint> ring;
    for (int i = 0; i < count; ++i)
    {
        const auto& vertices = pieces[i].GetVertices();
        if (outline == nullptr)
        {
            pieces[i].GetOutlinePoints(ring, &tolerance);
            ProjectRingPiece(areas, ring);
            continue;
        }
        ProjectPieceWithOutline(areas, *outline, vertices.size(), [&](std::size_t v, std::vector<pvc::CGeoPoint>& points) {
            const auto& from = vertices[v == 0 ? vertices.size() - 1 : v - 1];
            geo::CGeoArea_Rhumb::AppendEdgePoints(from, points, vertices[v].point, &tolerance);
            return from.outline != 0;
        });
    }
    return !areas.points.empty();
}

bool CGeoPix_Tan::ProjectParametricAreaWithOutline(CPixelPolygons& areas, CPixelPolylines& outline,
                                                   const geo::CGeoArea_Parametric& area) const
{
    return ProjectParametricInto(areas, &outline, area);
}

bool CGeoPix_Tan::ProjectCylPolygonWithOutline(CPixelPolygons& areas, CPixelPolylines& outline,
                                               const geo::CCylPolygon& polygon) const
{
    // Only the fill is cleared. The outline is appended to, so a caller can collect several
    // polygons in it and has to clear it when starting over.
    areas.Clear();
    geo::CCylPolygon pieces[2];
    const int count = polygon.ClipToRect(pieces[0], pieces[1], m_marginZone.covering);
    const double tolerance = EdgeTolerance(m_scale, pvc::Metres(m_pixelSize));
    for (int i = 0; i < count; ++i)
    {
        const auto& vertices = pieces[i].GetVertices();
        ProjectPieceWithOutline(areas, outline, vertices.size(), [&](std::size_t v, std::vector<pvc::CGeoPoint>& points) {
            const std::size_t from = v == 0 ? vertices.size() - 1 : v - 1;
            geo::DensifyCylEdge(points, vertices[from].position, vertices[v].position, tolerance);
            return vertices[from].shown;
        });
    }
    return !areas.points.empty();
}

bool CGeoPix_Tan::ProjectRhumbPolygonWithOutline(CPixelPolygons& areas, CPixelPolylines& outline,
                                                 const geo::CGeoArea_Rhumb& polygon) const
{
    return ProjectRhumbInto(areas, &outline, polygon);
}

bool CGeoPix_Tan::ProjectChartAreaWithOutline(CPixelPolygons& areas, CPixelPolylines& outline,
                                              const geo::CVectorChartArea& area) const
{
    areas.Clear();
    // Here the outline is replaced, unlike in the three other methods with an outline, and it is
    // the builder that writes it as the border of the fill.
    outline.Clear();
    return ProjectChartAreaInto(areas, &outline, area);
}

bool CGeoPix_Tan::ProjectChartArea(CPixelPolygons& areas, const geo::CVectorChartArea& area) const
{
    areas.Clear();
    return ProjectChartAreaInto(areas, nullptr, area);
}

bool CGeoPix_Tan::ProjectParametricArea(CPixelPolygons& areas, const geo::CGeoArea_Parametric& area) const
{
    return ProjectParametricInto(areas, nullptr, area);
}

bool CGeoPix_Tan::ProjectCylPolygon(CPixelPolygons& areas, const geo::CCylPolygon& polygon) const
{
    areas.Clear();
    geo::CCylPolygon pieces[2];
    const int count = polygon.ClipToRect(pieces[0], pieces[1], m_marginZone.covering);
    std::vector<pvc::CGeoPoint> ring;
    for (int i = 0; i < count; ++i)
    {
        // Without an outline the flags of the edges do not matter, so the piece is densified as
        // one ring and not edge by edge.
        pieces[i].Densify(ring, EdgeTolerance(m_scale, pvc::Metres(m_pixelSize)));
        ProjectRingPiece(areas, ring);
    }
    return !areas.points.empty();
}

bool CGeoPix_Tan::ProjectRhumbPolygon(CPixelPolygons& areas, const geo::CGeoArea_Rhumb& polygon) const
{
    return ProjectRhumbInto(areas, nullptr, polygon);
}
} // namespace vc
