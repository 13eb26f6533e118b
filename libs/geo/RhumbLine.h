#pragma once
// The rhumb line: constant bearing on the ellipsoid, straight on a Mercator chart.

#include "geo/GeoLine.h"

namespace geo
{
// End points of rhumb lines from one start: the start's latitudes and meridian distance are derived once,
// not for every end (the points of a rhumb circle all start from its centre).
class CRhumbFan
{
public:
    explicit CRhumbFan(const pvc::CGeoPoint& start) noexcept;
    // Unset when the start is unset or the line would run more than half a turn east or west.
    pvc::CGeoPoint EndAt(const pvc::CBrg& bearing, double metres) const noexcept;
    // The same from the bearing's cosine and sine.
    pvc::CGeoPoint EndAt(double cosBearing, double sinBearing, double metres) const noexcept;

private:
    bool m_valid = false;
    double m_phi = 0;
    double m_psi = 0;
    double m_lambda = 0;
    double m_meridian = 0;
};

class CGeoLine_Rhumb_Impl : public CGeoLine
{
public:
    pvc::CGeoPoint InitandCalculateEnd(const pvc::CGeoPoint& start, const pvc::CBrg& bearing,
                                       const pvc::CDistance& distance) const override;
    // Halfway in isometric latitude and in longitude; the centre of the spanned rectangle for nearly
    // east-west and nearly north-south pieces.
    pvc::CGeoPoint GetMidPoint(const pvc::CGeoPoint& a, const pvc::CGeoPoint& b) const override;
    pvc::CDistance CalculateDistance(const pvc::CGeoPoint& a, const pvc::CGeoPoint& b) const override;
    pvc::CBrg CalculateBearing(const pvc::CGeoPoint& a, const pvc::CGeoPoint& b) const override;
    SCylRect GetBoundingCylRect() const override;
    bool IsValid() const override { return m_valid; }
    int NeedsInterpolation() const override { return 1; }

    static pvc::CDistance RhumbDistance(const pvc::CGeoPoint& a, const pvc::CGeoPoint& b) noexcept;
    static pvc::CBrg RhumbBearing(const pvc::CGeoPoint& a, const pvc::CGeoPoint& b) noexcept;

protected:
    CGeoLine_Rhumb_Impl() = default;

    bool m_valid = false;
    mutable bool m_midPointKnown = false;
    mutable bool m_distanceKnown = false;
    mutable bool m_bearingKnown = false;
    mutable pvc::CGeoPoint m_midPoint;
    mutable pvc::CDistance m_distance;
    mutable pvc::CBrg m_bearing;
    mutable SCylRect m_bounds;

private:
    // Which of the line's own end points a pair is: 1 forward, -1 backward, 0 neither.
    int OwnPair(const pvc::CGeoPoint& a, const pvc::CGeoPoint& b) const;
    void EnsureDistance() const;
    void EnsureBearing() const;
};

class CGeoLine_Rhumb final : public CGeoLine_Rhumb_Impl
{
public:
    CGeoLine_Rhumb() = default;
    CGeoLine_Rhumb(const CGeoLine_Rhumb&) = default;
    CGeoLine_Rhumb(const pvc::CGeoPoint& start, const pvc::CGeoPoint& end);
    // The end is computed; the bearing and distance are kept as given.
    CGeoLine_Rhumb(const pvc::CGeoPoint& start, const pvc::CBrg& bearing, const pvc::CDistance& distance);

    std::unique_ptr<CGeoLine> Create(const pvc::CGeoPoint& start, const pvc::CGeoPoint& end) const override;
    std::unique_ptr<CGeoLine> Clone() const override;
    pvc::CGeoPoint GetStart() const override { return m_start; }
    pvc::CGeoPoint GetEnd() const override { return m_end; }

private:
    pvc::CGeoPoint m_start;
    pvc::CGeoPoint m_end;
};

} // namespace geo
