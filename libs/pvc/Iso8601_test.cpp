/*
 * Checks the ISO 8601 readers and the checked integer parser against tables of texts. The date
 * tests pair a text with the UTC time it must read as; a loop parses each one and compares through
 * UtcText, where "0" stands for a refusal, so one string covers both value and failure. At builds
 * the references and anchors in UTC, with clock times unlike the parsers' own defaults, so the
 * expected text shows where a filled-in component came from. The date part, time part and
 * designator are also tested alone, which separates a splitting error from a reading error.
 */
#include "pvc/Iso8601.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace Qt::StringLiterals;
using pvc::CDateTime;
using pvc::CTimeZone;

namespace
{
// "YYYY-MM-DD hh:mm:ss" in UTC, or "0" for an uninitialised value.
std::string UtcText(const CDateTime& value)
{
    // Tested before any component is read, so a refusal never appears as some formatted date.
    if (value.IsUninitialised())
        return "0";
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    double ms = 0;
    value.GetDate(year, month, day, CTimeZone::GetDefault(), CDateTime::AutomaticDst);
    value.GetTime(hour, minute, second, ms, CTimeZone::GetDefault(), CDateTime::AutomaticDst);
    char text[32];
    // The milliseconds are read but not printed, so "10:30:15.25" is expected as 10:30:15.
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute,
                  second);
    return text;
}

// The inverse of UtcText for whole seconds; the time defaults to midnight.
CDateTime At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return CDateTime::FromLocalDateTime(year, month, day, hour, minute, second, 0, CTimeZone::GetDefault(),
                                        CDateTime::AutomaticDst);
}

struct CCase
{
    const char16_t* text;
    const char* expected; // UTC, or "0" when the text is rejected
};

// With no reference the gaps take their lowest value: "2019" reads as 1 January at 00:00. The
// offset is subtracted to reach UTC, so 10:30 at -09:30 becomes 20:00, and 23:30 at -01:00 crosses
// into the next day. A week date can leave the year it names: day 1 of week 1 of 2020 is 30
// December 2019.
TEST(Iso8601, DateTimeFormsWithoutAReference)
{
    const CCase cases[] = {
        {u"20191015", "2019-10-15 00:00:00"},
        {u"2019-10-15T00:00:00Z", "2019-10-15 00:00:00"},
        {u"2019-10-15T10:30:00+05:00", "2019-10-15 05:30:00"},
        {u"2019-10-15T10:30:00-05:00", "2019-10-15 15:30:00"},
        {u"2019-10-15T10:30:00Z", "2019-10-15 10:30:00"},
        {u"2019-10-15T10:30:00z", "2019-10-15 10:30:00"},
        {u"2019-10-15t10:30:00Z", "2019-10-15 10:30:00"},
        {u"2019-10-15T10:30:15.25", "2019-10-15 10:30:15"},
        {u"2019-10-15T10:30:15,25+01:00", "2019-10-15 09:30:15"},
        {u"20191015T103000Z", "2019-10-15 10:30:00"},
        {u"20191015T1030", "2019-10-15 10:30:00"},
        {u"20191015T10", "2019-10-15 10:00:00"},
        {u"2019.10.15", "2019-10-15 00:00:00"},
        {u"2019", "2019-01-01 00:00:00"},
        {u"201910", "2019-10-01 00:00:00"},
        // A date alone in extended form is a date, not a date with a zone of -15 hours.
        {u"2019-10-15", "2019-10-15 00:00:00"},
        // Zone designators after a time part, in all their forms.
        {u"2019-10-15T10:30+0530", "2019-10-15 05:00:00"},
        {u"2019-10-15T10:30:00-0930", "2019-10-15 20:00:00"},
        {u"2019-10-15T10:30+05", "2019-10-15 05:30:00"},
        // The designator's digits are not read as seconds.
        {u"2019-10-15T10:30+05:00", "2019-10-15 05:30:00"},
        {u"2019-10-15T23:30-01:00", "2019-10-16 00:30:00"},
        // Ordinal and week dates.
        {u"2019288", "2019-10-15 00:00:00"},
        {u"2020366", "2020-12-31 00:00:00"},
        {u"2019W421", "2019-10-14 00:00:00"},
        {u"2020W011", "2019-12-30 00:00:00"},
        {u"2020W537", "2021-01-03 00:00:00"},
        // Rejected: too short, impossible parts, malformed designators.
        {u"201", "0"},
        {u"", "0"},
        {u"2019-02-30", "0"},
        {u"2019-10-15T24:00:00Z", "0"},
        {u"2019-10-15T10:60:00Z", "0"},
        {u"2019-10-15T10:30:00+5", "0"},
        {u"2019-10-15T10:30:00+05:0", "0"},
        {u"2019-10-15T10:30:00+053", "0"},
        {u"2019-10-15T10:30:00+24:00", "0"},
        {u"2019-10-15T10:30:00+05:60", "0"},
        {u"2019-10-15T10:30:00Z05", "0"},
        {u"2019-10-15T10:30:00+05:00:00", "0"},
        {u"hello world", "0"},
        {u"T", "0"},
        {u"Txyz", "0"},
    };
    for (const CCase& c : cases)
    {
        const QString text = QString::fromUtf16(c.text);
        // Names the text in the message of a failing row; the EXPECT macros let the remaining rows
        // run.
        SCOPED_TRACE(text.toStdString());
        // Starts from a non-zero value, so a refused text passes only if the parser overwrites it
        // with 0.
        CDateTime result(12345);
        const bool ok = pvc::ParseIso8601DateTime(result, text, CDateTime(), false);
        EXPECT_EQ(UtcText(result), c.expected);
        EXPECT_EQ(ok, std::string(c.expected) != "0");
        // The shorthand must agree with a parse that has no reference and no undoubling, refusals
        // included.
        EXPECT_EQ(UtcText(CDateTime::FromIso8601(text)), c.expected);
    }
}

