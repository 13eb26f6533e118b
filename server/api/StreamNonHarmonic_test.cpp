// The tidal diamond through COM, as the program uses it: created by CLSID, loaded with its table and the
// object of its reference port (harmonic or secondary), asked through its interfaces; its velocities set
// against the diamond predictor called directly with the harmonic predictor as its reference.

#include "api/ClientArrays.h"
#include "api/ClientFixture.h"
#include "com/ComBSTR.h"
#include "com/ComVariant.h"
#include "engine/Harmonics.h"
#include "engine/PortHarmonicPredictor.h"
#include "engine/TidalDiamondPredictor.h"
#include "recordwriter/RecordWriter.h"
#include "testing/TestData.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>

using namespace Qt::StringLiterals;
using com::CComPtr;
using recordwriter::CRecordWriter;

namespace
{
using zvtest::Elements;
using zvtest::kArea;
using zvtest::kDAV;
using zvtest::kOleOffset;
using zvtest::SEvents;
using zvtest::StationJson;

// One knot is 1852 metres in 3600 seconds. The diamond's record holds knots, while the interfaces
// answer in metres per second.
constexpr double kKnot = 0.5144444444444445;
const DATE kStreamSeptember2025 = 45901.0; // 2025-09-01 00:00 UTC

// Boston, the reference port (zone bias 300 minutes; MHWS 4.205, MHWN 4.071, MLWN 1.178, MLWS 1.074 m).
const CRecordWriter& StreamBoston()
{
    // Read once and shared by all tests of this file; callers get a reference to the static object
    // and must not outlive or change it.
    static const CRecordWriter boston = recordwriter::FromJson(StationJson("boston"));
    return boston;
}

// A secondary port on Boston: +30 minutes at high water, -15 at low water.
CRecordWriter Secondary()
{
    CRecordWriter w(4);
    // The high water difference comes first and the low water one second, both in minutes.
    const std::optional<int> two[2] = {30, -15};
    w.TimeZone(300).TimeDifferences(two).Level(3, 0.4).Level(5, 0.2).Level(4, 0.1).Level(6, -0.1);
    w.Level(7, 2.6).DaysToSprings(3);
    return w;
}

// Row i: bearing 10 i degrees, spring rate 1 + 0.1 i knots, neap rate 0.5 + 0.1 i.
CRecordWriter Diamond(int type = 7)
{
    std::vector<double> bearings, springs, neaps;
    // Thirteen rows, one for each hour from six before high water (row 0) to six after (row 12),
    // so row 6 is high water itself: 60 degrees, 1.6 knots at springs and 1.1 at neaps. Bearings
    // and rates differ from row to row, so an answer shows which row it came from.
    for (int i = 0; i < 13; ++i)
    {
        bearings.push_back(10.0 * i);
        springs.push_back(1.0 + 0.1 * i);
        neaps.push_back(0.5 + 0.1 * i);
    }
    CRecordWriter w(type);
    // Fields 15, 16 and 17 are the bearings, spring rates and neap rates. The flag and the days to
    // springs are required too: a record with the three columns alone is refused for missing data.
    w.Bearings(15, bearings).Rates(16, springs).Rates(17, neaps).Flag(false).DaysToSprings(1);
    return w;
}

// The harmonic predictor answering a diamond directly, as the port object answers through COM.
class CDirectReference : public tide::CDiamondReference
{
public:
    explicit CDirectReference(const tide::CPortHarmonicPredictor& port) : m_port(port) {}

