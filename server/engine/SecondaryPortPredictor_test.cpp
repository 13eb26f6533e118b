#include "engine/SecondaryPortPredictor.h"

#include "engine/Harmonics.h"
#include "engine/PortHarmonicPredictor.h"
#include "engine/RecordError.h"
#include "engine/SeasonalLevel.h"
#include "engine/TestUnits.h"
#include "recordwriter/RecordWriter.h"

#include "astro/MoonPhase.h"
#include "registry/Registry.h"
#include "testing/TemporaryRegistry.h"
#include "testing/TestData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>

using namespace tide;
using namespace Qt::StringLiterals;
using recordwriter::CRecordWriter;

namespace
{
using tide::testunits::kHour;
using tide::testunits::kMinute;
// One millisecond in days (24 x 60 x 60 x 1000 = 86400000), the tolerance for event times that
// went through floating-point shifts.
constexpr double kMillisecond = 1.0 / 86400000.0;

// The harmonic reference reads the program's debug switch once: let it see an empty registry.
class SecondaryEmptyRegistry : public ::testing::Environment
{
public:
    // Runs once before the first test, so the empty registry is in place when a test first causes
    // the Boston predictor to be built.
    void SetUp() override
    {
        m_registry.emplace();
        // A fatal failure here stops GoogleTest from running the tests, so none of them sees the
        // machine's real registry settings.
        ASSERT_TRUE(m_registry->IsValid());
    }
    void TearDown() override { m_registry.reset(); }

private:
    // Optional because the environment object itself is created during static initialization; the
    // registry is replaced in SetUp and put back in TearDown, not at program load and exit.
    std::optional<zvtest::TemporaryRegistry> m_registry;
};
// The initializer registers the environment before main runs, and GoogleTest takes ownership of
// the object, so it must not be deleted here. The variable exists for that side effect.
const auto* const g_secondaryRegistry = ::testing::AddGlobalTestEnvironment(new SecondaryEmptyRegistry);

pvc::CDistance M(double metres)
{
    return pvc::CDistance(metres, pvc::CDistance::Metres);
}

pvc::CDateTimeSpan Days(double days)
{
    return pvc::CDateTimeSpan::FromDays(days);
}

pvc::CDateTime SecondaryUtc(int y, int mo, int d, int h = 0, int mi = 0)
{
    return pvc::CDateTime::FromLocalDateTime(y, mo, d, h, mi, 0, 0, pvc::CTimeZone::GetDefault(),
                                             pvc::CDateTime::AutomaticDst);
}

// The bias is the number of minutes to add to local time to reach UTC, so places west of Greenwich
// are positive. 300 minutes become 300 / 1440 of a day, five hours behind UTC.
pvc::CTimeZone Zone(int biasMinutes)
{
    return pvc::CTimeZone::FromBias(Days(biasMinutes / 1440.0));
}

QByteArray ReadSecondaryTestData(const QString& name)
{
    return zvtest::ReadSourceFile(u"server/testdata/"_s + name);
}

// Boston (semidiurnal, zone bias 300 minutes): MHWS 4.205, MHWN 4.071, MLWN 1.178, MLWS 1.074 m.
std::shared_ptr<const CPortHarmonicPredictor> Boston()
{
    // Built at the first call and then shared by the tests. Making this a namespace-scope object
    // would construct it before the registry environment is set up.
    static const auto boston = std::make_shared<const CPortHarmonicPredictor>(
        recordwriter::FromJson(ReadSecondaryTestData(u"stations/boston.json"_s)).PlainText().c_str(),
        std::make_shared<const CHarmonics>());
    return boston;
}
// Same order as indices 0 to 3 of GetLevel: high water springs, high water neaps, low water neaps,
// low water springs.
constexpr double kBostonLevels[4] = {4.205, 4.071, 1.178, 1.074};

// A harmonic predictor answering as a reference port, as the server's harmonic port object does.
class CHarmonicReference final : public IReferenceSource
{
public:
    CHarmonicReference(std::shared_ptr<const CPortHarmonicPredictor> port, bool seasonal)
        : m_port(std::move(port)), m_seasonal(seasonal)
    {
    }
    void GetEvents(std::vector<SEvent>& events, const pvc::CDateTime& start,
                   const pvc::CDateTimeSpan& duration) override
    {
        // Counts event requests, not height requests; the cache tests compare this number before
        // and after a call to tell whether the cache answered alone.
        ++requests;
        m_port->GetEvents(events, start, duration);
        for (SEvent& e : events)
            e.height += Seasonal(e.time);
    }
    bool GetHeight(pvc::CDistance& height, const pvc::CDateTime& time) override
    {
        m_port->GetHeight(time, height);
        height += Seasonal(time);
        return true;
    }
    bool GetLevel(pvc::CDistance& level, int index) const override
    {
        // Indices 0 to 3 are the four mean high and low water levels and 4 to 15 the seasonal
        // levels, so index 4 is January and 15 December. The mean sea level has to be fetched with
        // the rest but has no index here.
        std::array<pvc::CDistance, 12> seasonal;
        std::array<pvc::CDistance, 5> levels;
        if (!m_port->GetReferenceInformation(seasonal, levels[0], levels[1], levels[2], levels[3], levels[4]))
            return false;
        level = index < 4 ? levels[index] : seasonal[index - 4];
        return true;
    }
    const pvc::CTimeZone& GetTimeZone() const override { return m_port->GetTimeZone(); }
    int GetTideType() override { return m_port->GetTideType(); }

    int requests = 0;

private:
    pvc::CDistance Seasonal(const pvc::CDateTime& time) const
    {
        // Without the seasonal flag this is a zero distance, so callers can add it
        // unconditionally.
        return m_seasonal ? InterpolateSeasonalLevel(m_port->GetSeasonalLevels(), time, m_port->GetTimeZone())
                          : pvc::CDistance();
    }

    std::shared_ptr<const CPortHarmonicPredictor> m_port;
    bool m_seasonal;
};

// What the predictor asked of its factory and source.
struct SAttach
{
    // Window and flag stay empty until the factory is called, so comparing them with a value also
    // proves that the call took place.
    std::optional<pvc::CDateTimeSpan> window;
    std::optional<bool> seasonal;
    // Not owned: it points into the source held by the predictor and dangles once that predictor
    // is destroyed.
    CHarmonicReference* source = nullptr;
};

ReferenceSourceFactory BostonReference(SAttach* seen = nullptr)
{
    // The pointer is captured by value, so the SAttach must still exist when the predictor's
    // constructor calls the factory.
    return [seen](const pvc::CDateTimeSpan& window, bool seasonal)
    {
        auto source = std::make_unique<CHarmonicReference>(Boston(), seasonal);
        // Taken before the source is handed over; moving the unique_ptr to the predictor leaves
        // the object at the same address.
        if (seen)
            *seen = {window, seasonal, source.get()};
        return source;
    };
}

// A reference with events at fixed times and a cosine curve between them.
struct SScript
{
    // Must be in time order, because the height lookup walks neighbouring pairs.
    std::vector<SEvent> events;
    bool hasLevels = true;
    // The four mean levels at indices 0 to 3, then twelve seasonal levels that stay zero. The
    // high-water pair differs by 0.4 m and so does the low-water pair, which gives round slopes in
    // the tests below.
    std::array<double, 16> levels{4.2, 3.8, 1.2, 0.8};
    pvc::CTimeZone zone = pvc::CTimeZone::GetDefault();
    std::vector<std::pair<double, double>> requests; // start, duration (days)
    double bulge = 0.0; // metres added at the middle of each interval, so equal events still have a curve

