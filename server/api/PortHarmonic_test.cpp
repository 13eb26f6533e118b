// The harmonic port through COM, as the program uses it: created by CLSID, loaded with a station record,
// asked through its interfaces; its answers set against the harmonic predictor called directly.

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
#include <limits>
#include <memory>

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

// DATE counts days from 30 December 1899, and the engine's pvc::CDateTime takes the same instant
// with kOleOffset added. Every comparison with the engine below adds that offset on one side;
// without it the two would be asked about different centuries.
const DATE kMarch2006 = 38777.0;        // 2006-03-01 00:00 UTC
const DATE kSeptember2025 = 45901.0;    // 2025-09-01 00:00 UTC

// A small semidiurnal station in UTC without the neap levels.
CRecordWriter Simple(int type = 2)
{
    // The writer starts from an empty record of the given type, and each call adds one part and
    // returns the writer, so the parts can be chained. The tests for failed loads build their
    // broken records in the same way and leave out or spoil one part.
    CRecordWriter w(type);
    w.Constituents(52, {{51, 1.2, 110.0}, {60, 0.4, 150.0}, {19, 0.1, 200.0}, {10, 0.08, 190.0}});
    // Level 3 is what HighestHW answers, 3.9 m. Nothing is given for LowestHW, and
    // LevelsTheRecordLacksAreNotAvailable depends on that gap. The zone of 0 also matters, because
    // a later load of Boston must visibly change it.
    w.Level(7, 2.5).TimeZone(0).Level(3, 3.9).Level(6, 1.1);
    return w;
}

// Gives each test its own port object, created but not loaded, so a test about the unloaded state
// needs no preparation. A test loads it with Load and, where it wants expected values, builds a
// predictor from the same CRecordWriter with Direct. One side reads the enciphered text and the
// other the plain text, so agreement also covers the deciphering.
class PortHarmonicClient : public zvtest::ClientFixture
{
protected:
    void SetUp() override
    {
        ClientFixture::SetUp();
        ASSERT_EQ(m_port.CoCreateInstance(CLSID_PortHarmonic), S_OK);
    }
    void TearDown() override
    {
        // Released by hand because the member itself is destroyed only after TearDown has
        // finished. Left to its destructor, the object would outlive whatever the base fixture
        // takes down.
        m_port.Release();
        ClientFixture::TearDown();
    }

    // Returns the HRESULT unchecked, so that tests of refused loads can use it too. The two
    // strings belong to this function and are freed when it returns. The default number has to
    // agree with the one the text was enciphered under.
    HRESULT Load(IPortHarmonic3* port, const QString& text, const QString& number = u"0123"_s)
    {
        const com::CComBSTR data(text), station(number);
        return port->Load(kDAV, kArea, data, station);
    }
    // Enciphers under 0123 and loads under the default number, also 0123. The number takes part in
    // the cipher, so if only one of the two were changed every load through here would be refused.
    HRESULT Load(const CRecordWriter& writer)
    {
        return Load(m_port, writer.Enciphered(kDAV, kArea, u"0123"));
    }

    // The table of constituents is built on the first call and then shared by every predictor,
    // which holds it through a shared_ptr to const. The predictor itself is new each time, so no
    // cached events pass from one test to another.
    static std::unique_ptr<tide::CPortHarmonicPredictor> Direct(const CRecordWriter& writer)
    {
        static const auto table = std::make_shared<const tide::CHarmonics>();
        return std::make_unique<tide::CPortHarmonicPredictor>(writer.PlainText().c_str(), table);
    }

    // A template so that the same reading works through IPortHarmonic and IPortHarmonic3.
    template <class Port> static SEvents HWLW(Port* port, DATE start, double days)
    {
        com::CComVariant times, heights, flags;
        // EXPECT and not ASSERT, because a fatal googletest assertion returns without a value and
        // so compiles only in functions returning void.
        EXPECT_EQ(port->PredictedHWLW(start, days, &times, &heights, &flags), S_OK);
        return {Elements<DATE>(times, com::VT_DATE), Elements<double>(heights, com::VT_R8),
                Elements<std::int16_t>(flags, com::VT_I2)};
    }

