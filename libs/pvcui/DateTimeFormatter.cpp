/*
 * Turns date-times into text and parts and back, following a picture: a list of fields and literal
 * texts derived from the locale's date and time patterns and the two style numbers. The picture is
 * built once, on first use, and then drives Format, ReadText and CopyPicture, while ToParts and
 * FromParts take only the 12-hour flag from it. Parse runs ReadText to fill parts, completes the
 * date where the text has none, and lets FromParts make the value. Date styles from 3 up describe
 * days relative to GetNow, so their text depends on the current day as well as on the value.
 */
#include "pvcui/DateTimeFormatter.h"

#include "env/ContextScope.h"
#include "mfcx/NumberText.h"
#include "pmx/LocaleProvider.h"
#include "pvc/Calendar.h"
#include "pvcui/Clock.h"
#include "pvcui/PictureScan.h"
#include "pvcui/TextReader.h"
#include "pvcui/UiText.h"

using namespace Qt::StringLiterals;

namespace pvcui
{
namespace
{
bool HasAny(const QString& text, QStringView letters)
{
    for (QChar c : letters)
        if (text.contains(c))
            return true;
    return false;
}

// A locale text, or the fallback when the locale has none.
QString LocaleTextOr(LCID locale, LCTYPE item, const QString& fallback)
{
    QString text = pmx::GetLocaleInfoText(locale, item);
    return text.isEmpty() ? fallback : text;
}

using detail::Tr;

QString TranslatedUninitialised()
{
    return QString::fromUtf16(env::TranslateText(u"Uninitialised", __FILE__, __LINE__));
}

QString TranslatedTomorrow()
{
    return QString::fromUtf16(env::TranslateText(u"Tomorrow", __FILE__, __LINE__));
}
} // namespace

// What Format needs of a value; ToParts adds the daylight-saving choice.
struct CDateTimeFormatter::CLocalParts
{
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    double millisecond = 0;
};

// Nothing is read from the locale here; the patterns are fetched when the picture is first needed.
CDateTimeFormatter::CDateTimeFormatter(int dateStyle, int timeStyle, const TIME_ZONE_INFORMATION& zone,
                                       LCID locale, int dstMode)
    : m_dateStyle(dateStyle), m_timeStyle(timeStyle), m_zone(&zone), m_locale(locale), m_dstMode(dstMode)
{
}

// Every method that reads m_picture or m_twelveHour needs this to have run first. The once flag
// lets several threads share a const formatter, and it also means that the picture stays as first
// built even if the locale's patterns change later.
void CDateTimeFormatter::EnsurePicture() const
{
    std::call_once(m_pictureBuilt, [this] { BuildPicture(); });
}

// Joins the date and time patterns into one text and scans it run by run. Text between fields
// gathers in pending and is written as a literal just before the next field, which lets a dropped
// field take its separator along.
void CDateTimeFormatter::BuildPicture() const
{
    // If an earlier attempt ended in an exception, call_once runs this again, so it has to start
    // from an empty picture.
    m_picture.RemoveAll();
    m_twelveHour = false;
    QString text;
    if (m_dateStyle != 0)
    {
        // Styles 2 and 4 use the long date, the other non-zero styles the short one.
        const LCTYPE item = m_dateStyle == 2 || m_dateStyle == 4 ? LOCALE_SLONGDATE : LOCALE_SSHORTDATE;
        QString date = pmx::GetLocaleInfoText(m_locale, item);
        // FromParts needs a month and a year, so a pattern lacking the day, month or year is
        // replaced as a whole.
        if (!date.contains(u'd') || !date.contains(u'M') || !date.contains(u'y'))
            date = u"dd MMM yyyy"_s;
        text += date + u' ';
    }
    // Marks where the date half ends. The same scan covers both halves, and a letter is
    // interpreted by the half it stands in.
    const qsizetype dateLength = text.size();

    bool addSeconds = false;
    bool keepAmPm = false;
    if (m_timeStyle != 0)
    {
        QString time = pmx::GetLocaleInfoText(m_locale, LOCALE_STIMEFORMAT);
        if (!HasAny(time, u"Hh") || !time.contains(u'm'))
            time = u"HH:mm:ss"_s;
        // Styles 3, 7 and 9 show seconds even when the locale's pattern has none. Styles 1 and 5
        // show them only if the pattern does.
        addSeconds = (m_timeStyle == 3 || m_timeStyle == 7 || m_timeStyle == 9) && !time.contains(u's');
        // Styles 5 to 9 are 24-hour styles whatever the locale prefers.
        keepAmPm = time.contains(u't') && !(m_timeStyle >= 5 && m_timeStyle <= 9);
        text += time + u' ';
    }

    const bool secondsShown =
        m_timeStyle == 1 || m_timeStyle == 3 || m_timeStyle == 5 || m_timeStyle == 7 || m_timeStyle == 9;
    // These styles keep the minute position but fill it with fixed zeros.
    const bool hourOnly = m_timeStyle == 4 || m_timeStyle == 8;
    QString pending;
    detail::ScanPicture(text, pending,
                        [&](char16_t c, int n, qsizetype end)
                        {
                            // A type still 0 after the switches means the run is no field and
                            // belongs to the literal text.
                            int type = 0;
                            bool bLong = false;
                            bool bAlt = true;
                            if (end < dateLength)
                            {
                                switch (c)
                                {
                                case u'd':
                                    // One or two letters are the day number, more are the day's
                                    // name. The long flag then means two digits for a number and
                                    // the full name for a name: d and ddd are short, dd and dddd
                                    // long.
                                    type = n <= 2 ? DayPart : DayNamePart;
                                    bLong = n <= 2 ? n == 2 : n >= 4;
                                    bAlt = n > 2;
                                    break;
                                case u'M':
                                    type = MonthPart;
                                    bLong = n == 2 || n >= 4;
                                    // For months the alternative form is the number, so M and MM
                                    // are digits while MMM and MMMM are names.
                                    bAlt = n <= 2;
                                    break;
                                case u'y':
                                    type = YearPart;
                                    // Set for any run length, because the year is written with
                                    // four digits even for a yy pattern.
                                    bLong = true;
                                    break;
                                default:
                                    break;
                                }
                            }
                            else
                            {
                                switch (c)
                                {
                                case u'H':
                                    type = Hour24Part;
                                    bLong = n >= 2;
                                    break;
                                case u'h':
                                    // Without an AM or PM text a 12-hour number would be
                                    // ambiguous, so the field becomes a 24-hour one.
                                    type = keepAmPm ? Hour12Part : Hour24Part;
                                    bLong = n >= 2;
                                    break;
                                case u'm':
                                    type = MinutePart;
                                    bLong = n >= 2;
                                    break;
                                case u's':
                                    // In h:mm:ss tt the colon waiting in pending is dropped too,
                                    // which leaves h:mm tt.
                                    if (!secondsShown)
                                    {
                                        // The separator before the seconds goes with them.
                                        pending.clear();
                                        return;
                                    }
                                    type = SecondPart;
                                    bLong = n >= 2;
                                    break;
                                case u't':
                                    if (!keepAmPm)
                                    {
                                        // Removes the space that stood before the AM or PM text,
                                        // so that no gap is left in its place.
                                        detail::CutTrailingSpace(pending);
                                        return;
                                    }
                                    type = AmPmPart;
                                    break;
                                default:
                                    break;
                                }
                            }
                            if (type == 0)
                            {
                                pending += QString(n, QChar(c));
                                return;
                            }

                            // Two fields never touch.
                            if (!m_picture.IsEmpty() && pending.isEmpty())
                                pending = u" "_s;
                            if (type == MinutePart && hourOnly)
                            {
                                // The zeros become part of the literal, for example \":00\" after
                                // the hour. There is then no minute field, and FromParts counts
                                // the unset minute as 0.
                                pending += QString(bLong ? 2 : 1, u'0');
                                m_picture.AddText(LiteralPart, pending);
                                pending.clear();
                                return;
                            }
                            if (!pending.isEmpty())
                                m_picture.AddText(LiteralPart, pending);
                            m_picture.AddField(type, bLong, bAlt);
                            if (type == Hour12Part)
                                m_twelveHour = true;
                            bool secondsLong = bLong;
                            bool seconds = type == SecondPart;
                            // The separator before the minutes is still in pending and is used
                            // again before the added seconds: HH:mm becomes HH:mm:ss, and HH.mm
                            // becomes HH.mm.ss. For this reason pending may be cleared only at the
                            // end.
                            if (type == MinutePart && addSeconds)
                            {
                                if (!pending.isEmpty())
                                    m_picture.AddText(LiteralPart, pending);
                                m_picture.AddField(SecondPart, bLong, true);
                                seconds = true;
                            }
                            // Style 9 follows the seconds with a point and hundredths, whether the
                            // seconds came from the pattern or were added above.
                            if (seconds && m_timeStyle == 9)
                            {
                                m_picture.AddText(LiteralPart, u"."_s);
                                m_picture.AddField(HundredthPart, secondsLong, true);
                            }
                            pending.clear();
                        });
    if (!pending.isEmpty())
        m_picture.AddText(LiteralPart, pending);
}

// Hands out a copy, so a caller can change its own list without touching the shared picture.
void CDateTimeFormatter::CopyPicture(CA& out) const
{
    EnsurePicture();
    out = m_picture;
    out.current = -1;
}

// Date and time must use the same zone and daylight-saving mode, or around midnight the two could
// belong to different local days.
void CDateTimeFormatter::Split(CLocalParts& local, const pvc::CDateTime& value) const noexcept
{
    value.GetDate(local.year, local.month, local.day, m_zone, m_dstMode);
    value.GetTime(local.hour, local.minute, local.second, local.millisecond, m_zone, m_dstMode);
}

// Fills every part, including those the picture doesn't show, so nothing is lost when the parts go
// back through FromParts. The hour goes only into the field that matches the picture.
bool CDateTimeFormatter::ToParts(CParts& parts, const pvc::CDateTime& value) const
{
    // The 12-hour flag comes from the picture.
    EnsurePicture();
    CLocalParts local;
    Split(local, value);
    parts.Set(DayNamePart, GetDayOfWeek(local.year, local.month, local.day));
    parts.Set(DayPart, local.day);
    parts.Set(MonthPart, local.month);
    parts.Set(YearPart, local.year);
    if (m_twelveHour)
        parts.Set(Hour12Part, local.hour % 12);
    else
        parts.Set(Hour24Part, local.hour);
    parts.Set(AmPmPart, local.hour / 12);
    parts.Set(MinutePart, local.minute);
    parts.Set(SecondPart, local.second);
    parts.Set(HundredthPart, ToPartInt(local.millisecond * 0.1));
    int choice = m_dstMode;
    // A fixed mode is passed on as it is. Otherwise the period the value lies in is recorded, so
    // that an hour that occurs twice when the clocks go back returns to the same instant in
    // FromParts.
    if (m_dstMode != pvc::CDateTime::DaylightTime && m_dstMode != pvc::CDateTime::StandardTime)
    {
        if (m_zone.IsUtc() || !m_zone.UsesDaylightSaving())
            choice = pvc::CDateTime::StandardTime;
        else
            choice =
                value.IsDaylightTime(m_zone) ? pvc::CDateTime::DaylightTime : pvc::CDateTime::StandardTime;
    }
    parts.Set(DstChoicePart, choice);
    return true;
}

// Builds the value from local parts. The result false means that the daylight-saving choice was
// ambiguous, not that nothing was made: out is set in either case. A missing day counts as 1 and
// missing times as 0, but month and year have no fallback and must be set.
bool CDateTimeFormatter::FromParts(const CParts& parts, pvc::CDateTime& out) const
{
    EnsurePicture();
    const int day = parts.GetOr(DayPart, 1);
    const int month = parts.Get(MonthPart);
    const int year = parts.Get(YearPart);
    // In 64 bits, so that no part value overflows; an hour outside the day makes the date-time invalid.
    long long hour = 0;
    if (m_twelveHour)
        hour = (long long)parts.GetOr(Hour12Part, 0) + 12LL * parts.GetOr(AmPmPart, 0);
    else
        hour = parts.GetOr(Hour24Part, 0);
    const int hourOfDay = hour >= 0 && hour <= 23 ? int(hour) : -1;
    const int minute = parts.GetOr(MinutePart, 0);
    const int second = parts.GetOr(SecondPart, 0);
    const double millisecond = double(parts.GetOr(HundredthPart, 0)) * 10;

    // A choice in the parts takes precedence over the formatter's mode. Only when both are
    // automatic is the choice worked out below.
    int mode = parts.GetOr(DstChoicePart, pvc::CDateTime::AutomaticDst);
    if (mode == pvc::CDateTime::AutomaticDst)
        mode = m_dstMode;
    bool unambiguous = true;
    if (mode == pvc::CDateTime::AutomaticDst && !m_zone.IsUtc() && m_zone.UsesDaylightSaving())
    {
        // The same clock time is read once as standard and once as daylight time, and both
        // instants are tested against the year's daylight period. In summer both fall inside it,
        // in winter neither does.
        const pvc::CDateTime standard = pvc::CDateTime::FromLocalDateTime(
            year, month, day, hourOfDay, minute, second, millisecond, m_zone, pvc::CDateTime::StandardTime);
        const pvc::CDateTime daylight = pvc::CDateTime::FromLocalDateTime(
            year, month, day, hourOfDay, minute, second, millisecond, m_zone, pvc::CDateTime::DaylightTime);
        const pvc::CDateTime begin =
            pvc::CDateTime::GetZoneTransition(pvc::CTimeZone::DaylightPeriod, m_zone, year);
        const pvc::CDateTime end =
            pvc::CDateTime::GetZoneTransition(pvc::CTimeZone::StandardPeriod, m_zone, year);
        const bool standardInDaylight = standard.IsInDaylightPeriod(begin, end);
        const bool daylightInDaylight = daylight.IsInDaylightPeriod(begin, end);
        // When the two readings disagree, as they do around a clock change, daylight time is taken
        // and the result reports the ambiguity.
        mode = !standardInDaylight && !daylightInDaylight ? pvc::CDateTime::StandardTime
                                                          : pvc::CDateTime::DaylightTime;
        unambiguous = standardInDaylight == daylightInDaylight;
    }
    out = pvc::CDateTime::FromLocalDateTime(year, month, day, hourOfDay, minute, second, millisecond, m_zone,
                                            mode);
    return unambiguous;
}

// Walks the picture and writes each part. When the date isn't shown, the day position carries a
// word for the day or nothing, and the month and year positions vanish together with the literals
// after them.
QString& CDateTimeFormatter::Format(QString& out, const pvc::CDateTime& value) const
{
    EnsurePicture();
    if (value.IsUninitialised())
        return out = TranslatedUninitialised();

    CLocalParts local;
    Split(local, value);
    // Styles 1 and 2 always show the date; for the relative styles the distance from today
    // decides.
    bool showDate = m_dateStyle == 1 || m_dateStyle == 2;
    int days = 0;
    bool todayLike = false;
    if (m_dateStyle >= 3)
    {
        days = GetNow().GetDaysBetween(value, m_zone);
        // Midnight at the start of tomorrow is treated as belonging to today, so it appears as a
        // time without a day word.
        todayLike = days == 0 || (days == 1 && local.hour == 0 && local.minute == 0);
        // A past day also shows in full.
        showDate = m_dateStyle <= 4 && unsigned(days) > 6;
    }
    const int dayOfWeek = GetDayOfWeek(local.year, local.month, local.day);

    out.clear();
    // With M/d/yyyy h:mm tt and a value tomorrow at 9:05, the month and its slash vanish, the day
    // writes the word for tomorrow, the second slash becomes a single space, and the year and its
    // space vanish. The result is Tomorrow 9:05 AM.
    bool needSpace = false;
    bool skipLiteral = false;
    for (const CA::C& part : m_picture)
    {
        const int width = part.bLong ? 2 : 1;
        switch (part.type)
        {
        case DayNamePart:
            out += GetDayName(dayOfWeek, part.bLong);
            break;
        case DayPart:
            if (showDate)
                mfcx::AppendIntZeroPadded(out, local.day, width);
            else
            {
                if (!todayLike)
                {
                    // The width of the day number selects the name here: a dd field gives the full
                    // name, a d field the abbreviated one.
                    out += days == 1 ? TranslatedTomorrow() : GetDayName(dayOfWeek, part.bLong);
                    needSpace = true;
                }
                skipLiteral = true;
            }
            break;
        case MonthPart:
            if (!showDate)
                skipLiteral = true;
            else if (part.bAlt)
                mfcx::AppendIntZeroPadded(out, local.month, width);
            else
                out += GetMonthName(local.month - 1, part.bLong);
            break;
        case YearPart:
            if (showDate)
                mfcx::AppendIntZeroPadded(out, local.year, 4);
            else
                skipLiteral = true;
            break;
        case Hour12Part:
            // Maps 0 and 12 to 12 and leaves 1 to 11 alone: for 13:00, (1 + 11) % 12 + 1 = 1.
            mfcx::AppendIntZeroPadded(out, (local.hour % 12 + 11) % 12 + 1, width);
            break;
        case Hour24Part:
            mfcx::AppendIntZeroPadded(out, local.hour, width);
            break;
        case MinutePart:
            mfcx::AppendIntZeroPadded(out, local.minute, width);
            break;
        case SecondPart:
            mfcx::AppendIntZeroPadded(out, local.second, width);
            break;
        case HundredthPart:
            mfcx::AppendIntZeroPadded(out, ToPartInt(local.millisecond * 0.1), width);
            break;
        case AmPmPart:
            out += GetAmPmText(local.hour / 12);
            break;
        case LiteralPart:
            // The flag covers a single literal, so the separators between the time fields are
            // written as usual.
            if (skipLiteral)
            {
                if (needSpace)
                {
                    out += u' ';
                    needSpace = false;
                }
                skipLiteral = false;
            }
            else
                out += part.text;
            break;
        default:
            break;
        }
    }
    return out;
}

// Reads the text along the picture, the reverse of Format. With relative set, it expects the form
// without a date and returns the distance from today in days. On failure stop and expected
// describe where and what was wanted, and parts may be partly filled. The picture must already be
// built, because this method doesn't ensure it.
bool CDateTimeFormatter::ReadText(const QString& text, bool relative, CParts& parts, int& days,
                                  qsizetype& stop, QString& expected) const
{
    detail::CTextReader reader(text);
    QStringList dayNames, shortDayNames, monthNames, shortMonthNames, amPm;
    GetDayNames(dayNames, shortDayNames);
    // Full names take indexes 0 to 6 and abbreviations 7 to 13, so an index modulo 7 is the day,
    // counted from Monday.
    dayNames += shortDayNames;
    const auto fail = [&](const QString& what)
    {
        stop = reader.GetPosition();
        expected = what;
        return false;
    };
    // Limits only the number of digits. Whether the value fits its field is left to the date-time
    // made from the parts.
    const auto readNumber = [&](int type, int maxDigits, const QString& what)
    {
        int value = 0;
        if (!reader.ReadDigits(value, maxDigits))
            return fail(what);
        parts.Set(type, value);
        return true;
    };

    days = 0;
    bool skipLiteral = false;
    reader.SkipSpace();
    for (const CA::C& part : m_picture)
    {
        switch (part.type)
        {
        case DayNamePart:
            // The name must be there but isn't stored; the date comes from the other fields.
            if (reader.MatchLongest(dayNames) < 0)
                return fail(Tr(env::TranslateText(u"the name of a day", __FILE__, __LINE__)));
            break;
        case DayPart:
            if (!relative)
            {
                if (!readNumber(DayPart, 2,
                                Tr(env::TranslateText(u"the day of the month", __FILE__, __LINE__))))
                    return false;
                break;
            }
            // Today shows no day, tomorrow a word and the next days their names.
            if (reader.MatchLiteral(TranslatedTomorrow()))
                days = 1;
            else if (const int name = reader.MatchLongest(dayNames); name >= 0)
            {
                const pvc::CDateTime now = GetNow();
                int year = 0, month = 0, day = 0;
                now.GetDate(year, month, day, m_zone, pvc::CDateTime::AutomaticDst);
                // Counts forward to the next day of that name. With today a Friday (4) and the
                // text Monday (0), (0 - 4 + 7) % 7 = 3 days. Today's own name gives 0.
                days = (name % 7 - GetDayOfWeek(year, month, day) + 7) % 7;
            }
            skipLiteral = true;
            break;
        case MonthPart:
            if (relative)
                skipLiteral = true;
            else if (part.bAlt)
            {
                if (!readNumber(MonthPart, 2, Tr(env::TranslateText(u"the month", __FILE__, __LINE__))))
                    return false;
            }
            else
            {
                // Fetched only for pictures that spell out the month, and kept for the rest of
                // this call.
                if (monthNames.isEmpty())
                {
                    GetMonthNames(monthNames, shortMonthNames);
                    monthNames += shortMonthNames;
                }
                const int name = reader.MatchLongest(monthNames);
                if (name < 0)
                    return fail(Tr(env::TranslateText(u"the name of a month", __FILE__, __LINE__)));
                // Full names are 0 to 11 and abbreviations 12 to 23. An abbreviation for May at
                // index 16 gives 16 % 12 + 1 = 5.
                parts.Set(MonthPart, name % 12 + 1);
            }
            break;
        case YearPart:
            if (relative)
                skipLiteral = true;
            else if (!readNumber(YearPart, 4, Tr(env::TranslateText(u"the year", __FILE__, __LINE__))))
                return false;
            break;
        case Hour12Part:
        {
            int hour = 0;
            const qsizetype start = reader.GetPosition();
            if (!reader.ReadDigits(hour, 2) || hour < 1 || hour > 12)
            {
                // Goes back to the start of the number, so that the error points at the hour
                // itself and not behind it.
                reader.SetPosition(start);
                return fail(Tr(env::TranslateText(u"an hour from 1 to 12", __FILE__, __LINE__)));
            }
            // Stores 12 as 0, the form ToParts uses and FromParts expects.
            parts.Set(Hour12Part, hour % 12);
            break;
        }
        case Hour24Part:
            if (!readNumber(Hour24Part, 2, Tr(env::TranslateText(u"the hour", __FILE__, __LINE__))))
                return false;
            break;
        case MinutePart:
            if (!readNumber(MinutePart, 2, Tr(env::TranslateText(u"the minutes", __FILE__, __LINE__))))
                return false;
            break;
        case SecondPart:
            if (!readNumber(SecondPart, 2, Tr(env::TranslateText(u"the seconds", __FILE__, __LINE__))))
                return false;
            break;
        case HundredthPart:
            if (!readNumber(HundredthPart, 2,
                            Tr(env::TranslateText(u"the hundredths of a second", __FILE__, __LINE__))))
                return false;
            break;
        case AmPmPart:
        {
            if (amPm.isEmpty())
                GetAmPmTexts(amPm);
            const int index = reader.MatchLongest(amPm);
            if (index < 0)
                return fail(Tr(env::TranslateText(u"AM or PM", __FILE__, __LINE__)));
            // The index serves as the value: 0 for the morning and 1 for the afternoon, which
            // FromParts multiplies by 12.
            parts.Set(AmPmPart, index);
            break;
        }
        case LiteralPart:
            // After a position with no date text, only spaces are skipped, since Format writes at
            // most one space there.
            if (skipLiteral)
            {
                reader.SkipSpace();
                skipLiteral = false;
            }
            else if (!reader.MatchLiteral(part.text))
                return fail(u'"' + part.text + u'"');
            break;
        default:
            break;
        }
    }
    // Text left over after the last part is an error, so a correct beginning alone isn't enough.
    if (!reader.AtEnd())
        return fail(Tr(env::TranslateText(u"nothing more", __FILE__, __LINE__)));
    return true;
}

// Tries the full date first and, for the relative styles, the form without one. Throws through
// detail::ThrowUnreadable when neither fits or when the parts make no valid date-time.
pvc::CDateTime CDateTimeFormatter::Parse(const QString& text) const
{
    EnsurePicture();
    const auto description = [] {
        return QString::fromUtf16(
            env::TranslateText(u"Unable to read the date and time", __FILE__, __LINE__));
    };
    CParts parts;
    int days = 0;
    qsizetype stop = 0;
    QString expected;
    bool read = ReadText(text, false, parts, days, stop, expected);
    if (!read && m_dateStyle >= 3)
    {
        // A separate set, so that fields filled by the failed first attempt can't get into the
        // result.
        CParts relativeParts;
        qsizetype relativeStop = 0;
        QString relativeExpected;
        read = ReadText(text, true, relativeParts, days, relativeStop, relativeExpected);
        if (read)
        {
            // The day counts from today's local date.
            int year = 0, month = 0, day = 0;
            GetNow().GetDate(year, month, day, m_zone, pvc::CDateTime::AutomaticDst);
            // Adding to a day number carries over the ends of months and years: 30 April plus 3
            // days is 3 May.
            pvc::CalendarFromDayNumber(pvc::GetDayNumber(year, month, day) + days, year, month, day);
            relativeParts.Set(YearPart, year);
            relativeParts.Set(MonthPart, month);
            relativeParts.Set(DayPart, day);
            parts = relativeParts;
        }
        else if (relativeStop > stop)
        {
            stop = relativeStop;
            expected = relativeExpected;
        }
    }
    if (!read)
        detail::ThrowUnreadable(description(), text, stop, expected, __FILE__, __LINE__);
    if (m_dateStyle == 0)
    {
        // A time alone is a time of today.
        int year = 0, month = 0, day = 0;
        GetNow().GetDate(year, month, day, m_zone, pvc::CDateTime::AutomaticDst);
        parts.Set(YearPart, year);
        parts.Set(MonthPart, month);
        parts.Set(DayPart, day);
    }
    pvc::CDateTime value;
    // The result isn't needed: false only marks an ambiguous clock change, and the daylight
    // reading is accepted.
    FromParts(parts, value);
    // Fields can be well formed and still make no date-time: an hour of 24 is read as digits, but
    // FromParts turns it into -1. No single character is to blame, so the position is the start of
    // the text.
    if (value.IsUninitialised())
        detail::ThrowUnreadable(
            description(), text, 0,
            QString::fromUtf16(env::TranslateText(u"a valid date and time", __FILE__, __LINE__)), __FILE__,
            __LINE__);
    return value;
}

// Takes 0 for Monday to 6 for Sunday and gives an empty text for anything else.
QString CDateTimeFormatter::GetDayName(int dayOfWeek, bool bLong) const
{
    if (dayOfWeek < 0 || dayOfWeek > 6)
        return {};
    // The locale constants for the seven names are consecutive and begin with Monday, so the day
    // can simply be added.
    const LCTYPE item = (bLong ? LOCALE_SDAYNAME1 : LOCALE_SABBREVDAYNAME1) + LCTYPE(dayOfWeek);
    return LocaleTextOr(m_locale, item, QString(QChar(u"MTWTFSS"[dayOfWeek])));
}

// The order of the lists matters: ReadText derives the day from the index of the matching name.
void CDateTimeFormatter::GetDayNames(QStringList& longNames, QStringList& shortNames) const
{
    longNames.clear();
    shortNames.clear();
    for (int d = 0; d < 7; ++d)
    {
        longNames.append(GetDayName(d, true));
        shortNames.append(GetDayName(d, false));
    }
}

// Counts months from 0, unlike the month part, which counts from 1; Format subtracts 1 for this
// reason. Without a locale name the month's number is used, so index 4 gives 5.
QString CDateTimeFormatter::GetMonthName(int month, bool bLong) const
{
    if (month < 0 || month > 11)
        return {};
    const LCTYPE item = (bLong ? LOCALE_SMONTHNAME1 : LOCALE_SABBREVMONTHNAME1) + LCTYPE(month);
    return LocaleTextOr(m_locale, item, QString::number(month + 1));
}

void CDateTimeFormatter::GetMonthNames(QStringList& longNames, QStringList& shortNames) const
{
    longNames.clear();
    shortNames.clear();
    for (int m = 0; m < 12; ++m)
    {
        longNames.append(GetMonthName(m, true));
        shortNames.append(GetMonthName(m, false));
    }
}

// Expects hour / 12, so 0 or 1; other values give an empty text. The fallbacks serve locales that
// define no such texts.
QString CDateTimeFormatter::GetAmPmText(int amPm) const
{
    if (amPm == 0)
        return LocaleTextOr(m_locale, LOCALE_S1159, u"am"_s);
    if (amPm == 1)
        return LocaleTextOr(m_locale, LOCALE_S2359, u"pm"_s);
    return {};
}

void CDateTimeFormatter::GetAmPmTexts(QStringList& texts) const
{
    texts = QStringList{GetAmPmText(0), GetAmPmText(1)};
}

int CDateTimeFormatter::GetDayOfWeek(int year, int month, int day) noexcept
{
    // Moves the start of the week from Sunday to Monday: 0 becomes 6 and 1 becomes 0. Adding 6
    // instead of subtracting 1 keeps the remainder from going negative.
    return (pvc::GetDayOfWeek(year, month, day) + 6) % 7;
}

int CDateTimeFormatter::GetDaysInMonth(int year, int month) noexcept
{
    return pvc::GetDaysInMonth(year, month);
}

int CDateTimeFormatter::GetCurrentYear() const noexcept
{
    // Taken in the formatter's zone, where the year can already differ from that of another zone
    // around New Year.
    return GetNow().GetYear(m_zone, m_dstMode);
}

int CDateTimeFormatter::GetCurrentMonth() const noexcept
{
    return GetNow().GetMonth(m_zone, m_dstMode);
}

QString FormatDateTime(const pvc::CDateTime& value, const CDateTimeFormatter& formatter)
{
    QString text;
    formatter.Format(text, value);
    return text;
}

// Joins the locale texts the formatter depends on into one string for comparison. The first day
// and month names stand for their whole lists. The line break after each item keeps neighbouring
// texts apart, so that ab and c don't look like a and bc.
QString GetLocaleSignature(LCID locale)
{
    QString signature;
    for (LCTYPE item :
         {LOCALE_SLONGDATE, LOCALE_SSHORTDATE, LOCALE_STIMEFORMAT, LOCALE_SDAYNAME1, LOCALE_SABBREVDAYNAME1,
          LOCALE_SMONTHNAME1, LOCALE_SABBREVMONTHNAME1, LOCALE_S1159, LOCALE_S2359})
        signature += pmx::GetLocaleInfoText(locale, item) + u'\n';
    return signature;
}
} // namespace pvcui
