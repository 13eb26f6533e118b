#include "engine/TidalDiamondPredictor.h"

#include "engine/Harmonics.h"
#include "engine/PortHarmonicPredictor.h"
#include "engine/RecordError.h"
#include "engine/TestUnits.h"
#include "recordwriter/RecordWriter.h"
#include "testing/TestData.h"

#include <QFile>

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
using tide::testunits::kKnot;
// Times near day 739000 carry about 1e-10 day: rows and weights come out to about 1e-8.

pvc::CDateTime DiamondUtc(int y, int mo, int d, int h = 0, int mi = 0)
{
    return pvc::CDateTime::FromLocalDateTime(y, mo, d, h, mi, 0, 0, pvc::CTimeZone::GetDefault(),
                                             pvc::CDateTime::AutomaticDst);
}

double DiamondMps(const pvc::CSpeed& s)
{
    return s.GetValue(pvc::CSpeed::MetresPerSecond);
}

double DiamondDegrees(const pvc::CAngle& a)
{
    return a.GetValue(pvc::CAngle::Degrees);
}

// A reference port of given events, springs and neaps and mean ranges.
class CFakeReference : public CDiamondReference
{
public:
    std::vector<SEvent> events;
    bool springAnswered = true;
    pvc::CDateTime spring;
    pvc::CDateTime neap;
    double springRange = 0;
    double neapRange = 0;
    std::optional<double> meanSpringRange;
    std::optional<double> meanNeapRange;
    pvc::CTimeZone zone = pvc::CTimeZone::FromBias(pvc::CDateTimeSpan(-60.0 / 1440));
    std::vector<bool> asked; // lowWaters of each GetEvents call

    void GetEvents(std::vector<SEvent>& out, const pvc::CDateTime& start, const pvc::CDateTimeSpan& duration,
                   bool lowWaters) override
    {
        asked.push_back(lowWaters);
        out.clear();
        for (const SEvent& e : events)
        {
            if (e.highWater == (lowWaters ? 0 : 1) && e.time >= start &&
                e.time.GetValue() < start.GetValue() + duration.GetValue())
                out.push_back(e);
        }
    }
    bool GetSpringAndNeap(const pvc::CDateTime&, pvc::CDateTime& s, pvc::CDistance& sr, pvc::CDateTime& n,
                          pvc::CDistance& nr) override
    {
        s = spring;
        n = neap;
        sr = pvc::CDistance(springRange, pvc::CDistance::Metres);
        nr = pvc::CDistance(neapRange, pvc::CDistance::Metres);
        return springAnswered;
    }
    bool GetSpringRange(double& metres) const override
    {
        metres = meanSpringRange.value_or(0);
        return meanSpringRange.has_value();
    }
    bool GetNeapRange(double& metres) const override
    {
        metres = meanNeapRange.value_or(0);
        return meanNeapRange.has_value();
    }
    pvc::CTimeZone GetTimeZone() const override { return zone; }
};

const pvc::CDateTime kBase = DiamondUtc(2025, 6, 1);

pvc::CDateTime DiamondAt(double hours)
{
    return pvc::CDateTime(kBase.GetValue() + hours * kHour);
}

// High waters every 12.4 hours from kBase and low waters half-way between, fifteen of each either side.
std::vector<SEvent> DiamondTides(double interval = 12.4)
{
    std::vector<SEvent> out;
    for (int k = -15; k <= 15; ++k)
    {
        out.push_back({DiamondAt(k * interval), pvc::CDistance(4, pvc::CDistance::Metres), 1, 0});
        out.push_back({DiamondAt((k + 0.5) * interval), pvc::CDistance(1, pvc::CDistance::Metres), 0, 0});
    }
    return out;
}

// Row i of the 13-row table: bearing 10 i degrees, spring rate 1 + 0.1 i knots, neap rate 0.5 + 0.1 i.
CRecordWriter Hourly(int type = 7)
{
    std::vector<double> bearings, springs, neaps;
    for (int i = 0; i < 13; ++i)
    {
        bearings.push_back(10.0 * i);
        springs.push_back(1.0 + 0.1 * i);
        neaps.push_back(0.5 + 0.1 * i);
    }
    CRecordWriter w(type);
    w.Bearings(15, bearings).Rates(16, springs).Rates(17, neaps).Flag(false);
    return w;
}

