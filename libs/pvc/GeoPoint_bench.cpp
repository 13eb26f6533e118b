// Isometric latitudes are what Mercator charts draw with: every vertex of a drawn cell goes from degrees
// to ψ, and every cursor position back. One pass here is a million such round trips.

#include "pvc/Angle.h"
#include "pvc/GeoPoint.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int Points = 1000000;

void BM_IsometricRoundTrip(benchmark::State& state)
{
    for (auto _ : state)
    {
        double sum = 0;
        for (int i = 0; i < Points; ++i)
        {
            const double lat = -85 + 170.0 * i / Points;
            pvc::CGeoPoint p;
            p.SetLatLon(lat, 4.25, pvc::CGeoPoint::Geodetic, pvc::CAngle::Degrees, false);
            pvc::CGeoPoint q;
            q.SetLatLon(p.GetLatitude(pvc::CGeoPoint::Isometric, pvc::CAngle::Degrees), 4.25,
                        pvc::CGeoPoint::Isometric, pvc::CAngle::Degrees, false);
            sum += q.GetLatitude(pvc::CGeoPoint::Geodetic, pvc::CAngle::Degrees);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * Points);
}
BENCHMARK(BM_IsometricRoundTrip)->Unit(benchmark::kMillisecond);

void BM_MeridianDistanceRoundTrip(benchmark::State& state)
{
    for (auto _ : state)
    {
        double sum = 0;
        for (int i = 0; i < Points; ++i)
        {
            pvc::CGeoPoint p;
            p.SetLatLon(-85 + 170.0 * i / Points, 0, pvc::CGeoPoint::Geodetic, pvc::CAngle::Degrees, false);
            sum += pvc::LatitudeFromMeridianDistance(
                pvc::CAngle::Degrees, p.GetMeridianDistance().GetValue(pvc::CDistance::Metres));
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * Points);
}
BENCHMARK(BM_MeridianDistanceRoundTrip)->Unit(benchmark::kMillisecond);
} // namespace
