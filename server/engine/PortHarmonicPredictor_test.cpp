#include "engine/PortHarmonicPredictor.h"

#include "engine/AstronomicalArguments.h"
#include "engine/Harmonics.h"
#include "engine/RecordError.h"
#include "engine/TurningPointScan.h"
#include "engine/TestUnits.h"
#include "recordwriter/RecordWriter.h"

#include "pmx/ProfileRegistryKey.h"
#include "registry/Registry.h"
#include "testing/TemporaryRegistry.h"
#include "testing/TestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>

using namespace tide;
using namespace Qt::StringLiterals;
using recordwriter::CRecordWriter;

namespace
{
using tide::testunits::kMinute;

// The predictor reads the program's debug switch once per process: point the registry at an empty folder
// first, so that the tests see the default (the 8-hour window filter) whatever this machine's user set.
class EmptyRegistry : public ::testing::Environment
{
public:
    void SetUp() override
    {
        m_registry.emplace();
        ASSERT_TRUE(m_registry->IsValid());
    }
    void TearDown() override { m_registry.reset(); }

private:
    std::optional<zvtest::TemporaryRegistry> m_registry;
};
const auto* const g_registry = ::testing::AddGlobalTestEnvironment(new EmptyRegistry);

std::shared_ptr<const CHarmonics> Table()
{
    static const auto table = std::make_shared<const CHarmonics>();
    return table;
}

pvc::CDateTime Utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return pvc::CDateTime::FromLocalDateTime(y, mo, d, h, mi, s, 0, pvc::CTimeZone::GetDefault(),
                                             pvc::CDateTime::AutomaticDst);
}

QByteArray ReadTestData(const QString& name)
{
    return zvtest::ReadSourceFile(u"server/testdata/"_s + name);
}

// A test station from server/testdata/stations, with more records appended (a later record replaces an
// earlier one of its tag).
CRecordWriter Station(const char* name)
{
    return recordwriter::FromJson(ReadTestData(u"stations/"_s + QString::fromLatin1(name) + u".json"_s));
}

CPortHarmonicPredictor Make(const CRecordWriter& writer)
{
    return CPortHarmonicPredictor(writer.PlainText().c_str(), Table());
}

// A small semidiurnal station in UTC: M2, S2, K1, O1 and a little M4.
CRecordWriter Simple(int type = 1)
{
    CRecordWriter w(type);
    w.Constituents(
        52, {{51, 1.2, 110.0}, {60, 0.4, 150.0}, {19, 0.1, 200.0}, {10, 0.08, 190.0}, {100, 0.05, 40.0}});
    w.Level(7, 2.5).TimeZone(0);
    return w;
}

RecordFault LoadFault(const std::string& record, std::shared_ptr<const CHarmonics> table = Table())
{
    try
    {
        CPortHarmonicPredictor predictor(record.c_str(), std::move(table));
    }
    catch (const CRecordException& e)
    {
        return e.GetFault();
    }
    ADD_FAILURE() << "loaded: " << record;
    return RecordFault::InvalidData;
}

