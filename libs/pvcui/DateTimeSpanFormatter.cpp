/*
 * Turns a length of time into text and reads such text back, both from one list of fields and
 * literals made out of the layout, the sign option and the locale's time picture. The list is
 * built on the first Format or Parse and then kept, so both walk the same items in the same order.
 * Format gets its counts from ToParts, which needs only the layout, and writes them item by item;
 * Parse follows the items with a text reader and throws where the text departs from them. Both
 * deal with the sign and the days before the main loop.
 */
#include "pvcui/DateTimeSpanFormatter.h"

#include "env/ContextScope.h"
#include "mfcx/NumberText.h"
#include "pmx/LocaleProvider.h"
#include "pmx/NumberText.h"
#include "pvcui/PictureScan.h"
#include "pvcui/TextReader.h"
#include "pvcui/UiText.h"

#include <algorithm>
#include <climits>
#include <cmath>

using namespace Qt::StringLiterals;

namespace pvcui
{
namespace
{
struct CDayWords
{
    QString singular;
    QString plural;
};

// Taken once for the whole program.
const CDayWords& DayWords()
{
    // BuildPicture stores the plural in the literal after the days, and Format and Parse look for
    // it there with startsWith, so all three must see the same words.
    static const CDayWords words{QString::fromUtf16(env::TranslateText(u" day, ", __FILE__, __LINE__)),
                                 QString::fromUtf16(env::TranslateText(u" days, ", __FILE__, __LINE__))};
    return words;
}

using detail::Tr;

bool HasDays(int layout)
{
    return layout >= 3 && layout <= 7;
}

// Layouts 4 and 5 both pass here and are not told apart anywhere below.
bool ShowsSeconds(int layout)
{
    return layout == 1 || layout == 4 || layout == 5;
}

bool IsWholeSpan(int layout)
{
    return layout >= 8 && layout <= 10;
}

// A count clamped into lo..hi; Unset for a NaN.
int ClampPart(double value, int lo, int hi)
{
    // std::clamp lets a NaN through, and converting one to int is undefined, so it is caught
    // first. Infinity needs no check: it clamps to hi.
    if (std::isnan(value))
        return mfcx::CMultiWordFormatter::Unset;
    return int(std::clamp(value, double(lo), double(hi)));
}
} // namespace

CDateTimeSpanFormatter::CDateTimeSpanFormatter(bool bSigned, int layout, LCID locale)
    : m_signed(bSigned), m_layout(layout), m_locale(locale)
{
}

void CDateTimeSpanFormatter::EnsurePicture() const
{
    // Format and Parse are const, so the picture is mutable and call_once lets one thread fill it
    // while others wait. The locale is read here, not in the constructor: what it says at the
    // first use holds for the life of the object.
    std::call_once(m_pictureBuilt, [this] { BuildPicture(); });
}

// Literal text is gathered in pending and added only when the next field is known, because that
// field may be dropped together with its separator.
void CDateTimeSpanFormatter::BuildPicture() const
{
    // After an exception call_once runs the build again, so items left from the broken attempt
    // have to go.
    m_picture.RemoveAll();
    const CDayWords& words = DayWords();

    QString time = pmx::GetLocaleInfoText(m_locale, LOCALE_STIMEFORMAT);
    if (time.isEmpty())
        time = QString::fromUtf16(env::TranslateText(u"HH:mm:ss", __FILE__, __LINE__));
    const bool addSeconds = ShowsSeconds(m_layout) && !time.contains(u's');
    time += u' ';

    QString pending;
    if (m_signed)
    {
        // The space behind the sign stays pending. Without days it leads up to the first field, as
        // in "- 36:00"; with days it becomes a literal of its own that Format skips, as in "-1
        // day, 12:00".
        m_picture.AddField(NegativePart, false, false);
        pending = u" "_s;
    }
    if (HasDays(m_layout))
    {
        if (!pending.isEmpty())
            m_picture.AddText(LiteralPart, pending);
        pending.clear();
        m_picture.AddField(DaysPart, false, false);
        pending += words.plural;
    }
    if (m_layout >= 0 && m_layout <= 7)
    {
        detail::ScanPicture(time, pending,
                            [&](char16_t c, int n, qsizetype)
                            {
                                int type = 0;
                                switch (c)
                                {
                                case u'H':
                                case u'h':
                                    type = HoursPart;
                                    break;
                                case u'm':
                                    type = MinutesPart;
                                    break;
                                case u's':
                                    // The separator gathered before the seconds goes with them:
                                    // HH:mm:ss without seconds must give 12:00, without a second
                                    // colon.
                                    if (!ShowsSeconds(m_layout))
                                    {
                                        pending.clear();
                                        return;
                                    }
                                    type = SecondsPart;
                                    break;
                                case u't':
                                    detail::CutTrailingSpace(pending);
                                    return;
                                default:
                                    pending += QString(n, QChar(c));
                                    return;
                                }
                                const bool bLong = n >= 2;
                                // Two fields with nothing between them would run their digits
                                // together and could not be read back, so a space is put in.
                                if (!m_picture.IsEmpty() && pending.isEmpty())
                                    pending = u" "_s;
                                // Layouts 2 and 6 cut to whole hours, so 1:45 shows as 01:00 in
                                // layout 2; the minutes become fixed text instead of a field.
                                // Layout 7 does the same with the hours. Parse then asks for these
                                // zeros literally and leaves the counts at 0.
                                const bool zeros = (type == HoursPart && m_layout == 7) ||
                                                   (type == MinutesPart &&
                                                    (m_layout == 2 || m_layout == 6 || m_layout == 7));
                                if (zeros)
                                {
                                    pending += bLong ? u"00"_s : u"0"_s;
                                    m_picture.AddText(LiteralPart, pending);
                                    pending.clear();
                                    return;
                                }
                                if (!pending.isEmpty())
                                    m_picture.AddText(LiteralPart, pending);
                                m_picture.AddField(type, bLong, false);
                                // pending still holds the separator before the minutes and is used
                                // a second time, so HH.mm gives 05.30.12. It must not be cleared
                                // before this.
                                if (type == MinutesPart && addSeconds)
                                {
                                    if (!pending.isEmpty())
                                        m_picture.AddText(LiteralPart, pending);
                                    m_picture.AddField(SecondsPart, bLong, false);
                                }
                                pending.clear();
                            });
    }
    else if (IsWholeSpan(m_layout))
    {
        if (!pending.isEmpty())
            m_picture.AddText(LiteralPart, pending);
        pending.clear();
        m_picture.AddField(m_layout == 8   ? TotalSecondsPart
                           : m_layout == 9 ? TotalTenthsPart
                                           : TotalHundredthsPart,
                           false, false);
    }
    if (!pending.isEmpty())
        m_picture.AddText(LiteralPart, pending);
}

bool CDateTimeSpanFormatter::ToParts(CParts& parts, const pvc::CDateTimeSpan& span) const
{
    const double value = span.GetValue();
    // The counts below come from the magnitude, so -2.75 days gives 2 days and 18 hours with the
    // sign kept apart. A NaN counts as not negative.
    parts.Set(NegativePart, value < 0 ? 1 : 0);
    const double a = std::fabs(value);
    if (IsWholeSpan(m_layout))
    {
        // Adding a half and cutting rounds to the nearest unit: 90.46 seconds are 904.6 tenths,
        // 905.1 with the half, hence 905.
        const double seconds = a * 24 * 60 * 60;
        if (m_layout == 8)
            parts.Set(TotalSecondsPart, ClampPart(std::trunc(seconds + 0.5), 0, INT_MAX));
        else if (m_layout == 9)
            parts.Set(TotalTenthsPart, ClampPart(std::trunc(seconds * 10 + 0.5), 0, INT_MAX));
        else
            parts.Set(TotalHundredthsPart, ClampPart(std::trunc(seconds * 100 + 0.5), 0, INT_MAX));
        return true;
    }
    // Such a span has no clock parts: only the sign has been set, and the other counts stay as the
    // caller passed them in.
    if (!std::isfinite(a))
        return true;
    double days = 0;
    int hours = 0, minutes = 0, seconds = 0;
    double milliseconds = 0;
    pvc::CDateTimeSpan::FromDays(a).GetParts(days, hours, minutes, seconds, milliseconds);
    if (HasDays(m_layout))
    {
        parts.Set(DaysPart, ClampPart(days, 0, INT_MAX));
        parts.Set(HoursPart, std::clamp(hours, 0, 23));
    }
    else
    {
        parts.Set(DaysPart, 0);
        // Without a day count the days move into the hours: 2.75 days give 2 * 24 + 18 = 66. The
        // sum is a double, so it cannot overflow before the clamp.
        parts.Set(HoursPart, ClampPart(days * 24 + hours, 0, INT_MAX));
    }
    parts.Set(MinutesPart, std::clamp(minutes, 0, 59));
    parts.Set(SecondsPart, std::clamp(seconds, 0, 59));
    return true;
}

QString& CDateTimeSpanFormatter::Format(QString& out, const pvc::CDateTimeSpan& span) const
{
    EnsurePicture();
    out.clear();
    // ToParts returns true for these spans too, and in a whole-span layout it turns infinity into
    // INT_MAX, so they are stopped here.
    if (!std::isfinite(span.GetValue()))
        return out;
    CParts parts;
    ToParts(parts, span);

    int index = 0;
    const int size = m_picture.GetSize();
    if (m_signed && index < size && m_picture[index].type == NegativePart)
    {
        out += parts.Get(NegativePart) == 1 ? u'-' : u'+';
        ++index;
    }
    if (HasDays(m_layout))
    {
        if (m_signed && index < size && m_picture[index].type == LiteralPart)
            ++index;
        if (index < size && m_picture[index].type == DaysPart)
            ++index;
        const int days = parts.Get(DaysPart);
        // With no days both the number and the word are left out, so 0.25 days gives 06:00.
        if (days != 0)
        {
            mfcx::AppendIntZeroPadded(out, days, 1);
            out += days == 1 ? DayWords().singular : DayWords().plural;
        }
        // The literal after the days holds the day word; what the time picture put after it stays.
        if (index < size && m_picture[index].type == LiteralPart)
        {
            // In layout 7 with HH:mm:ss this literal is " days, 00": the word has been written
            // above in the right number, and only 00 is still to come.
            const QString& literal = m_picture[index].text;
            if (literal.startsWith(DayWords().plural))
                out += QStringView(literal).mid(DayWords().plural.size());
            ++index;
        }
    }
    for (; index < size; ++index)
    {
        const CA::C& part = m_picture[index];
        const int value = parts.Get(part.type);
        switch (part.type)
        {
        case HoursPart:
        case MinutesPart:
        case SecondsPart:
            mfcx::AppendIntZeroPadded(out, value, part.bLong ? 2 : 1);
            break;
        case TotalSecondsPart:
            mfcx::AppendIntZeroPadded(out, value, 1);
            break;
        case TotalTenthsPart:
            // A zero decimal is not shown: 900 tenths give 90, while 905 give 90.5 with the user's
            // decimal sign.
            if (value % 10 == 0)
                mfcx::AppendIntZeroPadded(out, value / 10, 1);
            else
                out += pmx::FormatNumber(value / 10.0, 1, LOCALE_USER_DEFAULT);
            break;
        case TotalHundredthsPart:
            // 200 hundredths give 2, 120 give 1.2 and 123 give 1.23.
            if (value % 100 == 0)
                mfcx::AppendIntZeroPadded(out, value / 100, 1);
            else
                out += pmx::FormatNumber(value / 100.0, value % 10 == 0 ? 1 : 2, LOCALE_USER_DEFAULT);
            break;
        case LiteralPart:
            out += part.text;
            break;
        default:
            break;
        }
    }
    // A span that shows as zero has no direction.
    if (m_signed && !std::any_of(out.cbegin(), out.cend(), [](QChar c) { return c >= u'1' && c <= u'9'; }))
        out.remove(0, 1);
    // Only the sign was removed: layout 0 keeps the space behind it, " 00:00", while layout 3
    // never wrote one.
    return out;
}

pvc::CDateTimeSpan CDateTimeSpanFormatter::Parse(const QString& text) const
{
    EnsurePicture();
    detail::CTextReader reader(text);
    // The message names the reader's position at the time of the call, so a bad field must be
    // rewound to its start first.
    const auto fail = [&](const QString& expected)
    {
        detail::ThrowUnreadable(
            Tr(env::TranslateText(u"Unable to read the length of time", __FILE__, __LINE__)), text,
            reader.GetPosition(), expected, __FILE__, __LINE__);
    };

    // A field out of range is reported where it starts.
    const auto readField = [&](int& value, int maxDigits, int maximum, const QString& expected)
    {
        const qsizetype start = reader.GetPosition();
        if (!reader.ReadDigits(value, maxDigits) || value > maximum)
        {
            reader.SetPosition(start);
            fail(expected);
        }
    };

    bool negative = false;
    int days = 0;
    long long hours = 0;
    int minutes = 0;
    int seconds = 0;
    // Stays negative unless a whole-span field is read, which later decides how the result is
    // made.
    double totalSeconds = -1;

    int index = 0;
    const int size = m_picture.GetSize();
    reader.SkipSpace();
    if (m_signed && index < size && m_picture[index].type == NegativePart)
    {
        // A missing sign means plus, as Format writes none for a span that shows as zero.
        if (reader.MatchChar(u'-'))
            negative = true;
        else
            reader.MatchChar(u'+');
        ++index;
        if (index < size && m_picture[index].type == LiteralPart && m_picture[index].text.trimmed().isEmpty())
        {
            reader.SkipSpace();
            ++index;
        }
    }
    if (HasDays(m_layout) && index < size && m_picture[index].type == DaysPart)
    {
        ++index;
        // The days are left out when there are none.
        const qsizetype start = reader.GetPosition();
        int count = 0;
        // A number is a day count only if a day word follows. In "06:00" the 6 is read, no word is
        // found, and the reader goes back so that the hours can read it again.
        if (reader.ReadDigits(count, 9))
        {
            reader.SkipSpace();
            const QStringList words{DayWords().plural.trimmed(), DayWords().singular.trimmed()};
            if (reader.MatchLongest(words) >= 0)
                days = count;
            else
                reader.SetPosition(start);
        }
        reader.SkipSpace();
        if (index < size && m_picture[index].type == LiteralPart)
        {
            // The day word may be missing, but not the fixed text behind it: layout 7 still needs
            // its 00.
            const QString& literal = m_picture[index].text;
            if (literal.startsWith(DayWords().plural) &&
                !reader.MatchLiteral(QStringView(literal).mid(DayWords().plural.size())))
                fail(u'"' + literal.mid(DayWords().plural.size()) + u'"');
            ++index;
        }
    }
    for (; index < size; ++index)
    {
        const CA::C& part = m_picture[index];
        switch (part.type)
        {
        case HoursPart:
        {
            int value = 0;
            // Next to a day count the hours end at 23; otherwise they may have up to nine digits,
            // which fit an int, as in 84:00.
            readField(value, HasDays(m_layout) ? 2 : 9, HasDays(m_layout) ? 23 : INT_MAX,
                      Tr(env::TranslateText(u"the hours", __FILE__, __LINE__)));
            hours = value;
            break;
        }
        case MinutesPart:
            readField(minutes, 2, 59, Tr(env::TranslateText(u"minutes from 0 to 59", __FILE__, __LINE__)));
            break;
        case SecondsPart:
            readField(seconds, 2, 59, Tr(env::TranslateText(u"seconds from 0 to 59", __FILE__, __LINE__)));
            break;
        case TotalSecondsPart:
        case TotalTenthsPart:
        case TotalHundredthsPart:
        {
            // Whole seconds as digits; with tenths or hundredths, in the user's number format.
            const qsizetype start = reader.GetPosition();
            // A signed layout has read its sign already, so a negative number is refused here.
            if (!reader.ReadLocaleNumber(totalSeconds, LOCALE_USER_DEFAULT, QChar()) || totalSeconds < 0 ||
                (part.type == TotalSecondsPart && totalSeconds != std::floor(totalSeconds)))
            {
                reader.SetPosition(start);
                fail(Tr(env::TranslateText(u"a number of seconds", __FILE__, __LINE__)));
            }
            break;
        }
        case LiteralPart:
            if (!reader.MatchLiteral(part.text))
                fail(u'"' + part.text + u'"');
            break;
        default:
            break;
        }
    }
    if (!reader.AtEnd())
        fail(Tr(env::TranslateText(u"nothing more", __FILE__, __LINE__)));

    // The hours go in as a fraction of the days: 36 hours are 1.5. The sign is applied last, to
    // the whole, so "-1 day, 12:00" is -1.5 and not -0.5.
    const double magnitude =
        totalSeconds >= 0 ? totalSeconds / 86400
                          : pvc::CDateTimeSpan(days + double(hours) / 24, 0, minutes, seconds).GetValue();
    return pvc::CDateTimeSpan::FromDays(negative ? -magnitude : magnitude);
}

QString GetSpanLocaleSignature(LCID locale)
{
    // The raw picture, without the HH:mm:ss that BuildPicture falls back on: an empty one gives
    // just the line end.
    return pmx::GetLocaleInfoText(locale, LOCALE_STIMEFORMAT) + u'\n';
}
} // namespace pvcui
