#include "engine/StreamHarmonicPredictor.h"

#include "engine/AstronomicalArguments.h"
#include "engine/Harmonics.h"
#include "engine/RecordError.h"
#include "engine/TestUnits.h"
#include "recordwriter/RecordWriter.h"
#include "testing/TestData.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace tide;
using namespace Qt::StringLiterals;
using recordwriter::CRecordWriter;

namespace
{
using tide::testunits::kKnot;
using tide::testunits::kMinute;

std::shared_ptr<const CHarmonics> StreamTable()
{
    static const auto table = std::make_shared<const CHarmonics>();
    return table;
}

pvc::CDateTime StreamUtc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return pvc::CDateTime::FromLocalDateTime(y, mo, d, h, mi, s, 0, pvc::CTimeZone::GetDefault(),
                                             pvc::CDateTime::AutomaticDst);
}

double StreamMps(const pvc::CSpeed& s)
{
    return s.GetValue(pvc::CSpeed::MetresPerSecond);
}

double StreamDegrees(const pvc::CAngle& a)
{
    return a.GetValue(pvc::CAngle::Degrees);
}

QByteArray ReadStreamTestData(const QString& name)
{
    return zvtest::ReadSourceFile(u"server/testdata/"_s + name);
}

CStreamHarmonicPredictor MakeStream(const CRecordWriter& writer)
{
    return CStreamHarmonicPredictor(writer.PlainText().c_str(), StreamTable());
}

CStreamHarmonicPredictor StreamStation(const char* name)
{
    return MakeStream(
        recordwriter::FromJson(ReadStreamTestData(u"stations/"_s + QString::fromLatin1(name) + u".json"_s)));
}

// A small single-axis stream in UTC: M2, S2, K1 and M4, flood 040, ebb 225.
CRecordWriter SingleAxis(int type = 5)
{
    CRecordWriter w(type);
    w.Constituents(52, {{51, 2.0, 110.0}, {60, 0.6, 150.0}, {19, 0.3, 200.0}, {100, 0.2, 40.0}});
    w.Rate(7, 0.1).TimeZone(0).Bearing(13, 40.0).Bearing(14, 225.0);
    return w;
}

// A two-component stream in UTC: an M2 ellipse with some S2 and K1.
CRecordWriter TwoComponent(int type = 6)
{
    CRecordWriter w(type);
    w.Constituents(52, {{51, 1.5, 80.0}, {60, 0.4, 120.0}, {19, 0.2, 10.0}});
    w.Constituents(53, {{51, 0.7, 350.0}, {60, 0.2, 30.0}});
    w.Rate(7, 0.05).Rate(8, -0.1).TimeZone(0);
    return w;
}

RecordFault StreamLoadFault(const std::string& record,
                            std::shared_ptr<const CHarmonics> table = StreamTable())
{
    try
    {
        CStreamHarmonicPredictor predictor(record.c_str(), std::move(table));
    }
    catch (const CRecordException& e)
    {
        return e.GetFault();
    }
    ADD_FAILURE() << "loaded: " << record;
    return RecordFault::InvalidData;
}

