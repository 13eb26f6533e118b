// The chart asks every port in view for its summary on every repaint: 500 harmonic ports through the
// real prediction server, at one time again (warm) and at a new time each pass (cold).
#include "com/Activation.h"
#include "doc/Feature_Point.h"
#include "doc/Interests.h"
#include "doc/PredictorPort.h"
#include "pvcui/DistanceFormatter.h"
#include "recordwriter/RecordWriter.h"
#include "testing/TemporaryRegistry.h"
#include "testing/TestData.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <memory>
#include <vector>

namespace
{
// Five hundred ports, each with its predictor in use, on a server registered for this run.
// m_registry is declared first, so it exists before the constructor registers the server and is
// destroyed after the ports.
class CPorts
{
public:
    CPorts()
    {
        void* library = dlopen(ZVKESP_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        const auto registerServer = reinterpret_cast<HRESULT (*)()>(library ? dlsym(library, "DllRegisterServer") : nullptr);
        // The tests short-circuit: a missing library, a missing entry point or a failed
        // registration leaves m_ready false.
        m_ready = registerServer && registerServer() == S_OK && SUCCEEDED(com::CoInitialize(nullptr));
        const recordwriter::CRecordWriter boston =
            recordwriter::FromJson(zvtest::ReadSourceFile(QStringLiteral("server/testdata/stations/boston.json")));
        for (std::uint32_t i = 0; i < 500; ++i)
        {
            // Numbers run from B0 to B499 and the Boston record is enciphered anew for each, so
            // every port is a station of its own with equal data.
            const QString number = QStringLiteral("B%1").arg(i);
            // Without a cell a station has area -1 and data version 0.
            auto port = std::make_unique<hv::CFeature_Port_Harmonic>(s57::LongForeignPointer{550, i, 1}, nullptr);
            port->GetAttributes().Pack({{hv::AttributeObjectName, number + QStringLiteral(",BOSTON")},
                                        {hv::AttributeInformation, QStringLiteral("USA")},
                                        {hv::AttributeStationData, boston.Enciphered(0, -1, number)}});
            port->UsePredictor(true);
            m_ports.push_back(std::move(port));
        }
    }
    ~CPorts()
    {
        // The uses are given back here because the members are destroyed only after this body,
        // when COM is already closed.
        for (const auto& port : m_ports)
            port->UsePredictor(false);
        com::CoUninitialize();
    }
    // Only the first port is asked; the others are made from the same record.
    bool IsReady() const { return m_ready && m_ports.front()->GetPredictor(); }
    const std::vector<std::unique_ptr<hv::CFeature_Port_Harmonic>>& Get() const { return m_ports; }

private:
    zvtest::TemporaryRegistry m_registry;
    bool m_ready = false;
    std::vector<std::unique_ptr<hv::CFeature_Port_Harmonic>> m_ports;
};

void Summaries(benchmark::State& state, bool newTimeEachPass)
{
    CPorts ports;
    if (!ports.IsReady())
    {
        state.SkipWithError("no prediction server");
        return;
    }
    const pvcui::CDistanceFmtUnsigned heights(1, 1, pvc::CDistance::Metres, u'.', 0);
    pvc::CDateTime t = pvc::CDateTime::FromOleDate(45914.25, pvc::CTimeZone::GetDefault(), 2);
    int loaded = 0;
    for (auto _ : state)
    {
        // 0.37 days is 8 hours 52.8 minutes, so no pass repeats the time of the one before.
        if (newTimeEachPass)
            t += pvc::CDateTimeSpan::FromDays(0.37);
        for (const auto& port : ports.Get())
        {
            hv::CPredictor* predictor = port->GetPredictor();
            // Starts at 4 so that a call which leaves the code alone is not counted as stated.
            int code = 4;
            QString text;
            predictor->GetSummaryAt(code, text, t, 0, hv::CPredictorTimeZone(predictor, 0), heights, nullptr);
            loaded += code != 4;
            benchmark::DoNotOptimize(text);
        }
    }
    // The average per pass: 500 when every port answers with a state other than 4, less when some
    // do not, in which case the timing covers calls without a summary.
    state.counters["stated"] = loaded / static_cast<double>(state.iterations());
}

void SummaryWarm(benchmark::State& state)
{
    Summaries(state, false);
}
void SummaryCold(benchmark::State& state)
{
    Summaries(state, true);
}
BENCHMARK(SummaryWarm)->Unit(benchmark::kMillisecond);
BENCHMARK(SummaryCold)->Unit(benchmark::kMillisecond);
} // namespace