    void GetEvents(std::vector<tide::SEvent>& out, const pvc::CDateTime& start,
                   const pvc::CDateTimeSpan& duration, bool lowWaters) override
    {
        // Collects every event of the period, then keeps only the wanted kind, and of several in a
        // row of that kind only the first. High, high, low, high gives the first and the last
        // high.
        std::vector<tide::SEvent> all;
        m_port.GetEvents(all, start, duration);
        out.clear();
        // Zero is also the mark of a low water, so the first low would look like a repeat; the
        // test for an empty list lets it through.
        int previous = 0;
        for (const tide::SEvent& e : all)
        {
            if (e.highWater == (lowWaters ? 0 : 1) && !(previous == e.highWater && !out.empty()))
                out.push_back(e);
            // Updated for unwanted events too, because a low water between two highs is what makes
            // the second high a new one.
            previous = e.highWater;
        }
    }
    bool GetSpringAndNeap(const pvc::CDateTime& time, pvc::CDateTime& spring, pvc::CDistance& springRange,
                          pvc::CDateTime& neap, pvc::CDistance& neapRange) override
    {
        return m_port.GetNearestSpringAndNeapWithRanges(time, spring, springRange, neap, neapRange);
    }
    bool GetSpringRange(double& metres) const override { return Range(metres, true); }
    bool GetNeapRange(double& metres) const override { return Range(metres, false); }
    pvc::CTimeZone GetTimeZone() const override { return m_port.GetTimeZone(); }

private:
    // The spring range runs from the higher high water to the lower low water, the neap range from
    // the lower high to the higher low. With Boston's levels that is 4.205 - 1.074 = 3.131 m and
    // 4.071 - 1.178 = 2.893 m. When the port has no such levels it returns false and leaves metres
    // alone.
    bool Range(double& metres, bool springs) const
    {
        std::array<pvc::CDistance, 12> seasonal;
        pvc::CDistance hh, lh, hl, ll, msl;
        if (!m_port.GetReferenceInformation(seasonal, hh, lh, hl, ll, msl))
            return false;
        metres = springs ? std::fabs(Metres(hh) - Metres(ll)) : std::fabs(Metres(lh) - Metres(hl));
        return true;
    }


    // Not owned: the port predictor must outlive this object, and with it the diamond predictor
    // that owns this object.
    const tide::CPortHarmonicPredictor& m_port;
};

// The answer of one PredictedVelocity call. The starting values are those of a failure, so an
// output the call does not write cannot pass for an answer.
struct SVelocity
{
    HRESULT hr = E_FAIL;
    double rate = -1;
    double bearing = -1;
    tagResultCode result = Result_NotInitialised;
};

class StreamNonHarmonicClient : public zvtest::ClientFixture
{
protected:
    void SetUp() override
    {
        ClientFixture::SetUp();
        ASSERT_EQ(m_diamond.CoCreateInstance(CLSID_StreamNonHarmonic), S_OK);
        ASSERT_EQ(m_port.CoCreateInstance(CLSID_PortHarmonic), S_OK);
        // Enciphered for the same number that is passed to Load. Every test thus starts with a
        // loaded Boston port and an empty diamond.
        const com::CComBSTR boston(StreamBoston().Enciphered(kDAV, kArea, u"0100")), number(u"0100"_s);
        ASSERT_EQ(m_port->Load(kDAV, kArea, boston, number), S_OK);
    }
    void TearDown() override
    {
        // The diamond holds a reference to its port, so it goes first; both must go before the
        // base fixture is torn down.
        m_diamond.Release();
        m_port.Release();
        ClientFixture::TearDown();
    }

    template <class Reference>
    HRESULT Load(const CRecordWriter& writer, Reference* reference, const QString& number = u"D7"_s)
    {
        const com::CComBSTR data(writer.Enciphered(kDAV, kArea, number)), station(number);
        // The type of the pointer picks the method at compile time, not the kind of object behind
        // it. The reference is passed on as it is, null included.
        if constexpr (std::is_same_v<Reference, IPortNonHarmonic>)
            return m_diamond->Load_NonHarmonic(kDAV, kArea, data, station, reference);
        else
            return m_diamond->Load(kDAV, kArea, data, station, reference);
    }

    SVelocity Velocity(DATE t)
    {
        SVelocity v;
        // The HRESULT is only recorded here; judging it is left to the test.
        v.hr = m_diamond->PredictedVelocity(t, &v.rate, &v.bearing, &v.result);
        return v;
    }

    static QString LoadError(HRESULT hr)
    {
        // The description starts with the number given to the load, so the expected texts name D7.
        EXPECT_EQ(hr, E_INVALIDARG);
        const com::CComError e = TakeError(hr);
        EXPECT_EQ(e.Guid(), IStreamNonHarmonic::iid);
        return e.Description();
    }

    // The port's reference count.
    ULONG References()
    {
        // The pair leaves the count as it was, and Release returns what remains. The tests compare
        // such counts only with each other.
        m_port->AddRef();
        return m_port->Release();
    }

