/*
 * Normalises directions to one full circle: construction, addition, subtraction, reversal and
 * folding finish in Wrap, so the sine and cosine work on a value from that one range.
 */
#include "pvc/Brg.h"

#include "env/ContextScope.h"

#include <cmath>

namespace pvc
{
namespace
{
constexpr double RadiansPerDegree = 0.017453292519943295;
} // namespace

double CBrg::Wrap(double x) noexcept
{
    // std::fmod keeps the sign of x: -30 gives -30 and is then lifted to 330. NaN fails both
    // comparisons and passes through.
    double r = std::fmod(x, 360);
    if (r < 0)
    {
        r += 360;
        // A negative remainder smaller than the last bit of 360 would land on 360 itself.
        if (r >= 360)
            r -= 360;
    }
    return r;
}

CBrg::CBrg(double value, int unit) noexcept
{
    m_degrees = Wrap(CAngle(value, unit).GetValue(Degrees));
}

CBrg& CBrg::operator+=(const CBrg& other) noexcept
{
    m_degrees = Wrap(m_degrees + other.m_degrees);
    return *this;
}

CBrg& CBrg::operator-=(const CBrg& other) noexcept
{
    // A full turn is lent when the other bearing is larger: 10 - 350 becomes 370 - 350 = 20.
    double d = m_degrees;
    if (other.m_degrees > d)
        d += 360;
    m_degrees = Wrap(d - other.m_degrees);
    return *this;
}

CBrg CBrg::GetReversed() const noexcept
{
    // North gives 360 - 0 = 360, which Wrap takes back to 0.
    return CBrg(Wrap(360 - m_degrees), Degrees);
}

CBrg CBrg::GetDeviationFromNorth() const noexcept
{
    return CBrg(Wrap(m_degrees > 180 ? 360 - m_degrees : m_degrees), Degrees);
}

double CBrg::GetCos() const noexcept
{
    return std::cos(m_degrees * RadiansPerDegree);
}

double CBrg::GetSin() const noexcept
{
    return std::sin(m_degrees * RadiansPerDegree);
}

QString CBrg::GetReferenceLetter(int reference)
{
    switch (reference)
    {
    case True:
        return QString::fromUtf16(env::TranslateText(u"T", __FILE__, __LINE__));
    case Magnetic:
        return QString::fromUtf16(env::TranslateText(u"M", __FILE__, __LINE__));
    case Compass:
        return QString::fromUtf16(env::TranslateText(u"C", __FILE__, __LINE__));
    default:
        return QString();
    }
}
} // namespace pvc
