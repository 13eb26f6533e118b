// Through the real prediction server: the safe periods page's 30-day scan (43,200 heights, one a minute)
// and a year of the extreme statistics page (31 days and 12 months of high and low waters).
#include "com/Activation.h"
#include "doc/Feature_Point.h"
#include "doc/PeriodScan.h"
#include "doc/PredictorPort.h"
#include "doc/widgets/PortPageExtremeStats.h"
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

const pvc::CDateTime kStart = pvc::CDateTime::FromOleDate(45901.0, pvc::CTimeZone::GetDefault(), 2);

void ScanThirtyDays(benchmark::State& state)
{
    CPort port;
    if (!port.Get())
    {
        state.SkipWithError("no prediction server");
        return;
    }
    std::size_t periods = 0;
    for (auto _ : state)
    {
        const hv::SPeriodScan scan = hv::ScanPeriods(*port.Get(), kStart, hv::SafeHeightCondition(0.5, 2.5));
        periods = scan.periods.size();
        benchmark::DoNotOptimize(periods);
    }
    state.counters["periods"] = double(periods);
}
BENCHMARK(ScanThirtyDays)->Unit(benchmark::kMillisecond);

void ExtremeStatisticsOfAYear(benchmark::State& state)
{
    zvtest::EnsureApplication();
    CPort port;
    if (!port.Get())
    {
        state.SkipWithError("no prediction server");
        return;
    }
    hv::CPortPageExtremeStats page(port.Get());
    // 1 January 2025: a month of 31 days.
    const pvc::CDateTime time = pvc::CDateTime::FromOleDate(45658.5, pvc::CTimeZone::GetDefault(), 2);
    for (auto _ : state)
    {
        page.ComputeExtremes(time);
        benchmark::DoNotOptimize(page.GetAnnual().highest);
    }
    state.counters["days"] = double(page.GetDaily().size());
}
BENCHMARK(ExtremeStatisticsOfAYear)->Unit(benchmark::kMillisecond);
} // namespace