// Row i of the 25-row table: bearing 5 i degrees, spring rate 2 + 0.1 i knots, neap rate 1 + 0.1 i.
CRecordWriter HalfHourly(bool aroundLowWater = false)
{
    std::vector<double> bearings, springs, neaps;
    for (int i = 0; i < 25; ++i)
    {
        bearings.push_back(5.0 * i);
        springs.push_back(2.0 + 0.1 * i);
        neaps.push_back(1.0 + 0.1 * i);
    }
    CRecordWriter w(22);
    w.Bearings(18, bearings).Rates(19, springs).Rates(20, neaps).Flag(aroundLowWater);
    return w;
}

struct SDiamond
{
    std::unique_ptr<CTidalDiamondPredictor> predictor;
    CFakeReference* reference = nullptr;
};

SDiamond MakeDiamond(const CRecordWriter& writer)
{
    auto reference = std::make_unique<CFakeReference>();
    reference->events = DiamondTides();
    CFakeReference* raw = reference.get();
    return {std::make_unique<CTidalDiamondPredictor>(writer.PlainText().c_str(), std::move(reference)), raw};
}

RecordFault DiamondLoadFault(const std::string& record)
{
    try
    {
        CTidalDiamondPredictor predictor(record.c_str(), nullptr);
    }
    catch (const CRecordException& e)
    {
        return e.GetFault();
    }
    ADD_FAILURE() << "loaded: " << record;
    return RecordFault::InvalidData;
}

TEST(TidalDiamondPredictor, RecordFaults)
{
    ASSERT_NO_THROW(MakeDiamond(Hourly()));
    ASSERT_NO_THROW(MakeDiamond(HalfHourly()));
    const std::vector<double> thirteen(13, 1.0);
    const std::vector<std::string> twelve(12, "10");
    struct SCase
    {
        const char* what;
        std::string record;
        RecordFault fault;
    };
    const SCase cases[] = {
        {"type 5 (a harmonic stream)", Hourly(5).PlainText(), RecordFault::WrongType},
        {"empty text", "", RecordFault::WrongType},
        {"12 bearings", Hourly().Raw(15, twelve).PlainText(), RecordFault::InvalidData},
        {"a rate that is no number", Hourly().Raw(17, std::vector<std::string>(13, "x")).PlainText(),
         RecordFault::InvalidData},
        {"flag 2", Hourly().Raw(21, {"2"}).PlainText(), RecordFault::InvalidData},
        {"no table at all", CRecordWriter(7).Flag(true).PlainText(), RecordFault::InvalidData},
        {"a 25-row record among the 13-row ones",
         Hourly().Rates(19, std::vector<double>(25, 1.0)).PlainText(), RecordFault::InvalidData},
        {"a 13-row record among the 25-row ones", HalfHourly().Rates(16, thirteen).PlainText(),
         RecordFault::InvalidData},
        {"no tag 21",
         CRecordWriter(7).Bearings(15, thirteen).Rates(16, thirteen).Rates(17, thirteen).PlainText(),
         RecordFault::MissingData},
        {"no neap rates", CRecordWriter(7).Bearings(15, thirteen).Rates(16, thirteen).Flag(false).PlainText(),
         RecordFault::MissingData},
        {"25 rows without tag 20",
         CRecordWriter(22)
             .Bearings(18, std::vector<double>(25, 0.0))
             .Rates(19, std::vector<double>(25, 1.0))
             .Flag(false)
             .PlainText(),
         RecordFault::MissingData},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(DiamondLoadFault(c.record), c.fault) << c.what;
}

TEST(TidalDiamondPredictor, ReadsTheTable)
{
    const SDiamond hourly = MakeDiamond(Hourly().Marker().DaysToSprings(3));
    std::vector<SDiamondRow> rows;
    bool aroundLowWater = true;
    hourly.predictor->GetTable(rows, aroundLowWater);
    ASSERT_EQ(rows.size(), 13u);
    EXPECT_FALSE(aroundLowWater);
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        EXPECT_NEAR(rows[i].offset.GetValue(), (static_cast<double>(i) - 6) / 24, 1e-12) << i;
        EXPECT_EQ(DiamondDegrees(rows[i].bearing), 10.0 * static_cast<double>(i));
        EXPECT_NEAR(DiamondMps(rows[i].springRate), (1.0 + 0.1 * static_cast<double>(i)) * kKnot, 1e-12);
        EXPECT_NEAR(DiamondMps(rows[i].neapRate), (0.5 + 0.1 * static_cast<double>(i)) * kKnot, 1e-12);
    }
    EXPECT_EQ(rows[0].offset.GetValue(), -0.25);
    EXPECT_EQ(hourly.predictor->GetDaysToSprings(), 3);
    EXPECT_TRUE(pvc::CTimeZone::FromBias(pvc::CDateTimeSpan(-60.0 / 1440)) == hourly.predictor->GetZone());

    const SDiamond halfHourly = MakeDiamond(HalfHourly(true).Raw(23, {"258"}).Raw(22, {"5"}));
    halfHourly.predictor->GetTable(rows, aroundLowWater);
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_TRUE(aroundLowWater);
    EXPECT_NEAR(rows[1].offset.GetValue(), -5.5 / 24, 1e-12);
    EXPECT_EQ(rows[12].offset.GetValue(), 0.0);
    EXPECT_EQ(DiamondDegrees(rows[24].bearing), 120.0);
    EXPECT_EQ(halfHourly.predictor->GetDaysToSprings(), 2);
}

