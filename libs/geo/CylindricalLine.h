/*
 * Splits a line type into arithmetic and storage. The base class declares the calculations that
 * take their points as arguments, while the final class derived from it holds one start and one
 * end and answers for that pair. Create() and Clone() hand out further lines as owned base
 * pointers, so a caller can work with this kind of line without naming it.
 */
#pragma once
// A line straight in latitude and longitude (straight on a plate carree chart), degrees as minutes of
// arc. It keeps no caches.

#include "geo/GeoLine.h"

namespace geo
{
class CGeoLine_Cylindrical_Impl : public CGeoLine
{
public:
    pvc::CGeoPoint InitandCalculateEnd(const pvc::CGeoPoint& start, const pvc::CBrg& bearing,
                                       const pvc::CDistance& distance) const override;
    pvc::CGeoPoint GetMidPoint(const pvc::CGeoPoint& a, const pvc::CGeoPoint& b) const override;
    pvc::CDistance CalculateDistance(const pvc::CGeoPoint& a, const pvc::CGeoPoint& b) const override;
    pvc::CBrg CalculateBearing(const pvc::CGeoPoint& a, const pvc::CGeoPoint& b) const override;
    SCylRect GetBoundingCylRect() const override;
    // Straight pieces already follow such a line on its own chart, so the answer is a constant.
    int NeedsInterpolation() const override { return 0; }

protected:
    // Protected, so the calculations are reached through a derived class that supplies the end
    // points.
    CGeoLine_Cylindrical_Impl() = default;
};

class CGeoLine_Cylindrical final : public CGeoLine_Cylindrical_Impl
{
public:
    CGeoLine_Cylindrical() = default;
    CGeoLine_Cylindrical(const CGeoLine_Cylindrical&) = default;
    // Stores both points unchecked; an unset one shows up later through IsValid().
    CGeoLine_Cylindrical(const pvc::CGeoPoint& start, const pvc::CGeoPoint& end) : m_start(start), m_end(end)
    {
    }
    CGeoLine_Cylindrical(const pvc::CGeoPoint& start, const pvc::CBrg& bearing,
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
