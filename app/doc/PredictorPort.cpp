/*
 * Answers questions about a port's tide by asking a COM server object and judging what comes back.
 * Heights and levels are passed on only if the call, its result code and the number itself are all
 * good; a missing server reads as not available. The summaries build on these queries, joining
 * neighbouring events, height and datum into a state and a text. Page positions are looked up in a
 * mask that ComputePageMask has to fill first. A harmonic port loads its server from the station
 * record, while a non-harmonic one depends on a reference port that it holds until destruction.
 */
#include "doc/PredictorPort.h"

#include "com/ComBSTR.h"
#include "com/ComVariant.h"
#include "com/ErrorInfo.h"
#include "core/ApplicationValueFormats.h"
#include "core/SpecialStation.h"
#include "core/StationData.h"
#include "doc/Doc.h"
#include "doc/Feature_Point.h"
#include "doc/Interests.h"
#include "doc/PropSheet.h"
#include "doc/ServerAccess.h"
#include "pvcui/DateTimeFormatterDB.h"
#include "pvcui/DistanceFormatter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;

namespace hv
{
namespace
{
// The page shown first in a port sheet; shared by every port sheet of the process.
int g_lastPortPage = PortPageGraph;

// One ninety-sixth of a day, the distance within which the tide counts as being at an event.
const pvc::CDateTimeSpan kQuarterHour = pvc::CDateTimeSpan::FromDays(0.010416666666666666);
const pvc::CDateTimeSpan kThreeHours = pvc::CDateTimeSpan::FromDays(0.125);

// Counts whole steps between the two times, in either order; none means less than one step apart.
// Against a quarter of an hour, 10 minutes is within and 15 minutes is not.
bool Within(const pvc::CDateTime& a, const pvc::CDateTime& b, const pvc::CDateTimeSpan& step)
{
    return pvc::CDateTime::CountSteps(a, b, step) == 0;
}

pvc::CDistance Sum(pvc::CDistance a, const pvc::CDistance& b)
{
    a += b;
    return a;
}

// Without application formats this is 1, the setting under which no station offset is applied.
int VerticalDatumSetting()
{
    const SValueFormats* formats = GetApplicationValueFormats();
    return formats ? formats->verticalDatum : 1;
}

// The program's date-time formatter for a zone: next six days by name, 24-hour clock without seconds.
std::shared_ptr<pvcui::CDateTimeFormatter> DateTimeFormatterFor(const pvc::CTimeZone& zone)
{
    // Used when no application formats are set. When they are, their registries must already be
    // filled, because the database is taken from them directly.
    static pvcui::CDateTimeFormatterDB fallback;
    SValueFormats* formats = GetApplicationValueFormats();
    pvcui::CDateTimeFormatterDB& db = formats ? *formats->registries.dateTimes : fallback;
    return db.Get(3, 6, zone, db.GetLocale(), db.GetDstMode());
}

// The order of the pages in the sheet. It has to ascend, since GetPageIndex stops at the first bit
// not below the one it looks for.
const std::array<int, PortPageCount> kPageBits = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
} // namespace

// For example 17, binary 10001, is a high water with height validity 0 and time validity 2. Bits
// above the sixth are ignored.
void STimeHeight::SetFlags(std::uint16_t flags)
{
    isHighWater = flags & 1;
    heightValidity = (flags >> 1) & 3;
    timeValidity = (flags >> 3) & 3;
    isIrregular = (flags >> 5) & 1;
}

const QString& GetApproximateMark()
{
    static const QString mark = u"*"_s;
    return mark;
}

// Queries.

namespace
{
// Converting the server to IPort3 can throw. That is turned into a null pointer here, so the
// queries have a single case of "no server" to handle.
IPort3Ptr PortOf(const CPredictorPort& predictor) noexcept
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

bool CPredictorPort::GetHeightAt(pvc::CDistance& height, const pvc::CDateTime& time) const
{
    const IPort3Ptr port = PortOf(*this);
    if (!port)
        return false;
    double metres = 0;
    // Starts as a failure code, so a server that never sets it is not taken to have succeeded.
    tagResultCode result = Result_NotInitialised;
    if (port->PredictedHeight(ToServerDate(time), &metres, &result) != S_OK || result != Result_Success ||
        !std::isfinite(metres))
        return false;
    // Reached only when everything was good; on any failure the caller's value stays as it was.
    height = pvc::CDistance(metres, pvc::CDistance::Metres);
    return true;
}

bool CPredictorPort::GetHighLowWaters(std::vector<STimeHeight>& events, const pvc::CDateTime& start,
                                      std::int16_t days) const
{
    const IPort3Ptr port = PortOf(*this);
    if (!port)
        return false;
    // Without a server the caller's list is left alone. From here on it is replaced, and it stays
    // empty if the call fails.
    events.clear();
    com::CComVariant times, heights, flags;
    const HRESULT hr = port->PredictedHWLW(ToServerDate(start), days, &times, &heights, &flags);
    if (hr != S_OK)
    {
        // S_FALSE ends up here too, but only a real failure has error information to take.
        if (FAILED(hr))
            com::TakeErrorInfo(hr);
        return false;
    }
    const std::vector<double> t = ReadRealArray(times, com::VT_DATE);
    const std::vector<double> h = ReadRealArray(heights, com::VT_R8);
    const std::vector<std::int16_t> f = ReadShortArray(flags);
    // Entries beyond the shortest array have no partners and are dropped. An array of the wrong
    // type reads as empty, so it leaves no events, and the method still returns true.
    const std::size_t count = std::min({t.size(), h.size(), f.size()});
    events.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
    {
        // An event without a time or height is no event.
        if (!std::isfinite(t[i]) || !std::isfinite(h[i]))
            continue;
        STimeHeight event;
        event.time = FromServerDate(t[i]);
        event.height = pvc::CDistance(h[i], pvc::CDistance::Metres);
        event.SetFlags(static_cast<std::uint16_t>(f[i]));
        events.push_back(event);
    }
    return true;
}

// Shared by the availability queries, which pass the interface method to call. Any value other
// than 0 counts as true, since a VARIANT_BOOL writes true as -1.
bool CPredictorPort::GetFlag(FlagMethod method) const
{
    const IPort3Ptr port = PortOf(*this);
    if (!port)
        return false;
    VARIANT_BOOL value = 0;
    const HRESULT hr = (port.GetInterfacePtr()->*method)(&value);
    if (FAILED(hr))
    {
        com::TakeErrorInfo(hr);
        return false;
    }
    return value != 0;
}

bool CPredictorPort::IsHeightAvailable() const
{
    return GetFlag(&IPort3::get_HeightAvailable);
}

bool CPredictorPort::IsHighLowWaterAvailable() const
{
    return GetFlag(&IPort3::get_HWLWAvailable);
}

bool CPredictorPort::IsHighLowWaterApproximate() const
{
    return GetFlag(&IPort3::get_HWLWApproximate);
}

bool CPredictorPort::IsLevelsAvailable() const
{
    return GetFlag(&IPort3::get_LevelsAvailable);
}

// Shared by the level queries. Unlike GetFlag it accepts S_OK alone, and it writes the level only
// when the result code and the number are good as well.
bool CPredictorPort::GetLevel(LevelMethod method, pvc::CDistance& level) const
{
    const IPort3Ptr port = PortOf(*this);
    if (!port)
        return false;
    double metres = 0;
    tagResultCode result = Result_NotInitialised;
    const HRESULT hr = (port.GetInterfacePtr()->*method)(&metres, &result);
    if (FAILED(hr))
        com::TakeErrorInfo(hr);
    if (hr != S_OK || result != Result_Success || !std::isfinite(metres))
        return false;
    level = pvc::CDistance(metres, pvc::CDistance::Metres);
    return true;
}

bool CPredictorPort::GetHighestHighWater(pvc::CDistance& level) const
{
    return GetLevel(&IPort3::HighestHW, level);
}

bool CPredictorPort::GetLowestHighWater(pvc::CDistance& level) const
{
    return GetLevel(&IPort3::LowestHW, level);
}

bool CPredictorPort::GetHighestLowWater(pvc::CDistance& level) const
{
    return GetLevel(&IPort3::HighestLW, level);
}

bool CPredictorPort::GetLowestLowWater(pvc::CDistance& level) const
{
    return GetLevel(&IPort3::LowestLW, level);
}

bool CPredictorPort::GetMeanSeaLevel(pvc::CDistance& level) const
{
    return GetLevel(&IPort3::MeanSeaLevel, level);
}

bool CPredictorPort::GetHighestAstronomicalTide(pvc::CDistance& level) const
{
    return GetLevel(&IPort3::HighestAstronomicalTide, level);
}

bool CPredictorPort::GetLowestAstronomicalTide(pvc::CDistance& level) const
{
    return GetLevel(&IPort3::LowestAstronomicalTide, level);
}

// Returns 0 when there is no server or no S_OK answer.
int CPredictorPort::GetTideType() const
{
    const IPort3Ptr port = PortOf(*this);
    int type = 0;
    if (!port)
        return 0;
    const HRESULT hr = port->get_TideType(&type);
    if (FAILED(hr))
        com::TakeErrorInfo(hr);
    return hr == S_OK ? type : 0;
}

pvc::CTimeZone CPredictorPort::GetZoneTime()
{
    const IPort3Ptr port = PortOf(*this);
    double offset = 0;
    // A zone offset that cannot be had gives the default zone, so callers always get a zone to
    // work with.
    if (!port || port->get_ZoneTime(&offset) != S_OK)
        return pvc::CTimeZone::GetDefault();
    return ZoneFromServerOffset(offset);
}

// Pages.

std::uint32_t CPredictorPort::ComputePageMask()
{
    std::uint32_t mask = 0;
    // Heights open bits 0, 2 and 4 to 8 together. With heights alone and no note the whole mask
    // comes to 0xBF5.
    if (IsHeightAvailable())
        mask |= 0x1F5;
    if (IsHighLowWaterAvailable())
        mask |= 0x002;
    if (IsLevelsAvailable())
        mask |= 0x008;
    // Bit 9 here and bit 11 below depend on nothing, so the mask never ends up empty.
    mask |= 0x200;
    if (!m_Feature->GetNotePageText(QString()).isEmpty())
        mask |= 0x400;
    mask |= 0x800;
    // Kept for the index methods. It does not follow later changes in availability until this is
    // called again.
    m_PageMask = mask;
    return mask;
}

// Counts the pages present below the wanted bit. If that page is absent, the next one present is
// taken: with mask 0xA01, bits 0, 9 and 11, asking for bit 1 counts bit 0 and stops at bit 9,
// index 1. With nothing at or above the bit the first page is used.
int CPredictorPort::GetPageIndex(int bit) const
{
    int index = 0;
    for (int b : kPageBits)
    {
        if (!(m_PageMask & (1u << b)))
            continue;
        if (b >= bit)
            return index;
        ++index;
    }
    return 0;
}

int CPredictorPort::GetLastActivePage() const
{
    return GetPageIndex(g_lastPortPage);
}

// The reverse of GetPageIndex: with mask 0xA01, index 1 is bit 9. The bit is stored, not the
// index, because the same page sits at different positions in different sheets.
void CPredictorPort::SetLastActivePage(int index)
{
    int present = 0;
    for (int b : kPageBits)
    {
        if (!(m_PageMask & (1u << b)))
            continue;
        if (present == index)
        {
            g_lastPortPage = b;
            return;
        }
        ++present;
    }
    // An index beyond the pages present falls back to the notice page, which ComputePageMask puts
    // in every mask.
    g_lastPortPage = PortPageNotice;
}

// Events and summaries.

bool CPredictorPort::GetNextHighLowWater(STimeHeight& event, const pvc::CDateTime& time) const
{
    // Looks one day at a time, up to three days ahead, and takes the first event of the first day
    // that has any. This relies on the server listing events in time order. A failing query ends
    // the search at once.
    std::vector<STimeHeight> events;
    for (int day = 0; day < 3; ++day)
    {
        if (!GetHighLowWaters(events, time + pvc::CDateTimeSpan::FromDays(day), 1))
            return false;
        if (!events.empty())
        {
            event = events.front();
            return true;
        }
    }
    return false;
}

bool CPredictorPort::GetPreviousHighLowWater(STimeHeight& event, const pvc::CDateTime& time) const
{
    // The same search backwards: the first window is the day that ends at the given time, and the
    // last event in a window is the nearest.
    std::vector<STimeHeight> events;
    for (int day = 1; day <= 3; ++day)
    {
        if (!GetHighLowWaters(events, time + pvc::CDateTimeSpan::FromDays(-day), 1))
            return false;
        if (!events.empty())
        {
            event = events.back();
            return true;
        }
    }
    return false;
}

bool CPredictorPort::GetSummaryAt(int& state, QString& text, const pvc::CDateTime& time, int mode,
                                  const CPredictorTimeZone& zone, const pvcui::CDistanceFormatter& heights,
                                  const pvcui::CVelocityFormatter*)
{
    // Any other mode returns false and leaves state and text untouched. The velocity formatter is
    // for streams and is not used here.
    switch (mode)
    {
    case kSummaryAtTime:
        return SummaryNow(state, text, time, heights);
    case kSummaryNextEvent:
        return SummaryNext(state, text, time, zone, heights);
    default:
        return false;
    }
}

bool CPredictorPort::SummaryNow(int& state, QString& text, const pvc::CDateTime& time,
                                const pvcui::CDistanceFormatter& heights) const
{
    // The answer if nothing below can tell the direction. The other states are 0 towards high
    // water, 1 at high water, 2 towards low water and 3 at low water. The method returns true in
    // any case, even with an empty text.
    state = 4;
    text.clear();
    pvc::CDistance height;
    if (IsHeightAvailable() && GetHeightAt(height, time))
    {
        text = pvcui::FormatDistance(Sum(height, GetDatumOffset()), heights);
        const QString datum = GetDatumName();
        if (!datum.isEmpty())
            text += u" above "_s + datum;
    }
    STimeHeight next, previous;
    const bool hasNext = GetNextHighLowWater(next, time);
    const bool hasPrevious = GetPreviousHighLowWater(previous, time);
    const auto atEvent = [](const STimeHeight& e) { return e.isHighWater ? 1 : 3; };
    const auto towards = [](const STimeHeight& e) { return e.isHighWater ? 0 : 2; };
    // Nearness to an event is tested before direction. Otherwise ten minutes after a high water
    // would already read as falling.
    if (hasNext && Within(next.time, time, kQuarterHour))
    {
        state = atEvent(next);
        return true;
    }
    if (hasPrevious && Within(previous.time, time, kQuarterHour))
    {
        state = atEvent(previous);
        return true;
    }
    if (hasNext)
    {
        // Neighbours of different kinds settle the direction at any distance. Two of the same kind
        // mean that an event between them is missing, so the next one counts only if it is less
        // than three hours away.
        if ((hasPrevious && next.isHighWater != previous.isHighWater) || Within(next.time, time, kThreeHours))
        {
            state = towards(next);
            return true;
        }
    }
    // Just after an event the tide runs away from it: falling after a high water, rising after a
    // low one.
    if (hasPrevious && Within(previous.time, time, kThreeHours))
        state = previous.isHighWater ? 2 : 0;
    return true;
}

bool CPredictorPort::SummaryNext(int& state, QString& text, const pvc::CDateTime& time,
                                 const CPredictorTimeZone& zone, const pvcui::CDistanceFormatter& heights) const
{
    // Looking from a quarter of an hour back keeps an event that has just passed as the "next"
    // one, so it can still be shown as the current state.
    const pvc::CDateTime from = time + (-kQuarterHour);
    STimeHeight next;
    if (!GetNextHighLowWater(next, from))
        return false;
    text.clear();
    // Needed only without heights and with the next event at least three hours off; in other cases
    // the next event itself gives the state.
    if (!IsHeightAvailable() && !Within(next.time, time, kThreeHours))
    {
        STimeHeight previous;
        if (!GetPreviousHighLowWater(previous, from))
            return false;
        if (previous.isHighWater == next.isHighWater)
        {
            // A gap in the events: only the time since the last one tells anything.
            state = time < previous.time + kThreeHours ? (previous.isHighWater ? 2 : 0) : 4;
            return true;
        }
    }
    if (Within(next.time, time, kQuarterHour))
        state = next.isHighWater ? 1 : 3;
    else
        state = next.isHighWater ? 0 : 2;

    // With validity 0 there is no height to show, so the kind of event is named in its place. 1
    // shows the height plainly and 2 adds the mark for approximate.
    switch (next.heightValidity)
    {
    case 0:
        text = next.isHighWater ? u"HW"_s : u"LW"_s;
        break;
    case 1:
    case 2:
        text = pvcui::FormatDistance(Sum(next.height, GetDatumOffset()), heights);
        if (next.heightValidity == 2)
            text += GetApproximateMark();
        break;
    default:
        break;
    }
    const QString datum = GetDatumName();
    if (next.heightValidity != 0 && !datum.isEmpty())
        text += u" above "_s + datum;

    // Only validities 1 and 2 carry a time worth showing; otherwise the line ends after the
    // height.
    if (next.timeValidity == 1 || next.timeValidity == 2)
    {
        const pvc::CTimeZone displayZone = zone.GetDisplayZone();
        QString when;
        DateTimeFormatterFor(displayZone)->Format(when, next.time);
        // The zone's name is asked for the event's own time, not the time of the query, so it fits
        // the event if the clocks change in between.
        text += u' ' + when + u' ' + zone.GetName(next.time);
        if (next.timeValidity == 2)
            text += GetApproximateMark();
    }
    return true;
}

// Datums.

pvc::CDistance CPredictorPort::GetDatumOffset() const
{
    // The offset is added to predicted heights: with -0.5, a height of 3.0 metres is shown as 2.5.
    // Setting 1 asks for heights without that shift.
    const CSpecialStation special(m_Feature->GetStationNumber());
    return special.GetOffset(VerticalDatumSetting() == 1);
}

QString CPredictorPort::GetDatumName() const
{
    const QString number = m_Feature->GetStationNumber();
    // Comes first because a special station's name has to follow the same setting as its offset.
    // Under setting 0 the region decides the name, and a region that is neither of the two gives
    // "unknown".
    if (CSpecialStation(number).IsKnown())
    {
        switch (VerticalDatumSetting())
        {
        case 1:
            return u"Chart Datum (approximate LAT)"_s;
        case 0:
        {
            const QString region = m_Feature->GetRegionName();
            if (region.compare(u"Germany"_s, Qt::CaseInsensitive) == 0)
                return u"MLWS"_s;
            if (region.compare(u"Belgium"_s, Qt::CaseInsensitive) == 0)
                return u"MLLWS"_s;
            return u"unknown"_s;
        }
        default:
            return u"unknown"_s;
        }
    }
    if (IsCountryStationCode(number))
        return GetLatDatumName(number);
    return u"Chart Datum"_s;
}

QString CPredictorPort::GetHeightsDatumText() const
{
    SValueFormats* formats = GetApplicationValueFormats();
    // Units other than 1, and missing application formats, are worded as metres.
    const int units = formats ? CAccess_ValueFormats(*formats).GetHeightUnits() : 0;
    QString datum = GetDatumName();
    if (datum.isEmpty())
        datum = u"Chart Datum"_s;
    return u"Predicted heights are in "_s + (units == 1 ? u"feet"_s : u"metres"_s) + u" above "_s + datum;
}

bool CPredictorPort::IsSecondaryQuality() const
{
    const std::optional<QString> data = StationDataOf(*m_Feature);
    // A station without a record counts as secondary.
    return !data || ParseStationDataQuality(*data).secondaryQuality;
}

int CPredictorPort::GetDaysToNearestSprings(const pvc::CDateTime& time, const pvc::CTimeZone& zone) const
{
    // The delay of springs after full or new moon, in days, when the server gives none that can be
    // used. An answer of 0.4 is taken as 0, while 300 or a negative number leaves this 2.
    int delay = 2;
    if (const IPort3Ptr port = PortOf(*this))
    {
        double days = 0;
        if (port->get_DaysToSprings(&days) == S_OK)
            delay = SpringDelayFromServer(days).value_or(2);
    }
    return hv::GetDaysToNearestSprings(time, zone, delay);
}

void CPredictorPort::SetSafeHeightRange(bool set, const pvc::CDistance& low, const pvc::CDistance& high)
{
    m_SafeRangeSet = set;
    m_SafeLow = low;
    m_SafeHigh = high;
}

// Both limits are filled in even when no range is set, so callers have to go by the return value.
bool CPredictorPort::GetSafeHeightRange(pvc::CDistance& low, pvc::CDistance& high) const
{
    low = m_SafeLow;
    high = m_SafeHigh;
    return m_SafeRangeSet;
}

// Construction and loading.

CPredictorPortHarmonic::CPredictorPortHarmonic(CFeature_Point* feature) : CPredictorPort(feature)
{
    const SLoadArguments load(*feature);
    try
    {
        IPortHarmonic3Ptr server;
        // Stations with method code 17 are tried with their own server class first. If that object
        // cannot be created, the ordinary harmonic one is used.
        if (load.data && ParseStationDataPrefix(*load.data).methodCode == 17)
            server = CreateServerObject<IPortHarmonic3>(CLSID_PortHarmonicZv);
        if (!server)
            server = CreateServerObject<IPortHarmonic3>(CLSID_PortHarmonic);
        // Without a record there is nothing to load, so m_Server stays empty and the queries
        // report nothing available.
        if (!load.data)
            return;
        if (!server)
            throw com::CComError(E_POINTER);
        const com::CComBSTR data(*load.data), number(load.number);
        const HRESULT hr = server->Load(load.dataVersion, load.area, data, number);
        if (FAILED(hr))
            throw com::TakeErrorInfo(hr);
        // Stored only after a successful load, so an object that refused its data never gets to
        // answer a query.
        m_Server = server;
    }
    catch (const com::CComError&)
    {
        // No server object: every query reads "not available".
    }
}

IPort3Ptr CPredictorPortHarmonic::GetServer() const
{
    return IPort3Ptr(m_Server);
}

// The caller ends up holding two things, a use of the port's predictor and a reference to its
// feature. Both go back through ReleaseReferencePortUse. Null means that nothing was taken.
CFeature_Point* TakeReferencePortUse(CFeature_Point& feature)
{
    // Through the current document: without one nothing is taken.
    CFeature_Point* port = CDoc::UseReferencePortPredictor(&feature, true);
    if (!port)
        return nullptr;
    // A cell releases its stations in list order: the port may go before the last use is given back.
    port->AddRef();
    return port;
}

void ReleaseReferencePortUse(CFeature_Point* reference)
{
    if (!reference)
        return;
    // Not through the document: it is no longer current while its cells go, and a use held then
    // must still be given back, or the port's feature and predictor would never go.
    reference->UsePredictor(false);
    // Comes last, since the feature may be destroyed with this reference and the use is given back
    // through it.
    vc::ReleaseReference<s57::CFeature>(reference);
}

// Throws instead of returning null when there is no reference or its predictor is not a harmonic
// one, so callers have to be ready for a CComError.
IPortHarmonicPtr GetReferenceHarmonicPort(const CFeature_Point* reference)
{
    auto* predictor = reference ? dynamic_cast<CPredictorPortHarmonic*>(reference->GetPredictor()) : nullptr;
    if (!predictor)
        throw com::CComError(E_POINTER);
    return IPortHarmonicPtr(IPortHarmonic3Ptr(predictor->GetServerObject()));
}

CPredictorPortNonHarmonic::CPredictorPortNonHarmonic(CFeature_Point* feature) : CPredictorPort(feature)
{
    m_Reference = TakeReferencePortUse(*feature);
    // Without a reference port no server is loaded, and every query then finds none.
    if (!m_Reference)
        return;
    // Tells the destructor that there is a use to give back.
    m_HoldsReferenceUse = true;
    m_Server = LoadSecondaryServer<IPortNonHarmonic, IPortNonHarmonic3Ptr>(*feature, m_Reference,
                                                                           CLSID_PortNonHarmonic);
}

CPredictorPortNonHarmonic::~CPredictorPortNonHarmonic()
{
    if (m_HoldsReferenceUse)
        ReleaseReferencePortUse(m_Reference);
    m_Server = nullptr;
}

IPort3Ptr CPredictorPortNonHarmonic::GetServer() const
{
    return IPort3Ptr(m_Server);
}

std::unique_ptr<CPredictor> CFeature_Port_Harmonic::CreatePredictor()
{
    return std::make_unique<CPredictorPortHarmonic>(this);
}

std::unique_ptr<CPredictor> CFeature_Port_NonHarmonic::CreatePredictor()
{
    return std::make_unique<CPredictorPortNonHarmonic>(this);
}

std::unique_ptr<CPropSheet> CPredictorPort::CreatePropertySheet(QWidget* parent)
{
    // Page positions are read from the mask, so it is brought up to date before the sheet is
    // built.
    ComputePageMask();
    return CPredictor::CreatePropertySheet(parent);
}

void CPredictorPort::AddPages(CPropSheet& sheet)
{
    // The pages come from a maker registered elsewhere; when none is set, nothing is added to the
    // sheet.
    if (const auto& make = GetStationPageMakers().port)
        make(*this, sheet);
}
} // namespace hv
