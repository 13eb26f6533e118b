#include "pvc/Speed.h"

namespace pvc
{
namespace
{
// Metres per second per unit; the foot is the one of distances (12 × 0.0254 as a double).
constexpr double Factors[CSpeed::UnitCount] = {
    0.2777777777777778, 0.5144444444444445, 0.44704, 1, 0.30479999999999996, 0.01};
constexpr const char16_t* Abbreviations[CSpeed::UnitCount] = {u"km/h", u"kn",  u"mph",
                                                              u"m/s",  u"fps", u"cm/s"};

bool IsUnit(int unit)
{
    return unit >= 0 && unit < CSpeed::UnitCount;
}
} // namespace

CSpeed::CSpeed(double value, int unit) noexcept
    : m_metresPerSecond(IsUnit(unit) ? value * Factors[unit] : InvalidValue)
{
}

double CSpeed::GetValue(int unit) const noexcept
{
    return IsUnit(unit) ? m_metresPerSecond / Factors[unit] : InvalidValue;
}

QString CSpeed::GetUnitAbbreviation(int unit)
{
    return IsUnit(unit) ? QString::fromUtf16(Abbreviations[unit]) : QString();
}
} // namespace pvc
