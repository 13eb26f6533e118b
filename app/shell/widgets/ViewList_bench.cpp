// The station list over 5,000 synthetic stations: a rebuild with its sort, a sort by name, and a Find
// that counts its matches over all rows. Target: each under 30 ms.
#include "shell/widgets/ViewList.h"

#include "doc/DocBase.h"
#include "doc/StationSetTesting.h"
#include "shell/widgets/MainFrameBase.h"
#include "testing/ScopedProfile.h"
#include "testing/widgets/WidgetTest.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
constexpr int kStations = 5000;

struct SList
{
    SList()
    {
        std::mt19937 random(7);
        const QStringList words{QStringLiteral("Port"), QStringLiteral("Bay"), QStringLiteral("Harbour"),
                                QStringLiteral("Point"), QStringLiteral("Sound")};
        for (int i = 0; i < kStations; ++i)
            set.Add(1, QStringLiteral("T%1").arg(random() % 100000),
                    QStringLiteral("%1 %2 %3")
                        .arg(words[random() % 5])
                        .arg(random() % 500)
                        .arg(words[random() % 5]));
        view.resize(700, 600);
        view.Initialise(true, nullptr);
    }
    void Rebuild()
    {
        view.DeleteAllItems();
        for (std::size_t i = 0; i < set.Size(); ++i)
            view.InsertItem(-1, hv::CViewList::Item(&set.At(i)));
        view.SortItems();
    }

    // The application comes before the view.
    bool application = (zvtest::EnsureApplication(), true);
    zvtest::CScopedProfile profile;
    zvtest::stations::CStationSet set;
    hv::CViewList view;
};

void BM_ListRebuildWithSort(benchmark::State& state)
{
    SList list;
    for (auto _ : state)
        list.Rebuild();
}
BENCHMARK(BM_ListRebuildWithSort)->Unit(benchmark::kMillisecond);

void BM_ListSortByName(benchmark::State& state)
{
    SList list;
    list.Rebuild();
    // By name, the other way round each time: a full sort every pass.
    for (auto _ : state)
        list.view.OnAscending();
}
BENCHMARK(BM_ListSortByName)->Unit(benchmark::kMillisecond);

void BM_ListFindAllRows(benchmark::State& state)
{
    SList list;
    list.Rebuild();
    tide::CViewUpdateHint_CObject<QString> pattern(QStringLiteral("harbour 42"));
    list.view.OnUpdate(nullptr, tide::kHintSearchText, std::any(static_cast<arch::CObject*>(&pattern)));
    for (auto _ : state)
        list.view.OnFindCommand(tide::ID_FIND);
    state.counters["matches"] = list.view.GetMatchCount();
    CSelection::GetGlobal().DeselectAllExcept(nullptr);
}
BENCHMARK(BM_ListFindAllRows)->Unit(benchmark::kMillisecond);
} // namespace
