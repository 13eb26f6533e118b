// The predictors against the real prediction server: a harmonic port, a secondary port and a tidal
// diamond in a station cell, each loaded through activation of the registered library. Every answer
// must equal what the server's own object answers for the same record, so the client adds no error.

#include "api/ClientArrays.h"
#include "api/ClientFixture.h"
#include "com/ComBSTR.h"
#include "com/ComVariant.h"
#include "doc/Doc.h"
#include "doc/PredictorPort.h"
#include "doc/PredictorStream.h"
#include "doc/ServerAccess.h"
#include "doc/StationCellTesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;
using recordwriter::CRecordWriter;
namespace st = zvtest::stations;

namespace
{
using zvtest::kArea;
using zvtest::kDAV;

// Metres per second in one knot, about 0.5144. Diamond() writes its rates in knots and the rows
// come back in metres per second, so the expected values are multiplied by this.
constexpr double kServerKnot = 1852.0 / 3600.0;
// 06:00 on 14 September 2025: day 45914 counted from 30 December 1899, and a quarter of a day.
const pvc::CDateTime kServerSeptember2025 =
    pvc::CDateTime::FromOleDate(45914.25, pvc::CTimeZone::GetDefault(), 2);

const CRecordWriter& Boston()
{
    // Built on the first call and kept until the process ends, so a caller may hold the reference.
    // The station table of the harmonic test does just that.
    static const CRecordWriter boston = recordwriter::FromJson(zvtest::StationJson("boston"));
    return boston;
}

const CRecordWriter& Seattle()
{
    static const CRecordWriter seattle = recordwriter::FromJson(zvtest::StationJson("seattle"));
    return seattle;
}

// Thirteen rows: bearing 10 i - 10 degrees, spring rate 1 + 0.1 i knots, neap rate 0.5 + 0.1 i.
CRecordWriter Diamond()
{
    std::vector<double> bearings, springs, neaps;
    for (int i = 0; i < 13; ++i)
    {
        // Row 0 would come out as -10 degrees, so its equivalent 350 is written instead. Row 1
        // then gives 0 and row 12 gives 110.
        bearings.push_back(i == 0 ? 350.0 : 10.0 * i - 10);
        springs.push_back(1.0 + 0.1 * i);
        neaps.push_back(0.5 + 0.1 * i);
    }
    CRecordWriter w(7);
    // The one day to springs differs on purpose from the two days a predictor uses when it has no
    // server object, so the two sources can be told apart.
    w.Bearings(15, bearings).Rates(16, springs).Rates(17, neaps).Flag(false).DaysToSprings(1);
    return w;
}

std::string Record(const CRecordWriter& w, const char16_t* number)
{
    // The data version, area and station number all go into the enciphering, so a record has to be
    // loaded with the same three values it was written with.
    return w.Enciphered(kDAV, kArea, number).toStdString();
}

// Boston with a note, Seattle without, a secondary and a diamond on Boston, a port without a record, and
// a diamond whose reference is the secondary port.
std::string ServerCell()
{
    std::string b = st::CellHeader();
    // Six nodes with ids 1 to 6 and record numbers 3 to 8, spaced 100000 units apart so that no
    // two stations share a position. Node 1 lies at 500100000.
    for (std::uint32_t n = 1; n <= 6; ++n)
        b += st::Node(static_cast<std::uint16_t>(2 + n), n, 500000000 + 100000 * static_cast<std::int32_t>(n));
    // The records are kept in named strings because the Station calls below take bare pointers
    // into them.
    const std::string boston = Record(Boston(), u"8443970"), seattle = Record(Seattle(), u"9447130");
    const std::string secondary = Record(zvtest::SecondaryOnBoston(4), u"0456");
    const std::string diamond = Record(Diamond(), u"D1"), diamond2 = Record(Diamond(), u"D2");
    b += st::Station(10, 140, 1, 1, "8443970,BOSTON", "USA~Note~", boston.c_str());
    b += st::Station(11, 140, 2, 2, "9447130,SEATTLE", "USA", seattle.c_str());
    b += st::Station(12, 141, 3, 3, "0456,SECONDARY", "USA", secondary.c_str());
    b += st::Station(13, 137, 4, 4, "D1,", "", diamond.c_str());
    b += st::Station(14, 140, 5, 5, "0999,NO RECORD", "USA", nullptr);
    b += st::Station(15, 137, 6, 6, "D2,", "", diamond2.c_str());
    // The first id in a link is the reference and the rest depend on it: station 1, Boston, serves
    // the secondary port 3 and the diamond 4. The second link makes the secondary port 3 the
    // reference of the diamond 6, which is the case the client must refuse, as a reference has to
    // be a harmonic port.
    b += st::Link(20, 7, {1, 3, 4});
    b += st::Link(21, 8, {3, 6});
    return b;
}

// Every answer of the predictor against the server object loaded with the same record.
void ExpectSameAnswers(hv::CPredictorPortHarmonic* predictor, const com::CComPtr<IPortHarmonic3>& direct, long bias)
{
    // A failed ASSERT leaves this helper but not the test that called it, so the loop over the
    // stations still goes on to the next port.
    ASSERT_NE(predictor, nullptr);
    ASSERT_NE(predictor->GetServerObject(), nullptr);
    EXPECT_TRUE(predictor->IsHeightAvailable());
    EXPECT_TRUE(predictor->IsHighLowWaterAvailable());
    EXPECT_TRUE(predictor->IsLevelsAvailable());
    EXPECT_FALSE(predictor->IsHighLowWaterApproximate());
    EXPECT_EQ(predictor->GetZoneTime().Bias, bias);
    // Starts at -1 because the predictor answers 0 when it has no type. A value the server left
    // unset could then not pass as equal.
    int type = -1;
    ASSERT_EQ(direct->get_TideType(&type), S_OK);
    EXPECT_EQ(predictor->GetTideType(), type);

    // Ten times, from 0 to 45 hours after the start. A step of five hours does not divide the
    // tide's period of about 12.4 hours, so the samples fall on different parts of the curve.
    for (int hour = 0; hour < 48; hour += 5)
    {
        const pvc::CDateTime t = kServerSeptember2025 + pvc::CDateTimeSpan::FromDays(hour / 24.0);
        pvc::CDistance height;
        ASSERT_TRUE(predictor->GetHeightAt(height, t));
        double expected = 0;
        tagResultCode result{};
        ASSERT_EQ(direct->PredictedHeight(hv::ToServerDate(t), &expected, &result), S_OK);
        EXPECT_NEAR(pvc::Metres(height), expected, 1e-9);
    }

    using Level = bool (hv::CPredictorPort::*)(pvc::CDistance&) const;
    using Method = HRESULT (IPort3::*)(double*, tagResultCode*);
    // Pairs each level of the client with the server method that should supply it. A mix-up in the
    // client, such as highest low water read from the lowest low water method, shows as a wrong
    // value in its row.
    const std::pair<Level, Method> levels[] = {
        {&hv::CPredictorPort::GetHighestHighWater, &IPort3::HighestHW},
        {&hv::CPredictorPort::GetLowestHighWater, &IPort3::LowestHW},
        {&hv::CPredictorPort::GetHighestLowWater, &IPort3::HighestLW},
        {&hv::CPredictorPort::GetLowestLowWater, &IPort3::LowestLW},
        {&hv::CPredictorPort::GetMeanSeaLevel, &IPort3::MeanSeaLevel},
        {&hv::CPredictorPort::GetHighestAstronomicalTide, &IPort3::HighestAstronomicalTide},
        {&hv::CPredictorPort::GetLowestAstronomicalTide, &IPort3::LowestAstronomicalTide},
    };
    for (const auto& [level, method] : levels)
    {
        double expected = 0;
        tagResultCode result{};
        ASSERT_EQ((direct.p->*method)(&expected, &result), S_OK);
        // The -99 is a level no station has. When the server gives a result other than success,
        // the predictor must answer false and leave this value alone, so the check below expects
        // -99 again. On success it expects the server's height.
        pvc::CDistance got(-99, pvc::CDistance::Metres);
        EXPECT_EQ((predictor->*level)(got), result == Result_Success);
        EXPECT_NEAR(pvc::Metres(got), result == Result_Success ? expected : -99, 1e-9);
    }

    std::vector<hv::STimeHeight> events;
    ASSERT_TRUE(predictor->GetHighLowWaters(events, kServerSeptember2025, 3));
    com::CComVariant times, heights, flags;
    ASSERT_EQ(direct->PredictedHWLW(hv::ToServerDate(kServerSeptember2025), 3, &times, &heights, &flags),
              S_OK);
    // The three arrays run in parallel: element i of each describes the same event, with its time,
    // height and flags.
    const auto t = zvtest::Elements<DATE>(times, com::VT_DATE);
    const auto h = zvtest::Elements<double>(heights, com::VT_R8);
    const auto f = zvtest::Elements<std::int16_t>(flags, com::VT_I2);
    ASSERT_EQ(events.size(), t.size());
    // Three days of a tide turning about every 6.2 hours hold 11 or 12 events, so ten is a low
    // bound. It also guards the use of events 3 and 4 further down.
    ASSERT_GE(events.size(), 10u);
    for (std::size_t i = 0; i < events.size(); ++i)
    {
        // The difference is in days, so 86400 turns it into seconds. One second of tolerance
        // allows for rounding as the time passes through the date conversions.
        EXPECT_NEAR((events[i].time - hv::FromServerDate(t[i])).GetValue() * 86400, 0, 1);
        EXPECT_NEAR(pvc::Metres(events[i].height), h[i], 1e-9);
        // Bit 0 of the server's flags marks a high water, the same bit STimeHeight::SetFlags
        // reads.
        EXPECT_EQ(events[i].isHighWater, f[i] & 1);
        EXPECT_EQ(events[i].heightValidity, 1);
        EXPECT_EQ(events[i].timeValidity, 1);
        if (i > 0)
        {
            // Turning points must alternate between high and low. Two of a kind in a row would
            // mean that an event was lost or doubled.
            EXPECT_NE(events[i].isHighWater, events[i - 1].isHighWater);
        }
    }

    // The next and previous events come from the same answers.
    hv::STimeHeight next, previous;
    // A hundredth of a day is 14.4 minutes, far less than the gap between two turning points, so
    // this time lies between events 3 and 4. The next event must then be 4 and the previous one 3.
    const pvc::CDateTime middle = events[4].time + pvc::CDateTimeSpan::FromDays(-0.01);
    ASSERT_TRUE(predictor->GetNextHighLowWater(next, middle));
    EXPECT_NEAR((next.time - events[4].time).GetValue() * 86400, 0, 1);
    ASSERT_TRUE(predictor->GetPreviousHighLowWater(previous, middle));
    EXPECT_NEAR((previous.time - events[3].time).GetValue() * 86400, 0, 1);
}

class PredictorServer : public zvtest::ClientFixture
{
protected:
    void SetUp() override
    {
        ClientFixture::SetUp();
        st::Load(m_cell, ServerCell());
        ASSERT_EQ(m_cell.GetDiscreteFeatures().size(), 6u);
        ASSERT_EQ(m_direct.CoCreateInstance(CLSID_PortHarmonic), S_OK);
        // This object holds Boston's record apart from the client's own predictor. The secondary
        // and diamond tests hand it to their direct objects as the reference port.
        ASSERT_EQ(m_direct->Load(kDAV, kArea, com::CComBSTR(Boston().Enciphered(kDAV, kArea, u"8443970")),
                                 com::CComBSTR(u"8443970"_s)),
                  S_OK);
    }
    void TearDown() override
    {
        // Secondary stations first: they hold uses of their reference.
        for (const char16_t* number : {u"D2", u"D1", u"0456", u"8443970", u"9447130", u"0999"})
            while (Station(number)->GetPredictorUses() > 0)
                Station(number)->UsePredictor(false);
        // Released by hand because the member's destructor would run only after the base fixture
        // has been torn down.
        m_direct.Release();
        ClientFixture::TearDown();
    }

