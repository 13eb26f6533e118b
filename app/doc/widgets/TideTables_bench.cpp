// The heights table through the real prediction server: a week at 5 minutes (2,016 predictions) taken
// in, and one redraw of the off-screen image while scrolling.
#include "com/Activation.h"
#include "doc/Feature_Point.h"
#include "doc/Interests.h"
#include "doc/PredictorPort.h"
#include "doc/widgets/TideHeightsTableWnd.h"
#include "recordwriter/RecordWriter.h"
#include "testing/TemporaryRegistry.h"
#include "testing/TestData.h"
#include "testing/widgets/WidgetTest.h"

#include <QImage>
#include <QPainter>
#include <QScrollBar>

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

void HeightsSetData(benchmark::State& state)
{
    CPort port;
    if (!port.Get())
    {
        state.SkipWithError("no prediction server");
        return;
    }
    hv::CTideHeightsTableWnd table(port.Get());
    for (auto _ : state)
    {
        table.SetData(kTime, 5, false, 0, 0);
        benchmark::DoNotOptimize(table.GetDays().data());
    }
    state.counters["samples"] = double(table.GetSampleCount());
}
BENCHMARK(HeightsSetData)->Unit(benchmark::kMillisecond);

void HeightsRedrawWhileScrolling(benchmark::State& state)
{
    CPort port;
    if (!port.Get())
    {
        state.SkipWithError("no prediction server");
        return;
    }
    hv::CTideHeightsTableWnd table(port.Get());
    QScrollBar bar(Qt::Horizontal);
    table.resize(480, 240);
    table.SetScrollBar(&bar, true);
    table.SetData(kTime, 5, false, 0, 0);
    QImage image(table.size(), QImage::Format_RGB32);
    int step = hv::CTideHeightsTableWnd::SB_LINEDOWN;
    for (auto _ : state)
    {
        const int before = table.GetScrollPosition();
        table.OnScrollCommand(step, 0);
        if (table.GetScrollPosition() == before)
            step = step == hv::CTideHeightsTableWnd::SB_LINEDOWN ? hv::CTideHeightsTableWnd::SB_LINEUP
                                                                 : hv::CTideHeightsTableWnd::SB_LINEDOWN;
        QPainter dc(&image);
        table.DrawPage(dc, image.rect(), false);
    }
    state.counters["columns"] = double(table.GetColumnStarts().size());
}
BENCHMARK(HeightsRedrawWhileScrolling)->Unit(benchmark::kMillisecond);
} // namespace
