/*
 * Turns a distance into text in one unit, splits it into whole-number parts for an entry control,
 * and reads the text back. The resolution step, converted to the unit, fixes how many decimals may
 * show; the significant digits can lower that number, and the rounding mode settles ties.
 * Formatting runs Round, then NumberText, then adds the unit abbreviation. The signed variant
 * rounds the magnitude and puts the sign in front itself. Parse goes the other way and refuses
 * numbers too large to be shown and read again unchanged.
 */
#include "pvcui/DistanceFormatter.h"

#include "env/ContextScope.h"
#include "mfcx/NumberText.h"
#include "pmx/NumberText.h"
#include "pvcui/TextReader.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace pvcui
{
namespace detail
{
// Exponents outside 0 to 7 are clamped to the ends of the table. GetDecimals returns at most 7, so
// the two limits have to change together.
double PowerOfTen(int e) noexcept
{
    static constexpr double powers[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
    return powers[std::clamp(e, 0, 7)];
}

// "+" stays as it is, so "+3" has no gap, while a sign that is a word or a single letter gets a
// space before the number.
QString SignPrefix(const QString& sign)
{
    if (sign.isEmpty() || (sign.size() == 1 && !sign[0].isLetter()))
        return sign;
    return sign + u' ';
}
} // namespace detail

namespace
{
// The steps do not grow with the class number: classes 6 to 8 are finer than class 0. An unknown
// class takes the 3 m step.
double ResolutionMetres(int resolutionClass) noexcept
{
    switch (resolutionClass)
    {
    case 0:
        return 0.03;
    case 1:
        return 0.3;
    case 3:
        return 30.0;
    case 4:
        return 300.0;
    case 5:
        return 3000.0;
    case 6:
        return 0.003;
    case 7:
        return 0.0003;
    case 8:
        return 0.00003;
    default:
        return 3.0;
    }
}
} // namespace

CDistanceFormatter::CDistanceFormatter(int resolutionClass, int digitsClass, int unit, char16_t decimalChar,
                                       int roundingMode)
    : m_resolutionClass(resolutionClass), m_digitsClass(digitsClass), m_unit(unit),
      m_decimalChar(decimalChar), m_roundingMode(roundingMode)
{
}

// Converts the resolution step to the unit and takes enough decimals to reach its first nonzero
// digit. A 30 m step is about 0.016 nautical miles, which gives 2 decimals; in metres the same
// step gives none.
int CDistanceFormatter::GetDecimals(int unit) const noexcept
{
    const double x =
        pvc::CDistance(ResolutionMetres(m_resolutionClass), pvc::CDistance::Metres).GetValue(unit);
    if (x < 1e-6)
        return 7;
    if (x < 1e-5)
        return 6;
    if (x < 1e-4)
        return 5;
    if (x < 0.001)
        return 4;
    if (x < 0.01)
        return 3;
    if (x < 0.1)
        return 2;
    if (x < 1)
        return 1;
    return 0;
}

int CDistanceFormatter::GetSignificantDigits() const noexcept
{
    switch (m_digitsClass)
    {
    case 0:
        return 3;
    case 1:
        return 4;
    case 2:
        return 5;
    case 3:
        return 6;
    case 5:
        return 2;
    default:
        return 7;
    }
}

double CDistanceFormatter::Round(const pvc::CDistance& distance, int unit) const
{
    // Integer digits use up the significant digits first, and the rest limits the decimals. With 3
    // digits and 2 decimals allowed, 6.666 keeps both and 13.499 keeps one. At 13498.9 the
    // difference is negative, so the lower bound of 0 keeps whole units: the integer part is never
    // rounded to tens or hundreds.
    const double v = distance.GetValue(unit);
    const int e =
        std::max(0, std::min(GetSignificantDigits() - mfcx::CountIntegerDigits(v), GetDecimals(unit)));
    const double f = detail::PowerOfTen(e);
    const double g = v * f;
    // A NaN counts as negative; whole-number steps in doubles, so that no value converts out of range.
    const bool negative = !(v >= 0);
    const bool positive = v > 0;
    double n = 0;
    // The modes differ only at exact halves. With g at 2.5 and -2.5, mode 0 gives 3 and -3, mode 1
    // gives 2 and -3, mode 2 gives 3 and -2, mode 3 gives 2 and -2, and mode 4 gives 3 and -3.
    switch (m_roundingMode)
    {
    case RoundHalfAwayTruncating:
        n = negative ? -std::trunc(0.5 - g) : std::trunc(g + 0.5);
        break;
    case RoundHalfDown:
        n = std::ceil(g - 0.5);
        break;
    case RoundHalfTowardZero:
        n = negative ? std::floor(g + 0.5) : std::ceil(g - 0.5);
        break;
    case RoundHalfAwayFromZero:
        n = positive ? std::floor(g + 0.5) : std::ceil(g - 0.5);
        break;
    default:
        n = std::floor(g + 0.5);
        break;
    }
    return n / f;
}

QString& CDistanceFormatter::SignText(QString& out, bool /*positive*/, bool /*words*/) const
{
    out.clear();
    return out;
}

QString CDistanceFormatter::NumberText(double rounded, int unit) const
{
    QString text = pmx::FormatNumberTrimmed(rounded, GetDecimals(unit), LOCALE_USER_DEFAULT);
    // A "." here means that the text keeps the separators of the user's number format, so under a
    // German locale the decimals still follow a comma.
    if (m_decimalChar != u'.')
        text.replace(u'.', QChar(m_decimalChar));
    return text;
}

bool CDistanceFormatter::SplitValue(CParts& parts, const pvc::CDistance& value) const
{
    const double metres = value.GetValue(pvc::CDistance::Metres);
    const double r = Round(pvc::CDistance(std::fabs(metres), pvc::CDistance::Metres), m_unit);
    // The magnitude counts steps of the unit's full decimals, even where the significant digits
    // rounded more coarsely. Adding 0.5 before the floor absorbs the error of the multiplication:
    // 10.0 ft with 1 decimal becomes 100.
    parts.Set(MagnitudePart, ToPartInt(std::floor(detail::PowerOfTen(GetDecimals(m_unit)) * r + 0.5)));
    parts.Set(UnitPart, m_unit);
    parts.Set(NegativePart, metres < 0 ? 1 : 0);
    return true;
}

bool CDistanceFormatter::FromParts(pvc::CDistance& out, const CParts& parts) const
{
    const int unit = parts.Get(UnitPart);
    if (!parts.IsSet(MagnitudePart) || unit < 0 || unit >= pvc::CDistance::UnitCount)
        return false;
    // The scale comes from the unit in the parts, which may differ from the formatter's own. A
    // magnitude of 100 in feet with 1 decimal gives 10 ft. An unset sign part counts as positive.
    double value = parts.Get(MagnitudePart) / detail::PowerOfTen(GetDecimals(unit));
    const int negative = parts.Get(NegativePart);
    if (negative != 0 && negative != Unset)
        value = -value;
    out = pvc::CDistance(value, unit);
    return true;
}

pvc::CDistance CDistanceFormatter::Parse(const QString& text) const
{
    double value = 0;
    int unit = m_unit;
    detail::ReadNumberAndUnit(text, m_decimalChar == u'.' ? QChar() : QChar(m_decimalChar),
                              detail::UnitAbbreviations<pvc::CDistance>(), m_unit,
                              env::TranslateText(u"Unable to read the distance", __FILE__, __LINE__),
                              env::TranslateText(u"a unit of length", __FILE__, __LINE__), value, unit,
                              __FILE__, __LINE__);
    // A number that fits its own unit may still overflow in the unit the value is kept in.
    const pvc::CDistance result(value, unit);
    // For example, 1e307 nautical miles fits a double but 1852 times that does not. This test
    // comes before the size limit, so that such input is reported as no number, not as too long a
    // distance.
    if (!std::isfinite(result.GetValue(pvc::CDistance::Metres)))
        detail::ThrowUnreadable(
            QString::fromUtf16(env::TranslateText(u"Unable to read the distance", __FILE__, __LINE__)), text,
            0, QString::fromUtf16(env::TranslateText(u"a number", __FILE__, __LINE__)), __FILE__, __LINE__);
    // Larger numbers in the formatter's unit show integer digits that a double does not carry through
    // the unit conversions, so their text would not read back as shown. The slack takes the conversion's
    // last bits of a number shown at the limit; it rounds to no larger integer.
    if (!(std::fabs(result.GetValue(m_unit)) <= detail::kLargestReadable + 0.25))
        detail::ThrowUnreadable(
            QString::fromUtf16(env::TranslateText(u"Unable to read the distance", __FILE__, __LINE__)), text,
            0,
            QString::fromUtf16(env::TranslateText(u"a distance of at most %1", __FILE__, __LINE__))
                .arg(pmx::FormatNumberTrimmed(detail::kLargestReadable, 0, LOCALE_USER_DEFAULT) + u' ' +
                     pvc::CDistance::GetUnitAbbreviation(m_unit)),
            __FILE__, __LINE__);
    return result;
}

void CDistanceFmtUnsigned::DescribeParts(CA& parts) const
{
    parts.AddField(MagnitudePart, false, false);
    parts.AddText(LiteralPart, u" "_s);
    parts.AddField(UnitPart, false, false);
}

QString& CDistanceFmtUnsigned::Format(QString& out, const pvc::CDistance& distance) const
{
    // Rounds the signed value, so in modes 1 and 2 a negative half goes the other way than its
    // magnitude would.
    const int unit = GetUnit();
    out = NumberText(Round(distance, unit), unit);
    out += u' ';
    out += pvc::CDistance::GetUnitAbbreviation(unit);
    return out;
}

QString& CDistanceFmtSigned::SignText(QString& out, bool positive, bool /*words*/) const
{
    out = positive ? u"+"_s : u"-"_s;
    return out;
}

void CDistanceFmtSigned::DescribeParts(CA& parts) const
{
    parts.AddField(NegativePart, false, false);
    parts.AddText(LiteralPart, u" "_s);
    parts.AddField(MagnitudePart, false, false);
    parts.AddText(LiteralPart, u" "_s);
    parts.AddField(UnitPart, false, false);
}

QString& CDistanceFmtSigned::Format(QString& out, const pvc::CDistance& distance) const
{
    const int unit = GetUnit();
    const double metres = distance.GetValue(pvc::CDistance::Metres);
    // Rounding the magnitude makes ties symmetric: in mode 3, 2.5 and -2.5 both become 2 before
    // the sign is added.
    const double r = Round(pvc::CDistance(std::fabs(metres), pvc::CDistance::Metres), unit);
    // A value that is no number has no direction either.
    QString sign;
    // The rounded value is tested, not the original: -0.5 m that rounds to 0 shows as "0 m", never
    // "-0 m".
    if (r != 0 && !std::isnan(r))
        sign = detail::SignPrefix(SignText(sign, !(metres < 0), false));
    out = sign + NumberText(r, unit);
    out += u' ';
    out += pvc::CDistance::GetUnitAbbreviation(unit);
    return out;
}

QString FormatDistance(const pvc::CDistance& value, const CDistanceFormatter& formatter)
{
    QString text;
    formatter.Format(text, value);
    return text;
}
} // namespace pvcui
