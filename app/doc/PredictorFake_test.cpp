// The predictors over scripted server objects: the answers a real server never gives (wrong array types,
// mismatched lengths, failing calls, result codes other than success, numbers out of range), the
// unpacking of its words and numbers, the page bookkeeping, the tide's state and summary, datums and the
// days to springs.

#include "doc/Interests.h"
#include "doc/PredictorPort.h"
#include "doc/PredictorStream.h"
#include "doc/ScriptedServerTesting.h"
#include "doc/ServerAccess.h"
#include "doc/StationCellTesting.h"

#include "com/ComVariant.h"
#include "core/ApplicationValueFormats.h"
#include "core/FormatterDBs.h"
#include "pvcui/DateTimeFormatterDB.h"
#include "pvcui/DistanceFormatter.h"
#include "pvcui/VelocityFormatter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>

using namespace Qt::StringLiterals;
namespace st = zvtest::stations;

namespace
{
// The single zone in which the tests both state their times and format the expected texts, so the
// two sides cannot drift apart.
const pvc::CTimeZone& FakeZone()
{
    return pvc::CTimeZone::GetDefault();
}

pvc::CDateTime FakeAt(int y, int mo, int d, int h, int mi = 0)
{
    return pvc::CDateTime::FromLocalDateTime(y, mo, d, h, mi, 0, 0, FakeZone(), pvc::CDateTime::AutomaticDst);
}

const pvc::CDateTime kNoon = FakeAt(2025, 9, 14, 12);

// Spans are built from fractions of a day and a day has 1440 minutes, so 360 minutes become 0.25.
// Negative spans are written as -Minutes(x) and added to a time.
pvc::CDateTimeSpan Minutes(double m)
{
    return pvc::CDateTimeSpan::FromDays(m / 1440);
}

// One scripted tide event. The flags are in the server's packed form: bit 0 for high water, bits
// 1-2 for the height validity, bits 3-4 for the time validity, bit 5 for irregular. So 11 is a
// high water and 10 a low water, both with height and time validity 1.
struct SEvent
{
    pvc::CDateTime time;
    double height;
    std::int16_t flags;
};

using zvtest::CScripted;
using zvtest::PutArray;

// A port whose answers the test sets.
class CScriptedPort final : public CScripted<IPortHarmonic3>
{
public:
    // The predictor holds the object by its harmonic interface but queries it as IPort3, so both
    // identifiers have to be answered.
    HRESULT QueryInterface(com::REFIID iid, void** object) override
    {
        return Answer<IPortHarmonic3>(iid, object, {IPort3::iid, IPortHarmonic3::iid});
    }

    // The height is written and S_OK returned even when the code reports a problem, so a caller
    // that looks only at the HRESULT would take a wrong value. The time asked for plays no part.
    HRESULT PredictedHeight(DATE, double* metres, tagResultCode* result) override
    {
        *metres = height;
        *result = code;
        return S_OK;
    }
    // The events of the window, or what hwlw sets.
    HRESULT PredictedHWLW(DATE start, double days, VARIANT* times, VARIANT* heights, VARIANT* flags) override
    {
        ++hwlwCalls;
        // A scripted answer replaces the event list entirely, its HRESULT included, which lets a
        // test hand back arrays of any type and length.
        if (hwlw)
            return hwlw(times, heights, flags);
        std::vector<double> t, h;
        std::vector<std::int16_t> f;
        // The window is half open: an event exactly at its start is in and one exactly at its end
        // is out. An event at the time asked about is therefore found by the search forwards and
        // not by the search backwards.
        const pvc::CDateTime from = hv::FromServerDate(start), to = from + pvc::CDateTimeSpan::FromDays(days);
        for (const SEvent& e : events)
            if (e.time >= from && e.time < to)
            {
                t.push_back(hv::ToServerDate(e.time));
                h.push_back(e.height);
                f.push_back(e.flags);
            }
        PutArray(times, com::VT_DATE, t);
        PutArray(heights, com::VT_R8, h);
        PutArray(flags, com::VT_I2, f);
        return S_OK;
    }
    // The offset is written whatever zoneResult says, so a failing call still leaves a tempting
    // number behind for the caller to ignore.
    HRESULT get_ZoneTime(double* offset) override
    {
        *offset = zone;
        return zoneResult;
    }
    // The level methods share one answer. Tests built on them check how an answer is judged, not
    // which level was asked for.
    HRESULT HighestHW(double* m, tagResultCode* r) override { return Level(m, r); }
    HRESULT LowestHW(double* m, tagResultCode* r) override { return Level(m, r); }
    HRESULT HighestLW(double* m, tagResultCode* r) override { return Level(m, r); }
    HRESULT LowestLW(double* m, tagResultCode* r) override { return Level(m, r); }
    HRESULT get_TideType(int* type) override
    {
        *type = 2;
        return S_OK;
    }
    HRESULT get_HeightAvailable(VARIANT_BOOL* v) override { return Flag(v, heightAvailable); }
    HRESULT get_HWLWAvailable(VARIANT_BOOL* v) override { return Flag(v, hwlwAvailable); }
    HRESULT get_LevelsAvailable(VARIANT_BOOL* v) override { return Flag(v, levelsAvailable); }
    HRESULT MeanSeaLevel(double* m, tagResultCode* r) override { return Level(m, r); }
    HRESULT get_DaysToSprings(double* days) override
    {
        *days = springs;
        return S_OK;
    }
    HRESULT get_HWLWApproximate(VARIANT_BOOL* v) override { return Flag(v, false); }
    HRESULT HighestAstronomicalTide(double* m, tagResultCode* r) override { return Level(m, r); }
    HRESULT LowestAstronomicalTide(double* m, tagResultCode* r) override { return Level(m, r); }
    HRESULT Load(short, short, BSTR, BSTR) override { return S_OK; }

