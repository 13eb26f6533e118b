/*
 * Hands out the formatter registries kept in the application's SValueFormats and turns option
 * numbers into units on them. The registries are the only record of the height and rate choices:
 * the getters derive the option number from a unit. A setter applies its option and, only when a
 * unit really changed, saves the settings and then publishes, so subscribers find both registries
 * and profile up to date. LoadSettings uses the same Apply methods and therefore notifies nobody.
 */
#include "core/AccessValueFormats.h"

#include "pmx/ProfilePrivate.h"
#include "pmx/StringResource.h"

using namespace Qt::StringLiterals;
using pvc::CDistance;
using pvc::CSpeed;

namespace
{
constexpr UINT IDS_HEIGHTS_IN_METRES = 1215;
constexpr UINT IDS_HEIGHTS_IN_FEET = 1216;

// Registered before main, so that a table the application loads later (a translation) replaces them.
const bool g_stringsRegistered = []
{
    pmx::RegisterStringResources(
        {{IDS_HEIGHTS_IN_METRES, u"Predicted heights are in metres above Chart Datum"},
         {IDS_HEIGHTS_IN_FEET, u"Predicted heights are in feet above Chart Datum"}});
    // The value itself carries nothing; initializing the constant is what runs the registration.
    return true;
}();

// Section and key names as they stand in users' profiles; renaming one would leave the stored
// choice unread and start again from its default.
const QString kSection = u"Options"_s;
const QString kHeightUnits = u"Height Units"_s;
const QString kVerticalDatum = u"Vertical Datum (v2)"_s;
const QString kStreamVelocityUnits = u"Stream Velocity Units"_s;

int HeightUnitOf(int option)
{
    return option == 1 ? CDistance::Feet : CDistance::Metres;
}

int SpeedUnitOf(int option)
{
    return option == 1 ? CSpeed::MetresPerSecond : CSpeed::Knots;
}
} // namespace

// Returns another owner of the same registry, not a copy of its contents, so whoever holds it sees
// later changes of unit. The getters below work alike.
std::shared_ptr<pvcui::CDistanceFormatterDB> CAccess_ValueFormats::GetHeightFormatterDB() const
{
    return m_app.registries.heights;
}

std::shared_ptr<pvcui::CDistanceFormatterDB> CAccess_ValueFormats::GetHeightNoUnitsFormatterDB() const
{
    return m_app.registries.heightsNoUnits;
}

std::shared_ptr<pvcui::CDistanceFormatterDB> CAccess_ValueFormats::GetMslHeightFormatterDB() const
{
    return m_app.registries.meanSeaLevelHeights;
}

std::shared_ptr<pvcui::CDistanceFormatterDB> CAccess_ValueFormats::GetDepthFormatterDB() const
{
    return m_app.registries.depths;
}

std::shared_ptr<pvcui::CDistanceFormatterDB> CAccess_ValueFormats::GetDistanceFormatterDB() const
{
    return m_app.registries.distances;
}

std::shared_ptr<pvcui::CLatLonFormatterDB> CAccess_ValueFormats::GetPortLatLonFormatterDB() const
{
    return m_app.registries.portLatLons;
}

std::shared_ptr<pvcui::CLatLonFormatterDB> CAccess_ValueFormats::GetStreamLatLonFormatterDB() const
{
    return m_app.registries.streamLatLons;
}

std::shared_ptr<pvcui::CLatLonFormatterDB> CAccess_ValueFormats::GetToolbarLatLonFormatterDB() const
{
    return m_app.registries.toolbarLatLons;
}

std::shared_ptr<pvcui::CAngleFormatterDB> CAccess_ValueFormats::GetCelestialAltitudeFormatterDB() const
{
    return m_app.registries.celestialAltitudes;
}

std::shared_ptr<pvcui::CBrgFormatterAbsDB> CAccess_ValueFormats::GetCelestialAzimuthFormatterDB() const
{
    return m_app.registries.celestialAzimuths;
}

std::shared_ptr<pvcui::CBrgFormatterAbsDB> CAccess_ValueFormats::GetStreamBrgFormatterDB() const
{
    return m_app.registries.streamBearings;
}

std::shared_ptr<pvcui::CBrgFormatterAbsDB> CAccess_ValueFormats::GetStreamBrgNoUnitsFormatterDB() const
{
    return m_app.registries.streamBearingsNoUnits;
}

std::shared_ptr<pvcui::CSpeedFormatterDB> CAccess_ValueFormats::GetStreamSpeedFormatterDB() const
{
    return m_app.registries.streamSpeeds;
}

std::shared_ptr<pvcui::CSpeedFormatterDB> CAccess_ValueFormats::GetStreamSpeedNoUnitsFormatterDB() const
{
    return m_app.registries.streamSpeedsNoUnits;
}

