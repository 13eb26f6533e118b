#include "astro/AstroTestData.h"
#include "astro/MoonPhase.h"
#include "astro/MoonPhaseSeries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

using namespace astro;
using pvc::CDateTime;
using pvc::CDateTimeSpan;

const pvc::CTimeZone& UtcZone()
{
    return pvc::CTimeZone::GetDefault();
}

CDateTime UtcAt(int year, int month, int day, int hour = 0, int minute = 0)
{
    return CDateTime::FromLocalDate(year, month, day, (minute / 60.0 + hour) / 24.0, UtcZone(), 1);
}

double SignedSeconds(const CDateTime& a, const CDateTime& b)
{
    return CDateTime::Difference(a, b).GetValue() * 86400.0;
}

std::vector<int> Types(const CMoonPhaseSet& set)
{
    std::vector<int> types;
    for (const CMoonPhase& p : set)
        types.push_back(p.type);
    return types;
}

TEST(MoonPhaseTest, WorkedExamples)
{
    // New moon of February 1977 and the last quarter of January 2044 (Julian ephemeris days).
    EXPECT_NEAR(GetPhaseJulianEphemerisDay(-283, CMoonPhase::NewMoon), 2443192.65118, 2e-5);
    EXPECT_NEAR(GetPhaseJulianEphemerisDay(544.75, CMoonPhase::LastQuarter), 2467636.49186, 2e-5);
    // The time of a phase is the series' instant less Delta T.
    const CMoonPhase phase = GetPhaseTime(-283, CMoonPhase::NewMoon);
    EXPECT_EQ(phase.type, CMoonPhase::NewMoon);
    EXPECT_NEAR(phase.time.GetValue() + 1721058.5 + 48.0 / 86400.0, 2443192.65118,
                2e-5); // Delta T(1977) = 48 s
}

TEST(MoonPhaseTest, OrderMergesOnePhaseComputedTwice)
{
    const CDateTime t = UtcAt(2025, 3, 14, 6, 55);
    CMoonPhaseSet set;
    EXPECT_TRUE(set.insert(CMoonPhase(t, CMoonPhase::FullMoon)).second);
    EXPECT_FALSE(set.insert(CMoonPhase(t.AddSpan(CDateTimeSpan(0, 0, 0, 29)), CMoonPhase::FullMoon)).second);
    EXPECT_TRUE(set.insert(CMoonPhase(t.AddSpan(CDateTimeSpan(0, 0, 0, 31)), CMoonPhase::FullMoon)).second);
    EXPECT_TRUE(set.insert(CMoonPhase(t.AddSpan(CDateTimeSpan(0, 0, 0, 10)), CMoonPhase::NewMoon)).second);
}

TEST(MoonPhaseTest, RangesHoldAlternatingPhasesInOrder)
{
    for (const CDateTime& start :
         {UtcAt(2025, 1, 1), UtcAt(2025, 6, 17, 13), UtcAt(1996, 11, 3), UtcAt(1850, 2, 1)})
    {
        for (double days : {29.0, 60.0})
        {
            const CMoonPhaseSet set = CalculateEvents(start, CDateTimeSpan(days));
            if (days == 29.0)
            {
                EXPECT_GE(set.size(), 3u);
                EXPECT_LE(set.size(), 4u);
            }
            else
            {
                EXPECT_GE(set.size(), 8u);
                EXPECT_LE(set.size(), 9u);
            }
            const CDateTime end = start.AddSpan(CDateTimeSpan(days));
            const CMoonPhase* previous = nullptr;
            for (const CMoonPhase& p : set)
            {
                EXPECT_GE(p.time, start);
                EXPECT_LT(p.time, end);
                if (previous)
                {
                    EXPECT_EQ(p.type, (previous->type + 1) % 4);
                    EXPECT_NEAR(CDateTime::Difference(p.time, previous->time).GetValue(), 7.38, 1.2);
                }
                previous = &p;
            }
        }
    }
}

TEST(MoonPhaseTest, PhaseAtTheStartBelongsToTheRange)
{
    const CMoonPhase full = *CalculateEvents(UtcAt(2025, 3, 10), CDateTimeSpan(10)).begin();
    ASSERT_EQ(full.type, CMoonPhase::FullMoon);
    const CMoonPhaseSet set = CalculateEvents(full.time, CDateTimeSpan(1));
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set.begin()->time, full.time);
    // ... and a phase at the end does not.
    EXPECT_TRUE(CalculateEvents(full.time.SubtractSpan(CDateTimeSpan(1)), CDateTimeSpan(1)).empty());
}

TEST(MoonPhaseTest, NextPhases)
{
    const CMoonPhase full = *CalculateEvents(UtcAt(2025, 3, 10), CDateTimeSpan(10)).begin();
    const CMoonPhaseSet next = GetNextPhases(full.time.AddSpan(CDateTimeSpan(0, 0, 1)), 1);
    EXPECT_EQ(Types(next), std::vector<int>{CMoonPhase::LastQuarter});
    EXPECT_EQ(Types(GetNextPhases(full.time.AddSpan(CDateTimeSpan(0, 0, 1)), 5)),
              (std::vector<int>{3, 0, 1, 2, 3}));
    EXPECT_TRUE(GetNextPhases(full.time, 0).empty());
    // Before 2000 the lunation estimate is negative and truncates to a lunation after the time.
    EXPECT_EQ(GetNextPhases(UtcAt(1995, 12, 31, 23), 8).size(), 8u);
    EXPECT_LT(EstimateLunation(UtcAt(1995, 12, 31)), 0);
    EXPECT_EQ(EstimateLunation(UtcAt(2000, 1, 6)), 0);
}