    // The load's error information: its description, and that it belongs to IPortHarmonic.
    static QString LoadError(HRESULT hr)
    {
        EXPECT_EQ(hr, E_INVALIDARG);
        const com::CComError e = TakeError(hr);
        // The error names IPortHarmonic even when Load was called through IPortHarmonic3, as it is
        // for most calls here.
        EXPECT_EQ(e.Guid(), IPortHarmonic::iid);
        EXPECT_TRUE(e.Source().isEmpty());
        return e.Description();
    }

    // Held as the newest generation. Tests reach the older interface and IReferencePort by
    // QueryInterface on this same object, so one load serves them all.
    CComPtr<IPortHarmonic3> m_port;
};

// Two conventions meet here. The port interfaces answer S_OK and put the reason in a result code;
// IReferencePort has no result code, so several of its methods say S_FALSE instead. Outputs are
// given a value beforehand that differs from the neutral one, which shows whether a method wrote
// to them or left them alone.
TEST_F(PortHarmonicClient, BeforeLoadEveryAnswerIsNeutral)
{
    double value = 99;
    tagResultCode result = Result_Success;
    using LevelMethod = HRESULT (IPortHarmonic3::*)(double*, tagResultCode*);
    for (LevelMethod m : {&IPortHarmonic3::HighestHW, &IPortHarmonic3::LowestHW, &IPortHarmonic3::HighestLW,
                          &IPortHarmonic3::LowestLW, &IPortHarmonic3::MeanSeaLevel,
                          &IPortHarmonic3::HighestAstronomicalTide, &IPortHarmonic3::LowestAstronomicalTide})
    {
        // Set again on each pass, since the method before has left 0 here and a method that wrote
        // nothing would then look right.
        value = 99;
        EXPECT_EQ((m_port->*m)(&value, &result), S_OK);
        EXPECT_EQ(value, 0.0);
        EXPECT_EQ(result, Result_NotInitialised);
    }
    value = 99;
    EXPECT_EQ(m_port->PredictedHeight(kMarch2006, &value, &result), S_OK);
    EXPECT_EQ(value, 0.0);
    EXPECT_EQ(result, Result_NotInitialised);

    int type = 9;
    EXPECT_EQ(m_port->get_TideType(&type), S_OK);
    EXPECT_EQ(type, 0);
    for (auto m : {&IPortHarmonic3::get_ZoneTime, &IPortHarmonic3::get_DaysToSprings})
    {
        value = 99;
        EXPECT_EQ((m_port->*m)(&value), S_OK);
        EXPECT_EQ(value, 0.0);
    }
    for (auto m : {&IPortHarmonic3::get_HeightAvailable, &IPortHarmonic3::get_HWLWAvailable,
                   &IPortHarmonic3::get_LevelsAvailable, &IPortHarmonic3::get_HWLWApproximate})
    {
        // Starts as TRUE, so the FALSE expected below must have been written by the getter.
        VARIANT_BOOL b = com::VARIANT_TRUE;
        EXPECT_EQ((m_port->*m)(&b), S_OK);
        EXPECT_EQ(b, com::VARIANT_FALSE);
    }
    // An unloaded port still succeeds here and hands back arrays, only with no elements. A client
    // can read them without a special case.
    const SEvents events = HWLW(m_port.p, kMarch2006, 2.0);
    EXPECT_TRUE(events.times.empty());
    EXPECT_TRUE(events.heights.empty());
    EXPECT_TRUE(events.flags.empty());

    CComPtr<IReferencePort> reference;
    ASSERT_EQ(m_port.QueryInterface(&reference), S_OK);
    ReferenceInformationStruct info{};
    // A marker, not a plausible level. ReferenceInformation must leave the structure alone when it
    // returns S_FALSE.
    info.dMeanSeaLevel = 7;
    EXPECT_EQ(reference->ReferenceInformation(&info), S_FALSE);
    EXPECT_EQ(info.dMeanSeaLevel, 7.0) << "left as it was";
    value = 7;
    EXPECT_EQ(reference->ReferenceHeight(kMarch2006, &value), S_FALSE);
    EXPECT_EQ(value, 7.0);
    // These calls differ from the two above: they also return S_FALSE, but they clear their
    // outputs. The ones put in here would add up to 2 if nothing were written.
    DATE spring = 1, neap = 1;
    double springRange = 1, neapRange = 1;
    EXPECT_EQ(reference->ApproxTimeOfNearestSpringAndNeap(kMarch2006, &spring, &neap), S_FALSE);
    EXPECT_EQ(spring + neap, 0.0);
    // The first call has just cleared both, so they are set to 1 again before the longer form is
    // tried.
    spring = neap = 1;
    EXPECT_EQ(
        reference->ApproxTimeOfNearestSpringAndNeap2(kMarch2006, &spring, &springRange, &neap, &neapRange),
        S_FALSE);
    EXPECT_EQ(spring + neap + springRange + neapRange, 0.0);
    // The properties answer S_OK even on the reference interface. The 7 left in value by the
    // height call shows that the zero is written.
    EXPECT_EQ(reference->get_ZoneTime(&value), S_OK);
    EXPECT_EQ(value, 0.0);
    EXPECT_EQ(reference->get_TideType(&type), S_OK);
    EXPECT_EQ(type, 0);
    com::CComVariant times, heights, flags;
    // Unlike the other predictions of IReferencePort, the list of high and low waters is S_OK with
    // empty arrays, not S_FALSE.
    EXPECT_EQ(reference->ReferenceHWLW(kMarch2006, 1.0, &times, &heights, &flags), S_OK);
    EXPECT_TRUE(Elements<DATE>(times, com::VT_DATE).empty());

    // Null out-pointers are refused, not written through.
    EXPECT_EQ(m_port->PredictedHeight(kMarch2006, nullptr, &result), E_POINTER);
    // One good pointer is not enough: the call above lacked the place for the height, this one
    // lacks the place for the result code.
    EXPECT_EQ(m_port->HighestHW(&value, nullptr), E_POINTER);
    EXPECT_EQ(m_port->get_ZoneTime(nullptr), E_POINTER);
    EXPECT_EQ(reference->ReferenceInformation(nullptr), E_POINTER);
}