// The velocity of a 13-row table at points worked by hand. The reference has high waters every 12.4
// hours from 1 June 00:00, neaps at -2 days and springs at +5 days (so f = (t + 2 days) / 7 days), ranges
// there of 2.4 m and 5 m against mean ranges of 3 m and 4 m: neap rates x 0.8, spring rates x 1.25.
TEST(TidalDiamondPredictor, VelocityWorkedByHand)
{
    const SDiamond d = MakeDiamond(Hourly());
    CFakeReference& ref = *d.reference;
    ref.neap = DiamondAt(-48);
    ref.spring = DiamondAt(120);
    ref.neapRange = 2.4;
    ref.springRange = 5.0;
    ref.meanNeapRange = 3.0;
    ref.meanSpringRange = 4.0;

    // rate of row i at spring fraction f, scaled; the velocity of a rate and bearing.
    auto rate = [](int i, double f)
    { return ((1.0 + 0.1 * i) * 1.25 * f + (0.5 + 0.1 * i) * 0.8 * (1 - f)) * kKnot; };
    auto vector = [](double bearing, double r)
    { return pvc::CVelocity::FromBrgAndSpeed(pvc::CBrg(bearing, pvc::CAngle::Degrees), r); };
    auto expect = [&](double hours, const pvc::CVelocity& expected, const char* what)
    {
        pvc::CVelocity v;
        ASSERT_EQ(d.predictor->GetVelocityAt(DiamondAt(hours), v), Result_Success) << what;
        EXPECT_NEAR(v.GetEast(), expected.GetEast(), 1e-7) << what;
        EXPECT_NEAR(v.GetNorth(), expected.GetNorth(), 1e-7) << what;
    };

    // At the high water: row 6, f = 2/7.
    expect(0, vector(60, rate(6, 2.0 / 7)), "at high water");
    // 2.5 hours after the high water of 12.4 h: row 8.5 half-way between rows 8 and 9.
    const double f = (12.4 + 2.5 + 48) / 168;
    expect(12.4 + 2.5, vector(80, rate(8, f)) * 0.5 + vector(90, rate(9, f)) * 0.5, "between rows");
    // At the neap and at the spring time: neap rates alone, spring rates alone (both times lie on high
    // waters of a reference with a 12 h interval).
    ref.events = DiamondTides(12.0);
    expect(-48, vector(60, rate(6, 0)), "at neaps");
    expect(120, vector(60, rate(6, 1)), "at springs");
    // 6.1 hours after a high water whose successor comes 12.4 hours later: x = 12.1, gap 0.4, w = 0.25,
    // a quarter of the way from the last row to the first.
    ref.events = DiamondTides();
    const double g = (6.1 + 48) / 168;
    expect(6.1, vector(120, rate(12, g)) * 0.75 + vector(0, rate(0, g)) * 0.25, "beyond the table");
    // With the successor 30 hours later the gap is 12 hours: 9 hours after, x = 15 and w = (15 - 12) / 12.
    ref.events = DiamondTides(30);
    const double h = (9 + 48) / 168.0;
    expect(9, vector(120, rate(12, h)) * 0.75 + vector(0, rate(0, h)) * 0.25, "gap limited to 12 hours");
    // A high water missing (the next 40 hours on): past the gap the first row holds rather than the rows
    // being carried on beyond themselves.
    ref.events = {{DiamondAt(-10), {}, 1, 0}, {DiamondAt(0), {}, 1, 0}, {DiamondAt(40), {}, 1, 0}};
    const double k = (19 + 48) / 168.0;
    expect(19, vector(0, rate(0, k)), "weight held at the first row");
    EXPECT_FALSE(ref.asked.empty());
    EXPECT_FALSE(ref.asked.back()) << "high waters for a table around high water";
}

