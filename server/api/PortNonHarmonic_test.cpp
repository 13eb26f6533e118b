// The secondary port through COM, as the program uses it: created by CLSID, loaded with its record and its
// reference port's harmonic object, asked through the port interfaces and, as a tidal diamond would,
// through IReferencePort_NonHarmonic.

#include "api/ClientArrays.h"
#include "api/ClientFixture.h"
#include "com/ComBSTR.h"
#include "com/ComVariant.h"
#include "engine/Harmonics.h"
#include "engine/PortHarmonicPredictor.h"
#include "recordwriter/RecordWriter.h"
#include "testing/TestData.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;
using com::CComPtr;
using recordwriter::CRecordWriter;

namespace
{
using zvtest::ConstantOnBoston;
using zvtest::Elements;
using zvtest::kArea;
using zvtest::kDAV;
using zvtest::kOleOffset;
using zvtest::SecondaryOnBoston;
using zvtest::SEvents;
using zvtest::StationJson;

// DATE counts in days, so differences given in minutes are multiplied by this: 30 minutes are 30 /
// 1440, about 0.0208.
constexpr double kMinute = 1.0 / 1440.0;
const DATE kMidSeptember2025 = 45914.25; // 2025-09-14 06:00 UTC

// Boston, the reference of every secondary port here (zone bias 300 minutes, MHWS 4.205, MHWN 4.071,
// MLWN 1.178, MLWS 1.074 m).
const CRecordWriter& Boston()
{
    // Read and parsed on first use and kept for the whole run, since every test of the fixture
    // loads it.
    static const CRecordWriter boston = recordwriter::FromJson(StationJson("boston"));
    return boston;
}

const tide::CPortHarmonicPredictor& BostonDirect()
{
    // Reads the plain text of the same record that the COM reference port gets enciphered. It
    // supplies the reference events from which EachTypeFollowsItsReference works out its expected
    // values.
    static const tide::CPortHarmonicPredictor direct(Boston().PlainText().c_str(),
                                                     std::make_shared<const tide::CHarmonics>());
    return direct;
}

// Gives each test a harmonic port already loaded with Boston and a secondary port that is still
// empty. A test loads the secondary record with Load, which hands over the reference port at the
// same time. The secondary port then works out its answers from both, so the reference has to be
// ready first.
class PortNonHarmonicClient : public zvtest::ClientFixture
{
protected:
    void SetUp() override
    {
        ClientFixture::SetUp();
        ASSERT_EQ(m_reference.CoCreateInstance(CLSID_PortHarmonic), S_OK);
        const com::CComBSTR data(Boston().Enciphered(kDAV, kArea, u"8443970")), number(u"8443970"_s);
        // Loaded before any secondary record, because a secondary port of the scaled kind needs
        // the reference's levels while it loads and is refused without them.
        ASSERT_EQ(m_reference->Load(kDAV, kArea, data, number), S_OK);
        ASSERT_EQ(m_port.CoCreateInstance(CLSID_PortNonHarmonic), S_OK);
    }
    void TearDown() override
    {
        // The secondary port goes first because it holds on to the reference port; after that the
        // second Release lets go of the last pointer kept here. Both have to go before the base
        // fixture is torn down.
        m_port.Release();
        m_reference.Release();
        ClientFixture::TearDown();
    }

    // The reference may be null, and some tests pass none on purpose. The number is fixed at 0456,
    // so enciphered text has to be made for 0456.
    HRESULT Load(const QString& text, IPortHarmonic* reference, short nDAV = kDAV)
    {
        const com::CComBSTR data(text), number(u"0456"_s);
        return m_port->Load(nDAV, kArea, data, number, reference);
    }
    HRESULT Load(const CRecordWriter& w) { return Load(w.Enciphered(kDAV, kArea, u"0456"), m_reference); }

    // The load's error description; the error belongs to IPortNonHarmonic whatever generation was called.
    static QString LoadError(HRESULT hr)
    {
        EXPECT_EQ(hr, E_INVALIDARG);
        const com::CComError e = TakeError(hr);
        EXPECT_EQ(e.Guid(), IPortNonHarmonic::iid);
        return e.Description();
    }

