/*
 * Blends the levels of two neighbouring month starts in proportion to how much of the zone's month
 * has passed at the given time.
 */
#include "engine/SeasonalLevel.h"

namespace tide
{
pvc::CDistance InterpolateSeasonalLevel(std::span<const pvc::CDistance, 12> levels,
                                        const pvc::CDateTime& time, const pvc::CTimeZone& zone)
{
    const int month = time.GetMonth(zone, pvc::CDateTime::AutomaticDst);
    if (month < 1 || month > 12)
        return pvc::CDistance(0.0, pvc::CDistance::Metres);
    const double x = time.GetFractionOfUnit(pvc::CDateTime::Month, zone, pvc::CDateTime::AutomaticDst);
    const double from = levels[static_cast<std::size_t>(month - 1)].GetValue(pvc::CDistance::Metres);
    // For December the remainder is 0, so the year's end runs towards January's level.
    const double to = levels[static_cast<std::size_t>(month % 12)].GetValue(pvc::CDistance::Metres);
    return pvc::CDistance((1.0 - x) * from + x * to, pvc::CDistance::Metres);
}
} // namespace tide