TEST(MoonPhaseTest, UninitialisedTimeHasNoPhases)
{
    // The lunation estimate of an uninitialised time is no number; the search would never end.
    EXPECT_TRUE(GetNextPhases(CDateTime(), 4).empty());
    EXPECT_TRUE(CalculateEvents(CDateTime(), CDateTimeSpan(60)).empty());
    EXPECT_TRUE(CalculateEvents(UtcAt(2025, 1, 1), CDateTimeSpan::Invalid()).empty());
    const CEventWindow window{CDateTime()};
    EXPECT_TRUE(window.GetPhases().empty());
    EXPECT_TRUE(window.GetNextEvent(CMoonPhase::FullMoon).IsUninitialised());
    EXPECT_TRUE(window.GetPreviousEvent(CMoonPhase::FullMoon).IsUninitialised());
    EXPECT_EQ(EstimateLunation(CDateTime()), 0);
}

// Far from 2000 the phase series drifts by thousands of years from the time asked for: the searches give
// up after a bounded walk rather than step back over millions of lunations.
TEST(MoonPhaseTest, SearchesEndWithNoPhasesWhereTheSeriesNoLongerHolds)
{
    const struct
    {
        int year;
        bool found;
    } cases[] = {{-4000, true}, {1, true}, {9999, true}, {10000, true}, {100000, true},
                 {1000000, false}, {5873281, false}, {-1000000, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.year);
        const CDateTime time = UtcAt(c.year, 1, 1);
        const CMoonPhaseSet next = GetNextPhases(time, 4);
        const CMoonPhaseSet range = CalculateEvents(time, CDateTimeSpan(60));
        if (!c.found)
        {
            EXPECT_TRUE(next.empty());
            EXPECT_TRUE(range.empty());
            EXPECT_TRUE(CEventWindow(time).GetNextEvent(CMoonPhase::FullMoon).IsUninitialised());
            continue;
        }
        ASSERT_EQ(next.size(), 4u);
        EXPECT_GE(next.begin()->time, time);
        EXPECT_LT(CDateTime::Difference(next.rbegin()->time, time).GetValue(), 30.0);
        EXPECT_GE(range.size(), 8u);
    }
}

TEST(MoonPhaseTest, BlueMoon)
{
    // 2023: full moons on 1 August and 31 August (UTC).
    const CMoonPhaseSet august = CalculateEvents(UtcAt(2023, 8, 1), CDateTimeSpan(31));
    std::vector<CMoonPhase> fulls;
    for (const CMoonPhase& p : august)
        if (p.type == CMoonPhase::FullMoon)
            fulls.push_back(p);
    ASSERT_EQ(fulls.size(), 2u);
    EXPECT_FALSE(fulls[0].IsBlueMoon(UtcZone()));
    EXPECT_TRUE(fulls[1].IsBlueMoon(UtcZone()));
    // The full moon of 2025-03-14 is the only one of its month.
    const CMoonPhase march = *CalculateEvents(UtcAt(2025, 3, 10), CDateTimeSpan(10)).begin();
    EXPECT_FALSE(march.IsBlueMoon(UtcZone()));
}

TEST(MoonPhaseTest, WindowAroundAReferenceTime)
{
    const CMoonPhase full = *CalculateEvents(UtcAt(2025, 3, 10), CDateTimeSpan(10)).begin();
    const CDateTime reference = full.time.AddSpan(CDateTimeSpan(0, 0, 0, 10));
    const CEventWindow window(reference);
    EXPECT_GE(window.GetPhases().size(), 8u);
    // 10 seconds after a full moon it is still the next one; the previous one is a lunation earlier.
    EXPECT_EQ(window.GetNextEvent(CMoonPhase::FullMoon), full.time);
    EXPECT_NEAR(CDateTime::Difference(full.time, window.GetPreviousEvent(CMoonPhase::FullMoon)).GetValue(),
                29.5, 0.5);
    for (int type = 0; type < 4; ++type)
    {
        EXPECT_FALSE(window.GetNextEvent(type).IsUninitialised()) << type;
        EXPECT_FALSE(window.GetPreviousEvent(type).IsUninitialised()) << type;
    }
}

// Against an independent library over 1995-1996 and 2024-2026. The series is good to about 15 s; the
// rest is the difference between the two libraries' Delta T for the 2020s (about 27 s).
TEST(MoonPhaseTest, AgreesWithIndependentLibrary)
{
    const testdata::SExpectations expected = testdata::LoadExpectations();
    ASSERT_TRUE(expected.error.isEmpty()) << expected.error.toStdString();
    ASSERT_GT(expected.phases.size(), 200u);

    std::vector<CMoonPhase> ours;
    for (const auto& [from, to] :
         {std::pair{UtcAt(1995, 1, 1), UtcAt(1997, 1, 1)}, std::pair{UtcAt(2024, 1, 1), UtcAt(2027, 1, 1)}})
    {
        const CMoonPhaseSet set = CalculateEvents(from, CDateTime::Difference(to, from));
        ours.insert(ours.end(), set.begin(), set.end());
    }
    ASSERT_EQ(ours.size(), expected.phases.size());
    double worst = 0;
    for (std::size_t i = 0; i < ours.size(); ++i)
    {
        EXPECT_EQ(ours[i].type, expected.phases[i].type) << i;
        const double seconds = SignedSeconds(ours[i].time, expected.phases[i].time);
        EXPECT_LT(std::fabs(seconds), 60.0) << expected.phases[i].time.ToText().toStdString();
        worst = std::max(worst, std::fabs(seconds));
    }
    RecordProperty("worstSeconds", std::to_string(worst));
}

} // namespace
