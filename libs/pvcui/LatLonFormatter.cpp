/*
 * Turns a position into degree-based text or typed parts, and such parts back into a position, all
 * driven by a small table of fields. Each concrete format's constructor fills that table through
 * SetLayout; until then there are no fields and only hemisphere letters would be written. ToParts
 * rounds a coordinate once to a whole number of the format's smallest unit and cuts that number
 * into fields. Format writes the parts ToParts gives, DescribeParts lists the same fields for the
 * entry control, and FromParts sums them up again.
 */
#include "pvcui/LatLonFormatter.h"

#include "env/ContextScope.h"
#include "mfcx/NumberText.h"
#include "pvc/Angle.h"
#include "pvc/Numeric.h"

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace pvcui
{
namespace
{
constexpr char16_t DegreeSign = u'\u00B0';

// Half away from zero; a NaN (a point that holds one) gives 0 instead of an undefined conversion.
int RoundUnits(double units) noexcept
{
    // The half is added to the magnitude on either side of zero: 2.5 gives 3 and -2.5 gives -3. A
    // NaN fails the comparison and takes the second branch.
    return units >= 0 ? pvc::TruncateToInt(units + 0.5) : -pvc::TruncateToInt(0.5 - units);
}

QString Text(char16_t c)
{
    return QString(QChar(c));
}
} // namespace

// The hemisphere letters are translated here, once, so a formatter keeps the language it was built
// under.
CLatLonFmtGeodetic::CLatLonFmtGeodetic(char16_t decimalPoint, char16_t minuteMark, char16_t secondMark,
                                       bool markBeforePoint)
    : m_decimalPoint(decimalPoint), m_minuteMark(minuteMark), m_secondMark(secondMark),
      m_markBeforePoint(markBeforePoint),
      m_north(QString::fromUtf16(env::TranslateText(u"N", __FILE__, __LINE__))),
      m_east(QString::fromUtf16(env::TranslateText(u"E", __FILE__, __LINE__))),
      m_south(QString::fromUtf16(env::TranslateText(u"S", __FILE__, __LINE__))),
      m_west(QString::fromUtf16(env::TranslateText(u"W", __FILE__, __LINE__)))
{
}

// The list may hold at most four fields, the size of m_fields, ordered from coarse to fine. Each
// unitsPerPart must divide unitsPerDegree exactly, because FromParts divides the two as integers.
void CLatLonFmtGeodetic::SetLayout(int unitsPerDegree, std::initializer_list<SField> fields)
{
    m_unitsPerDegree = unitsPerDegree;
    m_fieldCount = 0;
    for (const SField& field : fields)
        m_fields[size_t(m_fieldCount++)] = field;
}

QString CLatLonFmtGeodetic::GetMinuteSeparator() const
{
    // Half a minute past 30 reads 30'.5 with the mark before the point and 30.5' otherwise.
    // GetMinuteSuffix makes the opposite choice, so the mark is written exactly once.
    return m_markBeforePoint ? Text(m_minuteMark) + QChar(m_decimalPoint) : Text(m_decimalPoint);
}

QString CLatLonFmtGeodetic::GetMinuteSuffix() const
{
    return m_markBeforePoint ? QString() : Text(m_minuteMark);
}

void CLatLonFmtGeodetic::DescribeParts(CA& parts) const
{
    for (bool latitude : {true, false})
    {
        if (!latitude)
            parts.AddText(LiteralText, u" "_s);
        for (int i = 0; i < m_fieldCount; ++i)
        {
            const SField& field = m_fields[size_t(i)];
            parts.AddField(latitude ? field.latitudeType : field.longitudeType, false, false);
            // With the extra blanks whole minutes are laid out as "52° 30' N 4° 15' E". A decimal
            // separator gets none, which keeps 30.5 together.
            parts.AddText(LiteralText, field.blankInLayout ? field.text + u' ' : field.text);
        }
        parts.AddField(latitude ? LatHemisphere : LonHemisphere, false, false);
    }
}

bool CLatLonFmtGeodetic::ToParts(CParts& parts, const pvc::CGeoPoint& point) const
{
    // Rounding the whole coordinate before cutting lets a carry reach the degrees: at 60 units per
    // degree 52.9999° becomes 3180 units, written 53°00' and not 52°60'.
    const int n =
        RoundUnits(point.GetLatitude(pvc::CGeoPoint::Geodetic, pvc::CAngle::Degrees) * m_unitsPerDegree);
    int m = RoundUnits(point.GetLongitude(pvc::CAngle::Degrees) * m_unitsPerDegree);
    // Compared after rounding, so 179.9999° in whole minutes, which rounds up to 180°, is written
    // west as well.
    if (m == 180 * m_unitsPerDegree)
        m = -m; // 180° is written west
    // The sign is that of the rounded number: -0.001° in whole minutes rounds to 0 and is written
    // north, so there is no zero south or west.
    parts.Set(LatHemisphere, n < 0 ? 1 : 0);
    parts.Set(LonHemisphere, m < 0 ? 1 : 0);
    // The parts hold magnitudes; a negative number would also give negative remainders below.
    const int latUnits = std::abs(n);
    const int lonUnits = std::abs(m);
    for (int i = 0; i < m_fieldCount; ++i)
    {
        const SField& field = m_fields[size_t(i)];
        // With 6000 units per degree 52.5075° is 315045 units: 315045 / 6000 = 52 degrees, 315045
        // / 100 % 60 = 30 minutes and 315045 % 100 = 45 hundredths. Degrees have modulus 0, which
        // must skip the remainder, since a division by zero would follow.
        const auto cut = [&field](int units)
        { return field.modulus ? units / field.unitsPerPart % field.modulus : units / field.unitsPerPart; };
        parts.Set(field.latitudeType, cut(latUnits));
        parts.Set(field.longitudeType, cut(lonUnits));
    }
    return true;
}

bool CLatLonFmtGeodetic::FromParts(pvc::CGeoPoint& out, const CParts& parts) const
{
    double coordinates[2] = {0, 0};
    for (bool latitude : {true, false})
    {
        // Minutes first, then degrees, then the finer parts, as the stored values were summed.
        double sum = 0;
        for (int i = 0; i < m_fieldCount; ++i)
        {
            // Visits the fields as 1, 0, 2, 3. Floating-point sums depend on their order, so
            // another one could differ from the stored values in the last bit. A layout needs at
            // least two fields for this.
            const int index = i == 0 ? 1 : i == 1 ? 0 : i;
            const SField& field = m_fields[size_t(index)];
            const int value = parts.Get(latitude ? field.latitudeType : field.longitudeType);
            if (value == Unset)
                return false;
            // The divisor is the number of such parts in a degree: for whole minutes 60 / 1 = 60,
            // so 30 minutes add 0.5.
            sum += value / double(m_unitsPerDegree / field.unitsPerPart);
        }
        const int hemisphere = parts.Get(latitude ? LatHemisphere : LonHemisphere);
        coordinates[latitude ? 0 : 1] = hemisphere == 1 ? -sum : sum;
    }
    // Reached only when both coordinates are complete, so a failed call never leaves half a
    // position in out.
    out.SetLatLon(coordinates[0], coordinates[1], pvc::CGeoPoint::Geodetic, pvc::CAngle::Degrees, false);
    return true;
}

QString& CLatLonFmtGeodetic::AppendCoordinate(QString& out, const CParts& parts, bool latitude) const
{
    for (int i = 0; i < m_fieldCount; ++i)
    {
        const SField& field = m_fields[size_t(i)];
        // The width can differ between the coordinates: 4 degrees are written 04 in a two-digit
        // latitude and 004 in a three-digit longitude.
        mfcx::AppendIntZeroPadded(out, parts.Get(latitude ? field.latitudeType : field.longitudeType),
                                  latitude ? field.latitudeWidth : field.longitudeWidth);
        out += field.text;
    }
    if (latitude)
        out += parts.Get(LatHemisphere) != 0 ? m_south : m_north;
    else
        out += parts.Get(LonHemisphere) != 0 ? m_west : m_east;
    return out;
}

// Replaces what out held. Both coordinates are always cut, whichever are wanted; with neither flag
// set the text is empty. The result of ToParts needs no check, as it returns true for every point.
QString& CLatLonFmtGeodetic::Format(QString& out, const pvc::CGeoPoint& point, bool latitude,
                                    bool longitude) const
{
    CParts parts;
    ToParts(parts, point);
    out.clear();
    if (latitude)
        AppendCoordinate(out, parts, true);
    if (longitude)
    {
        if (latitude)
            out += u' ';
        AppendCoordinate(out, parts, false);
    }
    return out;
}

CLatLonFmtGeodeticDMM::CLatLonFmtGeodeticDMM(char16_t minuteMark)
    : CLatLonFmtGeodetic(u'.', minuteMark, u'"', false)
{
    // One unit is a minute: 4°05' is 245 units, 245 / 60 = 4 and 245 % 60 = 5, padded to 05.
    SetLayout(60, {{LatDegrees, LonDegrees, 60, 0, 1, 1, Text(DegreeSign), true},
                   {LatMinutes, LonMinutes, 1, 60, 2, 2, Text(minuteMark), true}});
}

QString& CLatLonFmtGeodeticDMM::GetName(QString& out) const
{
    out = u"D\u00B0MM"_s + QChar(m_minuteMark);
    return out;
}

CLatLonFmtGeodeticDDDMM_M::CLatLonFmtGeodeticDDDMM_M(char16_t decimalPoint, char16_t minuteMark,
                                                     bool markBeforePoint)
    : CLatLonFmtGeodetic(decimalPoint, minuteMark, u'"', markBeforePoint)
{
    // One unit is a tenth of a minute: 4°15.5' east is 2555 units and gives 4, 15 and 5, written
    // 004°15.5'E. The separator and suffix can be asked for here because the base constructor has
    // already stored the marks.
    SetLayout(600, {{LatDegrees2, LonDegrees3, 600, 0, 2, 3, Text(DegreeSign), true},
                    {LatMinutes, LonMinutes, 10, 60, 2, 2, GetMinuteSeparator(), false},
                    {LatTenthsOfMinute, LonTenthsOfMinute, 1, 10, 1, 1, GetMinuteSuffix(), true}});
}

QString& CLatLonFmtGeodeticDDDMM_M::GetName(QString& out) const
{
    out = u"DDD\u00B0MM"_s + GetMinuteSeparator() + u'M' + GetMinuteSuffix();
    return out;
}

CLatLonFmtGeodeticDMM_MM::CLatLonFmtGeodeticDMM_MM(char16_t decimalPoint, char16_t minuteMark,
                                                   bool markBeforePoint)
    : CLatLonFmtGeodetic(decimalPoint, minuteMark, u'"', markBeforePoint)
{
    // The hundredths need their width of 2: five hundredths must read 30.05, not 30.5.
    SetLayout(6000, {{LatDegrees, LonDegrees, 6000, 0, 1, 1, Text(DegreeSign), true},
                     {LatMinutes, LonMinutes, 100, 60, 2, 2, GetMinuteSeparator(), false},
                     {LatHundredthsOfMinute, LonHundredthsOfMinute, 1, 100, 2, 2, GetMinuteSuffix(), true}});
}

QString& CLatLonFmtGeodeticDMM_MM::GetName(QString& out) const
{
    out = u"D\u00B0MM"_s + GetMinuteSeparator() + u"MM"_s + GetMinuteSuffix();
    return out;
}

CLatLonFmtGeodeticDMMSS_SS::CLatLonFmtGeodeticDMMSS_SS(char16_t decimalPoint, char16_t minuteMark,
                                                       char16_t secondMark, bool markBeforePoint)
    : CLatLonFmtGeodetic(decimalPoint, minuteMark, secondMark, markBeforePoint)
{
    // One unit is a hundredth of a second, 3600 × 100 per degree. 4°15'30.25" is 1533025 units: /
    // 360000 = 4, / 6000 % 60 = 15, / 100 % 60 = 30, % 100 = 25. The largest value, 180°, is
    // 64,800,000 and fits an int.
    SetLayout(360000,
              {{LatDegrees, LonDegrees, 360000, 0, 1, 1, Text(DegreeSign), true},
               {LatMinutes, LonMinutes, 6000, 60, 2, 2, Text(minuteMark), true},
               {LatSeconds, LonSeconds, 100, 60, 2, 2, GetSecondSeparator(), false},
               {LatHundredthsOfSecond, LonHundredthsOfSecond, 1, 100, 2, 2, GetSecondSuffix(), true}});
}

QString& CLatLonFmtGeodeticDMMSS_SS::GetName(QString& out) const
{
    // The minutes have no decimals here, so their mark follows directly, and the choice of mark
    // before or after the point concerns the seconds alone.
    out = u"D\u00B0MM"_s + QChar(m_minuteMark) + u"SS"_s + GetSecondSeparator() + u"SS"_s + GetSecondSuffix();
    return out;
}

QString CLatLonFmtGeodeticDMMSS_SS::GetSecondSeparator() const
{
    return m_markBeforePoint ? Text(m_secondMark) + QChar(m_decimalPoint) : Text(m_decimalPoint);
}

QString CLatLonFmtGeodeticDMMSS_SS::GetSecondSuffix() const
{
    return m_markBeforePoint ? QString() : Text(m_secondMark);
}

// Works through the base interface, so it serves any position formatter, and returns a fresh
// string for callers that have none to reuse.
QString FormatLatLon(const pvc::CGeoPoint& point, const CLatLonFormatter& formatter, bool latitude,
                     bool longitude)
{
    QString text;
    formatter.Format(text, point, latitude, longitude);
    return text;
}
} // namespace pvcui
