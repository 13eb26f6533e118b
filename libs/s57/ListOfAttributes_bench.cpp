// Lookups in the attribute block of a feature, as the drawing makes them many times a feature: a scan
// of the table without copying texts or allocating. Reports allocations per lookup.
#include "s57/ListOfAttributes.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>

namespace
{
// Counted per thread without a locked add: this operator new serves every benchmark of the binary, the
// cell loads among them, and a lock on each allocation would tax their figures.
thread_local std::size_t g_allocations = 0;
} // namespace

void* operator new(std::size_t size)
{
    ++g_allocations;
    if (void* p = std::malloc(size != 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace
{
// Thirty attributes with codes 100 to 129 and short numeric values, as a busy feature carries.
s57::CListOfAttributes ThirtyAttributes()
{
    std::vector<s57::CListOfAttributes::SPair> pairs;
    for (std::uint16_t code = 100; code < 130; ++code)
        pairs.emplace_back(code, QString::number(code * 7));
    s57::CListOfAttributes list;
    list.Pack(pairs);
    return list;
}

template <class Lookup>
void RunCountingAllocations(benchmark::State& state, Lookup lookup)
{
    const std::size_t before = g_allocations;
    std::uint32_t code = 100;
    for (auto _ : state)
    {
        lookup(code);
        code = code == 131 ? 100 : code + 1; // the last two codes are absent
    }
    state.counters["allocations_per_lookup"] =
        benchmark::Counter(double(g_allocations - before) / double(state.iterations()));
}

void BM_ListOfAttributesFindValue(benchmark::State& state)
{
    const s57::CListOfAttributes list = ThirtyAttributes();
    RunCountingAllocations(state,
                           [&list](std::uint32_t code)
                           {
                               const char16_t* value = nullptr;
                               benchmark::DoNotOptimize(list.FindValue(code, value));
                               benchmark::DoNotOptimize(value);
                           });
}
BENCHMARK(BM_ListOfAttributesFindValue);

void BM_ListOfAttributesGetInt(benchmark::State& state)
{
    const s57::CListOfAttributes list = ThirtyAttributes();
    RunCountingAllocations(state,
                           [&list](std::uint32_t code)
                           {
                               int value = 0;
                               benchmark::DoNotOptimize(list.GetInt(value, code));
                               benchmark::DoNotOptimize(value);
                           });
}
BENCHMARK(BM_ListOfAttributesGetInt);
} // namespace