    CComPtr<IStreamNonHarmonic2> m_diamond;
    CComPtr<IPortHarmonic> m_port;
};

TEST_F(StreamNonHarmonicClient, BeforeLoadEveryAnswerIsNeutral)
{
    const SVelocity v = Velocity(kStreamSeptember2025);
    EXPECT_EQ(v.hr, S_OK);
    EXPECT_EQ(v.result, Result_NotInitialised);
    EXPECT_EQ(v.rate + v.bearing, 0.0);
    double value = 9;
    EXPECT_EQ(m_diamond->get_ZoneTime(&value), S_OK);
    EXPECT_EQ(value, 0.0);
    value = 9;
    EXPECT_EQ(m_diamond->get_DaysToSprings(&value), S_OK);
    EXPECT_EQ(value, 0.0);
    com::CComVariant offsets, bearings, springs, neaps;
    // Starts as true so that the false expected below has to come from the call.
    VARIANT_BOOL around = com::VARIANT_TRUE;
    ASSERT_EQ(m_diamond->TidalDiamondData(&offsets, &bearings, &springs, &neaps, &around), S_OK);
    for (const VARIANT* column : {&offsets, &bearings, &springs, &neaps})
        EXPECT_TRUE(Elements<double>(*column, com::VT_R8).empty());
    EXPECT_EQ(around, com::VARIANT_FALSE);
}

TEST_F(StreamNonHarmonicClient, InterfacesAndErrorSupport)
{
    CComPtr<IStreamNonHarmonic> first;
    CComPtr<ITidalStream> tidal;
    CComPtr<ITidalStream2> tidal2;
    CComPtr<com::ISupportErrorInfo> support;
    CComPtr<IStreamHarmonic> harmonic;
    EXPECT_EQ(m_diamond.QueryInterface(&first), S_OK);
    EXPECT_EQ(m_diamond.QueryInterface(&tidal), S_OK);
    EXPECT_EQ(m_diamond.QueryInterface(&tidal2), S_OK);
    ASSERT_EQ(m_diamond.QueryInterface(&support), S_OK);
    // The diamond shares the ITidalStream interfaces with the harmonic stream but does not pass
    // for one.
    EXPECT_EQ(m_diamond.QueryInterface(&harmonic), E_NOINTERFACE);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IStreamNonHarmonic::iid), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(ITidalStream::iid), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IStreamNonHarmonic2::iid), S_FALSE);
}