TEST(Iso8601, ATextNamesItsInstantExactly)
{
    // Reading a value rounds to the millisecond once; the parse must not have rounded already.
    EXPECT_EQ(CDateTime::FromIso8601(u"2019-10-15T12:00:00Z"_s).ToText(), u"15/10/2019 12:00:00.000"_s);
    // The text form carries milliseconds, so a result one millisecond short would not end in
    // 59.000.
    EXPECT_EQ(CDateTime::FromIso8601(u"2019-10-15T23:59:59+01:00"_s).ToText(), u"15/10/2019 22:59:59.000"_s);
    // Compares the values themselves: leaving out zero minutes and seconds must not change the
    // instant.
    EXPECT_EQ(CDateTime::FromIso8601(u"2019-10-15T12:00:00Z"_s), CDateTime::FromIso8601(u"2019-10-15T12Z"_s));
}

TEST(Iso8601, ReferenceFillsWhatTheTextLeavesOut)
{
    // The hour, minute and second all differ, so a borrowed one is recognisable: "T10:30" takes
    // only the 56 seconds and the date, while "2019-10-15T10" takes 34:56. The year also supplies
    // the century, which turns "19-10-15" into 2019.
    const CDateTime reference = At(2024, 3, 1, 12, 34, 56);
    const CCase cases[] = {
        {u"20191015", "2019-10-15 12:34:56"},
        {u"--1015", "2024-10-15 12:34:56"},
        {u"T10:30", "2024-03-01 10:30:56"},
        {u"T1030Z", "2024-03-01 10:30:56"},
        {u"19-10-15", "2019-10-15 12:34:56"},
        {u"2019-10-15T10", "2019-10-15 10:34:56"},
        // The reference is read in the text's zone: 12:34 UTC is 17:34 at +05:00.
        {u"2019-10-15T+05:00", "2019-10-15 12:34:56"},
    };
    for (const CCase& c : cases)
    {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        CDateTime result;
        EXPECT_TRUE(pvc::ParseIso8601DateTime(result, text, reference, false));
        EXPECT_EQ(UtcText(result), c.expected);
    }
    // Without a reference a two-digit year has no century.
    CDateTime result;
    EXPECT_TRUE(pvc::ParseIso8601DateTime(result, u"19-10-15"_s, CDateTime(), false));
    EXPECT_EQ(result.GetYear(CTimeZone::GetDefault(), CDateTime::AutomaticDst), 19);
    // Undoubling reads "----1015" as "--1015".
    EXPECT_TRUE(pvc::ParseIso8601DateTime(result, u"----1015"_s, reference, true));
    EXPECT_EQ(UtcText(result), "2024-10-15 12:34:56");
}