TEST(StreamHarmonicPredictor, RecordFaults)
{
    ASSERT_NO_THROW(MakeStream(SingleAxis()));
    ASSERT_NO_THROW(MakeStream(TwoComponent()));

    auto axis = [](int type) {
        return CRecordWriter(type).Constituents(1, {{51, 1, 0}}).Rate(7, 0).TimeZone(0);
    };
    struct SCase
    {
        const char* what;
        std::string record;
        RecordFault fault;
    };
    const SCase cases[] = {
        {"type 1 (a port)", axis(1).PlainText(), RecordFault::WrongType},
        {"type 7 (a diamond)", axis(7).PlainText(), RecordFault::WrongType},
        {"not a plain record", "1500,T1,1000,0,", RecordFault::WrongType},
        {"empty text", "", RecordFault::WrongType},
        {"type 20 without a zone", CRecordWriter(20).Constituents(1, {{51, 1, 0}}).Rate(7, 0).PlainText(),
         RecordFault::MissingData},
        {"type 21 without a mean", CRecordWriter(21).Constituents(1, {{51, 1, 0}}).TimeZone(0).PlainText(),
         RecordFault::MissingData},
        {"type 20 without constituents", CRecordWriter(20).Rate(7, 0).TimeZone(0).PlainText(),
         RecordFault::MissingData},
        {"type 5 without the negative bearing", axis(5).Bearing(13, 10).PlainText(),
         RecordFault::MissingData},
        {"type 9 without the positive bearing", axis(9).Bearing(14, 10).PlainText(),
         RecordFault::MissingData},
        {"type 6 without the second list", axis(6).Rate(8, 0).PlainText(), RecordFault::MissingData},
        {"type 10 without the second mean", axis(10).Constituents(2, {{51, 1, 0}}).PlainText(),
         RecordFault::MissingData},
        {"a bearing that is no number", axis(20).Raw(13, {"1x"}).PlainText(), RecordFault::InvalidData},
        {"a mean that is no number", axis(20).Raw(7, {"abc"}).PlainText(), RecordFault::InvalidData},
        {"a constituent pair cut short", axis(20).Raw(2, {"1000"}).PlainText(), RecordFault::InvalidData},
        {"row beyond the table", axis(20).Raw(52, {"223", "1.0", "0"}).PlainText(), RecordFault::InvalidData},
        {"negative row", axis(20).Raw(53, {"-1", "1.0", "0"}).PlainText(), RecordFault::InvalidData},
        {"huge row", axis(20).Raw(50, {"2147483647", "1000", "0"}).PlainText(), RecordFault::InvalidData},
        {"no constituent left", CRecordWriter(20).Raw(1, {"0", "100"}).Rate(7, 0).TimeZone(0).PlainText(),
         RecordFault::InvalidData},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(StreamLoadFault(c.record), c.fault) << c.what;
    EXPECT_EQ(StreamLoadFault(axis(20).PlainText(), nullptr), RecordFault::InvalidData) << "no table";
}

TEST(StreamHarmonicPredictor, ReadsTheRecord)
{
    // The short form: a first pair of amplitude 0 is left out but still takes position 0.
    const CStreamHarmonicPredictor shortForm = MakeStream(
        CRecordWriter(20).Raw(1, {"0", "900", "1500", "450"}).Rate(7, 0.25).TimeZone(-60).Raw(23, {"258"}));
    ASSERT_EQ(shortForm.GetFirstList().size(), 1u);
    EXPECT_EQ(shortForm.GetFirstList()[0], (SConstituentTerm{1, 1.5, 45.0}));
    EXPECT_EQ(shortForm.GetConstituentCount(), 2);
    EXPECT_FALSE(shortForm.IsTwoComponent());
    EXPECT_NEAR(StreamMps(shortForm.GetFirstMean()), 0.25 * kKnot, 1e-12);
    EXPECT_DOUBLE_EQ(shortForm.GetTimeZone().GetBias(0).GetValue(), -60.0 / 1440);
    EXPECT_EQ(shortForm.GetDaysToSprings(), 2) << "258 keeps its low 8 bits";
    // Without tags 13 and 14 (types 20 and 21) both bearings are 0.
    EXPECT_EQ(StreamDegrees(shortForm.GetPositiveBearing()), 0.0);
    EXPECT_EQ(StreamDegrees(shortForm.GetNegativeBearing()), 0.0);

    // Tags 50 to 53 fill the same lists as tags 1 and 2 and stand for them in the presence test.
    const CStreamHarmonicPredictor numbered =
        MakeStream(CRecordWriter(10)
                       .Constituents(50, {{51, 1.234, 12.3}})
                       .Constituents(53, {{60, 0.5, 200.5}, {19, 0.00001, 0}})
                       .Rate(7, 0)
                       .Rate(8, -0.5)
                       .TimeZone(0)
                       .Bearing(13, -90)
                       .Bearing(14, 450)
                       .DaysToSprings(5));
    ASSERT_TRUE(numbered.IsTwoComponent());
    EXPECT_EQ(numbered.GetFirstList(), (std::vector<SConstituentTerm>{{51, 1.234, 12.3}}));
    EXPECT_EQ(numbered.GetSecondList(), (std::vector<SConstituentTerm>{{60, 0.5, 200.5}, {19, 0.00001, 0}}));
    EXPECT_EQ(numbered.GetConstituentCount(), 61);
    EXPECT_NEAR(StreamMps(numbered.GetSecondMean()), -0.5 * kKnot, 1e-12);
    EXPECT_EQ(StreamDegrees(numbered.GetPositiveBearing()), 270.0);
    EXPECT_EQ(StreamDegrees(numbered.GetNegativeBearing()), 90.0);
    EXPECT_EQ(numbered.GetDaysToSprings(), 5);
}

// The velocity is built from the components as they are summed: a single axis sets towards one of its two
// bearings by the sign, two components give the rate and bearing of their vector.
TEST(StreamHarmonicPredictor, VelocityFromTheComponents)
{
    const CStreamHarmonicPredictor axis = MakeStream(SingleAxis());
    const CStreamHarmonicPredictor two = MakeStream(TwoComponent());
    int positive = 0, negative = 0;
    for (double h = 0; h < 50; h += 0.7)
    {
        const pvc::CDateTime t(StreamUtc(2025, 6, 1).GetValue() + h / 24);
        const double c = axis.ComputeComponent(0, t);
        pvc::CVelocity v;
        EXPECT_EQ(axis.GetVelocityAt(t, v), Result_Success);
        EXPECT_NEAR(StreamMps(v.GetSpeed()), std::fabs(c) * kKnot, 1e-12);
        EXPECT_NEAR(StreamDegrees(v.GetDirection()), c >= 0 ? 40.0 : 225.0, 1e-9);
        (c >= 0 ? positive : negative)++;

        const double north = two.ComputeComponent(0, t);
        const double east = two.ComputeComponent(1, t);
        const pvc::CVelocity w = two.ComputeVelocity(t);
        EXPECT_NEAR(w.GetNorth(), north * kKnot, 1e-12);
        EXPECT_NEAR(w.GetEast(), east * kKnot, 1e-12);
    }
    EXPECT_GT(positive, 10);
    EXPECT_GT(negative, 10);

    // The component is its mean plus the sum, whatever the bearings; a stream of its mean alone.
    const CStreamHarmonicPredictor still =
        MakeStream(CRecordWriter(20).Constituents(52, {{51, 0.00001, 0}}).Rate(7, -0.5).TimeZone(0));
    const pvc::CVelocity v = still.ComputeVelocity(StreamUtc(2025, 6, 1, 5));
    EXPECT_NEAR(StreamMps(v.GetSpeed()), 0.5 * kKnot, 1e-4);
    EXPECT_EQ(StreamDegrees(v.GetDirection()), 0.0) << "type 20: bearing 0 either way";
}

// Beyond the days the arguments count, the components are not a number.
TEST(StreamHarmonicPredictor, TimesBeyondTheArgumentDaysHaveNoComponents)
{
    const CStreamHarmonicPredictor two = MakeStream(TwoComponent());
    const double last = kLargestArgumentDay - kArgumentDayOffset;
    for (const double days : {last + 1, 1e300, -HUGE_VAL})
    {
        EXPECT_TRUE(std::isnan(two.ComputeComponent(0, pvc::CDateTime(days)))) << days;
        EXPECT_TRUE(std::isnan(two.ComputeComponent(1, pvc::CDateTime(days)))) << days;
    }
    EXPECT_TRUE(std::isfinite(two.ComputeComponent(0, pvc::CDateTime(last - 1))));
}

struct SStreamSample
{
    QString station;
    pvc::CDateTime time;
    char kind = 0;
    double rate = 0;
    double bearing = 0;
};

std::vector<SStreamSample> ReadStreamSamples(const QString& name, const char* station)
{
    std::vector<SStreamSample> out;
    for (const QByteArray& raw : ReadStreamTestData(name).split('\n'))
    {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList f = line.split(u';');
        if (f[0] != QString::fromLatin1(station))
            continue;
        SStreamSample s;
        s.station = f[0];
        const QString& t = f[1];
        s.time = StreamUtc(t.mid(0, 4).toInt(), t.mid(5, 2).toInt(), t.mid(8, 2).toInt(),
                           t.mid(11, 2).toInt(), t.mid(14, 2).toInt(), t.mid(17, 2).toInt());
        if (f.size() > 4)
            s.kind = f[2].at(0).toLatin1();
        s.rate = f[f.size() - 2].toDouble();
        s.bearing = f[f.size() - 1].toDouble();
        out.push_back(s);
    }
    return out;
}

pvc::CVelocity Velocity(const SStreamSample& s)
{
    return pvc::CVelocity::FromBrgAndSpeed(pvc::CBrg(s.bearing, pvc::CAngle::Degrees), s.rate);
}

const char* const kStreamStations[] = {"charleston_stream", "rotary_stream"};

// Velocities against an independent predictor given the same constants (server/testdata/README.md),
// compared as vectors so that a rate near slack may set either way. The two differ as the harmonic
// heights do: nodal corrections of a few constituents and the arguments' precision, a few tenths of a
// per cent of the largest rate.
TEST(StreamHarmonicPredictor, VelocitiesAgreeWithAnIndependentPredictor)
{
    for (const char* name : kStreamStations)
    {
        const std::vector<SStreamSample> samples = ReadStreamSamples(u"stream_velocities.csv"_s, name);
        ASSERT_GT(samples.size(), 700u) << name;
        const CStreamHarmonicPredictor p = StreamStation(name);
        double worst = 0, largest = 0, sum = 0;
        for (const SStreamSample& s : samples)
        {
            const pvc::CVelocity ours = p.ComputeVelocity(s.time);
            const pvc::CVelocity theirs = Velocity(s);
            const double miss =
                std::hypot(ours.GetEast() - theirs.GetEast(), ours.GetNorth() - theirs.GetNorth());
            worst = std::max(worst, miss);
            sum += miss * miss;
            largest = std::max(largest, s.rate);
        }
        EXPECT_LT(worst, 0.005 * largest) << name;
        std::printf("%-18s velocities: %zu, largest %.3f m/s, worst %.4f m/s, rms %.4f m/s\n", name,
                    samples.size(), largest, worst, std::sqrt(sum / static_cast<double>(samples.size())));
    }
}

// Times of maximum rate and of slack water against the independent predictor's over two months, the
// independent ones searched to the second with values exactly at the second. Ours are cut to the whole
// minute after a search to about half a minute, so each event agrees to two minutes and most to half of
// one; the rates at the turns agree as the velocities do.
TEST(StreamHarmonicPredictor, EventsAgreeWithAnIndependentPredictor)
{
    for (const char* name : kStreamStations)
    {
        const CStreamHarmonicPredictor p = StreamStation(name);
        const std::vector<SStreamSample> theirs = ReadStreamSamples(u"stream_events.csv"_s, name);
        std::vector<SVelocityEvent> maxima;
        std::vector<pvc::CDateTime> slacks;
        for (const auto& [y, m] : {std::pair{2006, 3}, std::pair{2025, 9}})
        {
            const pvc::CDateTime start = StreamUtc(y, m, 1);
            const pvc::CDateTimeSpan span(StreamUtc(y, m + 1, 1).GetValue() - start.GetValue());
            std::vector<SVelocityEvent> month;
            p.FindMaxEbbFlood(month, start, span);
            maxima.insert(maxima.end(), month.begin(), month.end());
            std::vector<pvc::CDateTime> monthSlacks;
            p.FindSlackWater(monthSlacks, start, span);
            slacks.insert(slacks.end(), monthSlacks.begin(), monthSlacks.end());
        }
        EXPECT_EQ(slacks.empty(), p.IsTwoComponent()) << name;

        auto speed = [&](double t) { return StreamMps(p.ComputeVelocity(pvc::CDateTime(t)).GetSpeed()); };
        std::vector<double> slackMinutes, turnMinutes;
        double worstRate = 0;
        for (const SStreamSample& s : theirs)
        {
            const double t = s.time.GetValue();
            if (s.kind == 'S')
            {
                const auto nearest =
                    std::min_element(slacks.begin(), slacks.end(),
                                     [t](const auto& a, const auto& b)
                                     { return std::fabs(a.GetValue() - t) < std::fabs(b.GetValue() - t); });
                ASSERT_NE(nearest, slacks.end()) << name;
                const double minutes = std::fabs(nearest->GetValue() - t) * 1440;
                EXPECT_LE(minutes, 1.75) << name << " slack " << s.time.ToText().toStdString();
                slackMinutes.push_back(minutes);
                continue;
            }
            // Flat turns (a rate that changes by less than 0.05 m/s within an hour) are left out: each
            // predictor collapses them by its own rule.
            if (std::fabs(speed(t + 60 * kMinute) - s.rate) < 0.05 &&
                std::fabs(speed(t - 60 * kMinute) - s.rate) < 0.05)
                continue;
            const auto nearest = std::min_element(
                maxima.begin(), maxima.end(),
                [t](const auto& a, const auto& b)
                { return std::fabs(a.time.GetValue() - t) < std::fabs(b.time.GetValue() - t); });
            ASSERT_NE(nearest, maxima.end()) << name;
            const double minutes = std::fabs(nearest->time.GetValue() - t) * 1440;
            EXPECT_LE(minutes, 2.0) << name << " turn " << s.time.ToText().toStdString();
            turnMinutes.push_back(minutes);
            const double rate = StreamMps(nearest->velocity.GetSpeed());
            EXPECT_NEAR(rate, s.rate, 0.005) << name << " turn " << s.time.ToText().toStdString();
            worstRate = std::max(worstRate, std::fabs(rate - s.rate));
        }
        EXPECT_GT(turnMinutes.size(), 200u) << name;
        // The share of an order: the median (0.5) or the 95th percentile (0.95).
        const auto share = [](std::vector<double> v, double p)
        {
            std::sort(v.begin(), v.end());
            return v.empty() ? 0.0 : v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
        };
        EXPECT_LE(share(turnMinutes, 0.5), 0.6) << name;
        EXPECT_LE(share(turnMinutes, 0.95), 1.5) << name;
        EXPECT_LE(share(slackMinutes, 0.5), 0.6) << name;
        EXPECT_LE(share(slackMinutes, 0.95), 1.25) << name;
        std::printf(
            "%-18s events: %zu turns and %zu slacks ours, %zu theirs; %zu turns compared, median %.2f, "
            "p95 %.2f, worst %.2f min, rates within %.4f m/s; slacks median %.2f, p95 %.2f, worst "
            "%.2f min\n",
            name, maxima.size(), slacks.size(), theirs.size(), turnMinutes.size(), share(turnMinutes, 0.5),
            share(turnMinutes, 0.95), share(turnMinutes, 1), worstRate, share(slackMinutes, 0.5),
            share(slackMinutes, 0.95), share(slackMinutes, 1));
    }
}
// A function of time with sign changes at the given times (minutes apart from them it is far from 0).
std::function<double(const pvc::CDateTime&)> ZerosAt(std::vector<pvc::CDateTime> zeros)
{
    return [zeros = std::move(zeros)](const pvc::CDateTime& t)
    {
        double f = 1;
        for (const pvc::CDateTime& z : zeros)
            f *= (t.GetValue() - z.GetValue()) * 1440;
        return f;
    };
}

std::vector<double> MinutesAfter(const std::vector<pvc::CDateTime>& times, const pvc::CDateTime& origin)
{
    std::vector<double> out;
    for (const pvc::CDateTime& t : times)
        out.push_back((t.GetValue() - origin.GetValue()) * 1440);
    return out;
}

// The scan's rules, on functions whose zeros are known, in a zone an hour east of Greenwich (its days
// start at 23:00 UTC).
TEST(StreamHarmonicPredictor, ScanRules)
{
    const pvc::CTimeZone zone = pvc::CTimeZone::FromBias(pvc::CDateTimeSpan(-1.0 / 24));
    const pvc::CDateTime midnight = StreamUtc(2025, 6, 1, 23); // 2 June 00:00 in the zone
    auto at = [&](double minutes) { return pvc::CDateTime(midnight.GetValue() + minutes * kMinute); };
    const pvc::CDateTime start = at(-12 * 60);
    const pvc::CDateTimeSpan span(2.0);
    std::vector<pvc::CDateTime> times;

    // Events are cut to the whole minute after a search to about half a minute.
    ScanStreamEvents(times, ZerosAt({at(-300.4), at(200.7)}), start, span, zone);
    const std::vector<double> found = MinutesAfter(times, midnight);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_NEAR(found[0], -300.4, 1.5);
    EXPECT_NEAR(found[1], 200.7, 1.5);
    for (const double m : found)
        EXPECT_NEAR(m, std::round(m), 1e-4);

    // Two turns that only the grid's new start at midnight tells apart: 10 minutes apart the later one
    // stays, 20 minutes apart the earlier one.
    ScanStreamEvents(times, ZerosAt({at(-5), at(5)}), start, span, zone);
    ASSERT_EQ(times.size(), 1u);
    EXPECT_NEAR(MinutesAfter(times, midnight)[0], 5, 1.5);
    ScanStreamEvents(times, ZerosAt({at(-10), at(10)}), start, span, zone);
    ASSERT_EQ(times.size(), 1u);
    EXPECT_NEAR(MinutesAfter(times, midnight)[0], -10, 1.5);

    // Events between the start of the zone's day and the start, or at or after the end, are not reported.
    ScanStreamEvents(times, ZerosAt({at(-20 * 60), at(-14 * 60), at(35 * 60), at(37 * 60)}), start, span,
                     zone);
    ASSERT_EQ(times.size(), 1u);
    EXPECT_NEAR(MinutesAfter(times, midnight)[0], 35 * 60, 1.5);

    // Nothing in an empty or reversed range.
    for (const double days : {0.0, -1.0, std::nan("")})
    {
        ScanStreamEvents(times, ZerosAt({at(60)}), start, pvc::CDateTimeSpan(days), zone);
        EXPECT_TRUE(times.empty()) << days;
    }
}

TEST(StreamHarmonicPredictor, SearchesOfEachKind)
{
    const CStreamHarmonicPredictor axis = MakeStream(SingleAxis());
    const CStreamHarmonicPredictor two = MakeStream(TwoComponent());
    const pvc::CDateTime start = StreamUtc(2025, 6, 1, 7, 30);
    const pvc::CDateTimeSpan span(3.0);

    // A single axis: maxima alternate between the flood and the ebb bearing, slack waters lie between.
    std::vector<SVelocityEvent> maxima;
    std::vector<pvc::CDateTime> slacks;
    axis.FindMaxEbbFlood(maxima, start, span);
    axis.FindSlackWater(slacks, start, span);
    ASSERT_GE(maxima.size(), 10u);
    ASSERT_GE(slacks.size(), 10u);
    for (std::size_t i = 0; i < maxima.size(); ++i)
    {
        EXPECT_GE(maxima[i].time, start);
        EXPECT_LT(maxima[i].time.GetValue(), start.GetValue() + 3.0);
        if (i > 0)
        {
            EXPECT_GT(maxima[i].time, maxima[i - 1].time);
        }
        EXPECT_EQ(maxima[i].velocity, axis.ComputeVelocity(maxima[i].time));
        EXPECT_LT(std::fabs(axis.ComputeComponentRate(0, maxima[i].time)), 0.02) << "a turn of the component";
    }
    for (const pvc::CDateTime& t : slacks)
        EXPECT_LT(std::fabs(axis.ComputeComponent(0, t)), 0.05) << "slack within the minute";

    // Two components: turns of the speed, no slack water.
    two.FindMaxEbbFlood(maxima, start, span);
    two.FindSlackWater(slacks, start, span);
    EXPECT_TRUE(slacks.empty());
    ASSERT_GE(maxima.size(), 20u) << "the speed of an ellipse turns four times a cycle";
    for (const SVelocityEvent& e : maxima)
    {
        const double before =
            StreamMps(two.ComputeVelocity(pvc::CDateTime(e.time.GetValue() - 20 * kMinute)).GetSpeed());
        const double after =
            StreamMps(two.ComputeVelocity(pvc::CDateTime(e.time.GetValue() + 20 * kMinute)).GetSpeed());
        const double here = StreamMps(e.velocity.GetSpeed());
        EXPECT_TRUE((here >= before - 1e-3 && here >= after - 1e-3) ||
                    (here <= before + 1e-3 && here <= after + 1e-3))
            << e.time.ToText().toStdString();
    }
}
} // namespace
