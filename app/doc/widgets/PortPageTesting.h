/*
 * Answers a port predictor's calls to its COM server from values that a test sets, so predictions
 * need no real server. CScriptedPortPredictor creates the CScriptedPort, gives it to its base as
 * the server and keeps a plain pointer, through which Script() lets a test change the answers and
 * read the call counts. A height or level without a value is a successful call with a result code
 * of not available, whereas PredictedHWLW can be made to fail outright. MakePortStation supplies
 * the feature that the predictor is built on.
 */
#pragma once
// A port predictor over a scripted server object, for the port pages' tests: heights from a function
// (nothing: a failed prediction), events, levels (nothing: not available), the tide type and the flags.

#include "com/ComVariant.h"
#include "doc/Feature_Point.h"
#include "doc/PredictorPort.h"
#include "doc/ScriptedServerTesting.h"
#include "doc/ServerAccess.h"
#include "doc/StationText.h"

#include <array>
#include <atomic>
#include <functional>
#include <optional>

namespace zvtest
{
struct SScriptedEvent
{
    pvc::CDateTime time;
    double height;
    std::int16_t flags; // bit 0 high water, bits 1-2 height validity, bits 3-4 time validity
};

class CScriptedPort final : public CScripted<IPortHarmonic3>
{
public:
    // HAT, HHW, LHW, MSL, HLW, LLW, LAT.
    enum ELevel
    {
        // The values index the levels array below, whose initialisers must stay in this order.
        Hat,
        Hhw,
        Lhw,
        Msl,
        Hlw,
        Llw,
        Lat
    };

    // The same object answers to the identifiers of both the general and the harmonic port
    // interface.
    HRESULT QueryInterface(com::REFIID iid, void** object) override
    {
        return Answer<IPortHarmonic3>(iid, object, {IPort3::iid, IPortHarmonic3::iid});
    }

    HRESULT PredictedHeight(DATE date, double* metres, tagResultCode* result) override
    {
        // Counted before the script is asked, so predictions that fail are counted as well.
        ++heightCalls;
        const std::optional<double> h = height(hv::FromServerDate(date));
        *metres = h.value_or(0);
        *result = h ? Result_Success : Result_NotAvailable;
        return S_OK;
    }
    // Returns the scripted events from the start up to, but not including, the end, so two
    // requests that meet at midnight do not both give an event at midnight. The events keep the
    // order of the script; nothing is sorted here.
    HRESULT PredictedHWLW(DATE start, double days, VARIANT* times, VARIANT* heights, VARIANT* flags) override
    {
        ++hwlwCalls;
        // The call has already been counted, and the three outputs are left untouched.
        if (!hwlwWorks)
            return E_FAIL;
        std::vector<double> t, h;
        std::vector<std::int16_t> f;
        const pvc::CDateTime from = hv::FromServerDate(start), to = from + pvc::CDateTimeSpan::FromDays(days);
        for (const SScriptedEvent& e : events)
            if (e.time >= from && e.time < to)
            {
                t.push_back(hv::ToServerDate(e.time));
                h.push_back(e.height);
                f.push_back(e.flags);
            }
        // The three arrays run in parallel: element i of each belongs to the same event.
        PutArray(times, com::VT_DATE, t);
        PutArray(heights, com::VT_R8, h);
        PutArray(flags, com::VT_I2, f);
        return S_OK;
    }
    HRESULT get_ZoneTime(double* offset) override
    {
        *offset = 0;
        return S_OK;
    }
    HRESULT HighestHW(double* m, tagResultCode* r) override { return Level(Hhw, m, r); }
    HRESULT LowestHW(double* m, tagResultCode* r) override { return Level(Lhw, m, r); }
    HRESULT HighestLW(double* m, tagResultCode* r) override { return Level(Hlw, m, r); }
    HRESULT LowestLW(double* m, tagResultCode* r) override { return Level(Llw, m, r); }
    HRESULT MeanSeaLevel(double* m, tagResultCode* r) override { return Level(Msl, m, r); }
    HRESULT HighestAstronomicalTide(double* m, tagResultCode* r) override { return Level(Hat, m, r); }
    HRESULT LowestAstronomicalTide(double* m, tagResultCode* r) override { return Level(Lat, m, r); }
    HRESULT get_TideType(int* type) override
    {
        *type = tideType;
        return S_OK;
    }
    HRESULT get_HeightAvailable(VARIANT_BOOL* v) override { return Flag(v, heightAvailable); }
    HRESULT get_HWLWAvailable(VARIANT_BOOL* v) override { return Flag(v, true); }
    HRESULT get_LevelsAvailable(VARIANT_BOOL* v) override { return Flag(v, true); }
    HRESULT get_DaysToSprings(double* days) override
    {
        *days = 0;
        return S_OK;
    }
    HRESULT get_HWLWApproximate(VARIANT_BOOL* v) override { return Flag(v, approximate); }
    // Accepts anything, since the answers come from the members below and not from a loaded
    // record.
    HRESULT Load(short, short, BSTR, BSTR) override { return S_OK; }