// A reference is present on purpose: a lenient reader could replace month 13 with the reference's
// March and accept the text. Only a component that is absent may be borrowed. The valid neighbours
// mark the edges, such as day 366, refused in 2019 but read as 31 December in the leap year 2020.
TEST(Iso8601, AComponentOutOfRangeFailsTheTextInsteadOfTakingTheReference)
{
    const CDateTime reference = At(2024, 3, 1, 12, 34, 56);
    const CCase cases[] = {
        {u"20191315", "0"},    // month 13
        {u"20190015", "0"},    // month 0
        {u"201913", "0"},      // month 13, no day
        {u"20191000", "0"},    // day 0
        {u"2019366", "0"},     // day 366 of a common year
        {u"2019000", "0"},     // day 0 of the year
        {u"2019W531", "0"},    // 2019 has 52 weeks
        {u"2019W001", "0"},    // week 0
        {u"2019W428", "0"},    // weekday 8
        {u"2024-167", "0"},    // hyphenated ordinal date
        {u"2024-W24-1", "0"},  // hyphenated week date
        {u"+2024-06-15", "0"}, // a signed year is not a year of 202
        {u"0000", "0"},        // year 0
        {u"--1315", "0"},      // month 13 of the reference's year
        {u"T1", "0"},          // half an hour
        {u"T10:3", "0"},       // half a minute
        {u"T10:3a", "0"},
        {u"20191015T10Z30", "0"},
        // Their valid neighbours still read.
        {u"2020366", "2020-12-31 12:34:56"},
        {u"2020W537", "2021-01-03 12:34:56"},
        {u"2019-10", "2019-10-01 12:34:56"}, // year and month, the day from the reference
        {u"--10", "2024-10-01 12:34:56"},
        {u"T10:30:15.2", "2024-03-01 10:30:15"},
    };
    for (const CCase& c : cases)
    {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        CDateTime result;
        // The expected text also fixes the return value, so true with an empty result fails, and
        // so does false with a date.
        EXPECT_EQ(pvc::ParseIso8601DateTime(result, text, reference, false), std::string(c.expected) != "0");
        EXPECT_EQ(UtcText(result), c.expected);
    }
}

TEST(Iso8601, PiecesOfTheText)
{
    // Each part comes out eight characters long, with hyphens holding the places of what is
    // missing: "19-10-15" becomes "--191015", its century blank. "2019-10" becomes "2019--10",
    // leaving the 10 in the last two places, yet the full parse reads it as October. Digits past
    // the eighth are cut off.
    const std::pair<const char16_t*, const char16_t*> dateParts[] = {
        {u"2019-10-15T10:30:00Z", u"20191015"},
        {u"2019-10-15", u"20191015"},
        {u"20191015", u"20191015"},
        {u"19-10-15", u"--191015"},
        {u"--1015", u"----1015"},
        {u"2019.10.15", u"20191015"},
        {u"2019-10", u"2019--10"},
        {u"2019W421", u"2019W421"},
        {u"201910151030", u"20191015"},
    };
    for (const auto& [text, part] : dateParts)
        EXPECT_EQ(pvc::GetIso8601DatePart(QString::fromUtf16(text)), QString::fromUtf16(part));

    // Separators go, the decimal point included, so the fraction's digits directly follow the
    // seconds: "10:30:15.25" gives "10301525". The designator's digits must stay out, or
    // "T10:30-05" would seem to have 5 seconds.
    const std::pair<const char16_t*, const char16_t*> timeParts[] = {
        {u"2019-10-15T10:30:00Z", u"103000"},
        {u"2019-10-15T10:30:00+05:00", u"103000"},
        {u"2019-10-15T10:30:15.25", u"10301525"},
        {u"T10:30-05", u"1030"},
        {u"20191015", u""},
    };
    for (const auto& [text, part] : timeParts)
        EXPECT_EQ(pvc::GetIso8601TimePart(QString::fromUtf16(text)), QString::fromUtf16(part));

    // A malformed designator such as "+05:00:00" is returned whole, so that ParseIso8601Zone can
    // refuse it; an empty answer would make the text read as UTC. The hyphens of a date alone are
    // not taken for a sign.
    const std::pair<const char16_t*, const char16_t*> designators[] = {
        {u"2019-10-15T10:30:00-05:00", u"-05:00"},
        {u"2019-10-15T10:30:00+0530", u"+0530"},
        {u"2019-10-15T10:30:00z", u"Z"},
        {u"T10:30+05", u"+05"},
        {u"2019-10-15", u""},
        {u"20191015", u""},
        {u"2019-10-15T103000", u""},
        {u"--1015", u""},
        {u"2019-10-15T10:30:00+05:00:00", u"+05:00:00"},
        {u"2019-10-15T10+05:30", u"+05:30"},
    };
    // QString compares null and empty as equal, so either one passes where no designator is
    // expected.
    for (const auto& [text, designator] : designators)
        EXPECT_EQ(pvc::GetIso8601ZoneDesignator(QString::fromUtf16(text)), QString::fromUtf16(designator));
}