// Every test station, loaded through COM, answers as the predictor does for the same record.
TEST_F(PortHarmonicClient, RealStationsAnswerAsTheEngine)
{
    for (const char* name : {"boston", "seattle", "pensacola", "southampton"})
    {
        SCOPED_TRACE(name);
        const CRecordWriter writer = recordwriter::FromJson(StationJson(name));
        CComPtr<IPortHarmonic3> port;
        ASSERT_EQ(port.CoCreateInstance(CLSID_PortHarmonic), S_OK);
        // The same number serves all four stations. It need not be the station's own; it only has
        // to be the same for enciphering and for loading.
        ASSERT_EQ(Load(port, writer.Enciphered(kDAV, kArea, u"8443970"), u"8443970"_s), S_OK);
        CComPtr<IPortHarmonic> first;
        ASSERT_EQ(port.QueryInterface(&first), S_OK);
        CComPtr<IReferencePort> reference;
        ASSERT_EQ(port.QueryInterface(&reference), S_OK);
        const auto direct = Direct(writer);

        for (const DATE start : {kMarch2006, kSeptember2025})
        {
            // Heights every 37 minutes over two days, through the newest and the oldest interface.
            for (int i = 0; i < 78; ++i)
            {
                // The last step is 77 * 37 = 2849 minutes, just inside two days of 2880. As 37
                // shares no factor with 60, the samples do not keep falling on the same minutes of
                // the hour.
                const DATE t = start + i * 37.0 / 1440.0;
                double viaCom = 0, viaFirst = 0, viaReference = 0;
                tagResultCode result = Result_NotInitialised;
                ASSERT_EQ(port->PredictedHeight(t, &viaCom, &result), S_OK);
                EXPECT_EQ(result, Result_Success);
                ASSERT_EQ(first->PredictedHeight(t, &viaFirst, &result), S_OK);
                ASSERT_EQ(reference->ReferenceHeight(t, &viaReference), S_OK);
                pvc::CDistance expected;
                direct->GetHeight(pvc::CDateTime(t + kOleOffset), expected);
                // The comparison with the engine allows the few units in the last place that
                // EXPECT_DOUBLE_EQ permits. The interfaces of one object are compared exactly,
                // since they must give the same number.
                EXPECT_DOUBLE_EQ(viaCom, expected.GetValue(pvc::CDistance::Metres)) << i;
                EXPECT_EQ(viaFirst, viaCom);
                EXPECT_EQ(viaReference, viaCom);
            }

            // High and low waters over three days.
            std::vector<tide::SEvent> expected;
            direct->GetEvents(expected, pvc::CDateTime(start + kOleOffset), pvc::CDateTimeSpan::FromDays(3));
            // Two empty lists would agree with each other and prove nothing. Even a tide with one
            // high and one low water a day gives about six events in three days.
            ASSERT_GE(expected.size(), 5u);
            const SEvents got = HWLW(port.p, start, 3.0);
            // The sizes are asserted, not just expected, because the loop below indexes all three
            // arrays by the length of the engine's list.
            ASSERT_EQ(got.times.size(), expected.size());
            ASSERT_EQ(got.heights.size(), expected.size());
            ASSERT_EQ(got.flags.size(), expected.size());
            for (std::size_t i = 0; i < expected.size(); ++i)
            {
                // 1e-9 of a day is less than a tenth of a millisecond. It leaves room for the
                // rounding that comes from taking the large day offset off and adding it again.
                EXPECT_NEAR(got.times[i] + kOleOffset, expected[i].time.GetValue(), 1e-9) << i;
                EXPECT_DOUBLE_EQ(got.heights[i], expected[i].height.GetValue(pvc::CDistance::Metres)) << i;
                // Bit 0 marks high water and 32 marks an approximate event. The constant 10 is a
                // quality of 1 in bits 1 and 2 for the height and a quality of 1 in bits 3 and 4
                // for the time. An exact low water is therefore 10, and an approximate high water
                // 10 + 1 + 32 = 43.
                EXPECT_EQ(got.flags[i], 10 + expected[i].highWater + 32 * expected[i].approximate) << i;
            }
            const SEvents again = HWLW(first.p, start, 3.0);
            EXPECT_EQ(again.times, got.times);
            com::CComVariant times, heights, flags;
            ASSERT_EQ(reference->ReferenceHWLW(start, 3.0, &times, &heights, &flags), S_OK);
            EXPECT_EQ(Elements<double>(heights, com::VT_R8), got.heights);

            // Springs and neaps with their ranges.
            const pvc::CDateTime at(start + kOleOffset);
            pvc::CDateTime spring, neap;
            pvc::CDistance springRange, neapRange;
            // Asserted because the four outputs are the expected values of the checks that follow.
            ASSERT_TRUE(direct->GetNearestSpringAndNeapWithRanges(at, spring, springRange, neap, neapRange));
            DATE s = 0, n = 0;
            double sr = 0, nr = 0;
            // The outputs alternate, each time followed by its range. They are all doubles, so the
            // compiler would not notice two of them exchanged.
            ASSERT_EQ(reference->ApproxTimeOfNearestSpringAndNeap2(start, &s, &sr, &n, &nr), S_OK);
            EXPECT_NEAR(s + kOleOffset, spring.GetValue(), 1e-9);
            EXPECT_NEAR(n + kOleOffset, neap.GetValue(), 1e-9);
            EXPECT_DOUBLE_EQ(sr, springRange.GetValue(pvc::CDistance::Metres));
            EXPECT_DOUBLE_EQ(nr, neapRange.GetValue(pvc::CDistance::Metres));
            DATE s1 = 0, n1 = 0;
            ASSERT_EQ(reference->ApproxTimeOfNearestSpringAndNeap(start, &s1, &n1), S_OK);
            EXPECT_EQ(s1, s);
            EXPECT_EQ(n1, n);
        }

        // Levels and station properties.
        using Getter = tide::tagResultCode (tide::CPortHarmonicPredictor::*)(pvc::CDistance&) const;
        using LevelMethod = HRESULT (IPortHarmonic3::*)(double*, tagResultCode*);
        // Pairs each COM method with the engine's getter for the same level, so one loop can check
        // both the value and the result code.
        const std::pair<LevelMethod, Getter> levels[] = {
            {&IPortHarmonic3::HighestHW, &tide::CPortHarmonicPredictor::GetHighestHW},
            {&IPortHarmonic3::LowestHW, &tide::CPortHarmonicPredictor::GetLowestHW},
            {&IPortHarmonic3::HighestLW, &tide::CPortHarmonicPredictor::GetHighestLW},
            {&IPortHarmonic3::LowestLW, &tide::CPortHarmonicPredictor::GetLowestLW},
            {&IPortHarmonic3::HighestAstronomicalTide,
             &tide::CPortHarmonicPredictor::GetHighestAstronomicalTide},
            {&IPortHarmonic3::LowestAstronomicalTide,
             &tide::CPortHarmonicPredictor::GetLowestAstronomicalTide},
            {&IPortHarmonic3::MeanSeaLevel, &tide::CPortHarmonicPredictor::GetMeanSeaLevel},
        };
        for (const auto& [method, getter] : levels)
        {
            double value = 99;
            tagResultCode result = Result_NotInitialised;
            ASSERT_EQ((port.p->*method)(&value, &result), S_OK);
            pvc::CDistance expected;
            const tide::tagResultCode code = ((*direct).*getter)(expected);
            // The interface and the engine have separate enumerations of the same name, so the
            // codes are compared as integers; their numbering has to stay in step.
            EXPECT_EQ(int(result), int(code));
            // A level the station lacks must come back as 0, not as the 99 put in before the call.
            EXPECT_EQ(value, code == tide::Result_Success ? expected.GetValue(pvc::CDistance::Metres) : 0.0);
        }
        double zone = 0, days = 0;
        int type = 0;
        ASSERT_EQ(port->get_ZoneTime(&zone), S_OK);
        EXPECT_EQ(zone, direct->GetTimeZone().GetBias(0).GetValue());
        ASSERT_EQ(port->get_DaysToSprings(&days), S_OK);
        EXPECT_EQ(days, double(direct->GetDaysToSprings()));
        ASSERT_EQ(port->get_TideType(&type), S_OK);
        EXPECT_EQ(type, direct->GetTideType());
        // Each starts as the opposite of what is expected: available as false, approximate as -1,
        // which is VARIANT_TRUE.
        VARIANT_BOOL available = 0, approximate = -1;
        ASSERT_EQ(port->get_LevelsAvailable(&available), S_OK);
        EXPECT_EQ(available, com::VARIANT_TRUE);
        ASSERT_EQ(port->get_HWLWApproximate(&approximate), S_OK);
        EXPECT_EQ(approximate, com::VARIANT_FALSE);

        ReferenceInformationStruct info{};
        std::array<pvc::CDistance, 12> seasonal;
        pvc::CDistance hh, lh, hl, ll, msl;
        // Whether a station has the full set of levels is left to the engine. The COM call must
        // then say S_OK or S_FALSE to match, and the fields are compared only when they were
        // filled.
        const bool complete = direct->GetReferenceInformation(seasonal, hh, lh, hl, ll, msl);
        ASSERT_EQ(reference->ReferenceInformation(&info), complete ? S_OK : S_FALSE);
        if (complete)
        {
            EXPECT_EQ(info.dHighestHigh, hh.GetValue(pvc::CDistance::Metres));
            EXPECT_EQ(info.dLowestLow, ll.GetValue(pvc::CDistance::Metres));
            EXPECT_EQ(info.dMeanSeaLevel, msl.GetValue(pvc::CDistance::Metres));
        }
    }
}

