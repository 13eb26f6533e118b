/*
 * Estimates a point spacing from the latitude, the bearing and the tolerance, using small tables
 * in place of trigonometry on each call. The step function scales the tolerance by two cosine
 * bands, turns it into a distance, looks again at the latitude the line is heading for, and
 * finally applies the limits. The tables are built on first use and then only read.
 */
#include "geo/Densification.h"

#include "geo/LatLonDegrees.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace geo
{
namespace
{
using namespace degrees;
template <int N, class F> std::array<double, N> MakeBandTable(F f)
{
    std::array<double, N> t{};
    for (int i = 0; i < N; ++i)
        t[i] = std::round(f((10.0 * i + 5) * std::numbers::pi / 180) * 1e4) / 1e4;
    return t;
}

template <int N> int BandIndex(double degrees) noexcept
{
    // Tested before the cast below, because converting a NaN to int is undefined.
    if (!std::isfinite(degrees))
        return 0;
    const double band = std::floor(std::abs(degrees) * 0.1);
    return static_cast<int>(std::fmod(band, N));
}

} // namespace

namespace detail
{
double CosineBand(double degrees) noexcept
{
    static const auto table = MakeBandTable<36>([](double a) { return std::cos(a); });
    return std::max(table[BandIndex<36>(degrees)], 0.0001);
}

double CosecantBand(double degrees) noexcept
{
    // Band centres lie at 5, 15, 25 degrees and so on, so the sine is never zero and each entry is
    // finite.
    static const auto table = MakeBandTable<36>([](double a) { return 1 / std::sin(a); });
    return table[BandIndex<36>(degrees)];
}

double CotangentBand(double degrees) noexcept
{
    static const auto table = MakeBandTable<18>([](double a) { return std::cos(a) / std::sin(a); });
    return table[BandIndex<18>(degrees)];
}
} // namespace detail

pvc::CDistance CalculateDensificationStep(const pvc::CGeoPoint& from, const pvc::CBrg& bearing,
                                          const pvc::CDistance& tolerance, const pvc::CGeoPoint& reference,
                                          double lineLength)
{
    const double floor = lineLength * 0.001;
    const double phi1 = from.GetLatitude(pvc::CGeoPoint::Geodetic, pvc::CAngle::Degrees);
    const double phi2 = reference.GetLatitude(pvc::CGeoPoint::Geodetic, pvc::CAngle::Degrees);
    const double beta = bearing.GetDeviationFromNorth().GetValue(pvc::CAngle::Degrees);
    const double t = tolerance.GetValue(pvc::CDistance::NauticalMiles) / 60;
    const double c1 = detail::CosineBand(phi1);
    const double c2 = detail::CosineBand(phi2);
    const double m = t * c2 / c1;
    // A zero, negative or unknown tolerance allows no curvature: only the floor is left.
    if (!(m > 0) || !std::isfinite(m) || !std::isfinite(phi1) || !std::isfinite(beta))
        return pvc::CDistance(floor, pvc::CDistance::Metres);

    // With 1 m of tolerance at 50 degrees, m is 9.0e-6 and c is 0.5736, giving 6666.94 * 0.5736 /
    // 2357 = 1.62 miles. At the equator the root is zero; 1.86 * c then keeps the divisor positive
    // and the cap of 1800 applies.
    const auto radius = [m](double lat, double c)
    { return std::min(1800.0, 6666.94 * c / std::max(std::sqrt(lat / m), 1.86 * c)); };
    const double absPhi1 = std::abs(phi1);
    double r = radius(absPhi1, c1);
    const bool low = absPhi1 < 45;
    const bool poleward = ((beta < 60 && phi1 > -15) || (beta > 130 && phi1 < 15)) && r > 120;
    if (low || poleward)
    {
        // Where the line heads it may reach latitudes whose curvature is stronger.
        const double reach = std::abs(std::clamp(phi1 + detail::CotangentBand(beta) * r / 60, -90.0, 90.0));
        if ((low && reach > 2 * absPhi1) || (poleward && reach > absPhi1 + 2))
            r = radius(reach, detail::CosineBand(reach));
    }
    // The second term is a lower bound of ten times the scaled tolerance: 1 m gives 10 m when both
    // latitudes share a band.
    const double p = std::max(std::min(r * std::abs(detail::CosecantBand(beta)), 600.0), std::min(m * 600, 600.0));
    return pvc::CDistance(std::max(p * MetresPerNauticalMile, floor), pvc::CDistance::Metres);
}
} // namespace geo
