// Whole years of sun and moon events at nine places, from the equator to 89.9 degrees north and at the
// date line, against an independent ephemeris set to the same horizon conventions.

#include "astro/AstroEvent.h"
#include "astro/MoonPosition.h"
#include "astro/SunPosition.h"
#include "astro/TestPlace.h"
#include "astro/YearTable.h"
#include "pvc/TimeScales.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

namespace
{

using namespace astro;
using pvc::CDateTime;
using pvc::CDateTimeSpan;

// A culmination closer than this to the standard altitude makes a grazing event: its time is ill-defined
// and low-precision positions may find or lose it, but only together with its partner.
constexpr double kGrazing = 0.2;
// Events further apart than this are not the same event.
constexpr double kPairingMinutes = 60.0;
// Where the body crosses at its usual rate, times agree to these; where it crosses slowly, as near a pole,
// the difference times the rate (the altitude it stands for) is held to the second pair.
constexpr double kSunToleranceSeconds = 15.0;
constexpr double kMoonToleranceSeconds = 120.0;
constexpr double kSunToleranceDegrees = 0.005;
constexpr double kMoonToleranceDegrees = 0.03;

using astro::testdata::Place;

bool IsMoonEvent(int type)
{
    return type >= CEvent::MoonRise && type <= CEvent::MoonSet;
}

bool IsTransitEvent(int type)
{
    return type == CEvent::SolarTransit || type == CEvent::LunarTransit;
}

// The rise type and set type pair an event belongs to.
int Partner(int type)
{
    switch (type)
    {
    case CEvent::StartNauticalTwilight: return CEvent::EndNauticalTwilight;
    case CEvent::EndNauticalTwilight: return CEvent::StartNauticalTwilight;
    case CEvent::StartCivilTwilight: return CEvent::EndCivilTwilight;
    case CEvent::EndCivilTwilight: return CEvent::StartCivilTwilight;
    case CEvent::SunRise: return CEvent::SunSet;
    case CEvent::SunSet: return CEvent::SunRise;
    case CEvent::MoonRise: return CEvent::MoonSet;
    case CEvent::MoonSet: return CEvent::MoonRise;
    default: return type;
    }
}

double Seconds(const CDateTime& a, const CDateTime& b)
{
    return std::fabs(CDateTime::Difference(a, b).GetValue()) * 86400.0;
}

// Geometric altitude of the body's centre less the standard altitude of the type, degrees.
double AboveStandard(const CDateTime& t, int type, const pvc::CGeoPoint& place)
{
    double ra = 0, dec = 0, h0 = 0;
    if (IsMoonEvent(type))
    {
        const CMoonPosition moon(t);
        moon.GetEquatorial(ra, dec);
        h0 = moon.GetStandardAltitudeDegrees();
    }
    else
    {
        CSunPosition(t).GetEquatorial(ra, dec);
        h0 = GetStandardAltitude(type).GetValue(0);
    }
    pvc::CGeoPoint p = place;
    const double rad = std::acos(-1.0) / 180.0;
    const double lat = p.GetLatitude(0, 0) * rad;
    const double hourAngle = (pvc::GetSiderealAngle(t) + p.GetLongitude(0) - ra) * rad;
    return std::asin(std::sin(lat) * std::sin(dec * rad) +
                     std::cos(lat) * std::cos(dec * rad) * std::cos(hourAngle)) / rad - h0;
}

struct SComparison
{
    int matched = 0;
    int graceMissing = 0;  // grazing pairs the search did not find
    int graceInvented = 0; // grazing pairs the other library did not find
    double worstSeconds[2] = {0, 0}; // sun, moon
    std::vector<std::string> faults;
};

// Pairs each expected event with the nearest unpaired one of ours of the same type, then judges what is
// left on either side.
SComparison Compare(const testdata::SPlaceYear& year, const std::vector<CEvent>& ours)
{
    SComparison result;
    const pvc::CGeoPoint place = Place(year.latitude, year.longitude);
    const std::vector<testdata::SYearEvent>& expected = year.events;
    std::vector<int> ourMatch(ours.size(), -1);
    std::vector<int> expectedMatch(expected.size(), -1);
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        double best = kPairingMinutes * 60.0;
        int bestIndex = -1;
        for (std::size_t j = 0; j < ours.size(); ++j)
        {
            if (ourMatch[j] >= 0 || ours[j].type != expected[i].type || ours[j].time.IsUninitialised())
                continue;
            const double s = Seconds(ours[j].time, expected[i].time);
            if (s < best)
            {
                best = s;
                bestIndex = static_cast<int>(j);
            }
        }
        if (bestIndex >= 0)
        {
            ourMatch[bestIndex] = static_cast<int>(i);
            expectedMatch[i] = bestIndex;
        }
    }
    const auto text = [&](const CDateTime& t, int type)
    {
        std::ostringstream s;
        s << year.place << " type " << type << " at " << t.ToText().toStdString();
        return s.str();
    };
    const auto grazing = [](double margin) { return std::fabs(margin) < kGrazing; };

    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        const testdata::SYearEvent& e = expected[i];
        const bool moon = IsMoonEvent(e.type);
        if (expectedMatch[i] >= 0)
        {
            ++result.matched;
            const double s = Seconds(ours[expectedMatch[i]].time, e.time);
            if (grazing(e.margin))
                continue;
            if (s > (moon ? kMoonToleranceSeconds : kSunToleranceSeconds))
            {
                // A slow crossing magnifies the positions' small errors: near a pole the moon's altitude
                // changes by its declination alone. There the difference is judged in altitude.
                const double rate =
                    IsTransitEvent(e.type)
                        ? 0.0
                        : std::fabs(AboveStandard(e.time.AddSpan(CDateTimeSpan::FromDays(1 / 1440.0)), e.type,
                                                  place) -
                                    AboveStandard(e.time.SubtractSpan(CDateTimeSpan::FromDays(1 / 1440.0)),
                                                  e.type, place)) /
                              120.0;
                if (rate * s > (moon ? kMoonToleranceDegrees : kSunToleranceDegrees))
                    result.faults.push_back(text(e.time, e.type) + ": " + std::to_string(s) + " s off, " +
                                            std::to_string(rate * s) + " degree");
            }
            result.worstSeconds[moon] = std::max(result.worstSeconds[moon], s);
            continue;
        }
        if (IsTransitEvent(e.type))
        {
            // Shown only on days the body reaches its standard altitude.
            if (!(e.margin < kGrazing))
                result.faults.push_back(text(e.time, e.type) + ": missing");
            continue;
        }
        // A grazing event may be missed only with its partner: the neighbouring crossing of the pair.
        bool partnerMissing = false;
        for (const std::size_t k : {i - 1, i + 1})
        {
            if (k >= expected.size())
                continue;
            std::size_t n = k;
            const int step = k < i ? -1 : 1;
            while (n < expected.size() && expected[n].type != e.type && expected[n].type != Partner(e.type))
                n += static_cast<std::size_t>(step);
            if (n < expected.size() && expected[n].type == Partner(e.type) && expectedMatch[n] < 0)
                partnerMissing = true;
        }
        if (grazing(e.margin) && partnerMissing)
            ++result.graceMissing;
        else
            result.faults.push_back(text(e.time, e.type) + ": missing");
    }

    for (std::size_t j = 0; j < ours.size(); ++j)
    {
        if (ourMatch[j] >= 0)
            continue;
        const CEvent& e = ours[j];
        if (e.time.IsUninitialised())
        {
            result.faults.push_back(year.place + " type " + std::to_string(e.type) + ": uninitialised time");
            continue;
        }
        if (!IsTransitEvent(e.type))
        {
            // Accepted only as one half of a grazing pair: the neighbouring event of the pair is also
            // unmatched, and between them the body stays within the grazing band.
            for (const std::size_t k : {j - 1, j + 1})
            {
                std::size_t n = k;
                const int step = k < j ? -1 : 1;
                while (n < ours.size() && ours[n].type != e.type && ours[n].type != Partner(e.type))
                    n += static_cast<std::size_t>(step);
                if (n >= ours.size() || ours[n].type != Partner(e.type) || ourMatch[n] >= 0)
                    continue;
                const CDateTime middle =
                    e.time.AddSpan(CDateTimeSpan::FromDays(CDateTime::Difference(ours[n].time, e.time).GetValue() / 2));
                if (std::fabs(AboveStandard(middle, e.type, place)) < kGrazing)
                {
                    ++result.graceInvented;
                    goto next;
                }
            }
        }
        result.faults.push_back(text(e.time, e.type) + ": not expected");
    next:;
    }
    return result;
}