    double height = 1.5;
    tagResultCode code = Result_Success;
    std::vector<SEvent> events;
    // When empty, PredictedHWLW answers from events instead.
    std::function<HRESULT(VARIANT*, VARIANT*, VARIANT*)> hwlw;
    int hwlwCalls = 0;
    // In days, as the server counts it: 0.0416666 stands for one hour.
    double zone = 0;
    HRESULT zoneResult = S_OK;
    double springs = 0;
    bool heightAvailable = true;
    bool hwlwAvailable = true;
    bool levelsAvailable = true;
    HRESULT flagResult = S_OK;

private:
    // The level is filled in and the call succeeds whatever the code is, so only a check of the
    // result code can keep 3.25 away from the caller.
    HRESULT Level(double* m, tagResultCode* r)
    {
        *m = 3.25;
        *r = code;
        return S_OK;
    }
    // True is -1 in a VARIANT_BOOL. The value is written before flagResult is returned, so a
    // failing call may carry a true that must not be believed.
    HRESULT Flag(VARIANT_BOOL* v, bool value)
    {
        *v = value ? -1 : 0;
        return flagResult;
    }
};

class CScriptedStream final : public CScripted<IStreamNonHarmonic2>
{
public:
    HRESULT QueryInterface(com::REFIID iid, void** object) override
    {
        return Answer<IStreamNonHarmonic2>(iid, object, {ITidalStream2::iid, IStreamNonHarmonic2::iid});
    }
    // A rate of 1 on bearing 90 points due east, which makes the expected components easy to
    // state: east 1, north 0.
    HRESULT PredictedVelocity(DATE, double* rate, double* bearing, tagResultCode* result) override
    {
        *rate = 1.0;
        *bearing = 90;
        *result = code;
        return S_OK;
    }
    // Both event queries fail, and the summary of the stream at a given time is expected to work
    // all the same.
    HRESULT PredictedMaxEbbFlood(DATE, double, VARIANT*, VARIANT*, VARIANT*) override { return E_NOTIMPL; }
    HRESULT PredictedSlackWater(DATE, double, VARIANT*) override { return E_NOTIMPL; }
    HRESULT get_ZoneTime(double* offset) override
    {
        *offset = zone;
        return S_OK;
    }
    HRESULT get_DaysToSprings(double* days) override
    {
        *days = springs;
        return S_OK;
    }
    // The rows come from diamond, which has no default: a test has to set it before asking for
    // rows, because calling an empty std::function throws. The centred flag is true even when the
    // script fails.
    HRESULT TidalDiamondData(VARIANT* t, VARIANT* b, VARIANT* s, VARIANT* n, VARIANT_BOOL* centred) override
    {
        *centred = -1;
        return diamond(t, b, s, n);
    }
    HRESULT Load(short, short, BSTR, BSTR, IPortHarmonic*) override { return S_OK; }
    HRESULT Load_NonHarmonic(short, short, BSTR, BSTR, IPortNonHarmonic*) override { return S_OK; }

