#pragma once
// How far apart the intermediate points of a curved line (great circle or rhumb) may lie so that the
// straight pieces between them stay within a ground tolerance. A coarse estimate from 10-degree band
// tables, cheap enough to call per edge.

#include "pvc/Brg.h"
#include "pvc/Distance.h"
#include "pvc/GeoPoint.h"

namespace geo
{
// The step never falls below a thousandth of lineLength (metres), which bounds the points a caller adds
// per line to about a thousand; a tolerance that is not positive and finite leaves only that floor.
// A NaN lineLength has no floor, so callers still bound their own point counts.
pvc::CDistance CalculateDensificationStep(const pvc::CGeoPoint& from, const pvc::CBrg& bearing,
                                          const pvc::CDistance& tolerance, const pvc::CGeoPoint& reference,
                                          double lineLength);

namespace detail
{
// Band tables at the band's centre, 4 decimals; a band is the whole part of a tenth of the angle, taken
// modulo the table length. The cosine is raised to at least 0.0001. A non-finite angle reads band 0.
double CosineBand(double degrees) noexcept;
double CosecantBand(double degrees) noexcept;
double CotangentBand(double degrees) noexcept;
} // namespace detail
} // namespace geo
