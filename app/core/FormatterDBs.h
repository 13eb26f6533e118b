#pragma once
// The formatter registries that the application holds, one per kind of displayed value, and the one
// function that builds them at start-up with the formatters a user can choose between.

#include "pvcui/DateTimeFormatterDB.h"
#include "pvcui/FormatterDB.h"
#include "pvcui/LatLonFormatterDB.h"

#include <memory>

namespace hv
{
struct SFormatterDBs
{
    // Metres and feet, metres chosen.
    std::shared_ptr<pvcui::CDistanceFormatterDB> heights;
    std::shared_ptr<pvcui::CDistanceFormatterDB> heightsNoUnits;
    std::shared_ptr<pvcui::CDistanceFormatterDB> heightDifferences;
    std::shared_ptr<pvcui::CDistanceFormatterDB> meanSeaLevelHeights;
    // Amplitudes of harmonic constituents, to the millimetre.
    std::shared_ptr<pvcui::CDistanceFormatterDB> constituentAmplitudes;
    std::shared_ptr<pvcui::CDistanceFormatterDB> depths;
    // Nautical miles.
    std::shared_ptr<pvcui::CDistanceFormatterDB> distances;
    // Positions of ports (degrees and whole minutes), of tidal streams (hundredths of a minute) and in
    // the toolbar (tenths of a minute), each one format.
    std::shared_ptr<pvcui::CLatLonFormatterDB> portLatLons;
    std::shared_ptr<pvcui::CLatLonFormatterDB> streamLatLons;
    std::shared_ptr<pvcui::CLatLonFormatterDB> toolbarLatLons;
    std::shared_ptr<pvcui::CAngleFormatterDB> celestialAltitudes;
    std::shared_ptr<pvcui::CBrgFormatterAbsDB> celestialAzimuths;
    std::shared_ptr<pvcui::CBrgFormatterAbsDB> streamBearings;
    std::shared_ptr<pvcui::CBrgFormatterAbsDB> streamBearingsNoUnits;
    // Knots and metres per second, knots chosen.
    std::shared_ptr<pvcui::CSpeedFormatterDB> streamSpeeds;
    std::shared_ptr<pvcui::CSpeedFormatterDB> streamSpeedsNoUnits;
    std::shared_ptr<pvcui::CVelocityFormatterDB> streamVelocities;
    // UTC, the user's locale, automatic daylight saving.
    std::shared_ptr<pvcui::CDateTimeFormatterDB> dateTimes;
    std::shared_ptr<pvcui::CDateTimeSpanFormatterDB> dateTimeSpans;
};

// Builds every registry in start-up order, each inside a context scope that names it, so that an error
// report says which one failed. The unit settings choose among the formatters afterwards.
SFormatterDBs CreateFormatterDBs();
} // namespace hv
