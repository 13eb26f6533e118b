/*
 * Builds, merges, grows, cuts, measures and stores latitude/longitude rectangles held as four
 * integer limits in 1e-7 degree. Degree input goes through SetDegrees, which checks all four
 * values before it writes any, and its callers turn a refusal into the empty rectangle; values
 * already in units go through Limits, which stores them unchanged. Merging rectangles and adding
 * points leave the longitudes to LongitudeCover, which treats its arguments as plain numbers, so
 * the emptiness tests must come first. Sums that can pass 32 bits are made in 64-bit integers, in
 * doubles or in wrapping unsigned arithmetic.
 */
#include "geo/CylRect.h"

#include "archive/Archive.h"
#include "geo/LatLonDegrees.h"
#include "pmx/ProfileString.h"

#include <algorithm>
#include <cmath>

namespace geo
{
namespace
{
using namespace degrees;
// Written for an empty rectangle in the degree forms; no real limit has it.
constexpr double EmptyDegrees = 1024.0;

// Drops the fraction toward zero, so the result is less than one unit off. The value must already
// fit in 32 bits, since the cast is undefined beyond that; callers clamp or wrap first.
std::int32_t Truncate(double units) noexcept
{
    return static_cast<std::int32_t>(units);
}

// Passing UnitsPerDegree as the scale takes the branch of Set that stores the values without
// clamping, wrapping or rounding.
SCylRect Limits(std::int32_t n, std::int32_t s, std::int32_t e, std::int32_t w) noexcept
{
    SCylRect r;
    r.Set(n, s, e, w, UnitsPerDegree);
    return r;
}

// Clamped latitudes and wrapped longitudes from degrees; false when one of them gives no coordinate.
bool SetDegrees(SCylRect& r, double n, double s, double e, double w) noexcept
{
    // All four are tested before the first write, so a refusal leaves r as it was and the caller
    // decides what it becomes.
    if (!detail::IsConvertible(n) || !detail::IsConvertible(s) || !detail::IsConvertible(e) ||
        !detail::IsConvertible(w))
        return false;
    r.north = detail::DegreesToUnits(detail::ClampLatitudeDegrees(n));
    r.south = detail::DegreesToUnits(detail::ClampLatitudeDegrees(s));
    r.east = detail::DegreesToUnits(detail::WrapLongitudeDegrees(e));
    r.west = detail::DegreesToUnits(detail::WrapLongitudeDegrees(w));
    return true;
}
} // namespace

// Lays both intervals on an unrolled axis where east is never below west, orders them by west,
// then picks the cover by how they overlap. Unset values are not recognised, so callers must sort
// out empty rectangles beforehand.
std::pair<std::int32_t, std::int32_t> LongitudeCover(std::int32_t w1In, std::int32_t e1In, std::int32_t w2In,
                                                     std::int32_t e2In) noexcept
{
    std::int64_t w1 = w1In, e1 = e1In, w2 = w2In, e2 = e2In;
    // A crossing interval gets its east one turn further on: 170 to -170 becomes 170 to 190.
    if (e1 < w1)
        e1 += FullTurn;
    if (e2 < w2)
        e2 += FullTurn;
    // From here w1 <= w2, so the cases below need to look only at how far each interval reaches
    // east.
    if (w1 > w2)
    {
        std::swap(w1, w2);
        std::swap(e1, e2);
    }
    std::int64_t west = 0;
    std::int64_t east = 0;
    // The second interval lies inside the first.
    if (e2 <= e1)
    {
        west = w1;
        east = e1;
    }
    else if (w2 <= e1)
    {
        // They overlap and the second runs on until it meets the first's west a turn later, so no
        // longitude is left out.
        if (e2 >= w1 + FullTurn)
            return {-Lon180, Lon180};
        west = w1;
        east = e2;
    }
    else if (e2 >= w1 + FullTurn)
    {
        // Apart on the unrolled axis, but the second reaches the first through 180 degrees. With
        // the point -175 and 170 to -170, e2 is 190 and w1 plus a turn is 185; the cover is 170 to
        // the larger of -175 and -170.
        west = w2;
        east = std::max(e1, e2 - FullTurn);
    }
    else
    {
        // Fully apart: the cover bridges the smaller of the two gaps. For the points -170 and 170
        // the gaps are 340 and 20 degrees, so it starts at 170 and ends at -170.
        const std::int64_t gapEastOfFirst = w2 - e1;
        const std::int64_t gapEastOfSecond = w1 - e2 + FullTurn;
        if (gapEastOfFirst < gapEastOfSecond)
        {
            west = w1;
            east = e2;
        }
        else
        {
            west = w2;
            east = e1;
        }
    }
    // Back from the unrolled axis: an east of 190 becomes -170, and being below a west of 170 it
    // marks the crossing.
    if (west > Lon180)
        west -= FullTurn;
    if (east > Lon180)
        east -= FullTurn;
    return {static_cast<std::int32_t>(west), static_cast<std::int32_t>(east)};
}

SCylRect::SCylRect(const SCylPoint& a, const SCylPoint& b) noexcept
    : north(std::max(a.lat, b.lat)), south(std::min(a.lat, b.lat)), east(a.lon), west(b.lon)
{
    if (a.lon == UnsetCoordinate && b.lon == UnsetCoordinate)
        return;
    // Unsigned arithmetic wraps modulo 2^32, so a negative difference comes out right once the
    // turn is added; the largest width, 3600000001, still fits.
    std::uint32_t width = static_cast<std::uint32_t>(east) - static_cast<std::uint32_t>(west) + 1;
    if (east < west)
        width += static_cast<std::uint32_t>(FullTurn);
    if (width > static_cast<std::uint32_t>(Lon180))
        std::swap(east, west);
}

SCylRect::SCylRect(const SCylPoint& centre, const pvc::CDistance& radius) noexcept
    : north(centre.lat), south(centre.lat), east(centre.lon), west(centre.lon)
{
    const double metres = radius.GetValue(pvc::CDistance::Metres);
    // The negated comparison also catches a NaN radius. In these cases the rectangle stays the
    // degenerate one set by the initialisers.
    if (centre.lat == UnsetCoordinate || centre.lon == UnsetCoordinate || !(metres >= 0.01))
        return;
    // 10000 km is about a quarter of the way round the Earth, so a larger circle covers more than
    // a hemisphere.
    if (metres > 10000000)
    {
        *this = World();
        return;
    }
    const double nm = metres / MetresPerNauticalMile;
    // One nautical mile is one minute of latitude: 60 of them make a degree, with the margin 1.01
    // degrees or 10100000 units.
    const double dLat = nm / 60 * 1.01 * 10000000;
    const double northD = centre.lat + dLat;
    const double southD = centre.lat - dLat;
    // A circle over a pole touches every meridian. South is clamped as well because a radius near
    // 10000 km around the equator gives about 90.9 degrees and passes both poles.
    if (northD > Lat90)
    {
        *this = Limits(Lat90, Truncate(std::max(southD, -double{Lat90})), Lon180, -Lon180);
        return;
    }
    if (southD < -Lat90)
    {
        *this = Limits(Truncate(northD), -Lat90, Lon180, -Lon180);
        return;
    }
    // The table row of the next whole degree poleward.
    const int row = std::min(std::abs(centre.lat / UnitsPerDegree), 80);
    const double dLon = nm * LongitudeUnitsPerNauticalMile()[static_cast<std::size_t>(row)];
    // Reaching half a turn each way makes the two sides meet, and wrapped limits could no longer
    // express that.
    if (dLon >= Lon180)
    {
        *this = Limits(Truncate(northD), Truncate(southD), Lon180, -Lon180);
        return;
    }
    double eastD = centre.lon + dLon;
    // Wrapped while still a double, before the cast to 32 bits. A centre at 179.5 with a reach of
    // 1 degree gives east -179.5 and west 178.5, a crossing rectangle.
    if (eastD > Lon180)
        eastD -= static_cast<double>(FullTurn);
    double westD = centre.lon - dLon;
    if (westD < -Lon180)
        westD += static_cast<double>(FullTurn);
    *this = Limits(Truncate(northD), Truncate(southD), Truncate(eastD), Truncate(westD));
}

SCylRect::SCylRect(const pvc::CGeoPoint& point) noexcept
{
    if (!point.IsValid())
        return;
    const SCylPoint p = ToCylPoint(point);
    north = south = p.lat;
    east = west = p.lon;
}

SCylRect::SCylRect(const pvc::CGeoPoint& a, const pvc::CGeoPoint& b) noexcept
{
    // With both points invalid this takes b, whose constructor leaves the rectangle empty.
    if (!a.IsValid() || !b.IsValid())
    {
        *this = a.IsValid() ? SCylRect(a) : SCylRect(b);
        return;
    }
    const SCylPoint pa = ToCylPoint(a);
    const SCylPoint pb = ToCylPoint(b);
    north = std::max(pa.lat, pb.lat);
    south = std::min(pa.lat, pb.lat);
    // Each point goes in as an interval of no length, so the result spans the shorter way between
    // them.
    std::tie(west, east) = LongitudeCover(pa.lon, pa.lon, pb.lon, pb.lon);
}

SCylRect::SCylRect(const pvc::CGeoPoint& centre, const pvc::CDistance& radius) noexcept
{
    if (centre.IsValid())
        *this = SCylRect(ToCylPoint(centre), radius);
}

void SCylRect::Set(std::int32_t n, std::int32_t s, std::int32_t e, std::int32_t w, unsigned scale) noexcept
{
    if (scale == static_cast<unsigned>(UnitsPerDegree))
    {
        north = n;
        south = s;
        east = e;
        west = w;
        return;
    }
    // Dividing as double turns a scale of 0 into an infinity or NaN, which SetDegrees refuses,
    // instead of an integer division fault.
    const double d = scale;
    if (!SetDegrees(*this, n / d, s / d, e / d, w / d))
        *this = SCylRect();
}

void SCylRect::SetFromDegrees(double n, double s, double e, double w, AngleUnit unit) noexcept
{
    if (!SetDegrees(*this, ConvertToDegrees(unit, n), ConvertToDegrees(unit, s), ConvertToDegrees(unit, e),
                    ConvertToDegrees(unit, w)))
        *this = SCylRect();
}

const SCylRect& SCylRect::World() noexcept
{
    // Built once on first use and kept for the life of the program, so the returned reference
    // stays valid.
    static const SCylRect world = Limits(Lat90, -Lat90, Lon180, -Lon180);
    return world;
}

double SCylRect::GetNorth(AngleUnit unit) const noexcept
{
    return ConvertDegreesTo(unit, north / 1e7);
}

double SCylRect::GetSouth(AngleUnit unit) const noexcept
{
    return ConvertDegreesTo(unit, south / 1e7);
}

double SCylRect::GetEast(AngleUnit unit) const noexcept
{
    return ConvertDegreesTo(unit, east / 1e7);
}

double SCylRect::GetWest(AngleUnit unit) const noexcept
{
    return ConvertDegreesTo(unit, west / 1e7);
}

std::uint32_t SCylRect::GetWidth() const noexcept
{
    if (IsEmpty())
        return 0;
    // Same wrapping arithmetic as in the two-point constructor; the whole range gives 3600000001,
    // more than a signed 32-bit value holds.
    std::uint32_t width = static_cast<std::uint32_t>(east) - static_cast<std::uint32_t>(west) + 1;
    if (east < west)
        width += static_cast<std::uint32_t>(FullTurn);
    return width;
}

std::uint32_t SCylRect::GetHeight() const noexcept
{
    if (IsEmpty())
        return 0;
    return static_cast<std::uint32_t>(north) - static_cast<std::uint32_t>(south) + 1;
}

double SCylRect::GetWidth(AngleUnit unit) const noexcept
{
    return ConvertDegreesTo(unit, GetWidth() / 1e7);
}

double SCylRect::GetHeight(AngleUnit unit) const noexcept
{
    return ConvertDegreesTo(unit, GetHeight() / 1e7);
}

SCylPoint SCylRect::GetCentre() const noexcept
{
    if (IsEmpty())
        return {};
    // Rounded down, not toward zero: a degenerate rectangle south of the equator keeps its latitude.
    const std::int64_t sum = std::int64_t{north} + south + 1;
    // For north = south = -5 the sum is -9; taking 1 off gives -10 and half of it -5, where plain
    // division would give -4.
    const auto lat = static_cast<std::int32_t>((sum - (sum < 0 ? 1 : 0)) / 2);
    // When the rectangle crosses 180 degrees the plain mean lies on the opposite side of the
    // globe, so it is moved half a turn: west 170 and east -160 average 5, which becomes -175.
    std::int64_t lon = (std::int64_t{east} + west) / 2;
    if (east < west)
        lon += lon >= 0 ? -Lon180 : Lon180;
    return {lat, static_cast<std::int32_t>(lon)};
}

pvc::CGeoPoint SCylRect::GetCentreGeoPoint() const noexcept
{
    return ToGeoPoint(GetCentre());
}

pvc::CDistance SCylRect::GetRadius() const noexcept
{
    if (IsEmpty())
        return pvc::CDistance(0, pvc::CDistance::Metres);
    const double heightMinutes = GetHeight() / 1e7 * 60;
    const double widthMinutes = GetWidth() / 1e7 * 60;
    // A degree of longitude is longest nearest the equator, so the width is taken there: at the
    // nearer limit, or at latitude 0 when the rectangle straddles it.
    const std::int32_t reference = south >= 0 ? south : north <= 0 ? north : 0;
    const double widthAtReference = std::cos(reference / 1e7 * DegToRad) * widthMinutes;
    // Minutes of arc count as nautical miles here. One degree square at the equator gives a
    // diagonal of about 84.9 and a radius of about 43.3 nautical miles.
    return pvc::CDistance(std::hypot(widthAtReference, heightMinutes) * 0.51 * MetresPerNauticalMile,
                          pvc::CDistance::Metres);
}

bool SCylRect::Contains(const pvc::CGeoPoint& point) const noexcept
{
    const SCylPoint p = ToCylPoint(point);
    // An unset longitude must be refused here, because the integer test would compare it like any
    // other number.
    if (IsEmpty() || p.lon == UnsetCoordinate)
        return false;
    return Contains(p);
}

SCylRect SCylRect::Union(const SCylRect& other) const noexcept
{
    // Both emptiness tests have to precede the minima and maxima, which would otherwise mix unset
    // values into the limits.
    if (other.IsEmpty())
        return *this;
    if (IsEmpty())
        return other;
    SCylRect r;
    r.north = std::max(north, other.north);
    r.south = std::min(south, other.south);
    if (SpansAllLongitudes() || other.SpansAllLongitudes())
    {
        r.east = Lon180;
        r.west = -Lon180;
    }
    else
        std::tie(r.west, r.east) = LongitudeCover(west, east, other.west, other.east);
    return r;
}

SCylRect SCylRect::Union(const pvc::CGeoPoint& point) const noexcept
{
    return Union(SCylRect(point));
}

SCylRect SCylRect::Include(const SCylPoint& p) const noexcept
{
    // The first point added to an empty rectangle replaces all four limits, including any north
    // and south it still held. The point itself is not tested for unset values.
    if (IsEmpty())
        return Limits(p.lat, p.lat, p.lon, p.lon);
    SCylRect r = *this;
    r.north = std::max(north, p.lat);
    r.south = std::min(south, p.lat);
    if (!SpansAllLongitudes())
        std::tie(r.west, r.east) = LongitudeCover(west, east, p.lon, p.lon);
    return r;
}

SCylRect SCylRect::Inflate(std::int32_t dLatIn, std::int32_t dLonIn, unsigned scale) const noexcept
{
    SCylRect r = *this;
    if (IsEmpty())
    {
        r.east = r.west = UnsetCoordinate;
        return r;
    }
    std::int64_t dLat = dLatIn;
    std::int64_t dLon = dLonIn;
    if (scale != static_cast<unsigned>(UnitsPerDegree))
    {
        // An amount that gives no coordinate counts as 0, which leaves that axis unchanged while
        // the other is still applied.
        const double latDegrees = dLatIn / static_cast<double>(scale);
        dLat = detail::IsConvertible(latDegrees)
                   ? detail::DegreesToUnits(detail::ClampLatitudeDegrees(latDegrees))
                   : 0;
        const std::int32_t lon = LongitudeToCyl(dLonIn / static_cast<double>(scale), 0);
        dLon = lon == UnsetCoordinate ? 0 : lon;
    }
    if (dLat != 0)
    {
        std::int64_t n = north;
        std::int64_t s = south;
        // The amount is compared with the room left to the pole. Negative amounts shrink: north
        // 10, south 0 and -8 units give 2 and 8, which have passed each other and both become 5.
        n = dLat < Lat90 - n ? n + dLat : Lat90;
        s = dLat < s + Lat90 ? s - dLat : -Lat90;
        // Shrinking past each other meets in the middle.
        if (n < s)
            n = s = (n + s) / 2;
        r.north = static_cast<std::int32_t>(n);
        r.south = static_cast<std::int32_t>(s);
    }
    if (dLon != 0)
    {
        // The new width is the old one plus twice the amount, so both extremes are settled before
        // any limit moves. Growing a width of 350 degrees by 5 on each side already fills the
        // turn.
        const std::int64_t width = GetWidth();
        if (2 * dLon + width >= FullTurn)
        {
            r.east = Lon180;
            r.west = -Lon180;
        }
        else if (2 * dLon + width <= 0)
        {
            // Shrinking past each other meets at the centre longitude.
            r.east = r.west = GetCentre().lon;
        }
        else
        {
            // 64 bits because the sum can reach twice 180 degrees, beyond a signed 32-bit value.
            // After the width tests one turn of correction is enough.
            std::int64_t e = std::int64_t{east} + dLon;
            if (e > Lon180)
                e -= FullTurn;
            else if (e < -Lon180)
                e += FullTurn;
            std::int64_t w = std::int64_t{west} - dLon;
            if (w < -Lon180)
                w += FullTurn;
            else if (w > Lon180)
                w -= FullTurn;
            r.east = static_cast<std::int32_t>(e);
            r.west = static_cast<std::int32_t>(w);
        }
    }
    return r;
}

int SCylRect::Intersect(SCylRect& first, SCylRect& second, const SCylRect& other) const noexcept
{
    // The latitude overlap is shared by every piece. The outputs are written only for the pieces
    // counted in the return value, so on 0 both keep their old contents.
    const std::int32_t n = std::min(north, other.north);
    const std::int32_t s = std::max(south, other.south);
    if (IsEmpty() || other.IsEmpty() || n < s)
        return 0;
    // The longitudes of the other rectangle are taken whole, so this single piece may itself cross
    // 180 degrees.
    if (SpansAllLongitudes())
    {
        first = Limits(n, s, other.east, other.west);
        return 1;
    }
    if (other.SpansAllLongitudes())
    {
        first = Limits(n, s, east, west);
        return 1;
    }
    const bool thisCrosses = Crosses();
    const bool otherCrosses = other.Crosses();
    if (!thisCrosses && !otherCrosses)
    {
        const std::int32_t e = std::min(east, other.east);
        const std::int32_t w = std::max(west, other.west);
        if (e < w)
            return 0;
        first = Limits(n, s, e, w);
        return 1;
    }
    if (thisCrosses && otherCrosses)
    {
        // Two crossing rectangles both contain 180 degrees, so this piece always exists and
        // crosses too. The limits are read again after it is written, so first must not be the
        // same object as either operand.
        first = Limits(n, s, std::min(east, other.east), std::max(west, other.west));
        const std::int32_t e = std::max(east, other.east);
        const std::int32_t w = std::min(west, other.west);
        // A second piece appears when one rectangle's east reaches the other's west: 10 to -170
        // and 170 to 20 share 170 to -170 and also 10 to 20.
        if (e < w)
            return 1;
        second = Limits(n, s, e, w);
        return 2;
    }
    const SCylRect& c = thisCrosses ? *this : other;
    const SCylRect& p = thisCrosses ? other : *this;
    int count = 0;
    // Fills first before second, so a lone piece lands in first whichever side of 180 degrees it
    // lies on.
    const auto write = [&](std::int32_t e, std::int32_t w)
    {
        if (e < w)
            return;
        (count == 0 ? first : second) = Limits(n, s, e, w);
        ++count;
    };
    // The crossing rectangle is cut into its parts west and east of 180 degrees, and the plain one
    // is matched with each. For 170 to -170 against -175 to 175 the pieces are 170 to 175, then
    // -175 to -170.
    write(std::min(p.east, Lon180), std::max(p.west, c.west));
    write(std::min(p.east, c.east), std::max(p.west, -Lon180));
    return count;
}

QString SCylRect::ToString() const
{
    if (IsEmpty())
        return QStringLiteral("Empty");
    // The letter carries the sign, so the number is printed as a magnitude: -335000000 gives
    // 33.5000000S. Zero prints as N or E.
    return QString::asprintf("%10.7f%c..%10.7f%c  %11.7f%c..%11.7f%c", std::abs(north / 1e7),
                             north >= 0 ? 'N' : 'S', std::abs(south / 1e7), south >= 0 ? 'N' : 'S',
                             std::abs(east / 1e7), east >= 0 ? 'E' : 'W', std::abs(west / 1e7),
                             west >= 0 ? 'E' : 'W');
}

void SCylRect::Serialize(arch::CArchive& ar)
{
    if (ar.IsLoading())
        ar >> *this;
    else
        ar << *this;
}

void SCylRect::SerializeDegrees(arch::CArchive& ar)
{
    if (ar.IsStoring())
    {
        if (IsEmpty())
            ar << EmptyDegrees << EmptyDegrees << EmptyDegrees << EmptyDegrees;
        else
            ar << GetNorth(0) << GetSouth(0) << GetEast(0) << GetWest(0);
        return;
    }
    // Read into locals first, so an archive that throws midway leaves the rectangle untouched.
    double n = 0, s = 0, e = 0, w = 0;
    ar >> n >> s >> e >> w;
    // The exact comparison works because 1024 has an exact double form; west alone decides.
    if (w == EmptyDegrees)
        *this = SCylRect();
    else
        SetFromDegrees(n, s, e, w, 0);
}

void SCylRect::Serialize(pmx::CProfileString& record, bool store)
{
    if (store)
    {
        if (IsEmpty())
            record << EmptyDegrees << EmptyDegrees << EmptyDegrees << EmptyDegrees;
        else
            record << GetNorth(0) << GetWest(0) << GetSouth(0) << GetEast(0);
        return;
    }
    double n = 0, w = 0, s = 0, e = 0;
    // This order differs from the archive form, with west second instead of fourth, and must match
    // the writing branch above.
    record >> n >> w >> s >> e;
    if (w == EmptyDegrees)
        *this = SCylRect();
    else
        SetFromDegrees(n, s, e, w, 0);
}

arch::CArchive& operator<<(arch::CArchive& ar, const SCylRect& rect)
{
    // Raw units are written without conversion, so a round trip is exact and an empty rectangle
    // keeps whatever north and south it held.
    return ar << rect.north << rect.south << rect.east << rect.west;
}

arch::CArchive& operator>>(arch::CArchive& ar, SCylRect& rect)
{
    SCylRect read;
    ar >> read.north >> read.south >> read.east >> read.west;
    rect = read;
    return ar;
}
} // namespace geo
