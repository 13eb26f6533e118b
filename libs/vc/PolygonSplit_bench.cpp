// Cutting a 20,000-vertex polygon with 200 holes along its grid, and a 50,000-vertex self-crossing ring
// at its crossings; when the GEOS C library is installed, the same shapes cut by GEOS in the same run
// (clip by every grid cell; make valid). Also the time from setting the cancel flag to the return, and
// a small ring whose bridge search finds no pair.
#include "vc/Polygon.h"
#include "vc/SplitFuzzInput.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#ifdef ZV_HAVE_GEOS
#include <geos_c.h>
#endif

namespace
{
using Ring = std::vector<geo::SCylPoint>;

// A wavy circle of radius r degrees about (lat, lon), clockwise on the map unless reversed.
Ring Circle(double lat, double lon, double r, int n, double wave, bool reversed)
{
    Ring ring;
    for (int i = 0; i < n; ++i)
    {
        const double a = (reversed ? 2 : -2) * M_PI * i / n;
        const double rr = r * (1 + wave * std::sin(a * 37));
        ring.push_back(
            {static_cast<std::int32_t>((lat + rr * std::sin(a)) * 1e7),
             static_cast<std::int32_t>((lon + rr * std::cos(a) / std::cos(lat * M_PI / 180)) * 1e7)});
    }
    return ring;
}

// 18,000 perimeter vertices and 200 ten-vertex holes on a 20 x 10 lattice inside.
std::vector<Ring> HoledPolygon()
{
    std::vector<Ring> rings{Circle(50, 0, 5, 18000, 0.02, false)};
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 10; ++j)
            rings.push_back(Circle(47.2 + j * 0.6, -4.2 + i * 0.45, 0.08, 10, 0, true));
    return rings;
}

vc::CPolygon Load(const std::vector<Ring>& rings)
{
    vc::CPolygon polygon;
    for (const Ring& ring : rings)
    {
        for (const geo::SCylPoint& p : ring)
            polygon.AddPoint(p, 0);
        polygon.FinishRing();
    }
    return polygon;
}

// Two turns of a radius that swings by 30 percent: the second turn crosses the first.
Ring SelfCrossingRing(int n)
{
    Ring ring;
    for (int i = 0; i < n; ++i)
    {
        const double a = -4 * M_PI * i / n;
        const double r = 3 * (1 + 0.3 * std::sin(a * 2.5)) * (1 + 0.001 * std::sin(a * 997));
        ring.push_back({static_cast<std::int32_t>((10 + r * std::sin(a)) * 1e7),
                        static_cast<std::int32_t>(r * std::cos(a) * 1e7)});
    }
    return ring;
}

constexpr int Spacing = 1000000; // 0.1 degree; the cell budget widens it to about 1000 cells

void BM_Split(benchmark::State& state)
{
    const std::vector<Ring> rings = HoledPolygon();
    std::size_t parts = 0;
    for (auto _ : state)
    {
        vc::CPolygon polygon = Load(rings);
        std::vector<vc::CPolygon::SPart> out;
        polygon.Split(out, Spacing, Spacing, nullptr, nullptr);
        parts = out.size();
    }
    state.counters["parts"] = static_cast<double>(parts);
}
BENCHMARK(BM_Split)->Unit(benchmark::kMillisecond);

void BM_SplitAtSelfIntersections(benchmark::State& state)
{
    const Ring ring = SelfCrossingRing(50000);
    std::size_t parts = 0;
    for (auto _ : state)
    {
        vc::CPolygon polygon = Load({ring});
        std::vector<vc::CPolygon::SPart> out;
        polygon.SplitAtSelfIntersections(out, nullptr, nullptr);
        parts = out.size();
    }
    state.counters["parts"] = static_cast<double>(parts);
}
BENCHMARK(BM_SplitAtSelfIntersections)->Unit(benchmark::kMillisecond);