TEST_F(PortHarmonicClient, FailedLoadsSayWhyAndKeepTheStation)
{
    // A good station first, since the point of the test is what is left of it after each refusal.
    ASSERT_EQ(Load(Simple()), S_OK);
    double before = 0;
    tagResultCode result = Result_NotInitialised;
    ASSERT_EQ(m_port->PredictedHeight(kMarch2006, &before, &result), S_OK);

    // Lacks only the time zone, which is reported as missing data.
    CRecordWriter noZone(2);
    noZone.Constituents(52, {{51, 1.0, 0.0}}).Level(7, 1.0);
    // Complete, zone included, so the load gets past the check for missing data and fails on
    // constituent 223, which the table does not reach.
    CRecordWriter pastTheTable(2);
    pastTheTable.Constituents(50, {{223, 1.0, 0.0}}).Level(7, 1.0).TimeZone(0);
    // Complete as well, so its type is the only thing left to refuse.
    CRecordWriter zv(17);
    zv.Constituents(1, {{51, 1.0, 0.0}}).Level(7, 1.0).TimeZone(0);
    struct SCase
    {
        const char* what;
        QString text;
        QString number;
        QString description;
    };
    // Text that is empty or no record at all is reported as invalid parameters; a readable record
    // is refused for its type, for missing data or for invalid data. The message repeats the
    // number given to Load, even one of ten digits.
    const SCase cases[] = {
        {"empty text", QString(), u"0123"_s,
         u"Unable to load port 0123 : One or more of the parameters are invalid."_s},
        {"not a record", u"hello"_s, u"0123"_s,
         u"Unable to load port 0123 : One or more of the parameters are invalid."_s},
        {"a type the harmonic port refuses", zv.Enciphered(kDAV, kArea, u"0123"), u"0123"_s,
         u"Unable to load port 0123 : Wrong type of data."_s},
        {"no zone", noZone.Enciphered(kDAV, kArea, u"0123"), u"0123"_s,
         u"Unable to load port 0123 : Missing data."_s},
        {"a row past the table", pastTheTable.Enciphered(kDAV, kArea, u"0123"), u"0123"_s,
         u"Unable to load port 0123 : Invalid data."_s},
        {"a long number shown in full", QString(), u"0123456789"_s,
         u"Unable to load port 0123456789 : One or more of the parameters are invalid."_s},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LoadError(Load(m_port, c.text, c.number)).toStdString(), c.description.toStdString());
        double after = 0;
        ASSERT_EQ(m_port->PredictedHeight(kMarch2006, &after, &result), S_OK);
        EXPECT_EQ(result, Result_Success);
        // Compared exactly. A refused load must not touch the station in use, so the new record
        // has to be accepted in full before it replaces anything.
        EXPECT_EQ(after, before);
    }

    // Another station's number deciphers into something the reader refuses, for one of its reasons.
    const QString wrong = LoadError(Load(m_port, Simple().Enciphered(kDAV, kArea, u"0124")));
    // The message about invalid parameters is deliberately not among these three: the text gets
    // past that check and fails only once it has been deciphered.
    EXPECT_TRUE(wrong == u"Unable to load port 0123 : Wrong type of data."_s ||
                wrong == u"Unable to load port 0123 : Missing data."_s ||
                wrong == u"Unable to load port 0123 : Invalid data."_s)
        << wrong.toStdString();

    // A null text and a null number, through the first generation.
    CComPtr<IPortHarmonic> first;
    ASSERT_EQ(m_port.QueryInterface(&first), S_OK);
    // A null number is shown as an empty one, hence the two spaces before the colon, and a null
    // text is refused just as an empty one is.
    EXPECT_EQ(LoadError(first->Load(kDAV, kArea, nullptr, nullptr)).toStdString(),
              "Unable to load port  : One or more of the parameters are invalid.");
    // Only the first generation says it gives error information; it is there for every generation.
    CComPtr<com::ISupportErrorInfo> support;
    ASSERT_EQ(m_port.QueryInterface(&support), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IPortHarmonic::iid), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IPortHarmonic3::iid), S_FALSE);

    // A fresh object that never loaded stays unloaded.
    CComPtr<IPortHarmonic3> fresh;
    ASSERT_EQ(fresh.CoCreateInstance(CLSID_PortHarmonic), S_OK);
    // The returned text is not needed; the call is made because LoadError also checks the failure
    // and takes the error information.
    LoadError(Load(fresh, u"hello"_s));
    VARIANT_BOOL available = com::VARIANT_TRUE;
    ASSERT_EQ(fresh->get_HeightAvailable(&available), S_OK);
    EXPECT_EQ(available, com::VARIANT_FALSE);
}