TEST(PortHarmonicPredictor, RecordFaults)
{
    const CRecordWriter good = Simple();
    ASSERT_NO_THROW(Make(good));

    struct SCase
    {
        const char* what;
        std::string record;
        RecordFault fault;
    };
    const SCase cases[] = {
        {"type 17", CRecordWriter(17).Constituents(1, {{51, 1, 0}}).Level(7, 1).TimeZone(0).PlainText(),
         RecordFault::WrongType},
        {"type 4", CRecordWriter(4).Constituents(1, {{51, 1, 0}}).Level(7, 1).TimeZone(0).PlainText(),
         RecordFault::WrongType},
        {"not a plain record", "1100,T1,1000,0,", RecordFault::WrongType},
        {"empty text", "", RecordFault::WrongType},
        {"no zone", CRecordWriter(1).Constituents(1, {{51, 1, 0}}).Level(7, 1).PlainText(),
         RecordFault::MissingData},
        {"no mean level", CRecordWriter(2).Constituents(1, {{51, 1, 0}}).TimeZone(0).PlainText(),
         RecordFault::MissingData},
        {"no constituents", CRecordWriter(8).Level(7, 1).TimeZone(0).PlainText(), RecordFault::MissingData},
        {"type 3 without the second level",
         CRecordWriter(3)
             .Constituents(1, {{51, 1, 0}})
             .Constituents(2, {{51, 1, 0}})
             .Level(7, 1)
             .TimeZone(0)
             .PlainText(),
         RecordFault::MissingData},
        {"type 3 without the second list",
         CRecordWriter(3).Constituents(1, {{51, 1, 0}}).Level(7, 1).Level(8, 1).TimeZone(0).PlainText(),
         RecordFault::MissingData},
        {"a level that is no number", CRecordWriter(Simple()).Raw(3, {"4x"}).PlainText(),
         RecordFault::InvalidData},
        {"eleven monthly levels",
         CRecordWriter(Simple())
             .Raw(10, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"})
             .PlainText(),
         RecordFault::InvalidData},
        {"tide type 3", CRecordWriter(Simple()).Raw(33, {"3"}).PlainText(), RecordFault::InvalidData},
        {"every amplitude zero",
         CRecordWriter(1).Raw(1, {"0", "10", "0", "20"}).Level(7, 1).TimeZone(0).PlainText(),
         RecordFault::InvalidData},
        {"row past the table",
         CRecordWriter(1).Constituents(50, {{223, 1, 0}}).Level(7, 1).TimeZone(0).PlainText(),
         RecordFault::InvalidData},
        {"negative row", CRecordWriter(1).Raw(50, {"-1", "1000", "0"}).Level(7, 1).TimeZone(0).PlainText(),
         RecordFault::InvalidData},
        {"huge row", CRecordWriter(1).Raw(52, {"2000000000", "1.0", "0"}).Level(7, 1).TimeZone(0).PlainText(),
         RecordFault::InvalidData},
        {"second list past the table",
         CRecordWriter(Simple()).Constituents(53, {{51, 1, 0}, {400, 0.1, 0}}).PlainText(),
         RecordFault::InvalidData},
        {"short-form list longer than the table",
         CRecordWriter(1).Constituents(1, {{230, 0.5, 10}}).Level(7, 1).TimeZone(0).PlainText(),
         RecordFault::InvalidData},
        {"filter window of a year", CRecordWriter(Simple()).Curve({1, 24.0 * 365}).PlainText(),
         RecordFault::InvalidData},
        {"stand edge limit of a year",
         CRecordWriter(Simple()).Curve({9, 6, 24.0 * 365, 2, 0.01, 1, 0.1}).PlainText(),
         RecordFault::InvalidData},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(LoadFault(c.record), c.fault) << c.what;

    EXPECT_EQ(LoadFault(good.PlainText(), nullptr), RecordFault::InvalidData) << "no table";
}

TEST(PortHarmonicPredictor, ReadsTheRecord)
{
    CRecordWriter w = Simple(2);
    w.Constituents(53, {{43, 0.3, 80.0}}).Level(8, 1.5);
    const double monthly[12] = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, -0.1, -0.2, -0.3, -0.4, -0.5, -0.6};
    w.MonthlyLevels(monthly).DaysToSprings(3).Choice(1).Curve({6, 7.5, 2.0});
    const CPortHarmonicPredictor p = Make(w);

    EXPECT_EQ(p.GetConstituentCount(), 101);
    EXPECT_EQ(p.GetMainList().size(), 5u);
    ASSERT_EQ(p.GetSecondList().size(), 1u);
    EXPECT_EQ(p.GetSecondList()[0].number, 43);
    EXPECT_DOUBLE_EQ(Metres(p.GetSecondMeanLevel()), 1.5);
    EXPECT_EQ(p.GetDaysToSprings(), 3);
    EXPECT_EQ(p.GetTideType(), 1);
    EXPECT_EQ(p.GetFilterSettings().mode, 6);
    EXPECT_DOUBLE_EQ(p.GetFilterSettings().P1, 7.5 / 24);
    EXPECT_DOUBLE_EQ(p.GetFilterSettings().P2, 2.0 / 24);
    EXPECT_EQ(p.GetTimeZone().GetBias(pvc::CTimeZone::StandardPeriod).GetValue(), 0.0);
    EXPECT_NEAR(Metres(p.GetSeasonalLevels()[6]), -0.1, 1e-12);

    // Without a filter record: the 8-hour window filter (the debug switch is absent here).
    const CPortHarmonicPredictor d = Make(Simple());
    EXPECT_EQ(d.GetFilterSettings().mode, 1);
    EXPECT_DOUBLE_EQ(d.GetFilterSettings().P1, 0.3333333333333333);
    EXPECT_EQ(d.GetDaysToSprings(), 2);
    EXPECT_EQ(d.GetTideType(), 0);
}

TEST(PortHarmonicPredictor, Levels)
{
    pvc::CDistance level;
    {
        // Fields 1, 7 and 9 only.
        const CPortHarmonicPredictor p = Make(Simple(1));
        for (auto get : {&CPortHarmonicPredictor::GetHighestHW, &CPortHarmonicPredictor::GetLowestHW,
                         &CPortHarmonicPredictor::GetHighestLW, &CPortHarmonicPredictor::GetLowestLW,
                         &CPortHarmonicPredictor::GetHighestAstronomicalTide,
                         &CPortHarmonicPredictor::GetLowestAstronomicalTide})
        {
            EXPECT_EQ((p.*get)(level), Result_NotAvailable);
            EXPECT_EQ(Metres(level), -1000.0);
        }
        EXPECT_EQ(p.GetMeanSeaLevel(level), Result_Success);
        EXPECT_DOUBLE_EQ(Metres(level), 2.5);
        EXPECT_FALSE(p.AreLevelsAvailable());
        std::array<pvc::CDistance, 12> seasonal;
        seasonal.fill(pvc::CDistance(9.0, pvc::CDistance::Metres));
        pvc::CDistance hh, lh, hl, ll, msl;
        EXPECT_FALSE(p.GetReferenceInformation(seasonal, hh, lh, hl, ll, msl));
        for (const pvc::CDistance& s : seasonal)
            EXPECT_EQ(Metres(s), 0.0);
        for (const pvc::CDistance* d : {&hh, &lh, &hl, &ll, &msl})
            EXPECT_EQ(Metres(*d), -1000.0);
    }

    auto withLevels = [](int type, std::initializer_list<int> tags, int tideType)
    {
        CRecordWriter w = Simple(type);
        for (const int tag : tags)
            w.Level(tag, tag * 0.5);
        if (tideType != 0)
            w.Choice(tideType);
        return Make(w);
    };
    struct SCase
    {
        int type;
        std::initializer_list<int> tags;
        int tideType;
        bool available;
    };
    const SCase cases[] = {
        {2, {3, 4, 5, 6}, 0, true},      {3, {3, 4, 5, 6}, 1, true}, {2, {3, 6}, 2, true},
        {2, {3, 6}, 1, false},           {2, {3, 4, 5}, 0, false},   {1, {3, 4, 5, 6}, 0, false},
        {8, {3, 4, 5, 6, 37}, 2, false}, {16, {3, 6}, 2, false},
    };
    for (const SCase& c : cases)
    {
        CRecordWriter w = Simple(c.type);
        if (c.type == 3)
            w.Constituents(2, {{51, 1.0, 100.0}}).Level(8, 2.0);
        for (const int tag : c.tags)
            w.Level(tag, tag * 0.5);
        if (c.tideType != 0)
            w.Choice(c.tideType);
        const CPortHarmonicPredictor p = Make(w);
        EXPECT_EQ(p.AreLevelsAvailable(), c.available) << "type " << c.type << " tide type " << c.tideType;
    }

    // Type 1 with all four: each getter answers, but the set is not offered as reference levels.
    const CPortHarmonicPredictor one = withLevels(1, {3, 4, 5, 6, 37, 38}, 0);
    EXPECT_EQ(one.GetHighestHW(level), Result_Success);
    EXPECT_DOUBLE_EQ(Metres(level), 1.5);
    EXPECT_EQ(one.GetHighestLW(level), Result_Success);
    EXPECT_DOUBLE_EQ(Metres(level), 2.0);
    EXPECT_EQ(one.GetLowestHW(level), Result_Success);
    EXPECT_DOUBLE_EQ(Metres(level), 2.5);
    EXPECT_EQ(one.GetLowestLW(level), Result_Success);
    EXPECT_DOUBLE_EQ(Metres(level), 3.0);
    EXPECT_EQ(one.GetHighestAstronomicalTide(level), Result_Success);
    EXPECT_DOUBLE_EQ(Metres(level), 18.5);
    EXPECT_EQ(one.GetLowestAstronomicalTide(level), Result_Success);
    EXPECT_DOUBLE_EQ(Metres(level), 19.0);

    // Type 2: highest high, lowest high, highest low, lowest low and mean sea level, in that order.
    const CPortHarmonicPredictor two = withLevels(2, {3, 4, 5, 6}, 0);
    std::array<pvc::CDistance, 12> seasonal;
    pvc::CDistance hh, lh, hl, ll, msl;
    ASSERT_TRUE(two.GetReferenceInformation(seasonal, hh, lh, hl, ll, msl));
    EXPECT_DOUBLE_EQ(Metres(hh), 1.5);
    EXPECT_DOUBLE_EQ(Metres(lh), 2.5);
    EXPECT_DOUBLE_EQ(Metres(hl), 2.0);
    EXPECT_DOUBLE_EQ(Metres(ll), 3.0);
    EXPECT_DOUBLE_EQ(Metres(msl), 2.5);
}

// The sums go through prepared, vectorised terms; a copy of the list is summed term by term with the C
// library. Both must agree to rounding, over days, nodal blocks and years.
TEST(PortHarmonicPredictor, HeightsAgreeWithTheTermByTermSum)
{
    const CPortHarmonicPredictor p = Make(Station("boston"));
    const std::vector<SConstituentTerm> copy = p.GetMainList();
    pvc::CDistance level;
    p.GetMeanSeaLevel(level);
    for (double t = Utc(1990, 1, 1).GetValue(); t < Utc(2040, 1, 1).GetValue(); t += 13.37)
    {
        const pvc::CDateTime time(t);
        pvc::CDistance h;
        ASSERT_EQ(p.GetHeight(time, h), Result_Success);
        double curvature = 0, curvatureCopy = 0;
        const double viaList = p.ComputeHeight(time, level, p.GetMainList(), &curvature);
        const double viaCopy = p.ComputeHeight(time, level, copy, &curvatureCopy);
        EXPECT_NEAR(Metres(h), viaCopy, 1e-12);
        EXPECT_NEAR(viaList, viaCopy, 1e-12);
        EXPECT_NEAR(curvature, curvatureCopy, 1e-12);
        EXPECT_NEAR(p.GetRateOfChange(time, p.GetMainList()), p.GetRateOfChange(time, copy), 1e-12);
    }
}

// The height is mean sea level plus the main list, whatever the second list holds.
TEST(PortHarmonicPredictor, HeightUsesTheMainList)
{
    CRecordWriter w = Simple(3);
    w.Constituents(2, {{60, 3.0, 10.0}}).Level(8, -7.0);
    const CPortHarmonicPredictor withSecond = Make(w);
    const CPortHarmonicPredictor without = Make(Simple(1));
    for (int hour = 0; hour < 48; hour += 5)
    {
        pvc::CDistance a, b;
        withSecond.GetHeight(Utc(2024, 2, 28, hour % 24, 17).AddSpan(pvc::CDateTimeSpan(hour / 24)), a);
        without.GetHeight(Utc(2024, 2, 28, hour % 24, 17).AddSpan(pvc::CDateTimeSpan(hour / 24)), b);
        EXPECT_EQ(Metres(a), Metres(b));
    }
    // A list that names rows beyond the station's count leaves them out.
    pvc::CDistance zero(0.0, pvc::CDistance::Metres);
    EXPECT_EQ(without.ComputeHeight(Utc(2024, 1, 1), zero, {{150, 1.0, 0.0}, {-3, 1.0, 0.0}}), 0.0);
}

// A list may name a row below the station's count that the station's own lists lack: it is summed with
// that row's arguments and corrections as a station that has the row would sum it.
TEST(PortHarmonicPredictor, AnotherListNamesARowTheStationLacks)
{
    const CPortHarmonicPredictor without = Make(Simple(1));
    ASSERT_GT(without.GetConstituentCount(), 30);
    std::vector<SConstituentTerm> terms = without.GetMainList();
    const SConstituentTerm extra{30, 0.25, 40.0};
    ASSERT_TRUE(std::none_of(terms.begin(), terms.end(), [](const auto& term) { return term.number == 30; }));
    terms.push_back(extra);
    const CPortHarmonicPredictor with = Make(Simple(1).Constituents(52, terms));
    const pvc::CDistance zero(0.0, pvc::CDistance::Metres);
    for (double day = 0; day < 40; day += 0.37)
    {
        const pvc::CDateTime time = Utc(2024, 12, 20).AddSpan(pvc::CDateTimeSpan(day));
        double c1 = 0, c2 = 0;
        EXPECT_EQ(without.ComputeHeight(time, zero, {extra}, &c1),
                  with.ComputeHeight(time, zero, {extra}, &c2));
        EXPECT_EQ(c1, c2);
        EXPECT_EQ(without.GetRateOfChange(time, {extra}), with.GetRateOfChange(time, {extra}));
        EXPECT_NE(c1, 0.0);
    }
}

// A rising tide has a negative rate; the curvature is negative at high water.
TEST(PortHarmonicPredictor, RateAndCurvatureSigns)
{
    const CPortHarmonicPredictor p = Make(Station("seattle"));
    pvc::CDistance msl;
    p.GetMeanSeaLevel(msl);
    for (double t = Utc(2025, 6, 1).GetValue(); t < Utc(2025, 6, 3).GetValue(); t += 7 * kMinute)
    {
        pvc::CDistance before, after;
        p.GetHeight(pvc::CDateTime(t - 0.5 * kMinute), before);
        p.GetHeight(pvc::CDateTime(t + 0.5 * kMinute), after);
        const double rise = Metres(after) - Metres(before);
        const double r = p.GetRateOfChange(pvc::CDateTime(t), p.GetMainList());
        // R is in metre-degrees per minute: 57.3 of them to a metre per minute per radian.
        EXPECT_NEAR(-r * 0.017453293, rise, 1e-6) << t;
    }
}

// Batches give what single calls give, to 1e-12 m, across midnights and ten-day blocks, and in a zone; also
// a minute apart over a year, where the batch turns its terms on from minute to minute, and backwards.
TEST(PortHarmonicPredictor, BatchHeights)
{
    const CPortHarmonicPredictor p = Make(Station("boston"));
    struct SBatch
    {
        pvc::CDateTime start;
        pvc::CDateTimeSpan step;
        std::size_t count;
        std::size_t every;
    };
    for (const SBatch& b : {SBatch{Utc(2025, 1, 8, 21, 3), pvc::CDateTimeSpan(0, 0, 11, 0, 0), 3 * 1440 + 7, 37},
                            SBatch{Utc(2025, 1, 1), pvc::CDateTimeSpan(0, 0, 1, 0, 0), 365 * 1440, 1},
                            SBatch{Utc(2025, 3, 2, 5, 1), pvc::CDateTimeSpan(0, 0, -7, 0, 0), 1000, 1}})
    {
        std::vector<double> heights(b.count);
        p.GetHeights(b.start, b.step, heights);
        double worst = 0;
        for (std::size_t j = 0; j < heights.size(); j += b.every)
        {
            pvc::CDistance h;
            p.GetHeight(pvc::CDateTime(b.start.GetValue() + static_cast<double>(j) * b.step.GetValue()), h);
            worst = std::max(worst, std::fabs(heights[j] - Metres(h)));
        }
        EXPECT_LE(worst, 1e-12) << b.count;
    }
    std::vector<double> none;
    p.GetHeights(Utc(2025, 1, 8, 21, 3), pvc::CDateTimeSpan(0, 0, 11, 0, 0), none);
}

// Beyond the days the arguments count, a time has no height or rate: they come out not a number. Inside
// the range they are found, also in a batch that steps out of it.
TEST(PortHarmonicPredictor, TimesBeyondTheArgumentDaysHaveNoHeight)
{
    const CPortHarmonicPredictor p = Make(Simple());
    // UTC days of the last argument day (the station keeps UTC).
    const double last = kLargestArgumentDay - kArgumentDayOffset;
    for (const double days : {last + 1, -last - 2 * kArgumentDayOffset - 1, 1e300, -HUGE_VAL})
    {
        const pvc::CDateTime time(days);
        pvc::CDistance h;
        EXPECT_EQ(p.GetHeight(time, h), Result_Success);
        EXPECT_TRUE(std::isnan(Metres(h))) << days;
        EXPECT_TRUE(std::isnan(p.GetRateOfChange(time, p.GetMainList()))) << days;
    }
    std::vector<double> heights(4);
    p.GetHeights(pvc::CDateTime(last - 1.75), pvc::CDateTimeSpan(1.0), heights);
    EXPECT_TRUE(std::isfinite(heights[0]) && std::isfinite(heights[1]));
    EXPECT_TRUE(std::isnan(heights[2]) && std::isnan(heights[3]));
    pvc::CDistance h;
    p.GetHeight(pvc::CDateTime(last - 0.75), h);
    EXPECT_EQ(Metres(h), heights[1]);
}

struct SSample
{
    QString station;
    pvc::CDateTime time;
    double height = 0;
    bool high = false;
};

std::vector<SSample> ReadSamples(const QString& name)
{
    std::vector<SSample> out;
    for (const QByteArray& raw : ReadTestData(name).split('\n'))
    {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList f = line.split(u';');
        SSample s;
        s.station = f[0];
        const QString& t = f[1];
        s.time = Utc(t.mid(0, 4).toInt(), t.mid(5, 2).toInt(), t.mid(8, 2).toInt(), t.mid(11, 2).toInt(),
                     t.mid(14, 2).toInt(), t.mid(17, 2).toInt());
        s.height = f[2].toDouble();
        s.high = f.size() > 3 && f[3] == u"H"_s;
        out.push_back(s);
    }
    return out;
}

const char* const kStations[] = {"boston", "seattle", "pensacola", "southampton"};

// Heights against an independent predictor given the same constants (server/testdata/README.md). They
// differ in the nodal corrections of a few constituents, in the astronomical arguments (ours: mean
// longitudes, theirs: full series) and ours hold f and u for ten days: a few millimetres, a centimetre at
// most here. Arguments left unreduced to the turn would put M2 half a degree out, two to three centimetres.
TEST(PortHarmonicPredictor, HeightsAgreeWithAnIndependentPredictor)
{
    const std::vector<SSample> samples = ReadSamples(u"harmonic_heights.csv"_s);
    ASSERT_GT(samples.size(), 2000u);
    for (const char* name : kStations)
    {
        const CPortHarmonicPredictor p = Make(Station(name));
        double lowest = 1e9, highest = -1e9, worst = 0, sum = 0;
        int count = 0;
        for (const SSample& s : samples)
        {
            if (s.station != QString::fromLatin1(name))
                continue;
            pvc::CDistance h;
            p.GetHeight(s.time, h);
            worst = std::max(worst, std::fabs(Metres(h) - s.height));
            sum += (Metres(h) - s.height) * (Metres(h) - s.height);
            lowest = std::min(lowest, s.height);
            highest = std::max(highest, s.height);
            ++count;
        }
        ASSERT_GT(count, 500) << name;
        const double range = highest - lowest;
        EXPECT_LT(worst, 0.015) << name;
        std::printf("%-12s heights: %d, range %.3f m, worst %.4f m, rms %.4f m\n", name, count, range, worst,
                    std::sqrt(sum / count));
    }
}

// An event of a list is well defined when the events either side of it are of the other kind and differ
// from it by 5 cm or more. Flat wiggles in a stand are not: each predictor has its own rule for them
// (theirs drops extremes of less than 1 cm prominence, ours those within 32 minutes of the one before).
template <typename T, typename High, typename Height>
std::vector<bool> WellDefined(const std::vector<T>& events, High high, Height height)
{
    std::vector<bool> out(events.size(), false);
    for (std::size_t i = 1; i + 1 < events.size(); ++i)
    {
        out[i] = true;
        for (const std::size_t j : {i - 1, i + 1})
            out[i] = out[i] && high(events[j]) != high(events[i]) &&
                     std::fabs(height(events[j]) - height(events[i])) >= 0.05;
    }
    return out;
}

// High and low waters without a filter against the independent predictor's. Times agree within 3 minutes
// (ours are cut to the minute after a search to half a minute; theirs are to the second), widened where
// the tide is flat: a difference of 1 cm between the two curves at the semidiurnal frequency moves an
// extreme by 0.0084 m/min over its curvature. Heights agree as the heights do.
TEST(PortHarmonicPredictor, TurningPointsAgreeWithAnIndependentPredictor)
{
    const std::vector<SSample> samples = ReadSamples(u"harmonic_extremes.csv"_s);
    for (const char* name : kStations)
    {
        const CPortHarmonicPredictor p = Make(Station(name).Curve({8}));
        pvc::CDistance msl;
        p.GetMeanSeaLevel(msl);
        std::vector<SSample> theirs;
        for (const SSample& s : samples)
        {
            if (s.station == QString::fromLatin1(name))
                theirs.push_back(s);
        }
        std::vector<SEvent> ours;
        for (const auto& [y, m] : {std::pair{2006, 3}, std::pair{2025, 9}})
        {
            std::vector<SEvent> month;
            const pvc::CDateTime start = Utc(y, m, 1);
            p.GetEvents(month, start, pvc::CDateTimeSpan(Utc(y, m + 1, 1).GetValue() - start.GetValue()));
            ours.insert(ours.end(), month.begin(), month.end());
        }

        // The allowed time difference at an event of ours, in minutes.
        auto tolerance = [&](const SEvent& e)
        {
            double curvature = 0;
            p.ComputeHeight(e.time, msl, p.GetMainList(), &curvature);
            const double perMinuteSquared = std::fabs(curvature) * 0.017453293 * 0.017453293;
            return 3.0 + 0.01 * 0.008431 / perMinuteSquared;
        };
        // The event of the other list of the same kind nearest in time.
        auto nearest = [](const auto& list, double time, bool high, auto timeOf, auto highOf)
        {
            const auto* best = static_cast<decltype(&list[0])>(nullptr);
            for (const auto& e : list)
            {
                if (highOf(e) == high &&
                    (best == nullptr || std::fabs(timeOf(e) - time) < std::fabs(timeOf(*best) - time)))
                    best = &e;
            }
            return best;
        };
        auto sampleTime = [](const SSample& s) { return s.time.GetValue(); };
        auto sampleHigh = [](const SSample& s) { return s.high; };
        auto eventTime = [](const SEvent& e) { return e.time.GetValue(); };
        auto eventHigh = [](const SEvent& e) { return e.highWater == 1; };

        double worstTime = 0, worstHeight = 0;
        int compared = 0;
        const std::vector<bool> theirsDefined =
            WellDefined(theirs, sampleHigh, [](const SSample& s) { return s.height; });
        for (std::size_t i = 0; i < theirs.size(); ++i)
        {
            if (!theirsDefined[i])
                continue;
            const SSample& s = theirs[i];
            const SEvent* e = nearest(ours, s.time.GetValue(), s.high, eventTime, eventHigh);
            ASSERT_NE(e, nullptr) << name;
            const double minutes = std::fabs(e->time.GetValue() - s.time.GetValue()) * 1440;
            EXPECT_LE(minutes, tolerance(*e)) << name << " " << s.time.ToText().toStdString();
            EXPECT_LE(std::fabs(Metres(e->height) - s.height), 0.03)
                << name << " " << s.time.ToText().toStdString();
            worstTime = std::max(worstTime, minutes);
            worstHeight = std::max(worstHeight, std::fabs(Metres(e->height) - s.height));
            ++compared;
        }
        const std::vector<bool> oursDefined =
            WellDefined(ours, eventHigh, [](const SEvent& e) { return Metres(e.height); });
        int ourDefined = 0;
        for (std::size_t i = 0; i < ours.size(); ++i)
        {
            if (!oursDefined[i])
                continue;
            ++ourDefined;
            const SSample* s =
                nearest(theirs, ours[i].time.GetValue(), ours[i].highWater == 1, sampleTime, sampleHigh);
            ASSERT_NE(s, nullptr) << name;
            EXPECT_LE(std::fabs(ours[i].time.GetValue() - s->time.GetValue()) * 1440, tolerance(ours[i]))
                << name << " " << ours[i].time.ToText().toStdString();
        }
        EXPECT_GT(compared, static_cast<int>(theirs.size()) * 8 / 10) << name;
        std::printf(
            "%-12s events: %zu ours (%d well defined), %zu theirs (%d compared), worst %.2f min, %.4f m\n",
            name, ours.size(), ourDefined, theirs.size(), compared, worstTime, worstHeight);
    }
}

SEvent Event(double hours, double metres, bool high)
{
    return {pvc::CDateTime(Utc(2025, 3, 1).GetValue() + hours / 24),
            pvc::CDistance(metres, pvc::CDistance::Metres), std::uint8_t(high ? 1 : 0), 0};
}

struct SExpected
{
    double hours;
    bool approximate;
};

void ExpectEvents(const std::vector<SEvent>& events, std::initializer_list<SExpected> expected,
                  const char* what)
{
    ASSERT_EQ(events.size(), expected.size()) << what;
    std::size_t i = 0;
    for (const SExpected& e : expected)
    {
        EXPECT_NEAR((events[i].time.GetValue() - Utc(2025, 3, 1).GetValue()) * 24, e.hours, 1e-6)
            << what << " " << i;
        EXPECT_EQ(events[i].approximate, e.approximate ? 1 : 0) << what << " " << i;
        ++i;
    }
}

CPortHarmonicPredictor WithFilter(const recordwriter::SCurve& curve, int tideType = 1)
{
    return Make(Simple().Choice(tideType).Curve(curve));
}

TEST(PortHarmonicPredictor, WindowFilter)
{
    // The default: the lower of two high waters 3 hours apart goes, and so does the low water between
    // them; their surviving neighbours become approximate.
    {
        std::vector<SEvent> e = {Event(0, 0.5, false),   Event(6, 3.0, true),     Event(7.5, 2.7, false),
                                 Event(9, 2.9, true),    Event(12.5, 0.6, false), Event(18.5, 3.1, true),
                                 Event(24.8, 0.5, false)};
        Make(Simple()).FilterEvents(e);
        ExpectEvents(e, {{0, false}, {6, true}, {12.5, true}, {18.5, false}, {24.8, false}}, "default");
    }
    // Two equal low waters an hour apart remove each other; the gap they leave (25 hours, more than two
    // tides less two hours) brings back the one nearest the expected time, the earlier on a tie.
    {
        std::vector<SEvent> e = {Event(0, 0.5, false),   Event(6, 3.0, true),   Event(12, 0.6, false),
                                 Event(12.5, 0.9, true), Event(13, 0.6, false), Event(18.5, 3.0, true),
                                 Event(25, 0.5, false)};
        WithFilter({1, 8}).FilterEvents(e);
        ExpectEvents(e, {{0, false}, {6, false}, {12, true}, {18.5, true}, {25, false}}, "equal lows");
    }
    // Two low waters 30 hours apart in a semidiurnal port, the two between them of equal height: the one
    // nearest the middle comes back. In a diurnal port (tidal period 24.83 hours) the gap is normal.
    {
        const std::vector<SEvent> e = {Event(0, 0.3, false),   Event(6.2, 3.0, true),   Event(13, 0.6, false),
                                       Event(14.5, 0.9, true), Event(16.5, 0.6, false), Event(21, 3.0, true),
                                       Event(30, 0.3, false)};
        std::vector<SEvent> semi = e;
        WithFilter({1, 8}).FilterEvents(semi);
        ExpectEvents(semi, {{0, false}, {6.2, true}, {16.5, true}, {21, false}, {30, false}},
                     "semidiurnal gap");
        std::vector<SEvent> diurnal = e;
        WithFilter({1, 8}, 2).FilterEvents(diurnal);
        ExpectEvents(diurnal, {{0, false}, {6.2, true}, {21, true}, {30, false}}, "diurnal gap");
    }
    // The same with an exact tie: the gap 0 to 25.5 hours holds two tides of 12.75 hours, and the removed
    // low waters at 12 and 13.5 hours lie 45 minutes either side of the expected time (1/32 day, so the
    // day fractions tie exactly). The earlier one comes back.
    {
        // On a whole day count, so that every time here is exact.
        const double day = std::floor(Utc(2025, 3, 1).GetValue());
        const auto exact = [day](double hours, double metres, bool high)
        { return SEvent{pvc::CDateTime(day + hours / 24), pvc::CDistance(metres, pvc::CDistance::Metres),
                        std::uint8_t(high ? 1 : 0), 0}; };
        std::vector<SEvent> e = {exact(0, 0.5, false),    exact(6, 3.0, true),     exact(12, 0.6, false),
                                 exact(12.75, 0.9, true), exact(13.5, 0.6, false), exact(19.5, 3.0, true),
                                 exact(25.5, 0.5, false)};
        WithFilter({1, 8}).FilterEvents(e);
        ExpectEvents(e, {{0, false}, {6, false}, {12, true}, {19.5, true}, {25.5, false}}, "exact tie");
    }
    // Mode 8 and modes outside 1 to 11 leave the list alone.
    for (const int mode : {8, 0, 12})
    {
        std::vector<SEvent> e = {Event(0, 0.5, false), Event(2, 0.6, false), Event(3, 3.0, true)};
        const std::vector<SEvent> before = e;
        WithFilter({mode}).FilterEvents(e);
        EXPECT_EQ(e, before) << mode;
    }
}

// Modes 2 to 7: between two events of the filtered kind exactly one of the other kind stays.
TEST(PortHarmonicPredictor, OneEventBetweenTwoOfTheFilteredKind)
{
    struct SCase
    {
        int mode;
        double offsetHours;
        double kept;
    };
    const SCase cases[] = {
        {2, 0, 4},  // the lowest low water
        {3, 5, 6},  // the first at or after the earlier high water + 5 hours
        {3, 13, 6}, // none: the last
        {4, 9, 2},  // the last at or before the later high water - 9 hours
        {4, 11, 2}, // none: the first
        {5, 0, 4},  // the highest high water
        {6, 3, 4},  {7, 7, 4},
    };
    for (const SCase& c : cases)
    {
        const bool highFiltered = c.mode <= 4;
        // Other-kind heights: 2, 4, 6 hours at 1.0, 0.8, 0.9 below the filtered kind (2.0, 2.5, 2.2 above).
        auto other = [&](double hours, double low, double high)
        { return Event(hours, highFiltered ? low : high, !highFiltered); };
        std::vector<SEvent> e = {Event(0, highFiltered ? 3.0 : 0.5, highFiltered), other(2, 1.0, 2.0),
                                 other(4, 0.8, 2.5), other(6, 0.9, 2.2),
                                 Event(12, highFiltered ? 3.0 : 0.5, highFiltered)};
        WithFilter({c.mode, 8, c.offsetHours}).FilterEvents(e);
        ASSERT_EQ(e.size(), 3u) << c.mode;
        EXPECT_NEAR((e[1].time.GetValue() - Utc(2025, 3, 1).GetValue()) * 24, c.kept, 1e-6)
            << "mode " << c.mode << " offset " << c.offsetHours;
        // Neighbours of the removed ones are approximate.
        EXPECT_EQ(e[0].approximate, c.kept != 2 ? 1 : 0) << c.mode;
        EXPECT_EQ(e[1].approximate, 1) << c.mode;
        EXPECT_EQ(e[2].approximate, c.kept != 6 ? 1 : 0) << c.mode;
    }
}

// The scan over synthetic rates with turning points (roots, at half past a whole minute) either side of a
// midnight, where the scan starts again and so can find two close together: one less than 16 minutes
// after the last replaces it, one 16 to 32 minutes after is dropped, one further on is kept.
TEST(PortHarmonicPredictor, ScanKeepsOneOfTwoCloseTurningPoints)
{
    struct SCase
    {
        const char* what;
        std::vector<int> rootMinutes;  // minutes from midnight of 2025-03-02 (negative: the day before)
        std::vector<int> foundMinutes; // the whole minutes the scan reports
    };
    const SCase cases[] = {
        {"10 minutes apart: the later replaces the earlier", {-10, 0}, {0}},
        {"20 minutes apart: the later is dropped", {-20, 0}, {-20}},
        {"40 minutes apart: both stay", {-40, 0}, {-40, 0}},
        {"far apart", {-300, 300}, {-300, 300}},
    };
    const double midnight = Utc(2025, 3, 2).GetValue();
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto rate = [&](double x)
        {
            double r = 1.0;
            for (const int m : c.rootMinutes)
                r *= (x - midnight) * 1440 - (m + 0.5);
            return r;
        };
        std::vector<SEvent> events;
        scan::ScanTurningPoints(events, midnight - 1.0, midnight + 1.0, pvc::CTimeZone::GetDefault(), rate,
                                [](const pvc::CDateTime& tau) { return SEvent{tau, {}, 0, 0}; });
        std::vector<int> found;
        for (const SEvent& e : events)
            found.push_back(static_cast<int>(std::lround((e.time.GetValue() - midnight) * 1440)));
        EXPECT_EQ(found, c.foundMinutes);
    }
}

