#pragma once
// An integer latitude/longitude rectangle in 1e-7 degree, all four limits inclusive. A rectangle whose
// east is below its west runs from west eastwards across 180 degrees to east. Empty means east and west
// are both unset (north and south may keep values). West <= -180 and east >= 180 degrees is the whole
// longitude range. The tests run for every edge, face, cell and station on each redraw, so they stay in
// integers (64 bits only where sums pass 32) and allocate nothing.

#include "geo/CylPoint.h"

#include <cstdint>
#include <utility>

namespace pmx
{
class CProfileString;
}

namespace geo
{
// The shorter cover of two longitude intervals [w1, e1] and [w2, e2] (each crossing 180 degrees when
// its east is below its west): west first, east second. A tie of the two ways round goes west from w2.
std::pair<std::int32_t, std::int32_t> LongitudeCover(std::int32_t w1, std::int32_t e1, std::int32_t w2,
                                                     std::int32_t e2) noexcept;

struct SCylRect
{
    std::int32_t north = UnsetCoordinate;
    std::int32_t south = UnsetCoordinate;
    std::int32_t east = UnsetCoordinate;
    std::int32_t west = UnsetCoordinate;

    // Empty.
    SCylRect() noexcept = default;
    // The rectangle of two positions, the shorter way round in longitude (exactly half a turn keeps
    // a as east and b as west).
    SCylRect(const SCylPoint& a, const SCylPoint& b) noexcept;
    // Around a centre: grown by the radius with 1 % margin in latitude; the whole longitude range when
    // it reaches a pole or half a turn; the whole world above 10000 km.
    SCylRect(const SCylPoint& centre, const pvc::CDistance& radius) noexcept;
    // The degenerate rectangle of a valid point; empty for an invalid one.
    explicit SCylRect(const pvc::CGeoPoint& point) noexcept;
    // An invalid point is ignored; two valid ones give the shorter longitude cover.
    SCylRect(const pvc::CGeoPoint& a, const pvc::CGeoPoint& b) noexcept;
    SCylRect(const pvc::CGeoPoint& centre, const pvc::CDistance& radius) noexcept;

    // scale 10000000 stores the values as given; any other scale divides them by it (degrees), then
    // clamps the latitudes, wraps the longitudes once and rounds. A value that gives no coordinate (the
    // scale 0, beyond +-1e9 degrees) leaves the rectangle empty.
    void Set(std::int32_t n, std::int32_t s, std::int32_t e, std::int32_t w, unsigned scale) noexcept;
    // In the unit, then as Set; a value that is not finite or an unknown unit leaves it empty.
    void SetFromDegrees(double n, double s, double e, double w, AngleUnit unit) noexcept;
    static const SCylRect& World() noexcept;

    bool IsEmpty() const noexcept { return east == UnsetCoordinate && west == UnsetCoordinate; }
    bool Crosses() const noexcept { return east < west; }
    bool SpansAllLongitudes() const noexcept { return west <= -Lon180 && east >= Lon180; }

    // The field / 1e7 in the unit (no unset check).
    double GetNorth(AngleUnit unit) const noexcept;
    double GetSouth(AngleUnit unit) const noexcept;
    double GetEast(AngleUnit unit) const noexcept;
    double GetWest(AngleUnit unit) const noexcept;
    // Counting the limits: a degenerate rectangle is 1 by 1; 0 when empty.
    std::uint32_t GetWidth() const noexcept;
    std::uint32_t GetHeight() const noexcept;
    double GetWidth(AngleUnit unit) const noexcept;
    double GetHeight(AngleUnit unit) const noexcept;
    // The unset pair for an empty rectangle.
    SCylPoint GetCentre() const noexcept;
    pvc::CGeoPoint GetCentreGeoPoint() const noexcept;
    // Half the diagonal with 2 % margin, measured at the latitude nearest the equator; 0 when empty.
    pvc::CDistance GetRadius() const noexcept;

    bool Contains(const SCylPoint& p) const noexcept
    {
        if (IsEmpty() || p.lat < south || p.lat > north)
            return false;
        if (east < west)
            return p.lon <= east || p.lon >= west;
        return west <= p.lon && p.lon <= east;
    }
    bool Contains(const pvc::CGeoPoint& point) const noexcept;
    // No emptiness test: callers hold non-empty rectangles.
    bool Contains(const SCylRect& other) const noexcept
    {
        if (north < other.north || south > other.south)
            return false;
        // The whole range holds every longitude, even a range that crosses 180 degrees.
        if (west <= -Lon180 && east >= Lon180)
            return true;
        const bool thisCrosses = east < west;
        const bool otherCrosses = other.east < other.west;
        if (thisCrosses == otherCrosses)
            return west <= other.west && other.east <= east;
        if (otherCrosses)
            return false;
        return other.west >= west || other.east <= east;
    }
    bool Intersects(const SCylRect& other) const noexcept
    {
        if (IsEmpty() || other.IsEmpty() || north < other.south || south > other.north)
            return false;
        const bool thisCrosses = east < west;
        const bool otherCrosses = other.east < other.west;
        if (thisCrosses && otherCrosses)
            return true;
        if (thisCrosses)
            return east >= other.west || west <= other.east;
        if (otherCrosses)
            return other.east >= west || other.west <= east;
        return !(east < other.west || west > other.east);
    }

    SCylRect Union(const SCylRect& other) const noexcept;
    SCylRect Union(const pvc::CGeoPoint& point) const noexcept;
    SCylRect Include(const SCylPoint& p) const noexcept;
    // Grows each side by the amounts (1e-7 degree at scale 10000000, else degrees times the scale);
    // the latitudes stop at the poles and a width reaching a turn becomes the whole longitude range.
    SCylRect Inflate(std::int32_t dLat, std::int32_t dLon, unsigned scale) const noexcept;
    // The overlap in 0, 1 or 2 pieces (two when one of them crosses 180 degrees and the other reaches
    // both sides), written to first, then second; returns how many.
    int Intersect(SCylRect& first, SCylRect& second, const SCylRect& other) const noexcept;

    // "Empty", or "%10.7f%c..%10.7f%c  %11.7f%c..%11.7f%c" with north, south, east, west.
    QString ToString() const;

    // Four little-endian int32: north, south, east, west (16 bytes). Loads or stores by the archive's
    // direction; a short archive throws and leaves the rectangle as it was.
    void Serialize(arch::CArchive& ar);
    // Four little-endian doubles in degrees (32 bytes); empty is four times 1024.0, and a fourth value
    // of 1024.0 reads as empty.
    void SerializeDegrees(arch::CArchive& ar);
    // Settings record: north, west, south, east in degrees; empty is four 1024 tokens and a west token
    // of 1024 reads as empty. Unreadable tokens read as 0.
    void Serialize(pmx::CProfileString& record, bool store);

    friend bool operator==(const SCylRect&, const SCylRect&) = default;
};

arch::CArchive& operator<<(arch::CArchive& ar, const SCylRect& rect);
// A short archive throws and leaves the rectangle as it was.
arch::CArchive& operator>>(arch::CArchive& ar, SCylRect& rect);
} // namespace geo
