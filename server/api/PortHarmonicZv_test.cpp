// The Zv harmonic port through COM: loaded with an enciphered type-17 record, it answers what its
// predictor answers, in the units and forms of the port interfaces.

#include "api/ClientFixture.h"
#include "com/ComBSTR.h"
#include "com/ComVariant.h"
#include "engine/HarmonicsZv.h"
#include "engine/PortHarmonicZvPredictor.h"
#include "recordwriter/RecordWriter.h"

#include <cmath>
#include <vector>

using namespace Qt::StringLiterals;
using com::CComPtr;
using recordwriter::CRecordWriter;

namespace
{
// The same area and station values go into Enciphered and into Load, so a record that fails to
// load here fails for its content and not for a mismatch of these numbers.
constexpr short kDav = 12;
constexpr short kZvArea = 15;
const QString kStation = u"7070"_s;

// Builds the time in the default time zone from a date and a fraction of a day; hour 12 gives 0.5.
// The divisor has to be 24.0, because integer division would turn each hour below 24 into 0.
pvc::CDateTime Utc(int y, int mo, int d, int h = 0)
{
    return pvc::CDateTime::FromLocalDate(y, mo, d, h / 24.0, pvc::CTimeZone::GetDefault(),
                                         pvc::CDateTime::AutomaticDst);
}

// Converts with the same zone and daylight saving mode as Utc, so a time made there comes back as
// the same wall clock value in the DATE.
DATE Date(const pvc::CDateTime& t)
{
    return t.ToOleDate(pvc::CTimeZone::GetDefault(), pvc::CDateTime::AutomaticDst);
}

// A diurnal-marked Zv station an hour east of Greenwich with two months of stored tides and a day of
// hourly corrections.
CRecordWriter Station()
{
    std::vector<recordwriter::SEvent> tides;
    // High and low waters alternate, starting with a high one. The steps are 372 minutes with a
    // shift of -30 to 30, so the first tide falls half an hour before the table's start.
    // Neighbouring shifts differ by +37 or -24, which leaves gaps of 409 or 348 minutes and keeps
    // the times ascending. 240 steps of 372 minutes cover 62 days. High values stay within 450 to
    // 488 and low ones within 71 to 99.
    for (int i = 0; i < 240; ++i)
        tides.push_back(
            {372 * i + (i * 37) % 61 - 30, i % 2 == 0 ? 450 + (i * 13) % 40 : 70 + (i * 7) % 30, i % 2 == 0});
    const std::vector<double> hourly(24, 0.125);
    CRecordWriter w(17);
    w.Constituents(52, {{65, 1.4, 100.0}, {77, 0.45, 140.0}, {35, 0.1, 200.0}, {20, 0.08, 190.0}});
    w.Level(7, 2.6).TimeZone(-60).Choice(2).DaysToSprings(3);
    // Together with level 7 above, these come back through the port as highest high water (3),
    // lowest low water (6), highest astronomical tide (37) and mean sea level (7). Level 38 is
    // stored too, yet the port is expected to report the lowest astronomical tide as not
    // available.
    w.Level(3, 4.9).Level(6, 0.3).Level(37, 5.6).Level(38, -0.2);
    w.EventTable({2025, 3, 1, 0, 0}, tides);
    w.HourlySeries({2025, 3, 10, 0, 0}, hourly);
    return w;
}

// Gives each test a fresh, unloaded port, so a test that needs data has to call Load first.
class PortHarmonicZvClient : public zvtest::ClientFixture
{
protected:
    void SetUp() override
    {
        ClientFixture::SetUp();
        ASSERT_EQ(m_port.CoCreateInstance(CLSID_PortHarmonicZv), S_OK);
    }
    void TearDown() override
    {
        // Released before the base class tears down. Left to the member's destructor, the port
        // would live on until after TearDown.
        m_port.Release();
        ClientFixture::TearDown();
    }

