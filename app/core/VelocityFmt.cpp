/*
 * Writes a stream as its rate, its unit and, when it is fast enough, a three-digit direction, and
 * writes a bearing as bare degrees. Both Format methods let the base class split the value into
 * parts with ToParts and then build the text from those parts.
 */
#include "core/VelocityFmt.h"

#include "core/SpeedFmtUnsigned.h"
#include "mfcx/NumberText.h"
#include "pmx/NumberText.h"

using namespace Qt::StringLiterals;

namespace hv
{
namespace
{
// 0.05 knots in metres per second: slower streams have no direction worth showing.
constexpr double SlackStream = 0.025722222222222226;
} // namespace

CVelocityFmt::CVelocityFmt(int unit) : CVelocityFmtTenthsOfDeg(10, 1, 0, 0, unit) {}

void CVelocityFmt::DescribeParts(CA& parts) const
{
    parts.AddField(DegreesPart, true, false);
    parts.AddText(LiteralPart, u"\u00B0, "_s);
    parts.AddField(RatePart, false, false);
    parts.AddText(LiteralPart, u" "_s);
    parts.AddField(UnitPart, false, false);
}

QString& CVelocityFmt::Format(QString& out, const pvc::CVelocity& velocity, int /*reference*/) const
{
    CParts parts;
    // The caller's reference is ignored, so a velocity gives the same text whichever one is
    // passed.
    ToParts(parts, velocity, 0);
    const int unit = parts.Get(UnitPart);
    const double rate = GetRate(parts, velocity);
    out = pmx::FormatNumber(rate, GetDecimals(unit), LOCALE_USER_DEFAULT);
    out += u' ';
    out += pvc::CSpeed::GetUnitAbbreviation(unit);
    // The rounded rate decides, not the exact speed: 0.03 m/s is about 0.058 kn, becomes 0.1 kn
    // and keeps its direction. In knots the rate is thus either 0.0 or at least 0.1.
    if (pvc::CSpeed(rate, unit).GetValue(pvc::CSpeed::MetresPerSecond) >= SlackStream &&
        parts.IsSet(DegreesPart))
    {
        out += u", "_s;
        mfcx::AppendIntZeroPadded(out, parts.Get(DegreesPart), 3);
        out += u'\u00B0';
    }
    return out;
}

bool CVelocityFmt::IsCompatibleUnit(int unit) const
{
    return IsCompatibleSpeedUnit(unit, GetUnit());
}

QString& CBrgFmtAbsDegs_NoUnits::Format(QString& out, const pvc::CBrg& bearing, int reference) const
{
    CParts parts;
    ToParts(parts, bearing, reference);
    // An invalid bearing has no degrees part, so its number is written instead.
    if (parts.IsSet(DegreesPart))
        mfcx::FormatIntZeroPadded(out, parts.Get(DegreesPart), 3);
    else
        out = pmx::FormatNumberTrimmed(bearing.GetValue(pvc::CAngle::Degrees), 0, LOCALE_USER_DEFAULT);
    return out;
}
} // namespace hv
