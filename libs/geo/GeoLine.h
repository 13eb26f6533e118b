#pragma once
// A line between two geographic points, of one of several kinds (rhumb, great circle, straight in
// latitude and longitude ...). Everything that draws, measures or bounds a line goes through this
// interface. Each kind has an implementation class holding its mathematics and caches, which takes the
// points it works on as arguments (so drawing can ask for midpoints of pieces of the line), and a concrete
// class holding the two end points.
//
// A line never changes after construction; its caches fill on first request, without locks, so one line
// is used by one thread at a time.

#include "geo/CylRect.h"
#include "pvc/Brg.h"
#include "pvc/Distance.h"
#include "pvc/GeoPoint.h"

#include <memory>

namespace geo
{
class CGeoLine
{
public:
    virtual ~CGeoLine() = default;

    // A new line of the same kind between the two points; this line's own state is not used.
    virtual std::unique_ptr<CGeoLine> Create(const pvc::CGeoPoint& start,
                                             const pvc::CGeoPoint& end) const = 0;
    // A copy, caches included.
    virtual std::unique_ptr<CGeoLine> Clone() const = 0;
    virtual pvc::CGeoPoint GetStart() const = 0;
    virtual pvc::CGeoPoint GetEnd() const = 0;
    // The point reached from start along a line of this kind with that initial bearing after that
    // distance; does not change the line.
    virtual pvc::CGeoPoint InitandCalculateEnd(const pvc::CGeoPoint& start, const pvc::CBrg& bearing,
                                               const pvc::CDistance& distance) const = 0;
    // The middle of a line of this kind from a to b; the line's own end points use a cache.
    virtual pvc::CGeoPoint GetMidPoint(const pvc::CGeoPoint& a, const pvc::CGeoPoint& b) const = 0;
    virtual pvc::CDistance CalculateDistance(const pvc::CGeoPoint& a, const pvc::CGeoPoint& b) const = 0;
    // The initial bearing at a toward b.
    virtual pvc::CBrg CalculateBearing(const pvc::CGeoPoint& a, const pvc::CGeoPoint& b) const = 0;
    // A rectangle containing the whole line.
    virtual SCylRect GetBoundingCylRect() const = 0;
    virtual bool IsValid() const = 0;
    // 0: straight in latitude and longitude, so its projected end points suffice; 1: drawing subdivides
    // it by repeated GetMidPoint (more asks for finer subdivision).
    virtual int NeedsInterpolation() const = 0;

    pvc::CDistance GetLength() const { return CalculateDistance(GetStart(), GetEnd()); }
    pvc::CBrg GetBearing() const { return CalculateBearing(GetStart(), GetEnd()); }
    pvc::CGeoPoint CalculateMidPoint() const { return GetMidPoint(GetStart(), GetEnd()); }
    // The direction of travel at the end, in degrees [0, 360): the bearing from the end back to the
    // start, turned half a turn.
    double CalculateFinalBearing() const;

protected:
    CGeoLine() = default;
    CGeoLine(const CGeoLine&) = default;
    CGeoLine& operator=(const CGeoLine&) = default;
};

namespace detail
{
// The bearing turned half a turn, in [0, 360).
pvc::CBrg Reversed(const pvc::CBrg& bearing) noexcept;
} // namespace detail
} // namespace geo