    hv::CFeature_Point* Station(const char16_t* number) { return st::ByNumber(m_cell, QString::fromUtf16(number)); }
    // Adds one use per call, which TearDown gives back. The result is null when the station has no
    // predictor or one of another class, so callers check it before going on.
    template <class P> P* Use(const char16_t* number)
    {
        hv::CFeature_Point* station = Station(number);
        station->UsePredictor(true);
        return dynamic_cast<P*>(station->GetPredictor());
    }

    // Secondary stations take their reference's use through the current document.
    hv::CDoc m_doc;
    // Declared after the document, so it is destroyed before it, and the document still exists
    // while the cell's features go.
    hv::CCell_AreaData m_cell{hv::CAreaNumber(kArea), kDAV};
    com::CComPtr<IPortHarmonic3> m_direct;
};

TEST_F(PredictorServer, HarmonicPortsAnswerWhatTheirServerObjectsAnswer)
{
    const struct
    {
        const char16_t* number;
        const CRecordWriter& record;
        long bias;
    } stations[] = {{u"8443970", Boston(), 300}, {u"9447130", Seattle(), 480}};
    for (const auto& station : stations)
    {
        SCOPED_TRACE(QString::fromUtf16(station.number).toStdString());
        com::CComPtr<IPortHarmonic3> direct;
        ASSERT_EQ(direct.CoCreateInstance(CLSID_PortHarmonic), S_OK);
        ASSERT_EQ(direct->Load(kDAV, kArea, com::CComBSTR(station.record.Enciphered(kDAV, kArea, station.number)),
                               com::CComBSTR(QString::fromUtf16(station.number))),
                  S_OK);
        ExpectSameAnswers(Use<hv::CPredictorPortHarmonic>(station.number), direct, station.bias);
    }
}

TEST_F(PredictorServer, SecondaryPortLoadsOnItsReferenceAndHoldsOneUseOfIt)
{
    // Nothing has used Boston so far in this test, so the one use counted below, and the predictor
    // Boston then has, can come only from the secondary port's loading.
    auto* secondary = Use<hv::CPredictorPortNonHarmonic>(u"0456");
    ASSERT_NE(secondary, nullptr);
    EXPECT_TRUE(secondary->HoldsReferenceUse());
    hv::CFeature_Point* boston = Station(u"8443970");
    EXPECT_EQ(boston->GetPredictorUses(), 1);
    ASSERT_NE(boston->GetPredictor(), nullptr);

    com::CComPtr<IPortNonHarmonic3> direct;
    ASSERT_EQ(direct.CoCreateInstance(CLSID_PortNonHarmonic), S_OK);
    com::CComPtr<IPortHarmonic> reference;
    // Load takes the reference as IPortHarmonic, while m_direct is held as IPortHarmonic3, so the
    // older interface is asked for first.
    ASSERT_EQ(m_direct.QueryInterface(&reference), S_OK);
    ASSERT_EQ(direct->Load(kDAV, kArea, com::CComBSTR(zvtest::SecondaryOnBoston(4).Enciphered(kDAV, kArea, u"0456")),
                           com::CComBSTR(u"0456"_s), reference),
              S_OK);
    for (int hour = 0; hour < 30; hour += 7)
    {
        const pvc::CDateTime t = kServerSeptember2025 + pvc::CDateTimeSpan::FromDays(hour / 24.0);
        pvc::CDistance height;
        double expected = 0;
        tagResultCode result{};
        // S_OK says just that the call worked. Whether there is a height at that time is told by
        // the result code, and the predictor folds both into one bool.
        ASSERT_EQ(direct->PredictedHeight(hv::ToServerDate(t), &expected, &result), S_OK);
        ASSERT_EQ(secondary->GetHeightAt(height, t), result == Result_Success);
        if (result == Result_Success)
        {
            EXPECT_NEAR(pvc::Metres(height), expected, 1e-9);
        }
    }
    std::vector<hv::STimeHeight> events;
    ASSERT_TRUE(secondary->GetHighLowWaters(events, kServerSeptember2025, 2));
    com::CComVariant times, heights, flags;
    ASSERT_EQ(direct->PredictedHWLW(hv::ToServerDate(kServerSeptember2025), 2, &times, &heights, &flags),
              S_OK);
    const auto h = zvtest::Elements<double>(heights, com::VT_R8);
    // Must hold before the loop, which indexes both lists by the server's count.
    ASSERT_EQ(events.size(), h.size());
    for (std::size_t i = 0; i < h.size(); ++i)
        EXPECT_NEAR(pvc::Metres(events[i].height), h[i], 1e-9);

    // The last use of the secondary gives the reference its use back.
    Station(u"0456")->UsePredictor(false);
    EXPECT_EQ(boston->GetPredictorUses(), 0);
    EXPECT_EQ(boston->GetPredictor(), nullptr);
}

TEST_F(PredictorServer, DiamondGivesItsRowsAndVelocitiesOnItsReference)
{
    auto* stream = Use<hv::CPredictorStreamNonHarmonic>(u"D1");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(Station(u"8443970")->GetPredictorUses(), 1);
    ASSERT_NE(stream->GetServer(), nullptr);
    // The same bias Boston itself answers in the harmonic test.
    EXPECT_EQ(stream->GetZoneTime().Bias, 300);

    std::vector<hv::SDiamondRow> rows;
    // Starts as true so that the false expected below has to be written by the call.
    bool centred = true;
    ASSERT_TRUE(stream->GetDiamondRows(rows, centred));
    EXPECT_FALSE(centred);
    ASSERT_EQ(rows.size(), 13u);
    for (int i = 0; i < 13; ++i)
    {
        // The rows are an hour apart around the middle one: row 0 is -360 minutes, row 6 is 0 and
        // row 12 is 360.
        EXPECT_EQ(rows[i].minutes, (i - 6) * 60) << i;
        EXPECT_NEAR(rows[i].bearing.GetValue(pvc::CAngle::Degrees), i == 0 ? 350 : 10.0 * i - 10, 1e-9);
        // Row 6, for example, has 1.6 knots at springs, about 0.823 metres per second.
        EXPECT_NEAR(rows[i].springRate, (1.0 + 0.1 * i) * kServerKnot, 1e-9);
        EXPECT_NEAR(rows[i].neapRate, (0.5 + 0.1 * i) * kServerKnot, 1e-9);
    }

    com::CComPtr<IStreamNonHarmonic2> direct;
    ASSERT_EQ(direct.CoCreateInstance(CLSID_StreamNonHarmonic), S_OK);
    com::CComPtr<IPortHarmonic> reference;
    ASSERT_EQ(m_direct.QueryInterface(&reference), S_OK);
    ASSERT_EQ(direct->Load(kDAV, kArea, com::CComBSTR(Diamond().Enciphered(kDAV, kArea, u"D1")),
                           com::CComBSTR(u"D1"_s), reference),
              S_OK);
    for (int hour = 0; hour < 24; hour += 3)
    {
        const pvc::CDateTime t = kServerSeptember2025 + pvc::CDateTimeSpan::FromDays(hour / 24.0);
        double rate = 0, bearing = 0;
        tagResultCode result{};
        ASSERT_EQ(direct->PredictedVelocity(hv::ToServerDate(t), &rate, &bearing, &result), S_OK);
        pvc::CVelocity velocity;
        ASSERT_EQ(stream->GetVelocityAt(velocity, t), result == Result_Success);
        const pvc::CVelocity expected =
            pvc::CVelocity::FromBrgAndSpeed(pvc::CBrg(bearing, pvc::CAngle::Degrees), rate);
        // Compared by components, since two nearly equal directions either side of north, such as
        // 359.9 and 0.1 degrees, have bearings far apart.
        EXPECT_NEAR(velocity.GetEast(), expected.GetEast(), 1e-9);
        EXPECT_NEAR(velocity.GetNorth(), expected.GetNorth(), 1e-9);
    }
}

TEST_F(PredictorServer, StationsWithoutAServerObjectAnswerNotAvailable)
{
    // No record: the standard object is made but never loaded, and not kept.
    auto* bare = Use<hv::CPredictorPortHarmonic>(u"0999");
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->GetServerObject(), nullptr);
    // A marker value: both failing calls below must leave the 7 metres untouched.
    pvc::CDistance height(7, pvc::CDistance::Metres);
    EXPECT_FALSE(bare->GetHeightAt(height, kServerSeptember2025));
    EXPECT_FALSE(bare->GetHighestHighWater(height));
    EXPECT_EQ(pvc::Metres(height), 7);
    // Two placeholder events that must survive, because without a server object the list is left
    // as it was.
    std::vector<hv::STimeHeight> events(2);
    EXPECT_FALSE(bare->GetHighLowWaters(events, kServerSeptember2025, 1));
    EXPECT_EQ(events.size(), 2u);
    EXPECT_TRUE(bare->GetZoneTime() == pvc::CTimeZone::GetDefault());
    EXPECT_EQ(bare->GetTideType(), 0);
    // Bits 9 and 11, the astro and notice pages: 0x200 + 0x800. The pages that need predictions
    // are gone, and so is the note page, as this station has no note.
    EXPECT_EQ(bare->ComputePageMask(), 0xA00u);

