/*
 * Holds the time-zone mode, the prediction time and the vessel data in process-wide variables; the
 * mode and the vessel data are also kept in the profile, the prediction time in memory only. The
 * setters of the two stored values write the profile, load the value back with the function a
 * monitor's first listener also triggers, and then notify. Loading the mode also sets the zone of
 * the application's value formats, on which the prediction time's range depends, so a change of
 * zone can move that time.
 */
#include "doc/Interests.h"

#include "core/ApplicationValueFormats.h"
#include "doc/Predictor.h"
#include "pmx/ProfilePrivate.h"
#include "pvcui/DateTimeFormatterDB.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace hv
{
namespace
{
const QString kOptions = u"Options"_s;
const QString kTimeZone = u"TimeZone"_s;
const QString kVessel = u"Vessel"_s;

int g_timeZoneMode = 0;
SVesselData g_vessel{pvc::CDistance(0, pvc::CDistance::Metres), pvc::CDistance(0, pvc::CDistance::Metres),
                     pvc::CDistance(0, pvc::CDistance::Metres)};

// Starts at the current minute on first use. The reference returned is the stored value itself, so
// assigning to it changes the time without notifying anyone.
pvc::CDateTime& PredictionTime()
{
    static pvc::CDateTime time = pvc::CDateTime::Now().Truncate(pvc::CDateTime::Minute, pvc::CTimeZone(),
                                                                pvc::CDateTime::AutomaticDst);
    return time;
}
} // namespace

void ReloadInterest(CSink_TimeZone*)
{
    LoadTimeZoneMode();
}

void ReloadInterest(CSink_PredictionTime*)
{
}

void ReloadInterest(CSink_Clearance*)
{
    LoadVesselData();
}

// Time zone.

void SetTimeZoneMode(int mode, CInterest_TimeZone* sender)
{
    {
        // The inner block ends the writing profile object before NotifyTimeZoneChanged opens the
        // same entry to read the mode back.
        pmx::CProfilePrivate options(kOptions);
        options.SetInt(kTimeZone, mode);
    }
    NotifyTimeZoneChanged(sender);
}

void NotifyTimeZoneChanged(CInterest_TimeZone* sender)
{
    // The mode must be loaded first: it moves the zone of the formats, and the range below is
    // taken in that zone.
    LoadTimeZoneMode();
    // The last minute of the years in UTC is in the next year an hour east: the box could not show it.
    const pvc::CDateTime kept = GetPredictionTimeRange().Clamp(PredictionTime());
    if (kept != PredictionTime())
    {
        PredictionTime() = kept;
        // The prediction time is another interest than the sender's, so no listener is left out.
        // They hear of the moved time before the zone listeners are called.
        CInterest_PredictionTime::GetMonitor().Notify(nullptr);
    }
    CInterest_TimeZone::GetMonitor().Notify(sender);
}

void LoadTimeZoneMode()
{
    // A missing entry reads as 1, and the last argument has that default written to the profile as
    // well.
    int mode = pmx::CProfilePrivate(kOptions).GetInt(kTimeZone, 1, true);
    if (mode == 2)
        mode = 0;
    g_timeZoneMode = mode;
    SValueFormats* formats = GetApplicationValueFormats();
    // Without application formats the mode is still in force; only the formats' zone is left
    // alone.
    if (!formats)
        return;
    // GetDefault() is UTC, while a default-constructed CTimeZone is the computer's zone. A mode
    // such as 7 matches neither branch and leaves the formats' zone unchanged.
    if (mode == 0)
        CAccess_ValueFormats(*formats).SetDateTimeZone(pvc::CTimeZone::GetDefault());
    else if (mode == 1)
        CAccess_ValueFormats(*formats).SetDateTimeZone(pvc::CTimeZone());
}

int GetTimeZoneMode()
{
    return g_timeZoneMode;
}

void OnSystemTimeChange()
{
    if (g_timeZoneMode != 0)
        NotifyTimeZoneChanged(nullptr);
}

QString GetUtcTimeZoneName()
{
    return u"UTC"_s;
}

QString GetSystemTimeZoneName(const pvc::CDateTime& t)
{
    const pvc::CTimeZone system;
    static const pvc::CTimeZone oneHourEast = pvc::CTimeZone::FromUtcOffset(pvc::CDateTimeSpan::FromDays(1.0 / 24));
    // Biases are in days, so the factor 86400 makes the tolerance one second and an inexact 1/24
    // does no harm.
    const double difference = system.GetBias(pvc::CTimeZone::StandardPeriod).GetValue() -
                              oneHourEast.GetBias(pvc::CTimeZone::StandardPeriod).GetValue();
    if (!system.UsesDaylightSaving() || std::abs(difference) * 86400 >= 1)
        return u"System"_s;
    // Index 0 is the next end of daylight saving, 1 the next start. In January the start in March
    // comes before the end in October, giving "MET"; in July the end comes first, giving "MET+1".
    const pvc::CDateTime nextEnd = t.GetNextZoneTransition(0, system);
    const pvc::CDateTime nextStart = t.GetNextZoneTransition(1, system);
    return nextEnd > nextStart ? u"MET"_s : u"MET+1"_s;
}

// Prediction time.

pvc::CSupportedYears GetPredictionTimeRange()
{
    const pvcui::SDateTimeFormatSettings& box = GetApplicationDateTimes()->GetSettings();
    return pvc::CSupportedYears(box.zone, box.dstMode);
}

bool IsSupportedPredictionTime(const pvc::CDateTime& time)
{
    return GetPredictionTimeRange().Contains(time);
}

void SetPredictionTime(const pvc::CDateTime& time, CInterest_PredictionTime* sender)
{
    const pvc::CSupportedYears range = GetPredictionTimeRange();
    // An uninitialised time passes this check and is stored as such; any other time out of range
    // returns without a notification.
    if (!time.IsUninitialised() && !range.Contains(time))
        return;
    // 12:34:59.999 becomes 12:35, while 12:34:59.998 only reaches .999 and stays 12:34.
    const pvc::CDateTime later = time.AddSpan(pvc::CDateTime::FromDayAndTime(0, 0, 0, 0, 1));
    // The millisecond added to the last minute's last moment would reach the year after.
    PredictionTime() =
        range.Clamp(later.Truncate(pvc::CDateTime::Minute, pvc::CTimeZone(), pvc::CDateTime::AutomaticDst));
    CInterest_PredictionTime::GetMonitor().Notify(sender);
}

pvc::CDateTime GetPredictionTime()
{
    return CAccess_PredictionTime().GetTime();
}

CAccess_PredictionTime::CAccess_PredictionTime()
{
    // Registering comes first so that a first listener's reload would precede the read.
    GetMonitor().AddListener(this);
    m_time = PredictionTime();
}

// Vessel data.

void SetVesselData(const pvc::CDistance& mastHeight, const pvc::CDistance& draught,
                   const pvc::CDistance& underKeelAllowance, CInterest_Clearance* sender)
{
    {
        pmx::CProfilePrivate options(kOptions);
        options.SetEntry(kVessel);
        options << mastHeight << draught << underKeelAllowance;
    }
    LoadVesselData();
    CInterest_Clearance::GetMonitor().Notify(sender);
}

bool ReadVesselRecord(pmx::CProfileString& record, SVesselData& vessel)
{
    // Three numbers and nothing more, or the record is not ours to read.
    const double missing = std::nan("");
    // Filled apart from vessel, so a record that fails at its third number has not already changed
    // the first two.
    SVesselData read;
    pvc::CDistance* const fields[] = {&read.mastHeight, &read.draught, &read.underKeelAllowance};
    for (pvc::CDistance* field : fields)
    {
        const double metres = record.ReadDouble(missing);
        if (!std::isfinite(metres))
            return false;
        *field = pvc::CDistance(metres, pvc::CDistance::Metres);
    }
    // The marker is the default for a fourth field: getting it back means the record ended after
    // three. For "1,2,3,4" the read gives "4" and the record is refused.
    const QString extra = u"\x01"_s;
    if (record.ReadString(extra) != extra)
        return false;
    vessel = read;
    return true;
}

void LoadVesselData()
{
    pmx::CProfilePrivate options(kOptions);
    options.SetEntry(kVessel);
    // The result is ignored on purpose: after a refused record g_vessel keeps its last values, or
    // the zeros it starts with.
    ReadVesselRecord(options, g_vessel);
}

SVesselData GetVesselData()
{
    return g_vessel;
}

// Display zones.

QString CPredictorTimeZone::GetName(const pvc::CDateTime& t) const
{
    if (!m_predictor)
        return QString();
    switch (m_mode)
    {
    case 0:
        return GetUtcTimeZoneName();
    case 1:
        return GetSystemTimeZoneName(t);
    case 2:
    {
        // The station's zone is a bare bias without names: its offset names it.
        const pvc::CTimeZone zone = m_predictor->GetEffectiveZoneTime();
        // The daylight-saving period at t selects both the name and the offset. A bias of -60
        // minutes without a name gives "UTC + 01:00".
        const int period = t.GetZonePeriod(zone, pvc::CDateTime::AutomaticDst);
        const QString name = zone.GetName(period);
        return name.isEmpty() ? zone.GetUtcOffsetText(period) : name;
    }
    default:
        return QString();
    }
}

pvc::CTimeZone CPredictorTimeZone::GetDisplayZone() const
{
    if (m_predictor && m_mode == 0)
        return pvc::CTimeZone::GetDefault();
    if (m_predictor && m_mode == 2)
        return m_predictor->GetEffectiveZoneTime();
    return pvc::CTimeZone();
}

pvc::CTimeZone CPredictorTimeZone::GetZone() const
{
    if (m_predictor && m_mode == 0)
        return pvc::CTimeZone::GetDefault();
    return pvc::CTimeZone();
}

// Areas.

CInterest_Areas& GetAreasInterest()
{
    static CInterest_Areas areas;
    return areas;
}
} // namespace hv
