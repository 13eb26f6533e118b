/*
 * Stores an angle in degrees whatever unit it came in, and converts it again on reading. For
 * example, 5400 seconds are kept as 1.5 and read as 90 minutes. An unknown unit gives InvalidValue
 * in both directions.
 */
#include "pvc/Angle.h"

namespace pvc
{
namespace
{
// Indexed by the unit's number, so the order must follow the Units enum.
constexpr const char16_t* Abbreviations[CAngle::UnitCount] = {u"\u00B0", u"'", u"\"", u"rad", u"\u00B5"};
} // namespace

CAngle::CAngle(double value, int unit) noexcept
{
    // Multiplied or divided by the constants as written, so that conversions match to the last bit.
    switch (unit)
    {
    case Degrees:
        m_degrees = value;
        break;
    case Minutes:
        m_degrees = value / 60;
        break;
    case Seconds:
        m_degrees = value / 3600;
        break;
    case Radians:
        m_degrees = value / 0.017453292519943295;
        break;
    case Mils:
        m_degrees = value / 17.77777777777778;
        break;
    default:
        // Stays invalid in later conversions, since NaN times a factor is NaN.
        m_degrees = InvalidValue;
        break;
    }
}

double CAngle::GetValue(int unit) const noexcept
{
    switch (unit)
    {
    case Degrees:
        return m_degrees;
    case Minutes:
        return m_degrees * 60;
    case Seconds:
        return m_degrees * 3600;
    case Radians:
        return m_degrees * 0.017453292519943295;
    case Mils:
        return m_degrees * 17.77777777777778;
    default:
        return InvalidValue;
    }
}

QString CAngle::GetUnitAbbreviation(int unit)
{
    return unit >= 0 && unit < UnitCount ? QString::fromUtf16(Abbreviations[unit]) : QString();
}
} // namespace pvc