TEST(Iso8601, Zones)
{
    CTimeZone zone = CTimeZone::FromBias(pvc::CDateTimeSpan(1));
    EXPECT_TRUE(pvc::ParseIso8601Zone(u"+05:00"_s, zone));
    // The bias is what is added to local time to reach UTC, in minutes, so its sign is opposite to
    // the designator's: +05:00 gives -300 and +0530 gives -(5 * 60 + 30) = -330.
    EXPECT_EQ(zone.Bias, -300);
    EXPECT_TRUE(pvc::ParseIso8601Zone(u"-05:00"_s, zone));
    EXPECT_EQ(zone.Bias, 300);
    EXPECT_TRUE(pvc::ParseIso8601Zone(u"+0530"_s, zone));
    EXPECT_EQ(zone.Bias, -330);
    EXPECT_TRUE(pvc::ParseIso8601Zone(u"Z"_s, zone));
    // The zone held -330 until here, so equality shows that "Z" replaced it.
    EXPECT_TRUE(zone == CTimeZone::GetDefault());
    EXPECT_TRUE(pvc::ParseIso8601Zone(QString(), zone));
    EXPECT_TRUE(zone == CTimeZone::GetDefault());
    // A malformed designator fails and leaves the zone as it was.
    zone = CTimeZone::FromBias(pvc::CDateTimeSpan(0, 1, 0, 0, 0));
    for (const char16_t* bad : {u"+5", u"+05:", u"+5:30", u"+ab", u"Z1", u"*05:00", u"+05:30:00"})
    {
        EXPECT_FALSE(pvc::ParseIso8601Zone(QString::fromUtf16(bad), zone))
            << QString::fromUtf16(bad).toStdString();
        // 60 is the one-hour bias set before the loop; the zone is shared by all rows, so a partly
        // written one would show.
        EXPECT_EQ(zone.Bias, 60);
    }
}

