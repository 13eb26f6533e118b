// The tide height graph through the real prediction server: sampling a screen-wide graph (1920
// columns) and a printed one (6600 device pixels at 600 dpi), and one tick of the readout balloon.
#include "com/Activation.h"
#include "doc/Feature_Point.h"
#include "doc/Interests.h"
#include "doc/PredictorPort.h"
#include "doc/widgets/TideHeightWnd.h"
#include "recordwriter/RecordWriter.h"
#include "testing/TemporaryRegistry.h"
#include "testing/TestData.h"
#include "testing/widgets/WidgetTest.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <memory>

namespace
{
// One harmonic port on the server, in use while this lives.
class CPort
{
public:
    CPort()
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        zvtest::EnsureApplication();
        void* library = dlopen(ZVKESP_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        const auto registerServer =
            reinterpret_cast<HRESULT (*)()>(library ? dlsym(library, "DllRegisterServer") : nullptr);
        m_ready = registerServer && registerServer() == S_OK && SUCCEEDED(com::CoInitialize(nullptr));
        const recordwriter::CRecordWriter boston = recordwriter::FromJson(
            zvtest::ReadSourceFile(QStringLiteral("server/testdata/stations/boston.json")));
        m_station = std::make_unique<hv::CFeature_Port_Harmonic>(s57::LongForeignPointer{550, 1, 1}, nullptr);
        m_station->GetAttributes().Pack(
            {{hv::AttributeObjectName, QStringLiteral("B1,BOSTON")},
             {hv::AttributeInformation, QStringLiteral("USA")},
             {hv::AttributeStationData, boston.Enciphered(0, -1, QStringLiteral("B1"))}});
        m_station->UsePredictor(true);
    }
    ~CPort()
    {
        m_station->UsePredictor(false);
        com::CoUninitialize();
    }
    hv::CPredictorPort* Get() const
    {
        return m_ready ? dynamic_cast<hv::CPredictorPort*>(m_station->GetPredictor()) : nullptr;
    }

private:
    zvtest::TemporaryRegistry m_registry;
    bool m_ready = false;
    std::unique_ptr<hv::CFeature_Port_Harmonic> m_station;
};

const pvc::CDateTime kTime = pvc::CDateTime::FromOleDate(45914.25, pvc::CTimeZone::GetDefault(), 2);

void Resample(benchmark::State& state)
{
    CPort port;
    if (!port.Get())
    {
        state.SkipWithError("no prediction server");
        return;
    }
    hv::CTideHeightWnd graph(port.Get());
    graph.resize(800, 300);
    graph.SetPeriod(kTime, 168, false, 0, 0);
    const int n = int(state.range(0));
    for (auto _ : state)
    {
        graph.Resample(n);
        benchmark::DoNotOptimize(graph.GetSamples().data());
    }
    state.counters["columns"] = double(graph.GetSamples().size());
}
BENCHMARK(Resample)->Arg(1920)->Arg(6600)->Unit(benchmark::kMillisecond);

// What a tick does with the cursor over the plot: the time and height under it into the balloon. (The
// offscreen platform finds no window under the cursor, so the tick's own test of that is left out.)
void ReadoutTick(benchmark::State& state)
{
    CPort port;
    if (!port.Get())
    {
        state.SkipWithError("no prediction server");
        return;
    }
    hv::CTideHeightWnd graph(port.Get());
    graph.StartReadout();
    graph.resize(1920, 400);
    graph.SetPeriod(kTime, 168, false, 0, 0);
    double hours = 0;
    for (auto _ : state)
    {
        // A new column each tick, so the balloon's text changes.
        hours = hours < 160 ? hours + 0.0875 : 0;
        graph.GetBalloon().SetText(graph.ReadoutAt(hours));
    }
    state.counters["read"] = !graph.GetBalloon().GetText().contains(QStringLiteral("not available"));
}
BENCHMARK(ReadoutTick)->Unit(benchmark::kMicrosecond);
} // namespace
