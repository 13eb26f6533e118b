/*
 * Reads latitude and longitude from text by recursive descent over a table of accepted spellings.
 * ParsePosition calls ParseCoordinate twice, which calls ParseAngle, which calls ParseNumber for
 * degrees, minutes and seconds; at the bottom Match and ReadDigits consume the characters. The
 * parsing methods work on a copy of the cursor and store it back on success, so a failed attempt
 * can be followed by another from the same place. Bit flags travel upwards beside the values and
 * let ParsePosition judge whether both coordinates were written alike.
 */
#include "pvc/CharacterSubstitutionTable.h"

#include "env/Exception.h"
#include "env/Numbers.h"
#include "pvc/Angle.h"
#include "pvc/GeoPoint.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

using namespace Qt::StringLiterals;

namespace pvc
{
namespace
{
using CCursor = CCharacterSubstitutionTable::CCursor;
using Table = CCharacterSubstitutionTable;

// The text from its first character that is not a leading zero, keeping the zero of a "0x" prefix;
// empty for a text of zeros only.
QStringView SkipLeadingZeros(QStringView text)
{
    // Stopping at "0x" matters because "x1F" alone would not parse as a number; "000x1F" becomes
    // "0x1F".
    qsizetype i = 0;
    while (i < text.size() && text[i] == u'0')
    {
        if (i + 1 < text.size() && (text[i + 1] == u'x' || text[i + 1] == u'X'))
            break;
        ++i;
    }
    return text.mid(i);
}

// "0." and the digits as a number.
double ParseFraction(const QString& digits)
{
    // Working from the text keeps the zeros after the point significant: "05" gives 0.05, not 0.5.
    return env::ParseDouble(QString(u"0."_s + digits)).value_or(0);
}

int MarkFlag(int markRole)
{
    switch (markRole)
    {
    case Table::DegreeMark:
        return Table::DegreeMarkRead;
    case Table::MinuteMark:
        return Table::MinuteMarkRead;
    default:
        return Table::SecondMarkRead;
    }
}

[[noreturn]] void ThrowSharedWithSpace(int role, const QString& text, int line)
{
    throw env::CExceptionUser(u"Cannot use the same character for a space and something else"_s,
                              u"expected"_s + QString::number(role) + u" substitute"_s + text, __FILE__,
                              line);
}
} // namespace

// Without the space roles, Separator and MarkSpace have no texts, so matching them fails and the
// optional skips in the readers do nothing until the owner adds some. The prefix roles start empty
// in either case.
CCharacterSubstitutionTable::CCharacterSubstitutionTable(bool withoutSpaceRoles)
{
    AddSubstitution(DegreeMark, u"\u00B0"_s);
    AddSubstitution(DecimalPoint, u"\u00B7"_s);
    AddSubstitution(MinuteMark, u"\u2032"_s);
    AddSubstitution(SecondMark, u"\u2033"_s);
    AddSubstitution(MinusSign, u"-"_s);
    AddSubstitution(LatLonSpace, u" "_s);
    AddSubstitution(North, u"N"_s);
    AddSubstitution(East, u"E"_s);
    AddSubstitution(South, u"S"_s);
    AddSubstitution(West, u"W"_s);
    AddSubstitution(North, u"North"_s);
    AddSubstitution(East, u"East"_s);
    AddSubstitution(South, u"South"_s);
    AddSubstitution(West, u"West"_s);
    AddSubstitution(East, u"\u0415"_s); // the Cyrillic letter that looks like E
    if (!withoutSpaceRoles)
    {
        AddSubstitution(Separator, u" "_s);
        AddSubstitution(MarkSpace, u" "_s);
    }
}

// With the comma taken as a separator, a later attempt to add it as a decimal point throws.
CCharacterSubstitutionTable CCharacterSubstitutionTable::CreateForEntry()
{
    CCharacterSubstitutionTable table(false);
    table.AddSubstitution(Separator, u","_s);
    table.AddSubstitution(MinuteMark, u"'"_s);
    table.AddSubstitution(SecondMark, u"\""_s);
    table.AddSubstitution(DecimalPoint, u"."_s);
    return table;
}

void CCharacterSubstitutionTable::AddSubstitution(int role, const QString& text)
{
    // A text the role already has is dropped before the conflict check, so adding it again is
    // harmless and leaves the order unchanged.
    const auto [first, last] = m_substitutions.equal_range(role);
    if (std::any_of(first, last, [&text](const auto& entry) { return entry.second == text; }))
        return;
    if (role == Separator)
    {
        // The conflict rule is checked from both directions, here for a new separator against the
        // other roles and below for another role against the separators. Both checks come before
        // the insertion, so a throw leaves the table untouched.
        for (const auto& [otherRole, otherText] : m_substitutions)
        {
            if (otherRole != LatLonSpace && otherRole != MarkSpace && otherText == text)
                ThrowSharedWithSpace(role, text, __LINE__);
        }
    }
    else if (role != LatLonSpace && role != MarkSpace)
    {
        const auto [sepFirst, sepLast] = m_substitutions.equal_range(Separator);
        if (std::any_of(sepFirst, sepLast, [&text](const auto& entry) { return entry.second == text; }))
            ThrowSharedWithSpace(role, text, __LINE__);
    }
    // A multimap keeps equal keys in the order inserted.
    m_substitutions.emplace(role, text);
}

std::vector<QString> CCharacterSubstitutionTable::GetSubstitutions(int role) const
{
    std::vector<QString> texts;
    const auto [first, last] = m_substitutions.equal_range(role);
    for (auto it = first; it != last; ++it)
        texts.push_back(it->second);
    return texts;
}

bool CCharacterSubstitutionTable::Match(CCursor& cursor, const CCursor& end, int role, bool ignoreCase) const
{
    const auto [first, last] = m_substitutions.equal_range(role);
    qsizetype longest = 0;
    // The longest text of the role sets how much of the input has to be looked at; cutting that
    // window at end keeps a match from reaching past it.
    for (auto it = first; it != last; ++it)
        longest = std::max(longest, it->second.size());
    const qsizetype available = std::max<qsizetype>(0, end.position - cursor.position);
    const QStringView read = cursor.text.mid(cursor.position, std::min(longest, available));
    const Qt::CaseSensitivity cs = ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const QString* best = nullptr;
    for (auto it = first; it != last; ++it)
    {
        // Longer texts win, so "North" is taken whole rather than as "N" with "orth" left behind
        // to stop the reader. Of equally long matches the one added first stays.
        if (read.startsWith(it->second, cs) && (!best || it->second.size() > best->size()))
            best = &it->second;
    }
    if (!best)
        return false;
    cursor.position += best->size();
    return true;
}

bool CCharacterSubstitutionTable::SkipSeparators(CCursor& cursor, const CCursor& end, int count) const
{
    bool skipped = false;
    for (int i = 0; i < count && Match(cursor, end, Separator, false); ++i)
        skipped = true;
    return count == 0 || skipped;
}

bool CCharacterSubstitutionTable::ReadDigits(CCursor& cursor, const CCursor& end, QString& digits) const
{
    // Digits are appended to what the caller passes in, so it must start with an empty string to
    // get just this number.
    qsizetype position = cursor.position;
    const qsizetype stop = std::min(end.position, cursor.text.size());
    for (; position < stop; ++position)
    {
        const QChar c = cursor.text[position];
        if (c >= u'0' && c <= u'9')
            digits += c;
        else if (c == u'\u00D8') // a slashed zero
            digits += u'0';
        else
            break;
    }
    if (position == cursor.position)
        return false;
    cursor.position = position;
    return true;
}

bool CCharacterSubstitutionTable::ParseNumber(CCursor& cursor, const CCursor& end, int markRole,
                                              double& value, bool& fraction, bool strict, int& flags) const
{
    fraction = false;
    // The value, cursor and flags of the caller change on success alone, because the work is done
    // on this copy.
    CCursor c = cursor;
    QString digits;
    if (!ReadDigits(c, end, digits))
        return false;
    // Base 0 does not turn "08" into octal here, since ParseInteger drops leading zeros first.
    double number = ParseInteger(digits, 0);

    SkipSeparators(c, end, 1);
    Match(c, end, MarkSpace, false);
    SkipSeparators(c, end, 1);

    // The mark may stand before the decimal point, as in 30′.5, or after the fraction, as in
    // 30.5′. It is therefore tried here and, if not found, again once the fraction has been read.
    bool marked = Match(c, end, markRole, false);
    if (marked)
        SkipSeparators(c, end, 1);

    // The point is tried on a second copy. Unless a digit follows it directly, c stays in front of
    // the point and the number remains whole.
    CCursor f = c;
    if (Match(f, end, DecimalPoint, false))
    {
        CCursor afterPoint = f;
        QString fractionDigits;
        if (!Match(afterPoint, end, Separator, false) && ReadDigits(f, end, fractionDigits))
        {
            number += ParseFraction(fractionDigits);
            fraction = true;
            c = f;
        }
    }

    if (!marked)
        marked = Match(c, end, markRole, false);
    if (!marked)
    {
        if (strict)
            return false;
        // A number followed by the mark of another part is that part, not this one.
        for (int other : {DegreeMark, MinuteMark, SecondMark})
        {
            // This keeps 30′ from being read as 30 degrees, or 30″ as 30 minutes. A probe is used
            // because the foreign mark must stay unread.
            CCursor probe = c;
            if (other != markRole && Match(probe, end, other, false))
                return false;
        }
    }
    else
    {
        flags |= MarkFlag(markRole);
    }
    value = number;
    cursor = c;
    return true;
}

bool CCharacterSubstitutionTable::ParseAngle(CCursor& cursor, const CCursor& end, double& degrees,
                                             int& flags) const
{
    CCursor c = cursor;
    // The sign is remembered and applied to the finished sum, so -54° 30′ gives -54.5 rather than
    // -53.5, and -0° 30′ keeps its sign.
    const bool negative = Match(c, end, MinusSign, false);
    double value = 0;
    bool fraction = false;
    if (!ParseNumber(c, end, DegreeMark, value, fraction, false, flags))
        return false;
    double angle = CAngle(value, CAngle::Degrees).GetValue(CAngle::Degrees);
    flags |= DegreesRead;
    if (!fraction)
    {
        SkipSeparators(c, end, 1);
        // Numbers without marks are taken greedily: in "54 10" the 10 becomes minutes of the first
        // angle. A fraction ends the angle, so in "54.5 10.5" the second number is left for the
        // longitude.
        if (ParseNumber(c, end, MinuteMark, value, fraction, false, flags))
        {
            angle += value / 60;
            flags |= MinutesRead;
            if (!fraction)
            {
                SkipSeparators(c, end, 1);
                if (ParseNumber(c, end, SecondMark, value, fraction, false, flags))
                {
                    // For example, 54° 30′ 36″ gives 54 + 30 / 60 + 36 / 3600 = 54.51.
                    angle += value / 3600;
                    flags |= SecondsRead;
                }
            }
        }
    }
    if (fraction)
        flags |= FractionRead;
    degrees = negative ? -angle : angle;
    cursor = c;
    return true;
}

bool CCharacterSubstitutionTable::ParseCoordinate(CCursor& cursor, const CCursor& end, bool isLatitude,
                                                  double& degrees, int& flags) const
{
    CCursor c = cursor;
    if (Match(c, end, isLatitude ? LatitudePrefix : LongitudePrefix, false))
    {
        // Flags are set as parts are recognised, so they can hold bits even when the answer is
        // false; ParsePosition therefore passes fresh ones and drops them on failure.
        flags |= PrefixRead;
        SkipSeparators(c, end, 3);
    }
    double value = 0;
    if (!ParseAngle(c, end, value, flags))
        return false;
    SkipSeparators(c, end, 3);

    bool hemisphere = false;
    for (int role : {North, South, East, West})
    {
        if (!Match(c, end, role, true))
            continue;
        const bool latitudeRole = role == North || role == South;
        // A hemisphere of the other axis, such as E after a latitude, rejects the coordinate
        // instead of being left for the next reader.
        if (latitudeRole != isLatitude)
            return false;
        // The letter decides the sign and overrides a minus: "-54 N" is 54 and "54 S" is -54.
        value = role == North || role == East ? std::abs(value) : -std::abs(value);
        flags |= HemisphereRead;
        hemisphere = true;
        break;
    }
    // With south or west as the default the sign is flipped, so there 54 means -54 and a typed
    // minus leads back to north or east.
    if (!hemisphere && !(isLatitude ? m_latitudeNorthByDefault : m_longitudeEastByDefault))
        value = -value;
    degrees = value;
    cursor = c;
    return true;
}

bool CCharacterSubstitutionTable::ParsePosition(CGeoPoint& point, CCursor& cursor, const CCursor& end,
                                                bool strict) const
{
    // Clearing the point first means that no early return below can leave an older position in it.
    point.Invalidate();
    CCursor c = cursor;
    double latitude = 0, longitude = 0;
    int latFlags = 0, lonFlags = 0;
    if (!ParseCoordinate(c, end, true, latitude, latFlags))
        return false;
    for (int i = 0; i < 3; ++i)
        Match(c, end, LatLonSpace, false);
    SkipSeparators(c, end, 10);
    if (!ParseCoordinate(c, end, false, longitude, lonFlags))
        return false;

    // Strict: the latitude must say it is one, by prefix, hemisphere or mark, or by a number form that
    // cannot be a longitude's degrees.
    if (strict && !(latFlags & (PrefixRead | HemisphereRead | DegreeMarkRead)) &&
        !((latFlags & DegreesRead) && (latFlags & MinutesRead) && (latFlags & (FractionRead | SecondsRead))))
        return false;

    // Whether the last number had a fraction is left out of this comparison: 54° 30.5′ beside 10°
    // 20′ still counts as written alike.
    const int fl = latFlags & ~FractionRead;
    const int fg = lonFlags & ~FractionRead;
    if (fl != fg)
    {
        // Written differently: only as two coordinates that each end in their hemisphere, and differing
        // only in their minutes, seconds and minute or second marks.
        if (strict || !(fl & fg & HemisphereRead))
            return false;
        // Exclusive or leaves the bits found in one coordinate but not in the other. For 54° 30′ N
        // 10° E these are the minutes and the minute mark, which is accepted outside strict mode.
        const int differ = fl ^ fg;
        if (differ & (PrefixRead | DegreesRead | HemisphereRead | DegreeMarkRead))
            return false;
        if ((latFlags & FractionRead) != (lonFlags & FractionRead))
        {
            // The one without the finer part must not have cut its coarser part short with a fraction.
            const int part = (differ & SecondsRead) ? SecondsRead : (differ & MinutesRead) ? MinutesRead : 0;
            if (part)
            {
                // The coordinate without the finer part is the one examined: 54° 30.5′ N 10° E
                // passes, while 54° 30′ N 10.5° E is refused because 10.5° already replaces its
                // minutes with a fraction.
                const int lacking = (latFlags & part) ? lonFlags : latFlags;
                if (lacking & FractionRead)
                    return false;
            }
        }
    }

    // Written as negated comparisons so that NaN, which fails both, is refused as well.
    if (!(std::abs(latitude) <= 90) || !(std::abs(longitude) <= 180))
        return false;
    point.SetLatLon(latitude, longitude, CGeoPoint::Geodetic, CAngle::Degrees, false);
    cursor = c;
    return true;
}

bool ParseLatLonText(CGeoPoint& point, const QString& text, const CCharacterSubstitutionTable& table)
{
    CCursor cursor{text, 0};
    const CCursor end{text, text.size()};
    // Read into a local point that is assigned at the end whatever the outcome, so the caller's
    // earlier position does not survive a failed parse.
    CGeoPoint read;
    if (table.ParsePosition(read, cursor, end, false))
    {
        while (cursor.position < text.size() && text[cursor.position].isSpace())
            ++cursor.position;
        // Text left over after the longitude makes the whole input invalid, even though a position
        // was found at its start.
        if (cursor.position != text.size())
            read.Invalidate();
    }
    point = read;
    return point.IsValid();
}

int ParseInteger(const QString& text, int base)
{
    const QStringView rest = SkipLeadingZeros(text);
    if (rest.isEmpty())
        return 0;
    std::string bytes;
    bytes.reserve(static_cast<size_t>(rest.size()));
    for (QChar c : rest)
    {
        // Characters beyond ASCII are refused before the narrowing cast, which would otherwise cut
        // them down to unrelated bytes.
        if (c.unicode() > 0x7F)
            return 0;
        bytes += static_cast<char>(c.unicode());
    }
    errno = 0;
    char* stop = nullptr;
    // Where long has 64 bits the value can exceed an int, and the clamp below then limits it:
    // "99999999999" gives INT_MAX.
    const long value = std::strtol(bytes.c_str(), &stop, base);
    // Conversion has to reach the end of the text, so "12a" gives 0 and not 12.
    if (stop != bytes.c_str() + bytes.size())
        return 0;
    // A 32-bit long saturates.
    return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}
} // namespace pvc