TEST(Iso8601, YearlyDatesPlacedNearTheAnchor)
{
    // The anchor and the reference differ in year and clock time, which tells the two paths apart:
    // 12:00 marks a yearly date placed in the anchor's year, 09:15 one read by the date-time
    // parser.
    const CDateTime anchor = At(2020, 3, 15, 8);
    const CDateTime reference = At(2024, 7, 4, 9, 15);
    struct CDateCase
    {
        const char16_t* text;
        bool after;
        bool keepHyphens;
        const char* expected;
    };
    // June 2020 lies after the anchor, so asking for the one before gives 2019, while February
    // asked for after gives 2021. A day 31 beyond the month's end becomes its last day, as
    // "--0231" shows. The move is at most one year, so the result can stay on the wrong side:
    // "20210601" with after false stops at June 2020, still later than March 2020.
    const CDateCase cases[] = {
        {u"00000601", false, true, "2019-06-01 12:00:00"},
        {u"00000601", true, true, "2020-06-01 12:00:00"},
        {u"00000201", true, true, "2021-02-01 12:00:00"},
        {u"--0231", false, true, "2020-02-29 12:00:00"},
        {u"--0430", true, true, "2020-04-30 12:00:00"},
        {u"--0431", true, true, "2020-04-30 12:00:00"},
        {u"--06", false, true, "2019-06-01 12:00:00"},
        {u"-06", false, false, "2019-06-01 12:00:00"},
        {u"-0601", true, false, "2020-06-01 12:00:00"},
        // Eight characters go through the date-time parser, the year from the reference when left out.
        {u"----0601", false, true, "2023-06-01 09:15:00"},
        {u"----0601", true, true, "2024-06-01 09:15:00"},
        {u"20190601", true, true, "2020-06-01 09:15:00"},
        {u"20210601", false, true, "2020-06-01 09:15:00"},
    };
    for (const CDateCase& c : cases)
    {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        CDateTime result;
        EXPECT_TRUE(pvc::ParseIso8601Date(result, anchor, QString::fromUtf16(c.text), c.after, reference,
                                          c.keepHyphens));
        EXPECT_EQ(UtcText(result), c.expected);
    }
    // Nothing readable: the anchor a year on or back, and false.
    for (const char16_t* bad :
         {u"--13", u"--1232", u"--ab", u"hello", u"--0601junk", u"2019-10-15T10:30:00+5"})
    {
        SCOPED_TRACE(QString::fromUtf16(bad).toStdString());
        CDateTime result;
        // The result is filled in even on failure and keeps the anchor's own 08:00 instead of
        // noon, so only the return value tells a fallback from a date that was read.
        EXPECT_FALSE(pvc::ParseIso8601Date(result, anchor, QString::fromUtf16(bad), true, reference, true));
        EXPECT_EQ(UtcText(result), "2021-03-15 08:00:00");
        EXPECT_FALSE(pvc::ParseIso8601Date(result, anchor, QString::fromUtf16(bad), false, reference, true));
        EXPECT_EQ(UtcText(result), "2019-03-15 08:00:00");
    }
}

TEST(Iso8601, ParseIntegerChecked)
{
    struct CIntCase
    {
        const char16_t* text;
        int base;
        int value;
        int error;
    };
    // In base 0 extra zeros may precede the "0x": "00x1f" is 1 * 16 + 15 = 31. A leading space is
    // accepted but a trailing one is not, and only ASCII digits count, so the Arabic-Indic one is
    // refused. The lowest int is written as a subtraction because the literal 2147483648 does not
    // fit an int.
    const CIntCase cases[] = {
        {u"0x1A", 0, 26, 0},
        {u"007", 0, 7, 0},
        {u"000", 0, 0, 0},
        {u"12a", 0, 0, 1},
        {u"", 0, 0, 2},
        {u"-5", 0, -5, 0},
        {u"+42", 0, 42, 0},
        {u" 12", 0, 12, 0},
        {u"12 ", 0, 0, 1},
        {u"0x", 0, 0, 1},
        {u"00x1f", 0, 31, 0},
        {u"ff", 16, 255, 0},
        {u"0x10", 10, 0, 1},
        {u"2147483647", 0, 2147483647, 0},
        {u"-2147483648", 0, -2147483647 - 1, 0},
        // Beyond int: an error, not the nearest int.
        {u"2147483648", 0, 0, 1},
        {u"-2147483649", 0, 0, 1},
        {u"99999999999999999999999", 0, 0, 1},
        {u"1", 1, 0, 1},
        {u"\u0661", 0, 0, 1},
    };
    for (const CIntCase& c : cases)
    {
        // -1 is none of the error codes, so the function must write one on success too.
        int error = -1;
        EXPECT_EQ(pvc::ParseIntegerChecked(QStringView(c.text), c.base, error), c.value)
            << QString::fromUtf16(c.text).toStdString();
        EXPECT_EQ(error, c.error) << QString::fromUtf16(c.text).toStdString();
    }
    int error = -1;
    // A null view gives 3, unlike the empty but non-null text in the table, which gives 2.
    EXPECT_EQ(pvc::ParseIntegerChecked(QStringView(), 0, error), 0);
    EXPECT_EQ(error, 3);
}
} // namespace