// What the spring and neap query gives, or fails to give.
TEST(TidalDiamondPredictor, SpringsAndNeaps)
{
    const SDiamond d = MakeDiamond(Hourly());
    CFakeReference& ref = *d.reference;
    ref.neap = DiamondAt(-48);
    ref.spring = DiamondAt(120);
    ref.neapRange = 2.4;
    ref.springRange = 5.0;
    const double f = 48.0 / 168;
    auto speed = [&](const pvc::CDateTime& t)
    {
        pvc::CVelocity v;
        EXPECT_EQ(d.predictor->GetVelocityAt(t, v), Result_Success);
        return DiamondMps(v.GetSpeed());
    };

    // A reference without levels: no scaling.
    EXPECT_NEAR(speed(DiamondAt(0)), (1.6 * f + 1.1 * (1 - f)) * kKnot, 1e-7);
    // Mean ranges of 1 mm or less scale nothing; each scale applies on its own.
    ref.meanNeapRange = 0.001;
    ref.meanSpringRange = 4.0;
    EXPECT_NEAR(speed(DiamondAt(0)), (1.6 * 1.25 * f + 1.1 * (1 - f)) * kKnot, 1e-7);

    // A reference that cannot answer puts the time half-way between neaps and springs, unscaled.
    ref.springAnswered = false;
    EXPECT_NEAR(speed(DiamondAt(0)), (1.6 * 0.5 + 1.1 * 0.5) * kKnot, 1e-7);
    // Nor does an answer with the spring and the neap at one time divide by zero: the same as no answer.
    ref.springAnswered = true;
    ref.spring = ref.neap = pvc::CDateTime(693960.0);
    const double s = speed(DiamondAt(0));
    EXPECT_TRUE(std::isfinite(s));
    EXPECT_NEAR(s, (1.6 * 0.5 + 1.1 * 0.5) * kKnot, 1e-7);
}

TEST(TidalDiamondPredictor, HalfHourlyAndAroundLowWater)
{
    // Three hours after low water on a 25-row table centred on low water: x = 3 x 2 + 12 = 18, row 18.
    const SDiamond d = MakeDiamond(HalfHourly(true));
    CFakeReference& ref = *d.reference;
    ref.springAnswered = false;
    pvc::CVelocity v;
    ASSERT_EQ(d.predictor->GetVelocityAt(DiamondAt(6.2 + 3), v), Result_Success);
    EXPECT_TRUE(ref.asked.back()) << "low waters";
    EXPECT_NEAR(DiamondDegrees(v.GetDirection()), 90.0, 1e-7);
    EXPECT_NEAR(DiamondMps(v.GetSpeed()), (3.8 * 0.5 + 2.8 * 0.5) * kKnot, 1e-7);
}

// Between rows of opposite bearings the vectors cancel: the rate passes through a minimum at slack.
TEST(TidalDiamondPredictor, OppositeBearingsPassThroughSlack)
{
    std::vector<double> bearings(13, 0.0), rates(13, 2.0);
    for (int i = 7; i < 13; ++i)
        bearings[static_cast<std::size_t>(i)] = 180.0;
    const SDiamond d =
        MakeDiamond(CRecordWriter(7).Bearings(15, bearings).Rates(16, rates).Rates(17, rates).Flag(false));
    d.reference->springAnswered = false;
    pvc::CVelocity v;
    ASSERT_EQ(d.predictor->GetVelocityAt(DiamondAt(0.5), v), Result_Success);
    EXPECT_NEAR(DiamondMps(v.GetSpeed()), 0.0, 1e-7);
    ASSERT_EQ(d.predictor->GetVelocityAt(DiamondAt(0.75), v), Result_Success);
    EXPECT_NEAR(DiamondMps(v.GetSpeed()), 1.0 * kKnot, 1e-7);
    EXPECT_NEAR(DiamondDegrees(v.GetDirection()), 180.0, 1e-7);
}

