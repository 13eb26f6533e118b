#include "pvc/Speed.h"

namespace pvc
{
namespace
{
// Metres per second per unit; the foot is the one of distances (12 × 0.0254 as a double).
constexpr double SpeedFactors[CSpeed::UnitCount] = {
    0.2777777777777778, 0.5144444444444445, 0.44704, 1, 0.30479999999999996, 0.01};
constexpr const char16_t* SpeedAbbreviations[CSpeed::UnitCount] = {u"km/h", u"kn",  u"mph",
                                                                   u"m/s",  u"fps", u"cm/s"};

bool IsSpeedUnit(int unit)
{
    return unit >= 0 && unit < CSpeed::UnitCount;
}
} // namespace

CSpeed::CSpeed(double value, int unit) noexcept
    : m_metresPerSecond(IsSpeedUnit(unit) ? value * SpeedFactors[unit] : InvalidValue)
{
}

double CSpeed::GetValue(int unit) const noexcept
{
    return IsSpeedUnit(unit) ? m_metresPerSecond / SpeedFactors[unit] : InvalidValue;
}

QString CSpeed::GetUnitAbbreviation(int unit)
{
    return IsSpeedUnit(unit) ? QString::fromUtf16(SpeedAbbreviations[unit]) : QString();
}
} // namespace pvc