    // Hands back the HRESULT without checking it, so that the failure tests can use it as well as
    // the successful ones.
    HRESULT Load(const QString& record, const QString& station = kStation)
    {
        const com::CComBSTR data(record);
        const com::CComBSTR number(station);
        return m_port->Load(kDav, kZvArea, data, number);
    }

    // The engine's own predictor for the station, to compare with.
    static tide::CPortHarmonicZvPredictor Expected()
    {
        // Built from the plain text of the same record, so the comparison depends neither on the
        // cipher nor on the COM layer.
        return tide::CPortHarmonicZvPredictor(Station().PlainText().c_str(),
                                              std::make_shared<const tide::CHarmonicsZv>());
    }

    // The tests call this interface directly and reach IPortHarmonic and IReferencePort through
    // QueryInterface on the same object.
    CComPtr<IPortHarmonic3> m_port;
};

// Receives the three parallel output arrays of a high and low water query; entry i of each
// describes the same tide.
struct SArrays
{
    com::CComVariant times, heights, flags;

    // Copies the elements out while the array is locked. T must be the array's element type, since
    // the data pointer is cast without a check. A variant that is no array also gives an empty
    // vector, so a test that cares about the difference has to look at vt itself.
    template <class T> std::vector<T> Values(const VARIANT& v) const
    {
        std::vector<T> out;
        if (!(v.vt & com::VT_ARRAY))
            return out;
        // These starting bounds describe an empty array: the length is hi - lo + 1, here 0, while
        // bounds of 0 and 10 give 11 elements.
        LONG lo = 0, hi = -1;
        com::SafeArrayGetLBound(v.parray, 1, &lo);
        com::SafeArrayGetUBound(v.parray, 1, &hi);
        void* data = nullptr;
        if (SUCCEEDED(com::SafeArrayAccessData(v.parray, &data)))
        {
            out.assign(static_cast<T*>(data), static_cast<T*>(data) + (hi - lo + 1));
            com::SafeArrayUnaccessData(v.parray);
        }
        return out;
    }
};

TEST_F(PortHarmonicZvClient, BeforeLoadNothingIsPredicted)
{
    // The outputs start with values the port should not return, so the checks show that it really
    // wrote to them. The call itself succeeds; that nothing is loaded is told only by the result
    // code.
    double height = 9;
    tagResultCode result = Result_Success;
    EXPECT_EQ(m_port->PredictedHeight(45000, &height, &result), S_OK);
    EXPECT_EQ(height, 0);
    EXPECT_EQ(result, Result_NotInitialised);
    int type = 9;
    EXPECT_EQ(m_port->get_TideType(&type), S_OK);
    EXPECT_EQ(type, 0);
    VARIANT_BOOL available = com::VARIANT_TRUE;
    EXPECT_EQ(m_port->get_HeightAvailable(&available), S_OK);
    EXPECT_EQ(available, com::VARIANT_FALSE);

    SArrays a;
    EXPECT_EQ(m_port->PredictedHWLW(45000, 10, &a.times, &a.heights, &a.flags), S_OK);
    // Even without a station the port must deliver an array of DATE with no elements, not leave
    // the variant empty.
    EXPECT_EQ(a.times.vt, com::VT_ARRAY | com::VT_DATE);
    EXPECT_TRUE(a.Values<DATE>(a.times).empty());

    CComPtr<IReferencePort> reference;
    ASSERT_EQ(m_port.QueryInterface(&reference), S_OK);
    ReferenceInformationStruct info{};
    // A marker value: the method is not implemented and must leave the caller's structure alone.
    info.dMeanSeaLevel = 42;
    EXPECT_EQ(reference->ReferenceInformation(&info), E_NOTIMPL);
    EXPECT_EQ(info.dMeanSeaLevel, 42);
    // This method has no result code parameter, so the missing station shows as S_FALSE, which
    // still counts as success for SUCCEEDED.
    EXPECT_EQ(reference->ReferenceHeight(45000, &height), S_FALSE);
    DATE spring = 1, neap = 1;
    EXPECT_EQ(reference->ApproxTimeOfNearestSpringAndNeap(45000, &spring, &neap), S_FALSE);
    EXPECT_EQ(spring, 0);
}

TEST_F(PortHarmonicZvClient, LoadedStationAnswersFromItsPredictor)
{
    ASSERT_EQ(Load(Station().Enciphered(kDav, kZvArea, kStation)), S_OK);
    const tide::CPortHarmonicZvPredictor expected = Expected();

    // Heights, also inside the hourly corrections, the same through every generation and the reference.
    CComPtr<IPortHarmonic> first;
    ASSERT_EQ(m_port.QueryInterface(&first), S_OK);
    CComPtr<IReferencePort> reference;
    ASSERT_EQ(m_port.QueryInterface(&reference), S_OK);
    // The first time lies within the day of hourly corrections, the second after it but within the
    // stored tides, and the third years beyond both, where a height is still expected.
    for (const pvc::CDateTime& t : {Utc(2025, 3, 10, 5), Utc(2025, 3, 20, 13), Utc(2030, 1, 1)})
    {
        pvc::CDistance want;
        expected.GetHeight(t, want);
        double h3 = 0, h1 = 0, hr = 0;
        tagResultCode result = Result_NotInitialised;
        EXPECT_EQ(m_port->PredictedHeight(Date(t), &h3, &result), S_OK);
        EXPECT_EQ(result, Result_Success);
        EXPECT_EQ(first->PredictedHeight(Date(t), &h1, &result), S_OK);
        EXPECT_EQ(reference->ReferenceHeight(Date(t), &hr), S_OK);
        EXPECT_NEAR(h3, want.GetValue(pvc::CDistance::Metres), 1e-9);
        // Exact equality, because each interface has to pass on the very same number; only the
        // comparison with the separately built predictor gets a tolerance.
        EXPECT_EQ(h1, h3);
        EXPECT_EQ(hr, h3);
    }

    // The stored tides, as DATEs in UTC with the harmonic flag words.
    const pvc::CDateTime from = Utc(2025, 3, 5);
    std::vector<tide::SEvent> want;
    expected.GetEvents(want, from, pvc::CDateTimeSpan(3.0));
    // Three days are 4320 minutes, about 11.6 steps of 372, so at least ten tides must turn up.
    // Without this check an empty answer on both sides would pass.
    ASSERT_GE(want.size(), 10u);
    for (const bool asReference : {false, true})
    {
        SArrays a;
        const HRESULT hr = asReference
                               ? reference->ReferenceHWLW(Date(from), 3, &a.times, &a.heights, &a.flags)
                               : m_port->PredictedHWLW(Date(from), 3, &a.times, &a.heights, &a.flags);
        ASSERT_EQ(hr, S_OK);
        const auto times = a.Values<DATE>(a.times);
        const auto heights = a.Values<double>(a.heights);
        const auto flags = a.Values<short>(a.flags);
        // The sizes are asserted, not just expected, because the loop below indexes all three
        // vectors by the length of want.
        ASSERT_EQ(times.size(), want.size());
        ASSERT_EQ(heights.size(), want.size());
        ASSERT_EQ(flags.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i)
        {
            EXPECT_NEAR(times[i], Date(want[i].time), 1e-9);
            EXPECT_EQ(heights[i], want[i].height.GetValue(pvc::CDistance::Metres));
            // The flag word is 11 for high water and 10 for low water.
            EXPECT_EQ(flags[i], want[i].highWater ? 11 : 10);
        }
    }

    // Properties: the tide type is 1 though the record says diurnal; no lowest astronomical tide.
    int type = 0;
    EXPECT_EQ(m_port->get_TideType(&type), S_OK);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(reference->get_TideType(&type), S_OK);
    EXPECT_EQ(type, 1);
    double zone = 0, days = 0;
    EXPECT_EQ(m_port->get_ZoneTime(&zone), S_OK);
    // The record holds the zone as -60 minutes and the port returns it in days: -60 / 1440 =
    // -1/24.
    EXPECT_DOUBLE_EQ(zone, -1.0 / 24);
    EXPECT_EQ(m_port->get_DaysToSprings(&days), S_OK);
    EXPECT_EQ(days, 3);
    for (auto method : {&IPortHarmonic3::get_HeightAvailable, &IPortHarmonic3::get_HWLWAvailable,
                        &IPortHarmonic3::get_LevelsAvailable})
    {
        VARIANT_BOOL b = com::VARIANT_FALSE;
        // The built-in ->* operator needs a raw pointer, hence m_port.p.
        EXPECT_EQ((m_port.p->*method)(&b), S_OK);
        EXPECT_EQ(b, com::VARIANT_TRUE);
    }
    VARIANT_BOOL approximate = com::VARIANT_TRUE;
    EXPECT_EQ(m_port->get_HWLWApproximate(&approximate), S_OK);
    EXPECT_EQ(approximate, com::VARIANT_FALSE);

    using LevelMethod = HRESULT (IPortHarmonic3::*)(double*, tagResultCode*);
    struct SLevel
    {
        const char* name;
        LevelMethod method;
        double metres;
        tagResultCode result;
    };
    // A level that cannot be given is no failure of the call: the method returns S_OK, sets the
    // height to 0 and reports Result_NotAvailable. The height alone therefore doesn't tell a
    // missing level from one of 0 metres.
    const SLevel levels[] = {
        {"HighestHW", &IPortHarmonic3::HighestHW, 4.9, Result_Success},
        {"LowestHW", &IPortHarmonic3::LowestHW, 0, Result_NotAvailable},
        {"HighestLW", &IPortHarmonic3::HighestLW, 0, Result_NotAvailable},
        {"LowestLW", &IPortHarmonic3::LowestLW, 0.3, Result_Success},
        {"HighestAstronomicalTide", &IPortHarmonic3::HighestAstronomicalTide, 5.6, Result_Success},
        {"LowestAstronomicalTide", &IPortHarmonic3::LowestAstronomicalTide, 0, Result_NotAvailable},
        {"MeanSeaLevel", &IPortHarmonic3::MeanSeaLevel, 2.6, Result_Success},
    };
    for (const SLevel& l : levels)
    {
        // Starts at 99 so that the zero expected for an unavailable level must have been written
        // by the port.
        double metres = 99;
        tagResultCode result = Result_NotInitialised;
        EXPECT_EQ((m_port.p->*l.method)(&metres, &result), S_OK) << l.name;
        EXPECT_NEAR(metres, l.metres, 1e-12) << l.name;
        EXPECT_EQ(result, l.result) << l.name;
    }

    // Springs and neaps from the predictor; no reference levels even now.
    const pvc::CDateTime when = Utc(2025, 4, 2, 12);
    pvc::CDateTime spring, neap;
    pvc::CDistance springRange, neapRange;
    ASSERT_TRUE(expected.GetNearestSpringAndNeapWithRanges(when, spring, springRange, neap, neapRange));
    DATE s = 0, n = 0;
    double sr = 0, nr = 0;
    EXPECT_EQ(reference->ApproxTimeOfNearestSpringAndNeap2(Date(when), &s, &sr, &n, &nr), S_OK);
    EXPECT_NEAR(s, Date(spring), 1e-9);
    EXPECT_NEAR(n, Date(neap), 1e-9);
    EXPECT_NEAR(sr, springRange.GetValue(pvc::CDistance::Metres), 1e-12);
    EXPECT_NEAR(nr, neapRange.GetValue(pvc::CDistance::Metres), 1e-12);
    // The variant without ranges has to find the same spring time as the one with them.
    EXPECT_EQ(reference->ApproxTimeOfNearestSpringAndNeap(Date(when), &s, &n), S_OK);
    EXPECT_NEAR(s, Date(spring), 1e-9);
    ReferenceInformationStruct info{};
    EXPECT_EQ(reference->ReferenceInformation(&info), E_NOTIMPL);
}

// Loads a good station, then tries one bad record after another on the same port. After each
// failure the port must still predict the height it gave before, so a new station may replace the
// old one only once it has loaded completely.
TEST_F(PortHarmonicZvClient, LoadFailuresSayWhyAndKeepTheStation)
{
    ASSERT_EQ(Load(Station().Enciphered(kDav, kZvArea, kStation)), S_OK);
    double before = 0;
    tagResultCode result = Result_NotInitialised;
    ASSERT_EQ(m_port->PredictedHeight(45000, &before, &result), S_OK);

    // A record of type 1 instead of 17, which is refused for its type.
    CRecordWriter harmonic(1);
    harmonic.Constituents(52, {{51, 1.0, 0.0}}).Level(7, 1.0).TimeZone(0);
    CRecordWriter outside = Station();
    // Constituent number 196 makes an otherwise usable station invalid.
    outside.Constituents(52, {{196, 1.0, 0.0}});
    // The right type, but with neither an event table nor an hourly series.
    CRecordWriter noTable(17);
    noTable.Constituents(52, {{65, 1.0, 0.0}}).Level(7, 1.0).TimeZone(0).Choice(1);
    struct SCase
    {
        QString record;
        QString reason;
    };
    // The first three records are properly enciphered and fail on what they contain. The empty and
    // the very short text are reported as bad parameters instead.
    const SCase cases[] = {
        {harmonic.Enciphered(kDav, kZvArea, kStation), u"Wrong type of data."_s},
        {outside.Enciphered(kDav, kZvArea, kStation), u"Invalid data."_s},
        {noTable.Enciphered(kDav, kZvArea, kStation), u"Missing data."_s},
        {QString(), u"One or more of the parameters are invalid."_s},
        {u"2H00"_s, u"One or more of the parameters are invalid."_s},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.reason.toStdString());
        EXPECT_EQ(Load(c.record), E_INVALIDARG);
        const com::CComError e = TakeError(E_INVALIDARG);
        // The message names the station number that was passed to Load, followed by the reason.
        EXPECT_EQ(e.Description(), u"Unable to load port 7070 : "_s + c.reason);
        // The error names the first generation interface, although the call went through
        // IPortHarmonic3.
        EXPECT_EQ(e.Guid(), IPortHarmonic::iid);

        double after = 0;
        EXPECT_EQ(m_port->PredictedHeight(45000, &after, &result), S_OK);
        // Compared exactly, since the same predictor must be answering for the same time.
        EXPECT_EQ(after, before);
        EXPECT_EQ(result, Result_Success);
    }
}

