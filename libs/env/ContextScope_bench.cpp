/*
 * Measures one construction and destruction of a context scope per iteration, with literal texts
 * and with a QString.
 */
#include "env/ContextScope.h"

#include <benchmark/benchmark.h>

namespace
{
// The price of marking what the code does while nothing fails.
void EnterAndLeaveLiteralScope(benchmark::State& state)
{
    for (auto _ : state)
    {
        env::CContextScope scope(u"Reading the station list", u"(area 3)", __FILE__, __LINE__);
        // Passing the address keeps the compiler from removing the unused scope.
        benchmark::DoNotOptimize(&scope);
    }
}
BENCHMARK(EnterAndLeaveLiteralScope);

void EnterAndLeaveSharedTextScope(benchmark::State& state)
{
    // Built outside the loop so its creation is not timed.
    const QString what = QStringLiteral("Creating file mapping /data/cells/a.000");
    for (auto _ : state)
    {
        env::CContextScope scope(what, u"", __FILE__, __LINE__);
        benchmark::DoNotOptimize(&scope);
    }
}
BENCHMARK(EnterAndLeaveSharedTextScope);
} // namespace
