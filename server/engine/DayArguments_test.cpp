#include "engine/AstronomicalArguments.h"
#include "engine/DayArguments.h"
#include "engine/Harmonics.h"
#include "engine/NodalCorrections.h"

#include "pvc/DateTime.h"
#include "pvc/TimeZone.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <set>

using namespace tide;

namespace
{
pvc::CDateTime DayUtc(int y, int mo, int d, int h = 0, int mi = 0)
{
    return pvc::CDateTime::FromLocalDateTime(y, mo, d, h, mi, 0, 0, pvc::CTimeZone::GetDefault(),
                                             pvc::CDateTime::AutomaticDst);
}

pvc::CTimeZone ZoneWithBias(int minutes)
{
    return pvc::CTimeZone::FromBias(pvc::CDateTime::FromDayAndTime(0, 0, minutes, 0, 0));
}

// Greenwich time in winter, one hour of daylight saving from the last Sunday of March to the last Sunday
// of October.
pvc::CTimeZone ZoneWithDaylightSaving()
{
    TIME_ZONE_INFORMATION info;
    std::memset(&info, 0, sizeof info);
    info.StandardDate = {0, 10, 0, 5, 2, 0, 0, 0};
    info.DaylightDate = {0, 3, 0, 5, 1, 0, 0, 0};
    info.DaylightBias = -60;
    return pvc::CTimeZone(&info);
}

// The argument day of a UTC date.
std::int32_t Day(int y, int mo, int d)
{
    return ArgumentDay(ArgumentDayCount(DayUtc(y, mo, d, 12), pvc::CTimeZone::GetDefault()));
}

std::vector<double> ExpectedArguments(const CHarmonics& t, std::int32_t day, int n)
{
    std::vector<double> V;
    t.ComputeArguments(V, ArgumentVector(MeanLongitudes(day)), n);
    return V;
}

TEST(DayArguments, DayCountAndTimeOfDayInStandardTime)
{
    const CHarmonics table;
    CDayArguments args;
    double fraction = -1;

    args.Update(DayUtc(2000, 1, 1), pvc::CTimeZone::GetDefault(), table, 52, fraction);
    EXPECT_EQ(args.GetDay(), 730548);
    EXPECT_NEAR(fraction, 0.0, 1e-7);
    EXPECT_EQ(args.GetArguments(), ExpectedArguments(table, 730548, 52));

    // UTC+1: 23:30 UTC is 00:30 of the next day.
    args.Update(DayUtc(2000, 1, 1, 23, 30), ZoneWithBias(-60), table, 52, fraction);
    EXPECT_EQ(args.GetDay(), 730549);
    EXPECT_NEAR(fraction, 0.5 / 24, 1e-7);

    // Daylight saving never applies: in July the day is still that of standard (here Greenwich) time.
    args.Update(DayUtc(2000, 7, 1, 23, 30), ZoneWithDaylightSaving(), table, 52, fraction);
    EXPECT_EQ(args.GetDay(), Day(2000, 7, 1));
    EXPECT_NEAR(fraction, 23.5 / 24, 1e-7);
    EXPECT_EQ(args.GetArguments(), ExpectedArguments(table, Day(2000, 7, 1), 52));
}

TEST(DayArguments, KeepsFourDaysAndEvictsTheLeastRecentlyUsed)
{
    const CHarmonics table;
    const pvc::CTimeZone zone = ZoneWithBias(-120);
    CDayArguments args;
    double fraction = 0;
    // 23:59 and 00:01 standard time on either side of midnight, then three more days.
    const pvc::CDateTime a = DayUtc(2024, 3, 9, 21, 59);
    const pvc::CDateTime b = DayUtc(2024, 3, 9, 22, 1);
    const pvc::CDateTime c = DayUtc(2024, 3, 12, 5, 0);
    const pvc::CDateTime d = DayUtc(2024, 3, 20, 5, 0);
    const pvc::CDateTime e = DayUtc(2025, 1, 1, 5, 0);

    args.Update(a, zone, table, 60, fraction);
    const double* slotA = args.GetArguments().data();
    const std::int32_t dayA = args.GetDay();
    args.Update(b, zone, table, 60, fraction);
    const double* slotB = args.GetArguments().data();
    EXPECT_EQ(args.GetDay(), dayA + 1);
    EXPECT_NE(slotA, slotB);
    args.Update(c, zone, table, 60, fraction);
    const double* slotC = args.GetArguments().data();
    args.Update(d, zone, table, 60, fraction);
    EXPECT_EQ(std::set<const double*>({slotA, slotB, slotC, args.GetArguments().data()}).size(), 4u);

    // All four stay: going back finds a's day where it was.
    args.Update(a, zone, table, 60, fraction);
    EXPECT_EQ(args.GetArguments().data(), slotA);
    EXPECT_EQ(args.GetDay(), dayA);

    // A fifth day replaces the entry used longest ago (b's, since a's came back), and b then replaces c's.
    args.Update(e, zone, table, 60, fraction);
    EXPECT_EQ(args.GetArguments().data(), slotB);
    EXPECT_EQ(args.GetArguments(), ExpectedArguments(table, args.GetDay(), 60));
    args.Update(b, zone, table, 60, fraction);
    EXPECT_EQ(args.GetArguments().data(), slotC);
    EXPECT_EQ(args.GetDay(), dayA + 1);
    EXPECT_EQ(args.GetArguments(), ExpectedArguments(table, dayA + 1, 60));
}

// Far and endless times still leave both caches with a day and a block of 32-bit days (a block's end once
// overflowed there); only the times within the argument range count as having a day of their own.
TEST(DayArguments, AnyTimeHasADayAndABlock)
{
    const double inf = std::numeric_limits<double>::infinity();
    // UTC days whose count x lies that far from the end of the range (the zones move x by less than a day).
    auto inside = [](double margin) { return kLargestArgumentDay - margin - kArgumentDayOffset; };
    auto insideBelow = [](double margin) { return -kLargestArgumentDay + margin - kArgumentDayOffset; };
    struct Case
    {
        double days;
        bool ownDay;
    };
    const Case cases[] = {
        {0.0, true},
        {inside(400), true},
        {insideBelow(400), true},
        {inside(-2), false},
        {insideBelow(-2), false},
        {1e300, false},
        {-1e300, false},
        {inf, false},
        {-inf, false},
    };
    const CHarmonics table;
    const pvc::CTimeZone zones[] = {pvc::CTimeZone::GetDefault(), ZoneWithBias(-720),
                                    ZoneWithDaylightSaving()};
    for (const pvc::CTimeZone& zone : zones)
    {
        for (const Case& c : cases)
        {
            // Fresh caches: a block kept from an earlier case could hold the day and hide the sum.
            CDayArguments args;
            CNodalCorrections nodal;
            const pvc::CDateTime time(c.days);
            double fraction = -1;
            args.Update(time, zone, table, 3, fraction);
            nodal.Update(time, zone, table, 3);
            EXPECT_EQ(HasArgumentDay(time, zone), c.ownDay) << c.days;
            EXPECT_EQ(args.GetArguments().size(), 3u) << c.days;
            EXPECT_GE(fraction, 0.0) << c.days;
            EXPECT_LT(fraction, 1.0) << c.days;
            EXPECT_EQ(nodal.GetCorrections().size(), 3u) << c.days;
            EXPECT_LE(nodal.GetFirstDay(), nodal.GetLastDay()) << c.days;
            // The calendar counts years from 0 on; before that, blocks are only kept within the range.
            if (c.ownDay && c.days >= 0)
            {
                EXPECT_LE(nodal.GetFirstDay(), args.GetDay()) << c.days;
                EXPECT_GE(nodal.GetLastDay(), args.GetDay()) << c.days;
            }
        }
    }
}

struct SBlock
{
    std::int32_t first;
    std::int32_t last;
};

SBlock BlockOf(const pvc::CDateTime& time, const pvc::CTimeZone& zone = pvc::CTimeZone::GetDefault())
{
    const CHarmonics table;
    CNodalCorrections nodal;
    nodal.Update(time, zone, table, 223);
    // The corrections are those of the block's first day.
    const SMeanLongitudes l = MeanLongitudes(nodal.GetFirstDay());
    std::vector<SNodalCorrection> expected;
    table.ComputeNodalCorrections(expected, l.p, l.N, 223);
    EXPECT_EQ(nodal.GetCorrections().size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k)
    {
        EXPECT_EQ(nodal.GetCorrections()[k].f, expected[k].f) << k;
        EXPECT_EQ(nodal.GetCorrections()[k].u, expected[k].u) << k;
    }
    return {nodal.GetFirstDay(), nodal.GetLastDay()};
}

TEST(NodalCorrections, TenDayBlocksOfTheYear)
{
    struct Case
    {
        pvc::CDateTime time;
        std::int32_t first;
        std::int32_t last;
    };
    const Case cases[] = {
        {DayUtc(2025, 1, 1), Day(2025, 1, 1), Day(2025, 1, 9)},
        {DayUtc(2025, 1, 5, 13), Day(2025, 1, 1), Day(2025, 1, 9)},
        {DayUtc(2025, 1, 9, 23, 59), Day(2025, 1, 1), Day(2025, 1, 9)},
        {DayUtc(2025, 1, 10), Day(2025, 1, 10), Day(2025, 1, 19)},
        {DayUtc(2025, 12, 25), Day(2025, 12, 16), Day(2025, 12, 25)},
        {DayUtc(2025, 12, 26), Day(2025, 12, 26), Day(2025, 12, 31)}, // day 360 of a common year
        {DayUtc(2025, 12, 31, 23, 59), Day(2025, 12, 26), Day(2025, 12, 31)},
        {DayUtc(2024, 12, 24), Day(2024, 12, 15), Day(2024, 12, 24)},
        {DayUtc(2024, 12, 25), Day(2024, 12, 25), Day(2024, 12, 31)}, // day 360 of a leap year
    };
    for (const Case& c : cases)
    {
        const SBlock b = BlockOf(c.time);
        EXPECT_EQ(b.first, c.first) << c.time.ToText().toStdString();
        EXPECT_EQ(b.last, c.last) << c.time.ToText().toStdString();
    }
}

TEST(NodalCorrections, BlocksFollowTheStationYear)
{
    // 20:00 UTC on 31 December is 06:00 on 1 January at UTC+10.
    const SBlock b = BlockOf(DayUtc(2024, 12, 31, 20), ZoneWithBias(-600));
    EXPECT_EQ(b.first, Day(2025, 1, 1));
    EXPECT_EQ(b.last, Day(2025, 1, 9));
}

TEST(NodalCorrections, KeepsFourBlocks)
{
    const CHarmonics table;
    const pvc::CTimeZone& utc = pvc::CTimeZone::GetDefault();
    CNodalCorrections nodal;
    std::vector<const SNodalCorrection*> blocks;
    for (const int month : {3, 4, 5, 7})
    {
        nodal.Update(DayUtc(2025, month, 1), utc, table, 100);
        blocks.push_back(nodal.GetCorrections().data());
    }
    EXPECT_EQ(std::set<const SNodalCorrection*>(blocks.begin(), blocks.end()).size(), 4u);
    nodal.Update(DayUtc(2025, 3, 2), utc, table, 100);
    EXPECT_EQ(nodal.GetCorrections().data(), blocks[0]);
    EXPECT_EQ(nodal.GetFirstDay(), Day(2025, 3, 1)); // day 60 of the year
    // A fifth block takes the slot used longest ago: April's, since March's came back.
    nodal.Update(DayUtc(2025, 9, 1), utc, table, 100);
    EXPECT_EQ(nodal.GetCorrections().data(), blocks[1]);
    EXPECT_EQ(nodal.GetFirstDay(), Day(2025, 8, 28)); // day 240
}
} // namespace