TEST(TidalDiamondPredictor, FailedReference)
{
    const SDiamond d = MakeDiamond(Hourly());
    CFakeReference& ref = *d.reference;
    auto result = [&](double hours)
    {
        pvc::CVelocity v(1, 1);
        const tagResultCode code = d.predictor->GetVelocityAt(DiamondAt(hours), v);
        if (code != Result_Success)
        {
            EXPECT_EQ(v, pvc::CVelocity()) << "a zero velocity with a failure";
        }
        return code;
    };
    EXPECT_EQ(result(0), Result_Success);

    // Two high waters are too few, in both ranges asked for.
    ref.events = {{DiamondAt(0), {}, 1, 0}, {DiamondAt(12.4), {}, 1, 0}};
    ref.asked.clear();
    EXPECT_EQ(result(3), Result_FailedReferencePort);
    EXPECT_EQ(ref.asked.size(), 2u);
    // Beyond the table with no neighbour event on that side: 7 hours before the first or after the last.
    ref.events = {{DiamondAt(-30), {}, 1, 0}, {DiamondAt(-20), {}, 1, 0}, {DiamondAt(-10), {}, 1, 0}};
    EXPECT_EQ(result(-15), Result_Success);
    EXPECT_EQ(result(-7), Result_Success);
    EXPECT_EQ(result(-3), Result_FailedReferencePort);
    EXPECT_EQ(result(-37), Result_FailedReferencePort);
    // No reference at all.
    CTidalDiamondPredictor alone(Hourly().PlainText().c_str(), nullptr);
    pvc::CVelocity v;
    EXPECT_EQ(alone.GetVelocityAt(DiamondAt(0), v), Result_FailedReferencePort);
}

// A harmonic port as the reference: the diamond follows its high waters, springs and neaps.
class CPortReference : public CDiamondReference
{
public:
    explicit CPortReference(const CPortHarmonicPredictor& port) : m_port(port) {}

    void GetEvents(std::vector<SEvent>& out, const pvc::CDateTime& start, const pvc::CDateTimeSpan& duration,
                   bool lowWaters) override
    {
        std::vector<SEvent> all;
        m_port.GetEvents(all, start, duration);
        out.clear();
        int previous = 0;
        for (const SEvent& e : all)
        {
            if (e.highWater == (lowWaters ? 0 : 1) && !(previous == e.highWater && !out.empty()))
                out.push_back(e);
            previous = e.highWater;
        }
    }
    bool GetSpringAndNeap(const pvc::CDateTime& time, pvc::CDateTime& spring, pvc::CDistance& springRange,
                          pvc::CDateTime& neap, pvc::CDistance& neapRange) override
    {
        return m_port.GetNearestSpringAndNeapWithRanges(time, spring, springRange, neap, neapRange);
    }
    bool GetSpringRange(double&) const override { return false; }
    bool GetNeapRange(double&) const override { return false; }
    pvc::CTimeZone GetTimeZone() const override { return m_port.GetTimeZone(); }

private:
    const CPortHarmonicPredictor& m_port;
};

QByteArray ReadStation(const char* name)
{
    return zvtest::ReadSourceFile(u"server/testdata/stations/"_s + QString::fromLatin1(name) + u".json"_s);
}

TEST(TidalDiamondPredictor, WithAHarmonicReference)
{
    const CPortHarmonicPredictor port(recordwriter::FromJson(ReadStation("boston")).PlainText().c_str(),
                                      std::make_shared<const CHarmonics>());
    CTidalDiamondPredictor diamond(Hourly().PlainText().c_str(), std::make_unique<CPortReference>(port));
    EXPECT_TRUE(diamond.GetZone() == port.GetTimeZone());

    std::vector<SEvent> events;
    port.GetEvents(events, DiamondUtc(2025, 9, 1), pvc::CDateTimeSpan(10.0));
    int highWaters = 0;
    for (const SEvent& e : events)
    {
        if (e.highWater != 1)
            continue;
        ++highWaters;
        pvc::CDateTime spring, neap;
        pvc::CDistance springRange, neapRange;
        ASSERT_TRUE(port.GetNearestSpringAndNeapWithRanges(e.time, spring, springRange, neap, neapRange));
        const double f = (e.time.GetValue() - neap.GetValue()) / (spring.GetValue() - neap.GetValue());
        pvc::CVelocity v;
        ASSERT_EQ(diamond.GetVelocityAt(e.time, v), Result_Success);
        EXPECT_NEAR(DiamondDegrees(v.GetDirection()), 60.0, 1e-7) << "row 6 at high water";
        EXPECT_NEAR(DiamondMps(v.GetSpeed()), (1.6 * f + 1.1 * (1 - f)) * kKnot, 1e-7);
        // An hour later: row 7.
        ASSERT_EQ(diamond.GetVelocityAt(pvc::CDateTime(e.time.GetValue() + kHour), v), Result_Success);
        EXPECT_NEAR(DiamondDegrees(v.GetDirection()), 70.0, 1e-7);
    }
    EXPECT_GE(highWaters, 18);
}
} // namespace