// Against a harmonic port the diamond answers as its predictor does with the harmonic predictor itself as
// the reference: the port's high waters, springs, neaps and mean ranges come through COM unchanged.
TEST_F(StreamNonHarmonicClient, AgainstAHarmonicReference)
{
    ASSERT_EQ(Load(Diamond(), m_port.p), S_OK);
    // Declared before the diamond predictor, whose reference points to it, and so destroyed after
    // it.
    const tide::CPortHarmonicPredictor port(StreamBoston().PlainText().c_str(),
                                            std::make_shared<const tide::CHarmonics>());
    const tide::CTidalDiamondPredictor direct(Diamond().PlainText().c_str(),
                                              std::make_unique<CDirectReference>(port));

    // Steps of 0.9 hour fall at changing places between the hourly rows, so values between rows
    // are compared as well as those near them.
    for (double h = 0; h < 72; h += 0.9)
    {
        const DATE t = kStreamSeptember2025 + h / 24;
        pvc::CVelocity expected;
        // The engine has a result code of its own, tide::Result_Success, apart from the one the
        // interface returns.
        ASSERT_EQ(direct.GetVelocityAt(pvc::CDateTime(t + kOleOffset), expected), tide::Result_Success);
        const SVelocity v = Velocity(t);
        ASSERT_EQ(v.hr, S_OK);
        ASSERT_EQ(v.result, Result_Success) << h;
        EXPECT_NEAR(v.rate, expected.GetSpeed().GetValue(pvc::CSpeed::MetresPerSecond), 1e-7) << h;
        EXPECT_NEAR(v.bearing, expected.GetDirection().GetValue(pvc::CAngle::Degrees), 1e-5) << h;
    }

    // At each high water of the port: row 6 (its rates 1.1 and 1.6 knots at neaps and springs, scaled by
    // the port's ranges).
    com::CComVariant times, heights, flags;
    ASSERT_EQ(m_port->PredictedHWLW(kStreamSeptember2025, 3.0, &times, &heights, &flags), S_OK);
    const std::vector<DATE> when = Elements<DATE>(times, com::VT_DATE);
    const std::vector<std::int16_t> kinds = Elements<std::int16_t>(flags, com::VT_I2);
    int highWaters = 0;
    for (std::size_t i = 0; i < when.size(); ++i)
    {
        // The lowest bit of the flag marks a high water; other events are skipped.
        if ((kinds[i] & 1) == 0)
            continue;
        ++highWaters;
        const SVelocity v = Velocity(when[i]);
        EXPECT_NEAR(v.bearing, 60.0, 1e-6);
        // Wide limits, about 0.26 and 1.29 m/s, around the table's 1.1 and 1.6 knots. The range of
        // the day can carry the rate beyond the two table values, so no exact figure is expected.
        EXPECT_GT(v.rate, 0.5 * kKnot);
        EXPECT_LT(v.rate, 2.5 * kKnot);
    }
    // High waters come about 12.4 hours apart, so three days hold five or six; without this check
    // the loop could pass having tested none.
    EXPECT_GE(highWaters, 5);

    double zone = 0, days = 0;
    ASSERT_EQ(m_diamond->get_ZoneTime(&zone), S_OK);
    EXPECT_DOUBLE_EQ(zone, 300.0 / 1440) << "the reference's zone";
    ASSERT_EQ(m_diamond->get_DaysToSprings(&days), S_OK);
    // This one comes from the diamond's own record, which Diamond sets to 1, and not from the
    // port.
    EXPECT_EQ(days, 1.0);

    com::CComVariant offsets, bearings, springs, neaps;
    VARIANT_BOOL around = com::VARIANT_TRUE;
    ASSERT_EQ(m_diamond->TidalDiamondData(&offsets, &bearings, &springs, &neaps, &around), S_OK);
    const std::vector<double> o = Elements<double>(offsets, com::VT_R8);
    const std::vector<double> b = Elements<double>(bearings, com::VT_R8);
    const std::vector<double> s = Elements<double>(springs, com::VT_R8);
    const std::vector<double> n = Elements<double>(neaps, com::VT_R8);
    ASSERT_EQ(o.size(), 13u);
    ASSERT_EQ(b.size(), 13u);
    ASSERT_EQ(s.size(), 13u);
    ASSERT_EQ(n.size(), 13u);
    // Offsets from high water are in days: row 0 is six hours before, -6 / 24 = -0.25, and row 12
    // six hours after.
    EXPECT_EQ(o[0], -0.25);
    EXPECT_EQ(o[6], 0.0);
    EXPECT_NEAR(o[12], 0.25, 1e-15);
    EXPECT_EQ(b[3], 30.0);
    // Row 2 holds 1.2 knots at springs and 0.7 at neaps, which come out as about 0.617 and 0.360
    // m/s.
    EXPECT_NEAR(s[2], 1.2 * kKnot, 1e-12);
    EXPECT_NEAR(n[2], 0.7 * kKnot, 1e-12);
    EXPECT_EQ(around, com::VARIANT_FALSE);

    // No maxima or slack waters of its own, loaded or not.
    com::CComVariant maxTimes, rates, brgs, slackTimes;
    ASSERT_EQ(m_diamond->PredictedMaxEbbFlood(kStreamSeptember2025, 3.0, &maxTimes, &rates, &brgs), S_OK);
    EXPECT_TRUE(Elements<DATE>(maxTimes, com::VT_DATE).empty());
    EXPECT_TRUE(Elements<double>(rates, com::VT_R8).empty());
    EXPECT_TRUE(Elements<double>(brgs, com::VT_R8).empty());
    ASSERT_EQ(m_diamond->PredictedSlackWater(kStreamSeptember2025, 3.0, &slackTimes), S_OK);
    EXPECT_TRUE(Elements<DATE>(slackTimes, com::VT_DATE).empty());
}

