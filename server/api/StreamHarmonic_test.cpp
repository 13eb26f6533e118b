// The harmonic tidal stream through COM, as the program uses it: created by CLSID, loaded with a stream
// record, asked through its interfaces; its answers set against the stream predictor called directly.

#include "api/ClientArrays.h"
#include "api/ClientFixture.h"
#include "com/ComBSTR.h"
#include "com/ComVariant.h"
#include "engine/Harmonics.h"
#include "engine/StreamHarmonicPredictor.h"
#include "recordwriter/RecordWriter.h"
#include "testing/TestData.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <tuple>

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

// A DATE counts days, so the tests add h / 24 to move h hours on, and add kOleOffset where the
// same instant goes to the engine as a pvc::CDateTime.
const DATE kStreamMarch2006 = 38777.0; // 2006-03-01 00:00 UTC

// One entry per maximum, spread over three parallel arrays: index i in each of them belongs to the
// same event. Rates are compared as metres per second and bearings as degrees.
struct SMaxima
{
    std::vector<DATE> times;
    std::vector<double> rates;
    std::vector<double> bearings;
};

class StreamHarmonicClient : public zvtest::ClientFixture
{
protected:
    void SetUp() override
    {
        // The base fixture goes first here and last in TearDown, so the COM object exists only
        // while the base fixture is set up.
        ClientFixture::SetUp();
        ASSERT_EQ(m_stream.CoCreateInstance(CLSID_StreamHarmonic), S_OK);
    }
    void TearDown() override
    {
        // Released by hand because the fixture's members are destroyed only after TearDown has
        // run; left to its destructor, the pointer would let go of the object after the base
        // fixture had been torn down.
        m_stream.Release();
        ClientFixture::TearDown();
    }

    // A template so that the same call serves IStreamHarmonic and IStreamHarmonic2 pointers. The
    // text goes in as given, which lets a test pass an empty one.
    template <class Stream>
    static HRESULT Load(Stream* stream, const QString& text, const QString& number = u"S042"_s)
    {
        const com::CComBSTR data(text), station(number);
        return stream->Load(kDAV, kArea, data, station);
    }
    HRESULT Load(const CRecordWriter& writer)
    {
        // The number used for enciphering is the default number of the overload above, as are the
        // DAV and area values; a change to one has to be made to the other.
        return Load(m_stream.p, writer.Enciphered(kDAV, kArea, u"S042"));
    }

    static std::unique_ptr<tide::CStreamHarmonicPredictor> Direct(const CRecordWriter& writer)
    {
        // Built on the first call and then shared by the predictors of later calls, each of which
        // gets the same shared pointer.
        static const auto table = std::make_shared<const tide::CHarmonics>();
        return std::make_unique<tide::CStreamHarmonicPredictor>(writer.PlainText().c_str(), table);
    }

    // Asks for the maxima from start over the given days, with fresh, empty variants for the
    // answers. The status is checked with EXPECT because the ASSERT macros cannot be used in a
    // function that returns a value; after a failure the arrays are still read.
    template <class Stream> static SMaxima Maxima(Stream* stream, DATE start, double days)
    {
        com::CComVariant times, rates, bearings;
        EXPECT_EQ(stream->PredictedMaxEbbFlood(start, days, &times, &rates, &bearings), S_OK);
        return {Elements<DATE>(times, com::VT_DATE), Elements<double>(rates, com::VT_R8),
                Elements<double>(bearings, com::VT_R8)};
    }
    template <class Stream> static std::vector<DATE> Slacks(Stream* stream, DATE start, double days)
    {
        com::CComVariant times;
        EXPECT_EQ(stream->PredictedSlackWater(start, days, &times), S_OK);
        return Elements<DATE>(times, com::VT_DATE);
    }

    // The load's error information: its description, and that it belongs to IStreamHarmonic.
    static QString LoadError(HRESULT hr)
    {
        // Every refused load in these tests comes back as E_INVALIDARG, so the reason can be told
        // only from the description returned here.
        EXPECT_EQ(hr, E_INVALIDARG);
        const com::CComError e = TakeError(hr);
        EXPECT_EQ(e.Guid(), IStreamHarmonic::iid);
        return e.Description();
    }

    // Held through the second-generation interface. Tests that need the first generation query for
    // it or create an object of their own.
    CComPtr<IStreamHarmonic2> m_stream;
};

