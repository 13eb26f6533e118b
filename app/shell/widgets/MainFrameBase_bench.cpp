// An idle update pass of the main frame: every command of its menus and five toolbars offered to the
// route (views, frame, application). Target: under 0.5 ms a pass.
#include "shell/widgets/MainFrameBase.h"

#include "shell/widgets/MainFrameTesting.h"
#include "testing/ScopedProfile.h"
#include "testing/widgets/WidgetTest.h"

#include <benchmark/benchmark.h>

namespace
{
void BM_FrameUpdatePass(benchmark::State& state)
{
    zvtest::EnsureApplication();
    zvtest::CScopedProfile profile;
    dockbase::CDockMainFrameBase::ResetOnceFlags();
    zvtest::CRouteLog log;
    zvtest::CStubSelection selection(&log);
    zvtest::CStubApplication application(&log, &selection);
    hv::CDoc doc;
    {
        zvtest::CStubFrame frame(&doc, &log);
        frame.SetApplicationTarget(&application);
        frame.OnCreate();
        frame.GetCommands().SetIdleInterval(0);
        frame.show();
        QCoreApplication::processEvents();
        for (auto _ : state)
            frame.GetCommands().UpdatePass();
        state.counters["commands"] = double(frame.findChildren<QAction*>().size());
        frame.hide();
    }
    dockbase::GetPanelRegistry().DestroyTransientPanels();
}
BENCHMARK(BM_FrameUpdatePass)->Unit(benchmark::kMicrosecond);
} // namespace
