#pragma once
// Rectangle growth without deciding crossings of 180 degrees where none can be in question: bounds and
// additions whose longitudes lie in range, each the plain way (west to east), which overlap or together
// span under half a turn, unite as the plain span of both. Anything else goes to the general union.
#include "geo/CylRect.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace vc
{
namespace detail
{
// Whether [lo, hi] and the bounds' longitudes unite plainly.
inline bool UnitePlainly(const geo::SCylRect& bounds, std::int32_t lo, std::int32_t hi) noexcept
{
    if (lo < -geo::Lon180 || hi > geo::Lon180 || bounds.west < -geo::Lon180 || bounds.east > geo::Lon180 ||
        bounds.west > bounds.east)
        return false;
    return (hi >= bounds.west && lo <= bounds.east) ||
           std::int64_t{std::max(hi, bounds.east)} - std::min(lo, bounds.west) < geo::Lon180;
}

inline geo::SCylRect Widened(const geo::SCylRect& bounds, std::int32_t south, std::int32_t north, std::int32_t lo,
                             std::int32_t hi) noexcept
{
    geo::SCylRect r = bounds;
    r.north = std::max(r.north, north);
    r.south = std::min(r.south, south);
    r.east = std::max(r.east, hi);
    r.west = std::min(r.west, lo);
    return r;
}
} // namespace detail

// geo::SCylRect(a, b), which for a segment under a quarter turn between longitudes in range is the plain
// span of its ends.
inline geo::SCylRect SegmentRect(const geo::SCylPoint& a, const geo::SCylPoint& b) noexcept
{
    const std::int32_t lo = std::min(a.lon, b.lon), hi = std::max(a.lon, b.lon);
    if (lo < -geo::Lon180 || hi > geo::Lon180 || std::int64_t{hi} - lo >= geo::Lon180 / 2)
        return geo::SCylRect(a, b);
    geo::SCylRect r;
    r.north = std::max(a.lat, b.lat);
    r.south = std::min(a.lat, b.lat);
    r.east = hi;
    r.west = lo;
    return r;
}

// bounds.Union(geo::SCylRect(a, b)).
inline geo::SCylRect WithSegment(const geo::SCylRect& bounds, const geo::SCylPoint& a, const geo::SCylPoint& b) noexcept
{
    const std::int32_t lo = std::min(a.lon, b.lon), hi = std::max(a.lon, b.lon);
    if (std::int64_t{hi} - lo >= geo::Lon180 / 2 || !detail::UnitePlainly(bounds, lo, hi))
        return bounds.Union(geo::SCylRect(a, b));
    return detail::Widened(bounds, std::min(a.lat, b.lat), std::max(a.lat, b.lat), lo, hi);
}

// The union of a closed chain's segment rectangles taken in order from an empty rectangle, when every
// longitude lies in range and every step, the closing one too, is under a quarter turn: each segment's
// rectangle is then the plain span of its ends and meets the union so far at their shared vertex, so
// the union is the span of all positions. Empty otherwise (across 180 degrees, long steps), when the
// segments decide. `at(k)` gives position k of n.
template <class At> geo::SCylRect PlainSpan(std::size_t n, const At& at)
{
    const auto inRange = [](std::int32_t lon) { return lon >= -geo::Lon180 && lon <= geo::Lon180; };
    const auto shortStep = [](std::int32_t a, std::int32_t b)
    {
        const std::int64_t d = std::int64_t{a} - b;
        return d < geo::Lon180 / 2 && -d < geo::Lon180 / 2;
    };
    if (n < 2)
        return {};
    geo::SCylPoint previous = at(n - 1);
    if (!inRange(previous.lon))
        return {};
    std::int32_t north = previous.lat, south = previous.lat, east = previous.lon, west = previous.lon;
    for (std::size_t k = 0; k < n; ++k)
    {
        const geo::SCylPoint p = at(k);
        if (!inRange(p.lon) || !shortStep(previous.lon, p.lon))
            return {};
        north = std::max(north, p.lat);
        south = std::min(south, p.lat);
        east = std::max(east, p.lon);
        west = std::min(west, p.lon);
        previous = p;
    }
    geo::SCylRect r;
    r.north = north;
    r.south = south;
    r.east = east;
    r.west = west;
    return r;
}

// bounds.Union(geo::SCylRect(from, at(0))), then with each segment at(k - 1), at(k) of the n positions in
// turn, when every step is provably plain: the bounds plain in range and holding from's longitude, every
// longitude in range and every step under a quarter turn. Each segment then starts at a longitude the
// bounds hold, so each union is the plain span. Empty otherwise, when the caller goes step by step.
inline bool HoldsPlainly(const geo::SCylRect& bounds, const geo::SCylPoint& from) noexcept
{
    return !bounds.IsEmpty() && bounds.west <= bounds.east && bounds.west >= -geo::Lon180 &&
           bounds.east <= geo::Lon180 && from.lon >= bounds.west && from.lon <= bounds.east;
}
template <class At>
std::optional<geo::SCylRect> WithPlainChain(const geo::SCylRect& bounds, const geo::SCylPoint& from, std::size_t n,
                                            const At& at)
{
    if (n == 0)
        return bounds;
    if (!HoldsPlainly(bounds, from))
        return std::nullopt;
    std::int32_t north = std::max(bounds.north, from.lat), south = std::min(bounds.south, from.lat);
    std::int32_t east = bounds.east, west = bounds.west, previous = from.lon;
    for (std::size_t k = 0; k < n; ++k)
    {
        const geo::SCylPoint p = at(k);
        const std::int64_t d = std::int64_t{p.lon} - previous;
        if (p.lon < -geo::Lon180 || p.lon > geo::Lon180 || d >= geo::Lon180 / 2 || -d >= geo::Lon180 / 2)
            return std::nullopt;
        north = std::max(north, p.lat);
        south = std::min(south, p.lat);
        east = std::max(east, p.lon);
        west = std::min(west, p.lon);
        previous = p.lon;
    }
    return detail::Widened(bounds, south, north, west, east);
}

// bounds.Include of each of n positions in turn, when every inclusion is provably plain: the bounds
// plain in range, every longitude in range and all of them with the bounds within half a turn. Empty
// otherwise, when the caller goes point by point.
template <class At> std::optional<geo::SCylRect> WithPlainPoints(const geo::SCylRect& bounds, std::size_t n, const At& at)
{
    if (n == 0)
        return bounds;
    if (bounds.IsEmpty() || bounds.west > bounds.east || bounds.west < -geo::Lon180 || bounds.east > geo::Lon180)
        return std::nullopt;
    std::int32_t north = bounds.north, south = bounds.south, east = bounds.east, west = bounds.west;
    for (std::size_t k = 0; k < n; ++k)
    {
        const geo::SCylPoint p = at(k);
        // By value: std::max's references made the compiler keep the bounds in memory and choose
        // between their addresses.
        north = p.lat > north ? p.lat : north;
        south = p.lat < south ? p.lat : south;
        east = p.lon > east ? p.lon : east;
        west = p.lon < west ? p.lon : west;
    }
    // A longitude out of range is the span's west or east by then: checked once, after the loop.
    if (west < -geo::Lon180 || east > geo::Lon180 || std::int64_t{east} - west >= geo::Lon180)
        return std::nullopt;
    return detail::Widened(bounds, south, north, west, east);
}

// bounds.Include(p).
inline geo::SCylRect WithPoint(const geo::SCylRect& bounds, const geo::SCylPoint& p) noexcept
{
    if (!detail::UnitePlainly(bounds, p.lon, p.lon))
        return bounds.Include(p);
    return detail::Widened(bounds, p.lat, p.lat, p.lon, p.lon);
}
} // namespace vc
