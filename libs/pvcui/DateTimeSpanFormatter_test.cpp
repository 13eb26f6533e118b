/*
 * Checks the span formatter in both directions: spans to text, spans to parts, text back to spans,
 * and the error details for text that does not fit. The tests put a fixed locale provider in place
 * for their scope, because the formatter takes its time picture from the locale on first use. The
 * helpers build spans out of days, seconds or clock values, and Format makes a new formatter for
 * each call, so no picture is carried over from one case to the next.
 */
#include "pvcui/DateTimeSpanFormatter.h"

#include "env/Exception.h"
#include "pmx/LocaleProvider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;
using pvc::CDateTimeSpan;
using pvcui::CDateTimeSpanFormatter;

namespace
{
CDateTimeSpan Days(double days)
{
    return CDateTimeSpan::FromDays(days);
}

CDateTimeSpan Seconds(double seconds)
{
    return CDateTimeSpan::FromDays(seconds / 86400);
}

// Goes through seconds, so the parts need not be in clock range; the seconds may have a fraction,
// as in 1:59:59.9.
CDateTimeSpan Hms(int hours, int minutes, double seconds)
{
    return Seconds(hours * 3600 + minutes * 60 + seconds);
}

// Changes only the time picture of the US locale; the number format stays, which the cases with
// tenths depend on. The result takes effect once a CScopedLocaleProvider holds it.
pmx::CFixedLocaleProvider WithTime(const QString& picture)
{
    auto provider = pmx::CFixedLocaleProvider::EnglishUS();
    provider.SetItem(LOCALE_STIMEFORMAT, picture);
    return provider;
}

// Format returns a reference to text, which is copied into the result before the local goes away.
QString Format(bool bSigned, int layout, const CDateTimeSpan& span)
{
    const CDateTimeSpanFormatter formatter(bSigned, layout, LOCALE_USER_DEFAULT);
    QString text;
    return formatter.Format(text, span);
}

struct SCase
{
    bool bSigned;
    int layout;
    CDateTimeSpan span;
    // The expected text; null in the round trip test, where Format supplies the text to be read.
    const char16_t* text;
};

TEST(DateTimeSpanFormatter, WorkedExamples)
{
    const pmx::CScopedLocaleProvider locale(WithTime(u"HH:mm:ss"_s));
    // The time picture pads the hours, so 0.25 days is 06:00. A signed zero loses its sign but not
    // the space behind it in layout 0, while layout 3 has no such space. 0.4 seconds in layout 8
    // round to 0 and so lose the sign as well.
    const SCase cases[] = {
        {false, 0, Days(1.5), u"36:00"},
        {false, 1, Days(1.5), u"36:00:00"},
        {false, 3, Days(1.5), u"1 day, 12:00"},
        {false, 7, Days(1.5), u"1 day, 00:00"},
        {false, 3, Days(2.25), u"2 days, 06:00"},
        {false, 3, Days(0.25), u"06:00"},
        {false, 2, Hms(1, 45, 0), u"01:00"},
        {false, 0, Hms(1, 45, 0), u"01:45"},
        {false, 8, Seconds(90.4), u"90"},
        {false, 8, Seconds(90.6), u"91"}, // total seconds round, where the clock parts are cut
        {false, 9, Seconds(90.46), u"90.5"},
        {false, 9, Seconds(90.0), u"90"},
        {false, 10, Seconds(1.234), u"1.23"},
        {false, 10, Seconds(1.2), u"1.2"},
        {false, 10, Seconds(2), u"2"},
        {true, 0, Days(-1.5), u"- 36:00"},
        {true, 3, Days(-1.5), u"-1 day, 12:00"},
        {true, 0, Days(0), u" 00:00"},
        {true, 3, Days(0), u"00:00"},
        // Edge cases: hours beyond a day, shown parts cut and not rounded, exactly one day.
        {false, 0, Days(3.5), u"84:00"},
        {false, 0, Hms(1, 59, 59.9), u"01:59"},
        {false, 3, Days(1), u"1 day, 00:00"},
        {false, 4, Days(1.5) + Seconds(7), u"1 day, 12:00:07"},
        {false, 6, Days(2.75), u"2 days, 18:00"},
        {false, 0, Days(-1.5), u"36:00"},
        {true, 0, Days(1.5), u"+ 36:00"},
        {true, 8, Seconds(-90), u"- 90"},
        {true, 8, Seconds(0.4), u" 0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Format(c.bSigned, c.layout, c.span), QString::fromUtf16(c.text))
            << (c.bSigned ? "signed" : "unsigned") << " layout " << c.layout << " " << c.span.GetValue();
}

TEST(DateTimeSpanFormatter, LocalePictures)
{
    // Each picture leads the builder down another path: a dropped designator, seconds it has to
    // add, quoted text between the fields, and an empty picture that falls back on HH:mm:ss.
    const struct
    {
        const char16_t* picture;
        int layout;
        CDateTimeSpan span;
        const char16_t* text;
    } cases[] = {
        // A 12-hour picture: no designator, the hour unpadded.
        {u"h:mm:ss tt", 0, Hms(5, 30, 0), u"5:30"},
        {u"h:mm:ss tt", 3, Days(1) + Hms(5, 30, 0), u"1 day, 5:30"},
        // Seconds added with the minutes' separator.
        {u"HH.mm", 1, Hms(5, 30, 12), u"05.30.12"},
        {u"H'h'mm", 0, Hms(5, 30, 0), u"5h30"},
        {u"", 0, Hms(5, 30, 0), u"05:30"},
    };
    for (const auto& c : cases)
    {
        // Made anew in each round, before the formatter exists, so that every case sees its own
        // picture.
        const pmx::CScopedLocaleProvider locale(WithTime(QString::fromUtf16(c.picture)));
        EXPECT_EQ(Format(false, c.layout, c.span), QString::fromUtf16(c.text))
            << QString::fromUtf16(c.picture).toStdString() << " layout " << c.layout;
    }
    // The decimal comma comes from the locale's number format, not from its time picture.
    const pmx::CScopedLocaleProvider german(pmx::CFixedLocaleProvider::GermanDE());
    EXPECT_EQ(Format(false, 9, Seconds(90.46)), u"90,5");
    EXPECT_EQ(pvcui::GetSpanLocaleSignature(LOCALE_USER_DEFAULT), u"HH:mm:ss\n");
}

TEST(DateTimeSpanFormatter, PartsOfTheLayout)
{
    const pmx::CScopedLocaleProvider locale(WithTime(u"HH:mm:ss"_s));
    CDateTimeSpanFormatter::CParts parts;
    // The magnitude is 2 days, 18 hours, 1 minute and 5 seconds. Minutes and seconds are set
    // although layout 3 shows no seconds, and the sign appears only in part 32.
    CDateTimeSpanFormatter(true, 3, LOCALE_USER_DEFAULT).ToParts(parts, Days(-2.75) - Seconds(65));
    EXPECT_EQ(parts.Get(32), 1);
    EXPECT_EQ(parts.Get(33), 2);
    EXPECT_EQ(parts.Get(34), 18);
    EXPECT_EQ(parts.Get(35), 1);
    EXPECT_EQ(parts.Get(36), 5);

    parts.Clear();
    // Layout 0 has no day count: the days are set to 0 and their 48 hours are added to the 18.
    CDateTimeSpanFormatter(false, 0, LOCALE_USER_DEFAULT).ToParts(parts, Days(2.75));
    EXPECT_EQ(parts.Get(33), 0);
    EXPECT_EQ(parts.Get(34), 66);

    // ToParts sets only what the layout uses. Without this Clear the 66 hours from above would
    // remain, and the check that part 34 is unset would fail.
    parts.Clear();
    CDateTimeSpanFormatter(false, 10, LOCALE_USER_DEFAULT).ToParts(parts, Seconds(1.234));
    EXPECT_EQ(parts.Get(40), 123);
    EXPECT_FALSE(parts.IsSet(34));
}

TEST(DateTimeSpanFormatter, InvalidAndHugeSpansStayDefined)
{
    const pmx::CScopedLocaleProvider locale(WithTime(u"HH:mm:ss"_s));
    const double inf = std::numeric_limits<double>::infinity();
    // One layout without days, one with days and two whole-span ones, as ToParts treats these
    // spans differently in the last group.
    for (int layout : {0, 3, 8, 10})
    {
        EXPECT_EQ(Format(true, layout, CDateTimeSpan::Invalid()), u"") << layout;
        EXPECT_EQ(Format(false, layout, Days(inf)), u"") << layout;
    }
    CDateTimeSpanFormatter::CParts parts;
    CDateTimeSpanFormatter(false, 8, LOCALE_USER_DEFAULT).ToParts(parts, CDateTimeSpan::Invalid());
    EXPECT_FALSE(parts.IsSet(38));
    // Counts beyond the int range are clamped, not undefined.
    EXPECT_EQ(Format(false, 8, Days(1e9)), u"2147483647");
    // 1e12 days exceed an int, so the count stops at INT_MAX; the hours are split off separately
    // and stay 0.
    EXPECT_EQ(Format(false, 3, Days(1e12)), u"2147483647 days, 00:00");
}

TEST(DateTimeSpanFormatter, ParsesWhatItFormats)
{
    const pmx::CScopedLocaleProvider locale(WithTime(u"HH:mm:ss"_s));
    // Each span can be shown in full by its layout. One with spare minutes in layout 2, say, would
    // come back shorter, since Format cuts them.
    const SCase cases[] = {
        {false, 0, Days(1.5), nullptr},
        {false, 1, Days(1.5) + Seconds(7), nullptr},
        {false, 2, Hms(3, 0, 0), nullptr},
        {false, 3, Days(2.25), nullptr},
        {false, 3, Days(1), nullptr},
        {false, 3, Days(0.25), nullptr},
        {false, 5, Days(1) + Seconds(61), nullptr},
        {false, 6, Days(2.75), nullptr},
        {false, 7, Days(3), nullptr},
        {false, 8, Seconds(90), nullptr},
        {false, 9, Seconds(90.5), nullptr},
        {false, 10, Seconds(1.23), nullptr},
        {true, 0, Days(-1.5), nullptr},
        {true, 3, Days(-1.5), nullptr},
        {true, 3, Days(1.5), nullptr},
        {true, 0, Days(0), nullptr},
        {true, 9, Seconds(-1234.5), nullptr},
    };
    for (const auto& c : cases)
    {
        const CDateTimeSpanFormatter formatter(c.bSigned, c.layout, LOCALE_USER_DEFAULT);
        QString text;
        formatter.Format(text, c.span);
        // The tolerance is in days: 1e-9 is about 0.09 milliseconds, far below the hundredth of a
        // second that the finest layout shows.
        EXPECT_NEAR(formatter.Parse(text).GetValue(), c.span.GetValue(), 1e-9) << text.toStdString();
    }
    // Looser than what Format writes: space before and after the sign, capitals, no space after
    // the comma and a one-digit hour are all accepted.
    const CDateTimeSpanFormatter signedDays(true, 4, LOCALE_USER_DEFAULT);
    EXPECT_NEAR(signedDays.Parse(u" - 2 DAYS,1:02:03"_s).GetValue(), -(Days(2) + Hms(1, 2, 3)).GetValue(),
                1e-9);
}

TEST(DateTimeSpanFormatter, TextThatDoesNotParseFailsClearly)
{
    const pmx::CScopedLocaleProvider locale(WithTime(u"HH:mm:ss"_s));
    // Characters count from 1, and a field out of range is reported at its start: the 60 in
    // "12:60" is at character 4. 24 hours fail only because layout 3 counts days; "-12:00" fails
    // at once because the layout is unsigned.
    const struct
    {
        bool bSigned;
        int layout;
        const char16_t* text;
        const char16_t* details;
    } cases[] = {
        {false, 0, u"", u"\"\": at the end, expected the hours"},
        {false, 0, u"12:60", u"\"12:60\": at character 4, expected minutes from 0 to 59"},
        {false, 0, u"-12:00", u"\"-12:00\": at character 1, expected the hours"},
        {false, 3, u"1 day, 24:00", u"\"1 day, 24:00\": at character 8, expected the hours"},
        {false, 0, u"12:00 h", u"\"12:00 h\": at character 7, expected nothing more"},
        {false, 8, u"90.5", u"\"90.5\": at character 1, expected a number of seconds"},
        {true, 9, u"+abc", u"\"+abc\": at character 2, expected a number of seconds"},
    };
    for (const auto& c : cases)
    {
        const CDateTimeSpanFormatter formatter(c.bSigned, c.layout, LOCALE_USER_DEFAULT);
        try
        {
            formatter.Parse(QString::fromUtf16(c.text));
            // Reached only if Parse returned, which means that bad text was accepted.
            ADD_FAILURE() << "read " << QString::fromUtf16(c.text).toStdString();
        }
        catch (const env::CExceptionUser& e)
        {
            EXPECT_EQ(e.GetDescription(), u"Unable to read the length of time");
            EXPECT_EQ(e.GetDetails(), QString::fromUtf16(c.details));
        }
    }
}
} // namespace
