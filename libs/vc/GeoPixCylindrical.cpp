/*
 * Converts between positions held as integers of 1e-7 degree and screen pixels for two cylindrical
 * projections, a plain one and Mercator. A policy class supplies the north-south ordinate and its
 * inverse; the template adds rotation, scale, centring and clip zones. Setters store one input
 * and, except for the excluded rectangle, end in Recalculate, which may move the centre and
 * rebuilds the coefficients, visible rectangle and zones that the projection methods read. Setters
 * given an anchor pixel go through PlaceAt, which scrolls until the wanted position lies under
 * that pixel. Derived members are therefore valid only after Recalculate has run.
 */
#include "vc/GeoPixCylindrical.h"

#include "vc/GeoPixState.h"
#include "vc/PixelAreaBuilder.h"
#include "vc/PixelPolylines.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <numbers>
#include <type_traits>
#include <vector>

namespace vc
{
namespace
{
__extension__ typedef __int128 Int128;

constexpr double DegToRad = std::numbers::pi / 180;
constexpr double MetresPerNauticalMile = 1852;
using cylpix::Int64Limit;
using cylpix::SaturateInt32;
using cylpix::ToInt64Truncated;

// Clamping comes before llround, whose result is unspecified for values outside its range. NaN
// passes through a clamp unchanged, so it is turned into 0 first.
std::int64_t ToInt64Rounded(double v) noexcept
{
    if (std::isnan(v))
        return 0;
    return std::llround(std::clamp(v, -Int64Limit, Int64Limit));
}

// Overload for doubles beside the imported one. It drops the fraction towards zero, so callers
// that need rounding do it beforehand, as Recalculate does for the fixed-point coefficients.
std::int32_t SaturateInt32(double v) noexcept
{
    if (std::isnan(v))
        return 0;
    return static_cast<std::int32_t>(std::clamp<double>(v, std::numeric_limits<std::int32_t>::min(),
                                                        std::numeric_limits<std::int32_t>::max()));
}

// Into [-180, 180] degrees by whole turns, however far out.
std::int64_t WrapRepeatedly(std::int64_t lon) noexcept
{
    // The division rounds up to the number of turns needed. For 190 degrees, (1900000000 -
    // 1800000000 + 3599999999) / 3600000000 gives 1, and the result is -1700000000. Exactly 180 or
    // -180 degrees is left alone, so both spellings of that meridian can occur.
    if (lon > geo::Lon180)
        lon -= (lon - geo::Lon180 + geo::FullTurn - 1) / geo::FullTurn * geo::FullTurn;
    else if (lon < -geo::Lon180)
        lon += (-geo::Lon180 - lon + geo::FullTurn - 1) / geo::FullTurn * geo::FullTurn;
    return lon;
}

std::int64_t ClampLatitude(std::int64_t lat) noexcept
{
    return std::clamp<std::int64_t>(lat, -geo::Lat90, geo::Lat90);
}

double NormaliseDegrees(double degrees) noexcept
{
    return pvc::CBrg::Wrap(degrees);
}

constexpr std::int64_t UnwrapShift = 3600000001;
} // namespace

namespace
{
// The clamp sends latitudes beyond a pole to the pole itself. Both the table and the fallback for
// high latitudes come from here, so they share one definition of the ordinate.
double ExactIsometric(double latitude) noexcept
{
    pvc::CGeoPoint p;
    p.SetLatLon(std::clamp(latitude, -90.0, 90.0), 0, pvc::CGeoPoint::Geodetic, pvc::CAngle::Degrees, false);
    return p.GetLatitude(pvc::CGeoPoint::Isometric, pvc::CAngle::Degrees);
}

// The isometric latitude every hundredth of a degree from -0.01 to 85.02, for cubic interpolation: the
// exact form costs a sine, a tangent and an inverse hyperbolic sine per point, and the fast path projects
// millions. Below 84 degrees the cubic stays within 1e-10 degree of the exact value (its fourth
// derivative grows as sec^5); nearer the poles the exact form is used.
constexpr int TableSteps = 8502;

using MercatorPolicy = CGeoPix_Cylindrical_ProjectionPolicyMercatorWGS84;
using SCubic = MercatorPolicy::SCubic;

// The table is built on first use, under the thread-safe initialisation of a local static, and is
// not changed afterwards, so a pointer to its data stays good while the program runs.
[[gnu::always_inline]] inline const std::vector<SCubic>& IsometricTable()
{
    static const std::vector<SCubic> table = [] {
        // One sample more than the steps on each side: index 0 holds -0.01 degree, which the first
        // cubic needs as its left neighbour, and the last index, 8503, holds 85.02.
        std::vector<double> y(TableSteps + 2);
        for (int j = -1; j <= TableSteps; ++j)
            y[static_cast<std::size_t>(j + 1)] = ExactIsometric(j / 100.0);
        std::vector<SCubic> cubics(TableSteps - 1);
        for (std::size_t i = 0; i < cubics.size(); ++i)
        {
            // Samples at t = -1, 0, 1, 2.
            const double ym1 = y[i], y0 = y[i + 1], y1 = y[i + 2], y2 = y[i + 3];
            // Coefficients of 1, t, t squared and t cubed for the cubic through the four samples.
            // Cubic 4512 runs from 45.12 degrees at t = 0 to 45.13 at t = 1. Adjacent cubics share
            // the sample where they meet, so the curve has no jumps.
            cubics[i] = {y0, -ym1 / 3 - y0 / 2 + y1 - y2 / 6, ym1 / 2 - y0 + y1 / 2,
                         (y2 - ym1) / 6 + (y0 - y1) / 2};
        }
        return cubics;
    }();
    // The release order makes the finished cubics visible to a thread that loads this pointer with
    // acquire. It must stay after the static's initialisation, and it runs on each call, not just
    // the first.
    MercatorPolicy::builtTable.store(table.data(), std::memory_order_release);
    return table;
}

// The fast paths project millions of points: the policy's ordinate is worked out in line there.
template <class Policy>
[[gnu::always_inline]] inline double InlineOrdinate(double latitude) noexcept
{
    return Policy::Ordinate(latitude);
}

template <>
[[gnu::always_inline]] inline double
InlineOrdinate<CGeoPix_Cylindrical_ProjectionPolicyMercatorWGS84>(double latitude) noexcept
{
    const double a = std::abs(latitude);
    // Written as a negated comparison so that NaN also takes the exact path instead of being
    // turned into a table index.
    if (!(a < MercatorPolicy::TableLimit)) [[unlikely]]
        return ExactIsometric(latitude);
    return MercatorPolicy::FromTable(IsometricTable().data(), latitude, a);
}
} // namespace

double CGeoPix_Cylindrical_ProjectionPolicyMercatorWGS84::Ordinate(double latitude) noexcept
{
    return InlineOrdinate<CGeoPix_Cylindrical_ProjectionPolicyMercatorWGS84>(latitude);
}

// The inverse goes through the exact conversion, not the table, so a round trip below the table
// limit can differ by the interpolation error.
double CGeoPix_Cylindrical_ProjectionPolicyMercatorWGS84::Latitude(double ordinate) noexcept
{
    pvc::CGeoPoint p;
    p.SetLatLon(ordinate, 0, pvc::CGeoPoint::Isometric, pvc::CAngle::Degrees, false);
    return p.GetLatitude(pvc::CGeoPoint::Geodetic, pvc::CAngle::Degrees);
}

// Empty limits stand for the whole world. Recalculate runs at once so that a new object can
// project before any setter is called.
template <class Policy>
CGeoPix_Cylindrical<Policy>::CGeoPix_Cylindrical(const geo::SCylRect& limits)
    : m_limits(limits.IsEmpty() ? geo::SCylRect::World() : limits)
{
    Recalculate();
}

// Derived values are copied along with the inputs, so no recalculation is needed. A member added
// to the class has to be added here as well, otherwise clones silently keep the value their
// constructor gave it.
template <class Policy>
void CGeoPix_Cylindrical<Policy>::CopyStateFrom(const CGeoPix_Cylindrical& o)
{
    m_limits = o.m_limits;
    m_scaleMode = o.m_scaleMode;
    m_scale = o.m_scale;
    m_pixelSize = o.m_pixelSize;
    m_centre = o.m_centre;
    m_centreOrdinate = o.m_centreOrdinate;
    m_width = o.m_width;
    m_height = o.m_height;
    m_centreX = o.m_centreX;
    m_centreY = o.m_centreY;
    m_client = o.m_client;
    m_rotation = o.m_rotation;
    m_rotationVector = o.m_rotationVector;
    m_excluded = o.m_excluded;
    m_isotropic = o.m_isotropic;
    m_latFactor = o.m_latFactor;
    m_lonFactor = o.m_lonFactor;
    m_visible = o.m_visible;
    m_margin = o.m_margin;
    m_extentZone = o.m_extentZone;
    m_clientZone = o.m_clientZone;
    m_drawingZone = o.m_drawingZone;
    m_viewArea = o.m_viewArea;
    m_fixedShift = o.m_fixedShift;
    m_fixedRounding = o.m_fixedRounding;
    m_fixedNegativeBias = o.m_fixedNegativeBias;
    m_fixedXLon = o.m_fixedXLon;
    m_fixedXLat = o.m_fixedXLat;
    m_fixedYLon = o.m_fixedYLon;
    m_fixedYLat = o.m_fixedYLat;
    m_xFromLon = o.m_xFromLon;
    m_xFromLat = o.m_xFromLat;
    m_yFromLon = o.m_yFromLon;
    m_yFromLat = o.m_yFromLat;
    m_lonFromDx = o.m_lonFromDx;
    m_lonFromDy = o.m_lonFromDy;
    m_latFromDx = o.m_latFromDx;
    m_latFromDy = o.m_latFromDy;
}

// The caller owns the returned object. The concrete class is created, not the template, so the
// copy has the same dynamic type; what its constructor calculated is then overwritten by
// CopyStateFrom.
template <class Policy>
geo::CGeoPix* CGeoPix_Cylindrical<Policy>::Clone() const
{
    CGeoPix_Cylindrical* copy = nullptr;
    // Every policy other than the plain one is treated as Mercator here, so a third policy needs
    // its own branch.
    if constexpr (std::is_same_v<Policy, CGeoPix_Cylindrical_ProjectionPolicyCyl>)
        copy = new CGeoPix_Cyl(m_limits);
    else
        copy = new CGeoPix_MercatorWGS84(m_limits);
    copy->CopyStateFrom(*this);
    return copy;
}

// Mode 0 gives the cosine of the middle latitude, mode 2 moves from that cosine to 1 as the scale
// gets smaller, and other modes give 1. Callers divide degrees per pixel by the result, so it must
// not reach zero.
template <class Policy>
double CGeoPix_Cylindrical<Policy>::ScaleFactor(std::int32_t mode, double latitude, double halfExtent,
                                                std::uint32_t scale) noexcept
{
    const auto mid = [&] {
        // The limits keep the cosine above zero near the poles. Latitude 89 with a half extent of
        // 3 gives 89.9 and 86, so the middle is 87.95.
        const double hi = std::min(latitude + halfExtent, 89.9);
        const double lo = std::max(latitude - halfExtent, -89.9);
        return std::cos((hi + lo) / 2 * DegToRad);
    };
    switch (mode)
    {
    case 0:
        return mid();
    case 2:
    {
        if (scale > 25000000)
            return 1;
        const double c = mid();
        if (scale < 1000000)
            return c;
        // Linear between the two thresholds and continuous at both: it equals c at 1000000 and 1
        // at 25000000. With c = 0.5 and a scale of 13000000 it is (6500000 - 1000000 + 12500000) /
        // 24000000 = 0.75.
        return ((1 - c) * scale - 1000000 + c * 25000000) / 24000000;
    }
    default:
        return 1;
    }
}

// Takes a nautical mile as one minute of latitude. A 0.25 mm pixel at 1:1000000 covers 250 m,
// about 0.135 mile, or 0.00225 degree.
template <class Policy>
double CGeoPix_Cylindrical<Policy>::DegreesPerPixel() const noexcept
{
    return pvc::Metres(m_pixelSize) / MetresPerNauticalMile * static_cast<std::uint32_t>(m_scale) / 60;
}

template <class Policy>
double CGeoPix_Cylindrical<Policy>::HalfPixelMetres() const noexcept
{
    return static_cast<std::uint32_t>(m_scale) * pvc::Metres(m_pixelSize) / 2;
}

template <class Policy>
inline double CGeoPix_Cylindrical<Policy>::OrdinateOf(double latitudeDegrees) const noexcept
{
    return InlineOrdinate<Policy>(latitudeDegrees);
}

// Has to run after a change to the centre, scale, scale mode, pixel size, window, rotation or
// margin. The order inside matters: the centre is settled first, the inverse coefficients come
// before the visible rectangle, and the forward ones before the clip zones, which project corners
// back to pixels.
template <class Policy>
void CGeoPix_Cylindrical<Policy>::Recalculate()
{
    // Half sizes round up in the same way as the centre pixel in SetWindowSize, so the client area
    // starts at 0: a width of 801 gives 401 for both. The 64-bit sum avoids overflow at the
    // largest sizes.
    const std::int64_t halfW = (std::int64_t{m_width} + 1) / 2;
    const std::int64_t halfH = (std::int64_t{m_height} + 1) / 2;
    m_client.left = SaturateInt32(m_centreX - halfW);
    m_client.top = SaturateInt32(m_centreY - halfH);
    m_client.right = SaturateInt32(std::int64_t{m_client.left} + m_width);
    m_client.bottom = SaturateInt32(std::int64_t{m_client.top} + m_height);

    const double cosR = m_rotation.GetCos();
    const double sinR = m_rotation.GetSin();
    const double halfMin = std::min(m_width, m_height) * 0.5;
    const double d = DegreesPerPixel();
    const auto scale = static_cast<std::uint32_t>(m_scale);

    const double phi = m_centre.lat / 1e7;
    // The factor depends on the latitude and the permitted latitude depends on the extent, which
    // needs the factor. A first factor at the requested centre gives the extents for clamping, and
    // the final one is taken at the clamped centre.
    const double f0 = ScaleFactor(m_scaleMode, phi, 0, scale);
    const double latHalf = Policy::conformal ? d / f0 * halfMin : d * halfMin;
    const double lonHalf = d / f0 * halfMin;
    const double phiC = ClampCentreLatitude(phi, latHalf, m_limits);
    const double lambdaC = ClampCentreLongitude(m_centre.lon / 1e7, lonHalf, m_limits);
    const double f = ScaleFactor(m_scaleMode, phiC, latHalf, scale);
    // A conformal projection stretches both axes equally to keep shapes. The other one keeps
    // latitude at its nominal scale and corrects longitude alone.
    m_latFactor = Policy::conformal ? f : 1.0;
    m_lonFactor = f;
    m_centre = {geo::LatitudeToCyl(phiC, 0), geo::LongitudeToCyl(lambdaC, 0)};
    // Taken from the centre after rounding to integer units, so that the centre position has an
    // ordinate difference of exactly zero and lands on the centre pixel.
    m_centreOrdinate = OrdinateOf(m_centre.lat / 1e7);

    const double kx = d / m_lonFactor;
    const double ky = d / m_latFactor;
    m_rotationVector = {static_cast<float>(10000 * cosR), static_cast<float>(-10000 * sinR)};
    // Inverse mapping from pixel offsets to units of 1e-7 degree. The latitude terms are negative
    // because screen y grows downwards while latitude grows upwards. The forward coefficients
    // below are the exact inverse of this matrix, so the two sets must change together.
    m_lonFromDx = kx * cosR * 1e7;
    m_lonFromDy = -kx * sinR * 1e7;
    m_latFromDx = -ky * sinR * 1e7;
    m_latFromDy = -ky * cosR * 1e7;

    PixelRectToCylRect(m_visible, m_client, geo::RECT{});

    m_xFromLon = cosR / kx / 1e7;
    m_xFromLat = -sinR / ky / 1e7;
    m_yFromLon = -sinR / kx / 1e7;
    m_yFromLat = -cosR / ky / 1e7;

    // Finds the largest power of two, up to 2^32, at which all four coefficients fit in 32 bits. A
    // largest coefficient of 0.75 would give about 3.2e9 at 2^32, so one halving leaves 1.6e9 and
    // a shift of 31.
    const double q = std::max({std::abs(m_xFromLon), std::abs(m_xFromLat), std::abs(m_yFromLon), std::abs(m_yFromLat)});
    double s = 4294967296.0;
    int shift = 32;
    // The shift stays positive so the rounding term stays meaningful whatever the coefficients.
    while (s * q > 2147483647.0 && shift > 2)
    {
        s /= 2;
        --shift;
    }
    m_fixedShift = shift;
    // Two below one half in fixed point. At a shift of 32 the half itself, 2147483648, would not
    // fit in 32 bits, whereas 2147483646 does.
    m_fixedRounding = static_cast<std::int32_t>(s * 0.5 - 2);
    // Works out as 3 for each shift from 2 to 32; at 32 it is 4294967295 - 4294967292. It depends
    // on the rounding term above, so the two have to be changed together.
    m_fixedNegativeBias = ((std::int64_t{1} << shift) - 1) - 2 * std::int64_t{m_fixedRounding};
    const auto fixed = [s](double c) { return SaturateInt32(std::round(c * s)); };
    m_fixedXLon = fixed(m_xFromLon);
    m_fixedXLat = fixed(m_xFromLat);
    m_fixedYLon = fixed(m_yFromLon);
    m_fixedYLat = fixed(m_yFromLat);

    // The extent zone includes the margin and the client zone does not. The drawing zone is put
    // back to the extent zone on every recalculation.
    m_extentZone = MakeClipZone(m_client, m_margin);
    m_clientZone = MakeClipZone(m_client, 0);
    m_drawingZone = m_extentZone;
    // Adds ten pixels' worth of ground around the drawing zone, for instance 2500 m when a pixel
    // covers 250 m.
    m_viewArea = geo::MakeMarginArea(
        m_drawingZone.covering,
        pvc::CDistance(static_cast<std::uint32_t>(m_scale) * pvc::Metres(m_pixelSize) * 10, pvc::CDistance::Metres));
    // Must come after the visible rectangle and the longitude factor, both of which the check
    // reads.
    m_isotropic = ComputeIsotropic();
}

// Both the request and the client area grow by the margins before they are intersected, so the
// result does not reach beyond the client area plus margins. The integer sums are saturated
// because the inputs may lie near the 32-bit limits.
template <class Policy>
geo::SCylRect& CGeoPix_Cylindrical<Policy>::PixelRectToCylRect(geo::SCylRect& out, const geo::RECT& pixels,
                                                              const geo::RECT& margins) const
{
    geo::RECT grown = pixels;
    geo::RECT client = m_client;
    const auto grow = [&margins](geo::RECT& r) {
        r.left = SaturateInt32(std::int64_t{r.left} - margins.left);
        r.top = SaturateInt32(std::int64_t{r.top} - margins.top);
        r.right = SaturateInt32(std::int64_t{r.right} + margins.right);
        r.bottom = SaturateInt32(std::int64_t{r.bottom} + margins.bottom);
    };
    grow(grown);
    grow(client);
    geo::RECT r;
    geo::IntersectRect(r, grown, client);
    const float left = static_cast<float>(r.left), top = static_cast<float>(r.top);
    const float right = static_cast<float>(r.right), bottom = static_cast<float>(r.bottom);
    const SPos64 corners[4] = {PixelToCyl64({left, top}), PixelToCyl64({right, top}), PixelToCyl64({right, bottom}),
                               PixelToCyl64({left, bottom})};
    const double degrees = m_rotation.GetValue(pvc::CAngle::Degrees);
    // The rotation decides which screen corner is the extreme one in each direction. At 0 degrees
    // the top left supplies north, the top right east, and so on clockwise. At 120 degrees the
    // quarter is 1 and k is 3, so the bottom left supplies north and the top left east. The clamp
    // keeps the index valid at 360 degrees.
    const int quarter = std::clamp(static_cast<int>(degrees / 90), 0, 3);
    const int k = quarter == 0 ? 0 : 4 - quarter;
    std::int64_t north = corners[k].lat;
    std::int64_t east = corners[(k + 1) % 4].lon;
    std::int64_t south = corners[(k + 2) % 4].lat;
    std::int64_t west = corners[(k + 3) % 4].lon;
    // Holds both edges just under half a turn from the centre. Without this, a view wider than the
    // world would wrap into a narrow, unrelated strip. It has to happen before the wrapping below,
    // which loses how far out an edge was.
    east = std::min<std::int64_t>(east, std::int64_t{m_centre.lon} + 1799999995);
    west = std::max<std::int64_t>(west, std::int64_t{m_centre.lon} - 1799999995);
    north = ClampLatitude(north);
    south = ClampLatitude(south);
    east = WrapRepeatedly(east);
    west = WrapRepeatedly(west);
    out.Set(static_cast<std::int32_t>(north), static_cast<std::int32_t>(south), static_cast<std::int32_t>(east),
            static_cast<std::int32_t>(west), 10000000);
    return out;
}

// The geographic rectangle is taken one pixel wider than the margin, so rounding to integer
// positions does not cut into the pixel limits worked out afterwards.
template <class Policy>
typename CGeoPix_Cylindrical<Policy>::SClipZone CGeoPix_Cylindrical<Policy>::MakeClipZone(const geo::RECT& rect,
                                                                                        std::int32_t margin) const
{
    SClipZone zone;
    const std::int32_t m1 = SaturateInt32(std::int64_t{margin} + 1);
    PixelRectToCylRect(zone.covering, rect, geo::RECT{m1, m1, m1, m1});
    zone.east = Unwrap(zone.covering.east);
    zone.west = Unwrap(zone.covering.west);
    const geo::SCylPoint centre = zone.covering.GetCentre();
    zone.centreLat = centre.lat;
    zone.centreLon = Unwrap(centre.lon);
    const geo::SCylRect& c = zone.covering;
    const geo::SCylPoint corners[4] = {{c.north, c.west}, {c.north, c.east}, {c.south, c.east}, {c.south, c.west}};
    // Starts from infinities so that the first corner replaces all four bounds. The corners are
    // projected back because the covering area may be smaller than the pixel rectangle, for
    // example when the whole world fits inside the window.
    double minX = std::numeric_limits<double>::infinity(), maxX = -minX, minY = minX, maxY = -minX;
    for (const geo::SCylPoint& corner : corners)
    {
        const geo::SPixelF p = CylToPixelF(corner);
        minX = std::min<double>(minX, p.x);
        maxX = std::max<double>(maxX, p.x);
        minY = std::min<double>(minY, p.y);
        maxY = std::max<double>(maxY, p.y);
    }
    // The inner of two limits is used: the projected bounds, rounded inwards to whole pixels, and
    // the requested rectangle with its margin.
    zone.pixels.left = SaturateInt32(std::max<double>(std::ceil(minX), std::int64_t{rect.left} - margin));
    zone.pixels.right = SaturateInt32(std::min<double>(std::floor(maxX), std::int64_t{rect.right} + margin));
    zone.pixels.top = SaturateInt32(std::max<double>(std::ceil(minY), std::int64_t{rect.top} - margin));
    zone.pixels.bottom = SaturateInt32(std::min<double>(std::floor(maxY), std::int64_t{rect.bottom} + margin));
    return zone;
}

template <class Policy>
inline geo::SPixelF CGeoPix_Cylindrical<Policy>::ProjectF(const geo::SCylPoint& p) const noexcept
{
    return ProjectF(p, OrdinateOf(p.lat / 1e7));
}

template <class Policy>
inline geo::POINT CGeoPix_Cylindrical<Policy>::ProjectFixed(const geo::SCylPoint& p) const noexcept
{
    return ProjectFixed(p, OrdinateOf(p.lat / 1e7));
}

template <class Policy>
geo::SPixelF CGeoPix_Cylindrical<Policy>::CylToPixelF(const geo::SCylPoint& p) const noexcept
{
    return ProjectF(p);
}

// The longitude arrives already unwrapped and is used as it is. With the centre at 179 degrees, a
// vertex at 181 lies 2 degrees to the east; wrapping it to -179 would throw it 358 degrees to the
// west and tear the polygon.
template <class Policy>
geo::SPixelF CGeoPix_Cylindrical<Policy>::ClipVertexToPixelF(const SClipVertex& v) const noexcept
{
    const auto dLon = static_cast<double>(v.unwrappedLon - m_centre.lon);
    const double dLat = (OrdinateOf(v.position.lat / 1e7) - m_centreOrdinate) * 1e7;
    return {static_cast<float>(dLat * m_xFromLat + dLon * m_xFromLon + m_centreX),
            static_cast<float>(dLat * m_yFromLat + dLon * m_yFromLon + m_centreY)};
}

// 128 bits: at the poles the Mercator ordinate and a large coefficient pass 64 bits.
template <class Policy>
geo::POINT CGeoPix_Cylindrical<Policy>::WideFixedToPixel(std::int64_t dLat, std::int64_t dLon) const noexcept
{
    const Int128 accX = Int128{m_fixedXLat} * dLat + Int128{m_fixedXLon} * dLon;
    const Int128 accY = Int128{m_fixedYLat} * dLat + Int128{m_fixedYLon} * dLon;
    // The centre is added before saturating, so a far-off point ends at the 32-bit limit instead
    // of coming back on the opposite side.
    return {SaturateInt32(FixedScaled(accX) + m_centreX), SaturateInt32(FixedScaled(accY) + m_centreY)};
}

template <class Policy>
geo::POINT CGeoPix_Cylindrical<Policy>::CylToPixelOutOfLine(const geo::SCylPoint& p) const noexcept
{
    return ProjectFixed(p);
}

// Converts as many points as the shorter span holds; pixels beyond that are left untouched.
template <class Policy>
void CGeoPix_Cylindrical<Policy>::CylToPixels(std::span<geo::POINT> pixels,
                                              std::span<const geo::SCylPoint> positions) const noexcept
{
    const std::size_t n = std::min(pixels.size(), positions.size());
    for (std::size_t i = 0; i < n; ++i)
        pixels[i] = ProjectFixed(positions[i]);
}

template <class Policy>
void CGeoPix_Cylindrical<Policy>::CylToPixelsF(std::span<geo::SPixelF> pixels,
                                               std::span<const geo::SCylPoint> positions) const noexcept
{
    const std::size_t n = std::min(pixels.size(), positions.size());
    for (std::size_t i = 0; i < n; ++i)
    {
        // The table read without OrdinateOf's static guard, which costs a test and a store per point.
        const geo::SCylPoint& p = positions[i];
        double ordinate;
        // When the in-line read declines, OrdinateOf supplies the value. For Mercator latitudes
        // below the table limit this also builds and publishes the table.
        if (!Policy::TryOrdinateInLine(p.lat / 1e7, ordinate)) [[unlikely]]
            ordinate = OrdinateOf(p.lat / 1e7);
        pixels[i] = ProjectF(p, ordinate);
    }
}

template <class Policy>
geo::POINT CGeoPix_Cylindrical<Policy>::CornerToPixel(std::int64_t lat, std::int64_t lon) const noexcept
{
    const std::int64_t dLat = ToInt64Truncated((OrdinateOf(static_cast<double>(lat) / 1e7) - m_centreOrdinate) * 1e7);
    // The clamp leaves room in 64 bits for subtracting the centre. The longitude is not wrapped
    // here, so the caller chooses which turn the corner belongs to.
    const std::int64_t dLon = std::clamp<std::int64_t>(lon, -4000000000000000000, 4000000000000000000) - m_centre.lon;
    return FixedToPixel(dLat, dLon);
}

// The result is neither wrapped nor clamped, which is why it has 64 bits: with the centre at 179
// degrees, a pixel 2 degrees further east gives 1810000000, and wider views pass the 32-bit range.
// Callers bring it into range.
template <class Policy>
typename CGeoPix_Cylindrical<Policy>::SPos64 CGeoPix_Cylindrical<Policy>::PixelToCyl64(const geo::SPixelF& pixel) const noexcept
{
    const auto dx = static_cast<double>(pixel.x - static_cast<float>(m_centreX));
    const auto dy = static_cast<double>(pixel.y - static_cast<float>(m_centreY));
    const double lon = dx * m_lonFromDx + m_centre.lon + dy * m_lonFromDy;
    const double ordinate = (dy * m_latFromDy + dx * m_latFromDx) / 1e7 + m_centreOrdinate;
    const double lat = Policy::Latitude(ordinate) * 1e7;
    return {ToInt64Rounded(lat), ToInt64Rounded(lon)};
}

template <class Policy>
bool CGeoPix_Cylindrical<Policy>::GeoToPixelOutOfLine(geo::SPixelF& pixel, const geo::SCylPoint& position) const noexcept
{
    pixel = ProjectF(position);
    return IsVisible(position, pixel);
}

template <class Policy>
bool CGeoPix_Cylindrical<Policy>::GeoPointToPixel(geo::SPixelF& pixel, const pvc::CGeoPoint& position,
                                                  std::int32_t kind) const
{
    const bool visible = GeoToPixel(pixel, geo::ToCylPoint(position));
    // The pixel is written for every kind. Kinds 0 and 2 report success even outside the view,
    // kind 1 reports visibility, and other values report failure.
    switch (kind)
    {
    case 0:
    case 2:
        return true;
    case 1:
        return visible;
    default:
        return false;
    }
}

// A position is written whatever the result, and SetCentre, SetScale, SetRotation, ScrollBy and
// PlaceAt rely on that while ignoring the return value.
template <class Policy>
bool CGeoPix_Cylindrical<Policy>::PixelToGeo(geo::SCylPoint& position, const geo::SPixelF& pixel) const
{
    SPos64 g = PixelToCyl64(pixel);
    // One turn is enough for ordinary pixels: 1810000000 becomes -1790000000. Anything still out
    // of range falls to the last lines, which force it into range and report it as not visible.
    if (g.lon > geo::Lon180)
        g.lon -= geo::FullTurn;
    else if (g.lon < -geo::Lon180)
        g.lon += geo::FullTurn;
    if (g.lat >= -geo::Lat90 && g.lat <= geo::Lat90 && g.lon >= -geo::Lon180 && g.lon <= geo::Lon180)
    {
        position = {static_cast<std::int32_t>(g.lat), static_cast<std::int32_t>(g.lon)};
        return IsVisible(position, pixel);
    }
    position = {static_cast<std::int32_t>(ClampLatitude(g.lat)), static_cast<std::int32_t>(WrapRepeatedly(g.lon))};
    return false;
}

template <class Policy>
bool CGeoPix_Cylindrical<Policy>::PixelToGeoPoint(pvc::CGeoPoint& position, const geo::SPixelF& pixel) const
{
    geo::SCylPoint p;
    const bool visible = PixelToGeo(p, pixel);
    position = geo::ToGeoPoint(p);
    return visible;
}

template <class Policy>
void CGeoPix_Cylindrical<Policy>::LocalDirectionAndScale(pvc::CBrg& screen, pvc::CDistance& groundPerPixel,
                                                         const geo::SCylPoint& p, const pvc::CBrg& direction,
                                                         bool isotropic) const noexcept
{
    const double rotation = m_rotation.GetValue(pvc::CAngle::Degrees);
    const double ground = static_cast<std::uint32_t>(m_scale) * pvc::Metres(m_pixelSize);
    // With equal stretch on both axes a bearing only loses the map rotation, and the ground
    // distance is the nominal one.
    if (isotropic)
    {
        screen = pvc::CBrg(NormaliseDegrees(direction.GetValue(pvc::CAngle::Degrees) - rotation), pvc::CAngle::Degrees);
        groundPerPixel = pvc::CDistance(ground, pvc::CDistance::Metres);
        return;
    }
    // The east component is stretched by k while north stays at 1. At 60 degrees with a longitude
    // factor of 1, k is 2: a bearing of 45 appears at about 63.4 before rotation, and due east a
    // pixel covers half the nominal ground distance.
    const double k = m_lonFactor / std::cos(p.lat / 1e7 * DegToRad);
    const double a = direction.GetSin() * k;
    const double b = direction.GetCos();
    const double len = std::sqrt(a * a + b * b);
    groundPerPixel = pvc::CDistance(len == 0 ? ground : ground / len, pvc::CDistance::Metres);
    const double bearing = NormaliseDegrees(std::atan2(a, b) / DegToRad);
    screen = pvc::CBrg(NormaliseDegrees(bearing - rotation), pvc::CAngle::Degrees);
}

template <class Policy>
bool CGeoPix_Cylindrical<Policy>::ComputeIsotropic() const noexcept
{
    if constexpr (Policy::conformal)
        return true;
    const double rotation = m_rotation.GetValue(pvc::CAngle::Degrees);
    const double expected = NormaliseDegrees(45 - rotation);
    const pvc::CBrg northEast(45, pvc::CAngle::Degrees);
    // Tries a north-east bearing at the south and north edges; the longitude is immaterial, since
    // the calculation reads only the latitude. The full calculation is forced with false because
    // m_isotropic is the very value being determined.
    for (const std::int32_t lat : {m_visible.south, m_visible.north})
    {
        pvc::CBrg screen;
        pvc::CDistance ground;
        LocalDirectionAndScale(screen, ground, {lat, m_visible.west}, northEast, false);
        const pvc::CBrg deviation(expected - screen.GetValue(pvc::CAngle::Degrees), pvc::CAngle::Degrees);
        // The negated comparison makes a NaN deviation count as not isotropic.
        if (!(deviation.GetDeviationFromNorth().GetValue(pvc::CAngle::Degrees) <= 0.01))
            return false;
    }
    return true;
}

template <class Policy>
bool CGeoPix_Cylindrical<Policy>::GeoToPixelOriented(geo::SPixelF& pixel, pvc::CBrg& screenDirection,
                                                     pvc::CDistance& groundPerPixel, const geo::SCylPoint& position,
                                                     const pvc::CBrg& direction) const
{
    LocalDirectionAndScale(screenDirection, groundPerPixel, position, direction, m_isotropic);
    return GeoToPixel(pixel, position);
}

template <class Policy>
bool CGeoPix_Cylindrical<Policy>::GeoPointToPixelOriented(geo::SPixelF& pixel, pvc::CBrg& screenDirection,
                                                          pvc::CDistance& groundPerPixel,
                                                          const pvc::CGeoPoint& position, const pvc::CBrg& direction,
                                                          std::int32_t kind) const
{
    const bool visible = GeoToPixelOriented(pixel, screenDirection, groundPerPixel, geo::ToCylPoint(position), direction);
    switch (kind)
    {
    case 0:
    case 2:
        return true;
    case 1:
        return visible;
    default:
        return false;
    }
}

template <class Policy>
bool CGeoPix_Cylindrical<Policy>::SetPixelSize(const pvc::CDistance& size)
{
    const double metres = pvc::Metres(size);
    // The first test refuses NaN as well as sizes below a micrometre, which would drive the
    // coefficients towards infinity.
    if (!(metres >= 1e-6) || !std::isfinite(metres))
        return false;
    // Changes of less than one micrometre are dropped: going from 0.2500 to 0.2505 mm returns
    // false and keeps the old size.
    if (std::trunc((metres - pvc::Metres(m_pixelSize)) / 1e-6) == 0)
        return false;
    m_pixelSize = size;
    Recalculate();
    return true;
}

// Returns true only if the map was moved. Without an anchor the position becomes the centre, which
// Recalculate may then clamp to the limits; with one, the position is brought under the anchor
// pixel.
template <class Policy>
bool CGeoPix_Cylindrical<Policy>::SetCentre(const pvc::CGeoPoint& position, const geo::POINT& anchor)
{
    if (!position.IsValid())
        return false;
    const geo::SCylPoint p = geo::ToCylPoint(position);
    if (p.lat == geo::UnsetCoordinate || p.lon == geo::UnsetCoordinate)
        return false;
    // Moves of up to half a pixel on the ground are ignored, for example 125 m when a pixel covers
    // 250 m, which saves a recalculation that would hardly show.
    const pvc::CDistance halfPixel(HalfPixelMetres(), pvc::CDistance::Metres);
    if (anchor == geo::NoAnchor)
    {
        if (!p.IsFartherThan(m_centre, halfPixel))
            return false;
        m_centre = p;
        Recalculate();
        return true;
    }
    geo::SCylPoint g;
    PixelToGeo(g, {static_cast<float>(anchor.x), static_cast<float>(anchor.y)});
    if (!g.IsFartherThan(p, halfPixel))
        return false;
    PlaceAt(p, anchor);
    return true;
}

template <class Policy>
bool CGeoPix_Cylindrical<Policy>::SetScale(std::int32_t denominator, const geo::POINT& anchor)
{
    // Zero or negative denominators would make the coefficients infinite.
    if (denominator <= 0 || denominator == m_scale)
        return false;
    if (anchor == geo::NoAnchor)
    {
        m_scale = denominator;
        Recalculate();
        return true;
    }
    geo::SCylPoint g;
    // The position under the anchor has to be read while the old scale is still in force; PlaceAt
    // then brings it back under the same pixel. SetRotation follows the same order.
    PixelToGeo(g, {static_cast<float>(anchor.x), static_cast<float>(anchor.y)});
    m_scale = denominator;
    PlaceAt(g, anchor);
    return true;
}

template <class Policy>
bool CGeoPix_Cylindrical<Policy>::SetRotation(const pvc::CBrg& rotation, const geo::POINT& anchor)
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

template <class Policy>
bool CGeoPix_Cylindrical<Policy>::SetWindowSize(const geo::SIZE& size)
{
    if (size.cx == m_width && size.cy == m_height)
        return false;
    m_width = size.cx;
    m_height = size.cy;
    // Only the pixel centre moves. The geographic centre is kept unless the new extents make
    // Recalculate clamp it.
    m_centreX = static_cast<std::int32_t>((std::int64_t{m_width} + 1) / 2);
    m_centreY = static_cast<std::int32_t>((std::int64_t{m_height} + 1) / 2);
    Recalculate();
    return true;
}

template <class Policy>
bool CGeoPix_Cylindrical<Policy>::ScrollBy(const geo::SIZE& offset)
{
    if (offset.cx == 0 && offset.cy == 0)
        return false;
    const geo::SPixelF pixel{static_cast<float>(std::int64_t{m_centreX} + offset.cx),
                             static_cast<float>(std::int64_t{m_centreY} + offset.cy)};
    // The output is m_centre itself. This works because PixelToGeo finishes reading the centre
    // before it writes the position; the visibility it then returns is computed with the new
    // centre and is dropped. A positive offset moves the centre right, so the map content moves
    // left.
    PixelToGeo(m_centre, pixel);
    Recalculate();
    return true;
}

template <class Policy>
void CGeoPix_Cylindrical<Policy>::SetMargin(std::int32_t pixels)
{
    if (pixels == m_margin)
        return;
    m_margin = pixels;
    Recalculate();
}

template <class Policy>
bool CGeoPix_Cylindrical<Policy>::SetScaleMode(std::int32_t mode)
{
    if (mode == m_scaleMode)
        return false;
    m_scaleMode = mode;
    Recalculate();
    return true;
}

// No recalculation, because none of the derived values depend on this rectangle; the clip region
// methods read it directly.
template <class Policy>
bool CGeoPix_Cylindrical<Policy>::SetExcludedRect(const geo::RECT& rect) noexcept
{
    if (geo::EqualRect(rect, m_excluded))
        return false;
    m_excluded = rect;
    return true;
}

// Moves the map until position p lies under pixel a. Callers may have just changed the scale or
// rotation, hence the recalculation first. Whole-pixel scrolling is repeated because moving the
// centre can change the scale factor, and a final correction in degrees removes what is left.
template <class Policy>
void CGeoPix_Cylindrical<Policy>::PlaceAt(const geo::SCylPoint& p, const geo::POINT& a)
{
    Recalculate();
    double best = 1e20;
    const geo::SPixelF anchorF{static_cast<float>(a.x), static_cast<float>(a.y)};
    for (int pass = 0; pass < 20; ++pass)
    {
        geo::SPixelF px;
        GeoToPixel(px, p);
        const double dx = a.x - std::round(static_cast<double>(px.x));
        const double dy = a.y - std::round(static_cast<double>(px.y));
        if (dx == 0 && dy == 0)
            break;
        const double d2 = dx * dx + dy * dy;
        // Stops when the squared error has more than doubled since the previous pass, which means
        // the steps are diverging, or when it is NaN. The limit of 20 passes bounds the remaining
        // cases.
        if (!(d2 <= 2 * best))
            break;
        best = d2;
        if (d2 <= 100000000)
        {
            geo::SCylPoint g;
            PixelToGeo(g, anchorF);
            const double t = std::abs(std::abs(1 / std::cos(p.lat / 1e7 * DegToRad)) -
                                      std::abs(1 / std::cos(g.lat / 1e7 * DegToRad)));
            // The more the east-west stretch differs between the target and the position now under
            // the anchor, the smaller the step, since a full one would overshoot. An error of 10
            // pixels with k = 4 scrolls by 13 / 4 = 3.
            const int k = t > 1 ? 8 : t > 0.1 ? 4 : t > 0.01 ? 2 : 1;
            const auto idx = static_cast<int>(dx);
            const auto idy = static_cast<int>(dy);
            ScrollBy({-((idx + k - 1) / k), -((idy + k - 1) / k)});
        }
        else
        {
            // More than 10000 pixels away, the centre jumps straight to the target and later
            // passes refine from there. This also keeps the integer conversions above in range.
            m_centre = p;
            Recalculate();
        }
    }
    geo::SCylPoint g;
    PixelToGeo(g, anchorF);
    const std::int64_t dLat = std::int64_t{g.lat} - p.lat;
    // The short way round, so that a position just across 180 degrees does not move the map by a
    // scaled whole turn.
    const std::int64_t rawLon = std::int64_t{g.lon} - p.lon;
    // A longitude of 1799999990 against -1799999990 differs by 3599999980, which becomes -20.
    const std::int64_t shortLon = rawLon > geo::Lon180 ? rawLon - geo::FullTurn : rawLon < -geo::Lon180 ? rawLon + geo::FullTurn : rawLon;
    const std::int64_t dLon = ToInt64Truncated(static_cast<double>(shortLon) * std::cos(p.lat / 1e7 * DegToRad) /
                                               std::cos(m_centre.lat / 1e7 * DegToRad));
    // Clamped and wrapped in 64 bits before narrowing, so the stored centre stays a valid
    // position.
    m_centre.lat = static_cast<std::int32_t>(ClampLatitude(std::int64_t{m_centre.lat} - dLat));
    m_centre.lon = static_cast<std::int32_t>(WrapRepeatedly(std::int64_t{m_centre.lon} - dLon));
    Recalculate();
}

// Corners run clockwise from the top left and keep their unwrapped longitudes, so a view across
// 180 degrees remains continuous.
template <class Policy>
typename CGeoPix_Cylindrical<Policy>::SCornerPositions CGeoPix_Cylindrical<Policy>::GetCornerPositions() const
{
    SCornerPositions out;
    out.valid = 1;
    const float left = static_cast<float>(m_client.left), top = static_cast<float>(m_client.top);
    const float right = static_cast<float>(m_client.right), bottom = static_cast<float>(m_client.bottom);
    const geo::SPixelF pixels[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    for (int i = 0; i < 4; ++i)
    {
        const SPos64 g = PixelToCyl64(pixels[i]);
        out.corners[i] = {g.lat, g.lon};
    }
    return out;
}

template <class Policy>
std::vector<geo::POINT> CGeoPix_Cylindrical<Policy>::CornerPositionsToPixels(const SCornerPositions& corners) const
{
    if (!corners.valid)
        return {};
    // Middle longitude of the first two corners. The sum is formed in 128 bits because two 64-bit
    // longitudes could overflow.
    const auto m = static_cast<std::int64_t>((Int128{corners.corners[0].lon} + corners.corners[1].lon) / 2);
    const std::int64_t c = m_centre.lon;
    std::int64_t shift = 0;
    // Moves the corners by a turn when they were recorded on the other side of 180 degrees. With
    // the centre at 1700000000 and a middle of -1750000000, the limit is -100000000, so the shift
    // applies and the middle becomes 1850000001, about 15 degrees east of the centre. One shift
    // serves all four corners, which keeps their shape.
    if (c > 0 && m < c - geo::Lon180)
        shift = UnwrapShift;
    else if (c < 0 && m > c + geo::Lon180)
        shift = -UnwrapShift;
    std::vector<geo::POINT> out;
    out.reserve(4);
    for (const auto& corner : corners.corners)
        out.push_back(CornerToPixel(corner.lat, std::clamp<std::int64_t>(corner.lon, -4000000000000000000,
                                                                         4000000000000000000) + shift));
    return out;
}

template <class Policy>
void CGeoPix_Cylindrical<Policy>::CreateClipRegion(geo::CRgn& region, const geo::RECT& rect) const
{
    geo::RECT inside;
    // A rectangle that misses the client area yields an empty region, so drawing through it shows
    // nothing.
    if (!geo::IntersectRect(inside, rect, m_client))
    {
        region.CreateRectRgn(geo::RECT{});
        return;
    }
    region.CreateRectRgn(inside);
    geo::RECT excluded;
    if (!geo::IsRectEmpty(m_excluded) && geo::IntersectRect(excluded, rect, m_excluded))
        region.Subtract(excluded);
}

template <class Policy>
void CGeoPix_Cylindrical<Policy>::CreateDeviceClipRegion(geo::CRgn& region, const geo::RECT& rect,
                                                         const geo::SDeviceMapping& mapping) const
{
    geo::RECT inside;
    // Here a miss leaves the region as the caller passed it, unlike CreateClipRegion.
    // Intersections are made in window pixels and mapped to the device afterwards, as the client
    // and excluded rectangles are held in window pixels.
    if (!geo::IntersectRect(inside, rect, m_client))
        return;
    region.CreateRectRgn(geo::MapRect(mapping, inside));
    geo::RECT excluded;
    if (!geo::IsRectEmpty(m_excluded) && geo::IntersectRect(excluded, rect, m_excluded))
        region.Subtract(geo::MapRect(mapping, excluded));
}

CGeoPix_Cyl::CGeoPix_Cyl(const geo::SCylRect& limits) : CGeoPix_Cylindrical(limits) {}
CGeoPix_Cyl::~CGeoPix_Cyl() = default;
CGeoPix_MercatorWGS84::CGeoPix_MercatorWGS84(const geo::SCylRect& limits) : CGeoPix_Cylindrical(limits) {}
CGeoPix_MercatorWGS84::~CGeoPix_MercatorWGS84() = default;

// The member bodies live in this source file, so the template has to be instantiated here for each
// policy that other files use.
template class CGeoPix_Cylindrical<CGeoPix_Cylindrical_ProjectionPolicyCyl>;
template class CGeoPix_Cylindrical<CGeoPix_Cylindrical_ProjectionPolicyMercatorWGS84>;
} // namespace vc
