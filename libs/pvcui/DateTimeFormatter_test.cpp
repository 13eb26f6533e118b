/*
 * Checks the date-time formatter in both directions: value to text and back, and value to parts
 * and back. The tests install a locale provider with known pictures, build a formatter and compare
 * its results with tables of worked examples. The fixture stops the clock, because relative dates,
 * and texts without a date, are counted from the current day. The provider has to be installed
 * before the formatter is used, since the picture is built from the locale's texts on first use.
 */
#include "pvcui/DateTimeFormatter.h"

#include "env/Exception.h"
#include "pmx/LocaleProvider.h"
#include "pvcui/Clock.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using pvc::CDateTime;
using pvcui::CDateTimeFormatter;

namespace
{
// Two instants within a millisecond of each other: values built from local parts carry half a
// millisecond so that splitting gives the parts back.
void ExpectSameInstant(const CDateTime& actual, const CDateTime& expected, const std::string& what)
{
    // Values are in days, so the tolerance of 1.2e-8 is about 1.04 milliseconds: enough for the
    // added half millisecond, far too little to hide a wrong hundredth.
    EXPECT_NEAR(actual.GetValue(), expected.GetValue(), 1.2e-8)
        << what << ": " << actual.ToText().toStdString() << " vs " << expected.ToText().toStdString();
}

const pvc::CTimeZone& Utc()
{
    return pvc::CTimeZone::GetDefault();
}

// Central European time: UTC+1, daylight time from the last Sunday of March 02:00 to the last Sunday of
// October 03:00.
pvc::CTimeZone CentralEurope()
{
    // Biases are minutes to add to local time to get UTC: -60 in winter, and -60 plus -60, thus
    // UTC+2, in summer. In the two dates a zero year marks a rule that recurs yearly, weekday 0 is
    // Sunday and day 5 means the last one in the month. Each hour is given in the local time in
    // force just before the change.
    TIME_ZONE_INFORMATION info{};
    info.Bias = -60;
    info.StandardDate = SYSTEMTIME{0, 10, 0, 5, 3, 0, 0, 0};
    info.DaylightDate = SYSTEMTIME{0, 3, 0, 5, 2, 0, 0, 0};
    info.DaylightBias = -60;
    return pvc::CTimeZone(&info);
}

CDateTime Local(int year, int month, int day, int hour, int minute, int second = 0, double ms = 0,
                const pvc::CTimeZone& zone = Utc())
{
    // Parts are read as UTC unless a zone is passed, so expected values for other zones can be
    // written directly as UTC instants.
    return CDateTime::FromLocalDateTime(year, month, day, hour, minute, second, ms, zone,
                                        CDateTime::AutomaticDst);
}

// Day-first pictures with a 24-hour clock.
pmx::CFixedLocaleProvider DayFirst()
{
    // Only the two pictures are replaced; the day and month names stay English, which the relative
    // examples such as "Sunday 09:30" need.
    auto provider = pmx::CFixedLocaleProvider::EnglishUS();
    provider.SetItem(LOCALE_SSHORTDATE, u"dd/MM/yyyy"_s);
    provider.SetItem(LOCALE_STIMEFORMAT, u"HH:mm:ss"_s);
    return provider;
}

// The pictures of the second set of examples: M/d/yyyy, dddd, MMMM d, yyyy and h:mm:ss t.
pmx::CFixedLocaleProvider MonthFirst()
{
    auto provider = pmx::CFixedLocaleProvider::EnglishUS();
    provider.SetItem(LOCALE_STIMEFORMAT, u"h:mm:ss t"_s);
    return provider;
}

QString Format(int dateStyle, int timeStyle, const CDateTime& value, const pvc::CTimeZone& zone = Utc())
{
    // A new formatter for every call takes up whichever locale provider is installed at that
    // moment; one kept between calls would hold on to its first picture.
    const CDateTimeFormatter formatter(dateStyle, timeStyle, zone, LOCALE_USER_DEFAULT,
                                       CDateTime::AutomaticDst);
    return pvcui::FormatDateTime(value, formatter);
}

// 2026-03-05 is a Thursday; the clock stands at 10:00 that day.
class DateTimeFormatterTest : public testing::Test
{
protected:
    // Installed for the whole test and restored with the fixture, so "Tomorrow" is 6 March 2026 in
    // every test here.
    pvcui::CScopedNow m_now{Local(2026, 3, 5, 10, 0)};
};

TEST_F(DateTimeFormatterTest, DayFirstWorkedExamples)
{
    const pmx::CScopedLocaleProvider locale(DayFirst());
    // The 123 milliseconds show that hundredths are cut off: style 9 gives ".12".
    const CDateTime value = Local(2026, 3, 5, 7, 4, 9, 123);
    // Style 3 names the day up to six days ahead: 11 March is "Wednesday", while 12 March, seven
    // days ahead, has its full date, as has yesterday. Style 5 still writes "Thursday" for 12
    // March. Midnight at the start of 6 March appears as a bare "00:00", without "Tomorrow",
    // although 09:30 on that day has it.
    const struct
    {
        int dateStyle;
        int timeStyle;
        CDateTime value;
        const char16_t* text;
    } cases[] = {
        {1, 1, value, u"05/03/2026 07:04:09"},
        {1, 2, value, u"05/03/2026 07:04"},
        {1, 9, value, u"05/03/2026 07:04:09.12"},
        {0, 4, value, u"07:00"},
        {1, 0, value, u"05/03/2026"},
        // Relative dates, counted from today.
        {3, 2, Local(2026, 3, 5, 14, 5), u"14:05"},
        {3, 2, Local(2026, 3, 6, 9, 30), u"Tomorrow 09:30"},
        {3, 2, Local(2026, 3, 8, 9, 30), u"Sunday 09:30"},
        {3, 2, Local(2026, 3, 6, 0, 0), u"00:00"},
        {3, 2, Local(2026, 3, 12, 9, 30), u"12/03/2026 09:30"},
        {3, 2, Local(2026, 3, 4, 9, 30), u"04/03/2026 09:30"},
        {3, 2, Local(2026, 3, 11, 9, 30), u"Wednesday 09:30"},
        {5, 2, Local(2026, 3, 12, 9, 30), u"Thursday 09:30"},
        {0, 0, value, u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Format(c.dateStyle, c.timeStyle, c.value), QString::fromUtf16(c.text))
            << c.dateStyle << "," << c.timeStyle << " " << c.value.ToText().toStdString();
}

TEST_F(DateTimeFormatterTest, MonthFirstWorkedExamples)
{
    const pmx::CScopedLocaleProvider locale(MonthFirst());
    const CDateTime value = Local(2026, 3, 5, 13, 4, 9);
    // On the 12-hour clock an hour of 0 is written as 12, so 00:30 is "12:30 AM" and 12:30 is
    // "12:30 PM". The hours-only styles cut the minutes and do not round: 13:59 under style 8 is
    // "13:00". Style 6 turns the h of the picture into a 24-hour field and drops the designator,
    // giving "13:04".
    const struct
    {
        int dateStyle;
        int timeStyle;
        CDateTime value;
        const char16_t* text;
    } cases[] = {
        {1, 1, value, u"3/5/2026 1:04:09 PM"},
        {1, 6, value, u"3/5/2026 13:04"},
        {1, 4, value, u"3/5/2026 1:00 PM"},
        {2, 0, value, u"Thursday, March 5, 2026"},
        {0, 2, Local(2026, 3, 5, 0, 30), u"12:30 AM"},
        {0, 2, Local(2026, 3, 5, 12, 30), u"12:30 PM"},
        {0, 8, Local(2026, 3, 5, 13, 59), u"13:00"},
        {3, 2, Local(2026, 3, 6, 9, 30), u"Tomorrow 9:30 AM"},
        {3, 2, Local(2026, 3, 20, 9, 30), u"3/20/2026 9:30 AM"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Format(c.dateStyle, c.timeStyle, c.value), QString::fromUtf16(c.text))
            << c.dateStyle << "," << c.timeStyle;
}

TEST_F(DateTimeFormatterTest, PictureEdgeCases)
{
    // Every field but the year has a single digit, so the expected texts also show whether padding
    // is right: d/M/yy gives "5/3/2026" and dd/MM/yyyy gives "05/03/2026".
    const CDateTime value = Local(2026, 3, 5, 7, 4, 9);
    const struct
    {
        const char16_t* shortDate;
        // In HH''mm the quotes add no text, so the two fields touch and are parted by a space, as
        // in HHmm. A picture of mm:ss has no hour, and a date picture of yyyy has neither day nor
        // month, so each gives way to the fallback layout.
        const char16_t* time;
        int dateStyle;
        int timeStyle;
        const char16_t* text;
    } cases[] = {
        // Seconds added after the minutes with the minutes' separator.
        {u"dd/MM/yyyy", u"HH:mm", 0, 3, u"07:04:09"},
        {u"dd/MM/yyyy", u"HH.mm", 0, 7, u"07.04.09"},
        // Fields that touch get a space.
        {u"dd/MM/yyyy", u"HHmm", 0, 2, u"07 04"},
        // Quotes: a quoted letter, a doubled quote inside and outside quotes.
        {u"dd/MM/yyyy", u"HH'h'mm", 0, 2, u"07h04"},
        {u"dd/MM/yyyy", u"HH'o''clock' mm", 0, 2, u"07o'clock 04"},
        {u"dd/MM/yyyy", u"HH''mm", 0, 2, u"07 04"},
        // Two-digit years still show four.
        {u"d/M/yy", u"HH:mm", 1, 0, u"5/3/2026"},
        {u"MMM d yy", u"HH:mm", 1, 0, u"Mar 5 2026"},
        // A 24-hour style drops the designator and the space before it.
        {u"dd/MM/yyyy", u"hh:mm:ss tt", 0, 5, u"07:04:09"},
        // A designator in front loses no space: the one after it stays.
        {u"dd/MM/yyyy", u"tt hh:mm", 0, 6, u" 07:04"},
        {u"dd/MM/yyyy", u"tt hh:mm", 0, 2, u"AM 07:04"},
        // Pictures without the letters they need fall back.
        {u"yyyy", u"mm:ss", 1, 1, u"05 Mar 2026 07:04:09"},
        {u"", u"", 1, 1, u"05 Mar 2026 07:04:09"},
        // Letters of the other half are literal.
        {u"dd/MM/yyyy H", u"HH:mm", 1, 2, u"05/03/2026 H 07:04"},
    };
    for (const auto& c : cases)
    {
        // Starting from the English provider keeps the names and designators, so "Mar" and "AM"
        // can appear while only the two pictures vary. The scoped provider ends with each pass, so
        // no case sees the pictures of the one before.
        auto provider = pmx::CFixedLocaleProvider::EnglishUS();
        provider.SetItem(LOCALE_SSHORTDATE, QString::fromUtf16(c.shortDate));
        provider.SetItem(LOCALE_STIMEFORMAT, QString::fromUtf16(c.time));
        const pmx::CScopedLocaleProvider locale(provider);
        EXPECT_EQ(Format(c.dateStyle, c.timeStyle, value), QString::fromUtf16(c.text))
            << QString::fromUtf16(c.shortDate).toStdString() << " | "
            << QString::fromUtf16(c.time).toStdString() << " styles " << c.dateStyle << "," << c.timeStyle;
    }
}

TEST_F(DateTimeFormatterTest, UninitialisedAndMissingNames)
{
    // This provider has no items at all, so every picture and name below comes from the
    // formatter's own fallbacks.
    const pmx::CScopedLocaleProvider locale(pmx::CFixedLocaleProvider{});
    EXPECT_EQ(Format(1, 1, CDateTime()), u"Uninitialised");
    const CDateTimeFormatter formatter(2, 1, Utc(), LOCALE_USER_DEFAULT, 2);
    // Days count from Monday as 0, so 3 is Thursday and its fallback is a single letter. Months
    // count from 0 too, so 10 is November and falls back to its usual number, 11.
    EXPECT_EQ(formatter.GetDayName(3, true), u"T");
    EXPECT_EQ(formatter.GetMonthName(10, false), u"11");
    EXPECT_EQ(formatter.GetAmPmText(1), u"pm");
    // 20 March is fifteen days ahead, beyond the relative range, so style 4 writes the full date.
    // The lone 3 is the month name's fallback.
    EXPECT_EQ(Format(4, 1, Local(2026, 3, 20, 18, 4, 9)), u"20 3 2026 18:04:09");
}

TEST_F(DateTimeFormatterTest, NamesAndSignature)
{
    const pmx::CScopedLocaleProvider locale(pmx::CFixedLocaleProvider::GermanDE());
    const CDateTimeFormatter formatter(1, 1, Utc(), LOCALE_USER_DEFAULT, 2);
    QStringList longNames, shortNames, amPm;
    formatter.GetDayNames(longNames, shortNames);
    EXPECT_EQ(longNames.size(), 7);
    EXPECT_EQ(longNames.front(), u"Montag");
    // The lists start on Monday, so the last short name is Sunday's.
    EXPECT_EQ(shortNames.back(), u"So");
    formatter.GetMonthNames(longNames, shortNames);
    EXPECT_EQ(longNames.size(), 12);
    EXPECT_EQ(longNames[2], u"M\u00e4rz");
    formatter.GetAmPmTexts(amPm);
    EXPECT_EQ(amPm, (QStringList{u"AM"_s, u"PM"_s}));
    // 8 March 2026 is a Sunday, which is 6 in this numbering.
    EXPECT_EQ(CDateTimeFormatter::GetDayOfWeek(2026, 3, 8), 6);
    EXPECT_EQ(CDateTimeFormatter::GetDaysInMonth(2028, 2), 29);
    EXPECT_EQ(formatter.GetCurrentYear(), 2026);
    // Months count from 1 here, unlike the index that GetMonthName takes: March is 3 here and 2
    // there.
    EXPECT_EQ(formatter.GetCurrentMonth(), 3);
    // The order is long date, short date and time picture, then a day and a month name, each long
    // and short, then the two designators. A line break follows each of them, the last included.
    EXPECT_EQ(pvcui::GetLocaleSignature(LOCALE_USER_DEFAULT),
              u"dddd, d. MMMM yyyy\ndd.MM.yyyy\nHH:mm:ss\nMontag\nMo\nJanuar\nJan\nAM\nPM\n");
}

TEST_F(DateTimeFormatterTest, PictureListsTypedParts)
{
    const pmx::CScopedLocaleProvider locale(MonthFirst());
    const CDateTimeFormatter formatter(1, 9, Utc(), LOCALE_USER_DEFAULT, 2);
    mfcx::CMultiWordFormatter::CA picture;
    // Any value other than -1 would do: it proves that CopyPicture resets the index and does not
    // merely leave it alone.
    picture.current = 4;
    formatter.CopyPicture(picture);
    using C = mfcx::CMultiWordFormatter::CA::C;
    // Style 9 changes the picture h:mm:ss t in three ways: the hour becomes the 24-hour part 97,
    // the designator disappears with the space before it, and a point and the hundredths part 100
    // are added. The separators are literal parts of type 104.
    const C expected[] = {
        {94, {}, false, true},       {104, u"/"_s, false, false}, {93, {}, false, false},
        {104, u"/"_s, false, false}, {95, {}, true, true},        {104, u" "_s, false, false},
        {97, {}, false, true},       {104, u":"_s, false, false}, {98, {}, true, true},
        {104, u":"_s, false, false}, {99, {}, true, true},        {104, u"."_s, false, false},
        {100, {}, true, true}};
    // Stops the test on a wrong size, as the loop below would otherwise index expected past its
    // end.
    ASSERT_EQ(picture.GetSize(), int(std::size(expected)));
    for (int i = 0; i < picture.GetSize(); ++i)
        EXPECT_EQ(picture[i], expected[i]) << i;
    EXPECT_EQ(picture.current, -1);
}

TEST_F(DateTimeFormatterTest, PartsRoundTrip)
{
    const pmx::CScopedLocaleProvider locale(MonthFirst());
    const CDateTimeFormatter formatter(1, 1, Utc(), LOCALE_USER_DEFAULT, 2);
    // A Sunday afternoon with 560 milliseconds, so that the day name, the designator and the
    // hundredths all have telling values: 6, 1 and 56.
    const CDateTime value = Local(2026, 3, 8, 13, 4, 9, 560);
    CDateTimeFormatter::CParts parts;
    ASSERT_TRUE(formatter.ToParts(parts, value));
    EXPECT_EQ(parts.Get(92), 6);
    EXPECT_EQ(parts.Get(93), 8);
    EXPECT_EQ(parts.Get(94), 3);
    EXPECT_EQ(parts.Get(95), 2026);
    // Under a 12-hour picture 13:00 is split into hour 1 and PM, and the 24-hour part stays unset.
    // On the way back FromParts joins the two into 13 again.
    EXPECT_EQ(parts.Get(96), 1);
    EXPECT_FALSE(parts.IsSet(97));
    EXPECT_EQ(parts.Get(101), 1);
    EXPECT_EQ(parts.Get(98), 4);
    EXPECT_EQ(parts.Get(99), 9);
    EXPECT_EQ(parts.Get(100), 56);
    // UTC has no daylight time, so the choice comes out as 1, standard time.
    EXPECT_EQ(parts.Get(103), 1);
    CDateTime back;
    EXPECT_TRUE(formatter.FromParts(parts, back));
    ExpectSameInstant(back, value, "round trip");

    // Missing designator and unset fields read as AM and zero; an impossible date is uninitialised.
    parts.Set(101, mfcx::CMultiWordFormatter::Unset);
    parts.Set(99, mfcx::CMultiWordFormatter::Unset);
    EXPECT_TRUE(formatter.FromParts(parts, back));
    // With PM gone the hour 1 means 01:00 and the seconds drop to 0, but the hundredths were left
    // set, so the 560 milliseconds remain.
    ExpectSameInstant(back, Local(2026, 3, 8, 1, 4, 0, 560), "unset parts");
    parts.Set(93, 31);
    parts.Set(94, 2);
    // The result is true even for 31 February: it only reports whether the local time was unique,
    // so callers have to test the value itself for an impossible date.
    EXPECT_TRUE(formatter.FromParts(parts, back));
    EXPECT_TRUE(back.IsUninitialised());
}

TEST_F(DateTimeFormatterTest, DaylightSavingChoiceAndChanges)
{
    const pmx::CScopedLocaleProvider locale(DayFirst());
    const pvc::CTimeZone zone = CentralEurope();
    const CDateTimeFormatter automatic(1, 1, zone, LOCALE_USER_DEFAULT, CDateTime::AutomaticDst);
    const CDateTimeFormatter standard(1, 1, zone, LOCALE_USER_DEFAULT, CDateTime::StandardTime);

    // 10:00 UTC in July is 12:00 in daylight time and 11:00 for the formatter that is held to
    // standard time all year.
    const CDateTime summer = Local(2026, 7, 1, 10, 0);
    EXPECT_EQ(pvcui::FormatDateTime(summer, automatic), u"01/07/2026 12:00:00");
    EXPECT_EQ(pvcui::FormatDateTime(summer, standard), u"01/07/2026 11:00:00");
    CDateTimeFormatter::CParts parts;
    automatic.ToParts(parts, summer);
    EXPECT_EQ(parts.Get(103), 0);
    standard.ToParts(parts, summer);
    EXPECT_EQ(parts.Get(103), 1);

    // The last column is the expected UTC instant. An ambiguous or skipped time is read with the
    // summer offset of two hours, so 02:30 on either change day becomes 00:30 UTC. The
    // neighbouring times show the offset in force: on 25 October 01:59 is still UTC+2, giving
    // 23:59 the day before, and 03:00 is UTC+1, giving 02:00.
    const struct
    {
        int month;
        int day;
        int hour;
        int minute;
        bool unambiguous;
        CDateTime utc;
    } cases[] = {
        {1, 15, 12, 0, true, Local(2026, 1, 15, 11, 0)},
        {7, 1, 12, 0, true, Local(2026, 7, 1, 10, 0)},
        // Skipped at the spring change, repeated at the autumn one: read as daylight time.
        {3, 29, 2, 30, false, Local(2026, 3, 29, 0, 30)},
        {10, 25, 2, 30, false, Local(2026, 10, 25, 0, 30)},
        {3, 29, 3, 0, true, Local(2026, 3, 29, 1, 0)},
        {10, 25, 3, 0, true, Local(2026, 10, 25, 2, 0)},
        // Read as standard time, 02:00 is the instant of the spring change and the first skipped time;
        // at the autumn change it is the first time that comes twice. The minute before is unique.
        {3, 29, 2, 0, false, Local(2026, 3, 29, 0, 0)},
        {3, 29, 1, 59, true, Local(2026, 3, 29, 0, 59)},
        {10, 25, 2, 0, false, Local(2026, 10, 25, 0, 0)},
        {10, 25, 1, 59, true, Local(2026, 10, 24, 23, 59)},
    };
    for (const auto& c : cases)
    {
        CDateTimeFormatter::CParts local;
        local.Set(93, c.day);
        local.Set(94, c.month);
        local.Set(95, 2026);
        local.Set(97, c.hour);
        local.Set(98, c.minute);
        // Choice 2 leaves the decision to the formatter's mode. It has to be automatic here, since
        // a false result arises only under automatic daylight saving.
        local.Set(103, 2);
        CDateTime value;
        EXPECT_EQ(automatic.FromParts(local, value), c.unambiguous) << c.month << "-" << c.day;
        // The value is compared for the false cases too, because FromParts sets it even when the
        // local time is not unique.
        ExpectSameInstant(value, c.utc, std::to_string(c.month) + "-" + std::to_string(c.day));
    }
}

TEST_F(DateTimeFormatterTest, ParsesWhatItFormats)
{
    // Each value holds no more detail than its styles write, such as whole minutes for time style
    // 2 and 120 milliseconds for style 9; anything finer would be lost in the text and could not
    // come back. The case with date style 0 has no date in its text and relies on Parse taking the
    // current day, which is the fixture's 5 March.
    const struct
    {
        pmx::CFixedLocaleProvider provider;
        int dateStyle;
        int timeStyle;
        CDateTime value;
    } cases[] = {
        {DayFirst(), 1, 1, Local(2026, 3, 5, 7, 4, 9)},
        {DayFirst(), 1, 9, Local(2026, 3, 5, 7, 4, 9, 120)},
        {MonthFirst(), 1, 1, Local(2026, 3, 5, 13, 4, 9)},
        {MonthFirst(), 2, 2, Local(2026, 12, 31, 0, 30)},
        {pmx::CFixedLocaleProvider::GermanDE(), 2, 2, Local(2026, 3, 5, 23, 59)},
        {DayFirst(), 3, 2, Local(2026, 3, 5, 14, 5)},
        {DayFirst(), 3, 2, Local(2026, 3, 6, 9, 30)},
        {DayFirst(), 3, 2, Local(2026, 3, 8, 9, 30)},
        {DayFirst(), 3, 2, Local(2026, 3, 20, 9, 30)},
        {MonthFirst(), 4, 2, Local(2026, 3, 6, 9, 30)},
        {DayFirst(), 0, 2, Local(2026, 3, 5, 9, 30)},
    };
    for (const auto& c : cases)
    {
        const pmx::CScopedLocaleProvider locale(c.provider);
        const CDateTimeFormatter formatter(c.dateStyle, c.timeStyle, Utc(), LOCALE_USER_DEFAULT, 2);
        const QString text = pvcui::FormatDateTime(c.value, formatter);
        // For relative styles both directions count from the same stopped clock: "Tomorrow 09:30"
        // is written and read back on the basis of 5 March.
        ExpectSameInstant(formatter.Parse(text), c.value, text.toStdString());
    }
}

TEST_F(DateTimeFormatterTest, ParsingIsLenientAboutSpaceAndCase)
{
    const pmx::CScopedLocaleProvider locale(MonthFirst());
    const CDateTimeFormatter longDate(2, 2, Utc(), LOCALE_USER_DEFAULT, 2);
    // One text combines several liberties: a short day name where the picture has the long one, no
    // space after the first comma, extra spaces elsewhere, and lower case throughout.
    ExpectSameInstant(longDate.Parse(u"  thu,march 5,  2026 1:04 pm "_s), Local(2026, 3, 5, 13, 4),
                      "lower case");
    // 12 with AM has to be read as hour 0, the reverse of how midnight is written.
    ExpectSameInstant(longDate.Parse(u"Thu, Mar 5, 2026 12:00 AM"_s), Local(2026, 3, 5, 0, 0), "short names");
}

TEST_F(DateTimeFormatterTest, TextThatDoesNotParseFailsClearly)
{
    const pmx::CScopedLocaleProvider locale(DayFirst());
    const CDateTimeFormatter formatter(1, 2, Utc(), LOCALE_USER_DEFAULT, 2);
    // Positions count from 1: the first hyphen in 05-03-2026 is character 3. A field that cannot
    // be read is reported where reading stopped, but 31 February and 24:00 are well formed and
    // fail only when the parts are put together, so they are reported at character 1.
    // "Uninitialised" is a text that Format writes but Parse does not read back.
    const struct
    {
        const char16_t* text;
        const char16_t* details;
    } cases[] = {
        {u"", u"\"\": at the end, expected the day of the month"},
        {u"05/03/2026 7", u"\"05/03/2026 7\": at the end, expected \":\""},
        {u"05-03-2026 07:04", u"\"05-03-2026 07:04\": at character 3, expected \"/\""},
        {u"05/03/2026 07:04 x", u"\"05/03/2026 07:04 x\": at character 18, expected nothing more"},
        {u"31/02/2026 07:04", u"\"31/02/2026 07:04\": at character 1, expected a valid date and time"},
        {u"05/03/2026 24:00", u"\"05/03/2026 24:00\": at character 1, expected a valid date and time"},
        {u"Uninitialised", u"\"Uninitialised\": at character 1, expected the day of the month"},
    };
    for (const auto& c : cases)
    {
        try
        {
            formatter.Parse(QString::fromUtf16(c.text));
            // Reached only when Parse did not throw. The failure is recorded without leaving the
            // loop, so the remaining cases still run.
            ADD_FAILURE() << "read " << QString::fromUtf16(c.text).toStdString();
        }
        catch (const env::CExceptionUser& e)
        {
            // The description is the same for every failure; the quoted text, the position and
            // what was expected are in the details.
            EXPECT_EQ(e.GetDescription(), u"Unable to read the date and time");
            EXPECT_EQ(e.GetDetails(), QString::fromUtf16(c.details));
        }
    }
}
} // namespace
