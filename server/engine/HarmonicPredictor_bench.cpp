// Heights and high and low waters of a 37-constituent station over a year, asked for in one call and day
// by day.

#include "engine/HarmonicSum.h"
#include "engine/Harmonics.h"
#include "engine/PortHarmonicPredictor.h"
#include "recordwriter/RecordWriter.h"

#include "testing/TemporaryRegistry.h"
#include "testing/TestData.h"

#include <QFile>

#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace tide;

namespace
{
QByteArray ReadStation(const char* name)
{
    QFile file(zvtest::SourceFile(QStringLiteral("server/testdata/stations/") + QString::fromLatin1(name)));
    if (!file.open(QIODevice::ReadOnly))
        std::abort();
    return file.readAll();
}

// Boston with all of its 37 published constituents: those it gives as zero (MM, MSF, MF) and the one our
// table holds under another definition (M1) get small amplitudes, so that every term costs.
const CPortHarmonicPredictor& Station()
{
    // The predictor reads the program's debug switch: not from this user's settings.
    static const zvtest::TemporaryRegistry registry;
    static const CPortHarmonicPredictor station = []
    {
        recordwriter::CRecordWriter w = recordwriter::FromJson(ReadStation("boston.json"));
        std::vector<SConstituentTerm> terms;
        const CPortHarmonicPredictor plain(w.PlainText().c_str(), std::make_shared<const CHarmonics>());
        terms = plain.GetMainList();
        for (const std::int32_t row : {3, 4, 5, 14})
            terms.push_back({row, 0.005, 100.0});
        w.Constituents(52, terms).Curve({1, 8});
        return CPortHarmonicPredictor(w.PlainText().c_str(), std::make_shared<const CHarmonics>());
    }();
    return station;
}

pvc::CDateTime YearStart(int year)
{
    return pvc::CDateTime::FromLocalDateTime(year, 1, 1, 0, 0, 0, 0, pvc::CTimeZone::GetDefault(),
                                             pvc::CDateTime::AutomaticDst);
}

constexpr std::size_t kMinutesPerYear = 365 * 1440;
const pvc::CDateTimeSpan kMinuteStep(0, 0, 1, 0, 0);

void BM_HeightsYearOneCall(benchmark::State& state)
{
    const CPortHarmonicPredictor& p = Station();
    if (p.GetMainList().size() != 37)
        state.SkipWithError("not 37 constituents");
    std::vector<double> heights(kMinutesPerYear);
    for (auto _ : state)
    {
        p.GetHeights(YearStart(2025), kMinuteStep, heights);
        benchmark::DoNotOptimize(heights.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kMinutesPerYear));
}
BENCHMARK(BM_HeightsYearOneCall)->Unit(benchmark::kMillisecond);

// The same with each kind of machine's kernels on this one (0 plain, 1 256-bit with fused multiply-add, 2
// 512-bit): what a machine without the widest vectors gets.
void BM_HeightsYearOneCallKernels(benchmark::State& state)
{
    if (!SelectHarmonicKernels(static_cast<int>(state.range(0))))
    {
        state.SkipWithError("this machine lacks these kernels");
        return;
    }
    BM_HeightsYearOneCall(state);
    for (int variant = 2; variant >= 0 && !SelectHarmonicKernels(variant); --variant)
    {
    }
}
BENCHMARK(BM_HeightsYearOneCallKernels)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_HeightsYearDayByDay(benchmark::State& state)
{
    const CPortHarmonicPredictor& p = Station();
    std::vector<double> heights(1440);
    for (auto _ : state)
    {
        for (int day = 0; day < 365; ++day)
        {
            p.GetHeights(YearStart(2025).AddSpan(pvc::CDateTimeSpan(day)), kMinuteStep, heights);
            benchmark::DoNotOptimize(heights.data());
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kMinutesPerYear));
}
BENCHMARK(BM_HeightsYearDayByDay)->Unit(benchmark::kMillisecond);

// One GetHeight call per minute, as a port object answers single requests.
void BM_HeightsYearSingleCalls(benchmark::State& state)
{
    const CPortHarmonicPredictor& p = Station();
    const double start = YearStart(2025).GetValue();
    for (auto _ : state)
    {
        pvc::CDistance h;
        for (std::size_t j = 0; j < kMinutesPerYear; ++j)
        {
            p.GetHeight(pvc::CDateTime(start + static_cast<double>(j) * kMinuteStep.GetValue()), h);
            benchmark::DoNotOptimize(h);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kMinutesPerYear));
}
BENCHMARK(BM_HeightsYearSingleCalls)->Unit(benchmark::kMillisecond);

// Single GetHeight calls that go round three days in turn, as a secondary port or diamond asks its
// reference for the times around its own: compare with the single calls on consecutive minutes.
void BM_HeightsSingleCallsThreeDays(benchmark::State& state)
{
    const CPortHarmonicPredictor& p = Station();
    const double start = YearStart(2025).AddSpan(pvc::CDateTimeSpan(100)).GetValue();
    constexpr std::size_t kCalls = 3 * 1440;
    for (auto _ : state)
    {
        pvc::CDistance h;
        for (std::size_t j = 0; j < kCalls; ++j)
        {
            const double day = static_cast<double>(j % 3);
            const double minute = static_cast<double>(j / 3) * kMinuteStep.GetValue();
            p.GetHeight(pvc::CDateTime(start + day + minute), h);
            benchmark::DoNotOptimize(h);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kCalls));
}
BENCHMARK(BM_HeightsSingleCallsThreeDays)->Unit(benchmark::kMicrosecond);

// Each iteration asks for another year, so that the cache holds nothing of it.
void BM_EventsYearOneCall(benchmark::State& state)
{
    const CPortHarmonicPredictor& p = Station();
    std::vector<SEvent> events;
    int year = 2000;
    for (auto _ : state)
    {
        p.GetEvents(events, YearStart(year), pvc::CDateTimeSpan(365));
        benchmark::DoNotOptimize(events.data());
        year = year == 2040 ? 2000 : year + 1;
    }
    state.counters["events"] = static_cast<double>(events.size());
}
BENCHMARK(BM_EventsYearOneCall)->Unit(benchmark::kMillisecond);

void BM_EventsYearDayByDay(benchmark::State& state)
{
    const CPortHarmonicPredictor& p = Station();
    std::vector<SEvent> events;
    int year = 2000;
    for (auto _ : state)
    {
        for (int day = 0; day < 365; ++day)
        {
            p.GetEvents(events, YearStart(year).AddSpan(pvc::CDateTimeSpan(day)), pvc::CDateTimeSpan(1));
            benchmark::DoNotOptimize(events.data());
        }
        year = year == 2040 ? 2000 : year + 1;
    }
}
BENCHMARK(BM_EventsYearDayByDay)->Unit(benchmark::kMillisecond);

// The search itself without the filter's margins: a year of turning points, unfiltered.
void BM_TurningPointsYearNoFilter(benchmark::State& state)
{
    static const CPortHarmonicPredictor p = []
    {
        Station();
        recordwriter::CRecordWriter w = recordwriter::FromJson(ReadStation("boston.json"));
        w.Curve({8});
        return CPortHarmonicPredictor(w.PlainText().c_str(), std::make_shared<const CHarmonics>());
    }();
    std::vector<SEvent> events;
    for (auto _ : state)
    {
        p.FindTurningPoints(events, YearStart(2025), pvc::CDateTimeSpan(365));
        benchmark::DoNotOptimize(events.data());
    }
}
BENCHMARK(BM_TurningPointsYearNoFilter)->Unit(benchmark::kMillisecond);
} // namespace
