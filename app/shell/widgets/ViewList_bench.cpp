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
#include "doc/Interests.h"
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

#include <memory>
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

// The value tick through the real server, 61 rows on view (60 plus the one above the top). Target: under
// 5 ms.
namespace
{
// The bundled archive in a document with a list of 61 rows on view, over the real server.
class CTickFixture
{
public:
    explicit CTickFixture(benchmark::State& state)
    {
        zvtest::EnsureApplication();
        static void* const library = dlopen(ZVKESP_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        using PfnRegister = HRESULT (*)();
        const auto registerServer =
            library ? reinterpret_cast<PfnRegister>(dlsym(library, "DllRegisterServer")) : nullptr;
        if (!registerServer || registerServer() != S_OK || !SUCCEEDED(com::CoInitialize(nullptr)))
        {
            state.SkipWithError("the prediction server did not load");
            return;
        }
        m_com = true;
        {
            pmx::CProfileLocalMachine directories(QStringLiteral("Directories"));
            directories.SetEntry(QStringLiteral("Areas Root"));
            directories << zvtest::SourceFile(QStringLiteral("data/areas"));
        }
        m_formats.registries = hv::CreateFormatterDBs();
        hv::SetApplicationValueFormats(&m_formats);
        m_doc = std::make_unique<hv::CDoc>();
        m_doc->LoadAreaData(hv::CDoc::kModeArchive, {}, true);
        m_view = std::make_unique<hv::CViewList>();
        m_doc->AddView(m_view.get());
        m_view->OnInitialUpdate();
        m_view->resize(700, 100);
        m_view->show();
        QCoreApplication::processEvents();
        const int rowHeight = std::max(1, m_view->sizeHintForRow(0));
        m_view->resize(700, m_view->height() - m_view->viewport()->height() + 59 * rowHeight);
        QCoreApplication::processEvents();
        m_view->verticalScrollBar()->setValue(100);
        QCoreApplication::processEvents();
    }
    ~CTickFixture()
    {
        if (m_view)
            m_doc->RemoveView(m_view.get());
        m_view.reset();
        m_doc.reset();
        hv::SetApplicationValueFormats(nullptr);
        if (m_com)
        {
            com::CoFreeUnusedLibraries();
            com::CoUninitialize();
        }
    }
    bool Ready() const { return m_com; }
    hv::CViewList& View() { return *m_view; }

private:
    zvtest::CScopedProfile m_profile;
    hv::SValueFormats m_formats;
    std::unique_ptr<hv::CDoc> m_doc;
    std::unique_ptr<hv::CViewList> m_view;
    bool m_com = false;
};

// The first tick: every use taken fresh and the paint it asks for (the Value column).
void BM_ListValueTick60Rows(benchmark::State& state)
{
    CTickFixture fixture(state);
    if (!fixture.Ready())
        return;
    hv::CViewList& view = fixture.View();
    for (auto _ : state)
    {
        state.PauseTiming();
        view.ReleaseAllUses();
        state.ResumeTiming();
        view.RefreshValues();
        QCoreApplication::processEvents();
    }
    state.counters["rows"] = view.GetUseCount();
}
BENCHMARK(BM_ListValueTick60Rows)->Unit(benchmark::kMillisecond);

// The first tick followed by a repaint of the whole view (as when the list is also uncovered).
void BM_ListValueTick60RowsWholeView(benchmark::State& state)
{
    CTickFixture fixture(state);
    if (!fixture.Ready())
        return;
    hv::CViewList& view = fixture.View();
    for (auto _ : state)
    {
        state.PauseTiming();
        view.ReleaseAllUses();
        state.ResumeTiming();
        view.RefreshValues();
        view.viewport()->repaint();
    }
    state.counters["rows"] = view.GetUseCount();
}
BENCHMARK(BM_ListValueTick60RowsWholeView)->Unit(benchmark::kMillisecond);

// The steady tick: the uses are held and the prediction time moves on a minute, so every value on view is
// worked out and drawn again.
void BM_ListValueSteadyTick60Rows(benchmark::State& state)
{
    CTickFixture fixture(state);
    if (!fixture.Ready())
        return;
    hv::CViewList& view = fixture.View();
    view.RefreshValues();
    QCoreApplication::processEvents();
    pvc::CDateTime time = pvc::CDateTime::Now();
    for (auto _ : state)
    {
        time += pvc::CDateTimeSpan(0, 0, 1);
        hv::SetPredictionTime(time, nullptr);
        QCoreApplication::processEvents();
    }
    state.counters["rows"] = view.GetUseCount();
    state.counters["summaries"] =
        benchmark::Counter(view.GetSummaryCount(), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ListValueSteadyTick60Rows)->Unit(benchmark::kMillisecond);
} // namespace
