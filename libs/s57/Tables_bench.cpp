// The lookups the drawing and the loader make per feature or per cell: they must not allocate.
#include "s57/Agency.h"
#include "s57/Catalogue.h"
#include "s57/ListValue.h"
#include "s57/Prime.h"
#include "s57/ProductUsage.h"

#include <benchmark/benchmark.h>

using namespace Qt::Literals::StringLiterals;

// Times single lookups with Google Benchmark, each function registered just below its body. Inputs
// made before a loop stay out of the timing, while an object built inside it is part of the
// measured cost. DoNotOptimize keeps the compiler from dropping results that nothing reads.
static void ListValueContainsSmall(benchmark::State& state)
{
    const s57::CListValue list(u"1,3,4,11"_s);
    unsigned v = 0;
    // The mask cycles v through 0 to 15, so 4 queries in 16 name a listed value and 12 do not.
    for (auto _ : state)
        benchmark::DoNotOptimize(list.Contains(v++ & 15));
}
BENCHMARK(ListValueContainsSmall);

static void ListValueIntersectsMixed(benchmark::State& state)
{
    const s57::CListValue small(u"1,3,4,11"_s);
    // Shares only 11 with the other list, the last entry in both.
    const s57::CListValue large(u"40,41,42,11"_s);
    for (auto _ : state)
        benchmark::DoNotOptimize(small.Intersects(large));
}
BENCHMARK(ListValueIntersectsMixed);

static void UsageRegistryFlag(benchmark::State& state)
{
    const s57::SUsage usage(5, 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(usage.GetRegistryFlag());
}
BENCHMARK(UsageRegistryFlag);

static void AgencyFromToken(benchmark::State& state)
{
    const QString token = u"GB"_s;
    // The agency is built anew on each pass; only the token string is reused.
    for (auto _ : state)
        benchmark::DoNotOptimize(s57::SAgency(token).code);
}
BENCHMARK(AgencyFromToken);

static void NextPrimeAbove(benchmark::State& state)
{
    unsigned n = 0;
    // Arguments climb from 0 to 199998, then restart: n = 199999 gives 0.
    for (auto _ : state)
        benchmark::DoNotOptimize(s57::NextPrimeAbove(n++ % 199999));
}
BENCHMARK(NextPrimeAbove);

static void AttributeFromAcronym(benchmark::State& state)
{
    const QString acronym = u"OBJNAM"_s;
    for (auto _ : state)
        benchmark::DoNotOptimize(s57::CAttribute(acronym).GetCode());
}
BENCHMARK(AttributeFromAcronym);

static void ObjectClassInProduct(benchmark::State& state)
{
    const s57::CObjectClass depare(42);
    for (auto _ : state)
        benchmark::DoNotOptimize(depare.IsInProduct(1));
}
BENCHMARK(ObjectClassInProduct);

static void AttributeType(benchmark::State& state)
{
    s57::AttributeCode code = 0;
    // Codes stay below 200, so the lookup varies instead of repeating one code.
    for (auto _ : state)
        benchmark::DoNotOptimize(s57::GetAttributeType(code++ % 200));
}
BENCHMARK(AttributeType);