TEST_F(StreamHarmonicClient, BeforeLoadEveryAnswerIsNeutral)
{
    // The outputs start at values the call must not leave behind, 9 and Result_Success, so the
    // checks show that it wrote to them.
    double rate = 9, bearing = 9;
    tagResultCode result = Result_Success;
    EXPECT_EQ(m_stream->PredictedVelocity(kStreamMarch2006, &rate, &bearing, &result), S_OK);
    // An object without a stream is not a failed call: the HRESULT is S_OK and only the result
    // code tells the caller that the zeros are no prediction.
    EXPECT_EQ(result, Result_NotInitialised);
    EXPECT_EQ(rate + bearing, 0.0);
    const SMaxima maxima = Maxima(m_stream.p, kStreamMarch2006, 2.0);
    EXPECT_TRUE(maxima.times.empty() && maxima.rates.empty() && maxima.bearings.empty());
    EXPECT_TRUE(Slacks(m_stream.p, kStreamMarch2006, 2.0).empty());
    double value = 9;
    EXPECT_EQ(m_stream->get_ZoneTime(&value), S_OK);
    EXPECT_EQ(value, 0.0);
    value = 9;
    EXPECT_EQ(m_stream->get_DaysToSprings(&value), S_OK);
    EXPECT_EQ(value, 0.0);
    // Null output pointers are refused with E_POINTER even though nothing is loaded.
    EXPECT_EQ(m_stream->PredictedVelocity(kStreamMarch2006, nullptr, &bearing, &result), E_POINTER);
    EXPECT_EQ(m_stream->get_ZoneTime(nullptr), E_POINTER);
}

TEST_F(StreamHarmonicClient, InterfacesAndErrorSupport)
{
    CComPtr<ITidalStream2> tidal2;
    CComPtr<IStreamHarmonic> first;
    CComPtr<ITidalStream> tidal;
    CComPtr<com::IDispatch> dispatch;
    CComPtr<com::ISupportErrorInfo> support;
    CComPtr<IStreamNonHarmonic> diamond;
    EXPECT_EQ(m_stream.QueryInterface(&tidal2), S_OK);
    EXPECT_EQ(m_stream.QueryInterface(&first), S_OK);
    EXPECT_EQ(m_stream.QueryInterface(&tidal), S_OK);
    EXPECT_EQ(m_stream.QueryInterface(&dispatch), S_OK);
    // ASSERT here, since the pointer is used below and a null one would bring the test program
    // down.
    ASSERT_EQ(m_stream.QueryInterface(&support), S_OK);
    EXPECT_EQ(m_stream.QueryInterface(&diamond), E_NOINTERFACE);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IStreamHarmonic::iid), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(ITidalStream::iid), S_OK);
    // Error information is declared for the first-generation interfaces only. This agrees with
    // LoadError, which expects IStreamHarmonic as the source even when the load went through
    // IStreamHarmonic2.
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IStreamHarmonic2::iid), S_FALSE);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(ITidalStream2::iid), S_FALSE);
}