// A secondary port as the reference: the diamond follows the secondary's high waters, half an hour
// after Boston's.
TEST_F(StreamNonHarmonicClient, AgainstASecondaryReference)
{
    CComPtr<IPortNonHarmonic> secondary;
    ASSERT_EQ(secondary.CoCreateInstance(CLSID_PortNonHarmonic), S_OK);
    const com::CComBSTR data(Secondary().Enciphered(kDAV, kArea, u"0101")), number(u"0101"_s);
    // The secondary port has Boston as its own reference, so the diamond's question passes through
    // two COM objects.
    ASSERT_EQ(secondary->Load(kDAV, kArea, data, number, m_port.p), S_OK);
    // Type 22 is the diamond record used with a secondary port; the pointer's type sends it
    // through Load_NonHarmonic.
    ASSERT_EQ(Load(Diamond(22), secondary.p), S_OK);

    com::CComVariant times, heights, flags;
    ASSERT_EQ(secondary->PredictedHWLW(kStreamSeptember2025, 3.0, &times, &heights, &flags), S_OK);
    const std::vector<DATE> when = Elements<DATE>(times, com::VT_DATE);
    const std::vector<std::int16_t> kinds = Elements<std::int16_t>(flags, com::VT_I2);
    int highWaters = 0;
    for (std::size_t i = 0; i < when.size(); ++i)
    {
        if ((kinds[i] & 1) == 0)
            continue;
        ++highWaters;
        // Whole hours from high water land on a row, whose bearing is ten times its index: two
        // hours before is row 4, 40 degrees, and three hours after is row 9, 90 degrees. Had the
        // diamond followed Boston's high waters, the half hour between them would put the answers
        // between rows, far outside the tolerance.
        for (const auto& [hours, bearing] :
             {std::pair{0.0, 60.0}, std::pair{-2.0, 40.0}, std::pair{3.0, 90.0}})
        {
            const SVelocity v = Velocity(when[i] + hours / 24);
            ASSERT_EQ(v.result, Result_Success);
            EXPECT_NEAR(v.bearing, bearing, 1e-5) << hours;
        }
    }
    EXPECT_GE(highWaters, 5);
    double zone = 0;
    ASSERT_EQ(m_diamond->get_ZoneTime(&zone), S_OK);
    EXPECT_DOUBLE_EQ(zone, 300.0 / 1440);
}

TEST_F(StreamNonHarmonicClient, ReferencesThatCannotAnswer)
{
    // A port with no station: no high waters.
    CComPtr<IPortHarmonic> empty;
    ASSERT_EQ(empty.CoCreateInstance(CLSID_PortHarmonic), S_OK);
    // The load does not ask whether the port can answer; that shows only when a velocity is
    // wanted.
    ASSERT_EQ(Load(Diamond(), empty.p), S_OK);
    SVelocity v = Velocity(kStreamSeptember2025);
    EXPECT_EQ(v.hr, S_OK);
    EXPECT_EQ(v.result, Result_FailedReferencePort);
    EXPECT_EQ(v.rate + v.bearing, 0.0);

    // A harmonic port offered as a secondary one (as a careless client might, through its IUnknown) lacks
    // the secondary's reference interface; no port at all.
    ASSERT_EQ(Load(Diamond(), reinterpret_cast<IPortNonHarmonic*>(m_port.p)), S_OK);
    // Here too the load succeeds, and the unusable reference is reported by the result code with
    // an HRESULT of S_OK.
    EXPECT_EQ(Velocity(kStreamSeptember2025).result, Result_FailedReferencePort);
    // The cast gives the template a type to deduce; a bare nullptr would not match a Reference
    // pointer.
    ASSERT_EQ(Load(Diamond(), static_cast<IPortHarmonic*>(nullptr)), S_OK);
    v = Velocity(kStreamSeptember2025);
    EXPECT_EQ(v.result, Result_FailedReferencePort);
    EXPECT_EQ(v.rate + v.bearing, 0.0);
}

TEST_F(StreamNonHarmonicClient, FailedLoadsSayWhyAndKeepTheDiamond)
{
    const com::CComBSTR nothing{QString()}, number(u"D7"_s);
    // Called without the Load helper, which always enciphers a record and so cannot send an empty
    // text.
    EXPECT_EQ(LoadError(m_diamond->Load(kDAV, kArea, nothing, number, m_port.p)).toStdString(),
              "Unable to load stream D7 : One or more of the parameters are invalid.");
    ASSERT_EQ(Load(Diamond(), m_port.p), S_OK);
    const SVelocity before = Velocity(kStreamSeptember2025 + 0.3);
    ASSERT_EQ(before.result, Result_Success);

    const std::vector<double> thirteen(13, 1.0);
    struct SCase
    {
        CRecordWriter record;
        const char* description;
    };
    // The second case has twelve bearings where the table needs thirteen; the third has full
    // columns but neither flag nor days to springs.
    const SCase cases[] = {
        {CRecordWriter(5).Flag(false), "Unable to load stream D7 : Wrong type of data."},
        {Diamond().Raw(15, std::vector<std::string>(12, "10")), "Unable to load stream D7 : Invalid data."},
        {CRecordWriter(7).Bearings(15, thirteen).Rates(16, thirteen).Rates(17, thirteen),
         "Unable to load stream D7 : Missing data."},
    };
    for (const SCase& c : cases)
    {
        EXPECT_EQ(LoadError(Load(c.record, m_port.p)).toStdString(), c.description);
        // A null reference, yet the message is still the one about the record: a missing port is
        // no load error, as the test before shows.
        CComPtr<IPortNonHarmonic> secondary;
        EXPECT_EQ(LoadError(Load(c.record, secondary.p)).toStdString(), c.description) << "Load_NonHarmonic";
    }
    const SVelocity after = Velocity(kStreamSeptember2025 + 0.3);
    EXPECT_EQ(std::make_tuple(after.result, after.rate, after.bearing),
              std::make_tuple(before.result, before.rate, before.bearing));
}

