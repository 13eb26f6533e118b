#pragma once
// The great circle: the shortest line between two points on the ellipsoid (the geodesic), by Vincenty's
// inverse and direct methods. Length and both bearings come from one inverse solution and are cached
// together; short lines find their midpoint by a small geometric search instead of the two methods.

#include "geo/GeoLine.h"
#include "geo/Vector3.h"

namespace geo
{
class CGeoLine_GreatCircle_Impl : public CGeoLine
{
public:
    struct SLengthAndBearings
    {
        pvc::CDistance length;
        // Direction of travel at a, and on arrival at b.
        pvc::CBrg initial;
        pvc::CBrg final;
    };

    pvc::CGeoPoint InitandCalculateEnd(const pvc::CGeoPoint& start, const pvc::CBrg& bearing,
                                       const pvc::CDistance& distance) const override;
    pvc::CGeoPoint GetMidPoint(const pvc::CGeoPoint& a, const pvc::CGeoPoint& b) const override;
    pvc::CDistance CalculateDistance(const pvc::CGeoPoint& a, const pvc::CGeoPoint& b) const override;
    pvc::CBrg CalculateBearing(const pvc::CGeoPoint& a, const pvc::CGeoPoint& b) const override;
    SCylRect GetBoundingCylRect() const override;
    int NeedsInterpolation() const override { return 1; }

    // Vincenty's inverse method. Points on opposite meridians go over the nearer pole. Near-antipodal
    // pairs, where the iteration may not settle in its 100 rounds, keep the last finite values.
    static SLengthAndBearings CalculateLengthAndBearings(const pvc::CGeoPoint& a,
                                                         const pvc::CGeoPoint& b) noexcept;
    pvc::CGeoPoint FindMidPoint(const pvc::CGeoPoint& a, const pvc::CGeoPoint& b) const;
    // Length of the step t q(g) from m to the unit sphere, q(g) = (1 - g^2) m + g n, its z scaled by b/a:
    // the search minimises it to find the point of the ellipsoid's geodesic nearest the chord's middle.
    static double DistanceTo(const CVector3& m, const CVector3& n, double g) noexcept;

protected:
    CGeoLine_GreatCircle_Impl() = default;

    mutable bool m_midPointKnown = false;
    mutable bool m_lengthKnown = false;
    mutable bool m_initialBearingKnown = false;
    mutable bool m_finalBearingKnown = false;
    mutable pvc::CGeoPoint m_midPoint;
    mutable pvc::CDistance m_length;
    mutable pvc::CBrg m_initialBearing;
    mutable pvc::CBrg m_finalBearing;
    mutable SCylRect m_bounds;

private:
    int OwnPair(const pvc::CGeoPoint& a, const pvc::CGeoPoint& b) const;
    void FillFromOwnPoints() const;
};

class CGeoLine_GreatCircle final : public CGeoLine_GreatCircle_Impl
{
public:
    CGeoLine_GreatCircle() = default;
    CGeoLine_GreatCircle(const CGeoLine_GreatCircle&) = default;
    CGeoLine_GreatCircle(const pvc::CGeoPoint& start, const pvc::CGeoPoint& end);
    // The end is computed; the bearing and distance are kept as given.
    CGeoLine_GreatCircle(const pvc::CGeoPoint& start, const pvc::CBrg& bearing,
                         const pvc::CDistance& distance);

    std::unique_ptr<CGeoLine> Create(const pvc::CGeoPoint& start, const pvc::CGeoPoint& end) const override;
    std::unique_ptr<CGeoLine> Clone() const override;
    pvc::CGeoPoint GetStart() const override { return m_start; }
    pvc::CGeoPoint GetEnd() const override { return m_end; }
    bool IsValid() const override { return m_start.IsValid() && m_end.IsValid(); }

private:
    pvc::CGeoPoint m_start;
    pvc::CGeoPoint m_end;
};
} // namespace geo