TEST_F(PortHarmonicClient, LevelsTheRecordLacksAreNotAvailable)
{
    ASSERT_EQ(Load(Simple()), S_OK);
    double value = 99;
    tagResultCode result = Result_Success;
    EXPECT_EQ(m_port->LowestHW(&value, &result), S_OK);
    EXPECT_EQ(value, 0.0);
    // Not the code of an unloaded port: Result_NotInitialised means there is no station,
    // Result_NotAvailable that the station has no such level. The value is 0 in both cases.
    EXPECT_EQ(result, Result_NotAvailable);
    EXPECT_EQ(m_port->HighestHW(&value, &result), S_OK);
    EXPECT_DOUBLE_EQ(value, 3.9);
    EXPECT_EQ(result, Result_Success);
    // Without a complete set of levels a reference port gives none.
    CComPtr<IReferencePort> reference;
    ASSERT_EQ(m_port.QueryInterface(&reference), S_OK);
    ReferenceInformationStruct info{};
    EXPECT_EQ(reference->ReferenceInformation(&info), S_FALSE);
}

TEST_F(PortHarmonicClient, MalformedArrayVariantsAreRefusedThroughErrorInformation)
{
    ASSERT_EQ(Load(Simple()), S_OK);
    CComPtr<IReferencePort> reference;
    ASSERT_EQ(m_port.QueryInterface(&reference), S_OK);

    // Runs the same checks over both interfaces, since each takes the three variants from the
    // client.
    for (int via = 0; via < 2; ++via)
    {
        SCOPED_TRACE(via ? "ReferenceHWLW" : "PredictedHWLW");
        auto call = [&](VARIANT* t, VARIANT* h, VARIANT* f)
        {
            return via ? reference->ReferenceHWLW(kMarch2006, 1.0, t, h, f)
                       : m_port->PredictedHWLW(kMarch2006, 1.0, t, h, f);
        };
        com::CComVariant times, heights, flags;
        times.vt = com::VT_BSTR;
        times.bstrVal = com::SysAllocString(u"today");
        // An acceptable array next to a bad times variant. If the outputs were replaced as they
        // were checked, or before all had been checked, this one could be lost in a call that
        // fails.
        heights.vt = com::VT_ARRAY | com::VT_R8;
        heights.parray = com::SafeArrayCreateVector(com::VT_R8, 0, 3);
        // Kept to see afterwards that the variant still holds this very array and not a new one of
        // the same type.
        com::SAFEARRAY* const old = heights.parray;
        HRESULT hr = call(&times, &heights, &flags);
        ASSERT_EQ(hr, E_INVALIDARG);
        com::CComError e = TakeError(hr);
        EXPECT_EQ(e.Description().toStdString(), "Times parameter should be an array of DATE.");
        // Errors about arguments name no interface, unlike the errors of Load.
        EXPECT_EQ(e.Guid(), com::GUID_NULL);
        EXPECT_EQ(times.vt, com::VT_BSTR);
        EXPECT_EQ(heights.parray, old) << "untouched";
        EXPECT_EQ(flags.vt, com::VT_EMPTY);

        times.Clear();
        // An array, but of 32-bit integers where the flags are 16-bit ones. The element type is
        // checked as well as the fact of being an array.
        flags.vt = com::VT_ARRAY | com::VT_I4;
        flags.parray = com::SafeArrayCreateVector(com::VT_I4, 0, 1);
        hr = call(&times, &heights, &flags);
        ASSERT_EQ(hr, E_INVALIDARG);
        EXPECT_EQ(TakeError(hr).Description().toStdString(),
                  "Flags parameter should be an array of short integers.");

        // Arrays of the right types are replaced.
        flags.Clear();
        // Empty variants and an array already there are both accepted, in the same call.
        ASSERT_EQ(call(&times, &heights, &flags), S_OK);
        // High and low waters of a half-daily tide are a little over six hours apart, so any 24
        // hours hold at least three.
        EXPECT_GE(Elements<double>(heights, com::VT_R8).size(), 3u);
        for (std::int16_t f : Elements<std::int16_t>(flags, com::VT_I2))
            EXPECT_TRUE(f == 10 || f == 11 || f == 42 || f == 43) << f;
    }
}

