// Start-up in the benchmark's own process, offscreen, on the bundled archive: from the application object's
// making to the first idle of its loop, with the station list filled. Target: under 600 ms. The phases
// are reported as counters, so a regression names its phase.

#include "dockbase/DockMainFrameBase.h"
#include "env/Boundary.h"
#include "pmx/ProfileKeys.h"
#include "pmx/ProfilePrivate.h"
#include "pmx/ProfileRegistryKey.h"
#include "shell/widgets/MainFrameBase.h"
#include "testing/ScopedEnv.h"
#include "testing/TemporaryRegistry.h"
#include "testing/TestData.h"
#include "testing/widgets/WidgetTest.h"
#include "zelvane/HavrunApp.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <map>
#include <memory>

namespace
{
class CQuietApp : public CHavrunApp
{
protected:
    void OnStep(const QString&) override {}
    void InstallFailureReporters() override
    {
        env::SetReporter([this](const env::SProblem&) { ++problems; });
    }

public:
    int problems = 0;
};

void BM_StartupToFirstIdle(benchmark::State& state)
{
    zvtest::EnsureApplication();
    zvtest::TemporaryRegistry registry(zvtest::TemporaryRegistry::Home::Own);
    QTemporaryDir runtime(zvtest::TemporaryRegistry::FolderTemplate());
    QTemporaryDir shared(zvtest::TemporaryRegistry::FolderTemplate());
    zvtest::CScopedEnv runtimeEnv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()).constData());
    zvtest::CScopedEnv sharedEnv("XDG_DATA_DIRS", QFile::encodeName(shared.path()).constData());
    const env::Reporter previous = env::SetReporter([](const env::SProblem&) {});
    pmx::SetApplicationProfile(QStringLiteral("Pellmark"), QStringLiteral("Zelvane"));
    void* const library = dlopen(ZVKESP_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!library)
    {
        state.SkipWithError("the prediction server does not load");
        return;
    }
    reinterpret_cast<long (*)()>(dlsym(library, "DllRegisterServer"))();
    {
        pmx::CProfileLocalMachine directories(QStringLiteral("Directories"));
        directories.SetEntry(QStringLiteral("Areas Root"));
        directories << zvtest::SourceFile(QStringLiteral("data/areas"));
        pmx::CProfilePrivate options(QStringLiteral("Options"));
        options.SetBool(QStringLiteral("Confirm Close Dialog"), false);
    }

    std::map<QString, double> phases;
    for (auto _ : state)
    {
        dockbase::CDockMainFrameBase::ResetOnceFlags();
        QElapsedTimer timer;
        timer.start();
        auto app = std::make_unique<CQuietApp>();
        if (!app->InitInstance({QStringLiteral("Zelvane")}))
        {
            state.SkipWithError("start-up failed");
            break;
        }
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        app->Run();
        state.SetIterationTime(double(timer.nsecsElapsed()) * 1e-9);
        if (app->problems != 0)
        {
            state.SkipWithError("start-up reported a problem");
            break;
        }
        for (const CHavrunApp::SPhase& phase : app->GetPhases())
            phases[phase.name] += double(phase.milliseconds);
        app->GetMainFrame()->close();
        app->ExitInstance();
    }
    for (const auto& [name, total] : phases)
        state.counters[(name + QStringLiteral("_ms")).toStdString()] =
            benchmark::Counter(total / double(state.iterations()));
    env::SetReporter(previous);
}
BENCHMARK(BM_StartupToFirstIdle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
} // namespace