    tagResultCode code = Result_Success;
    double zone = 0;
    double springs = 0;
    std::function<HRESULT(VARIANT*, VARIANT*, VARIANT*, VARIANT*)> diamond;
};

// Predictors built on stations without a record, then given a scripted object.
class CTestPort : public hv::CPredictorPortHarmonic
{
public:
    explicit CTestPort(hv::CFeature_Point* feature) : CPredictorPortHarmonic(feature) {}
    // The predictor's own pointer keeps the new object, replacing whatever server the constructor
    // loaded. Use the returned reference only while that pointer still holds the object; a second
    // call puts another in its place.
    CScriptedPort& Script()
    {
        auto* port = new CScriptedPort;
        m_Server = port;
        return *port;
    }
};

class CTestStream : public hv::CPredictorStreamNonHarmonic
{
public:
    explicit CTestStream(hv::CFeature_Point* feature) : CPredictorStreamNonHarmonic(feature) {}
    // Works as CTestPort::Script does, with the same limit on how long the reference may be used.
    CScriptedStream& Script()
    {
        auto* stream = new CScriptedStream;
        m_Server = stream;
        return *stream;
    }
};

// Builds the bytes of a small cell: a header, one node for each station, then the stations. The
// first arguments run from 3 for nodes and from 21 for stations; with nine rows they end at 11 and
// 29, and from nineteen rows on the two runs would overlap.
std::string FakeCell()
{
    std::string b = st::CellHeader();
    // The part of objnam before the comma is the number that Station looks up. The inform text
    // gives the region, and a part between tildes gives the station a note page. A null data means
    // the station has no record at all. Rows with 140 serve as ports here, rows with 137 as
    // streams.
    const struct
    {
        const char* objnam;
        const char* inform;
        const char* data;
        std::uint16_t objl;
    } stations[] = {
        {"100,DOVER", "England~Note~", "021", 140},   {"1421A,OOSTENDE", "Belgium", "022", 140},
        {"1423,HELGOLAND", "GERMANY", nullptr, 140}, {"1425,X", "France", "0H1", 140},
        {"NL30,A", "Netherlands", "021", 140},       {"NL31,B", "Netherlands", "021", 140},
        {"NL300,C", "Netherlands", "021", 140},      {"S1,", "", "07", 137},
        {"S2,", "~Note~", "07", 137},
    };
    // Taken from the table, so a new row gets its node and its station without further changes.
    const auto count = static_cast<std::uint32_t>(std::size(stations));
    for (std::uint32_t n = 1; n <= count; ++n)
        b += st::Node(static_cast<std::uint16_t>(2 + n), n, 500000000 + static_cast<std::int32_t>(n) * 1000);
    for (std::uint32_t n = 1; n <= count; ++n)
    {
        // The loops count from 1 and the table from 0. A station is given the same n as its node.
        const auto& s = stations[n - 1];
        b += st::Station(static_cast<std::uint16_t>(20 + n), s.objl, n, n, s.objnam, s.inform, s.data);
    }
    return b;
}

class PredictorFake : public ::testing::Test
{
protected:
    // The cell is loaded anew for each test, so no station or predictor is carried over. The last
    // active page is: it is kept for the whole process, and tests that change it affect those that
    // run later.
    void SetUp() override { st::Load(m_cell, FakeCell()); }
    hv::CFeature_Point* Station(const char16_t* number) { return st::ByNumber(m_cell, QString::fromUtf16(number)); }

