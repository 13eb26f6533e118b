/*
 * Fills one struct with shared registries of formatters, one step after another. Small templates
 * turn a formatter class into a filled registry, and CreateFormatterDBs stores the results field
 * by field and returns them by value. An exception in a step leaves the function without a result,
 * so a caller gets the complete struct or nothing. Copies of the struct point at the same
 * registries: a unit changed through one copy is seen through the others.
 */
#include "core/FormatterDBs.h"

#include "core/HeightFmt.h"
#include "core/SpeedFmtUnsigned.h"
#include "core/VelocityFmt.h"
#include "env/ContextScope.h"

namespace hv
{
namespace
{
using pvc::CDistance;
using pvc::CSpeed;

// A registry of one formatter class in metres and feet, metres chosen.
template <class Fmt> std::shared_ptr<pvcui::CDistanceFormatterDB> MetresAndFeet(int resolutionClass)
{
    // No unit is set here: the registry comes up in metres by itself. Both entries get the same
    // resolution class, so a switch of unit keeps it; at class 1 a height of 1.57 m shows as 1.5 m
    // or 5.1 ft.
    return std::make_shared<pvcui::CDistanceFormatterDB>(
        std::vector<pvcui::CDistanceFormatterDB::FormatterPtr>{
            std::make_shared<Fmt>(resolutionClass, CDistance::Metres),
            std::make_shared<Fmt>(resolutionClass, CDistance::Feet)});
}

// A registry of one formatter class in knots and metres per second, knots chosen.
template <class Fmt> std::shared_ptr<pvcui::CSpeedFormatterDB> KnotsAndMetresPerSecond()
{
    return std::make_shared<pvcui::CSpeedFormatterDB>(std::vector<pvcui::CSpeedFormatterDB::FormatterPtr>{
        std::make_shared<Fmt>(CSpeed::Knots), std::make_shared<Fmt>(CSpeed::MetresPerSecond)});
}

// Whole degrees, true bearings, filed as kind 0 and chosen as reference 0, kind 1.
template <class Fmt> std::shared_ptr<pvcui::CBrgFormatterAbsDB> WholeDegrees()
{
    // The starting choice has kind 1 while the entry is filed under 0, yet a lookup with that
    // choice yields this entry, so callers can pass the registry's own reference and kind to Get.
    return std::make_shared<pvcui::CBrgFormatterAbsDB>(
        std::vector<std::pair<int, pvcui::CBrgFormatterAbsDB::FormatterPtr>>{
            {0, std::make_shared<Fmt>(pvc::CBrg::True, 1)}});
}

// One position format, filed under the key the application's position registries use.
std::shared_ptr<pvcui::CLatLonFormatterDB> OneLatLonFormat(std::shared_ptr<pvcui::CLatLonFormatter> format)
{
    return std::make_shared<pvcui::CLatLonFormatterDB>(
        std::vector<std::pair<int, pvcui::CLatLonFormatterDB::FormatterPtr>>{{7, std::move(format)}});
}
} // namespace

// No step reads a registry that an earlier step built. The order shows when something fails: the
// first step that throws ends the function, and its text is the one reported.
SFormatterDBs CreateFormatterDBs()
{
    SFormatterDBs dbs;
    {
        // The scope must have a name, since an unnamed temporary would end at the semicolon,
        // before the registry is built. The block around it closes the scope before the next step
        // opens its own; if the step throws, the text stays behind in the thread's context list.
        const env::CContextScope scope(u"Setting formats for heights", nullptr, __FILE__, __LINE__);
        dbs.heights = MetresAndFeet<CHeightFmt>(1);
    }
    {
        const env::CContextScope scope(u"Setting formats for heights (no units)", nullptr, __FILE__,
                                       __LINE__);
        dbs.heightsNoUnits = MetresAndFeet<CHeightFmt_NoUnits>(1);
    }
    {
        const env::CContextScope scope(u"Setting formats for height differences", nullptr, __FILE__,
                                       __LINE__);
        dbs.heightDifferences = MetresAndFeet<CSignedHeightFmt>(1);
    }
    {
        const env::CContextScope scope(u"Setting formats for MSL heights", nullptr, __FILE__, __LINE__);
        // The class is a code, not a count of decimals: class 0 gives two, so 12.345 m shows as
        // 12.34 m, where class 1 gives 12.3 m.
        dbs.meanSeaLevelHeights = MetresAndFeet<CHeightFmt>(0);
    }
    {
        const env::CContextScope scope(u"Setting formats for harmonic constituent H values", nullptr,
                                       __FILE__, __LINE__);
        dbs.constituentAmplitudes = MetresAndFeet<CHeightFmt>(6);
    }
    {
        const env::CContextScope scope(u"Setting formats for depths", nullptr, __FILE__, __LINE__);
        dbs.depths = MetresAndFeet<CDepthFmt>(1);
    }
    {
        const env::CContextScope scope(u"Setting formats for distances", nullptr, __FILE__, __LINE__);
        dbs.distances = std::make_shared<pvcui::CDistanceFormatterDB>(
            std::vector<pvcui::CDistanceFormatterDB::FormatterPtr>{
                std::make_shared<pvcui::CDistanceFmtUnsigned>(
                    3, 0, CDistance::NauticalMiles, u'.', pvcui::CDistanceFormatter::RoundHalfAwayFromZero)});
        // The registries built by MetresAndFeet stay at metres; this one has no metre entry, so
        // its unit is set to the one it holds. 12345 m is 12345 / 1852 = 6.666 nautical miles and
        // shows as 6.67 nM.
        dbs.distances->unit = CDistance::NauticalMiles;
    }
    {
        const env::CContextScope scope(u"Setting formats for latlon for ports", nullptr, __FILE__, __LINE__);
        dbs.portLatLons = OneLatLonFormat(std::make_shared<pvcui::CLatLonFmtGeodeticDMM>(u'\''));
    }
    {
        const env::CContextScope scope(u"Setting formats for latlon for streams", nullptr, __FILE__,
                                       __LINE__);
        dbs.streamLatLons =
            OneLatLonFormat(std::make_shared<pvcui::CLatLonFmtGeodeticDMM_MM>(u'.', u'\'', false));
    }
    {
        const env::CContextScope scope(u"Setting formats for latlon for the toolbar", nullptr, __FILE__,
                                       __LINE__);
        dbs.toolbarLatLons =
            OneLatLonFormat(std::make_shared<pvcui::CLatLonFmtGeodeticDDDMM_M>(u'.', u'\'', false));
    }
    {
        const env::CContextScope scope(u"Setting formats for Celestial Altitude", nullptr, __FILE__,
                                       __LINE__);
        dbs.celestialAltitudes = std::make_shared<pvcui::CAngleFormatterDB>(
            std::vector<std::pair<int, pvcui::CAngleFormatterDB::FormatterPtr>>{
                {0, std::make_shared<pvcui::CAngleFmtDegs>(1)}});
    }
    {
        const env::CContextScope scope(u"Setting formats for Celestial Azimuths", nullptr, __FILE__,
                                       __LINE__);
        dbs.celestialAzimuths = WholeDegrees<pvcui::CBrgFmtAbsDegs>();
    }
    {
        const env::CContextScope scope(u"Setting formats for tidal stream bearings", nullptr, __FILE__,
                                       __LINE__);
        // A registry of its own, although it has the same content as the azimuths, so a choice
        // made for one leaves the other alone.
        dbs.streamBearings = WholeDegrees<pvcui::CBrgFmtAbsDegs>();
    }
    {
        const env::CContextScope scope(u"Setting formats for tidal stream bearings (no units)", nullptr,
                                       __FILE__, __LINE__);
        dbs.streamBearingsNoUnits = WholeDegrees<CBrgFmtAbsDegs_NoUnits>();
    }
    {
        const env::CContextScope scope(u"Setting formats for tidal stream speeds", nullptr, __FILE__,
                                       __LINE__);
        dbs.streamSpeeds = KnotsAndMetresPerSecond<CSpeedFmtUnsigned>();
    }
    {
        const env::CContextScope scope(u"Setting formats for tidal stream speeds (no units)", nullptr,
                                       __FILE__, __LINE__);
        dbs.streamSpeedsNoUnits = KnotsAndMetresPerSecond<CSpeedFmtUnsigned_NoUnits>();
    }
    {
        const env::CContextScope scope(u"Setting formats for tidal stream velocities", nullptr, __FILE__,
                                       __LINE__);
        // Both entries carry key 0, so the key cannot tell them apart; the registry's unit does.
        // The same current shows as 1.3 kn or 0.67 m/s depending on it.
        dbs.streamVelocities = std::make_shared<pvcui::CVelocityFormatterDB>(
            std::vector<std::pair<int, pvcui::CVelocityFormatterDB::FormatterPtr>>{
                {0, std::make_shared<CVelocityFmt>(CSpeed::Knots)},
                {0, std::make_shared<CVelocityFmt>(CSpeed::MetresPerSecond)}});
    }
    {
        const env::CContextScope scope(u"Setting editor formats for datetimes", nullptr, __FILE__, __LINE__);
        // The constructor reads the locale, so a locale provider that throws makes the function
        // fail at this step.
        dbs.dateTimes = std::make_shared<pvcui::CDateTimeFormatterDB>();
    }
    {
        const env::CContextScope scope(u"Setting editor formats for datetimespans", nullptr, __FILE__,
                                       __LINE__);
        dbs.dateTimeSpans = std::make_shared<pvcui::CDateTimeSpanFormatterDB>();
    }
    return dbs;
}
} // namespace hv