std::shared_ptr<pvcui::CVelocityFormatterDB> CAccess_ValueFormats::GetStreamVelocityFormatterDB() const
{
    return m_app.registries.streamVelocities;
}

std::shared_ptr<pvcui::CDateTimeFormatterDB> CAccess_ValueFormats::GetDateTimeFormatterDB() const
{
    return m_app.registries.dateTimes;
}

std::shared_ptr<pvcui::CDateTimeSpanFormatterDB> CAccess_ValueFormats::GetDateTimeSpanFormatterDB() const
{
    return m_app.registries.dateTimeSpans;
}

CAccess_ValueFormats_Publisher& CAccess_ValueFormats::GetPublisher() const
{
    return *m_app.publisher;
}

// Asks the heights registry alone; ApplyHeightUnits puts the other height registries on the same
// unit, so one can speak for all.
int CAccess_ValueFormats::GetHeightUnits() const
{
    return m_app.registries.heights->unit == CDistance::Feet ? 1 : 0;
}

int CAccess_ValueFormats::GetStreamVelocityUnits() const
{
    return m_app.registries.streamSpeeds->unit == CSpeed::MetresPerSecond ? 1 : 0;
}

int CAccess_ValueFormats::GetVerticalDatum() const
{
    return m_app.verticalDatum;
}

QString CAccess_ValueFormats::GetHeightUnitsText() const
{
    QString text;
    pmx::LoadStringResource(GetHeightUnits() == 0 ? IDS_HEIGHTS_IN_METRES : IDS_HEIGHTS_IN_FEET, text);
    return text;
}

void CAccess_ValueFormats::SetHeightUnits(int option)
{
    // Choosing the current unit again ends here, without a write to the profile or a pass through
    // the subscribers.
    if (!ApplyHeightUnits(option))
        return;
    SaveSettings();
    GetPublisher().Publish();
}

void CAccess_ValueFormats::SetStreamVelocityUnits(int option)
{
    if (!ApplyStreamVelocityUnits(option))
        return;
    SaveSettings();
    GetPublisher().Publish();
}

// Compares units, not option numbers: while metres are shown, option 2 maps to Metres and gives
// false. The loop copies shared pointers, not registries, so the assignment reaches the objects
// the application holds.
bool CAccess_ValueFormats::ApplyHeightUnits(int option)
{
    const int unit = HeightUnitOf(option);
    hv::SFormatterDBs& dbs = m_app.registries;
    // Only heights is compared, which is enough as long as the five registries are changed
    // together, here.
    if (dbs.heights->unit == unit)
        return false;
    // Constituent amplitudes stay in metres, whatever the heights show.
    for (const auto& db :
         {dbs.heights, dbs.heightsNoUnits, dbs.heightDifferences, dbs.meanSeaLevelHeights, dbs.depths})
        db->unit = unit;
    return true;
}

// Works like ApplyHeightUnits, with streamSpeeds as the registry compared. All three must change
// together, or a rate and its unitless form would disagree.
bool CAccess_ValueFormats::ApplyStreamVelocityUnits(int option)
{
    const int unit = SpeedUnitOf(option);
    hv::SFormatterDBs& dbs = m_app.registries;
    if (dbs.streamSpeeds->unit == unit)
        return false;
    dbs.streamSpeeds->unit = unit;
    dbs.streamSpeedsNoUnits->unit = unit;
    dbs.streamVelocities->unit = unit;
    return true;
}

// Changes the shared registry in place, so holders of it see the new zone the next time they
// format.
void CAccess_ValueFormats::SetDateTimeZone(const pvc::CTimeZone& zone)
{
    m_app.registries.dateTimes->SetTimeZone(zone);
}

void CAccess_ValueFormats::LoadSettings()
{
    pmx::CProfilePrivate options(kSection);
    // GetInt also writes back the number it read: an unreadable entry is stored as the default,
    // while a 2 stays 2 although it is applied as metres.
    ApplyHeightUnits(options.GetInt(kHeightUnits, 0, true));
    m_app.verticalDatum = options.GetInt(kVerticalDatum, 1, true);
    ApplyStreamVelocityUnits(options.GetInt(kStreamVelocityUnits, 0, true));
}

// Writes all three settings, whichever one changed. Before LoadSettings has run, the datum is
// still the initial 1 and would replace the stored one.
void CAccess_ValueFormats::SaveSettings()
{
    // The store writes when it goes, at the end of this call: before SetHeightUnits publishes.
    pmx::CProfilePrivate options(kSection);
    // Derived from the unit, so an unknown option such as 2 in the profile becomes 0 with this
    // save.
    options.SetInt(kHeightUnits, GetHeightUnits());
    options.SetInt(kVerticalDatum, m_app.verticalDatum);
    options.SetInt(kStreamVelocityUnits, GetStreamVelocityUnits());
}