    hv::CCell_AreaData m_cell{hv::CAreaNumber(1), 3};
    // Expected and actual height texts both go through this formatter, so the tests do not depend
    // on how it writes a number.
    pvcui::CDistanceFmtUnsigned m_heights{1, 1, pvc::CDistance::Metres, u'.', 0};
};

// Traced in bits: 43 is 101011, so high water, height validity 1, time validity 1 and irregular.
// 0x17 is 10111, giving height validity 3 and time validity 2. 5 is 00101, giving height validity
// 2 and time validity 0. 0xFFC0 sets only bits above the sixth, which have to be ignored.
TEST_F(PredictorFake, EventFlagsUnpack)
{
    const struct
    {
        std::uint16_t flags;
        int high, irregular, height, time;
    } cases[] = {
        {11, 1, 0, 1, 1}, {10, 0, 0, 1, 1}, {43, 1, 1, 1, 1}, {5, 1, 0, 2, 0}, {0x17, 1, 0, 3, 2}, {0xFFC0, 0, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        hv::STimeHeight e;
        e.SetFlags(c.flags);
        EXPECT_EQ(e.isHighWater, c.high) << c.flags;
        EXPECT_EQ(e.isIrregular, c.irregular) << c.flags;
        EXPECT_EQ(e.heightValidity, c.height) << c.flags;
        EXPECT_EQ(e.timeValidity, c.time) << c.flags;
    }
}

// Runs GetHighLowWaters against answers of the wrong shape. The rule under test is that only an
// HRESULT other than S_OK makes the call fail, while unusable arrays merely mean fewer events.
TEST_F(PredictorFake, HighLowWaterAnswersOfAnyShapeGiveNotAvailableOrTheShortestArray)
{
    CTestPort port(Station(u"100"));
    CScriptedPort& script = port.Script();
    const DATE d = hv::ToServerDate(kNoon);
    const struct
    {
        const char* name;
        std::function<HRESULT(VARIANT*, VARIANT*, VARIANT*)> answer;
        // True even where no event is expected: an empty answer is still an answer. S_FALSE is a
        // COM success code, yet it has to count as no answer, as E_FAIL does.
        bool ok;
        std::size_t count;
    } cases[] = {
        {"empty arrays", [](VARIANT* t, VARIANT* h, VARIANT* f) {
             PutArray<double>(t, com::VT_DATE, {});
             PutArray<double>(h, com::VT_R8, {});
             PutArray<std::int16_t>(f, com::VT_I2, {});
             return S_OK;
         }, true, 0},
        {"mismatched lengths", [d](VARIANT* t, VARIANT* h, VARIANT* f) {
             // Three times, two heights and four flags leave two complete events.
             PutArray<double>(t, com::VT_DATE, {d, d + 0.25, d + 0.5});
             PutArray<double>(h, com::VT_R8, {1, 2});
             PutArray<std::int16_t>(f, com::VT_I2, {11, 10, 11, 10});
             return S_OK;
         }, true, 2},
        {"times as reals", [d](VARIANT* t, VARIANT* h, VARIANT* f) {
             // The numbers would be right, but the element type is VT_R8 where VT_DATE is
             // required, so the times read as an empty array and no event is left.
             PutArray<double>(t, com::VT_R8, {d});
             PutArray<double>(h, com::VT_R8, {1});
             PutArray<std::int16_t>(f, com::VT_I2, {11});
             return S_OK;
         }, true, 0},
        {"flags as longs", [d](VARIANT* t, VARIANT* h, VARIANT* f) {
             // Here only the flags have the wrong element type, and one unreadable array is enough
             // to leave no events.
             PutArray<double>(t, com::VT_DATE, {d});
             PutArray<double>(h, com::VT_R8, {1});
             PutArray<std::int32_t>(f, com::VT_I4, {11});
             return S_OK;
         }, true, 0},
        {"null arrays", [](VARIANT* t, VARIANT* h, VARIANT* f) {
             // The type says array while no array was ever set, so a reader that trusts the type
             // alone would follow a null pointer.
             t->vt = com::VT_ARRAY | com::VT_DATE;
             h->vt = com::VT_ARRAY | com::VT_R8;
             f->vt = com::VT_ARRAY | com::VT_I2;
             return S_OK;
         }, true, 0},
        {"no numbers", [d](VARIANT* t, VARIANT* h, VARIANT* f) {
             // The infinite height drops the first event and the missing time the second. Only the
             // third, with both numbers finite, remains.
             PutArray<double>(t, com::VT_DATE, {d, std::nan(""), d + 0.5});
             PutArray<double>(h, com::VT_R8, {std::numeric_limits<double>::infinity(), 2, 3});
             PutArray<std::int16_t>(f, com::VT_I2, {11, 10, 11});
             return S_OK;
         }, true, 1},
        {"failure", [](VARIANT*, VARIANT*, VARIANT*) { return E_FAIL; }, false, 0},
        {"S_FALSE", [](VARIANT*, VARIANT*, VARIANT*) { return S_FALSE; }, false, 0},
    };
    for (const auto& c : cases)
    {
        script.hwlw = c.answer;
        // Starts with five entries so that the size check also proves that old contents are
        // cleared, on failure as well.
        std::vector<hv::STimeHeight> events(5);
        EXPECT_EQ(port.GetHighLowWaters(events, kNoon, 1), c.ok) << c.name;
        EXPECT_EQ(events.size(), c.count) << c.name;
    }
    // A huge array is read whole.
    script.hwlw = [d](VARIANT* t, VARIANT* h, VARIANT* f) {
        // More than 65535, so a count squeezed into sixteen bits would come out short.
        const std::size_t n = 200000;
        PutArray<double>(t, com::VT_DATE, std::vector<double>(n, d));
        PutArray<double>(h, com::VT_R8, std::vector<double>(n, 1.0));
        PutArray<std::int16_t>(f, com::VT_I2, std::vector<std::int16_t>(n, 11));
        return S_OK;
    };
    std::vector<hv::STimeHeight> events;
    EXPECT_TRUE(port.GetHighLowWaters(events, kNoon, 1));
    EXPECT_EQ(events.size(), 200000u);
}

// The script keeps writing plausible numbers and returning S_OK throughout, so the result code
// alone has to stop them.
TEST_F(PredictorFake, ResultCodesOtherThanSuccessLeaveTheOutput)
{
    CTestPort port(Station(u"100"));
    CScriptedPort& script = port.Script();
    for (tagResultCode code : {Result_NotInitialised, Result_NotAvailable, Result_FailedReferencePort})
    {
        script.code = code;
        // The script answers 3.25 for levels and 1.5 for heights, so a value still at -4 shows
        // that none of the calls wrote to it.
        pvc::CDistance level(-4, pvc::CDistance::Metres);
        EXPECT_FALSE(port.GetHighestHighWater(level));
        EXPECT_FALSE(port.GetMeanSeaLevel(level));
        EXPECT_FALSE(port.GetHeightAt(level, kNoon));
        EXPECT_EQ(pvc::Metres(level), -4);
    }
    script.code = Result_Success;
    pvc::CDistance level;
    EXPECT_TRUE(port.GetLowestAstronomicalTide(level));
    EXPECT_EQ(pvc::Metres(level), 3.25);
    // The script still writes true for the flag, so the false expected next can come only from the
    // failing HRESULT.
    script.flagResult = E_FAIL;
    EXPECT_FALSE(port.IsHeightAvailable());
}

// Offsets in days times 1440 are rounded, not cut off: 0.0416666 gives 59.9999 and so 60, and
// -0.00034723 gives just over half a minute and so -1. A number that is not finite, or far out of
// range, becomes 0.
TEST_F(PredictorFake, ZoneOffsetsBecomeWholeMinuteBiases)
{
    CTestPort port(Station(u"100"));
    CScriptedPort& script = port.Script();
    const struct
    {
        double days;
        HRESULT hr;
        long bias;
    } cases[] = {{0.0416666, S_OK, 60}, {-0.2083333, S_OK, -300}, {-0.00034723, S_OK, -1}, {std::nan(""), S_OK, 0},
                 {1e300, S_OK, 0},     {0.25, E_FAIL, 0}};
    for (const auto& c : cases)
    {
        script.zone = c.days;
        script.zoneResult = c.hr;
        // Where the call fails, the 0.25 it wrote is ignored and the default zone comes back,
        // whose bias is expected to be 0 as well.
        const pvc::CTimeZone zone = port.GetZoneTime();
        EXPECT_EQ(zone.Bias, c.bias) << c.days;
        EXPECT_EQ(zone.StandardBias, 0);
    }
}

// The columns are times in days, bearings, spring rates and neap rates. Times become whole
// minutes: -0.0833333 gives -120, 0.0104 gives 14.976 and so 15, and 1e12 is out of range and
// gives 0. Bearings are brought into the circle, -10 to 350 and 370 to 10.
TEST_F(PredictorFake, DiamondRowsConvertAndSurviveBadArrays)
{
    CTestStream stream(Station(u"S1"));
    CScriptedStream& script = stream.Script();
    script.diamond = [](VARIANT* t, VARIANT* b, VARIANT* s, VARIANT* n) {
        PutArray<double>(t, com::VT_R8, {-0.0833333, 0.0104, 1e12});
        PutArray<double>(b, com::VT_R8, {-10, 370, std::nan("")});
        PutArray<double>(s, com::VT_R8, {1, 2, 3});
        PutArray<double>(n, com::VT_R8, {0.5, 1, 1.5});
        return S_OK;
    };
    std::vector<hv::SDiamondRow> rows;
    bool centred = false;
    ASSERT_TRUE(stream.GetDiamondRows(rows, centred));
    EXPECT_TRUE(centred);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].minutes, -120);
    EXPECT_EQ(rows[1].minutes, 15);
    EXPECT_EQ(rows[2].minutes, 0);
    EXPECT_NEAR(rows[0].bearing.GetValue(pvc::CAngle::Degrees), 350, 1e-9);
    EXPECT_NEAR(rows[1].bearing.GetValue(pvc::CAngle::Degrees), 10, 1e-9);
    // The third row has an unusable time and bearing but keeps its place and its rates. A bad
    // number does not remove a diamond row, unlike a tide event.
    EXPECT_EQ(rows[2].springRate, 3);
    EXPECT_EQ(rows[2].neapRate, 1.5);

