// Start-up as a user meets it: the built Zelvane started under Xvfb on the bundled archive and world store,
// from exec to its readiness line (chart drawn, list filled). Target: a median of 500 ms. A second
// benchmark starts the program in the benchmark's own process, offscreen, to the first idle of its loop
// (target: under 600 ms). Both report the phases as counters, so a regression names its phase; exec_ms is
// what comes before the first phase (loading, static objects, the application object).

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
#include "zelvane/ProgramUnderXvfb.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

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

// ---- The executable under Xvfb

// The phases of a readiness line "ready a=1 b=2 total=3", total included.
std::map<std::string, double> ParseReadyLine(const std::string& line)
{
    std::map<std::string, double> phases;
    std::size_t from = line.find(' ');
    while (from != std::string::npos)
    {
        const std::size_t end = line.find(' ', from + 1);
        const std::string field = line.substr(from + 1, end == std::string::npos ? end : end - from - 1);
        const std::size_t equals = field.find('=');
        if (equals != std::string::npos)
            phases[field.substr(0, equals)] = std::atof(field.c_str() + equals + 1);
        from = end;
    }
    return phases;
}

// One start: exec to the readiness line; nullopt when no line came within 30 s.
std::optional<std::string> StartOnce(const std::vector<std::string>& env, double& seconds)
{
    zvbench::CChild program;
    const auto begin = std::chrono::steady_clock::now();
    const std::optional<std::string> line = zvbench::StartToReadyLine(program, env);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    program.Stop();
    return line;
}

void BM_ExecToReadyLine(benchmark::State& state)
{
    zvbench::CUserUnderXvfb user;
    if (const std::string failure = user.Prepare(); !failure.empty())
    {
        state.SkipWithError(failure.c_str());
        return;
    }
    const std::vector<std::string>& env = user.GetEnv();
    // One start untimed: the libraries and fonts in the file cache, the user's first-start settings made.
    double seconds = 0;
    if (!StartOnce(env, seconds))
    {
        state.SkipWithError("the program wrote no readiness line");
        return;
    }

    std::map<std::string, double> phases;
    std::vector<double> times;
    for (auto _ : state)
    {
        const std::optional<std::string> line = StartOnce(env, seconds);
        if (!line)
        {
            state.SkipWithError("the program wrote no readiness line");
            break;
        }
        state.SetIterationTime(seconds);
        times.push_back(seconds);
        const std::map<std::string, double> linePhases = ParseReadyLine(*line);
        for (const auto& [phase, ms] : linePhases)
            phases[phase] += ms;
        // What the line does not count: exec, loading, static objects and the application object.
        const auto total = linePhases.find("total");
        phases["exec"] += seconds * 1e3 - (total == linePhases.end() ? 0.0 : total->second);
    }
    if (times.empty())
        return;
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = benchmark::Counter(times[times.size() / 2] * 1e3);
    for (const auto& [phase, total] : phases)
        state.counters[phase + "_ms"] = benchmark::Counter(total / double(times.size()));
}
BENCHMARK(BM_ExecToReadyLine)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

BENCHMARK(BM_StartupToFirstIdle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
} // namespace
