#pragma once
// A scripted tidal-stream server object and a stream predictor on it, and a cell with a port, a stream
// whose reference is that port and a stream without a reference, for the stream displays' tests.

#include "doc/Cell_AreaData.h"
#include "doc/PredictorStream.h"
#include "doc/ScriptedServerTesting.h"
#include "doc/StationCellTesting.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace zvtest
{
class CScriptedStream final : public CScripted<IStreamNonHarmonic2>
{
public:
    HRESULT QueryInterface(com::REFIID iid, void** object) override
    {
        return Answer<IStreamNonHarmonic2>(iid, object, {ITidalStream2::iid, IStreamNonHarmonic2::iid});
    }
    HRESULT PredictedVelocity(DATE date, double* r, double* b, tagResultCode* result) override
    {
        ++velocityCalls;
        if (velocity)
            return velocity(date, r, b, result);
        *r = rate;
        *b = bearing;
        *result = code;
        return S_OK;
    }
    HRESULT PredictedMaxEbbFlood(DATE, double, VARIANT*, VARIANT*, VARIANT*) override { return E_NOTIMPL; }
    HRESULT PredictedSlackWater(DATE, double, VARIANT*) override { return E_NOTIMPL; }
    HRESULT get_ZoneTime(double* offset) override
    {
        *offset = 0;
        return S_OK;
    }
    HRESULT get_DaysToSprings(double* days) override
    {
        *days = 2;
        return S_OK;
    }
    HRESULT TidalDiamondData(VARIANT* t, VARIANT* b, VARIANT* s, VARIANT* n, VARIANT_BOOL* centred) override
    {
        ++diamondCalls;
        *centred = centredOnLowWater ? -1 : 0;
        return diamond ? diamond(t, b, s, n) : E_FAIL;
    }
    HRESULT Load(short, short, BSTR, BSTR, IPortHarmonic*) override { return S_OK; }
    HRESULT Load_NonHarmonic(short, short, BSTR, BSTR, IPortNonHarmonic*) override { return S_OK; }

    // Rate in m/s and bearing in degrees, or a function of the time.
    double rate = 1.0;
    double bearing = 90;
    tagResultCode code = Result_Success;
    std::function<HRESULT(DATE, double*, double*, tagResultCode*)> velocity;
    bool centredOnLowWater = false;
    std::function<HRESULT(VARIANT*, VARIANT*, VARIANT*, VARIANT*)> diamond;
    int velocityCalls = 0;
    int diamondCalls = 0;
};

class CTestStream : public hv::CPredictorStreamNonHarmonic
{
public:
    explicit CTestStream(hv::CFeature_Point* feature) : CPredictorStreamNonHarmonic(feature) {}
    CScriptedStream& Script()
    {
        auto* stream = new CScriptedStream;
        m_Server = stream;
        return *stream;
    }
};

// Rows of a diamond as the server gives them: hours from high water, bearing, spring and neap rates
// in m/s.
struct SDiamondScript
{
    std::vector<double> hours, bearings, springs, neaps;
};
inline std::function<HRESULT(VARIANT*, VARIANT*, VARIANT*, VARIANT*)> DiamondAnswer(SDiamondScript rows)
{
    return [rows](VARIANT* t, VARIANT* b, VARIANT* s, VARIANT* n)
    {
        std::vector<double> days;
        for (double h : rows.hours)
            days.push_back(h / 24);
        PutArray<double>(t, com::VT_R8, days);
        PutArray<double>(b, com::VT_R8, rows.bearings);
        PutArray<double>(s, com::VT_R8, rows.springs);
        PutArray<double>(n, com::VT_R8, rows.neaps);
        return S_OK;
    };
}

// P1 Dover (a port), T1 "Dover Strait" on P1 with a note and notes, T2 "Nowhere Bank" without a reference.
inline std::string StreamCell()
{
    namespace st = stations;
    std::string b = st::CellHeader();
    for (std::uint32_t n = 1; n <= 3; ++n)
        b +=
            st::Node(static_cast<std::uint16_t>(2 + n), n, 511234567 + static_cast<std::int32_t>(n) * 100000);
    b += st::Station(10, 140, 1, 1, "P1,DOVER", "", "021");
    b += st::Station(11, 137, 2, 2, "T1,DOVER STRAIT", "~Slack at HW~Keep clear of the buoy", "07");
    b += st::Station(12, 137, 3, 3, "T2,NOWHERE BANK", "", "07");
    b += st::Link(20, 7, {1, 2});
    return b;
}
} // namespace zvtest