    // One column longer than the others: no table rather than rows paired up wrongly.
    script.diamond = [](VARIANT* t, VARIANT* b, VARIANT* s, VARIANT* n) {
        PutArray<double>(t, com::VT_R8, {-0.25, 0, 0.25});
        PutArray<double>(b, com::VT_R8, {10, 20, 30, 40});
        PutArray<double>(s, com::VT_R8, {1, 2, 3});
        PutArray<double>(n, com::VT_R8, {0.5, 1, 1.5});
        return S_OK;
    };
    // Stricter than the tide events, where the shortest array counts. The rows of the previous
    // answer must be gone too.
    EXPECT_FALSE(stream.GetDiamondRows(rows, centred));
    EXPECT_TRUE(rows.empty());

    // Times of another type read as none, and so do the other columns the script leaves empty.
    script.diamond = [](VARIANT* t, VARIANT*, VARIANT*, VARIANT*) {
        PutArray<std::int16_t>(t, com::VT_I2, {1, 2});
        return S_OK;
    };
    EXPECT_TRUE(stream.GetDiamondRows(rows, centred));
    EXPECT_TRUE(rows.empty());
    // A failing call is told apart from an empty table: the method returns false here and true
    // above.
    script.diamond = [](VARIANT*, VARIANT*, VARIANT*, VARIANT*) { return E_OUTOFMEMORY; };
    EXPECT_FALSE(stream.GetDiamondRows(rows, centred));
}