// The scan turns each term's sine by its fixed steps instead of working it out again: over forty years of
// four stations it finds the very turning points of a scan that works out every sample afresh.
TEST(PortHarmonicPredictor, SteppedScanFindsTheTurningPointsOfFreshSums)
{
    for (const char* name : kStations)
    {
        SCOPED_TRACE(name);
        const CPortHarmonicPredictor p = Make(Station(name).Curve({8}));
        const auto fresh = [&](double x) { return p.GetRateOfChange(pvc::CDateTime(x), p.GetMainList()); };
        std::size_t count = 0;
        for (int year = 1995; year < 2035; ++year)
        {
            const double from = Utc(year, 1, 1).GetValue();
            const double to = Utc(year + 1, 1, 1).GetValue();
            std::vector<SEvent> stepped;
            p.FindTurningPoints(stepped, pvc::CDateTime(from), pvc::CDateTimeSpan(to - from));
            std::vector<SEvent> reference;
            scan::ScanTurningPoints(reference, from, to, p.GetTimeZone(), fresh,
                                    [&](const pvc::CDateTime& tau)
                                    {
                                        double curvature = 0.0;
                                        p.ComputeHeight(tau, {}, p.GetMainList(), &curvature);
                                        return SEvent{tau, {}, std::uint8_t(curvature < 0 ? 1 : 0), 0};
                                    });
            std::erase_if(reference, [&](const SEvent& e) { return e.time.GetValue() < from; });
            ASSERT_EQ(stepped.size(), reference.size()) << year;
            for (std::size_t i = 0; i < stepped.size(); ++i)
            {
                ASSERT_EQ(stepped[i].time.GetValue(), reference[i].time.GetValue()) << year << " " << i;
                ASSERT_EQ(stepped[i].highWater, reference[i].highWater) << year << " " << i;
            }
            count += stepped.size();
        }
        EXPECT_GT(count, 40u * 700);
    }
}