// The reference port is held while a predictor uses it, and let go with it.
TEST_F(StreamNonHarmonicClient, HoldsItsReferenceWhileItLives)
{
    // The count before any load, which includes the fixture's own pointer.
    const ULONG alone = References();
    ASSERT_EQ(Load(Diamond(), m_port.p), S_OK);
    EXPECT_EQ(References(), alone + 1);
    // The record lacks its table, so this load fails after a good one. The earlier predictor stays
    // and keeps its single reference.
    EXPECT_EQ(Load(CRecordWriter(7).Flag(true), m_port.p), E_INVALIDARG);
    // Takes the error information of the refused load, so that it is not left pending for what
    // follows.
    TakeError(E_INVALIDARG);
    EXPECT_EQ(References(), alone + 1) << "the failed load's reference is let go";
    ASSERT_EQ(Load(Diamond(), m_port.p), S_OK);
    EXPECT_EQ(References(), alone + 1) << "the replaced predictor's reference is let go";
    // The fixture's is the only pointer to the diamond, so this destroys the object together with
    // its predictor.
    m_diamond.Release();
    EXPECT_EQ(References(), alone);
}

TEST_F(StreamNonHarmonicClient, MalformedArrayVariantsAreRefused)
{
    ASSERT_EQ(Load(Diamond(), m_port.p), S_OK);
    struct SCase
    {
        int which; // timesDifferences, bearings, springRates, neapRates
        com::VARTYPE type;
        const char* description;
    };
    const SCase cases[] = {
        {0, com::VT_DATE, "Times parameter should be an array of DATE."},
        {1, com::VT_I4, "Brgs parameter should be an array of REAL."},
        {2, com::VT_DATE, "Spring Rates parameter should be an array of REAL."},
        {3, com::VT_I2, "Neap Rates parameter should be an array of REAL."},
    };
    for (const SCase& c : cases)
    {
        com::CComVariant v[4];
        v[c.which].vt = com::VT_ARRAY | c.type;
        v[c.which].parray = com::SafeArrayCreateVector(c.type, 0, 2);
        VARIANT_BOOL around = com::VARIANT_TRUE;
        const HRESULT hr = m_diamond->TidalDiamondData(&v[0], &v[1], &v[2], &v[3], &around);
        ASSERT_EQ(hr, E_INVALIDARG) << c.description;
        const com::CComError e = TakeError(hr);
        EXPECT_EQ(e.Description().toStdString(), c.description);
        EXPECT_EQ(e.Guid(), com::GUID_NULL);
        // The flag keeps its starting value, so a refused call does not write this output either.
        EXPECT_EQ(around, com::VARIANT_TRUE) << "untouched";
    }

    com::CComVariant times, rates, bearings;
    rates.vt = com::VT_BSTR;
    // The variant owns the string and frees it when destroyed. This case is no array at all, where
    // those above are arrays of the wrong element type.
    rates.bstrVal = com::SysAllocString(u"fast");
    const HRESULT hr = m_diamond->PredictedMaxEbbFlood(kStreamSeptember2025, 1.0, &times, &rates, &bearings);
    ASSERT_EQ(hr, E_INVALIDARG);
    EXPECT_EQ(TakeError(hr).Description().toStdString(), "Rates parameter should be an array of REAL.");
    EXPECT_EQ(rates.vt, com::VT_BSTR);
}
} // namespace