    // A diamond on a secondary port: no reference use, no object, springs two days after the phases.
    auto* orphan = Use<hv::CPredictorStreamNonHarmonic>(u"D2");
    ASSERT_NE(orphan, nullptr);
    EXPECT_FALSE(orphan->HoldsReferenceUse());
    EXPECT_EQ(orphan->GetServer(), nullptr);
    EXPECT_EQ(Station(u"0456")->GetPredictorUses(), 0);
    // Starts with one row, which the failing call must clear. This differs from the high and low
    // waters of a port without a server object, where the list is kept.
    std::vector<hv::SDiamondRow> rows(1);
    bool centred = false;
    EXPECT_FALSE(orphan->GetDiamondRows(rows, centred));
    EXPECT_TRUE(rows.empty());
    // The record of D2 says one day, but it was never loaded, so the answer must match the
    // fallback of two days.
    EXPECT_EQ(orphan->GetDaysToNearestSprings(kServerSeptember2025, pvc::CTimeZone::GetDefault()),
              hv::GetDaysToNearestSprings(kServerSeptember2025, pvc::CTimeZone::GetDefault(), 2));
}

TEST_F(PredictorServer, PageMasksFollowAvailabilityAndTheNote)
{
    auto* boston = Use<hv::CPredictorPortHarmonic>(u"8443970");
    auto* seattle = Use<hv::CPredictorPortHarmonic>(u"9447130");
    ASSERT_TRUE(boston && seattle);
    // All twelve page bits, 0 to 11. Boston has a note and its server object answers heights,
    // events and levels.
    EXPECT_EQ(boston->ComputePageMask(), 0xFFFu);
    // The same mask without bit 10, 0x400, the note page: Seattle's station text carries no note.
    EXPECT_EQ(seattle->ComputePageMask(), 0xBFFu);

    auto* stream = Use<hv::CPredictorStreamNonHarmonic>(u"D1");
    EXPECT_EQ(stream->GetPages().size(), 4u);
}
} // namespace