// Without a filter every turning point of the scan comes out, none approximate, each more than 32 minutes
// after the one before.
TEST(PortHarmonicPredictor, NoFilter)
{
    const CPortHarmonicPredictor p = Make(Station("southampton").Curve({8}));
    std::vector<SEvent> e;
    p.FindTurningPoints(e, Utc(2006, 3, 1), pvc::CDateTimeSpan(31));
    ASSERT_GT(e.size(), 110u);
    for (std::size_t i = 0; i < e.size(); ++i)
    {
        EXPECT_EQ(e[i].approximate, 0);
        // Whole minutes.
        EXPECT_NEAR(std::fmod(e[i].time.GetValue() * 1440 + 0.25, 1.0), 0.25, 1e-4);
        if (i > 0)
        {
            EXPECT_GT(e[i].time.GetValue() - e[i - 1].time.GetValue(), 32 * kMinute);
        }
    }
}

// The stand filter on high waters: a double high water is reported as its two high waters, the low water
// between them goes; a long stand is reported by its two edges; low waters keep their times and heights.
TEST(PortHarmonicPredictor, StandFilter)
{
    const CPortHarmonicPredictor plain = Make(Station("southampton").Curve({8}));
    {
        const CPortHarmonicPredictor p = Make(Station("southampton").Curve({10, 3, 3, 1, 0.1, 1, 0.2}));
        std::vector<SEvent> all, stands;
        plain.GetEvents(all, Utc(2006, 3, 15, 6), pvc::CDateTimeSpan(0.5));
        p.GetEvents(stands, Utc(2006, 3, 15, 6), pvc::CDateTimeSpan(0.5));
        ASSERT_EQ(all.size(), 4u); // high, low, high, low
        ASSERT_EQ(stands.size(), 3u);
        EXPECT_EQ(stands[0].time, all[0].time);
        EXPECT_EQ(stands[1].time, all[2].time);
        EXPECT_EQ(stands[2].time, all[3].time);
        EXPECT_EQ(stands[0].highWater, 1);
        EXPECT_EQ(stands[1].highWater, 1);
        EXPECT_EQ(stands[0].approximate, 1);
        EXPECT_EQ(stands[1].approximate, 1);
    }
    {
        const CPortHarmonicPredictor p = Make(Station("southampton").Curve({10, 3, 3, 1, 0.2, 1, 0.2}));
        std::vector<SEvent> all, stands;
        plain.GetEvents(all, Utc(2006, 3, 7), pvc::CDateTimeSpan(1));
        p.GetEvents(stands, Utc(2006, 3, 7), pvc::CDateTimeSpan(1));
        ASSERT_EQ(all.size(), 4u);
        ASSERT_EQ(stands.size(), 6u);
        for (std::size_t i = 0; i < 2; ++i)
        {
            const SEvent& high = all[2 * i];
            const SEvent& low = all[2 * i + 1];
            ASSERT_EQ(high.highWater, 1);
            const SEvent* s = &stands[3 * i];
            EXPECT_EQ(s[0].highWater, 1);
            EXPECT_EQ(s[1].highWater, 1);
            EXPECT_LT(s[0].time, high.time);
            EXPECT_GT(s[1].time, high.time);
            EXPECT_GE(s[1].time.GetValue() - s[0].time.GetValue(), 1.0 / 24);
            EXPECT_EQ(s[0].approximate, 1);
            EXPECT_EQ(s[1].approximate, 1);
            EXPECT_EQ(s[2].time, low.time);
            EXPECT_EQ(s[2].height, low.height);
            EXPECT_EQ(s[2].highWater, 0);
        }
    }
}

