/*
 * Turns the answers of a tidal-stream server object into velocities, table rows, a time zone and
 * days to springs. The queries fetch the interface through StreamOf and GetServer, and a missing
 * object or failed call becomes false or a default. The non-harmonic class supplies the object,
 * built on a reference port whose use it takes in its constructor and gives back in its
 * destructor.
 */
#include "doc/PredictorStream.h"

#include "com/ComBSTR.h"
#include "com/ComVariant.h"
#include "com/ErrorInfo.h"
#include "doc/Feature_Point.h"
#include "doc/PredictorPort.h"
#include "doc/PropSheet.h"
#include "doc/ServerAccess.h"
#include "pvcui/VelocityFormatter.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace hv
{
namespace
{
int g_lastStreamPage = 0;

// GetServer converts between interfaces, which can throw CComError; here that becomes null, so
// callers have one case to test. Any other exception would end the process, because the function
// is noexcept.
ITidalStream2Ptr StreamOf(const CPredictorStream& predictor) noexcept
{
    try
    {
        return predictor.GetServer();
    }
    catch (const com::CComError&)
    {
        return nullptr;
    }
}
} // namespace

bool GetTidalStreamVelocity(ITidalStream2* stream, pvc::CVelocity& velocity, const pvc::CDateTime& time)
{
    if (!stream)
        return false;
    double rate = 0, bearing = 0;
    tagResultCode result = Result_NotInitialised;
    const HRESULT hr = stream->PredictedVelocity(ToServerDate(time), &rate, &bearing, &result);
    if (FAILED(hr))
        com::TakeErrorInfo(hr);
    // S_OK alone is not enough: the server also reports a result code, and a NaN or infinite value
    // is refused. The velocity is written only after these checks, so on false it keeps its old
    // value.
    if (hr != S_OK || result != Result_Success || !std::isfinite(rate) || !std::isfinite(bearing))
        return false;
    velocity = pvc::CVelocity::FromBrgAndSpeed(pvc::CBrg(bearing, pvc::CAngle::Degrees), rate);
    return true;
}

bool CPredictorStream::GetVelocityAt(pvc::CVelocity& velocity, const pvc::CDateTime& time) const
{
    return GetTidalStreamVelocity(StreamOf(*this), velocity, time);
}

bool CPredictorStream::GetSummaryAt(int& state, QString& text, const pvc::CDateTime& time, int,
                                    const CPredictorTimeZone&, const pvcui::CDistanceFormatter&,
                                    const pvcui::CVelocityFormatter* velocities)
{
    pvc::CVelocity velocity;
    // Without a velocity formatter nothing is asked of the server, and on false both text and
    // state stay as they were.
    if (!velocities || !GetVelocityAt(velocity, time))
        return false;
    text.clear();
    velocities->Format(text, velocity, 0);
    state = 4;
    return true;
}

pvc::CTimeZone CPredictorStream::GetZoneTime()
{
    const ITidalStream2Ptr stream = StreamOf(*this);
    double offset = 0;
    if (!stream || stream->get_ZoneTime(&offset) != S_OK)
        return pvc::CTimeZone::GetDefault();
    return ZoneFromServerOffset(offset);
}

bool CPredictorStream::GetDiamondRows(std::vector<SDiamondRow>& rows, bool& centredOnLowWater) const
{
    rows.clear();
    IStreamNonHarmonic2Ptr diamond;
    try
    {
        // Asks the same object for its non-harmonic interface; a refusal counts as no table,
        // whether it throws or gives null.
        diamond = IStreamNonHarmonic2Ptr(StreamOf(*this));
    }
    catch (const com::CComError&)
    {
        return false;
    }
    if (!diamond)
        return false;
    com::CComVariant times, bearings, springRates, neapRates;
    VARIANT_BOOL centred = 0;
    const HRESULT hr = diamond->TidalDiamondData(&times, &bearings, &springRates, &neapRates, &centred);
    if (hr != S_OK)
    {
        if (FAILED(hr))
            com::TakeErrorInfo(hr);
        return false;
    }
    // Set before the lengths are compared, so it can change even when the result is false.
    centredOnLowWater = centred != 0;
    const std::vector<double> t = ReadRealArray(times, com::VT_R8);
    const std::vector<double> b = ReadRealArray(bearings, com::VT_R8);
    const std::vector<double> s = ReadRealArray(springRates, com::VT_R8);
    const std::vector<double> n = ReadRealArray(neapRates, com::VT_R8);
    // The four columns of one table come in arrays of one length; arrays of different lengths are no
    // table, and cutting them to the shortest would pair rows up wrongly.
    const std::size_t count = t.size();
    if (b.size() != count || s.size() != count || n.size() != count)
        return false;
    rows.resize(count);
    for (std::size_t i = 0; i < count; ++i)
    {
        // Times come as fractions of a day: 0.25 gives 360 minutes and -0.125 gives -180. A NaN
        // fails the comparison below and so leaves the zero.
        const double minutes = std::round(t[i] * 24 * 60);
        // A row the server cannot place keeps its zeros rather than an undefined conversion.
        if (std::abs(minutes) <= std::numeric_limits<std::int32_t>::max())
            rows[i].minutes = static_cast<std::int32_t>(minutes);
        if (std::isfinite(b[i]))
            rows[i].bearing = pvc::CBrg(b[i], pvc::CAngle::Degrees);
        rows[i].springRate = s[i];
        rows[i].neapRate = n[i];
    }
    return true;
}

int CPredictorStream::GetDaysToNearestSprings(const pvc::CDateTime& time, const pvc::CTimeZone& zone) const
{
    // Two days serve whenever there is no server, the call fails or SpringDelayFromServer has no
    // value for its answer.
    int delay = 2;
    if (const ITidalStream2Ptr stream = StreamOf(*this))
    {
        double days = 0;
        if (stream->get_DaysToSprings(&days) == S_OK)
            delay = SpringDelayFromServer(days).value_or(2);
    }
    // The hv:: is needed, as the member of the same name hides the free function.
    return hv::GetDaysToNearestSprings(time, zone, delay);
}

std::vector<int> CPredictorStream::GetPages() const
{
    // The order matches the EStreamPage values, so a page's position equals its value; the note
    // page, 4, comes last, so leaving it out shifts no other.
    std::vector<int> pages = {StreamPageVector, StreamPageTidalDiamond, StreamPageRateTable, StreamPageAstro};
    if (!m_Feature->GetNotePageText(QString()).isEmpty())
        pages.push_back(StreamPageNote);
    return pages;
}

int CPredictorStream::GetLastActivePage() const
{
    return g_lastStreamPage;
}

void CPredictorStream::SetLastActivePage(int index)
{
    g_lastStreamPage = index;
}

CPredictorStreamNonHarmonic::CPredictorStreamNonHarmonic(CFeature_Point* feature) : CPredictorStream(feature)
{
    m_Reference = TakeReferencePortUse(*feature);
    // Without a reference port m_Server stays null and no use is held, so the destructor has
    // nothing to release.
    if (!m_Reference)
        return;
    m_HoldsReferenceUse = true;
    m_Server = LoadSecondaryServer<IStreamNonHarmonic, IStreamNonHarmonic2Ptr>(*feature, m_Reference,
                                                                               CLSID_StreamNonHarmonic);
}

CPredictorStreamNonHarmonic::~CPredictorStreamNonHarmonic()
{
    if (m_HoldsReferenceUse)
        ReleaseReferencePortUse(m_Reference);
    m_Server = nullptr;
}

ITidalStream2Ptr CPredictorStreamNonHarmonic::GetServer() const
{
    return ITidalStream2Ptr(m_Server);
}

std::unique_ptr<CPredictor> CFeature_Stream_NonHarmonic::CreatePredictor()
{
    return std::make_unique<CPredictorStreamNonHarmonic>(this);
}

void CPredictorStream::AddPages(CPropSheet& sheet)
{
    if (const auto& make = GetStationPageMakers().stream)
        make(*this, sheet);
}
} // namespace hv