    // A constant 1.5 m until a test puts in its own function. Returning nothing for an instant
    // makes that one prediction fail.
    std::function<std::optional<double>(const pvc::CDateTime&)> height = [](const pvc::CDateTime&)
    { return std::optional<double>(1.5); };
    std::vector<SScriptedEvent> events;
    bool hwlwWorks = true;
    // In metres and in the order of ELevel; emptying an entry makes that level unavailable.
    std::array<std::optional<double>, 7> levels{5.5, 4.5, 3.5, 3.0, 2.5, 1.5, 0.5};
    int tideType = 1;
    bool heightAvailable = true;
    bool approximate = false;
    int heightCalls = 0;
    int hwlwCalls = 0;

private:
    // Private, so the object cannot be a local variable or be deleted directly: it is made with
    // new and handed to a holder.
    ~CScriptedPort() = default;
    HRESULT Level(ELevel level, double* m, tagResultCode* r)
    {
        const std::optional<double>& value = levels[std::size_t(level)];
        *m = value.value_or(0);
        *r = value ? Result_Success : Result_NotAvailable;
        return S_OK;
    }
    // The COM value for true is -1, with all bits set, not 1.
    static HRESULT Flag(VARIANT_BOOL* v, bool value)
    {
        *v = value ? -1 : 0;
        return S_OK;
    }
};

// A harmonic port without a record, given the scripted object.
class CScriptedPortPredictor : public hv::CPredictorPortHarmonic
{
public:
    explicit CScriptedPortPredictor(hv::CFeature_Point* feature) : CPredictorPortHarmonic(feature)
    {
        m_script = new CScriptedPort;
        m_Server = m_script;
    }
    CScriptedPort& Script() const { return *m_script; }
    // Without a server object every answer fails.
    void DropServer() { m_Server = nullptr; }

private:
    // Owns nothing. Script() may be used only while something else holds the object, and
    // DropServer gives up the hold of m_Server.
    CScriptedPort* m_script;
};

// A port station of the number (its datum comes with it), the information field and the station data;
// the long name keys its record in the per-port store.
inline std::unique_ptr<hv::CFeature_Point>
MakePortStation(const QString& objectName, const QString& inform, const QString& data = QStringLiteral("021"),
                const s57::LongForeignPointer& longName = {550, 2, 1})
{
    auto station = std::make_unique<hv::CFeature_Port_Harmonic>(longName, nullptr);
    // The object name carries the station's number and name separated by a comma, such as
    // 100,DOVER.
    station->GetAttributes().Pack({{hv::AttributeObjectName, objectName},
                                   {hv::AttributeInformation, inform},
                                   {hv::AttributeStationData, data}});
    return station;
}
} // namespace zvtest