    // Alternate high (4 m) and low (1 m) waters every half of 12 h 25 min from the time, high first.
    void Alternate(const pvc::CDateTime& first, int count, double high = 4.0, double low = 1.0)
    {
        // Even indices are high waters and odd ones low waters. The step is 745 / 2 = 372.5
        // minutes, so a first event at 02:00 is followed by ones at 08:12:30 and 14:25. Each time
        // is computed from the first one, so rounding does not build up along the list.
        for (int i = 0; i < count; ++i)
            events.push_back({first + Days(i * 745.0 / 2 * kMinute), M(i % 2 ? low : high),
                              static_cast<std::uint8_t>(i % 2 ? 0 : 1), 0});
    }
};

class CScriptedReference final : public IReferenceSource
{
public:
    // Holds the script by reference: a test can change it between two constructions and can read
    // the logged requests afterwards.
    explicit CScriptedReference(SScript& script) : m_script(script) {}
    void GetEvents(std::vector<SEvent>& events, const pvc::CDateTime& start,
                   const pvc::CDateTimeSpan& duration) override
    {
        // Logged before any event is looked at, so requests that find nothing are counted too.
        m_script.requests.emplace_back(start.GetValue(), duration.GetValue());
        events.clear();
        for (const SEvent& e : m_script.events)
        {
            // Half-open range: an event exactly at start + duration is left out.
            if (e.time >= start && e.time < start + duration)
                events.push_back(e);
        }
    }
    bool GetHeight(pvc::CDistance& height, const pvc::CDateTime& time) override
    {
        const auto& ev = m_script.events;
        for (std::size_t i = 1; i < ev.size(); ++i)
        {
            // Closed at both ends, so a time exactly on an event is answered by the first interval
            // that touches it, with that event's height.
            if (ev[i - 1].time <= time && time <= ev[i].time)
            {
                // The fraction of the interval that has passed, 0 at the earlier event and 1 at
                // the later one.
                const double p =
                    (time - ev[i - 1].time).GetValue() / (ev[i].time - ev[i - 1].time).GetValue();
                const double a = Metres(ev[i - 1].height);
                const double b = Metres(ev[i].height);
                // Half a cosine wave from a to b, plus a sine bulge that is zero at both ends so
                // the event heights stay exact. From 4 m to 1 m without a bulge, p = 0.25 gives 4
                // - 3 x (1 - 0.7071) / 2 = 3.56 m and p = 0.5 gives 2.5 m.
                height = M(a + (b - a) * (1 - std::cos(p * 3.141592653589793)) / 2 +
                           m_script.bulge * std::sin(p * 3.141592653589793));
                return true;
            }
        }
        // Before the first or after the last event, or with fewer than two events, there is no
        // interval to answer from.
        height = M(-1000);
        return false;
    }
    bool GetLevel(pvc::CDistance& level, int index) const override
    {
        if (!m_script.hasLevels)
            return false;
        level = M(m_script.levels[index]);
        return true;
    }
    const pvc::CTimeZone& GetTimeZone() const override { return m_script.zone; }
    int GetTideType() override { return 2; }

private:
    SScript& m_script;
};

ReferenceSourceFactory Scripted(SScript& script)
{
    // The window length and the seasonal flag are ignored, so the scripted heights are the same
    // whatever the predictor asks for.
    return [&script](const pvc::CDateTimeSpan&, bool)
    { return std::make_unique<CScriptedReference>(script); };
}

// A secondary port of the main kind: high-water differences +10 and +40 minutes at 00:00 and 06:00, low
// water -20 and -50 at 03:00 and 09:00; height differences +0.5 (MHWS), +0.3 (MHWN), +0.1 (MLWN), -0.1
// (MLWS); seasonal levels 1 to 12 cm.
constexpr double kSeasonal[12] = {0.01, 0.02, 0.03, 0.04, 0.05, 0.06, 0.07, 0.08, 0.09, 0.10, 0.11, 0.12};
// The default bias of 240 puts the port one hour east of Boston's 300, so tests against Boston
// exercise the zone shift as well as the differences.
CRecordWriter Secondary(int type = 4, int biasMinutes = 240)
{
    CRecordWriter w(type);
    w.TimeZone(biasMinutes);
    const std::optional<int> differences[4] = {10, 40, -20, -50};
    // Reference times are written in minutes of the day: 360, 180 and 540 are 06:00, 03:00 and
    // 09:00. The first two belong to high water and the last two to low water.
    const int hours[4] = {0, 360, 180, 540};
    w.TimeDifferences(differences).ReferenceTimes(hours);
    // The field numbers do not follow the tide order: 3 and 5 are the high-water spring and neap
    // differences, 4 and 6 the low-water neap and spring ones.
    w.Level(3, 0.5).Level(5, 0.3).Level(4, 0.1).Level(6, -0.1);
    // Fields 7, 37 and 38 are read back as mean sea level and as highest and lowest astronomical
    // tide.
    w.Level(7, 2.7).Level(37, 5.2).Level(38, 0.2).MonthlyLevels(kSeasonal).DaysToSprings(3);
    return w;
}

// The same differences with the reference's zone, so that no zone shift applies.
CRecordWriter SecondaryInUtc(int type = 4)
{
    return Secondary(type, 0);
}

std::unique_ptr<CPortNonHarmonicPredictor> Main(const CRecordWriter& w,
                                                const ReferenceSourceFactory& reference, short nDAV = 3)
{
    // The text is a temporary that lives until the constructor returns. The default data version
    // of 3 selects the newer reading of time differences, which needs reference hours when four
    // values are given.
    return std::make_unique<CPortNonHarmonicPredictor>(w.PlainText().c_str(), reference, nDAV);
}

// Constructs a predictor and gives the fault it threw, or nullopt when it loaded. Exceptions of
// other types are not caught and so fail the test.
template <class P>
std::optional<RecordFault> Fault(const CRecordWriter& w, const ReferenceSourceFactory& reference,
                                 short nDAV = 3)
{
    try
    {
        P predictor(w.PlainText().c_str(), reference, nDAV);
    }
    catch (const CRecordException& e)
    {
        return e.GetFault();
    }
    return std::nullopt;
}

// Minutes of time difference at an hour of the day: linear from d1 at t1 to d2 at t2 and back to d1 at
// t1 + 12, repeating every 12 hours.
double CycleMinutes(double hour, double t1, double t2, double d1, double d2)
{
    // Hours since t1 within the 12-hour cycle; the added 24 keeps the argument of fmod positive
    // when the hour lies before t1. With t1 = 3 and hour 0 this is fmod(21, 12) = 9.
    const double u = std::fmod(hour - t1 + 24.0, 12.0);
    const double rise = t2 - t1;
    // Up to t2 the value runs from d1 to d2, after it back to d1 over the rest of the 12 hours.
    // For 10 minutes at 00:00 and 40 at 06:00, hour 9 gives 40 - 30 x 3 / 6 = 25 minutes.
    return u <= rise ? d1 + (d2 - d1) * u / rise : d2 + (d1 - d2) * (u - rise) / (12.0 - rise);
}

double HourOfDay(const pvc::CDateTime& time, int biasMinutes)
{
    // Subtracting the bias turns UTC into the local clock: with a bias of 300 minutes, 05:00 UTC
    // is hour 0. This relies on the day count turning over at midnight.
    const double local = time.GetValue() - biasMinutes / 1440.0;
    return (local - std::floor(local)) * 24.0;
}
} // namespace

// ---------------------------------------------------------------------------------------------------------
// Reading

