/*
 * Turns signed angles into text or separate parts and reads both back. Rounding is done once, in
 * ToParts, and Format builds its text from the parts it sets, so text and parts agree on value and
 * sign. FromParts reverses that from part values, while Parse reads free text without regard to
 * the step, so it keeps a finer value than the formatter would write.
 */
#include "pvcui/AngleFormatter.h"

#include "env/ContextScope.h"
#include "mfcx/NumberText.h"
#include "pmx/NumberText.h"
#include "pvcui/DirectionText.h"
#include "pvcui/TextReader.h"
#include "pvcui/UiText.h"

#include <cmath>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace pvcui
{
namespace
{
using detail::Tr;

// Degrees beyond this many seconds of arc do not fit an int.
constexpr double MaxPartSeconds = 3600.0 * 2147483648.0;
} // namespace

pvc::CAngle CAngleFormatter::Parse(const QString& text) const
{
    detail::CTextReader reader(text);
    const auto fail = [&](const QString& expected)
    {
        detail::ThrowUnreadable(Tr(env::TranslateText(u"Unable to read the angle", __FILE__, __LINE__)), text,
                                reader.GetPosition(), expected, __FILE__, __LINE__);
    };
    // The sign is held apart from the number because a degrees field of 0 cannot carry it: "-0°
    // 30'" is read as 0.5 and negated at the end to -0.5.
    bool negative = false;
    if (reader.MatchChar(u'-') || reader.MatchChar(u'\u2212'))
        negative = true;
    else
        reader.MatchChar(u'+');
    double degrees = 0;
    QString expected;
    if (!detail::ReadDirection(reader, false, degrees, expected))
        fail(expected);
    if (!reader.AtEnd())
        fail(Tr(env::TranslateText(u"the end of the angle", __FILE__, __LINE__)));
    return pvc::CAngle(negative ? -degrees : degrees, pvc::CAngle::Degrees);
}

// m_steps is computed from m_resolution, so m_resolution must stay declared first in the class. A
// step wider than a circle gives 0 steps, and every finite angle then rounds to 0.
CAngleFmtSeconds::CAngleFmtSeconds(int resolution, bool hideZeroDegrees)
    : m_resolution(detail::ResolutionSeconds(resolution, 1)),
      m_steps(detail::SecondsPerCircle / m_resolution), m_hideZeroDegrees(hideZeroDegrees)
{
}

void CAngleFmtSeconds::DescribeParts(CA& parts) const
{
    parts.AddField(NegativePart, false, false);
    parts.AddText(LiteralPart, u" "_s);
    parts.AddField(DegreesPart, true, false);
    parts.AddText(LiteralPart, u"\u00B0"_s);
    if (m_resolution < 3600)
    {
        parts.AddText(LiteralPart, u" "_s);
        parts.AddField(MinutesPart, true, false);
        parts.AddText(LiteralPart, u"'"_s);
    }
    if (m_resolution < 60)
    {
        parts.AddText(LiteralPart, u" "_s);
        parts.AddField(SecondsPart, true, false);
        parts.AddText(LiteralPart, u"\""_s);
    }
}

// With a step of 1, -12.3456 degrees rounds to t = -44444 seconds, which gives the negative flag
// and 12, 20 and 44.
bool CAngleFmtSeconds::ToParts(CParts& parts, const pvc::CAngle& angle) const
{
    // No wrap at a full circle: an angle is not a bearing.
    const double t =
        detail::RoundHalfAway(m_steps * angle.GetValue(pvc::CAngle::Degrees) / 360) * m_resolution;
    parts.Set(NegativePart, t < 0 ? 1 : 0);
    // Written as a negated comparison so that NaN, which fails every comparison, also leaves here
    // before the integer cast.
    if (!(std::fabs(t) < MaxPartSeconds))
        return true;
    const long long a = std::llabs(static_cast<long long>(t));
    parts.Set(DegreesPart, int(a / 3600));
    if (m_resolution < 3600)
        parts.Set(MinutesPart, int(a % 3600 / 60));
    if (m_resolution < 60)
        parts.Set(SecondsPart, int(a % 60));
    return true;
}

bool CAngleFmtSeconds::FromParts(pvc::CAngle& out, const CParts& parts) const
{
    if (!parts.IsSet(DegreesPart))
        return false;
    // The sum is made in double, as a large degrees part times 3600 would overflow an int.
    double seconds =
        parts.Get(DegreesPart) * 3600.0 + parts.GetOr(MinutesPart, 0) * 60.0 + parts.GetOr(SecondsPart, 0);
    // An unset flag is not a request for a negative angle.
    if (parts.GetOr(NegativePart, 0) != 0)
        seconds = -seconds;
    out = pvc::CAngle(seconds / 3600, pvc::CAngle::Degrees);
    return true;
}

QString& CAngleFmtSeconds::Format(QString& out, const pvc::CAngle& angle) const
{
    CParts parts;
    ToParts(parts, angle);
    if (!parts.IsSet(DegreesPart))
    {
        // No number, or too many turns for the parts: the number formatter's text of the value.
        out = pmx::FormatNumberTrimmed(angle.GetValue(pvc::CAngle::Degrees), 0, LOCALE_USER_DEFAULT) +
              u'\u00B0';
        return out;
    }
    // The sign comes from the rounded part, so an angle that rounds to 0 gets a plus.
    out = parts.Get(NegativePart) == 1 ? u"-"_s : u"+"_s;
    const int degrees = parts.Get(DegreesPart);
    if (!(m_hideZeroDegrees && degrees == 0))
    {
        mfcx::AppendIntZeroPadded(out, degrees, 1);
        out += u'\u00B0';
    }
    if (parts.IsSet(MinutesPart))
    {
        out += u' ';
        mfcx::AppendIntZeroPadded(out, parts.Get(MinutesPart), 2);
        out += u'\'';
    }
    if (parts.IsSet(SecondsPart))
    {
        out += u' ';
        mfcx::AppendIntZeroPadded(out, parts.Get(SecondsPart), 2);
        out += u'"';
    }
    return out;
}

CAngleFmtDegs::CAngleFmtDegs(int degrees) : CAngleFmtSeconds(detail::ResolutionSeconds(degrees, 3600)) {}
} // namespace pvcui