std::vector<CEvent> YearOfEvents(const testdata::SPlaceYear& year)
{
    const CDateTime start = CDateTime::FromLocalDate(year.year, 1, 1, 0.0, pvc::CTimeZone::GetDefault(),
                                                     CDateTime::StandardTime);
    const CDateTime end = CDateTime::FromLocalDate(year.year + 1, 1, 1, 0.0, pvc::CTimeZone::GetDefault(),
                                                   CDateTime::StandardTime);
    CEventCalculator calculator(start, Place(year.latitude, year.longitude), CDateTime::Difference(end, start));
    for (int kind : {0, 1, 2, 3})
        calculator.Calculate(kind);
    std::vector<CEvent> ours;
    for (const CEvent& e : calculator.GetEvents())
    {
        // Moon sets within 10 minutes of the ends of the range stay in it; the table stops at the ends.
        if (e.time.IsUninitialised() || (e.time >= start && e.time < end))
            ours.push_back(e);
    }
    return ours;
}

TEST(AstroEventYearTest, WholeYearsAgreeWithAnIndependentEphemeris)
{
    const testdata::SYearTable table = testdata::LoadYearTable();
    ASSERT_TRUE(table.error.isEmpty()) << table.error.toStdString();
    ASSERT_EQ(table.years.size(), 18u);
    for (const testdata::SPlaceYear& year : table.years)
    {
        SCOPED_TRACE(year.place + " " + std::to_string(year.year));
        const SComparison c = Compare(year, YearOfEvents(year));
        std::ostringstream faults;
        for (const std::string& f : c.faults)
            faults << "\n  " << f;
        EXPECT_TRUE(c.faults.empty()) << c.faults.size() << " faults:" << faults.str();
        RecordProperty(year.place + "_" + std::to_string(year.year),
                       std::to_string(c.matched) + " matched, sun worst " + std::to_string(c.worstSeconds[0]) +
                           " s, moon worst " + std::to_string(c.worstSeconds[1]) + " s, grazing pairs missed " +
                           std::to_string(c.graceMissing) + ", found " + std::to_string(c.graceInvented));
    }
}

} // namespace