    // Takes the call as a function object, because the same three arrays come from PredictedHWLW
    // on one interface and from ReferenceHWLW on another.
    template <class F> static SEvents Arrays(F call)
    {
        com::CComVariant times, heights, flags;
        EXPECT_EQ(call(&times, &heights, &flags), S_OK);
        return {Elements<DATE>(times, com::VT_DATE), Elements<double>(heights, com::VT_R8),
                Elements<std::int16_t>(flags, com::VT_I2)};
    }
    SEvents HWLW(DATE start, double days)
    {
        return Arrays([&](VARIANT* t, VARIANT* h, VARIANT* f)
                      { return m_port->PredictedHWLW(start, days, t, h, f); });
    }

    // Returns the height together with its result code, so a test can compare a port's whole
    // answer before and after some step with one ==. A prediction that cannot be made is still
    // S_OK; the reason is in the code.
    std::pair<double, tagResultCode> Height(DATE t)
    {
        double h = 99;
        tagResultCode result = Result_NotInitialised;
        EXPECT_EQ(m_port->PredictedHeight(t, &h, &result), S_OK);
        return {h, result};
    }

    // The interface for tidal diamonds is separate from the one harmonic ports offer, and it is
    // reached from the same object.
    CComPtr<IReferencePort_NonHarmonic> AsReference()
    {
        CComPtr<IReferencePort_NonHarmonic> reference;
        EXPECT_EQ(m_port.QueryInterface(&reference), S_OK);
        return reference;
    }

