// The export's two costs that users wait on: writing a week of one-minute heights for twenty bundled
// ports through the real prediction server, and the selection's support pass that enables "Export..."
// and "&Copy" with a thousand stations selected.
#include "com/Activation.h"
#include "doc/BundledAreasTesting.h"
#include "doc/Cell_AreaData.h"
#include "doc/Doc.h"
#include "doc/Feature_Point.h"
#include "doc/Selection.h"
#include "file/FolderName.h"
#include "pmx/ProgressMonitor.h"
#include "s57/LoadCell.h"
#include "shell/ExportWriter.h"
#include "testing/TemporaryRegistry.h"
#include "testing/TestData.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <memory>
#include <vector>

namespace
{
// Holds what the export benchmark needs for the whole run: a temporary registry, the prediction
// server registered through its own entry point, COM, the loaded cells and pointers to the ports
// picked from them. The ports are borrowed from the cells, so m_cells must outlive m_ports. The
// support benchmark uses none of this and works on the global selection instead. Both do their
// setup ahead of the state loop, so loading and selecting stay out of the measured time.
class CBundledPorts
{
public:
    explicit CBundledPorts(std::size_t count)
    {
        // A library that does not load gives a null handle, which skips dlsym and leaves
        // registerServer null; m_ready then ends up false instead of a call going through a null
        // pointer.
        void* library = dlopen(ZVKESP_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        const auto registerServer =
            reinterpret_cast<HRESULT (*)()>(library ? dlsym(library, "DllRegisterServer") : nullptr);
        m_ready = registerServer && registerServer() == S_OK && SUCCEEDED(com::CoInitialize(nullptr));
        m_cells = zvtest::LoadBundledAreaCells();
        // Harmonic ports only: a secondary port's use holds its reference's.
        for (const auto& cell : m_cells)
            for (s57::CFeature* feature : cell->GetDiscreteFeatures())
                if (auto* port = dynamic_cast<hv::CFeature_Port_Harmonic*>(feature);
                    port && m_ports.size() < count)
                {
                    port->UsePredictor(true);
                    m_ports.push_back(port);
                }
    }
    ~CBundledPorts()
    {
        // Each use taken in the constructor is given back while the features still exist. The
        // cells are then cleared by hand, because member destruction would come only after
        // CoUninitialize.
        for (hv::CFeature_Point* port : m_ports)
            port->UsePredictor(false);
        m_cells.clear();
        com::CoUninitialize();
    }
    // Finding fewer ports than asked for also counts as not ready, since the item count of the
    // benchmark assumes the full number.
    bool IsReady(std::size_t count) const { return m_ready && m_ports.size() == count; }
    const std::vector<hv::CFeature_Point*>& Get() const { return m_ports; }

private:
    zvtest::TemporaryRegistry m_registry;
    bool m_ready = false;
    std::vector<std::unique_ptr<hv::CCell_AreaData>> m_cells;
    std::vector<hv::CFeature_Point*> m_ports;
};

void ExportTwentyPortsForAWeekAtOneMinute(benchmark::State& state)
{
    constexpr std::size_t kPorts = 20;
    CBundledPorts ports(kPorts);
    if (!ports.IsReady(kPorts))
    {
        state.SkipWithError("the server or the bundled ports are missing");
        return;
    }
    QTemporaryDir dir;
    const file::CFolderName folder(dir.path() + QLatin1Char('/'));
    const pvc::CDateTime start = pvc::CDateTime::FromLocalDateTime(
        2025, 9, 1, 0, 0, 0, 0, pvc::CTimeZone::GetDefault(), pvc::CDateTime::AutomaticDst);
    const CExportSettings settings(start, 7, pvc::CTimeZone::GetDefault(), QStringLiteral("UTC"));
    pmx::CProgressMonitor monitor;
    for (auto _ : state)
        for (hv::CFeature_Point* port : ports.Get())
            settings.ExportPort(*port, folder, monitor, 1);
    // One height a minute makes 7 * 1440 = 10080 a port, so 201600 heights for each pass over the
    // twenty ports.
    state.SetItemsProcessed(state.iterations() * kPorts * 7 * 1440);
}
BENCHMARK(ExportTwentyPortsForAWeekAtOneMinute)->Unit(benchmark::kMillisecond);

// Each station is asked with the 999 others beside it, for each command id the menus update.
void SupportPassWithAThousandStations(benchmark::State& state)
{
    std::vector<std::unique_ptr<hv::CFeature_Point>> stations;
    for (int i = 0; i < 1000; ++i)
    {
        stations.push_back(std::make_unique<hv::CFeature_Point>());
        CSelection::GetGlobal().SelectObject(stations.back().get(), true);
    }
    const int id = int(state.range(0));
    // DoNotOptimize keeps the otherwise unused answer alive, so the compiler cannot drop the call
    // being timed.
    for (auto _ : state)
        benchmark::DoNotOptimize(CSelection::GetGlobal().IsCommandSupported(id));
    stations.clear();
}
BENCHMARK(SupportPassWithAThousandStations)
    ->Arg(32983)
    ->Arg(57634)
    ->Arg(32772)
    ->Unit(benchmark::kMicrosecond);
} // namespace