// 38 fuzzed bytes: a self-crossing ring whose grid leaves a cut network of 876 vertices in a triangle of
// crossing edges that no new edge can leave; the bridge search has to show that none of its 1.7 million
// pairs is allowed, and 2,239 connection searches come before it.
void BM_SplitUnbridgeable(benchmark::State& state)
{
    const std::uint8_t bytes[] = {0x02, 0x01, 0x07, 0x80, 0x80, 0x7f, 0x7f, 0xa3, 0x7f, 0x1c,
                                  0x05, 0x05, 0x80, 0x80, 0xe6, 0x04, 0x07, 0x80, 0x80, 0x7f,
                                  0x80, 0x80, 0x7f, 0x7f, 0x80, 0x7f, 0x7f, 0x00, 0x00, 0x3c,
                                  0x7f, 0x3c, 0x64, 0x7f, 0x3c, 0x64, 0x64, 0x00};
    for (auto _ : state)
    {
        vc::testing::SSplitInput input = vc::testing::DecodeSplitInput(bytes, sizeof bytes);
        std::vector<vc::CPolygon::SPart> out;
        input.polygon.Split(out, input.lonSpacing, input.latSpacing, nullptr, nullptr);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_SplitUnbridgeable)->Unit(benchmark::kMillisecond);

// 110 fuzzed bytes: holes lying outside the perimeter's bounds, which the bridge search once could not rule
// out pair by pair (1.5 s).
void BM_SplitHolesOutsideThePerimeter(benchmark::State& state)
{
    const std::uint8_t bytes[] = {
        0x7e, 0xea, 0x29, 0xc8, 0x7a, 0xce, 0x38, 0x9c, 0xaa, 0x32, 0x31, 0xc3, 0x8f, 0xc0, 0x07, 0x25,
        0x6b, 0x6a, 0x1d, 0x62, 0xc0, 0xcc, 0x49, 0xaa, 0xa9, 0x91, 0xa3, 0x74, 0x52, 0x69, 0xf3, 0x43,
        0x23, 0x08, 0x4a, 0x1b, 0xf7, 0xa3, 0xec, 0xf1, 0xe6, 0x10, 0x9e, 0xd8, 0x1b, 0xad, 0xae, 0x99,
        0xdc, 0xfc, 0xe0, 0x40, 0x47, 0x76, 0xbb, 0x3e, 0x79, 0x7c, 0xdd, 0x39, 0xc7, 0x44, 0x51, 0xad,
        0xa1, 0x13, 0x9a, 0xf3, 0xf5, 0xc4, 0xc2, 0x32, 0x02, 0xa9, 0x4d, 0x0d, 0x0b, 0xf4, 0x36, 0xd6,
        0xa8, 0xac, 0x6c, 0x00, 0xc8, 0x91, 0xcd, 0x4c, 0xaf, 0xe3, 0x89, 0xc5, 0xf3, 0x02, 0xe6, 0xee,
        0xe3, 0xfc, 0xb9, 0xb3, 0xcf, 0xc1, 0x16, 0x34, 0xf9, 0x24, 0x56, 0x51, 0x1e, 0x9d};
    for (auto _ : state)
    {
        vc::testing::SSplitInput input = vc::testing::DecodeSplitInput(bytes, sizeof bytes);
        std::vector<vc::CPolygon::SPart> out;
        input.polygon.Split(out, input.lonSpacing, input.latSpacing, nullptr, nullptr);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_SplitHolesOutsideThePerimeter)->Unit(benchmark::kMillisecond);

// From setting the flag (after the split has run for a while) to Split's return.
void BM_SplitCancelLatency(benchmark::State& state)
{
    const std::vector<Ring> rings = HoledPolygon();
    for (auto _ : state)
    {
        vc::CPolygon polygon = Load(rings);
        bool cancel = false;
        std::atomic<bool> done{false};
        std::chrono::steady_clock::time_point returned;
        std::thread worker(
            [&]
            {
                std::vector<vc::CPolygon::SPart> out;
                polygon.Split(out, Spacing, Spacing, nullptr, &cancel);
                returned = std::chrono::steady_clock::now();
                done = true;
            });
        std::this_thread::sleep_for(std::chrono::milliseconds(state.range(0)));
        // The flag is a plain bool as the interface has it; the worker polls it.
        const auto set = std::chrono::steady_clock::now();
        reinterpret_cast<volatile bool&>(cancel) = true;
        worker.join();
        const double seconds =
            done && returned > set ? std::chrono::duration<double>(returned - set).count() : 0;
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_SplitCancelLatency)->Arg(5)->Arg(30)->UseManualTime()->Unit(benchmark::kMillisecond);

#ifdef ZV_HAVE_GEOS
GEOSGeometry* MakeGeosPolygon(GEOSContextHandle_t h, const std::vector<Ring>& rings)
{
    std::vector<GEOSGeometry*> linear;
    for (const Ring& ring : rings)
    {
        GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, static_cast<unsigned>(ring.size() + 1), 2);
        for (std::size_t i = 0; i <= ring.size(); ++i)
        {
            const geo::SCylPoint& p = ring[i % ring.size()];
            GEOSCoordSeq_setXY_r(h, seq, static_cast<unsigned>(i), p.lon, p.lat);
        }
        linear.push_back(GEOSGeom_createLinearRing_r(h, seq));
    }
    return GEOSGeom_createPolygon_r(h, linear[0], linear.size() > 1 ? &linear[1] : nullptr,
                                    static_cast<unsigned>(linear.size() - 1));
}

void BM_GeosClipByGridCells(benchmark::State& state)
{
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSGeometry* polygon = MakeGeosPolygon(h, HoledPolygon());
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    GEOSGeom_getXMin_r(h, polygon, &x0);
    GEOSGeom_getYMin_r(h, polygon, &y0);
    GEOSGeom_getXMax_r(h, polygon, &x1);
    GEOSGeom_getYMax_r(h, polygon, &y1);
    const int cells = 32; // about the 1000 cells of the split's grid
    for (auto _ : state)
        for (int i = 0; i < cells; ++i)
            for (int j = 0; j < cells; ++j)
            {
                GEOSGeometry* piece =
                    GEOSClipByRect_r(h, polygon, x0 + (x1 - x0) * i / cells, y0 + (y1 - y0) * j / cells,
                                     x0 + (x1 - x0) * (i + 1) / cells, y0 + (y1 - y0) * (j + 1) / cells);
                GEOSGeom_destroy_r(h, piece);
            }
    GEOSGeom_destroy_r(h, polygon);
    GEOS_finish_r(h);
}
BENCHMARK(BM_GeosClipByGridCells)->Unit(benchmark::kMillisecond);

void BM_GeosMakeValid(benchmark::State& state)
{
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSGeometry* polygon = MakeGeosPolygon(h, {SelfCrossingRing(50000)});
    for (auto _ : state)
        GEOSGeom_destroy_r(h, GEOSMakeValid_r(h, polygon));
    GEOSGeom_destroy_r(h, polygon);
    GEOS_finish_r(h);
}
BENCHMARK(BM_GeosMakeValid)->Unit(benchmark::kMillisecond);
#endif
} // namespace