// Both test streams, loaded through either generation of Load, answer as the predictor does.
TEST_F(StreamHarmonicClient, RealStreamsAnswerAsTheEngine)
{
    for (const char* name : {"charleston_stream", "rotary_stream"})
    {
        SCOPED_TRACE(name);
        const CRecordWriter record = recordwriter::FromJson(StationJson(name));
        const auto direct = Direct(record);
        // A separate object, loaded by itself through the older interface, not another pointer to
        // m_stream. It is new in each pass, while m_stream is loaded again over the stream of the
        // pass before.
        CComPtr<IStreamHarmonic> first;
        ASSERT_EQ(first.CoCreateInstance(CLSID_StreamHarmonic), S_OK);
        ASSERT_EQ(Load(first.p, record.Enciphered(kDAV, kArea, u"S042")), S_OK);
        ASSERT_EQ(Load(record), S_OK);

        // Steps of 1.7 hours give 29 samples, the last at 47.6 hours. Since 24 is not a multiple
        // of 1.7, the second day is sampled at other clock times than the first: its first sample
        // is at 25.5 hours, or 01:30.
        for (double h = 0; h < 48; h += 1.7)
        {
            const DATE t = kStreamMarch2006 + h / 24;
            const pvc::CVelocity v = direct->ComputeVelocity(pvc::CDateTime(t + kOleOffset));
            double rate = 0, bearing = 0, rate1 = 0, bearing1 = 0;
            tagResultCode result = Result_NotInitialised, result1 = Result_NotInitialised;
            ASSERT_EQ(m_stream->PredictedVelocity(t, &rate, &bearing, &result), S_OK);
            ASSERT_EQ(first->PredictedVelocity(t, &rate1, &bearing1, &result1), S_OK);
            EXPECT_EQ(result, Result_Success);
            EXPECT_DOUBLE_EQ(rate, v.GetSpeed().GetValue(pvc::CSpeed::MetresPerSecond));
            EXPECT_DOUBLE_EQ(bearing, v.GetDirection().GetValue(pvc::CAngle::Degrees));
            // The two generations are compared exactly, as they should run the same calculation on
            // the same record; only the comparison with the engine allows for the last few bits.
            EXPECT_EQ(std::make_tuple(rate1, bearing1, result1), std::make_tuple(rate, bearing, result));
        }

        std::vector<tide::SVelocityEvent> events;
        direct->FindMaxEbbFlood(events, pvc::CDateTime(kStreamMarch2006 + kOleOffset),
                                pvc::CDateTimeSpan(3.0));
        const SMaxima maxima = Maxima(m_stream.p, kStreamMarch2006, 3.0);
        ASSERT_EQ(maxima.times.size(), events.size());
        // Keeps the loop below from passing on two empty lists: three days must hold at least ten
        // maxima.
        ASSERT_GE(events.size(), 10u);
        for (std::size_t i = 0; i < events.size(); ++i)
        {
            // Moving between the two time scales adds and subtracts the offset, which rounds. The
            // tolerance of 1e-9 day is under a tenth of a millisecond.
            EXPECT_NEAR(maxima.times[i], events[i].time.GetValue() - kOleOffset, 1e-9);
            EXPECT_DOUBLE_EQ(maxima.rates[i],
                             events[i].velocity.GetSpeed().GetValue(pvc::CSpeed::MetresPerSecond));
            EXPECT_DOUBLE_EQ(maxima.bearings[i],
                             events[i].velocity.GetDirection().GetValue(pvc::CAngle::Degrees));
        }
        const SMaxima firstMaxima = Maxima(first.p, kStreamMarch2006, 3.0);
        EXPECT_EQ(firstMaxima.times, maxima.times);

        std::vector<pvc::CDateTime> slacks;
        direct->FindSlackWater(slacks, pvc::CDateTime(kStreamMarch2006 + kOleOffset),
                               pvc::CDateTimeSpan(3.0));
        const std::vector<DATE> slackTimes = Slacks(m_stream.p, kStreamMarch2006, 3.0);
        ASSERT_EQ(slackTimes.size(), slacks.size());
        // The equality works both ways: a two-component stream must have no slack water, and any
        // other must have at least one in these three days.
        EXPECT_EQ(slacks.empty(), direct->IsTwoComponent()) << "no slack water for two components";
        for (std::size_t i = 0; i < slacks.size(); ++i)
            EXPECT_NEAR(slackTimes[i], slacks[i].GetValue() - kOleOffset, 1e-9);

        double zone = 0, days = 0;
        ASSERT_EQ(m_stream->get_ZoneTime(&zone), S_OK);
        // The zone is given in days: a bias of 300 minutes is 300 / 1440, about 0.2083.
        EXPECT_DOUBLE_EQ(zone, 300.0 / 1440);
        ASSERT_EQ(m_stream->get_DaysToSprings(&days), S_OK);
        EXPECT_EQ(days, double(direct->GetDaysToSprings()));
        // Empty and reversed ranges give empty arrays.
        EXPECT_TRUE(Maxima(m_stream.p, kStreamMarch2006, 0.0).times.empty());
        EXPECT_TRUE(Slacks(m_stream.p, kStreamMarch2006, -1.0).empty());
    }
}

TEST_F(StreamHarmonicClient, FailedLoadsSayWhyAndKeepTheStream)
{
    const CRecordWriter charleston = recordwriter::FromJson(StationJson("charleston_stream"));
    // The empty text is tried before any stream is loaded. The station number in the message is
    // the one passed to Load, here the default.
    EXPECT_EQ(LoadError(Load(m_stream.p, QString())).toStdString(),
              "Unable to load stream S042 : One or more of the parameters are invalid.");
    ASSERT_EQ(Load(charleston), S_OK);
    double rate = 0, bearing = 0;
    tagResultCode result = Result_NotInitialised;
    // The answer of the good stream, kept to be compared after the refused loads.
    ASSERT_EQ(m_stream->PredictedVelocity(kStreamMarch2006, &rate, &bearing, &result), S_OK);

    struct SCase
    {
        CRecordWriter record;
        const char* description;
    };
    // One record for each way of failing: a type that is not a harmonic stream (7 is what the
    // tidal diamond tests load), a record that lacks something required, and one whose raw fields
    // are unacceptable.
    const SCase cases[] = {
        {CRecordWriter(7).Flag(false), "Unable to load stream S042 : Wrong type of data."},
        {CRecordWriter(5).Constituents(1, {{51, 1, 0}}).Rate(7, 0).TimeZone(0),
         "Unable to load stream S042 : Missing data."},
        {CRecordWriter(20).Raw(52, {"500", "1.0", "0"}).Rate(7, 0).TimeZone(0),
         "Unable to load stream S042 : Invalid data."},
    };
    // The cases run one after another on the object that already holds Charleston, so each is a
    // chance to disturb it.
    for (const SCase& c : cases)
        EXPECT_EQ(LoadError(Load(c.record)).toStdString(), c.description);

    double rate2 = 0, bearing2 = 0;
    ASSERT_EQ(m_stream->PredictedVelocity(kStreamMarch2006, &rate2, &bearing2, &result), S_OK);
    EXPECT_EQ(result, Result_Success);
    // Exact equality is right here: the same stream asked for the same time must give the same
    // bits.
    EXPECT_EQ(std::make_pair(rate2, bearing2), std::make_pair(rate, bearing)) << "the earlier stream answers";
}

