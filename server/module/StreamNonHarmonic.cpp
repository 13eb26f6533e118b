/*
 * Serves tidal diamond predictions over COM. Both Load methods go through LoadDiamond, which gives
 * LoadStation a factory: it attaches an adapter to the reference port object, then builds a
 * predictor that takes the adapter and reads the port through it. The velocity, zone, springs and
 * table calls read m_predictor; velocities go out through AnswerVelocity and lists through
 * StoreOutputArrays. Before a station is loaded these calls still succeed if their arguments pass
 * the checks, giving zeros, empty arrays or Result_NotInitialised.
 */
#include "module/StreamNonHarmonic.h"

#include "module/ObjectMechanics.h"
#include "module/ReferencePortAdapter.h"
#include "module/ResultArrays.h"
#include "module/StreamResults.h"

#include <array>

namespace tide
{
namespace
{
// The reference events a diamond keeps: a little more than the 4 days it may ask for, twice.
const pvc::CDateTimeSpan kWindowSpan = pvc::CDateTimeSpan::FromDays(12.1);

const char16_t kNonHarmonicTimesMessage[] = u"Times parameter should be an array of DATE.";
const char16_t kBearingsMessage[] = u"Brgs parameter should be an array of REAL.";

// The diamond's questions answered by the reference port's object through the adapter.
class CAdapterReference : public CDiamondReference
{
public:
    CAdapterReference(com::IUnknown* reference, bool secondary) : m_adapter(kWindowSpan, 0)
    {
        // The flag must match the object behind the pointer: Load passes false with an
        // IPortHarmonic, Load_NonHarmonic passes true with an IPortNonHarmonic. Both arrive as
        // plain IUnknown, so the compiler cannot catch a mix-up.
        if (secondary)
            m_adapter.AttachNonHarmonic(reference);
        else
            m_adapter.AttachHarmonic(reference);
    }

