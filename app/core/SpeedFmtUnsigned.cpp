/*
 * Writes a speed as a rounded number, a space and the unit's abbreviation. SpeedNumber makes the
 * number for both Format methods, and the second class leaves the unit out. The constructor fixes
 * the unit and the rounding, which all later calls use.
 */
#include "core/SpeedFmtUnsigned.h"

#include "pmx/NumberText.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace hv
{
bool IsCompatibleSpeedUnit(int a, int b) noexcept
{
    const auto kmhOrKnots = [](int unit)
    { return unit == pvc::CSpeed::KilometresPerHour || unit == pvc::CSpeed::Knots; };
    return a == b || (kmhOrKnots(a) && kmhOrKnots(b));
}

// Resolution class 1: 1 decimal in knots and km/h, 2 in m/s; digits class 0: 2 significant digits.
CSpeedFmtUnsigned::CSpeedFmtUnsigned(int unit) : CSpeedFormatter(1, 0, unit) {}

void CSpeedFmtUnsigned::DescribeParts(CA& parts) const
{
    parts.AddField(MagnitudePart, false, false);
    parts.AddText(LiteralPart, u" "_s);
    parts.AddField(UnitPart, false, false);
}

QString CSpeedFmtUnsigned::SpeedNumber(const pvc::CSpeed& speed) const
{
    const int unit = GetUnit();
    const double value = speed.GetValue(pvc::CSpeed::MetresPerSecond);
    // The magnitude is rounded first and the sign decided from the result: -0.04 kn rounds to 0
    // and loses its minus, while the same speed in m/s rounds to 0.02 and keeps it. A result that
    // is not finite gets no added sign.
    const double r = Round(pvc::CSpeed(std::fabs(value), pvc::CSpeed::MetresPerSecond), unit);
    const QString number = pmx::FormatNumber(r, GetDecimals(unit), LOCALE_USER_DEFAULT);
    return value < 0 && r != 0 && std::isfinite(r) ? u'-' + number : number;
}

QString& CSpeedFmtUnsigned::Format(QString& out, const pvc::CSpeed& speed) const
{
    out = SpeedNumber(speed);
    out += u' ';
    out += pvc::CSpeed::GetUnitAbbreviation(GetUnit());
    return out;
}

bool CSpeedFmtUnsigned::IsCompatibleUnit(int unit) const
{
    return IsCompatibleSpeedUnit(unit, GetUnit());
}

QString& CSpeedFmtUnsigned_NoUnits::Format(QString& out, const pvc::CSpeed& speed) const
{
    out = SpeedNumber(speed);
    return out;
}
} // namespace hv
