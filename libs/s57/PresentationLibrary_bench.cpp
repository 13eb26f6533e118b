// A published library holds about 1,300 look-up entries; an edition 4 library is reordered while it
// loads. Loading the tables must stay well under 50 ms; a look-up with a warm cache word under 20 ns and
// a cold one under 1 µs. Building the program's own library (kind 0) from its built-in text stays under
// 5 ms.
#include "file/FileName.h"
#include "pmx/ProgressMonitor.h"
#include "s57/Catalogue.h"
#include "s57/ListOfAttributes.h"
#include "s57/PresentationLibrary.h"
#include "testing/TemporaryRegistry.h"
#include "testing/preslib/PresLibWriter.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace s57;

// 1,300 entries over 130 classes: per class one entry without conditions and nine with one or two
// CATCOA/COLOUR conditions, most general first, as an edition 4 library lists them.
std::string GeneratedLibrary()
{
    zvtest::CPresLibWriter text;
    text.Identification("04.0");
    int classes = 0;
    for (int code = 1; classes < 130; ++code)
    {
        const QString acronym = GetObjectClassAcronym(code);
        if (acronym.isEmpty())
            continue;
        ++classes;
        const std::string name = acronym.toStdString();
        text.LookUp({name, 'A', 3, 'O', "PLAIN_BOUNDARIES", {}, "AC(DEPVS);LS(SOLD,1,CHGRD)"});
        for (int i = 1; i < 10; ++i)
        {
            std::vector<std::pair<std::string, std::string>> conditions{{"CATCOA", std::to_string(i % 3 + 1)}};
            if (i > 3)
                conditions.emplace_back("COLOUR", std::to_string(i));
            text.LookUp({name, 'A', 3, 'O', "PLAIN_BOUNDARIES", conditions, "AC(NODTA);CS(RESTRN01)"});
        }
    }
    return text.Text();
}

std::unique_ptr<CPresentationLibrary> LoadLibrary(const std::string& text)
{
    auto library = std::make_unique<CPresentationLibrary>(14, nullptr, 0, file::CFileName());
    pmx::CProgressMonitor monitor;
    library->Load(text, monitor, file::CFileName(), false);
    return library;
}

void LoadEdition4Library(benchmark::State& state)
{
    const std::string text = GeneratedLibrary();
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadLibrary(text));
}
BENCHMARK(LoadEdition4Library)->Unit(benchmark::kMillisecond);

void BuildRouteingLibrary(benchmark::State& state)
{
    // The colour conversion reads its primaries from the settings, which stay the benchmark's own.
    const zvtest::TemporaryRegistry registry;
    for (auto _ : state)
        benchmark::DoNotOptimize(std::make_unique<CPresentationLibrary>(0, nullptr, 0, file::CFileName()));
}
BENCHMARK(BuildRouteingLibrary)->Unit(benchmark::kMillisecond);

CListOfAttributes Attributes()
{
    CListOfAttributes attributes;
    attributes.Pack({{15, QStringLiteral("3")}, {75, QStringLiteral("9")}});
    return attributes;
}

void LookUpWarm(benchmark::State& state)
{
    const auto library = LoadLibrary(GeneratedLibrary());
    const CListOfAttributes attributes = Attributes();
    int word = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(library->LookUp(3, 42, attributes, std::atomic_ref<int>(word), true));
}
BENCHMARK(LookUpWarm);

void LookUpCold(benchmark::State& state)
{
    const auto library = LoadLibrary(GeneratedLibrary());
    const CListOfAttributes attributes = Attributes();
    for (auto _ : state)
    {
        int word = 0;
        benchmark::DoNotOptimize(library->LookUp(3, 42, attributes, std::atomic_ref<int>(word), true));
    }
}
BENCHMARK(LookUpCold);
} // namespace
