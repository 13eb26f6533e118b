/*
 * Rounds a speed to the decimals that both a resolution and a limit of significant digits allow,
 * writes it with its unit, and reads such text back. Round combines GetDecimals and
 * GetSignificantDigits; CSpeedFmtSigned::Format passes it the magnitude and adds the sign
 * afterwards. Parse takes the unit from the text or falls back to the formatter's own, then
 * refuses values whose shown text would not read back as shown.
 */
#include "pvcui/SpeedFormatter.h"

#include "env/ContextScope.h"
#include "mfcx/NumberText.h"
#include "pmx/NumberText.h"
#include "pvcui/DistanceFormatter.h"
#include "pvcui/TextReader.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace pvcui
{
namespace
{
constexpr double MetresPerSecondPerKmh = 0.2777777777777778;

double ResolutionKmh(int resolutionClass) noexcept
{
    switch (resolutionClass)
    {
    case 0:
        return 0.03;
    case 1:
        return 0.3;
    case 3:
        return 0.003;
    default:
        return 3;
    }
}
} // namespace

CSpeedFormatter::CSpeedFormatter(int resolutionClass, int digitsClass, int unit)
    : m_resolutionClass(resolutionClass), m_digitsClass(digitsClass), m_unit(unit)
{
}

int CSpeedFormatter::GetDecimals(int unit) const noexcept
{
    // The resolution is converted to the unit asked for, and its size there gives the decimals:
    // 0.3 km/h is about 0.16 knots, hence 1, but about 0.083 metres per second, hence 2. A NaN
    // fails each comparison and gives 0.
    const double x =
        pvc::CSpeed(ResolutionKmh(m_resolutionClass) * MetresPerSecondPerKmh, pvc::CSpeed::MetresPerSecond)
            .GetValue(unit);
    if (x < 0.01)
        return 3;
    if (x < 0.1)
        return 2;
    if (x < 1)
        return 1;
    return 0;
}

int CSpeedFormatter::GetSignificantDigits() const noexcept
{
    switch (m_digitsClass)
    {
    case 0:
        return 2;
    case 1:
        return 3;
    case 2:
        return 4;
    default:
        return 5;
    }
}

double CSpeedFormatter::Round(const pvc::CSpeed& speed, int unit) const
{
    const double v = speed.GetValue(unit);
    // Integer digits use up significant digits first: with five allowed and one decimal, 1234.56
    // keeps its decimal and 12345.6 does not. The lower bound of 0 turns 123.45 with two digits
    // into 123 and not 120.
    const int e =
        std::max(0, std::min(GetSignificantDigits() - mfcx::CountIntegerDigits(v), GetDecimals(unit)));
    const double f = detail::PowerOfTen(e);
    // The rounded numerator stays a double: the same whole number as an int, and defined beyond the int
    // range and for a NaN.
    return std::floor(f * v + 0.5) / f;
}

QString& CSpeedFormatter::SignText(QString& out, bool /*positive*/, bool /*words*/) const
{
    out.clear();
    return out;
}

pvc::CSpeed CSpeedFormatter::Parse(const QString& text) const
{
    double value = 0;
    // Keeps this value when the text names no unit; "3 m/s" is metres per second even for a knots
    // formatter.
    int unit = m_unit;
    detail::ReadNumberAndUnit(text, QChar(), detail::UnitAbbreviations<pvc::CSpeed>(), m_unit,
                              env::TranslateText(u"Unable to read the speed", __FILE__, __LINE__),
                              env::TranslateText(u"a unit of speed", __FILE__, __LINE__), value, unit,
                              __FILE__, __LINE__);
    // A number that fits its own unit may still overflow in the unit the value is kept in.
    const pvc::CSpeed result(value, unit);
    if (!std::isfinite(result.GetValue(pvc::CSpeed::MetresPerSecond)))
        detail::ThrowUnreadable(
            QString::fromUtf16(env::TranslateText(u"Unable to read the speed", __FILE__, __LINE__)), text, 0,
            QString::fromUtf16(env::TranslateText(u"a number", __FILE__, __LINE__)), __FILE__, __LINE__);
    // Larger numbers in the formatter's unit show integer digits that a double does not carry through
    // the unit conversions, so their text would not read back as shown.
    if (!(std::fabs(result.GetValue(m_unit)) <= detail::kLargestReadable + 0.25))
        detail::ThrowUnreadable(
            QString::fromUtf16(env::TranslateText(u"Unable to read the speed", __FILE__, __LINE__)), text, 0,
            QString::fromUtf16(env::TranslateText(u"a speed of at most %1", __FILE__, __LINE__))
                .arg(pmx::FormatNumberTrimmed(detail::kLargestReadable, 0, LOCALE_USER_DEFAULT) + u' ' +
                     pvc::CSpeed::GetUnitAbbreviation(m_unit)),
            __FILE__, __LINE__);
    // The allowance of 0.25 above absorbs the rounding of the unit conversion at the limit itself,
    // while the next whole number is still refused.
    return result;
}

QString& CSpeedFmtSigned::SignText(QString& out, bool positive, bool /*words*/) const
{
    out = positive ? u"+"_s : u"-"_s;
    return out;
}

void CSpeedFmtSigned::DescribeParts(CA& parts) const
{
    parts.AddField(SignPart, false, false);
    parts.AddText(LiteralPart, u" "_s);
    parts.AddField(MagnitudePart, false, false);
    parts.AddText(LiteralPart, u" "_s);
    parts.AddField(UnitPart, false, false);
}

QString& CSpeedFmtSigned::Format(QString& out, const pvc::CSpeed& speed) const
{
    const int unit = GetUnit();
    const double value = speed.GetValue(pvc::CSpeed::MetresPerSecond);
    // Round moves halves towards positive infinity, so it gets the magnitude; otherwise -0.05
    // knots would become 0 while 0.05 becomes 0.1.
    const double r = Round(pvc::CSpeed(std::fabs(value), pvc::CSpeed::MetresPerSecond), unit);
    QString sign;
    // A speed that rounds to 0 counts as positive, so -0.04 knots shows as +0 kn. A NaN gets no
    // sign.
    if (!std::isnan(r))
        sign = detail::SignPrefix(SignText(sign, r == 0 || !(value < 0), false));
    // Trimming removes the decimals that Round gave up: 12346 is shown without a trailing .0.
    out = sign + pmx::FormatNumberTrimmed(r, GetDecimals(unit), LOCALE_USER_DEFAULT);
    out += u' ';
    out += pvc::CSpeed::GetUnitAbbreviation(unit);
    return out;
}
} // namespace pvcui
