#pragma once
// How tidal-stream speeds look everywhere in the program: a rate with a fixed count of decimals (13.0 kn,
// 0.63 m/s) and two significant digits.

#include "pvcui/SpeedFormatter.h"

namespace hv
{
// Speed units that show the same numbers to a user: the same unit, or any two of km/h and knots.
bool IsCompatibleSpeedUnit(int a, int b) noexcept;

class CSpeedFmtUnsigned : public pvcui::CSpeedFormatter
{
public:
    explicit CSpeedFmtUnsigned(int unit);

    void DescribeParts(CA& parts) const override;
    // "13.0 kn"; a minus sign only for a negative speed that does not show as 0.
    QString& Format(QString& out, const pvc::CSpeed& speed) const override;
    // The unit is this formatter's, or both are km/h or knots.
    virtual bool IsCompatibleUnit(int unit) const;

protected:
    // The number of the speed form, without the unit.
    QString SpeedNumber(const pvc::CSpeed& speed) const;
};

class CSpeedFmtUnsigned_NoUnits : public CSpeedFmtUnsigned
{
public:
    explicit CSpeedFmtUnsigned_NoUnits(int unit) : CSpeedFmtUnsigned(unit) {}

    // "13.0": the speed form without the unit.
    QString& Format(QString& out, const pvc::CSpeed& speed) const override;
};
} // namespace hv
