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

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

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

// A child process; killed and reaped when the object goes.
class CChild
{
public:
    CChild() = default;
    CChild(const CChild&) = delete;
    CChild& operator=(const CChild&) = delete;
    ~CChild() { Stop(); }

    // Starts the program with the environment; readyFd, when not -1, becomes descriptor 3 of the child.
    bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& env, int readyFd = -1)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (readyFd >= 0)
            posix_spawn_file_actions_adddup2(&actions, readyFd, 3);
        std::vector<char*> args, vars;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        for (const std::string& v : env)
            vars.push_back(const_cast<char*>(v.c_str()));
        vars.push_back(nullptr);
        const int failed = posix_spawn(&m_pid, args[0], &actions, nullptr, args.data(), vars.data());
        posix_spawn_file_actions_destroy(&actions);
        if (failed)
            m_pid = -1;
        return !failed;
    }
    // The exit status once the child has ended (reaped here), nullopt while it runs.
    std::optional<int> Poll()
    {
        if (m_pid <= 0)
            return m_status;
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) != m_pid)
            return std::nullopt;
        m_pid = -1;
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return m_status;
    }
    // Waits up to the time for the child's end; its exit status, nullopt when it still runs.
    std::optional<int> Wait(std::chrono::milliseconds timeout)
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        std::optional<int> status;
        while (!(status = Poll()) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return status;
    }
    // Asks the child to end, then ends it.
    void Stop()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        if (Wait(std::chrono::seconds(2)))
            return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    std::optional<int> m_status;
};

bool Executable(const char* path)
{
    return ::access(path, X_OK) == 0;
}

std::optional<std::string> FindInPath(const char* name)
{
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    std::size_t from = 0;
    while (from <= folders.size())
    {
        const std::size_t end = std::min(folders.find(':', from), folders.size());
        const std::string candidate = folders.substr(from, end - from) + "/" + name;
        if (end > from && Executable(candidate.c_str()))
            return candidate;
        from = end + 1;
    }
    return std::nullopt;
}

// Xvfb at 1600x1000x24 and 96 dpi on the first free display from :120 on; the display's name.
std::optional<std::string> StartXvfb(const std::string& xvfb, CChild& child)
{
    for (int number = 120; number < 200; ++number)
    {
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
        const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
        if (::access(socket.c_str(), F_OK) == 0 || ::access(lock.c_str(), F_OK) == 0)
            continue;
        const std::string display = ":" + std::to_string(number);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            env.emplace_back(*e);
        if (!child.Start({xvfb, display, "-screen", "0", "1600x1000x24", "-dpi", "96", "-nolisten", "tcp"},
                         env))
            return std::nullopt;
        for (int i = 0; i < 200 && !child.Poll(); ++i)
        {
            if (::access(socket.c_str(), F_OK) == 0)
                return display;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        child.Stop();
    }
    return std::nullopt;
}

// Runs a helper to its end; true when it exits with 0 within 30 s.
bool RunToEnd(const std::vector<std::string>& argv, const std::vector<std::string>& env)
{
    CChild child;
    return child.Start(argv, env) && child.Wait(std::chrono::seconds(30)) == 0;
}

// Reads everything of the file, so that the start finds it in the file cache.
void Warm(const std::string& path)
{
    struct stat info
    {
    };
    if (::stat(path.c_str(), &info) != 0)
        return;
    if (S_ISDIR(info.st_mode))
    {
        for (const QString& name :
             QDir(QString::fromStdString(path)).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot))
            Warm(path + "/" + name.toStdString());
        return;
    }
    QFile file(QString::fromStdString(path));
    if (file.open(QIODevice::ReadOnly))
        while (!file.read(1 << 20).isEmpty())
        {
        }
}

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
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return std::nullopt;
    // Above 3, so that the child's dup2 to 3 is a real copy, which drops close-on-exec.
    if (fds[1] <= 3)
    {
        const int moved = ::fcntl(fds[1], F_DUPFD_CLOEXEC, 10);
        ::close(fds[1]);
        fds[1] = moved;
    }
    CChild program;
    const auto begin = std::chrono::steady_clock::now();
    const bool started = program.Start({ZELVANE_PATH}, env, fds[1]);
    ::close(fds[1]);
    std::string line;
    while (started && line.find('\n') == std::string::npos)
    {
        pollfd ready{fds[0], POLLIN, 0};
        if (::poll(&ready, 1, 30000) <= 0)
            break;
        char buffer[512];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        line.append(buffer, std::size_t(n));
    }
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    ::close(fds[0]);
    program.Stop();
    if (line.find('\n') == std::string::npos)
        return std::nullopt;
    return line.substr(0, line.find('\n'));
}

void BM_ExecToReadyLine(benchmark::State& state)
{
    const std::optional<std::string> xvfb = FindInPath("Xvfb");
    if (!xvfb)
    {
        state.SkipWithError("Xvfb is not installed (Debian package xvfb): the program has no display");
        return;
    }
    QTemporaryDir temp(zvtest::TemporaryRegistry::FolderTemplate());
    const std::string root = temp.path().toStdString();
    for (const char* folder : {"/home", "/runtime", "/registry", "/share/Pellmark/Zelvane"})
        QDir().mkpath(QString::fromStdString(root + folder));
    ::chmod((root + "/runtime").c_str(), 0700);
    CChild display;
    const std::optional<std::string> name = StartXvfb(*xvfb, display);
    if (!name)
    {
        state.SkipWithError("Xvfb did not start");
        return;
    }

    // The environment of a user of one's own, as the scripted run gives the program.
    const std::string home = root + "/home";
    const std::map<std::string, std::string> own = {
        {"HOME", home},
        {"XDG_CONFIG_HOME", home + "/.config"},
        {"XDG_DATA_HOME", home + "/.local/share"},
        {"XDG_CACHE_HOME", home + "/.cache"},
        {"XDG_STATE_HOME", home + "/.local/state"},
        {"XDG_RUNTIME_DIR", root + "/runtime"},
        {"XDG_DATA_DIRS", root + "/share:/usr/local/share:/usr/share"},
        {"PELLMARK_REGISTRY_DIR", root + "/registry"},
        {"DISPLAY", *name},
        {"ZELVANE_READY_FD", "3"},
    };
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
    {
        const std::string entry = *e;
        const std::string key = entry.substr(0, entry.find('='));
        if (!own.contains(key) && key != "QT_QPA_PLATFORM" && key != "DBUS_SESSION_BUS_ADDRESS" &&
            key.rfind("PELLMARK_REGISTRY_", 0) != 0)
            env.push_back(entry);
    }
    for (const auto& [key, value] : own)
        env.push_back(key + "=" + value);

    // The server for this user and the bundled data machine-wide, as scripts/run sets them.
    const std::string areas = zvtest::SourceFile(QStringLiteral("data/areas")).toStdString();
    const std::string world = zvtest::SourceFile(QStringLiteral("data/world")).toStdString();
    const std::string key = "SOFTWARE\\Pellmark\\Zelvane\\Directories";
    if (!RunToEnd({ZV_REGSVR_PATH, ZVKESP_LIBRARY_PATH}, env) ||
        !RunToEnd({ZV_REGSVR_PATH, "--machine-default", key, "Areas Root", areas}, env) ||
        !RunToEnd({ZV_REGSVR_PATH, "--machine-default", key, "WVS Path", world}, env))
    {
        state.SkipWithError("zv-regsvr could not prepare the registry");
        return;
    }
    Warm(areas);
    Warm(world);
    Warm(ZELVANE_PATH);
    Warm(ZVKESP_LIBRARY_PATH);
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
