#include "pvc/Iso8601.h"

#include "pvc/Calendar.h"

#include <QChar>

#include <algorithm>
#include <climits>

using namespace Qt::StringLiterals;

namespace pvc
{
namespace
{
bool IsAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool AllDigits(QStringView text)
{
    for (const QChar c : text)
    {
        if (!IsAsciiDigit(c))
            return false;
    }
    return !text.isEmpty();
}

// A component's number: 0 when the text is not one.
int Number(QStringView text)
{
    int error = 0;
    return ParseIntegerChecked(text, 0, error);
}

int DigitValue(QChar c, int base)
{
    int value = 99;
    if (IsAsciiDigit(c))
        value = c.unicode() - u'0';
    else if (c >= u'a' && c <= u'z')
        value = c.unicode() - u'a' + 10;
    else if (c >= u'A' && c <= u'Z')
        value = c.unicode() - u'A' + 10;
    return value < base ? value : -1;
}

bool IsZoneCharacter(QChar c)
{
    return c == u'+' || c == u'-' || c == u'Z' || c == u'z';
}

// A week date part "YYYYWwwD": its calendar date by the ISO rule (week 1 holds the year's first Thursday,
// Monday is day 1), which may lie in the year before or after.
bool ResolveWeekDate(const QString& datePart, int year, int& resolvedYear, int& month, int& day)
{
    if (datePart.size() != 8 || datePart[4] != u'W' || !AllDigits(QStringView(datePart).mid(5)))
        return false;
    const int week = Number(QStringView(datePart).mid(5, 2));
    const int weekday = Number(QStringView(datePart).mid(7, 1));
    if (week < 1 || week > 53 || weekday < 1 || weekday > 7)
        return false;
    const int january4 = GetDayNumber(year, 1, 4);
    const int isoWeekday = (GetDayOfWeek(year, 1, 4) + 6) % 7 + 1;
    const int dayNumber = january4 - (isoWeekday - 1) + 7 * (week - 1) + (weekday - 1);
    // Week 53 exists only in years that begin on a Thursday, or leap years that begin on a Wednesday.
    const int january1 = GetDayOfWeek(year, 1, 1);
    if (week == 53 && !(january1 == 4 || (january1 == 3 && IsLeapYear(year))))
        return false;
    CalendarFromDayNumber(dayNumber, resolvedYear, month, day);
    return true;
}

// Which components a normalised date part holds, by its shape. A part of any other shape is refused
// whole, so that a bad component never quietly falls back to the reference.
struct SDateShape
{
    bool known = false;
    bool year = false;
    bool month = false;
    bool day = false;
    bool week = false;
};

SDateShape DateShape(const QString& part)
{
    // 'D' a digit, 'W' the week letter, '-' a hyphen.
    static constexpr struct
    {
        const char16_t* pattern;
        SDateShape shape;
    } kShapes[] = {
        {u"", {true, false, false, false, false}},       {u"DDDD", {true, true, false, false, false}},
        {u"DDDDDD", {true, true, true, false, false}},   {u"DDDD--DD", {true, true, true, false, false}},
        {u"DDDDDDD", {true, true, true, true, false}},   {u"DDDDDDDD", {true, true, true, true, false}},
        {u"DDDDWDDD", {true, true, false, false, true}}, {u"--DDDDDD", {true, true, true, true, false}},
        {u"----DDDD", {true, false, true, true, false}}, {u"----DD", {true, false, true, false, false}},
    };
    for (const auto& candidate : kShapes)
    {
        const QStringView pattern(candidate.pattern);
        if (pattern.size() != part.size())
            continue;
        bool match = true;
        for (qsizetype i = 0; i < part.size() && match; ++i)
            match = pattern[i] == u'D' ? IsAsciiDigit(part[i]) : part[i] == pattern[i];
        if (match)
            return candidate.shape;
    }
    return {};
}

// A time part holds digits only: hours, then minutes, then seconds, then any fraction.
bool IsTimeShape(const QString& part)
{
    return (part.isEmpty() || AllDigits(part)) && part.size() != 1 && part.size() != 3 && part.size() != 5;
}

// An ordinal day of the year.
bool ResolveOrdinal(QStringView text, int year, int& month, int& day)
{
    const int n = Number(text);
    if (n < 1 || n > GetDaysInYear(year))
        return false;
    int resolvedYear = 0;
    CalendarFromDayNumber(GetDayNumber(year, 1, 1) + n - 1, resolvedYear, month, day);
    return true;
}
} // namespace

int ParseIntegerChecked(QStringView text, int base, int& error)
{
    if (text.isNull())
    {
        error = 3;
        return 0;
    }
    if (text.isEmpty())
    {
        error = 2;
        return 0;
    }
    // Skip leading zeros, keeping the one of a "0x" prefix, so that "007" is never read as octal.
    qsizetype start = 0;
    while (start < text.size() && text[start] == u'0')
    {
        if (start + 1 < text.size() && (text[start + 1] == u'x' || text[start + 1] == u'X'))
            break;
        ++start;
    }
    error = 0;
    if (start == text.size())
        return 0;

    // The rest as the C library's wcstol reads it, which must take the whole text.
    error = 1;
    qsizetype i = start;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    const bool hexPrefix = i + 2 < text.size() && text[i] == u'0' &&
                           (text[i + 1] == u'x' || text[i + 1] == u'X') && DigitValue(text[i + 2], 16) >= 0;
    if (base == 0)
        base = hexPrefix ? 16 : (i < text.size() && text[i] == u'0' ? 8 : 10);
    if (base < 2 || base > 36)
        return 0;
    if (base == 16 && hexPrefix)
        i += 2;
    long long value = 0;
    const qsizetype firstDigit = i;
    for (; i < text.size(); ++i)
    {
        const int digit = DigitValue(text[i], base);
        if (digit < 0)
            return 0;
        if (value <= INT_MAX)
            value = value * base + digit;
    }
    if (i == firstDigit)
        return 0;
    // A number beyond int is an error, not the nearest int: a clamped value would read as a real one.
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    if (value > limit)
        return 0;
    error = 0;
    return static_cast<int>(negative ? -value : value);
}

QString GetIso8601DatePart(const QString& text)
{
    QString part = text.toUpper();
    const qsizetype t = part.indexOf(u'T');
    if (t >= 0)
    {
        part.truncate(t);
    }
    else
    {
        part.remove(u'.');
        // An extended date alone ("2019-10-15") is kept whole, to be joined below.
        if (!(part.size() == 10 && part[4] == u'-' && part[7] == u'-'))
            part.truncate(8);
    }
    if (part.size() == 10 && part[4] == u'-' && part[7] == u'-')
    {
        const QString joined = part.mid(0, 4) + part.mid(5, 2) + part.mid(8, 2);
        if (!joined.contains(u'-'))
            part = joined;
    }
    if (part.size() == 8 && part[2] == u'-' && part[5] == u'-')
    {
        const QString joined = part.mid(0, 2) + part.mid(3, 2) + part.mid(6, 2);
        if (!joined.contains(u'-'))
            part = u'-' + joined;
    }
    part.replace(u"-"_s, u"--"_s);
    return part;
}

QString GetIso8601ZoneDesignator(const QString& text)
{
    // Only a text with a time part has a designator: the hyphens of a date are not one. The scan runs
    // back over the designator's digits and colons to its sign or "Z", wherever the time part begins, so
    // that an overlong designator is seen (and refused) rather than read as part of the time.
    const qsizetype t = text.indexOf(u'T', 0, Qt::CaseInsensitive);
    if (t < 0)
        return QString();
    for (qsizetype i = text.size() - 1; i > t; --i)
    {
        const QChar c = text[i];
        if (IsAsciiDigit(c) || c == u':')
            continue;
        if (IsZoneCharacter(c))
            return text.mid(i).toUpper();
        return QString();
    }
    return QString();
}

QString GetIso8601TimePart(const QString& text)
{
    const QString upper = text.toUpper();
    const qsizetype t = upper.indexOf(u'T');
    if (t < 0)
        return QString();
    // The designator is not part of the time: "10:30+05:00" has no seconds.
    const qsizetype end = upper.size() - GetIso8601ZoneDesignator(upper).size();
    const bool timeOnly = upper.startsWith(u'T');
    QString part;
    for (qsizetype i = t + 1; i < end; ++i)
    {
        const QChar c = upper[i];
        if (IsAsciiDigit(c) || c == u'Z')
        {
            part += c;
        }
        else if (c == u'-' || c == u'+')
        {
            if (timeOnly)
                break;
            if (c == u'-')
                part += u"--"_s;
        }
    }
    return part;
}

bool ParseIso8601Zone(const QString& designator, CTimeZone& zone)
{
    if (designator.isEmpty() || designator == u"Z"_s)
    {
        zone = CTimeZone::GetDefault();
        return true;
    }
    const QStringView body = QStringView(designator).mid(1);
    if (designator[0] != u'+' && designator[0] != u'-')
        return false;
    QStringView hours;
    QStringView minutes;
    if (body.size() == 2)
    {
        hours = body;
    }
    else if (body.size() == 4)
    {
        hours = body.mid(0, 2);
        minutes = body.mid(2, 2);
    }
    else if (body.size() == 5 && body[2] == u':')
    {
        hours = body.mid(0, 2);
        minutes = body.mid(3, 2);
    }
    else
    {
        return false;
    }
    if (!AllDigits(hours) || (!minutes.isEmpty() && !AllDigits(minutes)))
        return false;
    const int h = Number(hours);
    const int m = minutes.isEmpty() ? 0 : Number(minutes);
    if (h > 23 || m > 59)
        return false;
    CDateTimeSpan offset(0, h, m, 0, 0);
    if (designator[0] != u'-')
        offset = -offset;
    zone = CTimeZone::FromBias(offset);
    return true;
}

bool ParseIso8601Year(const QString& datePart, const CDateTime& reference, const CTimeZone& zone, int& year)
{
    if (datePart.size() < 4 || datePart[2] == u'-')
        return false;
    const QStringView text =
        datePart[0] == u'-' ? QStringView(datePart).mid(2, 2) : QStringView(datePart).mid(0, 4);
    if (text.size() == 4)
    {
        const int value = Number(text);
        if (value == 0)
            return false;
        year = value;
        return true;
    }
    year = Number(text) + reference.GetYear(zone, CDateTime::AutomaticDst) / 100 * 100;
    return true;
}

bool ParseIso8601Month(const QString& datePart, int year, int& month)
{
    if (datePart.size() < 6)
        return false;
    const QStringView c = QStringView(datePart).mid(4);
    int day = 0;
    if (c.startsWith(u'W'))
    {
        int resolvedYear = 0;
        return ResolveWeekDate(datePart, year, resolvedYear, month, day);
    }
    // A year and month in extended form ("2019-10").
    if (c.size() == 4 && c.startsWith(u"--") && AllDigits(c.mid(2)))
    {
        const int value = Number(c.mid(2));
        if (value < 1 || value > 12)
            return false;
        month = value;
        return true;
    }
    if (c.size() == 2 || c.size() == 4)
    {
        if (c.startsWith(u'-'))
            return false;
        const int value = Number(c.mid(0, 2));
        if (value < 1 || value > 12)
            return false;
        month = value;
        return true;
    }
    return ResolveOrdinal(c, year, month, day);
}

bool ParseIso8601Day(const QString& datePart, int year, int& day)
{
    if (datePart.size() < 7)
        return false;
    const QStringView c = QStringView(datePart).mid(4);
    int month = 0;
    if (c.startsWith(u'W'))
    {
        int resolvedYear = 0;
        return ResolveWeekDate(datePart, year, resolvedYear, month, day);
    }
    if (c.size() == 4)
    {
        if (c[2] == u'-')
            return false;
        const int value = Number(c.mid(2, 2));
        if (value < 1 || value > 31)
            return false;
        day = value;
        return true;
    }
    return ResolveOrdinal(c, year, month, day);
}

namespace
{
bool ParsePair(const QString& timePart, qsizetype at, int& value)
{
    if (timePart.size() < at + 2 || timePart[at] == u'-')
        return false;
    value = Number(QStringView(timePart).mid(at, 2));
    return true;
}
} // namespace

bool ParseIso8601Hour(const QString& timePart, int& hour)
{
    return ParsePair(timePart, 0, hour);
}

bool ParseIso8601Minute(const QString& timePart, int& minute)
{
    return ParsePair(timePart, 2, minute);
}

bool ParseIso8601Second(const QString& timePart, int& second)
{
    return ParsePair(timePart, 4, second);
}

bool ParseIso8601DateTime(CDateTime& result, const QString& text, const CDateTime& reference, bool undouble)
{
    result = CDateTime();
    if (text.size() <= 3)
        return false;
    QString work = text;
    if (undouble)
        work.replace(u"--"_s, u"-"_s);

    // A malformed designator fails the text rather than reading it in some other zone.
    CTimeZone zone = CTimeZone::GetDefault();
    if (!ParseIso8601Zone(GetIso8601ZoneDesignator(work), zone))
        return false;

    int year = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    if (!reference.IsUninitialised())
    {
        double millisecond = 0;
        reference.GetDate(year, month, day, zone, CDateTime::AutomaticDst);
        reference.GetTime(hour, minute, second, millisecond, zone, CDateTime::AutomaticDst);
    }

    // Every component the text holds must read; only those it leaves out come from the reference.
    const QString datePart = GetIso8601DatePart(work);
    const SDateShape shape = DateShape(datePart);
    if (!shape.known)
        return false;
    if (shape.year && !ParseIso8601Year(datePart, reference, zone, year))
        return false;
    if (shape.week)
    {
        int weekYear = 0;
        if (!ResolveWeekDate(datePart, year, weekYear, month, day))
            return false;
        year = weekYear;
    }
    if (shape.month && !ParseIso8601Month(datePart, year, month))
        return false;
    if (shape.day && !ParseIso8601Day(datePart, year, day))
        return false;

    const QString timePart = GetIso8601TimePart(work);
    if (!IsTimeShape(timePart))
        return false;
    ParseIso8601Hour(timePart, hour);
    ParseIso8601Minute(timePart, minute);
    ParseIso8601Second(timePart, second);
    // A text with nothing to read is not a date-time, whatever the defaults would make of it.
    if (!shape.year && !shape.month && !shape.week && timePart.isEmpty())
        return false;

    // The builder checks the parts but adds half a millisecond, which every reading adds again: a text
    // names its instant exactly.
    result = CDateTime::FromLocalDateTime(year, month, day, hour, minute, second, 0, zone,
                                          CDateTime::AutomaticDst);
    if (!result.IsUninitialised())
        result = CDateTime::FromLocalDate(year, month, day, GetTimeOfDay(hour, minute, second, 0), zone,
                                          CDateTime::AutomaticDst);
    return !result.IsUninitialised();
}

bool PlaceNearAnchor(CDateTime& candidate, const CDateTime& anchor, bool after, const CTimeZone& zone)
{
    if (after && anchor > candidate)
        candidate = candidate.AddLocalYear(zone);
    else if (!after && anchor < candidate)
        candidate = candidate.SubtractLocalYear(zone);
    return !candidate.IsUninitialised();
}

bool ParseIso8601Date(CDateTime& result, const CDateTime& anchor, const QString& text, bool after,
                      const CDateTime& reference, bool keepHyphens)
{
    QString work = text;
    if (!keepHyphens)
        work.replace(u"-"_s, u"--"_s);

    CTimeZone zone = CTimeZone::GetDefault();
    const bool zoneRead = ParseIso8601Zone(GetIso8601ZoneDesignator(work), zone);
    if (work.size() == 8 && work.startsWith(u"0000"_s))
        work = u"--"_s + work.right(4);

    bool read = false;
    CDateTime candidate;
    const int anchorYear = anchor.GetYear(zone, CDateTime::AutomaticDst);
    if (!zoneRead)
    {
        read = false;
    }
    else if (work.size() == 4 && work.startsWith(u"--"_s) && AllDigits(QStringView(work).mid(2, 2)))
    {
        const int month = Number(QStringView(work).mid(2, 2));
        if (month >= 1 && month <= 12)
        {
            candidate = CDateTime::FromLocalDate(anchorYear, month, 1, 0.5, zone, CDateTime::AutomaticDst);
            read = true;
        }
    }
    else if (work.size() == 6 && work.startsWith(u"--"_s) && AllDigits(QStringView(work).mid(2, 4)))
    {
        const int month = Number(QStringView(work).mid(2, 2));
        const int day = Number(QStringView(work).mid(4, 2));
        if (month >= 1 && month <= 12 && day >= 1 && day <= 31)
        {
            // A yearly date on a day the month lacks this year (31st, 29 February) falls on its last day.
            const int lastDay = GetDaysInMonth(anchorYear, month);
            candidate = CDateTime::FromLocalDate(anchorYear, month, std::min(day, lastDay), 0.5, zone,
                                                 CDateTime::AutomaticDst);
            read = true;
        }
    }
    else if (work.size() == 8)
    {
        read = ParseIso8601DateTime(candidate, work, reference, true);
    }

    if (!read)
    {
        result = after ? anchor.AddLocalYear(zone) : anchor.SubtractLocalYear(zone);
        return false;
    }
    result = candidate;
    return PlaceNearAnchor(result, anchor, after, zone);
}
} // namespace pvc