    // Held as the first generation, which is the type Load of a secondary port takes.
    CComPtr<IPortHarmonic> m_reference;
    CComPtr<IPortNonHarmonic3> m_port;
};

TEST_F(PortNonHarmonicClient, BeforeLoadEveryAnswerIsNeutral)
{
    EXPECT_EQ(Height(kMidSeptember2025), std::make_pair(0.0, Result_NotInitialised));
    double value = 99;
    tagResultCode result = Result_Success;
    EXPECT_EQ(m_port->HighestHW(&value, &result), S_OK);
    EXPECT_EQ(value, 0.0);
    EXPECT_EQ(result, Result_NotInitialised);
    const SEvents events = HWLW(kMidSeptember2025, 2.0); // the arrays' types are checked on the way
    EXPECT_TRUE(events.times.empty());
    EXPECT_EQ(m_port->get_ZoneTime(&value), S_OK);
    EXPECT_EQ(value, 0.0);
    VARIANT_BOOL available = com::VARIANT_TRUE;
    EXPECT_EQ(m_port->get_HeightAvailable(&available), S_OK);
    EXPECT_EQ(available, com::VARIANT_FALSE);
    int type = 9;
    EXPECT_EQ(m_port->get_TideType(&type), S_OK);
    EXPECT_EQ(type, 0);

    // Only tidal diamonds' interface: a secondary port is no reference of another secondary port.
    CComPtr<IReferencePort> harmonicSide;
    // Refusing IReferencePort means a secondary port cannot be mistaken for a harmonic one by code
    // that asks for that interface.
    EXPECT_EQ(m_port.QueryInterface(&harmonicSide), E_NOINTERFACE);
    const auto reference = AsReference();
    ReferenceInformationStruct info{};
    // A marker that must survive, since S_FALSE leaves the structure as it was. The spring and
    // neap times below are cleared instead.
    info.dMeanSeaLevel = 7;
    EXPECT_EQ(reference->ReferenceInformation(&info), S_FALSE);
    EXPECT_EQ(info.dMeanSeaLevel, 7.0);
    DATE spring = 1, neap = 1;
    EXPECT_EQ(reference->ApproxTimeOfNearestSpringAndNeap(kMidSeptember2025, &spring, &neap), S_FALSE);
    EXPECT_EQ(spring + neap, 0.0);
}

TEST_F(PortNonHarmonicClient, EachTypeFollowsItsReference)
{
    std::vector<tide::SEvent> reference;
    // The list begins a day before the window that is asked for, because the differences move
    // events across its edges. A reference high water at 05:40 becomes one at 06:10 with 30
    // minutes added, and so enters a window that starts at 06:00.
    BostonDirect().GetEvents(reference, pvc::CDateTime(kMidSeptember2025 + kOleOffset - 1),
                             pvc::CDateTimeSpan(5));

    for (int type : {4, 14, 15, 19, 18})
    {
        SCOPED_TRACE(type);
        // All five records go into the same object one after another, so each load must also
        // replace the one before. Types 4, 14, 15 and 19 get the same differences and so must give
        // the same events.
        ASSERT_EQ(Load(type == 18 ? ConstantOnBoston() : SecondaryOnBoston(type)), S_OK);
        const SEvents got = HWLW(kMidSeptember2025, 3.0);

        // By hand: the time and height differences of each kind.
        std::vector<std::pair<DATE, double>> expected;
        for (const tide::SEvent& r : reference)
        {
            const bool high = r.highWater != 0;
            const double h = r.height.GetValue(pvc::CDistance::Metres);
            double minutes = 0, difference = 0;
            if (type == 18)
            {
                // Type 18 adds fixed differences, whatever the height of the reference tide.
                minutes = high ? 45 : -20;
                difference = high ? 0.25 : -0.05;
            }
            else
            {
                minutes = high ? 30 : -15;
                // The height difference is a straight line through two reference levels. For high
                // water it is 0.2 m at 4.071 and 0.4 m at 4.205, so a height of 4.138, halfway,
                // gets 0.3. For low water it runs from -0.1 m at 1.074 to 0.1 m at 1.178. The line
                // is not cut off at its ends: a high water of 4.339 gets 0.6.
                difference = high ? 0.2 + (h - 4.071) * 0.2 / (4.205 - 4.071)
                                  : -0.1 + (h - 1.074) * 0.2 / (1.178 - 1.074);
            }
            const DATE s = r.time.GetValue() - kOleOffset + minutes * kMinute;
            // The window is applied to the shifted time, not to the reference's. Its start is
            // included and its end is not.
            if (s >= kMidSeptember2025 && s < kMidSeptember2025 + 3)
                expected.emplace_back(s, h + difference);
        }
        ASSERT_EQ(got.times.size(), expected.size());
        // Makes sure the comparison has something to compare; three days of this tide hold about
        // twelve events.
        ASSERT_GE(got.times.size(), 10u);
        for (std::size_t i = 0; i < expected.size(); ++i)
        {
            EXPECT_NEAR(got.times[i], expected[i].first, 1e-8) << i;
            EXPECT_NEAR(got.heights[i], expected[i].second, 1e-6) << i;
            // Clearing bit 0 takes away the mark for high water. What is left must be 10, a
            // quality of 1 for the height in bits 1 and 2 and for the time in bits 3 and 4,
            // without the 32 of an approximate event.
            EXPECT_EQ(got.flags[i] & ~1, 10) << "both qualities 1, not approximate";
            // The curve passes through its events.
            const auto [height, result] = Height(got.times[i]);
            EXPECT_EQ(result, Result_Success);
            // Height and list are separate calls, so this ties them together: asked at the time of
            // an event, the curve must give that event's height.
            EXPECT_NEAR(height, got.heights[i], 1e-6);
        }
        int tideType = 0;
        ASSERT_EQ(m_port->get_TideType(&tideType), S_OK);
        // The tide type comes from the reference port.
        EXPECT_EQ(tideType, BostonDirect().GetTideType());
        double zone = 0;
        ASSERT_EQ(m_port->get_ZoneTime(&zone), S_OK);
        EXPECT_DOUBLE_EQ(zone, 300.0 / 1440);
    }
}

TEST_F(PortNonHarmonicClient, LevelsAndPropertiesOfEachKind)
{
    using LevelMethod = HRESULT (IPortNonHarmonic3::*)(double*, tagResultCode*);
    struct SLevel
    {
        LevelMethod method;
        double main;      // metres, Result_Success
        bool constantToo; // the constant-difference port answers it from its record
    };
    // The first four are Boston's levels with the record's differences added: 4.205 + 0.4 = 4.605,
    // 4.071 + 0.2 = 4.271, 1.178 + 0.1 = 1.278 and 1.074 - 0.1 = 0.974.
    const SLevel levels[] = {
        {&IPortNonHarmonic3::HighestHW, 4.605, false},
        {&IPortNonHarmonic3::LowestHW, 4.271, false},
        {&IPortNonHarmonic3::HighestLW, 1.278, false},
        {&IPortNonHarmonic3::LowestLW, 0.974, false},
        {&IPortNonHarmonic3::HighestAstronomicalTide, 5.0, false},
        {&IPortNonHarmonic3::LowestAstronomicalTide, 0.3, false},
        {&IPortNonHarmonic3::MeanSeaLevel, 2.6, true},
    };
    // Reads the four properties in a fixed order: height, high and low waters, levels,
    // approximate. The expected arrays below follow that order.
    auto flags = [&]
    {
        std::array<VARIANT_BOOL, 4> b{};
        EXPECT_EQ(m_port->get_HeightAvailable(&b[0]), S_OK);
        EXPECT_EQ(m_port->get_HWLWAvailable(&b[1]), S_OK);
        EXPECT_EQ(m_port->get_LevelsAvailable(&b[2]), S_OK);
        EXPECT_EQ(m_port->get_HWLWApproximate(&b[3]), S_OK);
        return b;
    };
    constexpr VARIANT_BOOL T = com::VARIANT_TRUE, F = com::VARIANT_FALSE;

    ASSERT_EQ(Load(SecondaryOnBoston(4)), S_OK);
    for (const SLevel& l : levels)
    {
        double value = 0;
        tagResultCode result = Result_NotInitialised;
        ASSERT_EQ((m_port.p->*l.method)(&value, &result), S_OK);
        EXPECT_EQ(result, Result_Success);
        EXPECT_NEAR(value, l.main, 1e-9);
    }
    EXPECT_EQ(flags(), (std::array<VARIANT_BOOL, 4>{T, T, T, F}));
    double days = 0;
    ASSERT_EQ(m_port->get_DaysToSprings(&days), S_OK);
    EXPECT_EQ(days, 3.0);

    // A constant-difference record replaces the station whole.
    ASSERT_EQ(Load(ConstantOnBoston()), S_OK);
    for (const SLevel& l : levels)
    {
        // Starts at 9 because a level that is not available must be written as 0.
        double value = 9;
        tagResultCode result = Result_NotInitialised;
        ASSERT_EQ((m_port.p->*l.method)(&value, &result), S_OK);
        EXPECT_EQ(result, l.constantToo ? Result_Success : Result_NotAvailable);
        EXPECT_NEAR(value, l.constantToo ? 2.4 : 0.0, 1e-9);
    }
    // Levels still count as available although mean sea level is the only one of the seven that
    // this port can answer.
    EXPECT_EQ(flags(), (std::array<VARIANT_BOOL, 4>{T, T, T, F}));
    ASSERT_EQ(m_port->get_DaysToSprings(&days), S_OK);
    // It was 3 with the record before, so nothing of that station is left.
    EXPECT_EQ(days, 1.0);
    ReferenceInformationStruct info{};
    info.dLowestLow = 7;
    // One level is not the full set, so the structure is not filled in, not even in part.
    EXPECT_EQ(AsReference()->ReferenceInformation(&info), S_FALSE);
    EXPECT_EQ(info.dLowestLow, 7.0);
}

TEST_F(PortNonHarmonicClient, OneGivenDifferenceMarksQualityInTheFlags)
{
    // Only the first high-water time difference (at 00:00) and the spring high-water height difference.
    CRecordWriter w(4);
    // An empty optional means that no difference is given, which is not the same as a difference
    // of 0.
    const std::optional<int> differences[4] = {20, std::nullopt, std::nullopt, std::nullopt};
    const int hours[4] = {0, 360, 0, 360};
    // The zone cannot be left out even in so sparse a record, since a load without one fails.
    w.TimeZone(300).TimeDifferences(differences).ReferenceTimes(hours).Level(3, 0.4);
    ASSERT_EQ(Load(w), S_OK);

    std::array<VARIANT_BOOL, 3> b{};
    EXPECT_EQ(m_port->get_HeightAvailable(&b[0]), S_OK);
    EXPECT_EQ(m_port->get_HWLWAvailable(&b[1]), S_OK);
    EXPECT_EQ(m_port->get_HWLWApproximate(&b[2]), S_OK);
    // Events can be listed from a single difference, but there is no curve between them. The list
    // as a whole is reported as approximate.
    EXPECT_EQ(b, (std::array<VARIANT_BOOL, 3>{com::VARIANT_FALSE, com::VARIANT_TRUE, com::VARIANT_TRUE}));
    EXPECT_EQ(Height(kMidSeptember2025), std::make_pair(0.0, Result_NotAvailable));

    // Thirty days cover two rounds of springs and neaps, and high water moves later by the better
    // part of an hour each day. Both the heights and the clock times therefore pass through the
    // ranges where the given differences apply and where they do not.
    const SEvents got = HWLW(kMidSeptember2025 - 14, 30.0);
    ASSERT_GT(got.flags.size(), 50u);
    int seen[4] = {0, 0, 0, 0}; // high water: height quality 0 or 2, time quality 0 or 2
    for (std::size_t i = 0; i < got.flags.size(); ++i)
    {
        const int f = got.flags[i];
        // For example 21 is 16 + 4 + 1: a high water with (21 >> 1) & 3 = 2 for the height and (21
        // >> 3) & 3 = 2 for the time.
        const int heightQuality = (f >> 1) & 3;
        const int timeQuality = (f >> 3) & 3;
        // The bit for an approximate event stays clear although get_HWLWApproximate says TRUE; for
        // these events the gaps in the record show in the qualities.
        EXPECT_EQ(f & 32, 0);
        if (!(f & 1))
        {
            EXPECT_EQ(f, 0) << "low water: no quality";
            continue;
        }
        ASSERT_TRUE(heightQuality == 0 || heightQuality == 2) << f;
        ASSERT_TRUE(timeQuality == 0 || timeQuality == 2) << f;
        // Halving turns a quality of 0 or 2 into an index of 0 or 1. The time qualities use the
        // second pair of counters.
        ++seen[heightQuality / 2];
        ++seen[2 + timeQuality / 2];
        // Time quality 2 only for reference high waters within 30 minutes of 00:00 or 12:00 zone time.
        const double local = got.times[i] - 20 * kMinute - 300 * kMinute;
        // The remainder by 720 lays the afternoon over the morning, so one test serves 00:00 and
        // 12:00. A time of 23:50 is minute 1430 and becomes 710, which is ten minutes before the
        // mark.
        const double minutes = std::fmod((local - std::floor(local)) * 1440, 720);
        // The edges are 30.5 and 720 - 30.5 = 689.5. An event within a tenth of a minute of either
        // is passed over, because rounding could put it on the other side.
        if (std::fabs(minutes - 30.5) > 0.1 && std::fabs(minutes - 689.5) > 0.1)
        {
            EXPECT_EQ(timeQuality == 2, minutes < 30.5 || minutes > 689.5) << minutes;
        }
    }
    // Each of the four outcomes has to turn up at least once; otherwise the checks in the loop
    // might have seen only one side of the rule.
    for (int n : seen)
        EXPECT_GT(n, 0);
}

TEST_F(PortNonHarmonicClient, FailedLoadsSayWhyAndKeepTheStation)
{
    ASSERT_EQ(Load(SecondaryOnBoston(4)), S_OK);
    const auto before = Height(kMidSeptember2025);
    // Without a real height here, the comparisons after each refusal could agree on a port that
    // answers nothing.
    ASSERT_EQ(before.second, Result_Success);

    CRecordWriter noZone(4);
    noZone.Level(3, 0.4);
    struct SCase
    {
        const char* what;
        QString text;
        // Borrowed from the fixture, or null; the cases do not add a count of their own.
        IPortHarmonic* reference;
        QString description;
    };
    // The harmonic record is a good one and is enciphered for 0456, so it can be read and only its
    // type is wrong.
    const SCase cases[] = {
        {"not a record", u"hello"_s, m_reference,
         u"Unable to load port 0456 : One or more of the parameters are invalid."_s},
        {"a harmonic record", Boston().Enciphered(kDAV, kArea, u"0456"), m_reference,
         u"Unable to load port 0456 : Wrong type of data."_s},
        {"no zone", noZone.Enciphered(kDAV, kArea, u"0456"), m_reference,
         u"Unable to load port 0456 : Missing data."_s},
        // Without a reference's levels the differences cannot be scaled.
        {"no reference", SecondaryOnBoston(4).Enciphered(kDAV, kArea, u"0456"), nullptr,
         u"Unable to load port 0456 : Invalid data."_s},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LoadError(Load(c.text, c.reference)).toStdString(), c.description.toStdString());
        // The height depends on the reference port too, so this also shows that a refused load
        // with a null reference does not make the port drop the one it has.
        EXPECT_EQ(Height(kMidSeptember2025), before);
    }

