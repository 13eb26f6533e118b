// The chart view over the bundled stations and the real prediction server: the shoreline-and-stations
// layer with as many stations in sight as the bundled data allows (target: under 8 ms for 200), the
// first pan that brings them all into sight with their predictors made (under 60 ms for 100), and the
// collect pass over a 1600 x 1000 view that finds the stations in sight (under 2 ms).
#include "shell/widgets/ViewChart.h"

#include "com/Activation.h"
#include "core/ApplicationValueFormats.h"
#include "core/FormatterDBs.h"
#include "doc/Doc.h"
#include "doc/Interests.h"
#include "pmx/ProfileRegistryKey.h"
#include "pmx/ProgressMonitor.h"
#include "testing/ScopedProfile.h"
#include "testing/TestData.h"
#include "testing/widgets/WidgetTest.h"
#include "vc/draw/DrawingLayer.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include <dlfcn.h>

namespace
{
pvc::CGeoPoint Point(double lat, double lon)
{
    pvc::CGeoPoint p;
    p.SetLatLon(lat, lon, pvc::CGeoPoint::Geodetic, pvc::CAngle::Degrees, false);
    return p;
}

// The application, the server, the bundled areas and a shown view; skipped when the server will not load.
class CBundledChart
{
public:
    CBundledChart(benchmark::State& state, QSize size = QSize(1600, 1000))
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
        {
            pmx::CProfileLocalMachine directories(QStringLiteral("Directories"));
            directories.SetEntry(QStringLiteral("Areas Root"));
            directories << zvtest::SourceFile(QStringLiteral("data/areas"));
        }
        m_formats.registries = hv::CreateFormatterDBs();
        hv::SetApplicationValueFormats(&m_formats);
        // Inside the bundled stations' years.
        hv::SetPredictionTime(pvc::CDateTime::FromLocalDateTime(2025, 6, 1, 12, 0, 0, 0,
                                                                pvc::CTimeZone::GetDefault(),
                                                                pvc::CDateTime::AutomaticDst),
                              nullptr);
        m_doc = std::make_unique<hv::CDoc>();
        m_doc->LoadAreaData(hv::CDoc::kModeArchive, {}, true);
        pmx::CProgressMonitor monitor;
        m_doc->OpenChartData(monitor);
        m_view = std::make_unique<hv::CViewChart>();
        m_view->resize(size.width() + m_view->width() - m_view->viewport()->width(),
                       size.height() + m_view->height() - m_view->viewport()->height());
        m_image = QImage(size, QImage::Format_ARGB32_Premultiplied);
        m_doc->AddView(m_view.get());
        m_view->show();
        QCoreApplication::processEvents();
        m_view->OnInitialUpdate();
        QCoreApplication::processEvents();
        m_ready = true;
    }
    ~CBundledChart()
    {
        if (!m_ready)
            return;
        m_view->OnDestroy();
        m_doc->RemoveView(m_view.get());
        m_view.reset();
        m_doc.reset();
        hv::SetApplicationValueFormats(nullptr);
        com::CoFreeUnusedLibraries();
        com::CoUninitialize();
    }

    bool IsReady() const { return m_ready; }
    hv::CViewChart& View() { return *m_view; }
    void Show(unsigned scale, double lat, double lon)
    {
        m_view->SetScaleAt(scale, {-1, -1});
        m_view->SetGeoPointAtPixel(Point(lat, lon), {-1, -1});
    }
    // The shoreline-and-stations layer prepared and drawn over the whole view, as when the view takes a
    // finished buffer.
    void DrawS57Layer()
    {
        vc::CDrawingLayer* layer = m_view->GetLayer(1);
        const geo::POINT scrolled{0, 0};
        layer->Invalidate();
        layer->Prepare(&scrolled, 96);
        const geo::RECT& client = m_view->GetClientRectangle();
        QPainter painter(&m_image);
        layer->Draw(painter, client, client, *m_view->GetProjection(), true);
    }

private:
    zvtest::CScopedProfile m_profile;
    hv::SValueFormats m_formats;
    std::unique_ptr<hv::CDoc> m_doc;
    std::unique_ptr<hv::CViewChart> m_view;
    QImage m_image;
    bool m_ready = false;
};

// The busiest part of the bundled coasts at the smallest scale: about 60 stations in sight of a
// 1600 x 1000 view, about 137 of a 4000 x 2500 one. The bundled stations' scale minima never put 200 in
// sight at once, so the layer and the first pan are measured on the larger view.
constexpr unsigned kBusyScale = 2500000;
constexpr double kBusyLat = 51;
constexpr double kBusyLon = 0;
const QSize kLargeView(4000, 2500);
// Where nothing is in sight.
constexpr double kOceanLat = -40;
constexpr double kOceanLon = -120;

void BM_ChartS57LayerWithStations(benchmark::State& state)
{
    CBundledChart chart(state, kLargeView);
    if (!chart.IsReady())
        return;
    chart.Show(kBusyScale, kBusyLat, kBusyLon);
    chart.View().RefreshLiveStations();
    for (auto _ : state)
        chart.DrawS57Layer();
    state.counters["stations"] = double(chart.View().GetLiveStations().size());
}
BENCHMARK(BM_ChartS57LayerWithStations)->Unit(benchmark::kMillisecond);

void BM_ChartFirstPanWithNewPredictors(benchmark::State& state)
{
    CBundledChart chart(state, kLargeView);
    if (!chart.IsReady())
        return;
    std::size_t stations = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        chart.Show(kBusyScale, kOceanLat, kOceanLon);
        chart.View().RefreshLiveStations();
        state.ResumeTiming();
        chart.Show(kBusyScale, kBusyLat, kBusyLon);
        chart.View().RefreshLiveStations();
        chart.DrawS57Layer();
        stations = chart.View().GetLiveStations().size();
    }
    state.counters["stations"] = double(stations);
}
BENCHMARK(BM_ChartFirstPanWithNewPredictors)->Unit(benchmark::kMillisecond);

void BM_ChartCollectPass(benchmark::State& state)
{
    CBundledChart chart(state);
    if (!chart.IsReady())
        return;
    chart.Show(kBusyScale, 53, 6);
    std::size_t stations = 0;
    for (auto _ : state)
        stations = chart.View().CollectStations().size();
    state.counters["stations"] = double(stations);
}
BENCHMARK(BM_ChartCollectPass)->Unit(benchmark::kMillisecond);
} // namespace
