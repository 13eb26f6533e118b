// The station list over 5,000 synthetic stations: a rebuild with its sort, a sort by name, and a Find
// that counts its matches over all rows (target: each under 30 ms); and its value tick over the bundled
// stations.
#include "shell/widgets/ViewList.h"

#include "api/ZvkespLib.h"
#include "com/Activation.h"
#include "core/ApplicationValueFormats.h"
#include "core/FormatterDBs.h"
#include "doc/Doc.h"
#include "doc/DocBase.h"
#include "doc/StationSetTesting.h"
#include "shell/widgets/MainFrameBase.h"
#include "pmx/ProfileRegistryKey.h"
#include "testing/ScopedProfile.h"
#include "testing/TestData.h"
#include "testing/widgets/WidgetTest.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QHeaderView>
#include <QScrollBar>

#include <dlfcn.h>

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

// The value tick at its dearest: 60 rows come into view, each takes a predictor use through the real
// server, and their cells are drawn. Target: under 5 ms.
namespace
{
void BM_ListValueTick60Rows(benchmark::State& state)
{
    zvtest::EnsureApplication();
    zvtest::CScopedProfile profile;
    static void* const library = dlopen(ZVKESP_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    using PfnRegister = HRESULT (*)();
    const auto registerServer =
        library ? reinterpret_cast<PfnRegister>(dlsym(library, "DllRegisterServer")) : nullptr;
    if (!registerServer || registerServer() != S_OK || !SUCCEEDED(com::CoInitialize(nullptr)))
    {
        state.SkipWithError("the prediction server did not load");
        return;
    }
    {
        pmx::CProfileLocalMachine directories(QStringLiteral("Directories"));
        directories.SetEntry(QStringLiteral("Areas Root"));
        directories << zvtest::SourceFile(QStringLiteral("data/areas"));
    }
    hv::SValueFormats formats;
    formats.registries = hv::CreateFormatterDBs();
    hv::SetApplicationValueFormats(&formats);
    {
        hv::CDoc doc;
        doc.LoadAreaData(hv::CDoc::kModeArchive, {}, true);
        hv::CViewList view;
        doc.AddView(&view);
        view.OnInitialUpdate();
        view.resize(700, 100);
        view.show();
        QCoreApplication::processEvents();
        // 60 rows on view, counting the one above the top.
        const int rowHeight = std::max(1, view.sizeHintForRow(0));
        view.resize(700, view.height() - view.viewport()->height() + 59 * rowHeight);
        QCoreApplication::processEvents();
        view.verticalScrollBar()->setValue(100);
        for (auto _ : state)
        {
            state.PauseTiming();
            view.ReleaseAllUses();
            state.ResumeTiming();
            view.RefreshValues();
            view.viewport()->repaint();
        }
        state.counters["rows"] = view.GetUseCount();
        doc.RemoveView(&view);
    }
    hv::SetApplicationValueFormats(nullptr);
    com::CoFreeUnusedLibraries();
    com::CoUninitialize();
}
BENCHMARK(BM_ListValueTick60Rows)->Unit(benchmark::kMillisecond);
} // namespace
