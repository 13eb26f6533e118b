#include "engine/SeasonalLevel.h"

#include <gtest/gtest.h>

#include <array>

using namespace tide;

namespace
{
pvc::CDateTime SeasonalAt(int y, int mo, int d, int h, const pvc::CTimeZone& zone)
{
    return pvc::CDateTime::FromLocalDateTime(y, mo, d, h, 0, 0, 0, zone, pvc::CDateTime::AutomaticDst);
}

TEST(SeasonalLevel, RunsLinearlyFromOneMonthStartToTheNextInTheZone)
{
    std::array<pvc::CDistance, 12> levels;
    for (std::size_t k = 0; k < 12; ++k)
        levels[k] = pvc::CDistance(0.01 * double(k + 1), pvc::CDistance::Metres);
    const pvc::CTimeZone& utc = pvc::CTimeZone::GetDefault();

    EXPECT_NEAR(Metres(InterpolateSeasonalLevel(levels, SeasonalAt(2025, 1, 1, 0, utc), utc)), 0.01, 1e-9);
    // Half of April (30 days): half way from April's level to May's.
    EXPECT_NEAR(Metres(InterpolateSeasonalLevel(levels, SeasonalAt(2025, 4, 16, 0, utc), utc)), 0.045, 1e-9);
    // Late December runs back towards January.
    EXPECT_NEAR(Metres(InterpolateSeasonalLevel(levels, SeasonalAt(2025, 12, 31, 12, utc), utc)),
                0.12 + (0.01 - 0.12) * 30.5 / 31.0, 1e-9);

    // The month is the zone's: 1 March 02:00 at UTC+5 is still February in UTC.
    const pvc::CTimeZone east = pvc::CTimeZone::FromBias(pvc::CDateTimeSpan(-300.0 / 1440.0));
    EXPECT_NEAR(Metres(InterpolateSeasonalLevel(levels, SeasonalAt(2025, 3, 1, 2, east), east)),
                0.03 + 0.01 * (2.0 / 24.0) / 31.0, 1e-9);
    EXPECT_LT(Metres(InterpolateSeasonalLevel(levels, SeasonalAt(2025, 3, 1, 2, east), utc)), 0.03);

    EXPECT_EQ(Metres(InterpolateSeasonalLevel(levels, pvc::CDateTime(), utc)), 0.0);
}
} // namespace
