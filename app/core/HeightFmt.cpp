/*
 * Turns distances into text by cutting them down to a resolution. Format calls Round, which leads
 * to CutToResolution; the sign is then decided with the help of the cut value, and the magnitude
 * is printed apart from it. The cut obeys both the unit's decimals and the significant digits, but
 * the printing uses the decimals alone, so 12345.67 m becomes 12345 and is shown as 12,345.0 m.
 */
#include "core/HeightFmt.h"

#include "mfcx/NumberText.h"
#include "pmx/NumberText.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace hv
{
namespace
{
constexpr int HeightDigitsClass = 2; // 5 significant digits
constexpr int DepthDigitsClass = 1;  // 4 significant digits
constexpr char16_t DecimalChar = u'.';

// The magnitude with exactly the unit's decimals; a value that is no number keeps the number formatter's
// text for it, sign and all.
QString FixedNumber(double cut, int decimals)
{
    return pmx::FormatNumber(std::isfinite(cut) ? std::fabs(cut) : cut, decimals, LOCALE_USER_DEFAULT);
}

void AppendUnit(QString& out, int unit)
{
    out += u' ';
    out += pvc::CDistance::GetUnitAbbreviation(unit);
}

// Signed layouts: negative flag, magnitude, unit.
void DescribeSignedParts(mfcx::CMultiWordFormatter::CA& parts)
{
    parts.AddField(pvcui::CDistanceFormatter::NegativePart, false, false);
    parts.AddText(pvcui::CDistanceFormatter::LiteralPart, u" "_s);
    parts.AddField(pvcui::CDistanceFormatter::MagnitudePart, false, false);
    parts.AddText(pvcui::CDistanceFormatter::LiteralPart, u" "_s);
    parts.AddField(pvcui::CDistanceFormatter::UnitPart, false, false);
}

// The sign text of a signed form: none when the value shows as 0 (or is no number).
QString SignOf(const pvcui::CDistanceFormatter& formatter, const pvc::CDistance& distance, double cut)
{
    QString sign;
    // The cut value decides whether there is a sign, the metres which one, so the choice does not
    // hang on the unit. NaN passes the test against 0, hence the second test.
    if (cut != 0 && std::isfinite(cut))
        formatter.SignText(sign, !(distance.GetValue(pvc::CDistance::Metres) < 0), false);
    return sign;
}
} // namespace

CHeightFmt::CHeightFmt(int resolutionClass, int unit)
    : CDistanceFormatter(resolutionClass, HeightDigitsClass, unit, DecimalChar, RoundHalfDown)
{
}

double CHeightFmt::CutToResolution(const pvcui::CDistanceFormatter& formatter, const pvc::CDistance& distance,
                                   int unit)
{
    const double v = distance.GetValue(unit);
    // Decimals to keep: what the significant digits leave after the integer digits, at most the
    // unit's own. With five digits, 1234.56 keeps min(5 - 4, 1) = 1. For 5e12 the difference is
    // -8; the lower limit of 0 keeps whole units from being cut to larger steps.
    const int e = std::max(0, std::min(formatter.GetSignificantDigits() - mfcx::CountIntegerDigits(v),
                                       formatter.GetDecimals(unit)));
    // With f = 10, -0.34 gives floor(-3.4) / 10 = -0.4. The 1e-8 lifts products that lie just
    // below a step, and it also takes -1e-10 to 0, where a bare floor would give -0.1.
    const double f = pvcui::detail::PowerOfTen(e);
    // The cut numerator stays a double: the same whole number an int would hold, and defined for a NaN
    // and beyond the int range.
    return std::floor(f * v + 1e-8) / f;
}

double CHeightFmt::Round(const pvc::CDistance& distance, int unit) const
{
    return CutToResolution(*this, distance, unit);
}

void CHeightFmt::DescribeParts(CA& parts) const
{
    parts.AddField(MagnitudePart, false, false);
    parts.AddText(LiteralPart, u" "_s);
    parts.AddField(UnitPart, false, false);
}

QString CHeightFmt::HeightNumber(const pvc::CDistance& distance) const
{
    const int unit = GetUnit();
    const double cut = Round(distance, unit);
    // The test against 0 keeps a minus off -1e-10, which cuts to 0. NaN fails both comparisons, so
    // the finite test below has to stop a second sign.
    const bool notNegative = distance.GetValue(pvc::CDistance::Metres) >= 0 || cut == 0;
    const QString number = FixedNumber(cut, GetDecimals(unit));
    return notNegative || !std::isfinite(cut) ? number : u'-' + number;
}

QString& CHeightFmt::Format(QString& out, const pvc::CDistance& distance) const
{
    out = HeightNumber(distance);
    AppendUnit(out, GetUnit());
    return out;
}

QString& CHeightFmt_NoUnits::Format(QString& out, const pvc::CDistance& distance) const
{
    out = HeightNumber(distance);
    return out;
}

CSignedHeightFmt::CSignedHeightFmt(int resolutionClass, int unit)
    : CDistanceFormatter(resolutionClass, HeightDigitsClass, unit, DecimalChar, RoundHalfDown)
{
}

double CSignedHeightFmt::Round(const pvc::CDistance& distance, int unit) const
{
    // Passing *this lets the shared cut use this formatter's own digits and decimals, though the
    // class does not derive from CHeightFmt.
    return CHeightFmt::CutToResolution(*this, distance, unit);
}

QString& CSignedHeightFmt::SignText(QString& out, bool positive, bool /*words*/) const
{
    out = positive ? u"+"_s : u"-"_s;
    return out;
}

void CSignedHeightFmt::DescribeParts(CA& parts) const
{
    DescribeSignedParts(parts);
}

QString& CSignedHeightFmt::Format(QString& out, const pvc::CDistance& distance) const
{
    const int unit = GetUnit();
    const double cut = Round(distance, unit);
    // The unit can decide whether a sign appears: 0.04 m cuts to 0 and reads 0.0 m, but as 0.13 ft
    // it reads +0.1 ft.
    out = SignOf(*this, distance, cut) + FixedNumber(cut, GetDecimals(unit));
    AppendUnit(out, unit);
    return out;
}

CDepthFmt::CDepthFmt(int resolutionClass, int unit)
    : CDistanceFormatter(resolutionClass, DepthDigitsClass, unit, DecimalChar, RoundHalfDown)
{
}

double CDepthFmt::Round(const pvc::CDistance& distance, int unit) const
{
    // Four digits here: 1234.56 m is cut to 1234, where the five of a height keep 1234.5.
    return CHeightFmt::CutToResolution(*this, distance, unit);
}

QString& CDepthFmt::SignText(QString& out, bool positive, bool words) const
{
    // Format arrives here through SignOf, which asks for the symbols; the words are for callers
    // that pass true.
    if (words)
        out = positive ? u"water"_s : u"drying"_s;
    else
        out = positive ? u"+"_s : u"-"_s;
    return out;
}

void CDepthFmt::DescribeParts(CA& parts) const
{
    DescribeSignedParts(parts);
}

QString& CDepthFmt::Format(QString& out, const pvc::CDistance& distance) const
{
    const int unit = GetUnit();
    const double cut = Round(distance, unit);
    out = pvcui::detail::SignPrefix(SignOf(*this, distance, cut)) + FixedNumber(cut, GetDecimals(unit));
    AppendUnit(out, unit);
    return out;
}
} // namespace hv
