#include "engine/PortHarmonicZvPredictor.h"

#include "engine/Harmonics.h"
#include "engine/HarmonicsZv.h"
#include "engine/RecordError.h"
#include "engine/TestUnits.h"
#include "recordwriter/RecordWriter.h"

#include "astro/MoonPhase.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tide;
using namespace Qt::StringLiterals;
using recordwriter::CRecordWriter;

namespace
{
using tide::testunits::kHour;
using tide::testunits::kMinute;

std::shared_ptr<const CHarmonicsZv> ZvTable()
{
    static const auto table = std::make_shared<const CHarmonicsZv>();
    return table;
}

pvc::CDateTime ZvUtc(int y, int mo, int d, int h = 0, int mi = 0)
{
    return pvc::CDateTime::FromLocalDate(y, mo, d, (h * 60 + mi) * kMinute, pvc::CTimeZone::GetDefault(),
                                         pvc::CDateTime::AutomaticDst);
}

// Alternating high and low waters on the 372-minute grid, each a little off its slot, from the base date.
std::vector<recordwriter::SEvent> ZvTides(int count)
{
    std::vector<recordwriter::SEvent> events;
    for (int i = 0; i < count; ++i)
    {
        const bool high = i % 2 == 0;
        events.push_back(
            {372 * i + (i * 37) % 61 - 30, high ? 480 + (i * 13) % 40 : 60 + (i * 7) % 30, high});
    }
    return events;
}

const recordwriter::SDate kTableBase{2025, 3, 1, 0, 0};

// A semidiurnal Zv station an hour east of Greenwich: M2, S2, N2, K1, O1 and M4, a month of stored tides
// and two days of hourly corrections.
CRecordWriter ZvStation(int tideCount = 120)
{
    CRecordWriter w(17, "00");
    w.Constituents(52, {{65, 1.5, 100.0},
                        {77, 0.5, 140.0},
                        {59, 0.3, 80.0},
                        {35, 0.1, 200.0},
                        {20, 0.08, 190.0},
                        {113, 0.05, 40.0}});
    w.Level(7, 2.75).TimeZone(-60).Choice(1);
    w.EventTable(kTableBase, ZvTides(tideCount));
    return w;
}

CPortHarmonicZvPredictor MakeZv(const CRecordWriter& writer)
{
    return CPortHarmonicZvPredictor(writer.PlainText().c_str(), ZvTable());
}

RecordFault ZvLoadFault(const std::string& record, std::shared_ptr<const CHarmonicsZv> table = ZvTable())
{
    try
    {
        CPortHarmonicZvPredictor predictor(record.c_str(), std::move(table));
    }
    catch (const CRecordException& e)
    {
        return e.GetFault();
    }
    ADD_FAILURE() << "loaded: " << record;
    return RecordFault::InvalidData;
}

// The station's records except one tag, and with the extra records given.
std::string Without(int skipped, const std::function<void(CRecordWriter&)>& extra = {})
{
    CRecordWriter w(17);
    if (skipped != 1)
        w.Constituents(52, {{65, 1.5, 100.0}});
    if (skipped != 7)
        w.Level(7, 2.0);
    if (skipped != 9)
        w.TimeZone(0);
    if (skipped != 33)
        w.Choice(1);
    if (skipped != 35)
        w.EventTable(kTableBase, ZvTides(4));
    if (extra)
        extra(w);
    return w.PlainText();
}

TEST(PortHarmonicZvPredictor, RecordFaults)
{
    EXPECT_EQ(
        ZvLoadFault(CRecordWriter(1).Constituents(52, {{51, 1.0, 0.0}}).Level(7, 1).TimeZone(0).PlainText()),
        RecordFault::WrongType);
    EXPECT_EQ(ZvLoadFault(""), RecordFault::WrongType);
    for (const int field : {1, 7, 9, 33, 35})
        EXPECT_EQ(ZvLoadFault(Without(field)), RecordFault::MissingData) << field;

    struct SCase
    {
        const char* what;
        std::function<void(CRecordWriter&)> extra;
    };
    const SCase invalid[] = {
        {"number past the table",
         [](CRecordWriter& w) {
             w.Constituents(52, {{196, 1.0, 0.0}});
         }},
        {"huge number",
         [](CRecordWriter& w) {
             w.Raw(52, {"2000000000", "1.0", "0"});
         }},
        {"negative number",
         [](CRecordWriter& w) {
             w.Raw(52, {"-1", "1.0", "0"});
         }},
        {"no constituent",
         [](CRecordWriter& w) {
             w.Raw(52, {"65", "0", "0"});
         }},
        {"bad level", [](CRecordWriter& w) { w.Raw(3, {"x"}); }},
        {"bad hourly value",
         [](CRecordWriter& w) {
             w.Raw(39, {"2025", "1", "1", "0", "0", "40000"});
         }},
        {"bad table",
         [](CRecordWriter& w) {
             w.Raw(35, {"2025", "1", "1", "0", "0", "1"});
         }},
        {"tides out of order",
         [](CRecordWriter& w)
         {
             const recordwriter::SEvent events[] = {{1000, 400, true}, {500, 100, false}};
             w.EventTable(kTableBase, events);
         }},
    };
    for (const SCase& c : invalid)
        EXPECT_EQ(ZvLoadFault(Without(0, c.extra)), RecordFault::InvalidData) << c.what;
    EXPECT_EQ(ZvLoadFault(Without(0), nullptr), RecordFault::InvalidData);

    // Records it does not read are skipped, even kinds other engines refuse.
    const CPortHarmonicZvPredictor ignoring(Without(0,
                                                    [](CRecordWriter& w)
                                                    {
                                                        w.Level(8, 9.0).Level(38, -1.0).Curve({3, 2.0, 1.0});
                                                        w.Constituents(2, {{5, 1.0, 0.0}});
                                                    })
                                                .c_str(),
                                            ZvTable());
    EXPECT_EQ(ignoring.GetConstituents().size(), 1u);
}

TEST(PortHarmonicZvPredictor, HeightsFromTheFixedArgumentsOf2025)
{
    const CPortHarmonicZvPredictor p = MakeZv(ZvStation());
    ASSERT_EQ(p.GetConstituentCount(), 114);

    // Independently of the table object: speed in degrees per hour, V0+u, f of M2, S2, N2, K1, O1, M4.
    struct STerm
    {
        double speed, v0u, f, H, g;
    };
    const STerm terms[] = {
        {28.984104, 324.9, 0.980699, 1.5, 100.0},  {30.0, 0.0, 1.029863, 0.5, 140.0},
        {28.439729, 47.0, 1.0, 0.3, 80.0},         {15.041069, 12.0, 1.111936, 0.1, 200.0},
        {13.943036, 312.5, 1.181346, 0.08, 190.0}, {57.968208, 289.8, 0.949944, 0.05, 40.0}};
    // 1 January 2025 00:00 in the station's zone (UTC + 1) is 31 December 2024 23:00 UTC.
    const pvc::CDateTime epoch = ZvUtc(2024, 12, 31, 23);
    auto expected = [&](double hours)
    {
        double h = 2.75;
        for (const STerm& t : terms)
            h += t.f * t.H * std::cos((t.v0u - t.g + t.speed * hours) * 0.017453293);
        return h;
    };
    for (const double hours : {0.0, 7.25, 24.0 * 59 + 3.5, -24.0 * 400, 24.0 * 365 * 20})
    {
        pvc::CDistance height;
        EXPECT_EQ(p.GetHeight(pvc::CDateTime(epoch.GetValue() + hours * kHour), height), Result_Success);
        EXPECT_NEAR(Metres(height), expected(hours), 2e-6) << hours;
    }

    // The curvature is the second derivative in minutes, without the degree factor: negative at a high.
    const pvc::CDateTime t(epoch.GetValue() + 1000 * kHour);
    double curvature = 0;
    const double h0 =
        p.ComputeHeight(t, pvc::CDistance(0.0, pvc::CDistance::Metres), p.GetConstituents(), &curvature);
    const double step = 2.0; // minutes
    auto at = [&](double minutes)
    {
        return p.ComputeHeight(pvc::CDateTime(t.GetValue() + minutes * kMinute),
                               pvc::CDistance(0.0, pvc::CDistance::Metres), p.GetConstituents());
    };
    const double second = (at(step) - 2 * h0 + at(-step)) / (step * step);
    EXPECT_NEAR(curvature * 0.017453293 * 0.017453293, second, 1e-7);
}

TEST(PortHarmonicZvPredictor, HourlyCorrectionsAreInterpolatedInsideTheirTable)
{
    const std::vector<double> hourly = {0.10, 0.30, -0.20, 0.05};
    const recordwriter::SDate base{2025, 3, 2, 6, 0};
    CRecordWriter with = ZvStation();
    with.HourlySeries(base, hourly);
    const CPortHarmonicZvPredictor plain = MakeZv(ZvStation());
    const CPortHarmonicZvPredictor corrected = MakeZv(with);
    ASSERT_EQ(corrected.GetCorrections().size(), 4u);

    const double start = corrected.GetCorrectionStart().GetValue();
    EXPECT_NEAR(start, ZvUtc(2025, 3, 2, 6).GetValue(), 1e-6);
    struct SCase
    {
        double hours;
        double correction;
    };
    const SCase cases[] = {
        {-0.5, 0.0},                   // before the table
        {0.0, 0.10},                   // on an hour: that hour's value
        {1.0, 0.30},                   //
        {1.25, 0.30 * 0.75 - 0.05},    // a quarter of the way to the next value
        {2.5, -0.075},                 //
        {2.999, -0.20 + 0.25 * 0.999}, // just before the last hour
        {3.0, 0.0},                    // the last hour has no following value
        {40.0, 0.0},                   // after the table
    };
    for (const SCase& c : cases)
    {
        const pvc::CDateTime t(start + c.hours * kHour);
        pvc::CDistance a, b;
        plain.GetHeight(t, a);
        corrected.GetHeight(t, b);
        EXPECT_NEAR(Metres(b) - Metres(a), c.correction, 1e-6) << c.hours;
    }
}

TEST(PortHarmonicZvPredictor, StoredTidesComeBackThroughWriterAndReader)
{
    // A year of tides.
    const std::vector<recordwriter::SEvent> written = ZvTides(1460);
    CRecordWriter w = ZvStation();
    w.EventTable(kTableBase, written);
    const CPortHarmonicZvPredictor p = MakeZv(w);
    ASSERT_EQ(p.GetEventTable().size(), written.size());

    const double base = p.GetEventTableStart().GetValue();
    std::vector<SEvent> all;
    p.GetEvents(all, pvc::CDateTime(base - 1), pvc::CDateTimeSpan(400.0));
    ASSERT_EQ(all.size(), written.size());
    for (std::size_t i = 0; i < written.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_NEAR((all[i].time.GetValue() - base) / kMinute, written[i].minutes, 1e-5);
        EXPECT_NEAR(Metres(all[i].height), written[i].heightCm * 0.01, 1e-12);
        EXPECT_EQ(all[i].highWater, written[i].high ? 1 : 0);
        EXPECT_EQ(all[i].approximate, 0);
    }

    // Day by day through the cache gives each tide once, in order; the window never holds more than
    // about ten days.
    std::vector<SEvent> daily;
    for (int day = 0; day < 380; ++day)
    {
        std::vector<SEvent> part;
        p.GetEvents(part, pvc::CDateTime(base - 1 + day), pvc::CDateTimeSpan(1.0));
        daily.insert(daily.end(), part.begin(), part.end());
        EXPECT_LE(p.GetEventCache().GetEnd().GetValue() - p.GetEventCache().GetStart().GetValue(),
                  CEventCache::kWindowDays + 1e-9);
    }
    EXPECT_EQ(daily, all);

    // A request a long way off empties the window and refills it.
    std::vector<SEvent> later;
    p.GetEvents(later, pvc::CDateTime(base + 300), pvc::CDateTimeSpan(0.5));
    EXPECT_EQ(later.size(),
              std::size_t(std::count_if(written.begin(), written.end(),
                                        [](const auto& e)
                                        { return e.minutes >= 300 * 1440 && e.minutes < 300.5 * 1440; })));
    EXPECT_FALSE(later.empty());
    EXPECT_EQ(p.GetEventCache().GetStart().GetValue(), base + 300);

    // Before the first stored tide and after the last there are none; a zero or negative span asks for none.
    for (const auto& [from, days] : {std::pair{base - 30, 29.9}, std::pair{base + 378, 10.0},
                                     std::pair{base + 10, 0.0}, std::pair{base + 10, -2.0}})
    {
        std::vector<SEvent> none;
        p.GetEvents(none, pvc::CDateTime(from), pvc::CDateTimeSpan(days));
        EXPECT_TRUE(none.empty()) << from - base << " " << days;
    }
}

// The stored tides as the predictor reads them.
std::vector<SEvent> AllTides(const CPortHarmonicZvPredictor& p)
{
    std::vector<SEvent> events;
    p.ReadEvents(events, pvc::CDateTime(p.GetEventTableStart().GetValue() - 100), pvc::CDateTimeSpan(1000.0));
    EXPECT_EQ(events.size(), p.GetEventTable().size());
    return events;
}

TEST(PortHarmonicZvPredictor, EventsAreFoundByTheirWholeMinute)
{
    const CPortHarmonicZvPredictor p = MakeZv(ZvStation());
    const double base = p.GetEventTableStart().GetValue();
    const std::vector<SEvent> tides = AllTides(p);
    const double third = tides[3].time.GetValue();
    constexpr double kSecond = 1.0 / 86400;

    // FindEventIndex rounds to the minute: 20 s after a tide still finds it, 40 s after finds the next.
    EXPECT_EQ(p.FindEventIndex(pvc::CDateTime(third)), 3);
    EXPECT_EQ(p.FindEventIndex(pvc::CDateTime(third + 20 * kSecond)), 3);
    EXPECT_EQ(p.FindEventIndex(pvc::CDateTime(third + 40 * kSecond)), 4);
    EXPECT_EQ(p.FindEventIndex(pvc::CDateTime(third - 60 * kMinute)), 3);
    EXPECT_EQ(p.FindEventIndex(pvc::CDateTime(base - 100)), 0);
    EXPECT_EQ(p.FindEventIndex(pvc::CDateTime(base + 1e9)), 120);

    // ReadEvents works by minutes; GetEvents keeps only the tides at or after the time asked for.
    std::vector<SEvent> read, got;
    p.ReadEvents(read, pvc::CDateTime(third + 20 * kSecond), pvc::CDateTimeSpan(0.5));
    p.GetEvents(got, pvc::CDateTime(third + 20 * kSecond), pvc::CDateTimeSpan(0.5));
    ASSERT_GE(read.size(), 2u);
    EXPECT_EQ(read.front(), tides[3]);
    EXPECT_EQ(got, std::vector<SEvent>(read.begin() + 1, read.end()));

    // Two requests that share tides both give them, and the window holds each once.
    std::vector<SEvent> first, second;
    p.GetEvents(first, pvc::CDateTime(base + 1), pvc::CDateTimeSpan(1.0));
    p.GetEvents(second, pvc::CDateTime(base + 1.5), pvc::CDateTimeSpan(1.0));
    std::vector<SEvent> shared;
    for (const SEvent& e : tides)
    {
        if (e.time.GetValue() >= base + 1.5 && e.time.GetValue() < base + 2)
            shared.push_back(e);
    }
    ASSERT_FALSE(shared.empty());
    EXPECT_EQ(std::vector<SEvent>(first.end() - std::ptrdiff_t(shared.size()), first.end()), shared);
    EXPECT_EQ(std::vector<SEvent>(second.begin(), second.begin() + std::ptrdiff_t(shared.size())), shared);
    const std::vector<SEvent>& cached = p.GetEventCache().GetEvents();
    EXPECT_TRUE(std::adjacent_find(cached.begin(), cached.end(),
                                   [](const SEvent& a, const SEvent& b)
                                   { return !(a.time < b.time); }) == cached.end());
}

TEST(PortHarmonicZvPredictor, RangeBetweenTheStoredTidesAroundATime)
{
    const CPortHarmonicZvPredictor p = MakeZv(ZvStation());
    const std::vector<SEvent> tides = AllTides(p);
    auto time = [&](int i) { return tides[std::size_t(i)].time.GetValue(); };
    auto range = [&](int i)
    { return std::abs(Metres(tides[std::size_t(i - 1)].height) - Metres(tides[std::size_t(i)].height)); };

    EXPECT_EQ(Metres(p.GetRangeAt(pvc::CDateTime(time(10) + kHour))), range(11));
    EXPECT_EQ(Metres(p.GetRangeAt(pvc::CDateTime(time(11)))), range(11));
    EXPECT_EQ(Metres(p.GetRangeAt(pvc::CDateTime(time(11) + kMinute))), range(12));
    // Before the first and after the last tide there is no pair around the time.
    EXPECT_EQ(Metres(p.GetRangeAt(pvc::CDateTime(time(0) - kHour))), 0.0);
    EXPECT_EQ(Metres(p.GetRangeAt(pvc::CDateTime(time(119) + kHour))), 0.0);
}

TEST(PortHarmonicZvPredictor, SpringsFollowTheMoonByTheDaysToSprings)
{
    // Ranges of 4 m throughout, so that every interpolated range is 4 m.
    std::vector<recordwriter::SEvent> tides;
    for (int i = 0; i < 500; ++i)
        tides.push_back({372 * i, i % 2 == 0 ? 500 : 100, i % 2 == 0});
    CRecordWriter w = ZvStation();
    w.EventTable(kTableBase, tides).DaysToSprings(3);
    const CPortHarmonicZvPredictor p = MakeZv(w);
    EXPECT_EQ(p.GetDaysToSprings(), 3);

    const pvc::CDateTime when = ZvUtc(2025, 4, 10, 12);
    pvc::CDateTime spring, neap;
    pvc::CDistance springRange, neapRange;
    ASSERT_TRUE(p.GetNearestSpringAndNeapWithRanges(when, spring, springRange, neap, neapRange));
    EXPECT_NEAR(Metres(springRange), 4.0, 1e-12);
    EXPECT_NEAR(Metres(neapRange), 4.0, 1e-12);
    // The spring and the neap enclose the time, a quarter of a lunation apart.
    EXPECT_LT(std::min(spring, neap), when);
    EXPECT_GE(std::max(spring, neap), when);
    EXPECT_NEAR(std::abs(spring.GetValue() - neap.GetValue()), 7.38, 0.6);
    // The spring is a new or full moon plus three days.
    const astro::CMoonPhaseSet phases =
        astro::CalculateEvents(pvc::CDateTime(spring.GetValue() - 3.5), pvc::CDateTimeSpan(1.0));
    ASSERT_EQ(phases.size(), 1u);
    EXPECT_TRUE(phases.begin()->type == astro::CMoonPhase::NewMoon ||
                phases.begin()->type == astro::CMoonPhase::FullMoon);
    EXPECT_NEAR(spring.GetValue() - phases.begin()->time.GetValue(), 3.0, 1e-9);

    pvc::CDateTime spring2, neap2;
    ASSERT_TRUE(p.GetNearestSpringAndNeap(when, spring2, neap2));
    EXPECT_EQ(spring2, spring);
    EXPECT_EQ(neap2, neap);
}

TEST(PortHarmonicZvPredictor, Levels)
{
    CRecordWriter w = ZvStation();
    w.Level(3, 5.1).Level(6, 0.4).Level(37, 5.9).Level(38, -0.3);
    const CPortHarmonicZvPredictor p = MakeZv(w);

    using Getter = tagResultCode (CPortHarmonicZvPredictor::*)(pvc::CDistance&) const;
    struct SCase
    {
        const char* name;
        Getter getter;
        tagResultCode code;
        double metres;
    };
    const SCase cases[] = {
        {"highest high", &CPortHarmonicZvPredictor::GetHighestHW, Result_Success, 5.1},
        {"lowest high", &CPortHarmonicZvPredictor::GetLowestHW, Result_NotAvailable, -1000},
        {"highest low", &CPortHarmonicZvPredictor::GetHighestLW, Result_NotAvailable, -1000},
        {"lowest low", &CPortHarmonicZvPredictor::GetLowestLW, Result_Success, 0.4},
        {"highest astronomical", &CPortHarmonicZvPredictor::GetHighestAstronomicalTide, Result_Success, 5.9},
        // Never given, though the record holds one.
        {"lowest astronomical", &CPortHarmonicZvPredictor::GetLowestAstronomicalTide, Result_NotAvailable,
         -1000},
        {"mean sea level", &CPortHarmonicZvPredictor::GetMeanSeaLevel, Result_Success, 2.75},
    };
    for (const SCase& c : cases)
    {
        pvc::CDistance level;
        EXPECT_EQ((p.*c.getter)(level), c.code) << c.name;
        EXPECT_NEAR(Metres(level), c.metres, 1e-9) << c.name;
    }
    EXPECT_EQ(p.GetTideType(), 1);
    EXPECT_EQ(p.GetDaysToSprings(), 2);
    EXPECT_DOUBLE_EQ(p.GetTimeZone().GetBias(0).GetValue(), -1.0 / 24);
}

TEST(HarmonicsZv, SpeedsAgreeWithTheGeneralTable)
{
    // Constituents that both tables hold under one name (the general table's names are partly in lower
    // case): the fixed Zv speeds and the speeds derived from the Doodson codes agree to the last digit given.
    // M7 is the one name that stands for two constituents: the Zv table's is three M2 and the M1 that
    // carries the lunar perigee, one perigee speed above seven lunar half-days.
    const CHarmonicsZv zv;
    const CHarmonics general;
    int compared = 0;
    for (const auto& [number, name] : zv.GetNames())
    {
        int found = -1;
        for (int r = 0; found < 0 && r < general.GetRowCount(); ++r)
        {
            if (general.GetName(r).compare(name, Qt::CaseInsensitive) == 0)
                found = r;
        }
        if (found < 0)
            continue;
        const double perigee = name == u"M7"_s ? 0.004642 : 0.0;
        EXPECT_NEAR(zv.GetConstant(number).speed * 60, general.GetSpeed(found) * 60 + perigee, 1.5e-6)
            << name.toStdString();
        ++compared;
    }
    EXPECT_EQ(compared, 76);
}
} // namespace
