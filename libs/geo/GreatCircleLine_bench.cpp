// Length and both bearings of 10^5 random geodesics per pass, by this code's inverse method and, when
// the library is installed, by GeographicLib's Geodesic::Inverse on the same pairs in the same run. The
// target is to be faster than GeographicLib.

#include "geo/GreatCircleLine.h"

#include <benchmark/benchmark.h>

#ifdef ZV_HAVE_GEOGRAPHICLIB
#include <GeographicLib/Geodesic.hpp>
#endif

#include <random>
#include <vector>

namespace
{
constexpr int Pairs = 100000;

// The same two points twice: plain degrees for GeographicLib and converted points for the inverse
// method here, so conversion stays out of the timing.
struct SPair
{
    double lat1, lon1, lat2, lon2;
    pvc::CGeoPoint a, b;
};

const std::vector<SPair>& GeodesicPairs()
{
    // Built once, on the first call, and then shared. The fixed seed gives both benchmarks the
    // same pairs.
    static const std::vector<SPair> data = []
    {
        std::vector<SPair> pairs;
        std::mt19937 random(25);
        std::uniform_real_distribution<double> lat(-89, 89), lon(-180, 180);
        for (int i = 0; i < Pairs; ++i)
        {
            // Braced initializers are evaluated left to right, so the random numbers are drawn in
            // the order of the fields.
            SPair p{lat(random), lon(random), lat(random), lon(random), {}, {}};
            p.a.SetLatLon(p.lat1, p.lon1, pvc::CGeoPoint::Geodetic, pvc::CAngle::Degrees, false);
            p.b.SetLatLon(p.lat2, p.lon2, pvc::CGeoPoint::Geodetic, pvc::CAngle::Degrees, false);
            pairs.push_back(p);
        }
        return pairs;
    }();
    return data;
}

void BM_VincentyInverse(benchmark::State& state)
{
    // Fetched before the loop so that building the pairs is not timed.
    const auto& pairs = GeodesicPairs();
    for (auto _ : state)
    {
        double sum = 0;
        for (const SPair& p : pairs)
        {
            const auto r = geo::CGeoLine_GreatCircle_Impl::CalculateLengthAndBearings(p.a, p.b);
            // The sum has no meaning as a quantity; it makes the loop depend on all three results,
            // and DoNotOptimize keeps the compiler from dropping the work.
            sum += r.length.GetValue(pvc::CDistance::Metres) + r.initial.GetValue(0) + r.final.GetValue(0);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * Pairs);
}
BENCHMARK(BM_VincentyInverse)->Unit(benchmark::kMillisecond);

#ifdef ZV_HAVE_GEOGRAPHICLIB
void BM_GeographicLibInverse(benchmark::State& state)
{
    const auto& pairs = GeodesicPairs();
    constexpr double A = pvc::CGeoPoint::SemiMajorAxis;
    // Built from the same two axes, so both methods solve on the same ellipsoid, and built once
    // outside the timed loop.
    const GeographicLib::Geodesic geodesic(A, (A - pvc::CGeoPoint::SemiMinorAxis) / A);
    for (auto _ : state)
    {
        double sum = 0;
        for (const SPair& p : pairs)
        {
            double s12 = 0, azi1 = 0, azi2 = 0;
            geodesic.Inverse(p.lat1, p.lon1, p.lat2, p.lon2, s12, azi1, azi2);
            sum += s12 + azi1 + azi2;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * Pairs);
}
BENCHMARK(BM_GeographicLibInverse)->Unit(benchmark::kMillisecond);
#endif
} // namespace