TEST_F(PortHarmonicClient, ALaterLoadReplacesTheStationAndOddTimesAreNoCrash)
{
    // Simple has zone 0 and Boston 300 minutes, so the zone read below can only come from the
    // second load.
    ASSERT_EQ(Load(Simple()), S_OK);
    ASSERT_EQ(Load(recordwriter::FromJson(StationJson("boston"))), S_OK);
    double zone = 0;
    ASSERT_EQ(m_port->get_ZoneTime(&zone), S_OK);
    EXPECT_EQ(zone, 300.0 / 1440.0);

    // No number, no limit, and days far outside any calendar. The value -700000 lies some nineteen
    // centuries before day 0 of DATE, and 0.0 is that day itself.
    for (const double t : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(), 1e300, -1e300, -700000.0, 0.0})
    {
        double height = 0;
        tagResultCode result = Result_NotInitialised;
        // Only S_OK is required. What height or result code such a time gives is left open.
        EXPECT_EQ(m_port->PredictedHeight(t, &height, &result), S_OK) << t;
        const SEvents events = HWLW(m_port.p, t, 1.0);
        // A day normally holds about four events, so eight is a generous limit that still catches
        // a search running away on a strange time.
        EXPECT_LE(events.times.size(), 8u) << t;
    }
}
} // namespace