TEST(SecondaryPortPredictor, RecordFaults)
{
    // The script has levels but no events, which is enough here: construction of the main kind
    // needs the levels to scale heights and does not fail for lack of events.
    SScript script;
    const auto reference = Scripted(script);
    auto fourDifferences = []
    {
        CRecordWriter w(4);
        const std::optional<int> d[4] = {10, 20, 30, 40};
        w.TimeZone(0).TimeDifferences(d);
        return w;
    };
    // The hours are given in minutes, so 360 is 06:00 and 780 is 13:00, just past the limit. The
    // accepted case further down uses 0 and 720 for high water, which fills the whole cycle and
    // leaves no way back, and 660 and 720 for low water, a rise of a single hour.
    auto withHours = [&](int a, int b, int c, int d)
    {
        const int hours[4] = {a, b, c, d};
        return fourDifferences().ReferenceTimes(hours);
    };
    // The expected fault matters as much as the failure itself, since it separates a wrong record
    // type from absent and from unusable data. The value 2000000000 still fits a 32-bit integer of
    // minutes, but its count of seconds does not.
    const struct
    {
        const char* name;
        CRecordWriter record;
        RecordFault fault;
    } cases[] = {
        {"harmonic type", CRecordWriter(1).TimeZone(0), RecordFault::WrongType},
        {"constant-difference type", CRecordWriter(18).TimeZone(0), RecordFault::WrongType},
        {"no zone", CRecordWriter(4).Level(3, 0.5), RecordFault::MissingData},
        {"four differences without hours", fourDifferences(), RecordFault::MissingData},
        {"bad level", CRecordWriter(4).TimeZone(0).Raw(3, {"x"}), RecordFault::InvalidData},
        {"eleven seasonal levels", CRecordWriter(4).TimeZone(0).Raw(10, std::vector<std::string>(11, "1")),
         RecordFault::InvalidData},
        {"five differences", CRecordWriter(4).TimeZone(0).Raw(11, {"1", "2", "3", "4", "5"}),
         RecordFault::InvalidData},
        // The table covers one day by the hour: the hours must rise within 12 hours.
        {"equal hours", withHours(0, 0, 0, 360), RecordFault::InvalidData},
        {"falling hours", withHours(360, 0, 0, 360), RecordFault::InvalidData},
        {"hour beyond 12", withHours(0, 360, 0, 780), RecordFault::InvalidData},
        {"negative hour", withHours(-60, 360, 0, 360), RecordFault::InvalidData},
        {"huge hour", withHours(0, 360, 0, 2000000000), RecordFault::InvalidData},
        {"zone days from the reference's", SecondaryInUtc().TimeZone(2000000000), RecordFault::InvalidData},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Fault<CPortNonHarmonicPredictor>(c.record, reference), c.fault);
    }
    // Hours up to 12 are fine.
    EXPECT_EQ(Fault<CPortNonHarmonicPredictor>(withHours(0, 720, 660, 720), reference), std::nullopt);

    // A reference without levels cannot scale the heights; so is no reference at all.
    script.hasLevels = false;
    // This record loads when the script has levels, so the fault comes from the reference alone.
    EXPECT_EQ(Fault<CPortNonHarmonicPredictor>(SecondaryInUtc(), reference), RecordFault::InvalidData);
    // A null factory stands for a reference that answers nothing, which includes its levels, hence
    // the same fault as above.
    EXPECT_EQ(Fault<CPortNonHarmonicPredictor>(SecondaryInUtc(), nullptr), RecordFault::InvalidData);
}

// Type 18 is stricter about time differences than the main kind: the list must hold exactly two
// values, and an absent list is invalid data, whereas absent height differences count as missing
// data.
TEST(SecondaryPortPredictor, ConstantDifferenceRecordFaults)
{
    SScript script;
    const auto reference = Scripted(script);
    auto record = [](std::vector<std::string> differences)
    {
        CRecordWriter w(18);
        w.TimeZone(0).LevelPair(0.2, -0.1);
        // An empty argument leaves the field out of the record altogether, which is a different
        // case from writing a list of the wrong length.
        if (!differences.empty())
            w.Raw(11, differences);
        return w;
    };
    const struct
    {
        const char* name;
        CRecordWriter record;
        std::optional<RecordFault> fault;
    } cases[] = {
        {"two differences", record({"30", "-15"}), std::nullopt},
        {"one difference", record({"30"}), RecordFault::InvalidData},
        {"three differences", record({"30", "-15", "5"}), RecordFault::InvalidData},
        {"no differences", record({}), RecordFault::InvalidData},
        {"no height differences", CRecordWriter(18).TimeZone(0).Raw(11, {"30", "-15"}),
         RecordFault::MissingData},
        {"no zone", CRecordWriter(18).LevelPair(0.2, -0.1).Raw(11, {"30", "-15"}), RecordFault::MissingData},
        {"main type", SecondaryInUtc(), RecordFault::WrongType},
        {"zone days from the reference's", record({"30", "-15"}).TimeZone(-2000000000),
         RecordFault::InvalidData},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Fault<CPortConstantDifferencePredictor>(c.record, reference), c.fault);
    }
    // Without levels or any reference it still loads: it needs only events and heights.
    script.hasLevels = false;
    EXPECT_EQ(Fault<CPortConstantDifferencePredictor>(record({"30", "-15"}), reference), std::nullopt);
    EXPECT_EQ(Fault<CPortConstantDifferencePredictor>(record({"30", "-15"}), nullptr), std::nullopt);
}

TEST(SecondaryPortPredictor, AsksForATenDayWindowWithSeasonalHeightsOnlyForTheMainKind)
{
    SAttach main;
    // The predictor is destroyed at the end of this statement, so from here on main.source
    // dangles; the window and the flag are copies and can still be read.
    Main(SecondaryInUtc(), BostonReference(&main));
    EXPECT_EQ(main.window, Days(10));
    EXPECT_EQ(main.seasonal, true);

    SAttach constant;
    CPortConstantDifferencePredictor(
        CRecordWriter(18).TimeZone(0).LevelPair(0.2, -0.1).Raw(11, {"1", "2"}).PlainText().c_str(),
        BostonReference(&constant), 3);
    EXPECT_EQ(constant.window, Days(10));
    EXPECT_EQ(constant.seasonal, false);
}

TEST(SecondaryPortPredictor, TwoValueTimeDifferences)
{
    SScript script;
    const auto reference = Scripted(script);
    const std::optional<int> two[2] = {30, -15};
    const std::optional<int> four[4] = {30, -15, 5, 6};

    // Newer data: two values mean one difference for each kind all day, and no reference hours.
    const auto p = Main(CRecordWriter(4).TimeZone(0).TimeDifferences(two), reference, 3);
    // The table has 25 entries per row: hour 24 closes the day so that times after 23:00 have an
    // upper neighbour to interpolate towards.
    for (int h = 0; h <= 24; ++h)
    {
        EXPECT_EQ(p->GetTimeDifferenceTable()[0][h], 1800) << h;
        EXPECT_EQ(p->GetTimeDifferenceTable()[1][h], -900) << h;
    }
    // A single value that holds all day stands for both reference hours, so the state is the same
    // as if two had been given.
    EXPECT_EQ(p->GetHighWaterTimeState(), State_Both);
    EXPECT_EQ(p->GetLowWaterTimeState(), State_Both);

    // Older data: four values without hours are read as the two-value form; newer data need the hours.
    const auto old = Main(CRecordWriter(4).TimeZone(0).TimeDifferences(four), reference, 2);
    // The first two of the four values are taken as high and low water: 30 minutes is 1800 s and
    // -15 is -900 s. The remaining 5 and 6 play no part.
    EXPECT_EQ(old->GetTimeDifferenceTable()[0][7], 1800);
    EXPECT_EQ(old->GetTimeDifferenceTable()[1][7], -900);
    EXPECT_EQ(
        Fault<CPortNonHarmonicPredictor>(CRecordWriter(4).TimeZone(0).TimeDifferences(four), reference, 3),
        RecordFault::MissingData);

    // Older data keep a broken list when its first value is good.
    const auto broken = CRecordWriter(4).TimeZone(0).Raw(11, {"25", "x"});
    // The readable 25 is kept as 25 x 60 = 1500 s and the unreadable second value is tolerated.
    // The last check below shows that a list with an empty first value is refused even in older
    // data.
    EXPECT_EQ(Main(broken, reference, 2)->GetTimeDifferenceTable()[0][3], 1500);
    EXPECT_EQ(Fault<CPortNonHarmonicPredictor>(broken, reference, 3), RecordFault::InvalidData);
    EXPECT_EQ(Fault<CPortNonHarmonicPredictor>(CRecordWriter(4).TimeZone(0).Raw(11, {"", "x"}), reference, 2),
              RecordFault::InvalidData);
}