    // Through the first generation too, with the same interface in the error.
    CComPtr<IPortNonHarmonic> first;
    ASSERT_EQ(m_port.QueryInterface(&first), S_OK);
    const com::CComBSTR bad(u"hello"_s), number(u"0456"_s);
    EXPECT_EQ(LoadError(first->Load(kDAV, kArea, bad, number, m_reference)).toStdString(),
              "Unable to load port 0456 : One or more of the parameters are invalid.");
}

TEST_F(PortNonHarmonicClient, ConstantDifferencesWithoutAUsableReference)
{
    // An unloaded harmonic port answers nothing; no port at all cannot even say its tide type.
    CComPtr<IPortHarmonic> unloaded;
    ASSERT_EQ(unloaded.CoCreateInstance(CLSID_PortHarmonic), S_OK);
    // The two cases fail at different points, one port being there but empty and the other
    // missing, yet the answers must be the same.
    for (IPortHarmonic* reference : {unloaded.p, static_cast<IPortHarmonic*>(nullptr)})
    {
        SCOPED_TRACE(reference ? "unloaded" : "none");
        // Fixed differences need no levels for scaling, so this load succeeds where a record of
        // type 4 is refused without a reference. The text comes from Plain() here and is accepted
        // with the same arguments as an enciphered one.
        ASSERT_EQ(Load(ConstantOnBoston().Plain(), reference), S_OK);
        // The lack of a reference shows only when a height is asked for, and it has a result code
        // of its own.
        EXPECT_EQ(Height(kMidSeptember2025), std::make_pair(0.0, Result_FailedReferencePort));
        EXPECT_TRUE(HWLW(kMidSeptember2025, 2.0).times.empty());
        int type = 9;
        EXPECT_EQ(m_port->get_TideType(&type), S_OK);
        EXPECT_EQ(type, 0);
    }
}