// Follows one scripted velocity from the server's rate and bearing to east and north components,
// and on to the summary text.
TEST_F(PredictorFake, StreamVelocityAndSummary)
{
    CTestStream stream(Station(u"S1"));
    CScriptedStream& script = stream.Script();
    pvc::CVelocity velocity;
    ASSERT_TRUE(stream.GetVelocityAt(velocity, kNoon));
    EXPECT_NEAR(velocity.GetEast(), 1, 1e-12);
    EXPECT_NEAR(velocity.GetNorth(), 0, 1e-12);

    const pvcui::CVelocityFmtTenthsOfDeg format(10, 1, 1, 0, pvc::CSpeed::Knots);
    int state = -1;
    QString text;
    const hv::CPredictorTimeZone zone(&stream, 0);
    ASSERT_TRUE(stream.GetSummaryAt(state, text, kNoon, 0, zone, m_heights, &format));
    QString expected;
    // The expected text comes from the same formatter and the velocity just read, so this checks
    // that the summary adds nothing to it.
    format.Format(expected, velocity, 0);
    EXPECT_EQ(text, expected);
    // The value a port's summary also gives when it cannot tell which way the tide goes.
    EXPECT_EQ(state, 4);
    // Without a usable velocity there is no summary at all.
    script.code = Result_FailedReferencePort;
    EXPECT_FALSE(stream.GetSummaryAt(state, text, kNoon, 0, zone, m_heights, &format));
}

