#include "pvc/TimeScales.h"

#include <cmath>
#include <iterator>

namespace pvc
{
namespace
{
constexpr double kJulianDateOffset = 1721058.5;
constexpr double kJ2000 = 2451545.0;
constexpr double kCenturiesPerDay = 2.7378507871321012e-05;
constexpr double kSecondsPerCentury = 3.15576e9;

// Delta T in tenths of a second for the even years 1630, 1632, ..., 2000.
constexpr short kDeltaTTable[] = {
    820, 770, 720, 680, 630, 600, 560, 530, 510, 480, 460, 440, 420, 400, 380, 350, 330, 310, 290, 260, 240,
    220, 200, 180, 160, 140, 120, 110, 100, 90,  80,  70,  70,  70,  70,  70,  70,  80,  80,  90,  90,  90,
    90,  90,  100, 100, 100, 100, 100, 100, 100, 100, 110, 110, 110, 110, 110, 120, 120, 120, 120, 130, 130,
    130, 140, 140, 140, 140, 150, 150, 150, 150, 150, 160, 160, 160, 160, 160, 160, 160, 160, 150, 150, 140,
    130, 131, 125, 122, 120, 120, 120, 120, 120, 120, 119, 116, 110, 102, 92,  82,  71,  62,  56,  54,  53,
    54,  56,  59,  62,  65,  68,  71,  73,  75,  76,  77,  73,  62,  52,  27,  14,  -12, -28, -38, -48, -55,
    -53, -56, -57, -59, -60, -63, -65, -62, -47, -28, -1,  26,  53,  77,  104, 133, 160, 182, 202, 211, 224,
    235, 238, 243, 240, 239, 239, 237, 240, 243, 253, 262, 273, 282, 291, 300, 307, 314, 322, 331, 340, 350,
    365, 383, 402, 422, 445, 465, 485, 505, 522, 538, 549, 558, 569, 583, 600, 616, 630, 650};
static_assert(std::size(kDeltaTTable) == 186);
} // namespace

double GetDeltaTForYear(int year) noexcept
{
    const double t = (year - 2000) / 100.0;
    if (year < 948)
        return 2177.0 + 497.0 * t + 44.1 * t * t;
    if (year >= 1630 && year < 2000)
    {
        const double f = std::fabs((year - 1630) * 0.5);
        const int i = static_cast<int>(f);
        return (kDeltaTTable[i] + (kDeltaTTable[i + 1] - kDeltaTTable[i]) * (f - i)) * 0.1;
    }
    const double base = 102.0 + 102.0 * t + 25.3 * t * t;
    // The published expression carries this correction for the whole century 2000-2100. Ending it after
    // 2010 made Delta T jump by 34 s at the start of 2011 and put it a minute above the observed value
    // in the 2020s, moving every moon phase time by as much.
    if (year >= 2000 && year <= 2100)
        return base + 0.37 * (year - 2100);
    return base;
}

double GetDeltaT(const CDateTime& time) noexcept
{
    return GetDeltaTForYear(time.GetYear(CTimeZone::GetDefault(), CDateTime::AutomaticDst));
}

double GetJulianCenturiesTT(const CDateTime& time) noexcept
{
    const double centuries =
        time.IsUninitialised() ? 0.0 : (time.GetValue() + kJulianDateOffset - kJ2000) * kCenturiesPerDay;
    return centuries + GetDeltaT(time) / kSecondsPerCentury;
}

double GetSiderealAngle(const CDateTime& time) noexcept
{
    double d = -kJ2000;
    double T = 0.0;
    if (!time.IsUninitialised())
    {
        d = time.GetValue() + kJulianDateOffset - kJ2000;
        T = d * kCenturiesPerDay;
    }
    const double theta =
        280.46061837 + 360.98564736629 * d + (0.000387933 - T * 2.5833118057349522e-08) * T * T;
    double r = std::fmod(theta, 360.0);
    if (r < 0.0)
        r += 360.0;
    if (r >= 360.0)
        r -= 360.0;
    return r;
}

CDateTime FromJulianEphemerisDay(double jde) noexcept
{
    const CDateTime tt(jde - kJulianDateOffset); // NaN becomes uninitialised
    return tt.SubtractSpan(CDateTimeSpan(0, 0, 0, 0, GetDeltaT(tt) * 1000.0));
}
} // namespace pvc
