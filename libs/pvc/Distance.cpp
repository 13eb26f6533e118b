/*
 * Converts lengths between twelve units by way of metres: the constructor multiplies by a unit's
 * factor and GetValue divides by it, so no unit pair needs its own factor. Units arrive as plain
 * ints, and IsUnit screens them before either table is indexed. Both formatters share Format, and
 * the stream operator picks formatter and unit from the stream it writes to. The archive and the
 * settings record both carry the metre value, so stored data doesn't depend on a display unit.
 */
#include "pvc/Distance.h"

#include "archive/Archive.h"
#include "env/ContextScope.h"
#include "env/Numbers.h"
#include "pmx/ProfileString.h"

#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;

namespace pvc
{
namespace
{
// Metres per unit. The cable and the foot are the doubles of 1852 × 0.1 and 12 × 0.0254, one unit in the
// last place off the decimal values, as stored values were computed with them.
constexpr double Factors[CDistance::UnitCount] = {
    1000,   1852,   1609.344, 1828.8, 185.20000000000002, 1, 0.9144, 0.30479999999999996,
    0.0254, 1.8288, 0.001,    0.01};

// Indexed by the Units values like Factors, so enum and both tables must keep the same order.
constexpr const char16_t* DistanceAbbreviations[CDistance::UnitCount] = {
    u"km", u"nM", u"mile", u"dm", u"ca", u"m", u"yd", u"ft", u"\"", u"f", u"mm", u"cm"};

bool IsUnit(int unit)
{
    return unit >= 0 && unit < CDistance::UnitCount;
}

QString Format(const CDistance& distance, int unit, int decimals)
{
    // Tested before converting, because GetValue gives 0 for an unknown unit even when the
    // distance is NaN, and the text would then read "0".
    if (!distance.IsValid())
        return u"Invalid"_s;
    return env::FormatDouble(distance.GetValue(unit), decimals, env::DoubleStyle::Fixed) +
           CDistance::GetUnitAbbreviation(unit);
}
} // namespace

CDistance::CDistance(double value, int unit) noexcept
    : m_metres(IsUnit(unit) ? value * Factors[unit] : InvalidValue)
{
}

double CDistance::GetValue(int unit) const noexcept
{
    return IsUnit(unit) ? m_metres / Factors[unit] : 0;
}

// Names pass through env::TranslateText, while abbreviations come untranslated from their table.
// The switch works on an int and has a default, so a new unit without a case silently gets an
// empty name.
QString CDistance::GetUnitName(int unit)
{
    switch (unit)
    {
    case Kilometres:
        return QString::fromUtf16(env::TranslateText(u"Kilometres", __FILE__, __LINE__));
    case NauticalMiles:
        return QString::fromUtf16(env::TranslateText(u"Nautical miles", __FILE__, __LINE__));
    case StatuteMiles:
        return QString::fromUtf16(env::TranslateText(u"Statute miles", __FILE__, __LINE__));
    case DataMiles:
        return QString::fromUtf16(env::TranslateText(u"Data miles", __FILE__, __LINE__));
    case Cables:
        return QString::fromUtf16(env::TranslateText(u"Cables", __FILE__, __LINE__));
    case Metres:
        return QString::fromUtf16(env::TranslateText(u"Metres", __FILE__, __LINE__));
    case Yards:
        return QString::fromUtf16(env::TranslateText(u"Yards", __FILE__, __LINE__));
    case Feet:
        return QString::fromUtf16(env::TranslateText(u"Feet", __FILE__, __LINE__));
    case Inches:
        return QString::fromUtf16(env::TranslateText(u"Inches", __FILE__, __LINE__));
    case Fathoms:
        return QString::fromUtf16(env::TranslateText(u"Fathoms", __FILE__, __LINE__));
    case Millimetres:
        return QString::fromUtf16(env::TranslateText(u"Millimetres", __FILE__, __LINE__));
    case Centimetres:
        return QString::fromUtf16(env::TranslateText(u"Centimetres", __FILE__, __LINE__));
    default:
        return QString();
    }
}

QString CDistance::GetUnitAbbreviation(int unit)
{
    return IsUnit(unit) ? QString::fromUtf16(DistanceAbbreviations[unit]) : QString();
}

QString CDistance::CFmtPretty::operator()(const CDistance& distance, int unit) const
{
    return Format(distance, unit, 0);
}

QString CDistance::CFmtHighPrecision::operator()(const CDistance& distance, int unit) const
{
    return Format(distance, unit, 3);
}

std::wostream& operator<<(std::wostream& stream, const CDistance& distance)
{
    const auto formatter = CDistance::CIosFormatter::Get<CDistance::CFmtPretty>(stream);
    // A stream's long words start at 0, which is Kilometres, so 1234.5678 m prints as "1km" until
    // a unit is set.
    const int unit = static_cast<int>(stream.iword(CDistance::CIosFormatter::GetIndex()));
    // The finished text goes out as one string, so the stream's precision and number flags don't
    // affect the digits.
    return stream << (*formatter)(distance, unit).toStdWString();
}

std::wostream& SetDistanceFormatHighPrecision(std::wostream& stream)
{
    // Created on the first call and then shared by every stream that uses this manipulator.
    static const auto shared = std::make_shared<const CDistance::CFmtHighPrecision>();
    CDistance::CIosFormatter::Install(stream, shared);
    return stream;
}
void CDistance::Serialize(arch::CArchive& ar)
{
    if (ar.IsLoading())
        ar >> m_metres;
    else
        ar << m_metres;
}

pmx::CProfileString& operator>>(pmx::CProfileString& record, CDistance& distance)
{
    double metres = 0;
    record >> metres;
    // Whatever NaN was read is replaced by the one InvalidValue, so invalid distances from a
    // record all have the same bits.
    distance = std::isnan(metres) ? CDistance::Invalid() : CDistance(metres, CDistance::Metres);
    return record;
}

pmx::CProfileString& operator<<(pmx::CProfileString& record, const CDistance& distance)
{
    // The factor for metres is 1, so the division hands over the held value unchanged.
    return record << distance.GetValue(CDistance::Metres);
}
} // namespace pvc