// The note of S2 adds a fifth page. Setting the last page through one stream shows in the other,
// while the port keeps its own, so streams and ports each remember one page among themselves.
TEST_F(PredictorFake, StreamPagesAndTheirOwnLastPage)
{
    CTestStream plain(Station(u"S1")), noted(Station(u"S2"));
    EXPECT_EQ(plain.GetPages(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(noted.GetPages(), (std::vector<int>{0, 1, 2, 3, 4}));

    CTestPort port(Station(u"100"));
    // Indexes are looked up in the mask, so it has to be computed first. Index 0 stores the lowest
    // page present, whichever that is, and reads back as 0.
    port.ComputePageMask();
    port.SetLastActivePage(0);
    plain.SetLastActivePage(3);
    EXPECT_EQ(noted.GetLastActivePage(), 3);
    EXPECT_EQ(port.GetLastActivePage(), 0);
}

// Checks the mask for several mixes of answers, then the two conversions between a page's bit and
// its position among the pages present.
TEST_F(PredictorFake, PageMaskIndexAndLastPage)
{
    CTestPort port(Station(u"100")), bare(Station(u"1421A"));
    port.Script();
    // Every query answers true and the station has a note, so all twelve bits are set and each
    // page's index equals its bit.
    EXPECT_EQ(port.ComputePageMask(), 0xFFFu);
    EXPECT_EQ(bare.ComputePageMask(), 0xA00u); // no server, no note
    EXPECT_EQ(port.GetClearancePageIndex(), 4);

    CTestPort few(Station(u"1425"));
    CScriptedPort& script = few.Script();
    script.hwlwAvailable = false;
    script.levelsAvailable = false;
    script.heightAvailable = true;
    // Heights alone give 0x1F5; the two pages that are always there add 0x200 and 0x800. This
    // station has no note, so 0x400 is missing.
    ASSERT_EQ(few.ComputePageMask(), 0xBF5u);
    script.heightAvailable = false;
    // Only the two unconditional pages are left.
    ASSERT_EQ(few.ComputePageMask(), 0xA00u);

    // Mask 0xA01: graph, sun and moon, notice.
    struct CMask : hv::CPredictorPortHarmonic
    {
        using CPredictorPortHarmonic::CPredictorPortHarmonic;
        // Sets the mask directly, so the index rules can be tried on a combination that does not
        // depend on the queries.
        void Set(std::uint32_t mask) { m_PageMask = mask; }
    } masked(Station(u"1425"));
    masked.Set(0xA01);
    EXPECT_EQ(masked.GetPageIndex(0), 0);
    // Bit 1 is absent, so the next page present, bit 9 at index 1, is taken. Likewise bit 10 leads
    // to bit 11 at index 2, and bit 12 has nothing at or above it and falls back to 0.
    EXPECT_EQ(masked.GetPageIndex(1), 1);
    EXPECT_EQ(masked.GetPageIndex(9), 1);
    EXPECT_EQ(masked.GetPageIndex(10), 2);
    EXPECT_EQ(masked.GetPageIndex(12), 0);
    masked.SetLastActivePage(2);
    EXPECT_EQ(masked.GetLastActivePage(), 2);
    // There are only three pages, so index 7 is out of range and selects the notice page, which
    // here is index 2 again.
    masked.SetLastActivePage(7);
    EXPECT_EQ(masked.GetLastActivePage(), 2);
    // The bit is what is remembered: the full sheet opens on its notice page.
    EXPECT_EQ(port.GetLastActivePage(), 11);
    masked.SetLastActivePage(1);
    EXPECT_EQ(port.GetLastActivePage(), 9);
    // Puts the remembered page back to bit 0, since it outlives this test.
    masked.SetLastActivePage(0);
}

// The states are 0 rising, 1 at high water, 2 falling, 3 at low water and 4 not known. The two
// high waters in a row stand for a low water missing from the answers, where the kinds of the
// neighbours no longer tell the direction.
TEST_F(PredictorFake, StateAtATime)
{
    CTestPort port(Station(u"100"));
    CScriptedPort& script = port.Script();
    const pvc::CDateTime hw = kNoon;
    // A low water 370 minutes before noon, a high water at noon and another 420 minutes after it.
    script.events = {{hw + -Minutes(370), 0.5, 10}, {hw, 4.0, 11}, {hw + Minutes(420), 4.1, 11}};
    const struct
    {
        const char* name;
        pvc::CDateTime t;
        // At four hours after the high water the next one is exactly three hours away. A full
        // three hours no longer counts as near, so the state is 4, not 0.
        int state;
    } cases[] = {
        {"10 minutes before a high water", hw + -Minutes(10), 1},
        {"10 minutes after it", hw + Minutes(10), 1},
        {"2 hours before it after a low water", hw + -Minutes(120), 0},
        {"2 hours after it, the next a high water 5 hours away", hw + Minutes(120), 2},
        {"4 hours after it, the next a high water 3 hours away", hw + Minutes(240), 4},
        {"at the low water", hw + -Minutes(365), 3},
    };
    for (const auto& c : cases)
    {
        int state = -1;
        QString text;
        ASSERT_TRUE(port.GetSummaryAt(state, text, c.t, 0, hv::CPredictorTimeZone(&port, 0), m_heights, nullptr))
            << c.name;
        EXPECT_EQ(state, c.state) << c.name;
        // The scripted height is 1.5 at any time and this station has no datum offset, so the text
        // is the same in every case.
        EXPECT_EQ(text, pvcui::FormatDistance(pvc::CDistance(1.5, pvc::CDistance::Metres), m_heights) +
                            u" above Chart Datum"_s)
            << c.name;
    }
    int state = 0;
    QString text;
    // Mode 2 is neither of the two summaries a port has.
    EXPECT_FALSE(port.GetSummaryAt(state, text, hw, 2, hv::CPredictorTimeZone(&port, 0), m_heights, nullptr));
}

// Checks the line for the next event: which parts appear for each validity, and where the mark for
// an approximate value goes.
TEST_F(PredictorFake, NextEventLine)
{
    CTestPort port(Station(u"100"));
    CScriptedPort& script = port.Script();
    const pvc::CDateTime hw = kNoon;
    const hv::CPredictorTimeZone utc(&port, 0);
    // Asks the formatter database with the same arguments as the summary does, so that both write
    // the time alike.
    const QString time = [&] {
        QString out;
        pvcui::CDateTimeFormatterDB db;
        db.Get(3, 6, FakeZone(), db.GetLocale(), db.GetDstMode())->Format(out, hw);
        return out;
    }();
    const QString height = pvcui::FormatDistance(pvc::CDistance(4.0, pvc::CDistance::Metres), m_heights);
    const struct
    {
        // First row: 1 + 16 is a high water without a height, so HW takes its place, and the
        // approximate time is marked. Second: 2 + 8 is a low water with both values good. Third: 1
        // + 4 has an approximate height and no time, so the line ends after the datum.
        std::int16_t flags;
        QString text;
    } cases[] = {
        {1 | (0 << 1) | (2 << 3), u"HW "_s + time + u" UTC*"_s},
        {0 | (1 << 1) | (1 << 3), height + u" above Chart Datum "_s + time + u" UTC"_s},
        {1 | (2 << 1) | (0 << 3), height + u"* above Chart Datum"_s},
    };
    for (const auto& c : cases)
    {
        // Flipping bit 0 makes the earlier event the opposite kind, so the two alternate as real
        // tides do.
        script.events = {{hw + -Minutes(370), 0.5, static_cast<std::int16_t>(c.flags ^ 1)}, {hw, 4.0, c.flags}};
        int state = -1;
        QString text;
        ASSERT_TRUE(port.GetSummaryAt(state, text, hw + -Minutes(60), 1, utc, m_heights, nullptr));
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(state, (c.flags & 1) ? 0 : 2);
    }
    // Without heights, a gap between two events of one kind tells only the time since the last one.
    script.heightAvailable = false;
    // Asked at noon, the last high water is 120 minutes old, under three hours, so the tide is
    // falling. Asked 90 minutes later it is 210 minutes old and the state is unknown. The next
    // event is over three hours away both times.
    script.events = {{hw + -Minutes(120), 4.0, 11}, {hw + Minutes(300), 4.1, 11}};
    for (const auto& [t, expected] : {std::pair{hw, 2}, std::pair{hw + Minutes(90), 4}})
    {
        int state = -1;
        // Must be cleared even though no new text is written.
        QString text = u"old"_s;
        ASSERT_TRUE(port.GetSummaryAt(state, text, t, 1, utc, m_heights, nullptr));
        EXPECT_EQ(state, expected);
        EXPECT_EQ(text, QString());
    }
    script.heightAvailable = true;

    // Nothing ahead: nothing to show.
    script.events.clear();
    int state = -1;
    QString text;
    EXPECT_FALSE(port.GetSummaryAt(state, text, hw, 1, utc, m_heights, nullptr));
}

TEST_F(PredictorFake, DatumsOfSpecialAndHomeStations)
{
    hv::SValueFormats formats;
    formats.registries = hv::CreateFormatterDBs();
    // The datum methods read the settings through this application-wide pointer. It refers to a
    // local, which is why it has to be taken back at the end of the test.
    hv::SetApplicationValueFormats(&formats);
    // Setting 1 removes the offset of a special station; 0 and 3 keep it. With 0 the name follows
    // the region, compared without regard to case, hence GERMANY. NL30 and NL31 get their names
    // from their codes, while NL300 is treated as an ordinary number.
    const struct
    {
        const char16_t* number;
        int setting;
        double offset;
        QString name;
    } cases[] = {
        {u"1421A", 0, -0.5, u"MLLWS"_s},
        {u"1421A", 1, 0, u"Chart Datum (approximate LAT)"_s},
        {u"1421A", 3, -0.5, u"unknown"_s},
        {u"1423", 0, -0.4, u"MLWS"_s},
        {u"1425", 0, -0.5, u"unknown"_s},
        {u"NL30", 0, 0, u"approximate LAT"_s},
        {u"NL31", 0, 0, u"LAT"_s},
        {u"NL300", 0, 0, u"Chart Datum"_s},
        {u"100", 0, 0, u"Chart Datum"_s},
    };
    for (const auto& c : cases)
    {
        formats.verticalDatum = c.setting;
        const CTestPort port(Station(c.number));
        EXPECT_NEAR(pvc::Metres(port.GetDatumOffset()), c.offset, 1e-12) << QString::fromUtf16(c.number).toStdString() << c.setting;
        EXPECT_EQ(port.GetDatumName(), c.name) << QString::fromUtf16(c.number).toStdString() << c.setting;
        // The diagram's offset stays 0 in every case, even where the heights are shifted.
        EXPECT_EQ(pvc::Metres(port.GetDiagramDatumOffset()), 0);
    }
    formats.verticalDatum = 1;
    EXPECT_EQ(CTestPort(Station(u"NL30")).GetHeightsDatumText(),
              u"Predicted heights are in metres above approximate LAT"_s);
    // Changes the height units to 1, so the sentence should name feet instead of metres.
    CAccess_ValueFormats(formats).ApplyHeightUnits(1);
    EXPECT_EQ(CTestPort(Station(u"100")).GetHeightsDatumText(), u"Predicted heights are in feet above Chart Datum"_s);
    // From here on the queries fall back to their defaults, and the pointer to the local is gone
    // before it expires.
    hv::SetApplicationValueFormats(nullptr);

    // Quality from the third character of the record; no record counts as secondary.
    EXPECT_FALSE(CTestPort(Station(u"100")).IsSecondaryQuality());
    EXPECT_TRUE(CTestPort(Station(u"1421A")).IsSecondaryQuality());
    EXPECT_TRUE(CTestPort(Station(u"1423")).IsSecondaryQuality());
}

TEST_F(PredictorFake, DaysToNearestSprings)
{
    CTestPort port(Station(u"100"));
    CScriptedPort& script = port.Script();
    CTestStream stream(Station(u"S1"));
    CScriptedStream& streamScript = stream.Script();
    // Full moon 1995-01-16 20:26, new moon 1995-01-30 22:48 (astronomy-engine, libs/astro/testdata).
    const struct
    {
        pvc::CDateTime t;
        double serverDays;
        int days;
    } cases[] = {
        {FakeAt(1995, 1, 21, 12), 1.5, -3}, {FakeAt(1995, 1, 27, 12), 1.5, 5},
        {FakeAt(1995, 1, 27, 12), 0.4, 3},  {FakeAt(1995, 1, 27, 12), std::nan(""), 5},
        {FakeAt(1995, 1, 27, 12), 300, 5},  {FakeAt(1995, 1, 27, 12), -3, 5},
        {FakeAt(1995, 1, 16, 12), 0, 0},
    };
    for (const auto& c : cases)
    {
        // Both predictors get the same figure and have to agree on the answer.
        script.springs = c.serverDays;
        streamScript.springs = c.serverDays;
        EXPECT_EQ(port.GetDaysToNearestSprings(c.t, FakeZone()), c.days) << c.serverDays;
        EXPECT_EQ(stream.GetDaysToNearestSprings(c.t, FakeZone()), c.days) << c.serverDays;
    }
}
} // namespace
