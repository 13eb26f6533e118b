/*
 * Writes bearings as zero-padded degrees, minutes and seconds with a reference letter, and reads
 * them back from text or parts. ToParts does the rounding and the wrap at north, and Format works
 * from its result, so both give the same value. The reference code travels beside the bearing
 * through each step and is never applied to the angle. The degree and minute classes only convert
 * their step to seconds of arc and leave the rest to CBrgFmtAbsSeconds.
 */
#include "pvcui/BrgFormatterAbs.h"

#include "env/ContextScope.h"
#include "mfcx/NumberText.h"
#include "pmx/NumberText.h"
#include "pvcui/DirectionText.h"
#include "pvcui/TextReader.h"
#include "pvcui/UiText.h"

using namespace Qt::StringLiterals;

namespace pvcui
{
namespace
{
using detail::Tr;
} // namespace

// The caller's reference is assigned only after the whole text has been accepted, so a text that
// throws leaves it as it was.
pvc::CBrg CBrgFormatterAbs::Parse(const QString& text, int& reference) const
{
    detail::CTextReader reader(text);
    const auto fail = [&](const QString& expected)
    {
        detail::ThrowUnreadable(Tr(env::TranslateText(u"Unable to read the bearing", __FILE__, __LINE__)),
                                text, reader.GetPosition(), expected, __FILE__, __LINE__);
    };
    // Leading space is skipped before the start is noted, so that a range error points at the
    // number itself.
    reader.SkipSpace();
    const qsizetype start = reader.GetPosition();
    double degrees = 0;
    QString expected;
    if (!detail::ReadDirection(reader, false, degrees, expected))
        fail(expected);
    // Exactly 360 is accepted. Beyond it the reader is moved back first, because fail reports the
    // current position, which by now lies after the number.
    if (degrees > 360)
    {
        reader.SetPosition(start);
        fail(Tr(env::TranslateText(u"degrees from 0 to 360", __FILE__, __LINE__)));
    }
    const int letter = detail::ReadReference(reader);
    // What was expected depends on how far reading got: without a letter one could still follow,
    // after a letter only the end can.
    if (!reader.AtEnd())
        fail(letter == NoReference ? Tr(env::TranslateText(u"a reference letter", __FILE__, __LINE__))
                                   : Tr(env::TranslateText(u"the end of the bearing", __FILE__, __LINE__)));
    reference = letter;
    return pvc::CBrg(degrees, pvc::CAngle::Degrees);
}

CBrgFmtAbsSeconds::CBrgFmtAbsSeconds(int reference, int resolution)
    : CBrgFormatterAbs(reference), m_resolution(detail::ResolutionSeconds(resolution, 1)),
      m_steps(detail::SecondsPerCircle / m_resolution)
{
}

// The limits match those in ToParts, so the name tells which fields appear, not how fine the step
// is: a step of 120 seconds of arc is still "Degrees and minutes".
QString& CBrgFmtAbsSeconds::GetName(QString& out) const
{
    if (m_resolution >= 3600)
        out = Tr(env::TranslateText(u"Degrees", __FILE__, __LINE__));
    else if (m_resolution >= 60)
        out = Tr(env::TranslateText(u"Degrees and minutes", __FILE__, __LINE__));
    else
        out = Tr(env::TranslateText(u"Degrees, minutes and seconds", __FILE__, __LINE__));
    return out;
}

void CBrgFmtAbsSeconds::DescribeParts(CA& parts) const
{
    parts.AddField(DegreesPart, true, false);
    parts.AddText(LiteralPart, u"\u00B0 "_s);
    if (m_resolution < 3600)
    {
        parts.AddField(MinutesPart, true, false);
        parts.AddText(LiteralPart, u"' "_s);
    }
    if (m_resolution < 60)
    {
        parts.AddField(SecondsPart, true, false);
        parts.AddText(LiteralPart, u"\" "_s);
    }
    parts.AddField(ReferencePart, false, false);
}

bool CBrgFmtAbsSeconds::ToParts(CParts& parts, const pvc::CBrg& bearing, int reference) const
{
    // Set before the range check, so the reference survives when the bearing has no number.
    parts.Set(ReferencePart, reference);
    const double k = detail::RoundHalfAway(m_steps * bearing.GetValue(pvc::CAngle::Degrees) / 360);
    // A bearing lies in [0, 360), so only a NaN falls outside; a full circle is north again.
    if (!(k >= 0 && k <= m_steps))
        return true;
    // With a step of one degree, 359.7 rounds to step 360, equal to m_steps, and becomes 0 so that
    // it is written as 000° and not 360°.
    const int t = k == m_steps ? 0 : int(k) * m_resolution;
    parts.Set(DegreesPart, t / 3600);
    if (m_resolution < 3600)
        parts.Set(MinutesPart, t % 3600 / 60);
    if (m_resolution < 60)
        parts.Set(SecondsPart, t % 60);
    return true;
}

bool CBrgFmtAbsSeconds::FromParts(pvc::CBrg& out, int& reference, const CParts& parts) const
{
    if (!parts.IsSet(DegreesPart))
        return false;
    // Assigned only once the degrees are known to be set, so a false return leaves both outputs
    // unchanged. A missing reference becomes NoReference.
    reference = parts.GetOr(ReferencePart, NoReference);
    const double seconds =
        parts.Get(DegreesPart) * 3600.0 + parts.GetOr(MinutesPart, 0) * 60.0 + parts.GetOr(SecondsPart, 0);
    out = pvc::CBrg(seconds, pvc::CAngle::Seconds);
    return true;
}

QString& CBrgFmtAbsSeconds::Format(QString& out, const pvc::CBrg& bearing, int reference) const
{
    CParts parts;
    ToParts(parts, bearing, reference);
    if (parts.IsSet(DegreesPart))
        mfcx::FormatIntZeroPadded(out, parts.Get(DegreesPart), 3);
    else
        out = pmx::FormatNumberTrimmed(bearing.GetValue(pvc::CAngle::Degrees), 0, LOCALE_USER_DEFAULT);
    out += u'\u00B0';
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
    // References 0-2 have a letter; 3 (none) and unknown codes have none.
    const QString letter = pvc::CBrg::GetReferenceLetter(reference);
    if (!letter.isEmpty())
    {
        out += u' ';
        out += letter;
    }
    return out;
}

CBrgFmtAbsDegs::CBrgFmtAbsDegs(int reference, int degrees)
    : CBrgFmtAbsSeconds(reference, detail::ResolutionSeconds(degrees, 3600))
{
}

// The step is passed on in seconds of arc: 10 minutes become 600, which shows minutes but no
// seconds.
CBrgFmtAbsMinutes::CBrgFmtAbsMinutes(int reference, int minutes)
    : CBrgFmtAbsSeconds(reference, detail::ResolutionSeconds(minutes, 60))
{
}

QString FormatBrg(const pvc::CBrg& value, int reference, const CBrgFormatterAbs& formatter)
{
    QString text;
    formatter.Format(text, value, reference);
    return text;
}
} // namespace pvcui