// The table is in seconds by the hour of the port's own day, and times between two hours are
// interpolated between neighbouring entries.
TEST(SecondaryPortPredictor, TimeDifferencesRunLinearlyAroundTwelveHours)
{
    SScript script;
    // +10 at 00:00, +40 at 06:00, back to +10 at 12:00; the reference in the same zone.
    const auto p = Main(SecondaryInUtc(), Scripted(script));
    // Row 0 is high water. Hour 3 is halfway up, (10 + 40) / 2 = 25 minutes or 1500 s, hour 9 is
    // halfway back down, and from hour 12 the pattern repeats.
    const auto& high = p->GetTimeDifferenceTable()[0];
    EXPECT_EQ(high[0], 600);
    EXPECT_EQ(high[3], 1500);
    EXPECT_EQ(high[6], 2400);
    EXPECT_EQ(high[9], 1500);
    EXPECT_EQ(high[12], 600);
    EXPECT_EQ(high[15], 1500);
    EXPECT_EQ(high[24], 600);
    // Row 1 is low water, whose cycle starts at 03:00, so hour 0 already falls on the returning
    // leg: (-50 - 20) / 2 = -35 minutes.
    const auto& low = p->GetTimeDifferenceTable()[1];
    EXPECT_EQ(low[3], -1200);
    EXPECT_EQ(low[9], -3000);
    EXPECT_EQ(low[0], -2100); // 3 hours back from 03:00 on the way from 09:00 (-50) to 15:00 (-20)
    EXPECT_EQ(low[24], low[0]);

    const pvc::CDateTime day = SecondaryUtc(2025, 3, 10);
    for (int hour : {3, 9, 15})
        EXPECT_NEAR(p->GetTimeDifference(day + Days(hour * kHour), true).GetValue() / kMinute, 25.0, 1e-5)
            << hour;
    // Halfway between the table's 25 minutes at 03:00 and 30 minutes at 04:00.
    EXPECT_NEAR(p->GetTimeDifference(day + Days(3.5 * kHour), true).GetValue() / kMinute, 27.5, 1e-5);
    // The last moment of the day interpolates towards the table's last entry.
    EXPECT_NEAR(p->GetTimeDifference(day + Days(1.0 - 0.1 * kMillisecond), true).GetValue() / kMinute, 10.0,
                1e-6);

    // A port one hour east of its reference: every entry an hour earlier.
    const auto east = Main(Secondary(4, -60), Scripted(script));
    // The differences relate two local clocks, so the stored table also carries the bias
    // difference: (-60 - 0) minutes is -3600 s. Rows can be compared at the same index because
    // both ports read the hour in their own zone.
    for (int row = 0; row < 2; ++row)
    {
        for (int h = 0; h <= 24; ++h)
            EXPECT_EQ(east->GetTimeDifferenceTable()[row][h], p->GetTimeDifferenceTable()[row][h] - 3600);
    }
}

