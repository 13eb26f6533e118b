#include "astro/AstroEvent.h"
#include "astro/AstroTestData.h"
#include "astro/MoonPosition.h"
#include "astro/SunPosition.h"
#include "astro/TestPlace.h"
#include "pvc/TimeScales.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>

namespace
{

using namespace astro;
using pvc::CDateTime;
using pvc::CDateTimeSpan;

const pvc::CTimeZone& Utc()
{
    return pvc::CTimeZone::GetDefault();
}

CDateTime At(int year, int month, int day, int hour = 0, int minute = 0)
{
    return CDateTime::FromLocalDate(year, month, day, (minute / 60.0 + hour) / 24.0, Utc(), 1);
}

using astro::testdata::Place;

CEvent Event(const CDateTime& time, int type)
{
    return CEvent(time, pvc::CBrg(0.0, 0), pvc::CAngle(0.0, 0), type);
}

CDateTime Minutes(const CDateTime& t, double minutes)
{
    return t.AddSpan(CDateTimeSpan::FromDays(minutes / 1440.0));
}

std::vector<int> Types(const CEventSet& events)
{
    std::vector<int> types;
    for (const CEvent& e : events)
        types.push_back(e.type);
    return types;
}

int Count(const CEventSet& events, int type)
{
    return static_cast<int>(
        std::count_if(events.begin(), events.end(), [&](const CEvent& e) { return e.type == type; }));
}

TEST(AstroEventTest, EventsOfOneTypeWithinTenMinutesAreOne)
{
    const CDateTime t = At(2025, 3, 1, 6);
    CEventSet set;
    EXPECT_TRUE(set.Insert(Event(t, CEvent::SunRise)));
    // A second search finds the same rise 3 minutes off: the first one stays.
    EXPECT_FALSE(set.Insert(Event(Minutes(t, 3), CEvent::SunRise)));
    EXPECT_FALSE(set.Insert(Event(Minutes(t, -9.9), CEvent::SunRise)));
    EXPECT_EQ(set.begin()->time, t);
    // Ten minutes apart they are two.
    EXPECT_TRUE(set.Insert(Event(Minutes(t, 10.01), CEvent::SunRise)));
    // Another type 2 minutes later is another event, ordered by time.
    EXPECT_TRUE(set.Insert(Event(Minutes(t, 2), CEvent::MoonRise)));
    EXPECT_EQ(Types(set), (std::vector<int>{CEvent::SunRise, CEvent::MoonRise, CEvent::SunRise}));
    // Events at one instant order by type.
    EXPECT_TRUE(set.Insert(Event(t, CEvent::Marker)));
    EXPECT_TRUE(set.Insert(Event(t, CEvent::StartCivilTwilight)));
    EXPECT_EQ(Types(set), (std::vector<int>{CEvent::StartCivilTwilight, CEvent::SunRise, CEvent::Marker,
                                            CEvent::MoonRise, CEvent::SunRise}));
    // An uninitialised time sorts first, and is held once.
    EXPECT_TRUE(set.Insert(Event(CDateTime(), CEvent::SunSet)));
    EXPECT_FALSE(set.Insert(Event(CDateTime(), CEvent::SunSet)));
    EXPECT_TRUE(set.begin()->time.IsUninitialised());
}

TEST(AstroEventTest, CopiesMergeWhateverLiesBetweenThem)
{
    // Two copies of a moon set 29 s apart with a sunset between them (17 S at the date line): the copy
    // arriving second merges in either order of arrival.
    const CDateTime set1 = At(2027, 7, 3, 5, 38);
    const CDateTime sunset = Minutes(set1, 0.3);
    const CDateTime set2 = Minutes(set1, 0.5);
    for (const bool sunsetFirst : {false, true})
    {
        CEventSet set;
        if (sunsetFirst)
            set.Insert(Event(sunset, CEvent::SunSet));
        set.Insert(Event(set1, CEvent::MoonSet));
        set.Insert(Event(sunset, CEvent::SunSet));
        set.Insert(Event(set2, CEvent::MoonSet));
        EXPECT_EQ(Types(set), (std::vector<int>{CEvent::MoonSet, CEvent::SunSet})) << sunsetFirst;
    }
}

TEST(AstroEventTest, StandardAltitudesAndNames)
{
    EXPECT_EQ(GetStandardAltitude(CEvent::StartNauticalTwilight).GetValue(0), -12.0);
    EXPECT_EQ(GetStandardAltitude(CEvent::EndNauticalTwilight).GetValue(0), -12.0);
    EXPECT_EQ(GetStandardAltitude(CEvent::StartCivilTwilight).GetValue(0), -6.0);
    EXPECT_EQ(GetStandardAltitude(CEvent::EndCivilTwilight).GetValue(0), -6.0);
    EXPECT_EQ(GetStandardAltitude(CEvent::SunRise).GetValue(0), -0.833);
    EXPECT_EQ(GetStandardAltitude(CEvent::SunSet).GetValue(0), -0.833);
    EXPECT_EQ(GetStandardAltitude(CEvent::SolarTransit).GetValue(0), 90.0);
    EXPECT_TRUE(std::isnan(GetStandardAltitude(CEvent::MoonRise).GetValue(0)));

    const CDateTime t = At(2025, 1, 1);
    EXPECT_EQ(QString::fromUtf16(Event(t, CEvent::StartNauticalTwilight).GetName()),
              u"Start of Nautical Twilight");
    EXPECT_EQ(QString::fromUtf16(Event(t, CEvent::EndCivilTwilight).GetName()), u"End of Civil Twilight");
    EXPECT_EQ(QString::fromUtf16(Event(t, CEvent::LunarTransit).GetName()), u"Lunar Transit");
    EXPECT_EQ(QString::fromUtf16(Event(t, CEvent::MoonSet).GetName()), u"Moon Set");
    EXPECT_EQ(QString::fromUtf16(Event(t, CEvent::Marker).GetName()), u"");
    EXPECT_EQ(QString::fromUtf16(Event(CDateTime(), CEvent::SunRise).GetName()), u"Invalid");
}

TEST(AstroEventTest, WeekOfSunAndMoonEventsInOrder)
{
    // A week from 10:00 searches 8 UTC days and keeps what lies in the range.
    const CDateTime start = At(2025, 5, 5, 10);
    CEventCalculator calculator(start, Place(52.0, 4.3), CDateTimeSpan(7));
    for (int kind : {0, 1, 2, 3})
        calculator.Calculate(kind);
    const CEventSet& events = calculator.GetEvents();
    EXPECT_EQ(Count(events, CEvent::SunRise), 7);
    EXPECT_EQ(Count(events, CEvent::SunSet), 7);
    EXPECT_EQ(Count(events, CEvent::SolarTransit), 7); // one per day although three kinds produce it
    EXPECT_EQ(Count(events, CEvent::StartNauticalTwilight), 7);
    EXPECT_GE(Count(events, CEvent::MoonRise), 6);
    EXPECT_LE(Count(events, CEvent::MoonRise), 7);

    const CDateTime end = start.AddSpan(CDateTimeSpan(7));
    CDateTime previous;
    for (const CEvent& e : events)
    {
        EXPECT_GE(e.time, start);
        EXPECT_LE(e.time, end);
        EXPECT_GE(e.time, previous);
        previous = e.time;
        EXPECT_GE(e.azimuth.GetValue(0), 0.0);
        EXPECT_LT(e.azimuth.GetValue(0), 360.0);
        if (e.type == CEvent::SunRise)
        {
            EXPECT_EQ(e.altitude.GetValue(0), -0.833);
        }
        if (e.type == CEvent::SolarTransit)
        {
            EXPECT_NEAR(e.azimuth.GetValue(0), 180.0, 0.5);
        }
    }

    // Calculating a kind again adds nothing.
    const std::size_t size = events.size();
    calculator.Calculate(CEventCalculator::Moon);
    EXPECT_EQ(calculator.GetEvents().size(), size);

    // Any other kind value is the sun.
    CEventCalculator other(start, Place(52.0, 4.3), CDateTimeSpan(7));
    other.Calculate(42);
    EXPECT_EQ(Types(other.GetEvents()),
              [&]
              {
                  CEventCalculator sun(start, Place(52.0, 4.3), CDateTimeSpan(7));
                  sun.Calculate(CEventCalculator::Sun);
                  return Types(sun.GetEvents());
              }());
}

TEST(AstroEventTest, MarkerTakesItsPlaceAmongTheEvents)
{
    const CDateTime start = At(2025, 3, 29);
    CEventCalculator calculator(start, Place(52.0, 4.3), CDateTimeSpan(2));
    calculator.Calculate(CEventCalculator::Sun);
    const CDateTime change = At(2025, 3, 30, 1);
    calculator.AddMarker(change, pvc::CBrg(0.0, 0), pvc::CAngle(std::nan(""), 0));
    std::vector<int> types = Types(calculator.GetEvents());
    EXPECT_EQ(types, (std::vector<int>{2, 3, 6, CEvent::Marker, 2, 3, 6}));
}

TEST(AstroEventTest, EmptyRangeKeepsOnlyEventsAtItsStart)
{
    CEventCalculator calculator(At(2025, 6, 1, 9, 30), Place(52.0, 4.3), CDateTimeSpan(0));
    calculator.Calculate(CEventCalculator::Sun);
    EXPECT_TRUE(calculator.GetEvents().empty());

    CEventCalculator uninitialised(CDateTime(), Place(52.0, 4.3), CDateTimeSpan(7));
    uninitialised.Calculate(CEventCalculator::Sun);
    EXPECT_TRUE(uninitialised.GetEvents().empty());
}

TEST(AstroEventTest, PolarDayAndNight)
{
    const pvc::CGeoPoint north70 = Place(70.0, 23.0);
    const auto typesOf = [&](const CDateTime& day, int kind)
    {
        CEventCalculator calculator(day, north70, CDateTimeSpan(1));
        calculator.Calculate(kind);
        return Types(calculator.GetEvents());
    };
    // Midsummer: the sun neither rises nor sets, nor does it reach either twilight.
    EXPECT_EQ(typesOf(At(2025, 6, 21), CEventCalculator::Sun), std::vector<int>{CEvent::SolarTransit});
    EXPECT_EQ(typesOf(At(2025, 6, 21), CEventCalculator::CivilTwilight),
              std::vector<int>{CEvent::SolarTransit});
    // Midwinter: the sun stays 3.4 degrees below the horizon at noon.
    EXPECT_TRUE(typesOf(At(2025, 12, 21), CEventCalculator::Sun).empty());
    EXPECT_EQ(typesOf(At(2025, 12, 21), CEventCalculator::CivilTwilight),
              (std::vector<int>{CEvent::StartCivilTwilight, CEvent::SolarTransit, CEvent::EndCivilTwilight}));

    // The poles themselves give nothing rather than nonsense.
    for (double lat : {90.0, -90.0})
    {
        CEventCalculator pole(At(2025, 3, 1), Place(lat, 0.0), CDateTimeSpan(3));
        for (int kind : {0, 1, 2, 3})
            pole.Calculate(kind);
        for (const CEvent& e : pole.GetEvents())
            EXPECT_FALSE(e.time.IsUninitialised());
    }
}

TEST(AstroEventTest, NearTheDateLineEachRiseIsHeldOnce)
{
    // Local noon falls near midnight UTC, so rises and sets come from neighbouring UTC days.
    for (double lon : {179.5, -179.5})
    {
        const std::vector<CEvent> events = GetSunEvents(At(2025, 2, 1), Place(-17.7, lon), CDateTimeSpan(20));
        std::map<int, std::vector<CDateTime>> byType;
        for (const CEvent& e : events)
            byType[e.type].push_back(e.time);
        for (const auto& [type, times] : byType)
        {
            EXPECT_GE(times.size(), 19u) << type;
            EXPECT_LE(times.size(), 21u) << type;
            for (std::size_t i = 1; i < times.size(); ++i)
                EXPECT_NEAR(CDateTime::Difference(times[i], times[i - 1]).GetValue(), 1.0, 0.01) << type;
        }
        EXPECT_TRUE(std::is_sorted(events.begin(), events.end(),
                                   [](const CEvent& a, const CEvent& b) { return a.time < b.time; }));
    }
}

// The geometric altitude of the body (degrees) at an instant, for telling a grazing event.
double AltitudeAt(const CDateTime& t, bool moon, const pvc::CGeoPoint& place)
{
    SHorizontal horizontal;
    if (moon)
        CMoonPosition(t).GetHorizontal(horizontal, place);
    else
        CSunPosition(t).Compute(horizontal, place);
    return horizontal.altitude.GetValue(0);
}

double RatePerMinute(const CDateTime& t, bool moon, const pvc::CGeoPoint& place)
{
    return std::fabs(AltitudeAt(Minutes(t, 1), moon, place) - AltitudeAt(Minutes(t, -1), moon, place)) / 2.0;
}

bool IsMoonType(int type)
{
    return type >= CEvent::MoonRise && type <= CEvent::MoonSet;
}

bool IsTransit(int type)
{
    return type == CEvent::SolarTransit || type == CEvent::LunarTransit;
}

// Every fourth day of 2025 at five places (mid latitude, 70 N, 60 S and both sides of the date line),
// against an independent library: events match in type and time, and events are missing on either side
// only where the body grazes the altitude.
TEST(AstroEventTest, AgreesWithIndependentLibrary)
{
    const testdata::SExpectations expected = testdata::LoadExpectations();
    ASSERT_TRUE(expected.error.isEmpty()) << expected.error.toStdString();
    ASSERT_GT(expected.days.size(), 400u);

    constexpr double kGrazingRate = 0.02; // degrees a minute
    constexpr double kEdge = 3.0;         // minutes from the ends of the day
    double worst[2] = {0, 0};             // sun, moon: worst difference in minutes of non-grazing events
    double sum[2] = {0, 0};
    int matched[2] = {0, 0};
    int unmatched = 0; // grazing or at the ends of the day, on either side

    for (const testdata::SExpectedDay& day : expected.days)
    {
        const testdata::SPlace& p = expected.places.at(day.place);
        const pvc::CGeoPoint place = Place(p.latitude, p.longitude);
        CEventCalculator calculator(day.day, place, CDateTimeSpan(1));
        for (int kind : {0, 1, 2, 3})
            calculator.Calculate(kind);
        std::vector<CEvent> ours(calculator.GetEvents().begin(), calculator.GetEvents().end());
        std::vector<bool> used(ours.size(), false);
        const CDateTime dayEnd = day.day.AddSpan(CDateTimeSpan(1));
        // Moon sets within 10 minutes outside the range stay in it (the range is trimmed with moon-set
        // probes).
        const auto nearEdge = [&](const CDateTime& t, int type)
        {
            const double edge = kEdge + (type == CEvent::MoonSet ? 10.0 : 0.0);
            return std::fabs(CDateTime::Difference(t, day.day).GetValue()) * 1440 < edge ||
                   std::fabs(CDateTime::Difference(t, dayEnd).GetValue()) * 1440 < edge;
        };
        const std::string where = day.place + " " + day.day.ToText().toStdString();

        for (const testdata::SExpectedEvent& e : day.events)
        {
            const bool moon = IsMoonType(e.type);
            const bool grazing = IsTransit(e.type) ? e.x < (moon ? -0.83 : -12.0) + 0.5 : e.x < kGrazingRate;
            double best = 1e9;
            std::size_t bestIndex = ours.size();
            for (std::size_t i = 0; i < ours.size(); ++i)
            {
                const double minutes =
                    std::fabs(CDateTime::Difference(ours[i].time, e.time).GetValue()) * 1440;
                if (!used[i] && ours[i].type == e.type && minutes < best)
                {
                    best = minutes;
                    bestIndex = i;
                }
            }
            // A crossing at a low rate is ill-conditioned: a small difference in altitude moves it far.
            const double tolerance = 2.0 + (IsTransit(e.type) ? 0.0 : 0.05 / std::max(e.x, 1e-3));
            if (bestIndex < ours.size() && best <= tolerance)
            {
                used[bestIndex] = true;
                if (!grazing && (IsTransit(e.type) || e.x >= 0.05))
                {
                    worst[moon] = std::max(worst[moon], best);
                    sum[moon] += best;
                    ++matched[moon];
                }
                continue;
            }
            unmatched += IsTransit(e.type) ? 0 : 1; // the other library gives transits below the horizon too
            EXPECT_TRUE(grazing || nearEdge(e.time, e.type))
                << where << ": expected event " << e.type << " at " << e.time.ToText().toStdString()
                << " not found (nearest " << best << " min)";
        }
        for (std::size_t i = 0; i < ours.size(); ++i)
        {
            if (used[i])
                continue;
            const CEvent& e = ours[i];
            const bool grazing =
                !IsTransit(e.type) && RatePerMinute(e.time, IsMoonType(e.type), place) < kGrazingRate;
            ++unmatched;
            EXPECT_TRUE(grazing || nearEdge(e.time, e.type))
                << where << ": event " << e.type << " at " << e.time.ToText().toStdString()
                << " not expected";
        }
    }
    EXPECT_LT(worst[0], 1.0);
    EXPECT_LT(worst[1], 2.0);
    RecordProperty("sunWorstMinutes", std::to_string(worst[0]));
    RecordProperty("moonWorstMinutes", std::to_string(worst[1]));
    RecordProperty("sunMeanMinutes", std::to_string(sum[0] / std::max(matched[0], 1)));
    RecordProperty("moonMeanMinutes", std::to_string(sum[1] / std::max(matched[1], 1)));
    RecordProperty("matched", std::to_string(matched[0] + matched[1]));
    RecordProperty("unmatched", std::to_string(unmatched));
    EXPECT_LT(unmatched, 20);
}

// The moon's hour angle (degrees, (-180, 180]) at an instant, straight from its position.
double MoonHourAngle(const CDateTime& t, const pvc::CGeoPoint& place)
{
    double ra = 0, dec = 0;
    CMoonPosition(t).GetEquatorial(ra, dec);
    pvc::CGeoPoint p = place;
    const double h = std::fmod(pvc::GetSiderealAngle(t) + p.GetLongitude(0) - ra + 540.0, 360.0) - 180.0;
    return h;
}

TEST(AstroEventTest, LunarTransitIsWhereTheMoonsOwnHourAngleIsZero)
{
    // The day's positions are the moon's at the UT midnights: interpolating them at the UT of an instant
    // must give the moon of that instant, not of a minute later. The interpolation errs by a few seconds
    // either way over a month; a time scale applied twice shows as a bias of its own.
    const pvc::CGeoPoint place = Place(52.0, 4.3);
    double sum = 0;
    int count = 0;
    CEventCalculator calculator(At(2027, 3, 1), place, CDateTimeSpan(59));
    calculator.Calculate(CEventCalculator::Moon);
    for (const CEvent& event : calculator.GetEvents())
    {
        if (event.type != CEvent::LunarTransit)
            continue;
        // Bisect the direct hour angle around the found instant.
        CDateTime a = Minutes(event.time, -10), b = Minutes(event.time, 10);
        ASSERT_LT(MoonHourAngle(a, place), 0.0);
        ASSERT_GT(MoonHourAngle(b, place), 0.0);
        for (int i = 0; i < 40; ++i)
        {
            const CDateTime m = Minutes(a, CDateTime::Difference(b, a).GetValue() * 720.0);
            (MoonHourAngle(m, place) < 0.0 ? a : b) = m;
        }
        sum += CDateTime::Difference(event.time, a).GetValue() * 86400.0;
        ++count;
    }
    ASSERT_GT(count, 50);
    EXPECT_LT(std::fabs(sum / count), 0.5) << "mean seconds from the moon's own transit";
}

std::vector<CEvent> EventsOf(const CDateTime& start, const pvc::CGeoPoint& place, double days,
                             std::initializer_list<int> kinds)
{
    CEventCalculator calculator(start, place, CDateTimeSpan(days));
    for (int kind : kinds)
        calculator.Calculate(kind);
    return {calculator.GetEvents().begin(), calculator.GetEvents().end()};
}

std::vector<CDateTime> TimesOf(const std::vector<CEvent>& events, int type)
{
    std::vector<CDateTime> times;
    for (const CEvent& e : events)
    {
        if (e.type == type)
            times.push_back(e.time);
    }
    return times;
}

double SecondsBetween(const CDateTime& a, const CDateTime& b)
{
    return std::fabs(CDateTime::Difference(a, b).GetValue()) * 86400.0;
}

TEST(AstroEventTest, NoEventFromARefinementThatLeftTheDay)
{
    // At high latitudes the moon's refinement could run days away: a search of 2027-12-31 at 70 N gave a
    // moon set on 2027-12-20, and a range at 80 N a second, unreal moon set on 2027-10-11 at 23:11:35.
    const CDateTime day = At(2027, 12, 31);
    for (const CEventCalculator::SFound& found :
         CEventCalculator::SearchDay(day, Place(70.0, 10.0), CEventCalculator::Moon))
    {
        const double m = CDateTime::Difference(found.event.time, day).GetValue();
        EXPECT_GE(m, -0.5);
        EXPECT_LT(m, 1.5);
    }
    CEventCalculator single(day, Place(70.0, 10.0), CDateTimeSpan(1));
    single.CalculateDay(day, Place(70.0, 10.0), CEventCalculator::Moon);
    for (const CEvent& e : single.GetEvents())
        EXPECT_GT(e.time, At(2027, 12, 30, 12)) << e.time.ToText().toStdString();

    const std::vector<CDateTime> sets =
        TimesOf(EventsOf(At(2027, 10, 1), Place(80.0, 10.0), 20, {CEventCalculator::Moon}), CEvent::MoonSet);
    const auto onTheEleventh = std::count_if(sets.begin(), sets.end(), [](const CDateTime& t)
                                             { return t >= At(2027, 10, 11) && t < At(2027, 10, 12); });
    EXPECT_EQ(onTheEleventh, 1);
    const auto real = std::find_if(sets.begin(), sets.end(), [](const CDateTime& t)
                                   { return SecondsBetween(t, At(2027, 10, 11, 23, 45)) < 120; });
    EXPECT_NE(real, sets.end());
}

TEST(AstroEventTest, AnEventHasOneTimeWhateverDayTheRangeStarts)
{
    // Reykjavik, moon set of 2027-12-12 (independently 11:13:50): a range from the day before used to
    // keep the previous day's extrapolated 11:20:12.
    const pvc::CGeoPoint reykjavik = Place(64.1466, -21.9426);
    std::vector<CDateTime> found;
    for (const CDateTime& start : {At(2027, 12, 11), At(2027, 12, 12), At(2027, 12, 10, 17, 30)})
    {
        for (const CDateTime& t : TimesOf(EventsOf(start, reykjavik, 3, {CEventCalculator::Moon}), CEvent::MoonSet))
        {
            if (t >= At(2027, 12, 12) && t < At(2027, 12, 13))
                found.push_back(t);
        }
    }
    ASSERT_EQ(found.size(), 3u);
    for (const CDateTime& t : found)
    {
        EXPECT_LT(SecondsBetween(t, found.front()), 0.01);
        EXPECT_LT(SecondsBetween(t, At(2027, 12, 12, 11, 13).AddSpan(CDateTimeSpan::FromDays(50 / 86400.0))), 120.0);
    }
}

TEST(AstroEventTest, SameEventsWhateverTheRangeStarts)
{
    // Ranges starting at random instants against one long range: inside each range the same events at
    // the same times, nothing more and nothing less.
    std::mt19937 random(20271231);
    const CDateTime origin = At(2027, 1, 1);
    for (const pvc::CGeoPoint& place : {Place(64.1466, -21.9426), Place(80.0, 10.0), Place(-17.0, 180.0),
                                        Place(89.9, 10.0), Place(45.0, 10.0)})
    {
        const std::vector<CEvent> whole = EventsOf(origin, place, 120, {0, 1, 2, 3});
        for (int trial = 0; trial < 25; ++trial)
        {
            const CDateTime start =
                origin.AddSpan(CDateTimeSpan::FromDays(std::uniform_real_distribution<double>(1.0, 105.0)(random)));
            const double days = std::uniform_int_distribution<int>(1, 12)(random);
            const CDateTime end = start.AddSpan(CDateTimeSpan(days));
            SCOPED_TRACE(start.ToText().toStdString() + " for " + std::to_string(days) + " days");
            std::vector<CEvent> expected;
            for (const CEvent& e : whole)
            {
                if (e.time >= start && e.time <= end)
                    expected.push_back(e);
            }
            std::vector<CEvent> part;
            for (const CEvent& e : EventsOf(start, place, days, {0, 1, 2, 3}))
            {
                if (e.time >= start && e.time <= end) // moon sets may lie just outside
                    part.push_back(e);
            }
            ASSERT_EQ(part.size(), expected.size());
            for (std::size_t i = 0; i < part.size(); ++i)
            {
                EXPECT_EQ(part[i].type, expected[i].type) << part[i].time.ToText().toStdString();
                EXPECT_LT(SecondsBetween(part[i].time, expected[i].time), 1.0) << part[i].time.ToText().toStdString();
            }
        }
    }
}

TEST(AstroEventTest, CopiesOfAMoonSetAcrossTheDateLineMerge)
{
    // 2027-07-04 at 17 S on the date line: the moon sets at 05:38:13 and the sun 18 s later (independent
    // values); two copies of the moon set 29 s apart, one each side of the sunset, both stayed.
    const std::vector<CEvent> events = EventsOf(At(2027, 7, 3), Place(-17.0, 180.0), 2, {0, 3});
    const std::vector<CDateTime> sets = TimesOf(events, CEvent::MoonSet);
    for (std::size_t i = 1; i < sets.size(); ++i)
        EXPECT_GT(SecondsBetween(sets[i], sets[i - 1]), 3600.0);
    const auto near = [](const std::vector<CDateTime>& times)
    {
        return std::count_if(times.begin(), times.end(),
                             [](const CDateTime& t) { return SecondsBetween(t, At(2027, 7, 4, 5, 38)) < 120; });
    };
    EXPECT_EQ(near(sets), 1);
    EXPECT_EQ(near(TimesOf(events, CEvent::SunSet)), 1);
}

TEST(AstroEventTest, TwoSolarTransitsInOneDayAtTheDateLine)
{
    // Near the date line the sun's transits fall near midnight UTC and slip across it: 2027-04-15 holds
    // one just after its start and one just before its end.
    const std::vector<CDateTime> transits =
        TimesOf(EventsOf(At(2027, 4, 15), Place(-17.0, 180.0), 1, {0}), CEvent::SolarTransit);
    ASSERT_EQ(transits.size(), 2u);
    EXPECT_LT(SecondsBetween(transits[0], At(2027, 4, 15, 0, 0)), 30.0);
    EXPECT_LT(SecondsBetween(transits[1], At(2027, 4, 16, 0, 0)), 30.0);
}

TEST(AstroEventTest, GrazingDipsGiveBothCrossingsOrNeither)
{
    // 80 N, 2027-08-29: the sun dips below the horizon for 16 minutes around its lower culmination.
    const std::vector<CEvent> events = EventsOf(At(2027, 8, 29), Place(80.0, 10.0), 1, {0});
    const std::vector<CDateTime> sets = TimesOf(events, CEvent::SunSet);
    const std::vector<CDateTime> rises = TimesOf(events, CEvent::SunRise);
    ASSERT_EQ(sets.size(), 1u);
    ASSERT_EQ(rises.size(), 1u);
    EXPECT_LT(SecondsBetween(sets[0], At(2027, 8, 29, 23, 14)), 120.0);
    EXPECT_LT(SecondsBetween(rises[0], At(2027, 8, 29, 23, 30)), 120.0);

    // Over a year the rises and sets of each kind alternate, at every latitude up to the poles.
    for (const double lat : {80.0, 89.9, 90.0, -89.9, -90.0})
    {
        const std::vector<CEvent> year = EventsOf(At(2027, 1, 1), Place(lat, 10.0), 365, {0, 1, 2, 3});
        for (const auto& [rise, set] : {std::pair{CEvent::SunRise, CEvent::SunSet},
                                        {CEvent::StartCivilTwilight, CEvent::EndCivilTwilight},
                                        {CEvent::StartNauticalTwilight, CEvent::EndNauticalTwilight},
                                        {CEvent::MoonRise, CEvent::MoonSet}})
        {
            int last = -1;
            int count = 0;
            for (const CEvent& e : year)
            {
                if (e.type != rise && e.type != set)
                    continue;
                EXPECT_NE(e.type, last) << lat << " " << e.time.ToText().toStdString();
                last = e.type;
                ++count;
            }
            // The moon crosses the equator twice a month; near a pole that is when it rises or sets.
            if (rise == CEvent::MoonRise && std::fabs(lat) > 89.0)
            {
                EXPECT_GE(count, 24) << lat;
                EXPECT_LE(count, 28) << lat;
            }
        }
    }
}

TEST(AstroEventTest, ACorrectionThatIsNotANumberGivesNoEvent)
{
    SDayData data;
    data.dec1 = data.dec2 = data.dec3 = std::nan("");
    data.day = At(2027, 1, 1);
    for (const int type : {CEvent::SunRise, CEvent::SunSet, CEvent::MoonRise, CEvent::MoonSet})
    {
        CEvent event;
        EXPECT_FALSE(CEventCalculator::RefineRiseSet(0.25, data, type, event)) << type;
    }
}

} // namespace
