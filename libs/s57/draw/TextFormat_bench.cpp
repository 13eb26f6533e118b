// Every sounding, light and contour label of a pass goes through the TE formatter. Target: 10k calls
// under 2 ms, over a mix of depths in feet, bearings, ranges and names.
#include "pvc/Distance.h"
#include "s57/ListOfAttributes.h"
#include "s57/draw/TextFormat.h"

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

namespace
{
struct SText
{
    QString format;
    std::vector<int> codes;
    s57::CListOfAttributes attributes;
};

s57::CListOfAttributes Attributes(std::uint16_t code, const QString& value)
{
    s57::CListOfAttributes list;
    list.Pack({{code, value}});
    return list;
}

void FormatTextTE10k(benchmark::State& state)
{
    const std::array<SText, 4> texts{{
        {QStringLiteral("%4.1lf m"), {179}, Attributes(179, QStringLiteral("12.34"))},
        {QStringLiteral("%03.0lf deg"), {117}, Attributes(117, QStringLiteral("45"))},
        {QStringLiteral("Rge %5.1F"), {178}, Attributes(178, QStringLiteral("10"))},
        {QStringLiteral("by %s"), {116}, Attributes(116, QStringLiteral("Alpha"))},
    }};
    const s57::STextUnits units{pvc::CDistance::Feet, pvc::CDistance::Kilometres, true, true};
    QString out;
    for (auto _ : state)
    {
        for (int i = 0; i < 10000; ++i)
        {
            const SText& t = texts[static_cast<std::size_t>(i) % texts.size()];
            out.clear();
            benchmark::DoNotOptimize(s57::FormatTextTE(out, t.format, t.codes, t.attributes, units));
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(FormatTextTE10k)->Unit(benchmark::kMillisecond);
} // namespace