// The distance is taken around a 12-hour cycle and rounded to whole minutes. So 23:45 is 15
// minutes before 00:00, 17:31 is 29 minutes before 18:00 and near hour 6, and 30.4 minutes still
// counts as 30 while 30.6 becomes 31.
TEST(SecondaryPortPredictor, IsNearReferenceTime)
{
    const struct
    {
        double minutes; // time of day
        int hour;
        bool near;
    } cases[] = {
        {0, 0, true},
        {30, 0, true},
        {31, 0, false},
        {12 * 60 + 30, 0, true},
        {11 * 60 + 31, 0, true},
        {11 * 60 + 29, 0, false},
        {23 * 60 + 45, 0, true},
        {6 * 60, 0, false},
        {18 * 60 + 20, 6, true},
        {5 * 60 + 29, 6, false},
        {17 * 60 + 31, 6, true},
        {30.4, 0, true},
        {30.6, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsNearReferenceTime(c.minutes / 1440.0, c.hour), c.near) << c.minutes << " " << c.hour;
}

// ---------------------------------------------------------------------------------------------------------
// Events and heights against a harmonic reference

TEST(SecondaryPortPredictor, EventsOfEachTypeFromTheBostonReference)
{
    // The port lies an hour east of Boston's zone; differences and ratios applied by hand.
    const auto boston = Boston();
    const pvc::CDateTime start = SecondaryUtc(2025, 9, 14, 5);
    const pvc::CDateTimeSpan span = Days(3.0);
    std::vector<SEvent> reference;
    // Starts a day early and ends a day late because the range applies to the moved times. High
    // waters here move by 10 - 60 = -50 to 40 - 60 = -20 minutes and low waters by -80 to -110, so
    // events just after the range can move into it.
    boston->GetEvents(reference, start + Days(-1.0), Days(5.0));

    // The four record types share one set of expectations; the type changes nothing in how the
    // differences are applied.
    for (int type : {4, 14, 15, 19})
    {
        SCOPED_TRACE(type);
        const auto p = Main(Secondary(type, 240), BostonReference());
        std::vector<SSecondaryEvent> events;
        p->GetEvents(events, start, span);

        std::vector<SSecondaryEvent> expected;
        for (const SEvent& r : reference)
        {
            const bool high = r.highWater != 0;
            // The hour is read on the secondary port's clock (bias 240), not on Boston's, because
            // the table is indexed by the port's own time of day.
            const double hour = HourOfDay(r.time, 240);
            const double minutes =
                high ? CycleMinutes(hour, 0, 6, 10, 40) : CycleMinutes(hour, 3, 9, -20, -50);
            // The difference is between local clocks, so in UTC the zone difference 240 - 300 =
            // -60 minutes is added. A high water at 05:00 UTC is hour 1 in the port's zone, with a
            // difference of 10 + 30 / 6 = 15 minutes, and moves by -45 minutes to 04:15 UTC.
            const pvc::CDateTime s = r.time + Days((minutes - 60.0) * kMinute);
            // The difference runs linearly with the reference height between the neap and spring levels.
            const double h = Metres(r.height);
            // At 4.205 m the high-water difference is 0.5 and at 4.071 m it is 0.3. Heights
            // outside that pair are extrapolated and not clamped: 4.339 m gives 0.3 + 0.268 x 0.2
            // / 0.134 = 0.7 m.
            const double d =
                high ? 0.3 + (h - kBostonLevels[1]) * (0.5 - 0.3) / (kBostonLevels[0] - kBostonLevels[1])
                     : -0.1 + (h - kBostonLevels[3]) * (0.1 + 0.1) / (kBostonLevels[2] - kBostonLevels[3]);
            // The seasonal level is taken at the moved time and in the port's own zone. The span
            // looks into a temporary array, which lives until the end of this statement.
            const double seasonal = Metres(
                InterpolateSeasonalLevel(std::span<const pvc::CDistance, 12>(std::array<pvc::CDistance, 12>{
                                             M(0.01), M(0.02), M(0.03), M(0.04), M(0.05), M(0.06), M(0.07),
                                             M(0.08), M(0.09), M(0.10), M(0.11), M(0.12)}),
                                         s, Zone(240)));
            // The moved time decides whether the event belongs, with the start included and the
            // end left out.
            if (s >= start && s < start + span)
                expected.push_back({s, M(h + d + seasonal), r.highWater, r.approximate, 1, 1});
        }
        ASSERT_EQ(events.size(), expected.size());
        // Keeps the loop below from passing on a nearly empty list; a semidiurnal port has about
        // four events a day.
        ASSERT_GE(events.size(), 10u);
        for (std::size_t i = 0; i < events.size(); ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_NEAR(events[i].time.GetValue(), expected[i].time.GetValue(), kMillisecond);
            EXPECT_NEAR(Metres(events[i].height), Metres(expected[i].height), 1e-9);
            EXPECT_EQ(events[i].highWater, expected[i].highWater);
            EXPECT_EQ(events[i].timeQuality, 1);
            EXPECT_EQ(events[i].heightQuality, 1);
        }

        // Levels: Boston's plus the differences; the record's own levels as read.
        pvc::CDistance level;
        // 4.205 + 0.5. The mean levels carry no seasonal part, unlike the event heights above.
        EXPECT_EQ(p->GetHighestHW(level), Result_Success);
        EXPECT_NEAR(Metres(level), 4.705, 1e-9);
        EXPECT_EQ(p->GetLowestHW(level), Result_Success);
        EXPECT_NEAR(Metres(level), 4.371, 1e-9);
        EXPECT_EQ(p->GetHighestLW(level), Result_Success);
        EXPECT_NEAR(Metres(level), 1.278, 1e-9);
        EXPECT_EQ(p->GetLowestLW(level), Result_Success);
        EXPECT_NEAR(Metres(level), 0.974, 1e-9);
        EXPECT_EQ(p->GetMeanSeaLevel(level), Result_Success);
        EXPECT_NEAR(Metres(level), 2.7, 1e-9);
        EXPECT_EQ(p->GetHighestAstronomicalTide(level), Result_Success);
        EXPECT_NEAR(Metres(level), 5.2, 1e-9);
        EXPECT_EQ(p->GetLowestAstronomicalTide(level), Result_Success);
        EXPECT_NEAR(Metres(level), 0.2, 1e-9);
        EXPECT_TRUE(p->IsComplete());
        EXPECT_TRUE(p->HasDifferences());
        EXPECT_TRUE(p->HasLevels());
        EXPECT_FALSE(p->IsApproximate());
        EXPECT_EQ(p->GetDaysToSprings(), 3);
        EXPECT_EQ(p->GetTideType(), boston->GetTideType());
    }
}

// Heights between events come from the reference curve at the same fraction of the reference
// interval, stretched so that it meets the converted events at both ends.
TEST(SecondaryPortPredictor, HeightsFollowTheReferenceCurveBetweenEvents)
{
    const auto p = Main(Secondary(4, 240), BostonReference());
    const pvc::CDateTime start = SecondaryUtc(2025, 9, 14, 5);
    std::vector<SSecondaryEvent> events;
    p->GetEvents(events, start, Days(2.0));
    ASSERT_GE(events.size(), 6u);

    // Starts at 1 because each step looks at the interval from the previous event to this one.
    for (std::size_t i = 1; i < events.size(); ++i)
    {
        SCOPED_TRACE(i);
        // At an event the curve passes through the event (the event counts as the next one).
        pvc::CDistance height;
        ASSERT_EQ(p->GetHeight(events[i].time, height), Result_Success);
        EXPECT_NEAR(Metres(height), Metres(events[i].height), 1e-9);
        // Between two events it runs from one to the other without overshooting.
        const double a = Metres(events[i - 1].height);
        const double b = Metres(events[i].height);
        double previous = a;
        for (int k = 1; k < 8; ++k)
        {
            const pvc::CDateTime t = events[i - 1].time + (events[i].time - events[i - 1].time) * (k / 8.0);
            ASSERT_EQ(p->GetHeight(t, height), Result_Success);
            // The product is positive when the step goes the same way as the whole interval, so
            // one check serves rising and falling tides; the small negative bound allows for
            // rounding.
            EXPECT_GT((Metres(height) - previous) * (b - a), -1e-9);
            previous = Metres(height);
        }
    }

    // One point by hand: a quarter of the way from a low water to the next high water.
    const SSecondaryEvent& low = events[0].highWater ? events[1] : events[0];
    // High and low waters alternate, so the event after the chosen low water is a high water.
    const SSecondaryEvent& high = events[0].highWater ? events[2] : events[1];
    const pvc::CDateTime t = low.time + (high.time - low.time) * 0.25;
    std::vector<SEvent> reference;
    Boston()->GetEvents(reference, low.time + Days(-0.5), Days(1.0));
    // The reference low water that moved to this one: the nearest, the differences being under two hours.
    const auto r0 =
        std::find_if(reference.begin(), reference.end(),
                     [&](const SEvent& e)
                     { return !e.highWater && std::fabs((e.time - low.time).GetValue()) < 2 * kHour; });
    // Also guards the next line, which steps one event on. The request runs 12 hours past the low
    // water; its reference event lies less than two hours from it and the following high water
    // about six hours after that.
    ASSERT_NE(r0, reference.end());
    const SEvent& r1 = *(r0 + 1);
    pvc::CDistance hr;
    Boston()->GetHeight(r0->time + (r1.time - r0->time) * 0.25, hr);
    const double seasonalLow = 0.09 + 0.01 * 13.0 / 30.0; // 14 September, about 13.x days into the month
    // The seasonal part is taken off first, because the stretching works on heights without it; it
    // is added back in the final comparison.
    const double y0 = Metres(low.height) - seasonalLow;
    const double y1 = Metres(high.height) - seasonalLow;
    // The reference's rise since its low water is scaled by the ratio of the two ranges and put on
    // top of the port's own low water.
    const double expected =
        y0 + (Metres(hr) - Metres(r0->height)) * (y1 - y0) / (Metres(r1.height) - Metres(r0->height));
    pvc::CDistance height;
    ASSERT_EQ(p->GetHeight(t, height), Result_Success);
    EXPECT_NEAR(Metres(height), expected + seasonalLow, 2e-4); // the seasonal level moves a little meanwhile
}

// When a kind has one of its two differences, the other is filled with the same value so that
// events can still be converted. The states, the level getters and GetHeight go by what the record
// really gave, not by the filled values.
TEST(SecondaryPortPredictor, OneGivenDifferenceFillsItsPartner)
{
    // Only the first high-water time difference (at 00:00) and the spring high-water height difference.
    CRecordWriter w(4);
    const std::optional<int> differences[4] = {20, std::nullopt, std::nullopt, std::nullopt};
    const int hours[4] = {0, 360, 0, 360};
    // The zone equals Boston's, so the shift is exactly the 20 minutes of the record and events
    // can be matched by it.
    w.TimeZone(300).TimeDifferences(differences).ReferenceTimes(hours).Level(3, 0.4);
    const auto p = Main(w, BostonReference());

    EXPECT_TRUE(p->IsApproximate());
    EXPECT_FALSE(p->IsComplete());
    EXPECT_TRUE(p->HasDifferences());
    EXPECT_TRUE(p->HasLevels());
    EXPECT_EQ(p->GetHighWaterTimeState(), State_FirstOnly);
    EXPECT_EQ(p->GetLowWaterTimeState(), State_None);
    EXPECT_EQ(p->GetHighWaterHeightState(), State_FirstOnly);
    EXPECT_EQ(p->GetLowWaterHeightState(), State_None);

    pvc::CDistance level;
    // Interpolated heights need all four height differences, while the event list below is still
    // produced from the one that was given.
    EXPECT_EQ(p->GetHeight(SecondaryUtc(2025, 9, 14), level), Result_NotAvailable);
    EXPECT_EQ(Metres(level), 0.0);
    EXPECT_EQ(p->GetHighestHW(level), Result_Success);
    EXPECT_NEAR(Metres(level), 4.605, 1e-3); // the equal neap difference raised it by 0.1 mm
    // The neap difference exists internally as a filled value, but the record does not give it, so
    // no level is reported.
    EXPECT_EQ(p->GetLowestHW(level), Result_NotAvailable);
    EXPECT_EQ(Metres(level), -1000.0);
    EXPECT_EQ(p->GetHighestLW(level), Result_NotAvailable);
    EXPECT_EQ(p->GetLowestLW(level), Result_NotAvailable);
    EXPECT_EQ(p->GetMeanSeaLevel(level), Result_NotAvailable);

    // All day +20 minutes for both kinds, +0.4 m at high water; qualities by nearness to what was given.
    std::vector<SSecondaryEvent> events;
    const pvc::CDateTime start = SecondaryUtc(2025, 9, 1);
    // Thirty days take in springs and neaps, so high waters both near to and far from the spring
    // level occur; the two counts at the end depend on this.
    p->GetEvents(events, start, Days(30.0));
    std::vector<SEvent> reference;
    Boston()->GetEvents(reference, start + Days(-1.0), Days(32.0));
    // Indexed by the quality value itself, 0 to 2.
    int near[3] = {0, 0, 0};
    for (const SSecondaryEvent& e : events)
    {
        // Finds the reference event 20 minutes before this one: x - e is -20 minutes, so adding 20
        // gives zero.
        const auto r =
            std::find_if(reference.begin(), reference.end(),
                         [&](const SEvent& x)
                         { return std::fabs((x.time - e.time).GetValue() + 20 * kMinute) < kMillisecond; });
        ASSERT_NE(r, reference.end());
        ASSERT_EQ(r->highWater, e.highWater);
        if (!e.highWater)
        {
            // Neither low-water difference was given, so the quality is 0 however close the event
            // lies to a reference hour or level.
            EXPECT_EQ(e.timeQuality, 0);
            EXPECT_EQ(e.heightQuality, 0);
            continue;
        }
        EXPECT_NEAR(Metres(e.height), Metres(r->height) + 0.4, 1e-3);
        const double minutes = HourOfDay(r->time, 300) * 60.0;
        // Within 30 minutes (rounded) of 00:00 or 12:00.
        const double off = std::fmod(minutes, 720.0);
        // Rounding to whole minutes puts the limit at 30.5 minutes past 00:00 or 12:00, and at 720
        // - 30.5 = 689.5 on the other side. Events within 0.01 minute of a limit are skipped,
        // since rounding could take them either way.
        if (std::fabs(off - 30.5) > 0.01 && std::fabs(off - 689.5) > 0.01)
        {
            EXPECT_EQ(e.timeQuality, off < 30.5 || off > 689.5 ? 2 : 0) << minutes;
        }
        const double fromSprings = std::fabs(Metres(r->height) - kBostonLevels[0]);
        if (std::fabs(fromSprings - 0.5) > 1e-6)
        {
            EXPECT_EQ(e.heightQuality, fromSprings <= 0.5 ? 2 : 0);
        }
        ++near[e.heightQuality];
    }
    EXPECT_GT(near[2], 0);
    EXPECT_GT(near[0], 0);
}

// The slope is the change in reference level over the change in difference, which would divide by
// zero when springs and neaps have equal differences. One of the two is therefore moved by 0.1 mm.
TEST(SecondaryPortPredictor, EqualDifferencesDoNotDivideByZero)
{
    SScript script;
    script.Alternate(SecondaryUtc(2025, 3, 10), 60, 4.0, 1.0);
    script.events[4].height = M(3.9);
    CRecordWriter w(4);
    const std::optional<int> two[2] = {0, 0};
    w.TimeZone(0).TimeDifferences(two).Level(3, 0.2).Level(5, 0.2).Level(4, -0.3).Level(6, -0.3);
    const auto p = Main(w, Scripted(script));
    pvc::CDistance level;
    EXPECT_EQ(p->GetHighestHW(level), Result_Success);
    // The high-water difference 0.2 became 0.2001 m, so the slope is (4.2 - 3.8) / 0.0001 = 4000
    // and finite.
    EXPECT_NEAR(Metres(level), 4.2 + 0.2001, 1e-12);
    EXPECT_EQ(p->GetHighestLW(level), Result_Success);
    EXPECT_NEAR(Metres(level), 1.2 - 0.2999, 1e-12);

    std::vector<SSecondaryEvent> events;
    p->GetEvents(events, SecondaryUtc(2025, 3, 10), Days(5));
    ASSERT_GT(events.size(), 8u);
    for (const SSecondaryEvent& e : events)
    {
        EXPECT_TRUE(std::isfinite(Metres(e.height)));
        const double expected = e.highWater ? 0.2 : -0.3;
        // The time differences are zero and the zones equal, so the converted times match the
        // scripted ones exactly.
        const auto r = std::find_if(script.events.begin(), script.events.end(),
                                    [&](const SEvent& x) { return x.time == e.time; });
        ASSERT_NE(r, script.events.end());
        // With a slope of 4000 a reference height 0.2 m away from the level changes the difference
        // by just 0.05 mm, far inside this tolerance.
        EXPECT_NEAR(Metres(e.height) - Metres(r->height), expected, 1e-3);
    }
}

// Two consecutive reference events at one height leave no height ratio between them; the scale then
// falls back to the mean of the inverse slopes of the two kinds.
TEST(SecondaryPortPredictor, EqualConsecutiveReferenceHeightsUseTheInverseSlopes)
{
    SScript script;
    script.Alternate(SecondaryUtc(2025, 3, 10), 20, 4.0, 1.0);
    script.events[6].height = M(2.5); // a high water ...
    script.events[7].height = M(2.5); // ... and the low water after it
    // Without the bulge the curve between the two equal events would be flat, and any scale factor
    // would pass.
    script.bulge = 0.4;
    CRecordWriter w(4);
    const std::optional<int> two[2] = {0, 0};
    // Slopes: high water (4.2 - 3.8) / (0.5 - 0.3) = 2, low water (1.2 - 0.8) / (0.1 - -0.3) = 1.
    w.TimeZone(0).TimeDifferences(two).Level(3, 0.5).Level(5, 0.3).Level(4, 0.1).Level(6, -0.3);
    const auto p = Main(w, Scripted(script));
    const double cHigh = 2.0;
    const double cLow = 1.0;
    // The high water converts with intercept 4.2 - 2 x 0.5: y0 = 2.5 + (2.5 - 3.2) / 2.
    const double y0 = 2.5 + (2.5 - (4.2 - cHigh * 0.5)) / cHigh;
    const pvc::CDateTime r0 = script.events[6].time;
    const pvc::CDateTime r1 = script.events[7].time;
    for (const double p01 : {0.25, 0.5, 0.8})
    {
        const pvc::CDateTime t = r0 + (r1 - r0) * p01;
        pvc::CDistance reference;
        ASSERT_TRUE(CScriptedReference(script).GetHeight(reference, t));
        pvc::CDistance height;
        ASSERT_EQ(p->GetHeight(t, height), Result_Success) << p01;
        // g = 0.5 / 1 + 0.5 / 2 = 0.75. Halfway, the reference stands at 2.5 + 0.4 = 2.9 m and y0
        // is 2.5 - 0.35 = 2.15 m, so the height is 2.15 + 0.4 x 0.75 = 2.45 m.
        const double g = 0.5 / cLow + 0.5 / cHigh;
        EXPECT_NEAR(Metres(height), (Metres(reference) - 2.5) * g + y0, 1e-6) << p01;
    }
}

// To enclose a time the predictor asks for a window centred on it and doubles the width until
// events are found on both sides, giving up after six tries.
TEST(SecondaryPortPredictor, WithoutReferenceEventsHeightsFailAfterSixWindows)
{
    SScript script; // levels but no events
    const auto p = Main(SecondaryInUtc(), Scripted(script));
    const pvc::CDateTime t = SecondaryUtc(2025, 3, 10, 12);
    // Starts at a value other than zero, so the check below proves that a failure overwrites it.
    pvc::CDistance height = M(7);
    EXPECT_EQ(p->GetHeight(t, height), Result_FailedReferencePort);
    EXPECT_EQ(Metres(height), 0.0);
    ASSERT_EQ(script.requests.size(), 6u);
    // The widths run 1, 2, 4, 8, 16 and 32 days, so the last request begins 16 days before the
    // time.
    double width = 1.0;
    for (const auto& [start, duration] : script.requests)
    {
        EXPECT_DOUBLE_EQ(duration, width);
        EXPECT_NEAR(start, t.GetValue() - width / 2, 1e-9);
        width *= 2;
    }

    std::vector<SSecondaryEvent> events;
    p->GetEvents(events, t, Days(2));
    EXPECT_TRUE(events.empty());
}

TEST(SecondaryPortPredictor, EventListsAskForTheReferenceAroundTheRange)
{
    SScript script;
    script.zone = Zone(60);
    // The reference an hour west of UTC, this port in UTC: q = -1 hour.
    const auto p = Main(SecondaryInUtc(), Scripted(script));
    const pvc::CDateTime start = SecondaryUtc(2025, 3, 10);
    std::vector<SSecondaryEvent> events;
    p->GetEvents(events, start, Days(2));
    // No events: the second, wider window is asked for too. q = own bias - reference bias = -1 hour.
    ASSERT_EQ(script.requests.size(), 2u);
    // 13 hours of margin before the range, moved by the zone difference of one hour, so the
    // request begins 12 hours before the start.
    EXPECT_NEAR(script.requests[0].first, start.GetValue() - 13 * kHour + kHour, 1e-9);
    // 48 hours of range, 26 of margin and one for the zones make 75 hours, so the request ends 15
    // hours after the range does.
    EXPECT_NEAR(script.requests[0].second, 2 + 26 * kHour + kHour, 1e-9);
    EXPECT_NEAR(script.requests[1].first, start.GetValue() - 26 * kHour + kHour, 1e-9);
    EXPECT_NEAR(script.requests[1].second, 52 * kHour + kHour, 1e-9);
}

// ---------------------------------------------------------------------------------------------------------
// Constant differences (type 18)

TEST(SecondaryPortPredictor, ConstantDifferencesFromTheBostonReference)
{
    // Differences +45 minutes and 0.25 m at high water, -30 minutes and -0.15 m at low water; the port half
    // an hour east of Boston's zone, so the stored differences become 15 and -60 minutes in UTC.
    CRecordWriter w(18);
    w.TimeZone(270).Raw(11, {"45", "-30"}).LevelPair(0.25, -0.15).Level(7, 2.1).DaysToSprings(4);
    CPortConstantDifferencePredictor p(w.PlainText().c_str(), BostonReference(), 3);
    // 45 + (270 - 300) = 15, and likewise -30 - 30 = -60: the zone difference is folded in once at
    // loading, so converting an event is a plain addition.
    EXPECT_EQ(p.GetTimeDifferences()[0], 15);
    EXPECT_EQ(p.GetTimeDifferences()[1], -60);
    EXPECT_EQ(p.GetDaysToSprings(), 4);
    EXPECT_TRUE(p.HasMeanSeaLevel());
    EXPECT_EQ(p.GetTideType(), Boston()->GetTideType());
    pvc::CDistance level;
    EXPECT_EQ(p.GetMeanSeaLevel(level), Result_Success);
    EXPECT_NEAR(Metres(level), 2.1, 1e-9);

    const pvc::CDateTime start = SecondaryUtc(2025, 9, 14, 5);
    std::vector<SSecondaryEvent> events;
    p.GetEvents(events, start, Days(3));
    std::vector<SEvent> reference;
    Boston()->GetEvents(reference, start + Days(-1), Days(5));
    std::vector<SEvent> expected;
    for (const SEvent& r : reference)
    {
        // No time of day and no seasonal level enter here: the shift and the raise depend on the
        // kind of water alone.
        const pvc::CDateTime s = r.time + Days((r.highWater ? 15 : -60) * kMinute);
        if (s >= start && s < start + Days(3))
            expected.push_back({s, M(Metres(r.height) + (r.highWater ? 0.25 : -0.15)), r.highWater, 0});
    }
    ASSERT_EQ(events.size(), expected.size());
    ASSERT_GE(events.size(), 10u);
    for (std::size_t i = 0; i < events.size(); ++i)
    {
        EXPECT_NEAR(events[i].time.GetValue(), expected[i].time.GetValue(), kMillisecond);
        EXPECT_NEAR(Metres(events[i].height), Metres(expected[i].height), 1e-9);
        EXPECT_EQ(events[i].highWater, expected[i].highWater);
        EXPECT_EQ(events[i].timeQuality, 1);
        EXPECT_EQ(events[i].heightQuality, 1);

        pvc::CDistance height;
        // At an event's own time the stretched curve has to return the event's height.
        ASSERT_EQ(p.GetHeight(events[i].time, height), Result_Success);
        EXPECT_NEAR(Metres(height), Metres(events[i].height), 1e-9);
    }

    // Halfway in time between two events: the reference height halfway between its events, mapped.
    const pvc::CDateTime t = events[0].time + (events[1].time - events[0].time) * 0.5;
    const auto r0 = std::find_if(reference.begin(), reference.end(),
                                 [&](const SEvent& r)
                                 {
                                     return std::fabs((r.time - events[0].time).GetValue() +
                                                      (r.highWater ? 15 : -60) * kMinute) < kMillisecond;
                                 });
    ASSERT_NE(r0, reference.end());
    pvc::CDistance hr;
    // The same fraction of the reference interval as t has of the converted one. Both lists keep
    // the same order, so the event after r0 is the one that became events[1].
    Boston()->GetHeight(r0->time + ((r0 + 1)->time - r0->time) * 0.5, hr);
    // The share of the height change already made, which need not be one half at half time because
    // the real curve is not symmetrical.
    const double g = (Metres(hr) - Metres(r0->height)) / (Metres((r0 + 1)->height) - Metres(r0->height));
    pvc::CDistance height;
    ASSERT_EQ(p.GetHeight(t, height), Result_Success);
    EXPECT_NEAR(Metres(height),
                Metres(events[0].height) + g * (Metres(events[1].height) - Metres(events[0].height)), 1e-9);
}

TEST(SecondaryPortPredictor, ConstantDifferencesWithoutReferenceEvents)
{
    SScript script;
    CRecordWriter w(18);
    w.TimeZone(0).Raw(11, {"45", "-30"}).LevelPair(0.25, -0.15);
    CPortConstantDifferencePredictor p(w.PlainText().c_str(), Scripted(script), 3);
    pvc::CDistance height;
    EXPECT_EQ(p.GetHeight(SecondaryUtc(2025, 3, 1), height), Result_FailedReferencePort);
    EXPECT_EQ(script.requests.size(), 6u);
    pvc::CDistance level;
    // Loads with a null reference, since this getter reads the record alone, and this record has
    // no mean sea level.
    EXPECT_EQ(CPortConstantDifferencePredictor(w.PlainText().c_str(), nullptr, 3).GetMeanSeaLevel(level),
              Result_NotAvailable);
    EXPECT_EQ(Metres(level), -1000.0);
}

// ---------------------------------------------------------------------------------------------------------
// As the reference of a tidal diamond

namespace
{
// Boston's events moved by a constant 20 minutes and raised 0.3 m (high) and 0.1 m (low), same zone.
CRecordWriter Plain(int type = 4)
{
    CRecordWriter w(type);
    const std::optional<int> two[2] = {20, 20};
    // Springs and neaps are equal for both kinds, so every height is raised by a practically
    // constant amount; the 0.1 mm that keeps the slopes finite is why later checks allow 1 mm.
    w.TimeZone(300).TimeDifferences(two).Level(3, 0.3).Level(5, 0.3).Level(4, 0.1).Level(6, 0.1);
    return w;
}
} // namespace

// The event cache holds one continuous window of converted events. Requests that touch or overlap
// it extend it, requests inside it are answered without the reference, and one far away replaces
// it.
TEST(SecondaryPortReference, CachedEventsGrowAtTheEndsAndRefillFarAway)
{
    SAttach attach;
    const auto p = Main(Plain(), BostonReference(&attach));
    const pvc::CDateTime start = SecondaryUtc(2025, 9, 10);

    std::vector<SEvent> first, second, whole;
    p->GetCachedEvents(first, start, Days(3));
    p->GetCachedEvents(second, start + Days(3), Days(3));
    // Converts directly over the joint range, as the yardstick for the two cached pieces.
    p->ConvertReferenceEvents(whole, start, Days(6));
    ASSERT_GE(first.size(), 5u);
    std::vector<SEvent> joined = first;
    joined.insert(joined.end(), second.begin(), second.end());
    // The direct list is closed at its end and the cached one open, so an event exactly at the end
    // has to be dropped before comparing.
    if (!whole.empty() && whole.back().time >= start + Days(6))
        whole.pop_back();
    // Equality shows that nothing is lost or doubled where the second request joined the first.
    EXPECT_EQ(joined, whole);
    for (std::size_t i = 1; i < joined.size(); ++i)
        EXPECT_GT(joined[i].time, joined[i - 1].time);

    // Inside the window: nothing asked of the reference.
    const int asked = attach.source->requests;
    std::vector<SEvent> inside;
    p->GetCachedEvents(inside, start + Days(1), Days(4));
    EXPECT_EQ(attach.source->requests, asked);
    EXPECT_EQ(inside.front().time, std::find_if(whole.begin(), whole.end(),
                                                [&](const SEvent& e) { return e.time >= start + Days(1); })
                                       ->time);

    // Twenty days on the window starts afresh.
    std::vector<SEvent> later, expected;
    // The window so far ends at day 6, which leaves a gap of twenty days to this request.
    p->GetCachedEvents(later, start + Days(26), Days(2));
    EXPECT_GT(attach.source->requests, asked);
    p->ConvertReferenceEvents(expected, start + Days(26), Days(2));
    if (!expected.empty() && expected.back().time >= start + Days(28))
        expected.pop_back();
    EXPECT_EQ(later, expected);

    // Each converted event: Boston's, 20 minutes later, with its height difference.
    std::vector<SEvent> reference;
    // Begins an hour early because the reference event lies 20 minutes before the converted one
    // and may fall before the range.
    Boston()->GetEvents(reference, start + Days(26) + Days(-kHour), Days(2));
    ASSERT_FALSE(later.empty());
    const auto r =
        std::find_if(reference.begin(), reference.end(),
                     [&](const SEvent& e) {
                         return std::fabs((e.time - later[0].time).GetValue() + 20 * kMinute) < kMillisecond;
                     });
    ASSERT_NE(r, reference.end());
    EXPECT_NEAR(Metres(later[0].height), Metres(r->height) + (r->highWater ? 0.3 : 0.1), 1e-3);

    // Starts with one element, so the check shows that the list is cleared even when the duration
    // is negative.
    std::vector<SEvent> none = {SEvent{}};
    p->GetCachedEvents(none, start, Days(-1));
    EXPECT_TRUE(none.empty());
}

TEST(SecondaryPortReference, ConvertedListsAreClosedCachedListsOpen)
{
    SScript script;
    const pvc::CDateTime first = SecondaryUtc(2025, 3, 10, 2);
    script.Alternate(first, 12);
    const std::optional<int> zero[2] = {0, 0};
    const auto p = Main(CRecordWriter(4).TimeZone(0).TimeDifferences(zero).Level(3, 0.0).Level(6, 0.0),
                        Scripted(script));
    // The fourth event, 3 x 372.5 minutes after 02:00, at 20:37:30. Using an event's own time as
    // the end makes the two kinds of range differ by exactly that event.
    const pvc::CDateTime end = script.events[3].time;
    std::vector<SEvent> closed, open;
    p->ConvertReferenceEvents(closed, first, end - first);
    p->GetCachedEvents(open, first, end - first);
    ASSERT_EQ(closed.size(), 4u);
    EXPECT_EQ(closed.back().time, end);
    EXPECT_EQ(open.size(), 3u);

    // The cache holds the event at its end; growing past it does not take that event twice.
    p->GetCachedEvents(open, end, Days(1));
    ASSERT_FALSE(open.empty());
    EXPECT_EQ(open.front().time, end);
    // Two days are 2880 minutes, and 2880 / 372.5 = 7.7, so events 0 to 7 fall inside. The request
    // overlaps what is cached and ends beyond it.
    p->GetCachedEvents(open, first, Days(2));
    ASSERT_EQ(open.size(), 8u);
    for (std::size_t i = 1; i < open.size(); ++i)
        EXPECT_GT(open[i].time, open[i - 1].time);
    // And likewise at its start.
    p->GetCachedEvents(open, first + Days(-1), Days(3));
    // Reaches a day further back but ends at the same moment, and the script has nothing earlier,
    // so the count stays at eight; nine would mean the first event was taken twice.
    EXPECT_EQ(open.size(), 8u);
}

TEST(SecondaryPortReference, RangeAtATime)
{
    SScript script;
    const pvc::CDateTime t = SecondaryUtc(2025, 3, 10, 12);
    script.Alternate(t + Days(kHour), 3, 4.0, 1.0); // nothing before the time
    const std::optional<int> zero[2] = {0, 0};
    const auto p = Main(CRecordWriter(4).TimeZone(0).TimeDifferences(zero).Level(3, 0.2).Level(6, -0.2),
                        Scripted(script));
    // At 12:00 the first event, at 13:00, is still to come. Without an event on each side there is
    // no pair to subtract, and the range is 0 m.
    EXPECT_EQ(Metres(p->GetRangeAt(t)), 0.0);
    // Between the first high and low water: high 4.2 (4.0 + 0.2 nearly), low 0.8.
    EXPECT_NEAR(Metres(p->GetRangeAt(t + Days(3 * kHour))), 3.4, 1e-3);
}

// Springs are placed at new and full moon and neaps midway between them. The ranges are
// interpolated at the given time between the two springs and the two neaps around it.
TEST(SecondaryPortReference, NearestSpringAndNeapWithRanges)
{
    const auto p = Main(Plain(), BostonReference());
    // A time two days after a full moon, before the neap that follows it.
    const astro::CMoonPhaseSet phases = astro::CalculateEvents(SecondaryUtc(2025, 8, 15), Days(40));
    std::vector<pvc::CDateTime> moons; // new and full, in order
    for (const astro::CMoonPhase& phase : phases)
    {
        // The quarters are skipped, so neighbouring entries are half a lunar month apart.
        if (phase.type == astro::CMoonPhase::NewMoon || phase.type == astro::CMoonPhase::FullMoon)
            moons.push_back(phase.time);
    }
    const auto full =
        std::find_if(phases.begin(), phases.end(),
                     [](const astro::CMoonPhase& x) { return x.type == astro::CMoonPhase::FullMoon; });
    ASSERT_NE(full, phases.end());
    const auto k = std::find(moons.begin(), moons.end(), full->time) - moons.begin();
    // The neap before the full moon needs the moon before it and the neap after needs the next
    // one, so the chosen full moon must not be at either end of the list.
    ASSERT_GT(k, 0);
    ASSERT_LT(k + 1, static_cast<long>(moons.size()));
    const pvc::CDateTime previousNeap = moons[k - 1] + (moons[k] - moons[k - 1]) * 0.5;
    const pvc::CDateTime neap = moons[k] + (moons[k + 1] - moons[k]) * 0.5;
    const pvc::CDateTime t = full->time + Days(2);

    pvc::CDateTime spring, neapTime;
    ASSERT_TRUE(p->GetNearestSpringAndNeap(t, spring, neapTime));
    EXPECT_EQ(spring, full->time);
    // The following neap is about 5.4 days after t and the previous one about 9.4 days before it,
    // so the following one is the nearest.
    EXPECT_NEAR(neapTime.GetValue(), neap.GetValue(), kMillisecond);

    pvc::CDistance springRange, neapRange;
    pvc::CDateTime spring2, neap2;
    ASSERT_TRUE(p->GetNearestSpringAndNeapWithRanges(t, spring2, springRange, neap2, neapRange));
    EXPECT_EQ(spring2, spring);
    EXPECT_EQ(neap2, neapTime);
    // Springs interpolated between this full moon and the next new moon, neaps between the neaps around t.
    auto lerp = [&](const pvc::CDateTime& a, const pvc::CDateTime& b)
    {
        // The weight of the later range: 0 at a and 1 at b. Two days after the full moon it is
        // about 2 / 14.8 = 0.14 for the springs.
        const double c = (t - a).GetValue() / (b - a).GetValue();
        return (1 - c) * Metres(p->GetRangeAt(a)) + c * Metres(p->GetRangeAt(b));
    };
    // These are the springs on either side of t, so the range belongs to t itself and is not
    // simply that of the nearest spring.
    EXPECT_NEAR(Metres(springRange), lerp(full->time, moons[k + 1]), 1e-6);
    EXPECT_NEAR(Metres(neapRange), lerp(previousNeap, neap), 1e-6);
    EXPECT_GT(Metres(springRange), Metres(neapRange));
    // A lower bound that rules out ranges of 0 m, which the interpolation checks above would
    // accept if no events were found.
    EXPECT_GT(Metres(neapRange), 1.5);
}

TEST(SecondaryPortReference, NoEventsNoSpringsAndNeaps)
{
    SScript script;
    const auto p = Main(SecondaryInUtc(), Scripted(script));
    pvc::CDateTime spring, neap;
    pvc::CDistance springRange, neapRange;
    // The moon phases are there, the ranges 0 m.
    ASSERT_TRUE(p->GetNearestSpringAndNeapWithRanges(SecondaryUtc(2025, 3, 10), spring, springRange, neap,
                                                     neapRange));
    // The ranges come from pairs of converted events, and the script has none, so 0 m is
    // interpolated between 0 m and 0 m.
    EXPECT_EQ(Metres(springRange), 0.0);
    EXPECT_EQ(Metres(neapRange), 0.0);
}

TEST(SecondaryPortReference, ReferenceInformation)
{
    std::array<pvc::CDistance, 12> seasonal;
    pvc::CDistance hh, lh, hl, ll, msl;

    // No level at all: false, the seasonal levels all the same.
    const std::optional<int> two[2] = {10, -10};
    const auto bare =
        Main(CRecordWriter(4).TimeZone(300).TimeDifferences(two).MonthlyLevels(kSeasonal), BostonReference());
    EXPECT_FALSE(bare->HasLevels());
    EXPECT_FALSE(bare->GetReferenceInformation(seasonal, hh, lh, hl, ll, msl));
    for (int m = 0; m < 12; ++m)
        EXPECT_DOUBLE_EQ(Metres(seasonal[m]), kSeasonal[m]);
    // Includes the mean sea level: when the record has no level at all, the five outputs share the
    // marker value.
    for (const auto* level : {&hh, &lh, &hl, &ll, &msl})
        EXPECT_EQ(Metres(*level), -1000.0);

    // Springs and neaps at high water, springs only at low water.
    const auto p =
        Main(CRecordWriter(4).TimeZone(300).TimeDifferences(two).Level(3, 0.5).Level(5, 0.3).Level(6, -0.2),
             BostonReference());
    ASSERT_TRUE(p->GetReferenceInformation(seasonal, hh, lh, hl, ll, msl));
    EXPECT_NEAR(Metres(hh), 4.205 + 0.5, 1e-9);
    EXPECT_NEAR(Metres(lh), 4.071 + 0.3, 1e-9);
    // Low-water neaps were not given, and the value filled in from springs is not reported as a
    // level.
    EXPECT_EQ(Metres(hl), -1000.0);
    EXPECT_NEAR(Metres(ll), 1.074 - 0.2, 1e-9);
    // Once some level exists, an absent mean sea level comes out as 0 m and not as -1000 m, so a
    // caller cannot tell it from a real zero by this value.
    EXPECT_EQ(Metres(msl), 0.0);
    EXPECT_EQ(Metres(seasonal[5]), 0.0);
}