TEST_F(PortNonHarmonicClient, MalformedArrayVariantsAreRefused)
{
    ASSERT_EQ(Load(SecondaryOnBoston(4)), S_OK);
    com::CComVariant times, heights, flags;
    times.vt = com::VT_I4;
    times.lVal = 5;
    EXPECT_EQ(m_port->PredictedHWLW(kMidSeptember2025, 1.0, &times, &heights, &flags), E_INVALIDARG);
    // Taken straight after the failing call, because COM keeps one error object per thread and a
    // later call may replace it.
    EXPECT_EQ(TakeError(E_INVALIDARG).Description(), u"Times parameter should be an array of DATE."_s);

    times.Clear();
    heights.vt = com::VT_BSTR;
    heights.bstrVal = com::AllocBstr(u"x"_s);
    EXPECT_EQ(m_port->PredictedHWLW(kMidSeptember2025, 1.0, &times, &heights, &flags), E_INVALIDARG);
    EXPECT_EQ(TakeError(E_INVALIDARG).Description(), u"Heights parameter should be an array of REAL."_s);
    // The times variant was acceptable this time, but it must not be filled when another argument
    // is refused.
    EXPECT_EQ(times.vt, com::VT_EMPTY) << "left as it was";
    EXPECT_EQ(heights.vt, com::VT_BSTR);
    EXPECT_EQ(AsReference()->ReferenceHWLW(kMidSeptember2025, 1.0, &times, &heights, &flags), E_INVALIDARG);
    EXPECT_EQ(TakeError(E_INVALIDARG).Description(), u"Heights parameter should be an array of REAL."_s);

    // Arrays already there are replaced; durations that are no span give none.
    heights.Clear();
    ASSERT_EQ(m_port->PredictedHWLW(kMidSeptember2025, 1.0, &times, &heights, &flags), S_OK);
    EXPECT_FALSE(Elements<DATE>(times, com::VT_DATE).empty());
    for (const double days : {-1.0, std::nan(""), HUGE_VAL})
    {
        // The variants still hold the arrays of the call before, a full day's events on the first
        // pass. An empty result therefore means that they were replaced, not merely left.
        ASSERT_EQ(m_port->PredictedHWLW(kMidSeptember2025, days, &times, &heights, &flags), S_OK);
        EXPECT_TRUE(Elements<DATE>(times, com::VT_DATE).empty()) << days;
    }
}