TEST_F(StreamHarmonicClient, OddTimesAndSpansAreNoCrash)
{
    ASSERT_EQ(Load(recordwriter::FromJson(StationJson("rotary_stream"))), S_OK);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Besides the values that are no time at all, -700000 days lies before the year 1, and 0.0 is
    // the start of the DATE scale, 1899-12-30. The velocity itself is not checked, only that the
    // call reports success.
    for (const double t : {nan, inf, -inf, 1e300, -1e300, -700000.0, 0.0})
    {
        double rate = -1, bearing = -1;
        tagResultCode result = Result_NotInitialised;
        EXPECT_EQ(m_stream->PredictedVelocity(t, &rate, &bearing, &result), S_OK) << t;
        EXPECT_EQ(result, Result_Success);
        // Each time is paired with each span, 35 searches in all. Maxima expects S_OK from each,
        // and an endless span must still return.
        for (const double days : {nan, inf, -inf, 1e300, 1.0})
        {
            const SMaxima maxima = Maxima(m_stream.p, t, days);
            EXPECT_EQ(maxima.times.size(), maxima.rates.size());
        }
    }
}

TEST_F(StreamHarmonicClient, MalformedArrayVariantsAreRefused)
{
    ASSERT_EQ(Load(recordwriter::FromJson(StationJson("charleston_stream"))), S_OK);
    struct SCase
    {
        int which; // 0 times, 1 rates, 2 bearings
        com::VARTYPE type;
        const char* description;
    };
    const SCase cases[] = {
        {0, com::VT_R8, "Times parameter should be an array of DATE."},
        {1, com::VT_DATE, "Rates parameter should be an array of REAL."},
        {2, com::VT_I2, "Brgs parameter should be an array of REAL."},
    };
    for (const SCase& c : cases)
    {
        com::CComVariant v[3];
        v[c.which].vt = com::VT_ARRAY | c.type;
        // The variant owns this two-element array and destroys it when it goes out of scope at the
        // end of the pass.
        v[c.which].parray = com::SafeArrayCreateVector(c.type, 0, 2);
        com::SAFEARRAY* const old = v[c.which].parray;
        const HRESULT hr = m_stream->PredictedMaxEbbFlood(kStreamMarch2006, 1.0, &v[0], &v[1], &v[2]);
        ASSERT_EQ(hr, E_INVALIDARG) << c.description;
        const com::CComError e = TakeError(hr);
        EXPECT_EQ(e.Description().toStdString(), c.description);
        // Unlike a failed load, a refused array is not attributed to any interface.
        EXPECT_EQ(e.Guid(), com::GUID_NULL);
        EXPECT_EQ(v[c.which].parray, old) << "untouched";
        for (int i = 0; i < 3; ++i)
        {
            if (i != c.which)
            {
                // The other two are still empty even when the bad one is the last, so all three
                // are checked before any answer is written.
                EXPECT_EQ(v[i].vt, com::VT_EMPTY);
            }
        }
    }

    com::CComVariant times;
    times.vt = com::VT_ARRAY | com::VT_R8;
    times.parray = com::SafeArrayCreateVector(com::VT_R8, 0, 1);
    const HRESULT hr = m_stream->PredictedSlackWater(kStreamMarch2006, 1.0, &times);
    ASSERT_EQ(hr, E_INVALIDARG);
    EXPECT_EQ(TakeError(hr).Description().toStdString(), "Times parameter should be an array of DATE.");

    // Arrays of the right types are replaced.
    times.Clear();
    // Clear has already destroyed the array of the wrong type; setting the fields without it would
    // leak that array.
    times.vt = com::VT_ARRAY | com::VT_DATE;
    times.parray = com::SafeArrayCreateVector(com::VT_DATE, 0, 50);
    ASSERT_EQ(m_stream->PredictedSlackWater(kStreamMarch2006, 1.0, &times), S_OK);
    EXPECT_GE(Elements<DATE>(times, com::VT_DATE).size(), 3u);
}
} // namespace
