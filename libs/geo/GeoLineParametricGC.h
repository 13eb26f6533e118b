#pragma once
// The great circle on the auxiliary sphere of parametric latitudes: a position maps to the unit sphere
// through its parametric latitude and longitude, and the line is the shorter arc there. Lengths are the
// sphere's angles counted as one nautical mile per minute of arc, so they are not ground distances; the
// parametric areas build their edges, arc radii and offsets from these lines, and the tangent-plane
// projection uses the Cartesian conversions.

#include "geo/GeoLine.h"
#include "geo/Vector3.h"

#include <utility>

namespace geo
{
class CGeoLine_ParametricGC_Impl : public CGeoLine
{
public:
    pvc::CGeoPoint InitandCalculateEnd(const pvc::CGeoPoint& start, const pvc::CBrg& bearing,
                                       const pvc::CDistance& distance) const override;
    pvc::CGeoPoint GetMidPoint(const pvc::CGeoPoint& a, const pvc::CGeoPoint& b) const override;
    pvc::CDistance CalculateDistance(const pvc::CGeoPoint& a, const pvc::CGeoPoint& b) const override;
    pvc::CBrg CalculateBearing(const pvc::CGeoPoint& a, const pvc::CGeoPoint& b) const override;
    SCylRect GetBoundingCylRect() const override;
    int NeedsInterpolation() const override { return 1; }

    // The direction at the start towards the end, and at the end away from the start (not unit length).
    CVector3 GetTangentAtStart() const;
    CVector3 GetTangentAtEnd() const;

    // Initial bearing at a towards b and the direction of travel on arrival at b, in degrees [0, 360),
    // by Napier's analogies; poles and shared meridians are settled first.
    static std::pair<double, double> SolveBearings(const pvc::CGeoPoint& a, const pvc::CGeoPoint& b) noexcept;
    // The arc between two unit vectors in radians, by the chord forms near 0 and half a turn.
    static double ArcBetween(const CVector3& a, const CVector3& b) noexcept;

    static CVector3 ToCartesian(const pvc::CGeoPoint& point, int kind) noexcept
    {
        return VectorFromGeoPoint(point, kind);
    }
    // Unset for a zero or non-finite vector.
    static pvc::CGeoPoint FromCartesian(const CVector3& v) noexcept;
    static SCylPoint CylPointFromCartesian(const CVector3& v) noexcept
    {
        return CylPointFromVector(v, pvc::CGeoPoint::Parametric);
    }
    static CVector3 CartesianFromCylPoint(const SCylPoint& point) noexcept
    {
        return VectorFromCylPoint(point, pvc::CGeoPoint::Parametric);
    }

protected:
    CGeoLine_ParametricGC_Impl() = default;
    CGeoLine_ParametricGC_Impl(const CGeoLine_ParametricGC_Impl&) = default;

    mutable bool m_midPointKnown = false;
    mutable bool m_distanceKnown = false;
    mutable bool m_initialBearingKnown = false;
    mutable bool m_finalBearingKnown = false;
    mutable pvc::CGeoPoint m_midPoint;
    mutable pvc::CDistance m_distance;
    mutable pvc::CBrg m_initialBearing;
    mutable pvc::CBrg m_finalBearing;
    mutable SCylRect m_rect;

private:
    void FillBearings() const;
};

class CGeoLine_ParametricGC final : public CGeoLine_ParametricGC_Impl
{
public:
    CGeoLine_ParametricGC(const pvc::CGeoPoint& start, const pvc::CGeoPoint& end);
    // The end is computed; the bearing and distance are kept as given.
    CGeoLine_ParametricGC(const pvc::CGeoPoint& start, const pvc::CBrg& bearing, const pvc::CDistance& distance);
    CGeoLine_ParametricGC(const CGeoLine_ParametricGC&) = default;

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