// Output variants may come in empty, as in the tests above, but one that already holds something
// else is refused, and none of the three is changed.
TEST_F(PortHarmonicZvClient, EventArraysMustBeArraysOfTheirType)
{
    ASSERT_EQ(Load(Station().Enciphered(kDav, kZvArea, kStation)), S_OK);
    SArrays a;
    a.times.vt = com::VT_BSTR;
    // The variant takes over the string and frees it when it is destroyed, so the test must not
    // free it too.
    a.times.bstrVal = com::AllocBstr(u"soon");
    a.heights.vt = com::VT_R8;
    a.heights.dblVal = 7;
    EXPECT_EQ(m_port->PredictedHWLW(Date(Utc(2025, 3, 5)), 1, &a.times, &a.heights, &a.flags), E_INVALIDARG);
    // Heights has a wrong type as well, but the error speaks of the times parameter.
    EXPECT_EQ(TakeError(E_INVALIDARG).Description(), u"Times parameter should be an array of DATE."_s);
    EXPECT_EQ(a.times.vt, com::VT_BSTR);
    EXPECT_EQ(a.heights.vt, com::VT_R8);
    // The flags variant was acceptable, yet it stays empty: no array is created when another
    // argument is refused.
    EXPECT_EQ(a.flags.vt, com::VT_EMPTY);
}
} // namespace