    void GetEvents(std::vector<SEvent>& events, const pvc::CDateTime& start,
                   const pvc::CDateTimeSpan& duration, bool lowWaters) override
    {
        m_adapter.GetEvents(events, start, duration,
                            lowWaters ? CReferencePortAdapter::AlternateLowWaters
                                      : CReferencePortAdapter::AlternateHighWaters);
    }
    bool GetSpringAndNeap(const pvc::CDateTime& time, pvc::CDateTime& spring, pvc::CDistance& springRange,
                          pvc::CDateTime& neap, pvc::CDistance& neapRange) override
    {
        // The adapter takes the time last, after the four outputs, while this interface takes it
        // first. The time and both outputs' times share one type, so a wrong order would still
        // compile.
        return m_adapter.GetSpringAndNeap(spring, springRange, neap, neapRange, time);
    }
    bool GetSpringRange(double& metres) const override { return m_adapter.GetSpringRange(metres); }
    bool GetNeapRange(double& metres) const override { return m_adapter.GetNeapRange(metres); }
    pvc::CTimeZone GetTimeZone() const override { return m_adapter.GetTimeZone(); }

private:
    CReferencePortAdapter m_adapter;
};
} // namespace

CStreamNonHarmonic::CStreamNonHarmonic() = default;
CStreamNonHarmonic::~CStreamNonHarmonic() = default;

HRESULT CStreamNonHarmonic::LoadDiamond(short nDAV, short nArea, BSTR data, BSTR number,
                                        com::IUnknown* reference, bool secondary) noexcept
{
    // The factory captures the reference as a raw pointer, which adds no COM reference; only the
    // adapter made inside it can hold the port object beyond this call.
    return LoadStation(m_predictor, CLSID_StreamNonHarmonic, IStreamNonHarmonic::iid, u"stream", nDAV, nArea,
                       data, number,
                       [reference, secondary](const char* text)
                       {
                           // Attached before the record is read, as the reference's zone and levels are
                           // read once, at attachment.
                           auto adapter = std::make_unique<CAdapterReference>(reference, secondary);
                           // The predictor takes over the adapter. Should its constructor throw,
                           // the unique_ptr destroys the adapter as the exception passes.
                           return std::make_unique<CTidalDiamondPredictor>(text, std::move(adapter));
                       });
}

HRESULT CStreamNonHarmonic::Load(short nDAV, short nArea, BSTR bstrEncryptedStreamData, BSTR bstrStreamNumber,
                                 IPortHarmonic* pReferencePort) noexcept
{
    return LoadDiamond(nDAV, nArea, bstrEncryptedStreamData, bstrStreamNumber, pReferencePort, false);
}

HRESULT CStreamNonHarmonic::Load_NonHarmonic(short nDAV, short nArea, BSTR bstrEncryptedStreamData,
                                             BSTR bstrStreamNumber, IPortNonHarmonic* pReferencePort) noexcept
{
    return LoadDiamond(nDAV, nArea, bstrEncryptedStreamData, bstrStreamNumber, pReferencePort, true);
}

HRESULT CStreamNonHarmonic::PredictedVelocity(DATE dateUTC, double* rate_mps, double* bearing_degrees,
                                              ::tagResultCode* result) noexcept
{
    // Without a station the call itself returns S_OK; the caller learns of it from the result
    // code, beside a rate and bearing of 0.
    if (!m_predictor)
        return AnswerVelocity(pvc::CVelocity(), Result_NotInitialised, rate_mps, bearing_degrees, result);
    return Guarded(
        [&]
        {
            pvc::CVelocity velocity;
            // Null out-pointers are noticed only in AnswerVelocity, after the prediction has run.
            // A code other than Result_Success goes to the caller the same way, still with S_OK.
            const tagResultCode code = m_predictor->GetVelocityAt(FromDateUtc(dateUTC), velocity);
            return AnswerVelocity(velocity, code, rate_mps, bearing_degrees, result);
        });
}

// Date and duration are unnamed because they play no part: the answer is three empty arrays,
// whether or not a station is loaded. The arguments are still checked, so a VARIANT of the wrong
// type fails here.
HRESULT CStreamNonHarmonic::PredictedMaxEbbFlood(DATE, double, VARIANT* times_days, VARIANT* rates_mps,
                                                 VARIANT* bearings_degrees) noexcept
{
    const HRESULT hr = CheckArrayArguments(
        CLSID_StreamNonHarmonic, {{times_days, com::VT_DATE, kNonHarmonicTimesMessage},
                                  {rates_mps, com::VT_R8, u"Rates parameter should be an array of REAL."},
                                  {bearings_degrees, com::VT_R8, kBearingsMessage}});
    if (FAILED(hr))
        return hr;
    return Guarded(
        [&]
        {
            // The value lists stay empty, so each VARIANT receives an array of zero elements and
            // not VT_EMPTY; callers can take its bounds without a special case.
            std::array<SOutputArray, 3> outputs{{{times_days, com::VT_DATE, {}},
                                                 {rates_mps, com::VT_R8, {}},
                                                 {bearings_degrees, com::VT_R8, {}}}};
            return StoreOutputArrays(outputs);
        });
}

// Works as PredictedMaxEbbFlood does, with one array: the argument is checked, then replaced by an
// array of no times.
HRESULT CStreamNonHarmonic::PredictedSlackWater(DATE, double, VARIANT* times_days) noexcept
{
    const HRESULT hr =
        CheckArrayArguments(CLSID_StreamNonHarmonic, {{times_days, com::VT_DATE, kNonHarmonicTimesMessage}});
    if (FAILED(hr))
        return hr;
    return Guarded(
        [&]
        {
            std::array<SOutputArray, 1> outputs{{{times_days, com::VT_DATE, {}}}};
            return StoreOutputArrays(outputs);
        });
}

// The offset is set to 0 before the predictor is asked, so the caller has a defined value even
// when the lookup fails part way.
HRESULT CStreamNonHarmonic::get_ZoneTime(double* offset_days) noexcept
{
    if (!offset_days)
        return E_POINTER;
    *offset_days = 0.0;
    if (!m_predictor)
        return S_OK;
    // The zone is read inside Guarded because an exception leaving a noexcept method would end the
    // process.
    return Guarded(
        [&]
        {
            *offset_days = m_predictor->GetZone().GetBias(pvc::CTimeZone::StandardPeriod).GetValue();
            return S_OK;
        });
}

// A 0 is ambiguous here: it is the answer without a station, and S_OK is returned in that case
// too.
HRESULT CStreamNonHarmonic::get_DaysToSprings(double* pNumDays) noexcept
{
    if (!pNumDays)
        return E_POINTER;
    *pNumDays = m_predictor ? double(m_predictor->GetDaysToSprings()) : 0.0;
    return S_OK;
}

// Gives the diamond's table as four parallel arrays, one element a row, so index i in each array
// belongs to the same row. Offsets are in days, bearings in degrees and rates in metres per
// second.
HRESULT CStreamNonHarmonic::TidalDiamondData(VARIANT* timesDifferences_days, VARIANT* bearings_degrees,
                                             VARIANT* springRates_mps, VARIANT* neapRates_mps,
                                             VARIANT_BOOL* centredAroundLW) noexcept
{
    // The times are differences in days, carried as REAL; their message is the one of every times array.
    const HRESULT hr = CheckArrayArguments(
        CLSID_StreamNonHarmonic,
        {{timesDifferences_days, com::VT_R8, kNonHarmonicTimesMessage},
         {bearings_degrees, com::VT_R8, kBearingsMessage},
         {springRates_mps, com::VT_R8, u"Spring Rates parameter should be an array of REAL."},
         {neapRates_mps, com::VT_R8, u"Neap Rates parameter should be an array of REAL."}});
    if (FAILED(hr))
        return hr;
    // Checked before any array is stored, so a null flag pointer leaves all four VARIANTs as they
    // were.
    if (!centredAroundLW)
        return E_POINTER;
    return Guarded(
        [&]
        {
            std::vector<SDiamondRow> rows;
            bool aroundLowWater = false;
            // With no station the rows stay empty and the flag false, so the caller gets four
            // empty arrays and VARIANT_FALSE.
            if (m_predictor)
                m_predictor->GetTable(rows, aroundLowWater);
            std::array<SOutputArray, 4> outputs{{{timesDifferences_days, com::VT_R8, {}},
                                                 {bearings_degrees, com::VT_R8, {}},
                                                 {springRates_mps, com::VT_R8, {}},
                                                 {neapRates_mps, com::VT_R8, {}}}};
            for (const SDiamondRow& row : rows)
            {
                // The indexes follow the order of the initialiser above; reordering one without
                // the other would put values under the wrong argument.
                outputs[0].values.push_back(row.offset.GetValue());
                outputs[1].values.push_back(row.bearing.GetValue(pvc::CAngle::Degrees));
                outputs[2].values.push_back(row.springRate.GetValue(pvc::CSpeed::MetresPerSecond));
                outputs[3].values.push_back(row.neapRate.GetValue(pvc::CSpeed::MetresPerSecond));
            }
            const HRESULT stored = StoreOutputArrays(outputs);
            // The flag is written only once the arrays are in place, so a failed store leaves it
            // untouched along with them.
            if (SUCCEEDED(stored))
                *centredAroundLW = aroundLowWater ? com::VARIANT_TRUE : com::VARIANT_FALSE;
            return stored;
        });
}
} // namespace tide
