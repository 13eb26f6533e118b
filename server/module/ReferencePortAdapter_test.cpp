/*
 * Tests the adapter first against a scripted reference port and then against a real harmonic port
 * object. The scripted port produces a simple regular tide or a given list of events, records each
 * request for high and low waters and returns whatever result codes a test sets. With it the tests
 * follow attaching, the growing and trimming of the event window, filtering, seasonal correction
 * and failures, mostly by looking at how many fetches were made and from where. The later fixture
 * loads a CPortHarmonic and compares the adapter's answers with those of the port's own predictor.
 */
#include "module/ReferencePortAdapter.h"

#include "engine/SeasonalLevel.h"
#include "module/KespApp.h"
#include "module/PortHarmonic.h"
#include "module/ResultArrays.h"
#include "recordwriter/RecordWriter.h"
#include "registry/Registry.h"

#include "com/ComBSTR.h"
#include "testing/ScopedEnv.h"
#include "testing/TemporaryRegistry.h"
#include "testing/TestData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace tide;
using namespace Qt::StringLiterals;

namespace
{
constexpr double kOleOffset = 693960.0; // DATE 0 as a day count

// Turns a DATE into the day count of CDateTime, so Day(100) holds 694060. The tests can then use
// the same small numbers for requests and for the fake's events.
pvc::CDateTime Day(double date)
{
    return pvc::CDateTime(date + kOleOffset);
}

pvc::CDateTimeSpan Days(double days)
{
    return pvc::CDateTimeSpan::FromDays(days);
}

// A reference port made up for the adapter: high water 3 m at every half day (DATE), low water 1 m a
// quarter of a day later, unless a list of events is set. Counts its calls and fails as told.
class CFakeReference final : public IReferencePort
{
public:
    // One scripted event. In the flag word bit 1 marks a high water and bit 32 an approximate
    // event, as the filter test below shows: 11 and 43 are high waters, 42 and 43 approximate.
    struct SEntry
    {
        DATE time;
        double height;
        std::int16_t flags;
    };
    // One recorded ReferenceHWLW request, with the number of days as the adapter rounded it.
    struct SFetch
    {
        DATE from;
        double days;
    };

