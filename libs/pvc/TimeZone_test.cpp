/*
 * Checks the zone record's arithmetic, texts and equality on hand-built records, then how the
 * computer's zone is found and turned into such a record. Rule and Record build the expected
 * values, and SameRecord compares them byte for byte. Tests that need the tz database skip
 * themselves where it is absent; those that depend on the computer's zone set TZ for a scope and
 * then construct a CTimeZone or query the system record. The last test reads a table of expected
 * conversions and runs each row with its zone as the computer's zone.
 */
#include "pvc/Calendar.h"
#include "pvc/DateTime.h"
#include "pvc/SystemTimeZone.h"
#include "pvc/TimeZone.h"
#include "testing/ScopedEnv.h"
#include "testing/TestData.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>

using namespace Qt::StringLiterals;
using pvc::CDateTime;
using pvc::CDateTimeSpan;
using pvc::CTimeZone;

namespace
{
// Clears all 32 units before copying, since equality also looks at the bytes behind the
// terminator. The text may have at most 31 units, or the name ends up unterminated.
void SetName(WCHAR (&target)[32], const char16_t* name)
{
    std::memset(target, 0, sizeof(target));
    std::memcpy(target, name, std::char_traits<char16_t>::length(name) * 2);
}

// Builds a yearly change date: occurrence 1 to 4 counts the weekday within the month, 5 means the
// last one, and weekday 0 is Sunday. The year stays 0, which marks the date as recurring rather
// than absolute. Rule(3, 5, 0, 1) is the last Sunday of March at 01:00.
SYSTEMTIME Rule(int month, int occurrence, int weekday, int hour, int minute = 0)
{
    SYSTEMTIME st{};
    st.wMonth = static_cast<WORD>(month);
    st.wDay = static_cast<WORD>(occurrence);
    st.wDayOfWeek = static_cast<WORD>(weekday);
    st.wHour = static_cast<WORD>(hour);
    st.wMinute = static_cast<WORD>(minute);
    return st;
}

// StandardBias stays 0, and without dates both months stay 0, so a record built from a bias and
// names alone has no daylight saving.
TIME_ZONE_INFORMATION Record(LONG bias, const char16_t* standard, const char16_t* daylight,
                             LONG daylightBias = 0, SYSTEMTIME daylightDate = {},
                             SYSTEMTIME standardDate = {})
{
    TIME_ZONE_INFORMATION info{};
    info.Bias = bias;
    SetName(info.StandardName, standard);
    SetName(info.DaylightName, daylight);
    info.DaylightBias = daylightBias;
    info.DaylightDate = daylightDate;
    info.StandardDate = standardDate;
    return info;
}

// Wraps both records to reuse CTimeZone's byte comparison, so names, dates and biases all have to
// match.
bool SameRecord(const TIME_ZONE_INFORMATION& a, const TIME_ZONE_INFORMATION& b)
{
    return CTimeZone(&a) == CTimeZone(&b);
}

using zvtest::CScopedEnv;

// London's file stands for the whole database: callers go on to use Berlin, Tokyo and other zones
// without looking for those files first.
bool HaveZoneFiles()
{
    return QFile::exists(u"/usr/share/zoneinfo/Europe/London"_s);
}

TEST(TimeZone, DefaultZoneIsUtc)
{
    const CTimeZone& zone = CTimeZone::GetDefault();
    EXPECT_TRUE(zone.IsUtc());
    EXPECT_FALSE(zone.UsesDaylightSaving());
    EXPECT_EQ(zone.GetDisplayName(0), u"UTC (UTC)"_s);
    EXPECT_EQ(zone.GetDisplayName(1), u"UTC (UTC)"_s);
    EXPECT_EQ(zone.GetOffsetText(0), u"+0000"_s);
    // The same address both times shows that the zone is one shared object, so a reference to it
    // can be kept.
    EXPECT_EQ(&zone, &CTimeZone::GetDefault());
}

TEST(TimeZone, OffsetTextsOfBothSigns)
{
    // Standard time has bias 0 and daylight time -60, so period 0 reads plain UTC although the
    // zone as a whole is not UTC.
    const auto london = Record(0, u"GMT", u"BST", -60, Rule(3, 5, 0, 1), Rule(10, 5, 0, 2));
    const CTimeZone zone(&london);
    EXPECT_EQ(zone.GetDisplayName(0), u"GMT (UTC)"_s);
    EXPECT_EQ(zone.GetDisplayName(1), u"BST (UTC + 01:00)"_s);
    EXPECT_EQ(zone.GetOffsetText(1), u"-0100"_s);
    EXPECT_EQ(zone.GetName(2), QString());
    // Period 2 has no name and falls back to the base bias of 0, which leaves just the space and
    // the bracketed offset.
    EXPECT_EQ(zone.GetDisplayName(2), u" (UTC)"_s);

    // A positive bias lies west of Greenwich: 300 minutes give a minus sign in the UTC text and a
    // plus sign in the bias text.
    const auto newYork = Record(300, u"EST", u"EDT");
    EXPECT_EQ(CTimeZone(&newYork).GetUtcOffsetText(0), u"UTC - 05:00"_s);
    EXPECT_EQ(CTimeZone(&newYork).GetOffsetText(0), u"+0500"_s);

    // An offset of 5 h 30 min is stored as bias -330 and split again into 05 and 30 for the texts.
    const CTimeZone india = CTimeZone::FromUtcOffset(CDateTimeSpan(0, 5, 30, 0, 0));
    EXPECT_EQ(india.GetUtcOffsetText(0), u"UTC + 05:30"_s);
    EXPECT_EQ(india.GetOffsetText(0), u"-0530"_s);
}

TEST(TimeZone, FixedZonesRoundTheirBiasHalfAwayFromZero)
{
    // One hour as 1/24 day is not exact in binary; rounding after the conversion to minutes still
    // gives a whole -60.
    EXPECT_EQ(CTimeZone::FromUtcOffset(CDateTimeSpan(1.0 / 24)).Bias, -60);
    EXPECT_EQ(CTimeZone::FromBias(CDateTimeSpan(2.5 / 1440)).Bias, 3);
    EXPECT_EQ(CTimeZone::FromBias(CDateTimeSpan(-1.5 / 1440)).Bias, -2);
    // An invalid span has no number of minutes to round, and the bias comes out as 0.
    EXPECT_EQ(CTimeZone::FromBias(CDateTimeSpan::Invalid()).Bias, 0);
    // Everything but the bias is cleared: no names, no daylight saving.
    TIME_ZONE_INFORMATION expected{};
    expected.Bias = 330;
    EXPECT_TRUE(CTimeZone::FromBias(CDateTimeSpan(0, 5, 30, 0, 0)) == CTimeZone(&expected));
    EXPECT_EQ(CTimeZone::FromBias(CDateTimeSpan(0, 5, 30, 0, 0)).GetName(0), QString());
}

TEST(TimeZone, BiasesAndDaylightSaving)
{
    auto info = Record(-60, u"CET", u"CEST", -60, Rule(3, 5, 0, 2), Rule(10, 5, 0, 3));
    const CTimeZone zone(&info);
    EXPECT_EQ(zone.GetBias(0).GetValue(), -60.0 / 1440);
    EXPECT_EQ(zone.GetBias(1).GetValue(), -120.0 / 1440);
    // Period 7 adds neither extra bias. StandardBias is 0 here, so the result equals that of
    // period 0.
    EXPECT_EQ(zone.GetBias(7).GetValue(), -60.0 / 1440);
    EXPECT_TRUE(zone.UsesDaylightSaving());
    EXPECT_FALSE(zone.HasEqualBiases());
    EXPECT_FALSE(zone.IsUtc());

    auto noEnd = info;
    noEnd.StandardDate.wMonth = 0; // a start without an end is no daylight saving
    EXPECT_FALSE(CTimeZone(&noEnd).UsesDaylightSaving());
    // Start and end at the same moment leave no daylight period, although both months are set.
    auto same = info;
    same.StandardDate = same.DaylightDate;
    EXPECT_FALSE(CTimeZone(&same).UsesDaylightSaving());
    // With DaylightBias 0 both periods add up to -60, so the biases are equal even though the
    // dates still describe two periods.
    auto tiny = info;
    tiny.DaylightBias = 0;
    EXPECT_TRUE(CTimeZone(&tiny).HasEqualBiases());
    auto utcNamed = Record(0, u"Somewhere", u"Else");
    EXPECT_TRUE(CTimeZone(&utcNamed).IsUtc());
}

TEST(TimeZone, EqualityComparesTheWholeRecord)
{
    const auto a = Record(-60, u"CET", u"CEST", -60, Rule(3, 5, 0, 2), Rule(10, 5, 0, 3));
    auto b = a;
    EXPECT_TRUE(CTimeZone(&a) == CTimeZone(&b));
    // Only a name changes; the two zones would convert every time alike and are still unequal.
    SetName(b.DaylightName, u"MESZ");
    EXPECT_FALSE(CTimeZone(&a) == CTimeZone(&b));
    b = a;
    b.StandardDate.wMinute = 1;
    EXPECT_FALSE(CTimeZone(&a) == CTimeZone(&b));
}

TEST(TimeZone, Transitions)
{
    const auto info = Record(-60, u"CET", u"CEST", -60, Rule(3, 5, 0, 2), Rule(10, 5, 0, 3));
    const CTimeZone zone(&info);
    // In 2024 the last Sundays of March and October are the 31st and the 27th, which is what
    // occurrence 5 must resolve to.
    const double march31 = pvc::GetDayNumber(2024, 3, 31);
    const double october27 = pvc::GetDayNumber(2024, 10, 27);
    EXPECT_EQ(zone.GetTransition(1, 2024, false).GetValue(), march31 + 2.0 / 24);
    // 02:00 local less the 60 minutes of standard time is 01:00 UTC. The division by 1440 is
    // inexact, hence the tolerance for the UTC values.
    EXPECT_NEAR(zone.GetTransition(1, 2024, true).GetValue(), march31 + 1.0 / 24, 1e-9);
    EXPECT_EQ(zone.GetTransition(0, 2024, false).GetValue(), october27 + 3.0 / 24);
    EXPECT_NEAR(zone.GetTransition(0, 2024, true).GetValue(), october27 + 1.0 / 24, 1e-9);
    EXPECT_TRUE(zone.GetTransition(2, 2024, true).IsUninitialised());
    EXPECT_TRUE(zone.GetTransition(-1, 2024, false).IsUninitialised());
}

// One rule text and the record it must give. Refused rows leave the later fields zero, because the
// loop then checks only that the record stayed untouched.
struct CRuleCase
{
    const char16_t* rule;
    bool ok;
    LONG bias;
    LONG daylightBias;
    SYSTEMTIME daylightDate;
    SYSTEMTIME standardDate;
    const char16_t* standardName;
    const char16_t* daylightName;
};

TEST(SystemTimeZone, PosixRulesBecomeYearlyRules)
{
    // POSIX offsets count west of Greenwich as positive, like Bias: EST5 gives 300 and CET-1 gives
    // -60. A daylight name without an offset is one hour ahead, so DaylightBias is -60;
    // <+1030>-10:30<+11>-11 gives -660 - (-630) = -30. A missing change time means 02:00, and
    // EST5EDT without dates gets the rules M3.2.0 and M11.1.0. An offset of -1:30:30 is -90.5
    // minutes and rounds to -91. A zone without daylight time repeats its name and keeps zero
    // dates.
    const CRuleCase cases[] = {
        {u"GMT0BST,M3.5.0/1,M10.5.0", true, 0, -60, Rule(3, 5, 0, 1), Rule(10, 5, 0, 2), u"GMT", u"BST"},
        {u"CET-1CEST,M3.5.0,M10.5.0/3", true, -60, -60, Rule(3, 5, 0, 2), Rule(10, 5, 0, 3), u"CET", u"CEST"},
        {u"AEST-10AEDT,M10.1.0,M4.1.0/3", true, -600, -60, Rule(10, 1, 0, 2), Rule(4, 1, 0, 3), u"AEST",
         u"AEDT"},
        {u"EST5EDT,M3.2.0,M11.1.0", true, 300, -60, Rule(3, 2, 0, 2), Rule(11, 1, 0, 2), u"EST", u"EDT"},
        {u"EST5EDT", true, 300, -60, Rule(3, 2, 0, 2), Rule(11, 1, 0, 2), u"EST", u"EDT"},
        {u"<+1030>-10:30<+11>-11,M10.1.0,M4.1.0", true, -630, -30, Rule(10, 1, 0, 2), Rule(4, 1, 0, 2),
         u"+1030", u"+11"},
        {u"NZST-12NZDT,M9.5.0,M4.1.0/3", true, -720, -60, Rule(9, 5, 0, 2), Rule(4, 1, 0, 3), u"NZST",
         u"NZDT"},
        {u"JST-9", true, -540, 0, {}, {}, u"JST", u"JST"},
        {u"<+0530>-5:30", true, -330, 0, {}, {}, u"+0530", u"+0530"},
        {u"<-03>3", true, 180, 0, {}, {}, u"-03", u"-03"},
        {u"XYZ-1:30:30", true, -91, 0, {}, {}, u"XYZ", u"XYZ"},
        // Forms the record cannot hold, and texts that are no rule.
        {u"IST-2IDT,M3.4.4/26,M10.5.0", false},
        {u"<-02>2<-01>,M3.5.0/-1,M10.5.0/0", false},
        {u"EST5EDT,J60,J300", false},
        {u"EST5EDT,60,300", false},
        {u"EST5EDT,M3.2.0", false},
        {u"EST5EDT,M13.2.0,M11.1.0", false},
        {u"EST5EDT,M3.6.0,M11.1.0", false},
        {u"EST5EDT,M3.2.7,M11.1.0", false},
        {u"EST5EDT,M3.2.0,M11.1.0junk", false},
        {u"EST", false},
        {u"ES5", false},
        {u"<+1>-1", false},
        {u"", false},
        {u":Europe/London", false},
        {u"Europe/London", false},
    };
    // The refused rows include change times of 26 and -1 hours, day-number dates, a start without
    // an end, month 13, occurrence 6, weekday 7, trailing text, a missing offset and names shorter
    // than three characters.
    for (const CRuleCase& c : cases)
    {
        SCOPED_TRACE(QString::fromUtf16(c.rule).toStdString());
        TIME_ZONE_INFORMATION info{};
        // No row expects this bias, so a write by a refused rule would show, as would an accepted
        // rule that failed to set it.
        info.Bias = 12345;
        ASSERT_EQ(pvc::TimeZoneFromPosixRule(QStringView(c.rule), info), c.ok);
        if (!c.ok)
        {
            EXPECT_EQ(info.Bias, 12345); // untouched
            continue;
        }
        EXPECT_TRUE(SameRecord(info, Record(c.bias, c.standardName, c.daylightName, c.daylightBias,
                                            c.daylightDate, c.standardDate)));
    }
}

TEST(SystemTimeZone, ZoneFilesGiveTheirFooterRule)
{
    if (!HaveZoneFiles())
        GTEST_SKIP() << "no tz database on this machine";
    QFile file(u"/usr/share/zoneinfo/Europe/Berlin"_s);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll();
    TIME_ZONE_INFORMATION fromFile{};
    ASSERT_TRUE(pvc::TimeZoneFromTzif(data, fromFile));
    TIME_ZONE_INFORMATION fromRule{};
    // The rule is written out by hand, so the installed database has to give Berlin this same
    // footer.
    ASSERT_TRUE(pvc::TimeZoneFromPosixRule(u"CET-1CEST,M3.5.0,M10.5.0/3", fromRule));
    EXPECT_TRUE(SameRecord(fromFile, fromRule));

    // Damaged files are refused, never read past their end.
    TIME_ZONE_INFORMATION info{};
    // The footer is enclosed in newlines; dropping the last byte removes the closing one, so the
    // rule has no proper end.
    EXPECT_FALSE(pvc::TimeZoneFromTzif(data.left(data.size() - 1), info));
    // Sixty bytes hold the 44-byte header and just the start of the data it describes.
    EXPECT_FALSE(pvc::TimeZoneFromTzif(data.left(60), info));
    EXPECT_FALSE(pvc::TimeZoneFromTzif(QByteArray(), info));
    QByteArray version1 = data;
    // Byte 4 is the format version, and 0 there means version 1, which has no footer.
    version1[4] = 0;
    EXPECT_FALSE(pvc::TimeZoneFromTzif(version1, info));
    QByteArray hugeCounts = data;
    // Byte 32 is the top byte of the big-endian transition count. With 0x7F the header claims over
    // two thousand million entries, far more than the data holds, and a block size worked out in
    // 32 bits would overflow.
    hugeCounts[32] = char(0x7F);
    EXPECT_FALSE(pvc::TimeZoneFromTzif(hugeCounts, info));
}

TEST(SystemTimeZone, TransitionsOfTheYearGiveTheSameRule)
{
    if (!HaveZoneFiles())
        GTEST_SKIP() << "no tz database on this machine";
    // Sydney's daylight time runs across the new year, so within one calendar year its end comes
    // before its start. Tokyo has no changes in these years and must come out with zero dates.
    const std::pair<const char*, const char16_t*> zones[] = {
        {"Europe/London", u"GMT0BST,M3.5.0/1,M10.5.0"},
        {"Europe/Berlin", u"CET-1CEST,M3.5.0,M10.5.0/3"},
        {"Australia/Sydney", u"AEST-10AEDT,M10.1.0,M4.1.0/3"},
        {"America/New_York", u"EST5EDT,M3.2.0,M11.1.0"},
        {"Asia/Tokyo", u"JST-9"},
    };
    for (const auto& [id, rule] : zones)
    {
        SCOPED_TRACE(id);
        TIME_ZONE_INFORMATION expected{};
        ASSERT_TRUE(pvc::TimeZoneFromPosixRule(QStringView(rule), expected));
        // The dates move from year to year: the last Sunday of March is the 30th in 2025 and the
        // 29th in 2026, yet both must become occurrence 5.
        for (int year : {2025, 2026})
        {
            TIME_ZONE_INFORMATION derived{};
            ASSERT_TRUE(pvc::TimeZoneFromQTimeZone(QTimeZone(id), year, derived));
            EXPECT_TRUE(SameRecord(derived, expected)) << year;
        }
    }
    TIME_ZONE_INFORMATION info{};
    // An unknown id makes an invalid QTimeZone, which has no transitions to derive a rule from.
    EXPECT_FALSE(pvc::TimeZoneFromQTimeZone(QTimeZone("Nowhere/Nothing"), 2025, info));
}

TEST(SystemTimeZone, TheComputersZoneFollowsTz)
{
    if (!HaveZoneFiles())
        GTEST_SKIP() << "no tz database on this machine";
    TIME_ZONE_INFORMATION london{};
    ASSERT_TRUE(pvc::TimeZoneFromPosixRule(u"GMT0BST,M3.5.0/1,M10.5.0", london));
    {
        CScopedEnv tz("TZ", "Europe/London");
        EXPECT_TRUE(CTimeZone() == CTimeZone(&london));
    }
    {
        // The colon form with an absolute path must lead to the same zone as the bare name above.
        CScopedEnv tz("TZ", ":/usr/share/zoneinfo/Europe/London");
        EXPECT_TRUE(CTimeZone() == CTimeZone(&london));
    }
    {
        // Not a zone file: read as a rule.
        CScopedEnv tz("TZ", "GMT0BST,M3.5.0/1,M10.5.0");
        EXPECT_TRUE(CTimeZone() == CTimeZone(&london));
    }
    {
        CScopedEnv tz("TZ", "");
        EXPECT_TRUE(CTimeZone().IsUtc());
        EXPECT_EQ(CTimeZone().GetName(0), u"UTC"_s);
    }
    {
        // A zone that cannot be found: the default zone, as when the system reports none.
        CScopedEnv tz("TZ", "Nowhere/Nothing");
        // The constructor covers the failure with the default zone, while the direct call below
        // reports it.
        EXPECT_TRUE(CTimeZone() == CTimeZone::GetDefault());
        TIME_ZONE_INFORMATION info{};
        EXPECT_EQ(pvc::GetSystemTimeZoneInformation(info), TIME_ZONE_ID_INVALID);
    }
    {
        CScopedEnv tz("TZ", "Asia/Tokyo");
        TIME_ZONE_INFORMATION info{};
        // Tokyo has no daylight saving, so the answer is the same on whatever day the test runs;
        // for London it would depend on the season.
        EXPECT_EQ(pvc::GetSystemTimeZoneInformation(info), TIME_ZONE_ID_UNKNOWN);
        EXPECT_EQ(info.Bias, -540);
    }
    {
        // The zone file is replaced under the same name: the new zone is read.
        QTemporaryDir folder;
        const QString path = folder.filePath(u"localtime"_s);
        ASSERT_TRUE(QFile::copy(u"/usr/share/zoneinfo/Europe/London"_s, path));
        // The folder lies outside the database, so TZ has to carry a full path. The bytes are kept
        // in a named variable because constData points into them.
        const QByteArray setting = ":" + QFile::encodeName(path);
        CScopedEnv tz("TZ", setting.constData());
        EXPECT_TRUE(CTimeZone() == CTimeZone(&london));
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(QFile::copy(u"/usr/share/zoneinfo/Asia/Tokyo"_s, path));
        // TZ itself has not changed, so a zone remembered by the setting alone would still be
        // London here.
        EXPECT_EQ(CTimeZone().Bias, -540);
    }
}

// Inside a batch the zone is looked at once: a zone file replaced meanwhile shows from the first ask after
// the outermost batch, and at once on another thread.
TEST(SystemTimeZone, AsksInABatchShareOneLook)
{
    if (!HaveZoneFiles())
        GTEST_SKIP() << "no tz database on this machine";
    QTemporaryDir folder;
    const QString path = folder.filePath(u"localtime"_s);
    ASSERT_TRUE(QFile::copy(u"/usr/share/zoneinfo/Europe/London"_s, path));
    const QByteArray setting = ":" + QFile::encodeName(path);
    CScopedEnv tz("TZ", setting.constData());
    // QFile::copy does not overwrite, so the old file has to go first. ASSERT_TRUE returns from
    // the lambda on failure, not from the test.
    const auto replaceWith = [&](const QString& zone)
    {
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(QFile::copy(u"/usr/share/zoneinfo/"_s + zone, path));
    };
    {
        const pvc::CSystemZoneBatch outer;
        // This ask makes the batch's one look, while London's file is still in place.
        EXPECT_EQ(CTimeZone().Bias, 0);
        replaceWith(u"Asia/Tokyo"_s);
        {
            const pvc::CSystemZoneBatch inner;
            // The nested batch keeps the look of the outer one. Tokyo's file is already there, so
            // -540 would mean a second look was made.
            EXPECT_EQ(CTimeZone().Bias, 0);
        }
        // The end of the inner batch must not end the sharing, since the outer one is still open.
        EXPECT_EQ(CTimeZone().Bias, 0);
        LONG otherThread = 0;
        // Sharing is per thread, so the new thread, which has opened no batch, reads Tokyo. join
        // returns before otherThread is checked, so the two threads do not touch it at once.
        std::thread([&] { otherThread = CTimeZone().Bias; }).join();
        EXPECT_EQ(otherThread, -540);
    }
    EXPECT_EQ(CTimeZone().Bias, -540);
    {
        // A batch whose first ask finds no zone answers so throughout, leaving records untouched.
        CScopedEnv missing("TZ", "Nowhere/Nothing");
        const pvc::CSystemZoneBatch batch;
        // The second pass is answered from the remembered failure, and the 7 shows that neither
        // call wrote to the record.
        for (int i = 0; i < 2; ++i)
        {
            TIME_ZONE_INFORMATION info{};
            info.Bias = 7;
            EXPECT_EQ(pvc::GetSystemTimeZoneInformation(info), TIME_ZONE_ID_INVALID);
            EXPECT_EQ(info.Bias, 7);
        }
    }
    {
        // TZ points at the replaced file again, and the new batch must not inherit the failure
        // remembered by the one before.
        const pvc::CSystemZoneBatch batch;
        TIME_ZONE_INFORMATION info{};
        EXPECT_EQ(pvc::GetSystemTimeZoneInformation(info), TIME_ZONE_ID_UNKNOWN);
        EXPECT_EQ(info.Bias, -540);
    }
}

// A calendar time as a table row writes it; the column decides whether it is UTC or local.
struct CTableTime
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// Cuts the numbers out at fixed positions, which is why the length is checked first; the
// separators are not compared.
std::optional<CTableTime> ReadTime(const QString& text)
{
    // "YYYY-MM-DD HH:MM:SS"
    if (text.size() != 19)
        return std::nullopt;
    CTableTime t;
    t.year = text.mid(0, 4).toInt();
    t.month = text.mid(5, 2).toInt();
    t.day = text.mid(8, 2).toInt();
    t.hour = text.mid(11, 2).toInt();
    t.minute = text.mid(14, 2).toInt();
    t.second = text.mid(17, 2).toInt();
    return t;
}

// Day number plus fraction of a day with no zone applied, so the same sum serves for UTC and for
// local columns.
double LocalDays(const CTableTime& t)
{
    return pvc::GetDayNumber(t.year, t.month, t.day) + pvc::GetTimeOfDay(t.hour, t.minute, t.second, 0);
}

// Conversions around the daylight-saving changes of London, Berlin, Sydney and Tokyo against the tz
// database, with each zone read as the computer's zone.
TEST(SystemTimeZone, ConversionsMatchTheTzDatabase)
{
    if (!HaveZoneFiles())
        GTEST_SKIP() << "no tz database on this machine";
    QFile file(zvtest::SourceFile(u"libs/pvc/testdata/tz_expectations.csv"_s));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text))
        << "cannot open " << file.fileName().toStdString();
    // Counted so that an empty or shortened table fails at the minimums below instead of passing
    // without a check.
    int utcRows = 0;
    int localRows = 0;
    while (!file.atEnd())
    {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        // A U row holds a UTC time, the local time it must give and 1 for daylight time. An L row
        // holds a UTC start, the local time one day later and the UTC instant of that local time.
        const QStringList fields = line.split(u',');
        ASSERT_EQ(fields.size(), 5) << line.toStdString();
        SCOPED_TRACE(line.toStdString());
        const QByteArray zoneId = fields[1].toUtf8();
        CScopedEnv tz("TZ", zoneId.constData());
        // Has to follow the setting of TZ, because the constructor reads the computer's zone at
        // this point.
        const CTimeZone zone;
        const auto a = ReadTime(fields[2]);
        const auto b = ReadTime(fields[3]);
        ASSERT_TRUE(a && b);
        if (fields[0] == u"U")
        {
            const CDateTime utc(LocalDays(*a));
            int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
            double ms = 0;
            // AutomaticDst leaves it to the conversion to find the period in force, which is what
            // rows close to a change put to the test.
            utc.GetDate(year, month, day, zone, CDateTime::AutomaticDst);
            utc.GetTime(hour, minute, second, ms, zone, CDateTime::AutomaticDst);
            EXPECT_EQ(year, b->year);
            EXPECT_EQ(month, b->month);
            EXPECT_EQ(day, b->day);
            EXPECT_EQ(hour, b->hour);
            EXPECT_EQ(minute, b->minute);
            EXPECT_EQ(second, b->second);
            EXPECT_EQ(utc.IsDaylightTime(zone), fields[4] == u"1");
            ++utcRows;
        }
        else
        {
            ASSERT_EQ(fields[0], u"L");
            const auto expected = ReadTime(fields[4]);
            ASSERT_TRUE(expected);
            const double expectedUtc = LocalDays(*expected);
            // One local day on from the start, and the local time read straight back.
            const CDateTime stepped = CDateTime(LocalDays(*a)).AddLocalDay(zone);
            // 1.2e-8 days is about 1 ms; the 1e-9 of the next check is below 0.1 ms.
            EXPECT_NEAR(stepped.GetValue(), expectedUtc, 1.2e-8);
            EXPECT_NEAR(CDateTime::FromLocalResolved(LocalDays(*b), zone, CDateTime::AutomaticDst).GetValue(),
                        expectedUtc, 1e-9);
            ++localRows;
        }
    }
    EXPECT_GT(utcRows, 200);
    EXPECT_GT(localRows, 100);
}
} // namespace