TEST_F(PortNonHarmonicClient, ServesTidalDiamondsAsAReference)
{
    ASSERT_EQ(Load(SecondaryOnBoston(4)), S_OK);
    const auto reference = AsReference();

    // The same events as its own list, with the harmonic ports' flags.
    const SEvents own = HWLW(kMidSeptember2025, 3.0);
    const SEvents asReference = Arrays([&](VARIANT* t, VARIANT* h, VARIANT* f)
                                       { return reference->ReferenceHWLW(kMidSeptember2025, 3.0, t, h, f); });
    // Compared exactly, since both interfaces answer for the same station and the same window.
    EXPECT_EQ(asReference.times, own.times);
    EXPECT_EQ(asReference.heights, own.heights);
    for (const std::int16_t f : asReference.flags)
        EXPECT_TRUE(f == 10 || f == 11) << f;

    double height = 0;
    // 0.3 of a day is 7 h 12 min, so the time is 13:12 UTC, chosen without regard to any high or
    // low water.
    const DATE t = kMidSeptember2025 + 0.3;
    ASSERT_EQ(reference->ReferenceHeight(t, &height), S_OK);
    EXPECT_EQ(height, Height(t).first);

    ReferenceInformationStruct info{};
    // S_OK here, because a record of type 4 has all its levels; the port with constant differences
    // says S_FALSE.
    ASSERT_EQ(reference->ReferenceInformation(&info), S_OK);
    EXPECT_NEAR(info.dHighestHigh, 4.605, 1e-9);
    EXPECT_NEAR(info.dLowestHigh, 4.271, 1e-9);
    EXPECT_NEAR(info.dHighestLow, 1.278, 1e-9);
    EXPECT_NEAR(info.dLowestLow, 0.974, 1e-9);
    EXPECT_NEAR(info.dMeanSeaLevel, 2.6, 1e-9);
    EXPECT_EQ(info.adSeasonalML[0], 0.0);

    DATE spring = 0, neap = 0, spring2 = 0, neap2 = 0;
    double springRange = 0, neapRange = 0;
    ASSERT_EQ(reference->ApproxTimeOfNearestSpringAndNeap(kMidSeptember2025, &spring, &neap), S_OK);
    ASSERT_EQ(reference->ApproxTimeOfNearestSpringAndNeap2(kMidSeptember2025, &spring2, &springRange, &neap2,
                                                           &neapRange),
              S_OK);
    EXPECT_EQ(spring, spring2);
    EXPECT_EQ(neap, neap2);
    // This spring is about six and a half days before the time asked about, so the nearest one may
    // lie in the past. The tolerance of 0.003 day is a little over four minutes.
    EXPECT_NEAR(spring, 45907.756, 0.003); // the full moon of 7 September 2025, 18:09 UTC
    EXPECT_GT(springRange, neapRange);
    EXPECT_GT(neapRange, 2.0);
    double zone = 0;
    int type = 0;
    ASSERT_EQ(reference->get_ZoneTime(&zone), S_OK);
    EXPECT_DOUBLE_EQ(zone, 300.0 / 1440);
    ASSERT_EQ(reference->get_TideType(&type), S_OK);
    // The type is passed on from the harmonic port behind this one, so a tidal diamond learns it
    // through the secondary port.
    EXPECT_EQ(type, BostonDirect().GetTideType());
}

TEST_F(PortNonHarmonicClient, HoldsItsReferenceWhileItLives)
{
    // COM offers no way to read a count, but Release returns what is left. Adding one first keeps
    // the object alive and makes the returned number the count as it was.
    auto count = [&]
    {
        m_reference.p->AddRef();
        return m_reference.p->Release();
    };
    const ULONG alone = count();
    ASSERT_EQ(Load(SecondaryOnBoston(4)), S_OK);
    // Only more than before: how many counts the port takes is its own affair, as long as it takes
    // at least one.
    EXPECT_GT(count(), alone);
    // Released early, on purpose. The Release in TearDown then finds an empty pointer and does
    // nothing.
    m_port.Release();
    // Exactly the number at the start. One count too many would keep the reference port alive for
    // good, and one too few would destroy it while the fixture still uses it.
    EXPECT_EQ(count(), alone);
}
} // namespace