// A local maximum and minimum on a rising tide (M2 with a strong M4) form one group and are not reported;
// the high and low waters either side pass unchanged, approximate next to the gap.
TEST(PortHarmonicPredictor, StandFilterDropsAPauseOnTheFlank)
{
    CRecordWriter w(1);
    w.Constituents(52, {{51, 1.0, 0.0}, {100, 0.5, 40.0}}).Level(7, 0.0).TimeZone(0);
    const CPortHarmonicPredictor plain = Make(CRecordWriter(w).Curve({8}));
    const CPortHarmonicPredictor stands = Make(CRecordWriter(w).Curve({9, 3, 3, 1, 0.01, 0, 0}));
    std::vector<SEvent> all, kept;
    plain.GetEvents(all, Utc(2025, 3, 1), pvc::CDateTimeSpan(2));
    stands.GetEvents(kept, Utc(2025, 3, 1), pvc::CDateTimeSpan(2));
    ASSERT_GE(all.size(), kept.size() + 4);
    for (std::size_t i = 1; i < kept.size(); ++i)
        EXPECT_NE(kept[i].highWater, kept[i - 1].highWater) << i;
    std::size_t j = 0;
    for (std::size_t i = 0; i < all.size(); ++i)
    {
        if (j < kept.size() && kept[j].time == all[i].time)
        {
            EXPECT_EQ(kept[j].height, all[i].height);
            EXPECT_EQ(kept[j].highWater, all[i].highWater);
            ++j;
            continue;
        }
        // A dropped event is one of a pair close in time and height.
        const SEvent& partner =
            i + 1 < all.size() && all[i + 1].time.GetValue() - all[i].time.GetValue() < 2.0 / 24 ? all[i + 1]
                                                                                                 : all[i - 1];
        EXPECT_LT(std::fabs(partner.time.GetValue() - all[i].time.GetValue()), 2.0 / 24);
        EXPECT_LT(std::fabs(Metres(partner.height) - Metres(all[i].height)), 0.1);
        if (j > 0)
        {
            EXPECT_EQ(kept[j - 1].approximate, 1);
        }
        if (j < kept.size())
        {
            EXPECT_EQ(kept[j].approximate, 1);
        }
    }
    EXPECT_EQ(j, kept.size());
}