    HRESULT QueryInterface(com::REFIID iid, void** ppv) override
    {
        // With answersReference off only IUnknown is answered, which makes the object a stranger
        // to the adapter. The interface for secondary ports is refused in either case.
        if (iid == com::IUnknown::iid || (answersReference && iid == IReferencePort::iid))
        {
            *ppv = static_cast<IReferencePort*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // The count starts at 0 and Release never deletes, because the fakes live on the stack. The
    // count is therefore exactly the number of references held by adapters.
    ULONG AddRef() override { return ULONG(++refs); }
    ULONG Release() override { return ULONG(--refs); }

    HRESULT ApproxTimeOfNearestSpringAndNeap(DATE, DATE*, DATE*) override { return E_NOTIMPL; }
    HRESULT ReferenceInformation(ReferenceInformationStruct* data) override
    {
        if (informationResult == S_OK)
            *data = information;
        return informationResult;
    }
    HRESULT ReferenceHeight(DATE date, double* metres) override
    {
        *metres = 2.0 + std::cos(date * 4 * M_PI);
        return heightResult;
    }
    HRESULT ReferenceHWLW(DATE from, double days, VARIANT* times, VARIANT* heights, VARIANT* flags) override
    {
        // Recorded before the result is looked at, so failed requests are counted too.
        fetches.push_back({from, days});
        if (hwlwResult != S_OK)
            return hwlwResult;
        std::vector<SEntry> found;
        if (!events.empty())
        {
            for (const SEntry& e : events)
                if (e.time >= from && e.time < from + days)
                    found.push_back(e);
        }
        else
        {
            // Counts in quarter days. A request from 104.5 starts at k = 418, which is even and so
            // a high water at 104.5; 419 is the low water at 104.75. The end of the range is left
            // out.
            for (double k = std::ceil(from * 4); k / 4 < from + days; ++k)
            {
                const bool high = std::fmod(k, 2.0) == 0;
                found.push_back({k / 4, high ? 3.0 : 1.0, std::int16_t(high ? 11 : 10)});
            }
        }
        Fill(times, com::VT_DATE, found, [](const SEntry& e, void* p) { *static_cast<DATE*>(p) = e.time; });
        Fill(heights, wrongHeightType ? com::VT_R4 : com::VT_R8, found,
             [this](const SEntry& e, void* p)
             {
                 // Elements of a VT_R4 array are narrower than a double, so nothing may be written
                 // through this pointer when the wrong type is in use.
                 if (!wrongHeightType)
                     *static_cast<double*>(p) = e.height;
             });
        Fill(
            flags, com::VT_I2, found,
            [](const SEntry& e, void* p) { *static_cast<std::int16_t*>(p) = e.flags; }, shortFlags);
        return S_OK;
    }
    HRESULT get_ZoneTime(double* days) override
    {
        *days = zoneDays;
        return S_OK;
    }
    HRESULT ApproxTimeOfNearestSpringAndNeap2(DATE date, DATE* spring, double* springRange, DATE* neap,
                                              double* neapRange) override
    {
        *spring = *neap = 0;
        *springRange = *neapRange = 0;
        // A failing call leaves zeros in the outputs, which a caller must not take for an answer.
        if (springResult == S_OK)
        {
            *spring = date - 1;
            *springRange = 4.5;
            *neap = date + 6;
            *neapRange = 2.5;
        }
        return springResult;
    }
    HRESULT get_TideType(int* type) override
    {
        *type = 2;
        return S_OK;
    }

    bool answersReference = true;
    HRESULT informationResult = S_OK;
    HRESULT heightResult = S_OK;
    HRESULT hwlwResult = S_OK;
    HRESULT springResult = S_OK;
    bool wrongHeightType = false;
    std::size_t shortFlags = 0; // flags array this much shorter than the others
    double zoneDays = -60.0 / 1440.0;
    // Twelve month levels come first, with December set apart at 0.25 so that index 15 can be told
    // from the others. High and low water levels follow in the order of GetLevel's indexes 0 to 3.
    ReferenceInformationStruct information{
        {0.2, 0.2, 0.2, 0.2, 0.2, 0.2, 0.2, 0.2, 0.2, 0.2, 0.2, 0.25}, 4.3, 3.7, 1.4, 0.8, 2.5};
    std::vector<SEntry> events;
    std::vector<SFetch> fetches;
    int refs = 0;

private:
    // Builds an array from the events found and hands it to the VARIANT, which owns it from then
    // on. The put function writes one element at the address it is given.
    template <class Put>
    static void Fill(VARIANT* v, com::VARTYPE type, const std::vector<SEntry>& found, Put put,
                     std::size_t fewer = 0)
    {
        // Guards the unsigned subtraction: with fewer events than the shortfall the array is empty
        // instead of huge.
        const std::size_t n = found.size() >= fewer ? found.size() - fewer : 0;
        com::SAFEARRAY* array = com::SafeArrayCreateVector(type, 0, ULONG(n));
        for (std::size_t i = 0; i < n; ++i)
            put(found[i], static_cast<char*>(array->pvData) + i * array->cbElements);
        // Releases what the caller's variant held before its fields are overwritten.
        com::VariantClear(v);
        v->vt = com::VT_ARRAY | type;
        v->parray = array;
    }
};

// Gives the event times back as DATE values rounded to a hundredth of a day. Adding and
// subtracting the large offset costs some digits, and without the rounding 100.1 would not compare
// equal to its literal.
std::vector<double> Times(const std::vector<SEvent>& events)
{
    std::vector<double> out;
    for (const SEvent& e : events)
        out.push_back(std::round((e.time.GetValue() - kOleOffset) * 100) / 100);
    return out;
}

TEST(ReferencePortAdapter, AttachKeepsTheReferencesZoneAndLevels)
{
    // Declared outside the inner block so that its count can still be read after the adapter is
    // gone.
    CFakeReference reference;
    {
        CReferencePortAdapter adapter(Days(10), 0);
        EXPECT_FALSE(adapter.IsInformationValid());
        adapter.AttachHarmonic(&reference);
        EXPECT_EQ(reference.refs, 1) << "the adapter holds the reference";
        EXPECT_TRUE(adapter.IsInformationValid());
        EXPECT_EQ(adapter.GetTimeZone().GetBias(pvc::CTimeZone::StandardPeriod).GetValue(), -60.0 / 1440.0);

        pvc::CDistance level;
        const double expected[] = {4.3, 3.7, 1.4, 0.8, 0.2};
        for (int index = 0; index < 5; ++index)
        {
            ASSERT_TRUE(adapter.GetLevel(level, index)) << index;
            EXPECT_EQ(Metres(level), expected[index]) << index;
        }
        // 15 is the last valid index, December; the indexes just outside the range on both sides
        // must be refused.
        ASSERT_TRUE(adapter.GetLevel(level, 15));
        EXPECT_EQ(Metres(level), 0.25);
        EXPECT_FALSE(adapter.GetLevel(level, 16));
        EXPECT_FALSE(adapter.GetLevel(level, -1));
        double range = 0;
        ASSERT_TRUE(adapter.GetSpringRange(range));
        // 4.3 - 0.8 for springs, and 3.7 - 1.4 for neaps below.
        EXPECT_NEAR(range, 3.5, 1e-12);
        ASSERT_TRUE(adapter.GetNeapRange(range));
        EXPECT_NEAR(range, 2.3, 1e-12);
        EXPECT_EQ(adapter.GetTideType(), 2);
    }
    EXPECT_EQ(reference.refs, 0) << "and lets it go";
}

// Without a reference that tells its zone the adapter holds the computer's zone; a zone once told stays.
TEST(ReferencePortAdapter, TheComputersZoneUntilAReferenceTellsItsOwn)
{
    const zvtest::CScopedEnv zone("TZ", "EST5EDT,M3.2.0,M11.1.0");
    const pvc::CTimeZone computers;
    // Were the computer's zone equal to UTC, it could not be told from the zone an adapter has
    // before its first attach, and the comparisons below would prove nothing.
    ASSERT_NE(computers.GetBias(pvc::CTimeZone::StandardPeriod).GetValue(), 0.0);

    CReferencePortAdapter adapter(Days(10), 0);
    CFakeReference stranger;
    stranger.answersReference = false;
    adapter.AttachHarmonic(&stranger);
    EXPECT_TRUE(adapter.GetTimeZone() == computers) << "a port without the interface";
    adapter.AttachHarmonic(nullptr);
    EXPECT_TRUE(adapter.GetTimeZone() == computers) << "no port";

    CFakeReference good;
    adapter.AttachHarmonic(&good);
    EXPECT_EQ(adapter.GetTimeZone().GetBias(pvc::CTimeZone::StandardPeriod).GetValue(), -60.0 / 1440.0);
    // The attach fails, but the bias of -60 minutes from the earlier port must remain instead of
    // the computer's zone.
    adapter.AttachHarmonic(&stranger);
    EXPECT_EQ(adapter.GetTimeZone().GetBias(pvc::CTimeZone::StandardPeriod).GetValue(), -60.0 / 1440.0)
        << "the zone told stays";
}

TEST(ReferencePortAdapter, AReferenceWithoutLevelsOrWithoutTheInterface)
{
    CFakeReference reference;
    // S_FALSE passes the usual COM success check, so this shows that the adapter insists on S_OK.
    // The zone is read before the levels and therefore still arrives.
    reference.informationResult = S_FALSE;
    CReferencePortAdapter adapter(Days(10), 0);
    adapter.AttachHarmonic(&reference);
    pvc::CDistance level;
    double range = 0;
    EXPECT_FALSE(adapter.IsInformationValid());
    EXPECT_FALSE(adapter.GetLevel(level, 0));
    EXPECT_FALSE(adapter.GetSpringRange(range));
    EXPECT_EQ(adapter.GetTimeZone().GetBias(pvc::CTimeZone::StandardPeriod).GetValue(), -60.0 / 1440.0);
    std::vector<SEvent> events;
    adapter.GetEvents(events, Day(100), Days(1), 0);
    EXPECT_EQ(events.size(), 4u) << "events need no levels";

    // Levels once read do not survive attaching to a reference that has none.
    CFakeReference good;
    adapter.AttachHarmonic(&good);
    EXPECT_TRUE(adapter.IsInformationValid());
    // Attaching the second port must have released the first.
    EXPECT_EQ(reference.refs, 0);
    CFakeReference stranger;
    stranger.answersReference = false;
    adapter.AttachHarmonic(&stranger);
    EXPECT_EQ(good.refs, 0);
    EXPECT_FALSE(adapter.IsAttached());
    EXPECT_FALSE(adapter.IsInformationValid());
    // Index 4 is January, so the seasonal levels are refused along with the tide levels.
    EXPECT_FALSE(adapter.GetLevel(level, 4));

    adapter.GetEvents(events, Day(100), Days(1), 0);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(adapter.GetHeight(level, Day(100)));
    // The variable held nothing useful before; the -1000 m is written by the failing call.
    EXPECT_EQ(Metres(level), -1000.0);
    pvc::CDateTime spring, neap;
    pvc::CDistance springRange, neapRange;
    EXPECT_FALSE(adapter.GetSpringAndNeap(spring, springRange, neap, neapRange, Day(100)));
    try
    {
        // This is the one reader that reports a missing port by exception. Without ADD_FAILURE the
        // test would also pass if nothing were thrown.
        adapter.GetTideType();
        ADD_FAILURE() << "no exception";
    }
    catch (const com::CComError& e)
    {
        EXPECT_EQ(e.Error(), E_POINTER);
    }

    // A secondary port is reached through the other interface only.
    adapter.AttachNonHarmonic(&good);
    EXPECT_FALSE(adapter.IsAttached());
    EXPECT_EQ(good.refs, 0);
}

TEST(ReferencePortAdapter, ANearbyRangeCostsOneCallForWhatIsNew)
{
    CFakeReference reference;
    CReferencePortAdapter adapter(Days(10), 0);
    adapter.AttachHarmonic(&reference);
    std::vector<SEvent> events;

    adapter.GetEvents(events, Day(100), Days(1), 0);
    EXPECT_EQ(Times(events), (std::vector<double>{100, 100.25, 100.5, 100.75}));
    EXPECT_EQ(events[0].highWater, 1);
    EXPECT_EQ(events[1].highWater, 0);
    EXPECT_EQ(Metres(events[1].height), 1.0);
    // An empty window is filled, then asked again for the same span, which adds nothing.
    ASSERT_EQ(reference.fetches.size(), 2u);
    reference.fetches.clear();

    adapter.GetEvents(events, Day(100), Days(1), 0);
    EXPECT_EQ(events.size(), 4u);
    EXPECT_TRUE(reference.fetches.empty());

    // The next days: one call each, from the window's end.
    for (int day = 101; day < 115; ++day)
    {
        reference.fetches.clear();
        adapter.GetEvents(events, Day(day), Days(1), 0);
        ASSERT_EQ(events.size(), 4u) << day;
        EXPECT_EQ(Times(events).front(), day);
        ASSERT_EQ(reference.fetches.size(), 1u) << day;
        EXPECT_EQ(reference.fetches[0].from, day);
        // The gap is exactly one day, so rounding up to whole days adds nothing and the window
        // ends with the request.
        EXPECT_EQ(reference.fetches[0].days, 1.0);
        // The window is trimmed to the maximum span towards the newest request.
        EXPECT_LE((adapter.GetWindowEnd() - adapter.GetWindowStart()).GetValue(), 10.0 + 1e-9);
        EXPECT_EQ(adapter.GetWindowEnd().GetValue(), Day(day + 1).GetValue());
    }

    // Earlier days still in the window cost nothing; a day reaching before it one call for the gap, and
    // the window gives up its newest end to stay within the maximum.
    reference.fetches.clear();
    // 106 to 108 lies inside the window from 105 to 115, so the answer comes from the held events
    // alone.
    adapter.GetEvents(events, Day(106), Days(2), 0);
    EXPECT_EQ(events.size(), 8u);
    EXPECT_TRUE(reference.fetches.empty());
    // Only 104.5 to 105 is lacking, half a day that is fetched as a whole one. The events from 105
    // on come back a second time and must not appear twice. Together the two ranges span 10.5
    // days, so the window end drops to 114.5.
    adapter.GetEvents(events, Day(104.5), Days(1), 0);
    EXPECT_EQ(Times(events), (std::vector<double>{104.5, 104.75, 105, 105.25}));
    ASSERT_EQ(reference.fetches.size(), 1u);
    EXPECT_EQ(reference.fetches[0].from, 104.5);
    EXPECT_EQ(adapter.GetWindowStart().GetValue(), Day(104.5).GetValue());
    EXPECT_EQ(adapter.GetWindowEnd().GetValue(), Day(114.5).GetValue());

    // Far from a full window: emptied and filled afresh.
    reference.fetches.clear();
    // The window and this request would span far more than 10 days and do not overlap, so the old
    // events go. Two fetches follow, as for any first fill.
    adapter.GetEvents(events, Day(200), Days(0.5), 0);
    EXPECT_EQ(Times(events), (std::vector<double>{200, 200.25}));
    EXPECT_EQ(reference.fetches.size(), 2u);
    EXPECT_EQ(adapter.GetWindowStart().GetValue(), Day(200).GetValue());

    // A negative span asks nothing.
    reference.fetches.clear();
    adapter.GetEvents(events, Day(300), Days(-1), 0);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(reference.fetches.empty());
}

TEST(ReferencePortAdapter, FiltersByKindAndDropsRepeatedKinds)
{
    CFakeReference reference;
    // Two high waters in a row and then two low waters in a row, so that the alternating filters
    // have something to drop. The last event lies after the requested day and must not appear.
    reference.events = {{100.1, 1.0, 10}, {100.3, 3.0, 11}, {100.5, 3.2, 43}, {100.7, 1.1, 10},
                        {100.8, 0.9, 42}, {100.9, 2.9, 11}, {101.1, 1.0, 10}};
    CReferencePortAdapter adapter(Days(10), 0);
    adapter.AttachHarmonic(&reference);
    struct SCase
    {
        int filter;
        std::vector<double> times;
    };
    // Filter 4 must keep 100.1 although it is the first event of the list, and drop 100.8 because
    // it directly follows another low water. Filter 3 takes 100.9 again, since low waters lie
    // between it and 100.3.
    const SCase cases[] = {
        {0, {100.1, 100.3, 100.5, 100.7, 100.8, 100.9}},
        {1, {100.3, 100.5, 100.9}},
        {2, {100.1, 100.7, 100.8}},
        {3, {100.3, 100.9}},
        {4, {100.1, 100.7}},
    };
    std::vector<SEvent> events;
    for (const SCase& c : cases)
    {
        // After the first round the range is already held, so the later rounds differ in nothing
        // but the filter.
        adapter.GetEvents(events, Day(100), Days(1), c.filter);
        EXPECT_EQ(Times(events), c.times) << "filter " << c.filter;
    }
    // The flag word's bits come back as the event's kind and approximate mark.
    adapter.GetEvents(events, Day(100.4), Days(0.6), 0);
    // The request now starts inside the held window, between the two high waters, so 100.5 is the
    // first event passed on.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].highWater, 1);
    EXPECT_EQ(events[0].approximate, 1);
    EXPECT_EQ(events[2].highWater, 0);
    EXPECT_EQ(events[2].approximate, 1);
    EXPECT_EQ(events[3].approximate, 0);
}

TEST(ReferencePortAdapter, SeasonalCorrectionAddsTheReferencesSeasonalLevel)
{
    CFakeReference reference;
    // Both adapters read the same port, so any difference between their heights comes from the
    // correction.
    CReferencePortAdapter plain(Days(10), 0);
    CReferencePortAdapter seasonal(Days(10), 1);
    plain.AttachHarmonic(&reference);
    seasonal.AttachHarmonic(&reference);

    // Mid-December (DATE 46006 is 2025-12-15) in the reference's zone: between 0.2 and 0.25.
    const pvc::CDateTime t = Day(46006.3);
    std::array<pvc::CDistance, 12> levels;
    for (std::size_t i = 0; i < 12; ++i)
        levels[i] = pvc::CDistance(reference.information.adSeasonalML[i], pvc::CDistance::Metres);
    const double expected = Metres(InterpolateSeasonalLevel(levels, t, seasonal.GetTimeZone()));
    // Makes sure the chosen time really lies between two unequal month levels; with equal ones the
    // interpolation would not be exercised.
    ASSERT_GT(expected, 0.2);

    pvc::CDistance a, b;
    ASSERT_TRUE(plain.GetHeight(a, t));
    ASSERT_TRUE(seasonal.GetHeight(b, t));
    EXPECT_NEAR(Metres(b) - Metres(a), expected, 1e-12);

    // The correction belongs to the time of each event, not to the start of the request, so the
    // expected difference is worked out event by event.
    std::vector<SEvent> x, y;
    plain.GetEvents(x, Day(46006), Days(1), 0);
    seasonal.GetEvents(y, Day(46006), Days(1), 0);
    ASSERT_EQ(x.size(), y.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        EXPECT_NEAR(Metres(y[i].height) - Metres(x[i].height),
                    Metres(InterpolateSeasonalLevel(levels, x[i].time, seasonal.GetTimeZone())), 1e-12);
}

TEST(ReferencePortAdapter, AnAnswerOtherThanSokIsAFailureNeverZeros)
{
    CFakeReference reference;
    CReferencePortAdapter adapter(Days(10), 0);
    adapter.AttachHarmonic(&reference);

    pvc::CDateTime spring, neap;
    pvc::CDistance springRange, neapRange;
    ASSERT_TRUE(adapter.GetSpringAndNeap(spring, springRange, neap, neapRange, Day(100)));
    // The fake places springs one day before the asked time and neaps six days after it.
    EXPECT_EQ(spring.GetValue(), Day(99).GetValue());
    EXPECT_EQ(Metres(springRange), 4.5);
    EXPECT_EQ(neap.GetValue(), Day(106).GetValue());
    EXPECT_EQ(Metres(neapRange), 2.5);
    reference.springResult = S_FALSE;
    EXPECT_FALSE(adapter.GetSpringAndNeap(spring, springRange, neap, neapRange, Day(100)));

    pvc::CDistance height;
    // The fake still writes a plausible height along with S_FALSE, and the adapter must discard
    // it.
    reference.heightResult = S_FALSE;
    EXPECT_FALSE(adapter.GetHeight(height, Day(100)));
    EXPECT_EQ(Metres(height), -1000.0);

    // A fetch that fails leaves its part of the window open, so that the next request asks again.
    std::vector<SEvent> events;
    adapter.GetEvents(events, Day(100), Days(1), 0);
    ASSERT_EQ(events.size(), 4u);
    // The window covers 100 to 101 and the request reaches to 102. The fetch for the second day
    // fails, so the four held events are returned and the window end stays at 101.
    reference.hwlwResult = E_FAIL;
    adapter.GetEvents(events, Day(100), Days(2), 0);
    EXPECT_EQ(events.size(), 4u);
    reference.hwlwResult = S_FALSE;
    adapter.GetEvents(events, Day(100), Days(2), 0);
    EXPECT_EQ(events.size(), 4u);
    reference.hwlwResult = S_OK;
    reference.fetches.clear();
    adapter.GetEvents(events, Day(100), Days(2), 0);
    EXPECT_EQ(events.size(), 8u);
    ASSERT_EQ(reference.fetches.size(), 1u);
    // The retry starts where the window ended before the failures, and the first day is not asked
    // for again.
    EXPECT_EQ(reference.fetches[0].from, 101.0);
}

TEST(ReferencePortAdapter, ArraysOfOtherTypesOrLengthsAddNothingUnread)
{
    CFakeReference reference;
    CReferencePortAdapter adapter(Days(10), 0);
    adapter.AttachHarmonic(&reference);
    std::vector<SEvent> events;
    // The call itself returns S_OK here; the adapter has to reject the answer by the type of its
    // heights array.
    reference.wrongHeightType = true;
    adapter.GetEvents(events, Day(100), Days(1), 0);
    EXPECT_TRUE(events.empty());

    // A flags array shorter than the times: no more events than flags.
    CReferencePortAdapter other(Days(10), 0);
    other.AttachHarmonic(&reference);
    reference.wrongHeightType = false;
    // Four events with three flags missing leave one flag, so just the event at 100 can be used.
    reference.shortFlags = 3;
    other.GetEvents(events, Day(100), Days(1), 0);
    EXPECT_EQ(Times(events), (std::vector<double>{100}));
}

// The adapter against a loaded harmonic port object of this server.
class ReferencePortAdapterOnHarmonicPort : public ::testing::Test
{
protected:
    // A fatal failure here skips the test body but not TearDown, which is why the pointer is
    // tested there. The port is created without a record, and tests that need one call Load.
    void SetUp() override
    {
        ASSERT_TRUE(m_registry.IsValid());
        ASSERT_TRUE(App().EnsureInitialised());
        HRESULT hr = E_FAIL;
        m_port = com::CComObject<CPortHarmonic>::Create(&hr);
        ASSERT_EQ(hr, S_OK);
    }
    void TearDown() override
    {
        if (m_port)
            m_port->Release();
    }

    static QByteArray Station(const QString& name)
    {
        return zvtest::ReadSourceFile(u"server/testdata/stations/"_s + name + u".json"_s);
    }

    HRESULT Load(const recordwriter::CRecordWriter& writer)
    {
        // The number given to Load is the one the text was enciphered with.
        const com::CComBSTR number(u"0123"_s);
        const com::CComBSTR text(writer.Enciphered(3, 1, u"0123"));
        return m_port->Load(3, 1, text, number);
    }

    zvtest::TemporaryRegistry m_registry;
    com::CComObject<CPortHarmonic>* m_port = nullptr;
};

TEST_F(ReferencePortAdapterOnHarmonicPort, ReadsWhatThePredictorGives)
{
    ASSERT_EQ(Load(recordwriter::FromJson(Station(u"boston"_s))), S_OK);
    const CPortHarmonicPredictor& predictor = *m_port->GetPredictor();
    CReferencePortAdapter adapter(Days(10), 0);
    // The port object has several interface bases, so the cast picks the one through which it is
    // handed over as IUnknown.
    adapter.AttachHarmonic(static_cast<IReferencePort*>(m_port));

    // 300 minutes, or five hours, from the Boston record.
    EXPECT_EQ(adapter.GetTimeZone().GetBias(pvc::CTimeZone::StandardPeriod).GetValue(), 300.0 / 1440.0);
    EXPECT_EQ(adapter.GetTideType(), predictor.GetTideType());
    pvc::CDistance level, expected;
    ASSERT_TRUE(adapter.GetLevel(level, 0));
    predictor.GetHighestHW(expected);
    EXPECT_NEAR(Metres(level), Metres(expected), 1e-12);
    ASSERT_TRUE(adapter.GetLevel(level, 3));
    predictor.GetLowestLW(expected);
    EXPECT_NEAR(Metres(level), Metres(expected), 1e-12);

    const pvc::CDateTime start = Day(45717.0); // 2025-03-01
    std::vector<SEvent> direct, through;
    predictor.GetEvents(direct, start, Days(3));
    adapter.GetEvents(through, start, Days(3), 0);
    // Rules out a comparison of empty or nearly empty lists. Two high and two low waters a day
    // come to about 12 in three days.
    ASSERT_GE(direct.size(), 10u);
    ASSERT_EQ(through.size(), direct.size());
    for (std::size_t i = 0; i < direct.size(); ++i)
    {
        // Times pass through DATE and back, which may cost the last digits; 1e-9 of a day is about
        // a tenth of a millisecond. Heights travel as plain doubles without a correction and must
        // be identical.
        EXPECT_NEAR(through[i].time.GetValue(), direct[i].time.GetValue(), 1e-9);
        EXPECT_EQ(Metres(through[i].height), Metres(direct[i].height));
        EXPECT_EQ(through[i].highWater, direct[i].highWater);
        EXPECT_EQ(through[i].approximate, direct[i].approximate);
    }
    pvc::CDistance height;
    ASSERT_TRUE(adapter.GetHeight(height, start));
    predictor.GetHeight(start, expected);
    EXPECT_EQ(Metres(height), Metres(expected));

    pvc::CDateTime spring, neap;
    pvc::CDistance springRange, neapRange;
    ASSERT_TRUE(adapter.GetSpringAndNeap(spring, springRange, neap, neapRange, start));
    EXPECT_GT(Metres(springRange), Metres(neapRange));
    // Springs and neaps follow each other at about 7.4 days, so the nearest pair must lie less
    // than 8 days apart.
    EXPECT_LT(std::fabs((spring - neap).GetValue()), 8.0);
}

TEST_F(ReferencePortAdapterOnHarmonicPort, AnUnloadedPortOrOneWithoutLevels)
{
    CReferencePortAdapter adapter(Days(10), 0);
    // The object answers the interface but has no record yet, so attaching succeeds while the
    // calls through it fail.
    adapter.AttachHarmonic(static_cast<IReferencePort*>(m_port));
    EXPECT_FALSE(adapter.IsInformationValid());
    pvc::CDistance height;
    EXPECT_FALSE(adapter.GetHeight(height, Day(45717.0)));
    pvc::CDateTime spring, neap;
    pvc::CDistance springRange, neapRange;
    EXPECT_FALSE(adapter.GetSpringAndNeap(spring, springRange, neap, neapRange, Day(45717.0)));

    // Type 1 records give no reference levels.
    recordwriter::CRecordWriter w(1);
    w.Constituents(52, {{51, 1.2, 110.0}, {60, 0.4, 150.0}}).Level(7, 2.5).TimeZone(0);
    // The record does hold levels 3 to 6, yet the port must not offer them as reference levels for
    // this type.
    w.Level(3, 4.0).Level(4, 1.5).Level(5, 3.5).Level(6, 1.0);
    ASSERT_EQ(Load(w), S_OK);
    // Attached again because zone and levels are read at that moment only; the adapter does not
    // notice a later load by itself.
    adapter.AttachHarmonic(static_cast<IReferencePort*>(m_port));
    EXPECT_FALSE(adapter.IsInformationValid());
    // Heights do not depend on the reference levels, so they are available all the same.
    EXPECT_TRUE(adapter.GetHeight(height, Day(45717.0)));
}
} // namespace
