#pragma once
// How tidal-stream velocities and bearings look everywhere in the program: the rate first with fixed
// decimals, then the direction in whole degrees, which a stream too slow to have one leaves out
// ("1.3 kn, 153°", "0.0 kn"); and bearings as bare degrees ("046").

#include "pvcui/BrgFormatterAbs.h"
#include "pvcui/VelocityFormatter.h"

namespace hv
{
class CVelocityFmt : public pvcui::CVelocityFmtTenthsOfDeg
{
public:
    // Whole degrees, two significant digits of rate with resolution class 1, variant 0.
    explicit CVelocityFmt(int unit);

    void DescribeParts(CA& parts) const override;
    // "1.3 kn, 153°"; below 0.05 knots the rate alone. The reference is not shown.
    QString& Format(QString& out, const pvc::CVelocity& velocity, int reference) const override;
    // The unit is this formatter's, or both are km/h or knots.
    virtual bool IsCompatibleUnit(int unit) const;
};

class CBrgFmtAbsDegs_NoUnits : public pvcui::CBrgFmtAbsDegs
{
public:
    CBrgFmtAbsDegs_NoUnits(int reference, int degrees) : CBrgFmtAbsDegs(reference, degrees) {}

    // The rounded degrees padded to 3 digits, with no degree sign, minutes or reference letter.
    QString& Format(QString& out, const pvc::CBrg& bearing, int reference) const override;
};
} // namespace hv