// Requests for consecutive days reuse the cache and give what a fresh search gives; a request far away
// empties it and starts again.
TEST(PortHarmonicPredictor, EventCache)
{
    const CPortHarmonicPredictor p = Make(Station("seattle"));
    std::vector<SEvent> fresh;
    p.FindTurningPoints(fresh, Utc(2025, 9, 1), pvc::CDateTimeSpan(20));
    std::vector<SEvent> daily, day;
    for (int d = 0; d < 20; ++d)
    {
        p.GetEvents(day, Utc(2025, 9, 1).AddSpan(pvc::CDateTimeSpan(d)), pvc::CDateTimeSpan(1));
        daily.insert(daily.end(), day.begin(), day.end());
        const CEventCache& cache = p.GetEventCache();
        EXPECT_LE(cache.GetEnd().GetValue() - cache.GetStart().GetValue(), 10.0 + 1e-9) << d;
    }
    EXPECT_EQ(daily, fresh);

    // Backwards, day by day, then the window is pushed back.
    std::vector<SEvent> backwards;
    for (int d = 19; d >= 0; --d)
    {
        p.GetEvents(day, Utc(2025, 9, 1).AddSpan(pvc::CDateTimeSpan(d)), pvc::CDateTimeSpan(1));
        backwards.insert(backwards.begin(), day.begin(), day.end());
    }
    EXPECT_EQ(backwards, fresh);

    p.GetEvents(day, Utc(2025, 10, 30), pvc::CDateTimeSpan(1));
    EXPECT_EQ(p.GetEventCache().GetStart(), Utc(2025, 10, 30));
    EXPECT_EQ(p.GetEventCache().GetEnd().GetValue(), Utc(2025, 10, 30).GetValue() + 1);

    // Nothing for an empty, negative or undefined duration.
    for (const double span : {0.0, -1.0, std::nan(""), HUGE_VAL})
    {
        p.GetEvents(day, Utc(2025, 9, 3), pvc::CDateTimeSpan::FromDays(span));
        EXPECT_TRUE(day.empty()) << span;
    }
}

