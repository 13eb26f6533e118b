/*
 * Turns a velocity into text or into integer parts for an entry control, and reads it back from
 * either. Format starts from ToParts, so the text shows the same rounded direction and rate as the
 * parts. The minutes and tenths classes differ in how they divide a degree and pass that to the
 * shared base helpers, which do the rounding, splitting and joining. Parse works on text alone: it
 * tries the direction-first order, then the rate-first order, and if both fail reports the one
 * that got further.
 */
#include "pvcui/VelocityFormatter.h"

#include "env/ContextScope.h"
#include "mfcx/NumberText.h"
#include "pmx/NumberText.h"
#include "pvcui/DirectionText.h"
#include "pvcui/DistanceFormatter.h"
#include "pvcui/SpeedFormatter.h"
#include "pvcui/TextReader.h"
#include "pvcui/UiText.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace pvcui
{
namespace
{
using detail::Tr;

// A direction rounded to a step of units (minutes or tenths of a degree): a whole count in [0, perCircle),
// a full circle (or, with a step that does not divide the circle, beyond it) coming round again; -1 for a
// direction that is no number.
int RoundDirection(double degrees, double unitsPerDegree, int step, int perCircle) noexcept
{
    // Counts whole steps, then goes back to units: 153.43 degrees are about 9206 minutes or 613.7
    // steps of 15, which round to 614 steps, or 9210 minutes.
    const double units = detail::RoundHalfAway(degrees * unitsPerDegree / step) * step;
    // Written as a negated comparison so that a NaN, for which each comparison is false, is caught
    // too. A negative count also gives -1.
    if (!(units >= 0) || !std::isfinite(units))
        return -1;
    // 359.9 degrees in steps of 15 minutes round to 21600, a full circle, and become 0. With steps
    // of 7 minutes, 359.99 degrees round to 21602 and become 2. Reducing before the cast keeps the
    // value within int.
    return int(std::fmod(units, perCircle));
}

QString& NameWithUnit(QString& out, int unit, const char16_t* form)
{
    out = pvc::CSpeed::GetUnitAbbreviation(unit) + Tr(form);
    return out;
}

// The reference, rate and unit fields that follow the direction in every layout.
void DescribeReferenceAndRate(CVelocityFormatter::CA& parts)
{
    // No space is added before the reference, because the caller's last literal ends in one.
    parts.AddField(CVelocityFormatter::ReferencePart, false, false);
    parts.AddText(CVelocityFormatter::LiteralPart, u", "_s);
    parts.AddField(CVelocityFormatter::RatePart, false, false);
    parts.AddText(CVelocityFormatter::LiteralPart, u" "_s);
    parts.AddField(CVelocityFormatter::UnitPart, false, false);
}

// The degrees part is unset when RoundDirection gave -1. The raw direction then goes through the
// number formatter, so the user sees its text for an invalid number instead of a made-up angle.
void AppendDirectionOrValue(QString& out, const CVelocityFormatter::CParts& parts,
                            const pvc::CVelocity& velocity)
{
    if (parts.IsSet(CVelocityFormatter::DegreesPart))
        mfcx::AppendIntZeroPadded(out, parts.Get(CVelocityFormatter::DegreesPart), 3);
    else
        out += pmx::FormatNumberTrimmed(velocity.GetDirection().GetValue(pvc::CAngle::Degrees), 0,
                                        LOCALE_USER_DEFAULT);
}

// The rate (not negative) and its unit; the formatter's unit when the text names none.
bool ReadRate(detail::CTextReader& reader, int defaultUnit, pvc::CSpeed& speed, bool& unitRead,
              QString& expected)
{
    reader.SkipSpace();
    // Taken after the white space, so that a refused rate is reported at its sign: in "-1 kn,
    // 045°" that is character 1.
    const qsizetype start = reader.GetPosition();
    double rate = 0;
    // The null QChar allows no decimal separator besides the locale's. Where that is a comma, "1,3
    // kn" reads as 1.3, while in "1, 153°" no digit follows the comma, so it stays as the
    // separator between rate and direction.
    if (!reader.ReadLocaleNumber(rate, LOCALE_USER_DEFAULT, QChar()))
    {
        expected = Tr(env::TranslateText(u"the rate", __FILE__, __LINE__));
        return false;
    }
    // Negative zero is not below 0, so "-0" passes as a zero rate.
    if (rate < 0)
    {
        reader.SetPosition(start);
        expected = Tr(env::TranslateText(u"a rate that is not negative", __FILE__, __LINE__));
        return false;
    }
    const QStringList abbreviations = detail::UnitAbbreviations<pvc::CSpeed>();
    const qsizetype afterRate = reader.GetPosition();
    reader.SkipSpace();
    int unit = reader.MatchLongest(abbreviations);
    // Callers use this to word their message: text left over after a rate without a unit is
    // reported as a missing unit of speed.
    unitRead = unit >= 0;
    if (!unitRead)
    {
        reader.SetPosition(afterRate);
        unit = defaultUnit;
    }
    speed = pvc::CSpeed(rate, unit);
    return true;
}

// Reads a direction with its optional reference. bearing and reference are set only once the
// degrees are accepted; when ReadDirection fails, the caller relies on the expected text it
// supplies.
bool ReadBearing(detail::CTextReader& reader, pvc::CBrg& bearing, int& reference, QString& expected)
{
    reader.SkipSpace();
    const qsizetype start = reader.GetPosition();
    double degrees = 0;
    if (!detail::ReadDirection(reader, true, degrees, expected))
        return false;
    // 360 itself is accepted. The cursor goes back so that the message points at the number and
    // not behind it: "2.5 kn, 400°" fails at character 9.
    if (degrees > 360)
    {
        reader.SetPosition(start);
        expected = Tr(env::TranslateText(u"degrees from 0 to 360", __FILE__, __LINE__));
        return false;
    }
    bearing = pvc::CBrg(degrees, pvc::CAngle::Degrees);
    reference = detail::ReadReference(reader);
    return true;
}

// One reading of a velocity text; where it stopped and what it expected there when it fails.
struct SVelocityReading
{
    pvc::CVelocity velocity;
    int reference = CVelocityFormatter::NoReference;
    // Set on success and on failure, as a position counted from 0; Parse compares the stops of its
    // two readings.
    qsizetype stop = 0;
    QString expected;
};

// Once ok is false the later steps are skipped, so expected keeps the message of the first step
// that failed and the cursor stays where that step left it.
bool ReadDirectionFirst(const QString& text, int defaultUnit, SVelocityReading& reading)
{
    detail::CTextReader reader(text);
    pvc::CBrg bearing;
    pvc::CSpeed speed;
    bool ok = ReadBearing(reader, bearing, reading.reference, reading.expected);
    if (ok && !reader.MatchChar(u','))
    {
        reading.expected = Tr(env::TranslateText(u"\",\" and the rate", __FILE__, __LINE__));
        ok = false;
    }
    bool unitRead = false;
    ok = ok && ReadRate(reader, defaultUnit, speed, unitRead, reading.expected);
    if (ok && !reader.AtEnd())
    {
        // "045°, 2.5 furlongs" has no known unit, so a unit is what was expected; "045°, 2.5 kn x"
        // has one, so the text should have ended.
        reading.expected = unitRead ? Tr(env::TranslateText(u"the end of the velocity", __FILE__, __LINE__))
                                    : Tr(env::TranslateText(u"a unit of speed", __FILE__, __LINE__));
        ok = false;
    }
    reading.stop = reader.GetPosition();
    // FromBrgAndSpeed is given metres per second, whatever unit the rate was written in.
    if (ok)
        reading.velocity =
            pvc::CVelocity::FromBrgAndSpeed(bearing, speed.GetValue(pvc::CSpeed::MetresPerSecond));
    return ok;
}

// Mirrors ReadDirectionFirst, but the direction may be missing: after a rate alone, bearing keeps
// its default value and the reference stays NoReference.
bool ReadRateFirst(const QString& text, int defaultUnit, SVelocityReading& reading)
{
    detail::CTextReader reader(text);
    pvc::CBrg bearing;
    pvc::CSpeed speed;
    bool unitRead = false;
    bool ok = ReadRate(reader, defaultUnit, speed, unitRead, reading.expected);
    // A slack stream shows its rate alone.
    if (ok && !reader.AtEnd())
    {
        if (!reader.MatchChar(u','))
        {
            reading.expected = unitRead
                                   ? Tr(env::TranslateText(u"\",\" and the direction", __FILE__, __LINE__))
                                   : Tr(env::TranslateText(u"a unit of speed", __FILE__, __LINE__));
            ok = false;
        }
        ok = ok && ReadBearing(reader, bearing, reading.reference, reading.expected);
        if (ok && !reader.AtEnd())
        {
            reading.expected = Tr(env::TranslateText(u"the end of the velocity", __FILE__, __LINE__));
            ok = false;
        }
    }
    reading.stop = reader.GetPosition();
    if (ok)
        reading.velocity =
            pvc::CVelocity::FromBrgAndSpeed(bearing, speed.GetValue(pvc::CSpeed::MetresPerSecond));
    return ok;
}
} // namespace

CVelocityFormatter::CVelocityFormatter(int resolutionClass, int digitsClass, int variant, int unit)
    : m_resolutionClass(resolutionClass), m_digitsClass(digitsClass), m_unit(unit), m_variant(variant)
{
}

// Asks a temporary speed formatter with the same classes, so that velocities and plain speeds show
// a unit with the same decimals.
int CVelocityFormatter::GetDecimals(int unit) const
{
    return CSpeedFmtSigned(m_resolutionClass, m_digitsClass, unit).GetDecimals(unit);
}

int CVelocityFormatter::GetSignificantDigits() const noexcept
{
    switch (m_digitsClass)
    {
    case 0:
        return 2;
    case 1:
        return 3;
    case 2:
        return 4;
    case 3:
        return 5;
    default:
        return 7;
    }
}

double CVelocityFormatter::Round(const pvc::CSpeed& speed, int unit) const
{
    const double v = speed.GetValue(unit);
    // The unit's decimals are cut down when the integer digits use up the significant ones. With 4
    // digits and 1 decimal, 2.415 gets min(4 - 1, 1) = 1 decimal and becomes 2.4. The lower bound
    // of 0 keeps large rates whole: 3.6e12 has 13 integer digits, which would otherwise give a
    // negative count.
    const int e =
        std::max(0, std::min(GetSignificantDigits() - mfcx::CountIntegerDigits(v), GetDecimals(unit)));
    const double f = detail::PowerOfTen(e);
    // The rounded numerator stays a double: the same whole number as an int would hold, and defined for a
    // NaN and beyond the int range.
    return std::trunc(f * v + 0.5) / f;
}

void CVelocityFormatter::RateToParts(CParts& parts, const pvc::CVelocity& velocity, int reference) const
{
    parts.Set(ReferencePart, reference);
    const double rate = Round(velocity.GetSpeed(), m_unit);
    // The part counts units of the last decimal that GetDecimals gives, even if Round kept fewer:
    // with 1 decimal, 2.4 is stored as 24 and 13 as 130. Adding 0.5 makes up for a product that
    // falls just below the whole number.
    parts.Set(RatePart, ToPartInt(detail::PowerOfTen(GetDecimals(m_unit)) * rate + 0.5));
    parts.Set(UnitPart, m_unit);
}

bool CVelocityFormatter::RateFromParts(pvc::CSpeed& out, const CParts& parts) const
{
    const int unit = parts.Get(UnitPart);
    // The unit is checked before it is used to look up decimals or to build a speed, since an
    // entry control may supply any number.
    if (!parts.IsSet(RatePart) || unit < 0 || unit >= pvc::CSpeed::UnitCount)
        return false;
    // Scaled by the decimals of the unit in the parts, not of m_unit: a part of 24 means 2.4 in a
    // unit with 1 decimal and 0.24 in one with 2.
    out = pvc::CSpeed(parts.Get(RatePart) / detail::PowerOfTen(GetDecimals(unit)), unit);
    return true;
}

// The unset case also covers rates too large for an int part. 3.6e12 km/h with 1 decimal would
// need 3.6e13, so it is rounded again as a double and still shown in full.
double CVelocityFormatter::GetRate(const CParts& parts, const pvc::CVelocity& velocity) const
{
    const int unit = parts.GetOr(UnitPart, m_unit);
    if (parts.IsSet(RatePart))
        return parts.Get(RatePart) / detail::PowerOfTen(GetDecimals(unit));
    return Round(velocity.GetSpeed(), unit);
}

void CVelocityFormatter::AppendReferenceAndRate(QString& out, const CParts& parts,
                                                const pvc::CVelocity& velocity) const
{
    const QString letter = pvc::CBrg::GetReferenceLetter(parts.GetOr(ReferencePart, NoReference));
    // The space belongs to the letter, so that without a reference the comma directly follows the
    // direction.
    if (!letter.isEmpty())
    {
        out += u' ';
        out += letter;
    }
    const int unit = parts.GetOr(UnitPart, m_unit);
    out += u", "_s;
    out += pmx::FormatNumberTrimmed(GetRate(parts, velocity), GetDecimals(unit), LOCALE_USER_DEFAULT);
    out += u' ';
    out += pvc::CSpeed::GetUnitAbbreviation(unit);
}

// Splits one rounded count instead of rounding degrees and fraction apart, so the fraction cannot
// reach a full degree: 9210 minutes give 153 and 30, and 455 tenths give 45 and 5. For an invalid
// direction neither part is touched, so the caller should pass fresh parts.
void CVelocityFormatter::DirectionAndRateToParts(CParts& parts, const pvc::CVelocity& velocity, int reference,
                                                 int unitsPerDegree, int step, PartType fractionPart) const
{
    const int units = RoundDirection(velocity.GetDirection().GetValue(pvc::CAngle::Degrees), unitsPerDegree,
                                     step, 360 * unitsPerDegree);
    if (units >= 0)
    {
        parts.Set(DegreesPart, units / unitsPerDegree);
        parts.Set(fractionPart, units % unitsPerDegree);
    }
    RateToParts(parts, velocity, reference);
}

bool CVelocityFormatter::DirectionAndRateFromParts(pvc::CVelocity& out, int& reference, const CParts& parts,
                                                   PartType fractionPart, double unitsPerDegree, double scale,
                                                   int angleUnit) const
{
    pvc::CSpeed speed;
    // Both checks come before out or reference is written, so a failure leaves the caller's values
    // as they were.
    if (!parts.IsSet(DegreesPart) || !RateFromParts(speed, parts))
        return false;
    // Joins the parts in the smaller unit: (30 + 153 * 60) * 1.0 is 9210 minutes, and (5 + 45 *
    // 10) * 0.1 is 45.5 degrees.
    const pvc::CBrg direction(
        (parts.GetOr(fractionPart, 0) + parts.Get(DegreesPart) * unitsPerDegree) * scale, angleUnit);
    out = pvc::CVelocity::FromBrgAndSpeed(direction, speed.GetValue(pvc::CSpeed::MetresPerSecond));
    reference = parts.GetOr(ReferencePart, NoReference);
    return true;
}

// reference is written only after a successful reading, so it keeps its value when this throws.
pvc::CVelocity CVelocityFormatter::Parse(const QString& text, int& reference) const
{
    SVelocityReading directionFirst;
    if (ReadDirectionFirst(text, m_unit, directionFirst))
    {
        reference = directionFirst.reference;
        return directionFirst.velocity;
    }
    SVelocityReading rateFirst;
    if (ReadRateFirst(text, m_unit, rateFirst))
    {
        reference = rateFirst.reference;
        return rateFirst.velocity;
    }
    // The reading that came further tells best what is wrong.
    const SVelocityReading& failed = rateFirst.stop >= directionFirst.stop ? rateFirst : directionFirst;
    detail::ThrowUnreadable(Tr(env::TranslateText(u"Unable to read the velocity", __FILE__, __LINE__)), text,
                            failed.stop, failed.expected, __FILE__, __LINE__);
}

// The lower limit of 1 also keeps RoundDirection from dividing by zero.
CVelocityFmtMinutes::CVelocityFmtMinutes(int step, int resolutionClass, int digitsClass, int variant,
                                         int unit)
    : CVelocityFormatter(resolutionClass, digitsClass, variant, unit), m_step(step < 2 ? 1 : step)
{
}

QString& CVelocityFmtMinutes::GetName(QString& out) const
{
    return NameWithUnit(out, GetUnit(), env::TranslateText(u", Degrees and minutes", __FILE__, __LINE__));
}

void CVelocityFmtMinutes::DescribeParts(CA& parts) const
{
    parts.AddField(DegreesPart, true, false);
    parts.AddText(LiteralPart, u"\u00B0 "_s);
    parts.AddField(MinutesPart, true, false);
    parts.AddText(LiteralPart, u"' "_s);
    DescribeReferenceAndRate(parts);
}

bool CVelocityFmtMinutes::ToParts(CParts& parts, const pvc::CVelocity& velocity, int reference) const
{
    // 60 units to the degree, so m_step counts minutes.
    DirectionAndRateToParts(parts, velocity, reference, 60, m_step, MinutesPart);
    return true;
}

bool CVelocityFmtMinutes::FromParts(pvc::CVelocity& out, int& reference, const CParts& parts) const
{
    // Times 1.0 leaves the count of minutes exactly as it is.
    return DirectionAndRateFromParts(out, reference, parts, MinutesPart, 60.0, 1.0, pvc::CAngle::Minutes);
}

QString& CVelocityFmtMinutes::Format(QString& out, const pvc::CVelocity& velocity, int reference) const
{
    CParts parts;
    ToParts(parts, velocity, reference);
    out.clear();
    AppendDirectionOrValue(out, parts, velocity);
    out += u'\u00B0';
    // Set together with the degrees or not at all. An invalid direction therefore shows the number
    // formatter's text and the degree sign, without minutes.
    if (parts.IsSet(MinutesPart))
    {
        out += u' ';
        mfcx::AppendIntZeroPadded(out, parts.Get(MinutesPart), 2);
        out += u'\'';
    }
    AppendReferenceAndRate(out, parts, velocity);
    return out;
}

CVelocityFmtTenthsOfDeg::CVelocityFmtTenthsOfDeg(int step, int resolutionClass, int digitsClass, int variant,
                                                 int unit)
    : CVelocityFormatter(resolutionClass, digitsClass, variant, unit), m_step(step < 2 ? 1 : step)
{
}

QString& CVelocityFmtTenthsOfDeg::GetName(QString& out) const
{
    return NameWithUnit(out, GetUnit(), env::TranslateText(u", Degrees and tenths", __FILE__, __LINE__));
}

void CVelocityFmtTenthsOfDeg::DescribeParts(CA& parts) const
{
    parts.AddField(DegreesPart, true, false);
    parts.AddText(LiteralPart, u"."_s);
    parts.AddField(TenthsPart, true, false);
    parts.AddText(LiteralPart, u"\u00B0 "_s);
    DescribeReferenceAndRate(parts);
}

bool CVelocityFmtTenthsOfDeg::ToParts(CParts& parts, const pvc::CVelocity& velocity, int reference) const
{
    // 10 units to the degree, so an m_step of 5 rounds to half degrees.
    DirectionAndRateToParts(parts, velocity, reference, 10, m_step, TenthsPart);
    return true;
}

bool CVelocityFmtTenthsOfDeg::FromParts(pvc::CVelocity& out, int& reference, const CParts& parts) const
{
    // The factor 0.1 turns the count of tenths into degrees; the result is exact only to
    // floating-point precision.
    return DirectionAndRateFromParts(out, reference, parts, TenthsPart, 10.0, 0.1, pvc::CAngle::Degrees);
}

QString& CVelocityFmtTenthsOfDeg::Format(QString& out, const pvc::CVelocity& velocity, int reference) const
{
    CParts parts;
    ToParts(parts, velocity, reference);
    out.clear();
    AppendDirectionOrValue(out, parts, velocity);
    if (parts.IsSet(TenthsPart))
    {
        out += u'.';
        mfcx::AppendIntZeroPadded(out, parts.Get(TenthsPart), 1);
    }
    // Comes after the tenths, unlike in the minutes format, where it separates degrees from
    // minutes.
    out += u'\u00B0';
    AppendReferenceAndRate(out, parts, velocity);
    return out;
}
} // namespace pvcui
