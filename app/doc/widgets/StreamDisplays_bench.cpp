// The stream displays through the real prediction server and a bundled tidal diamond (ACT6651): the
// rates table's week at 5 minutes (2,016 velocities) taken in, and one redraw of the compass arrow.
#include "com/Activation.h"
#include "doc/BundledAreasTesting.h"
#include "doc/Doc.h"
#include "doc/PredictorStream.h"
#include "doc/widgets/StreamRatesTableWnd.h"
#include "doc/widgets/StreamVectorWnd.h"
#include "testing/TemporaryRegistry.h"
#include "testing/widgets/WidgetTest.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <dlfcn.h>

namespace
{
// The fraction .25 of an OLE date is 06:00. Both benchmarks and the check in Get() use this
// instant.
const pvc::CDateTime kStreamTime = pvc::CDateTime::FromOleDate(45914.25, pvc::CTimeZone::GetDefault(), 2);

// The bundled stream on the real server while the object lives.
class CServerStream
{
public:
    CServerStream()
    {
        // Qt reads the platform name when the application is created, so this must come first.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        zvtest::EnsureApplication();
        void* library = dlopen(ZVKESP_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        const auto registerServer =
            reinterpret_cast<HRESULT (*)()>(library ? dlsym(library, "DllRegisterServer") : nullptr);
        // A library that does not load or lacks the export leaves the pointer null, and m_ready
        // stays false instead of the call crashing.
        m_ready = registerServer && registerServer() == S_OK && SUCCEEDED(com::CoInitialize(nullptr));
        m_cells = zvtest::LoadBundledAreaCells();
        m_station = zvtest::FindBundledStation(m_cells, QStringLiteral("ACT6651"));
        if (m_station)
            m_station->UsePredictor(true);
    }
    ~CServerStream()
    {
        // Uses go first, then the cells with their stations, and COM is closed last.
        zvtest::ReleaseBundledStationUses(m_cells);
        m_cells.clear();
        com::CoUninitialize();
    }
    // Hands out the stream only if it answers for kStreamTime, so that a benchmark is skipped
    // rather than timing failed calls.
    hv::CPredictorStream* Get() const
    {
        auto* stream =
            m_ready && m_station ? dynamic_cast<hv::CPredictorStream*>(m_station->GetPredictor()) : nullptr;
        pvc::CVelocity velocity;
        return stream && stream->GetVelocityAt(velocity, kStreamTime) ? stream : nullptr;
    }

private:
    // Declared first, so it is in place before the constructor's body registers the server and
    // outlasts the other members.
    zvtest::TemporaryRegistry m_registry;
    hv::CDoc m_doc;
    bool m_ready = false;
    zvtest::BundledAreaCells m_cells;
    hv::CFeature_Point* m_station = nullptr;
};

void RatesRebuildAtFiveMinutes(benchmark::State& state)
{
    CServerStream stream;
    if (!stream.Get())
    {
        state.SkipWithError("no prediction server");
        return;
    }
    hv::CStreamRatesTableWnd table(stream.Get());
    for (auto _ : state)
    {
        // Each pass clears the table and asks for every velocity again, so no pass profits from
        // the one before.
        table.SetData(kStreamTime, 1);
        benchmark::DoNotOptimize(table.GetDays().data());
    }
    state.counters["samples"] = double(table.GetSampleCount());
}
BENCHMARK(RatesRebuildAtFiveMinutes)->Unit(benchmark::kMillisecond);

void VectorRedraw(benchmark::State& state)
{
    CServerStream stream;
    if (!stream.Get())
    {
        state.SkipWithError("no prediction server");
        return;
    }
    hv::CStreamVectorWnd wnd(stream.Get());
    wnd.resize(300, 240);
    // Updated once outside the loop, as are the image and painter made, so only DrawCompass is
    // timed.
    wnd.Update(kStreamTime);
    QImage image(wnd.size(), QImage::Format_RGB32);
    QPainter dc(&image);
    for (auto _ : state)
        wnd.DrawCompass(dc, image.rect());
}
BENCHMARK(VectorRedraw)->Unit(benchmark::kMicrosecond);
} // namespace