// The range at a time is that of the tide it falls in; springs bring larger ranges than neaps.
TEST(PortHarmonicPredictor, RangeAt)
{
    const CPortHarmonicPredictor p = Make(Station("boston"));
    std::vector<SEvent> e;
    p.GetEvents(e, Utc(2025, 9, 10), pvc::CDateTimeSpan(2));
    ASSERT_GE(e.size(), 4u);
    const pvc::CDateTime inside((e[1].time.GetValue() + e[2].time.GetValue()) / 2);
    EXPECT_NEAR(Metres(p.GetRangeAt(inside)), std::fabs(Metres(e[1].height) - Metres(e[2].height)), 1e-12);
    EXPECT_NEAR(Metres(p.GetRangeAt(e[2].time)), std::fabs(Metres(e[1].height) - Metres(e[2].height)), 1e-12);
}

// Springs two days after new and full moon (the station's days to springs), neaps half-way between. The
// moon was full on 7 September 2025 at 18:09 UTC and new on 21 September at 19:54.
TEST(PortHarmonicPredictor, SpringsAndNeaps)
{
    const CPortHarmonicPredictor p = Make(Station("boston"));
    const pvc::CDateTime spring0 = Utc(2025, 9, 9, 18, 9);
    const pvc::CDateTime spring1 = Utc(2025, 9, 23, 19, 54);
    const pvc::CDateTime neap((spring0.GetValue() + spring1.GetValue()) / 2);

    pvc::CDateTime spring, neapFound;
    // Between a spring and the following neap: that spring and that neap.
    ASSERT_TRUE(p.GetNearestSpringAndNeap(Utc(2025, 9, 12), spring, neapFound));
    EXPECT_NEAR(spring.GetValue(), spring0.GetValue(), 5 * kMinute);
    EXPECT_NEAR(neapFound.GetValue(), neap.GetValue(), 5 * kMinute);
    // Between that neap and the next spring.
    ASSERT_TRUE(p.GetNearestSpringAndNeap(Utc(2025, 9, 20), spring, neapFound));
    EXPECT_NEAR(spring.GetValue(), spring1.GetValue(), 5 * kMinute);
    EXPECT_NEAR(neapFound.GetValue(), neap.GetValue(), 5 * kMinute);

    pvc::CDistance springRange, neapRange;
    ASSERT_TRUE(
        p.GetNearestSpringAndNeapWithRanges(Utc(2025, 9, 12), spring, springRange, neapFound, neapRange));
    EXPECT_NEAR(spring.GetValue(), spring0.GetValue(), 5 * kMinute);
    EXPECT_GT(Metres(springRange), Metres(neapRange) + 1.0);
    // At a spring itself the spring range is that spring's own.
    ASSERT_TRUE(p.GetNearestSpringAndNeapWithRanges(spring, spring, springRange, neapFound, neapRange));
    EXPECT_NEAR(Metres(springRange), Metres(p.GetRangeAt(spring)), 1e-9);

    // With no days to springs, the spring is the full moon itself.
    const CPortHarmonicPredictor q = Make(Station("boston").DaysToSprings(0));
    ASSERT_TRUE(q.GetNearestSpringAndNeap(Utc(2025, 9, 10), spring, neapFound));
    EXPECT_NEAR(spring.GetValue(), Utc(2025, 9, 7, 18, 9).GetValue(), 5 * kMinute);

    // An uninitialised time finds nothing.
    EXPECT_FALSE(p.GetNearestSpringAndNeap(pvc::CDateTime(), spring, neapFound));
}

// The program's debug switch, read from its per-user profile.
TEST(PortHarmonicPredictor, UseDefaultFilterSwitch)
{
    const zvtest::TemporaryRegistry registry;
    ASSERT_TRUE(registry.IsValid());
    EXPECT_EQ(ReadUseDefaultFilter(), 1);
    {
        pmx::CProfileRegistryKey debug(reg::HKEY_CURRENT_USER, u"Software\\Pellmark\\Zelvane\\Debug"_s);
        debug.SetInt(u"Use Default Filter"_s, 0);
    }
    EXPECT_EQ(ReadUseDefaultFilter(), 0);
}
} // namespace
