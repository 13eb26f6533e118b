// Natural sort and the word search over a station list of 10,000 names. A search runs on every
// keystroke of the list's search box, so one pass over the list must stay well under 10 ms.

#include "pmx/NaturalSort.h"
#include "pmx/SearchWords.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
// Names shaped like station names: a prefix, one or two made-up words, sometimes a number or a
// qualifier in parentheses.
QStringList MakeStationNames(int count)
{
    static const char* const prefixes[] = {"",       "",      "Port ", "St. ",  "Cape ",
                                           "Point ", "Fort ", "Isla ", "Mount "};
    static const char* const syllables[] = {
        "ab",  "an",  "ber", "bo",  "ca", "del", "do", "en", "far", "gal",  "har", "is",  "jo",  "kal", "la",
        "mar", "nor", "os",  "pen", "ri", "san", "ta", "ul", "ven", "wick", "yar", "zen", "hns", "ton"};
    static const char* const qualifiers[] = {" Harbour", " Bay", " Pier", " Light", " (Outer)", " Entrance"};
    std::mt19937 random(42);
    const auto pick = [&](int n) { return int(random() % unsigned(n)); };
    const auto word = [&]
    {
        QString w;
        const int parts = 2 + pick(2);
        for (int i = 0; i < parts; ++i)
            w += QString::fromLatin1(syllables[pick(int(std::size(syllables)))]);
        w[0] = w[0].toUpper();
        return w;
    };
    QStringList names;
    names.reserve(count);
    for (int i = 0; i < count; ++i)
    {
        QString name = QString::fromLatin1(prefixes[pick(int(std::size(prefixes)))]) + word();
        if (pick(3) == 0)
            name += u' ' + word();
        if (pick(4) == 0)
            name += QString::fromLatin1(qualifiers[pick(int(std::size(qualifiers)))]);
        if (pick(3) == 0)
            name += QStringLiteral(" No. %1").arg(pick(120));
        names << name;
    }
    return names;
}

const QStringList& Names()
{
    static const QStringList names = MakeStationNames(10000);
    return names;
}

void BM_SortNatural(benchmark::State& state)
{
    const QStringList& names = Names();
    for (auto _ : state)
    {
        QStringList sorted;
        pmx::SortNatural(sorted, names);
        benchmark::DoNotOptimize(sorted.data());
    }
    state.SetItemsProcessed(state.iterations() * names.size());
}
BENCHMARK(BM_SortNatural)->Unit(benchmark::kMillisecond);

// One keystroke: the search box's text so far, split into words and matched against every name.
void BM_SearchKeystroke(benchmark::State& state)
{
    const QStringList& names = Names();
    const QString typed = QStringLiteral("st. jo hns 5");
    const QString text = typed.left(state.range(0));
    int found = 0;
    for (auto _ : state)
    {
        const pmx::CSearchWords words(text);
        found = 0;
        for (const QString& name : names)
            found += words.MatchesAll(name) ? 1 : 0;
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = found;
    state.SetItemsProcessed(state.iterations() * names.size());
}
BENCHMARK(BM_SearchKeystroke)->DenseRange(1, 12, 1)->Unit(benchmark::kMicrosecond);
} // namespace
