#include "astro/AstroEvent.h"
#include "astro/MoonPhase.h"

#include <benchmark/benchmark.h>

namespace
{

pvc::CDateTime Start()
{
    return pvc::CDateTime::FromLocalDate(2025, 5, 5, 10.0 / 24.0, pvc::CTimeZone::GetDefault(), 1);
}

pvc::CGeoPoint Place()
{
    pvc::CGeoPoint p;
    p.SetLatLon(52.0, 4.3, 0, 0, false);
    return p;
}

// The tide graph's day and night shading: a week of sun events (rise, transit, set, both twilights).
void BM_SunEventsOfAWeek(benchmark::State& state)
{
    const pvc::CDateTime start = Start();
    const pvc::CGeoPoint place = Place();
    for (auto _ : state)
        benchmark::DoNotOptimize(astro::GetSunEvents(start, place, pvc::CDateTimeSpan(7)));
}
BENCHMARK(BM_SunEventsOfAWeek)->Unit(benchmark::kMicrosecond);

// The sun-and-moon page: a week of all four kinds.
void BM_SunAndMoonEventsOfAWeek(benchmark::State& state)
{
    const pvc::CDateTime start = Start();
    const pvc::CGeoPoint place = Place();
    for (auto _ : state)
    {
        astro::CEventCalculator calculator(start, place, pvc::CDateTimeSpan(7));
        for (int kind : {0, 1, 2, 3})
            calculator.Calculate(kind);
        benchmark::DoNotOptimize(calculator.GetEvents().size());
    }
}
BENCHMARK(BM_SunAndMoonEventsOfAWeek)->Unit(benchmark::kMicrosecond);

// A predictor's window of phases: 60 days around the prediction time.
void BM_MoonPhaseWindow(benchmark::State& state)
{
    const pvc::CDateTime start = Start();
    for (auto _ : state)
        benchmark::DoNotOptimize(astro::CEventWindow(start).GetNextEvent(astro::CMoonPhase::FullMoon));
}
BENCHMARK(BM_MoonPhaseWindow)->Unit(benchmark::kMicrosecond);

} // namespace
