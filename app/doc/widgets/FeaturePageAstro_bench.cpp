// The sun and moon page's refresh: the moon windows, the full-moon and spring-tide lines and the text
// with seven days of events, for a port on the real prediction server and for a chart point.
#include "core/ApplicationValueFormats.h"
#include "core/FormatterDBs.h"
#include "doc/Interests.h"
#include "doc/widgets/FeaturePageAstro.h"
#include "doc/widgets/ServerPortTesting.h"

#include <benchmark/benchmark.h>

namespace
{
using CPort = zvtest::CServerPort;

// 8 September 2025, 06:00 UTC.
const pvc::CDateTime kTime = pvc::CDateTime::FromOleDate(45908.25, pvc::CTimeZone::GetDefault(), 2);

// The application's formatters, as the page finds them in the program.
class CFormats
{
public:
    CFormats()
    {
        m_formats.registries = hv::CreateFormatterDBs();
        hv::SetApplicationValueFormats(&m_formats);
        hv::SetPredictionTime(kTime, nullptr);
    }
    ~CFormats() { hv::SetApplicationValueFormats(nullptr); }

private:
    hv::SValueFormats m_formats;
};

void RefreshStationPage(benchmark::State& state)
{
    CPort port;
    if (!port.Get())
    {
        state.SkipWithError("no prediction server");
        return;
    }
    const CFormats formats;
    hv::CFeaturePageAstro page(port.Get());
    for (auto _ : state)
    {
        page.RefreshFromModel();
        benchmark::DoNotOptimize(page.GetTextBox()->document());
    }
    state.counters["lines"] = double(page.GetTextBox()->blockCount());
}
BENCHMARK(RefreshStationPage)->Unit(benchmark::kMillisecond);

void RefreshPointPage(benchmark::State& state)
{
    zvtest::EnsureApplication();
    const CFormats formats;
    hv::CFeaturePageAstro page;
    pvc::CGeoPoint place;
    place.SetLatLon(64.1, -21.9, 0, 0, false);
    page.SetPosition(place);
    for (auto _ : state)
    {
        page.RefreshFromModel();
        benchmark::DoNotOptimize(page.GetTextBox()->document());
    }
    state.counters["lines"] = double(page.GetTextBox()->blockCount());
}
BENCHMARK(RefreshPointPage)->Unit(benchmark::kMillisecond);
} // namespace
