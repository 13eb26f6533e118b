/*
 * Checks how text becomes coordinates and numbers with the help of a table that lists, for each
 * role such as minute mark or separator, the texts that may stand for it. Some tests look at the
 * table itself, its contents and the conflicts it refuses; others drive the reading functions
 * built on it, from single matches up to whole positions. A cursor pairs a text with a position
 * and moves past what has been read, so the expected position is often checked beside the result.
 * The larger tests are lists of cases run by one loop, in which refusals stand beside texts that
 * read.
 */
#include "pvc/CharacterSubstitutionTable.h"

#include "env/Exception.h"
#include "pvc/Angle.h"
#include "pvc/GeoPoint.h"

#include <gtest/gtest.h>

#include <climits>

using namespace Qt::StringLiterals;
using pvc::CCharacterSubstitutionTable;
using pvc::CGeoPoint;
using Table = CCharacterSubstitutionTable;

namespace
{
// Each text must end in a zero character, because fromUtf16 without a length reads up to it. The
// order of the list matters: the callers compare whole vectors, so the same substitutes returned
// in another order would fail.
std::vector<QString> Texts(std::initializer_list<const char16_t*> texts)
{
    std::vector<QString> result;
    for (const char16_t* t : texts)
        result.push_back(QString::fromUtf16(t));
    return result;
}

TEST(CharacterSubstitutionTable, RolesOfTheEntryTableAndThePlainOne)
{
    const Table entry = Table::CreateForEntry();
    EXPECT_EQ(entry.GetSubstitutions(Table::MinuteMark), Texts({u"\u2032", u"'"}));
    EXPECT_EQ(entry.GetSubstitutions(Table::SecondMark), Texts({u"\u2033", u"\""}));
    EXPECT_EQ(entry.GetSubstitutions(Table::DecimalPoint), Texts({u"\u00B7", u"."}));
    EXPECT_EQ(entry.GetSubstitutions(Table::Separator), Texts({u" ", u","}));
    EXPECT_EQ(entry.GetSubstitutions(Table::East), Texts({u"E", u"East", u"\u0415"}));
    EXPECT_EQ(entry.GetSubstitutions(Table::North), Texts({u"N", u"North"}));
    EXPECT_TRUE(entry.GetSubstitutions(Table::LatitudePrefix).empty());

    const Table plain(true);
    EXPECT_TRUE(plain.GetSubstitutions(Table::Separator).empty());
    EXPECT_TRUE(plain.GetSubstitutions(Table::MarkSpace).empty());
    EXPECT_EQ(plain.GetSubstitutions(Table::LatLonSpace), Texts({u" "}));
    EXPECT_EQ(plain.GetSubstitutions(Table::MinuteMark), Texts({u"\u2032"}));
}

TEST(CharacterSubstitutionTable, ASeparatorIsNeverAlsoAMarkOrSign)
{
    Table table = Table::CreateForEntry();
    table.AddSubstitution(Table::MinusSign, u"-"_s); // already there: nothing happens
    EXPECT_EQ(table.GetSubstitutions(Table::MinusSign), Texts({u"-"}));

    try
    {
        // The comma is already a separator in the entry table, so this call must throw. The check
        // after the block shows that the refused text was not stored and the minus sign still has
        // its one substitute.
        table.AddSubstitution(Table::MinusSign, u","_s);
        FAIL() << "a separator taken as minus sign";
    }
    catch (const env::CExceptionUser& e)
    {
        EXPECT_EQ(e.GetDescription(), u"Cannot use the same character for a space and something else"_s);
        EXPECT_EQ(e.GetDetails(), u"expected0 substitute,"_s);
        EXPECT_TRUE(e.GetSourceFile().endsWith(u"pvc/CharacterSubstitutionTable.cpp"_s));
    }
    EXPECT_EQ(table.GetSubstitutions(Table::MinusSign), Texts({u"-"}));

    Table plain(true);
    // The plain table already uses a space between the coordinates, and the degree mark may still
    // take it; only the Separator role clashes. Here the mark comes first and the separator
    // second, so the conflict is shown to be found from either side.
    plain.AddSubstitution(Table::DegreeMark, u" "_s);
    try
    {
        plain.AddSubstitution(Table::Separator, u" "_s);
        FAIL() << "a degree mark taken as separator";
    }
    catch (const env::CExceptionUser& e)
    {
        EXPECT_EQ(e.GetDetails(), u"expected5 substitute "_s);
    }
    EXPECT_TRUE(plain.GetSubstitutions(Table::Separator).empty());

    // The spaces between coordinates and before marks may be separators too.
    plain.AddSubstitution(Table::MarkSpace, u"_"_s);
    plain.AddSubstitution(Table::Separator, u"_"_s);
    plain.AddSubstitution(Table::LatLonSpace, u"_"_s);
    EXPECT_EQ(plain.GetSubstitutions(Table::Separator), Texts({u"_"}));
}

TEST(CharacterSubstitutionTable, MatchTakesTheLongestTextWithinTheEnd)
{
    const Table table = Table::CreateForEntry();
    const QString text = u"Northwest"_s;
    Table::CCursor cursor{text, 0};
    const Table::CCursor end{text, text.size()};
    // Both "N" and "North" fit at position 0. The longer one wins, so the cursor moves to 5 and
    // not to 1.
    EXPECT_TRUE(table.Match(cursor, end, Table::North, false));
    EXPECT_EQ(cursor.position, 5);
    EXPECT_FALSE(table.Match(cursor, end, Table::West, false)); // "west": case matters
    // With the last argument true, case is ignored: "west" matches "West" and takes the cursor
    // from 5 to 9, the end of the text.
    EXPECT_TRUE(table.Match(cursor, end, Table::West, true));
    EXPECT_EQ(cursor, end);

    // The end limits the text: "Nort" is only "N".
    cursor = {text, 0};
    EXPECT_TRUE(table.Match(cursor, Table::CCursor{text, 4}, Table::North, false));
    EXPECT_EQ(cursor.position, 1);
    // Nothing to read and a role with no texts.
    EXPECT_FALSE(table.Match(cursor, Table::CCursor{text, 1}, Table::South, true));
    EXPECT_FALSE(table.Match(cursor, end, Table::LatitudePrefix, true));
    EXPECT_EQ(cursor.position, 1);

    const QString blanks = u" , ,x"_s;
    cursor = {blanks, 0};
    // Four separators stand before the "x". A count of 3 stops at position 3, in front of the
    // second comma, and a count of 0 succeeds without moving. At position 4 there is no separator
    // at all, so asking for 2 fails.
    EXPECT_TRUE(table.SkipSeparators(cursor, {blanks, blanks.size()}, 3));
    EXPECT_EQ(cursor.position, 3);
    EXPECT_TRUE(table.SkipSeparators(cursor, {blanks, blanks.size()}, 0));
    cursor.position = 4;
    EXPECT_FALSE(table.SkipSeparators(cursor, {blanks, blanks.size()}, 2));

    const QString number = u"5\u00D8°"_s;
    cursor = {number, 0};
    QString digits = u"1"_s;
    EXPECT_TRUE(table.ReadDigits(cursor, {number, number.size()}, digits));
    EXPECT_EQ(digits, u"150"_s);
    EXPECT_FALSE(table.ReadDigits(cursor, {number, number.size()}, digits));
    EXPECT_EQ(cursor.position, 2);
}

struct SPositionCase
{
    const char16_t* text;
    double lat, lon; // NaN: refused
};

// NaN is not equal even to itself, so a refused case has to be recognised with std::isnan and
// never by comparing with this constant.
constexpr double Refused = NAN;

TEST(CharacterSubstitutionTable, PositionTextsReadOrRefused)
{
    // Expected values are degrees + minutes / 60 + seconds / 3600, negative for south and west:
    // 1°15′W is -(1 + 15 / 60) = -1.25. The limits themselves, 90S and 180E, must read, while 95 N
    // and 181E must not.
    const SPositionCase cases[] = {
        {u"50°30′N 001°15′W", 50.5, -1.25},
        {u"50 30 N 1 15 W", 50.5, -1.25},
        {u"50°30.5'N,1°15.25'W", 50 + 30.5 / 60, -(1 + 15.25 / 60)},
        {u"50.5N 1.25W", 50.5, -1.25},
        {u"50.5 1.25", 50.5, 1.25},
        {u"-33.5 -70.25", -33.5, -70.25},
        {u"50 30 N 1 15 30.5 W", 50.5, -(1 + 15 / 60.0 + 30.5 / 3600)},
        {u"50°30'15\"S 1°15'30\"E", -(50 + 30 / 60.0 + 15 / 3600.0), 1 + 15 / 60.0 + 30 / 3600.0},
        {u"50° 30′ N, 1° 15′ W", 50.5, -1.25},
        {u"50°N 1°W", 50, -1},
        {u"10 30 north 20 15 EAST", 10.5, 20.25},
        {u"10 30 SOUTH 20 15 west", -10.5, -20.25},
        {u"50N 1\u0415", 50, 1},
        {u"50\u00B75N 1\u00B725W", 50.5, -1.25},
        {u"5\u00D8°3\u00D8′N 1°15′W", 50.5, -1.25},
        {u"-50N 1W", 50, -1}, // the hemisphere decides the sign
        {u"90S 180E", -90, 180},
        {u"50°30′N 001°15′W  \t", 50.5, -1.25},
        {u"50 30.5 N 1 15 30 W", Refused, Refused}, // the latitude lacks seconds and ends in a fraction
        {u"95 N 10 E", Refused, Refused},
        {u"50.5N 181E", Refused, Refused},
        {u"50N 10N", Refused, Refused},
        {u"10E 20E", Refused, Refused},
        {u"50 30 1 15", Refused, Refused}, // 1 is the latitude's seconds; the forms then differ
        {u"50°N 1W", Refused, Refused},    // a degree mark on one side only
        {u"30′N 1′W", Refused, Refused},   // minutes without degrees
        {u"N50 W1", Refused, Refused},
        {u"50°30′N 001°15′W x", Refused, Refused},
        {u"50N 1.5W 3", Refused, Refused},
        {u"50N", Refused, Refused},
        {u"", Refused, Refused},
        {u"  ", Refused, Refused},
    };
    const Table table = Table::CreateForEntry();
    for (const SPositionCase& c : cases)
    {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        CGeoPoint point;
        // The point is given a value first, so that the validity check below also covers a point
        // that was in use before a text was refused.
        point.SetZero();
        const bool read = pvc::ParseLatLonText(point, text, table);
        // A failed ASSERT leaves the whole test, so later cases do not run; the trace above names
        // the text at fault.
        ASSERT_EQ(read, !std::isnan(c.lat));
        ASSERT_EQ(point.IsValid(), read);
        if (!read)
            continue;
        // Sixtieths and 3600ths mostly have no exact binary form, hence the small tolerance in
        // place of equality.
        EXPECT_NEAR(point.GetLatitude(CGeoPoint::Geodetic, pvc::CAngle::Degrees), c.lat, 1e-12);
        EXPECT_NEAR(point.GetLongitude(pvc::CAngle::Degrees), c.lon, 1e-12);
    }
}

TEST(CharacterSubstitutionTable, CoordinatesWithoutHemisphereFollowTheTable)
{
    Table table = Table::CreateForEntry();
    table.SetLatitudeNorthByDefault(false);
    table.SetLongitudeEastByDefault(false);
    CGeoPoint point;
    ASSERT_TRUE(pvc::ParseLatLonText(point, u"50.5 1.25"_s, table));
    // Without a hemisphere letter the table's two defaults set the signs, so 50.5 1.25 reads as
    // south and west. The next text shows that a written letter overrides them.
    EXPECT_EQ(point.GetLatitude(CGeoPoint::Geodetic, pvc::CAngle::Degrees), -50.5);
    EXPECT_EQ(point.GetLongitude(pvc::CAngle::Degrees), -1.25);
    ASSERT_TRUE(pvc::ParseLatLonText(point, u"50.5N 1.25E"_s, table));
    EXPECT_EQ(point.GetLatitude(CGeoPoint::Geodetic, pvc::CAngle::Degrees), 50.5);

    // Prefixes, where a table has them.
    table.AddSubstitution(Table::LatitudePrefix, u"Lat"_s);
    table.AddSubstitution(Table::LongitudePrefix, u"Lon"_s);
    ASSERT_TRUE(pvc::ParseLatLonText(point, u"Lat 50.5N Lon 1.25E"_s, table));
    EXPECT_EQ(point.GetLongitude(pvc::CAngle::Degrees), 1.25);
    EXPECT_FALSE(pvc::ParseLatLonText(point, u"Lat 50.5N 1.25E"_s, table)); // prefix on one side only
}

TEST(CharacterSubstitutionTable, StrictPositionsMustSayWhichIsTheLatitude)
{
    const Table table = Table::CreateForEntry();
    struct
    {
        const char16_t* text;
        bool strict, lenient;
    } const cases[] = {
        {u"50°30′N 1°15′W", true, true},   {u"50 30.5 1 15.5", true, true}, // degrees and decimal minutes
        {u"50 30 15 1 15 30", true, true}, {u"50.5 1.25", false, true},
        {u"50 30 1 15", false, false},     {u"50 30 N 1 15 30 W", false, true}, // written differently
        {u"50′ 1′", false, false},
    };
    for (const auto& c : cases)
    {
        const QString text = QString::fromUtf16(c.text);
        for (bool strict : {true, false})
        {
            CGeoPoint point;
            Table::CCursor cursor{text, 0};
            const bool read = table.ParsePosition(point, cursor, {text, text.size()}, strict);
            EXPECT_EQ(read, strict ? c.strict : c.lenient) << text.toStdString() << " strict " << strict;
            EXPECT_EQ(point.IsValid(), read);
            // A refused text must leave the cursor where it was, even if part of it could be read,
            // so that a caller can try another reading from the same place.
            EXPECT_EQ(cursor.position, read ? text.size() : 0);
        }
    }
}

TEST(CharacterSubstitutionTable, NumbersWithAndWithoutMarks)
{
    const Table table = Table::CreateForEntry();
    // In each case, stop is the cursor position after the call, and flags tells which mark was
    // seen. The cursor also passes a separator after the mark: "12 ° x" stops at 5, on the x. A
    // mark may stand before the fraction, so 12°.25 is 12.25. Strict reading demands the mark,
    // while a different mark is refused even when lenient.
    struct
    {
        const char16_t* text;
        int mark;
        bool strict;
        bool read;
        double value;
        bool fraction;
        int flags;
        qsizetype stop;
    } const cases[] = {
        {u"12°", Table::DegreeMark, false, true, 12, false, Table::DegreeMarkRead, 3},
        {u"12 ° x", Table::DegreeMark, false, true, 12, false, Table::DegreeMarkRead, 5},
        {u"12.25°", Table::DegreeMark, false, true, 12.25, true, Table::DegreeMarkRead, 6},
        {u"12°.25", Table::DegreeMark, false, true, 12.25, true, Table::DegreeMarkRead, 6},
        {u"12. 5", Table::DegreeMark, false, true, 12, false, 0, 2}, // no fraction after a separator
        {u"12", Table::DegreeMark, true, false, 0, false, 0, 0},
        {u"12'", Table::DegreeMark, false, false, 0, false, 0, 0},
        {u"12'", Table::MinuteMark, false, true, 12, false, Table::MinuteMarkRead, 3},
        {u"08.5\"", Table::SecondMark, false, true, 8.5, true, Table::SecondMarkRead, 5},
        {u"x", Table::DegreeMark, false, false, 0, false, 0, 0},
    };
    for (const auto& c : cases)
    {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        Table::CCursor cursor{text, 0};
        double value = 0;
        bool fraction = false;
        int flags = 0;
        ASSERT_EQ(table.ParseNumber(cursor, {text, text.size()}, c.mark, value, fraction, c.strict, flags),
                  c.read);
        EXPECT_EQ(cursor.position, c.stop);
        // The outputs are compared only after a successful read; on a refusal just the return
        // value and the unmoved cursor are checked.
        if (!c.read)
            continue;
        EXPECT_DOUBLE_EQ(value, c.value);
        EXPECT_EQ(fraction, c.fraction);
        EXPECT_EQ(flags, c.flags);
    }
}

TEST(CharacterSubstitutionTable, ParseInteger)
{
    // Base 0 takes hexadecimal after 0x and decimal otherwise, so a leading zero does not mean
    // octal: "08" is 8. Values too large for an int stop at INT_MAX or INT_MIN. One bad character,
    // be it a letter, a trailing blank or a non-Latin digit, makes the whole result 0, so a caller
    // cannot tell a refused text from a real zero.
    struct
    {
        const char16_t* text;
        int base;
        int value;
    } const cases[] = {
        {u"0x1A", 0, 26},
        {u"08", 0, 8},
        {u"12a", 0, 0},
        {u"", 0, 0},
        {u"000", 0, 0},
        {u"0X10", 0, 16},
        {u"00x10", 0, 16},
        {u"ff", 16, 255},
        {u"-12", 10, -12},
        {u"0x", 0, 0},
        {u"99999999999", 10, INT_MAX},
        {u"-99999999999", 10, INT_MIN},
        {u"1\u0662", 10, 0},
        {u"12 ", 10, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pvc::ParseInteger(QString::fromUtf16(c.text), c.base), c.value)
            << QString::fromUtf16(c.text).toStdString();
    EXPECT_EQ(pvc::ParseInteger(QString(), 10), 0);
}
} // namespace
