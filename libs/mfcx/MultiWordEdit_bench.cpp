// Typing and pasting into a latitude token set over the fake surface. Target: under 1 ms a keystroke
// (200 typed characters), and a 60-character paste well inside that.
#include "mfcx/MultiWordEditTesting.h"
#include "pmx/LocaleProvider.h"

#include <benchmark/benchmark.h>

namespace
{
void BM_Type200(benchmark::State& state)
{
    pmx::CScopedLocaleProvider locale(pmx::CFixedLocaleProvider::EnglishUS());
    const QString keys = QStringLiteral("45\u00B030N 12 34 S\b\b\b").repeated(12).left(200);
    for (auto _ : state)
    {
        mfcx::testing::CFakeSurface surface;
        mfcx::testing::CLatitudeEdit edit(surface);
        edit.RebuildTokens();
        edit.OnFocusIn(false);
        for (const QChar c : keys)
            edit.OnChar(c.unicode());
        benchmark::DoNotOptimize(surface.text);
    }
    state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_Type200);

void BM_Paste60(benchmark::State& state)
{
    pmx::CScopedLocaleProvider locale(pmx::CFixedLocaleProvider::EnglishUS());
    const QString text = QStringLiteral("12\u00B0 34' S ").repeated(6).left(60);
    mfcx::testing::CFakeSurface surface;
    mfcx::testing::CLatitudeEdit edit(surface);
    edit.RebuildTokens();
    for (auto _ : state)
    {
        surface.SetSel(0, int(surface.text.size()));
        edit.OnPaste(text);
        benchmark::DoNotOptimize(surface.text);
    }
}
BENCHMARK(BM_Paste60);
} // namespace
