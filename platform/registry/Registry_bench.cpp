#include "registry/Registry.h"

#include "api/ZvkespLib.h"
#include "com/Activation.h"
#include "com/ComBSTR.h"
#include "com/ComPtr.h"
#include "recordwriter/RecordWriter.h"
#include "testing/TestData.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>

using namespace Qt::StringLiterals;

namespace
{
// Where a benchmark's hives live: on the local disk (the system's temporary folder) or in memory.
enum EPlace
{
    kDisk = 0,
    kMemory = 1,
};

QString FolderTemplate(int place)
{
    return (place == kMemory ? u"/dev/shm"_s : QDir::tempPath()) + u"/zv-bench-XXXXXX"_s;
}

// Points the registry of this process, and of every server library it loads, at a folder of its own.
class CBenchRegistry
{
public:
    explicit CBenchRegistry(int place) : m_folder(FolderTemplate(place))
    {
        qputenv("PELLMARK_REGISTRY_DIR", QFile::encodeName(m_folder.path()));
        reg::ResetForTests();
    }
    ~CBenchRegistry()
    {
        reg::ResetForTests();
        qunsetenv("PELLMARK_REGISTRY_DIR");
    }
    CBenchRegistry(const CBenchRegistry&) = delete;
    CBenchRegistry& operator=(const CBenchRegistry&) = delete;

    bool IsValid() const { return m_folder.isValid(); }
    QString Hive(const QString& root) const { return m_folder.filePath(root + u".reg"_s); }

private:
    QTemporaryDir m_folder;
};

// A user hive of its own holding one settings key of 200 values, as a settings section might, with that
// key open for reading.
class CBenchHive
{
public:
    CBenchHive() : m_registry(kDisk)
    {
        reg::HKEY key = nullptr;
        reg::RegCreateKeyEx(reg::HKEY_CURRENT_USER, u"Software\\Pellmark\\Zelvane\\Options"_s,
                            reg::KEY_ALL_ACCESS, &key);
        for (int i = 0; i < 200; ++i)
            reg::SetString(key, u"Entry %1"_s.arg(i), u"value %1"_s.arg(i));
        reg::RegCloseKey(key);
        reg::RegOpenKeyEx(reg::HKEY_CURRENT_USER, u"Software\\Pellmark\\Zelvane\\Options"_s,
                          reg::KEY_ALL_ACCESS, &m_key);
    }
    ~CBenchHive() { reg::RegCloseKey(m_key); }
    CBenchHive(const CBenchHive&) = delete;
    CBenchHive& operator=(const CBenchHive&) = delete;

    reg::HKEY Key() const { return m_key; }

private:
    CBenchRegistry m_registry;
    reg::HKEY m_key = nullptr;
};

// A read from a hive that has not changed: no parsing, one stat of the file.
void BM_QueryString(benchmark::State& state)
{
    CBenchHive hive;
    QString text;
    for (auto _ : state)
    {
        reg::QueryString(hive.Key(), u"Entry 100"_s, &text);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_QueryString);

// What a settings store does for each read: open the key, read, close.
void BM_OpenQueryClose(benchmark::State& state)
{
    CBenchHive hive;
    QString text;
    for (auto _ : state)
    {
        reg::HKEY key = nullptr;
        reg::RegOpenKeyEx(reg::HKEY_CURRENT_USER, u"Software\\Pellmark\\Zelvane\\Options"_s, reg::KEY_READ,
                          &key);
        reg::QueryString(key, u"Entry 100"_s, &text);
        reg::RegCloseKey(key);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_OpenQueryClose);

// A write through a key that stays open.
void BM_SetString(benchmark::State& state)
{
    CBenchHive hive;
    int n = 0;
    for (auto _ : state)
        reg::SetString(hive.Key(), u"Entry 100"_s, u"changed %1"_s.arg(++n));
}
BENCHMARK(BM_SetString)->Unit(benchmark::kMicrosecond);

// What a settings store does for each write, on the local disk: open the key, write one value, close,
// after which other processes see the value and it is on the disk.
void BM_SetStringAndClose(benchmark::State& state)
{
    CBenchHive hive;
    int n = 0;
    for (auto _ : state)
    {
        reg::HKEY key = nullptr;
        reg::RegOpenKeyEx(reg::HKEY_CURRENT_USER, u"Software\\Pellmark\\Zelvane\\Options"_s,
                          reg::KEY_ALL_ACCESS, &key);
        reg::SetString(key, u"Entry 100"_s, u"changed %1"_s.arg(++n));
        reg::RegCloseKey(key);
    }
}
BENCHMARK(BM_SetStringAndClose)->Unit(benchmark::kMicrosecond);

using PfnInstall = HRESULT (*)(BOOL install, const char16_t* commandLine);

PfnInstall ServerInstall()
{
    void* library = dlopen(ZVKESP_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    return library ? reinterpret_cast<PfnInstall>(dlsym(library, "DllInstall")) : nullptr;
}

// The server registering itself for the current user into a hive that holds nothing yet, through the
// library as an installer calls it; on the local disk (0) and in memory (1).
void BM_RegisterServerPerUser(benchmark::State& state)
{
    CBenchRegistry registry(static_cast<int>(state.range(0)));
    const PfnInstall install = ServerInstall();
    if (!registry.IsValid() || !install)
        return state.SkipWithError("the server could not be loaded");
    for (auto _ : state)
    {
        state.PauseTiming();
        QFile::remove(registry.Hive(u"HKEY_CURRENT_USER"_s));
        state.ResumeTiming();
        if (install(1, u"user") != S_OK)
            return state.SkipWithError("the registration failed");
    }
}
BENCHMARK(BM_RegisterServerPerUser)->Arg(kDisk)->Arg(kMemory)->Unit(benchmark::kMillisecond);

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool PutFile(const QString& path, const QByteArray& bytes)
{
    if (bytes.isNull())
        return !QFile::exists(path) || QFile::remove(path);
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Runs work in a child process and gives its result: a library loaded there leaves this process as it
// was, so each run is a first start.
template <typename F> bool RunInChild(F work, double* seconds = nullptr)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return false;
    const pid_t child = ::fork();
    if (child == 0)
    {
        ::close(channel[0]);
        double elapsed = -1;
        if (!work(&elapsed))
            elapsed = -1;
        [[maybe_unused]] const ssize_t sent = ::write(channel[1], &elapsed, sizeof elapsed);
        ::_exit(0);
    }
    ::close(channel[1]);
    double elapsed = -1;
    const bool got = child > 0 && ::read(channel[0], &elapsed, sizeof elapsed) == sizeof elapsed;
    ::close(channel[0]);
    int status = 0;
    if (child > 0)
        ::waitpid(child, &status, 0);
    if (seconds)
        *seconds = elapsed;
    return got && elapsed >= 0;
}

// How long a first start took: the time that passed and the processor time the started program used
// (the fairer figure on a busy machine); negative when something failed.
struct STimes
{
    double seconds = -1;
    double cpuSeconds = -1;
};

double ProcessCpuSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// What a client's first start does once the library is loaded: the port made by CLSID through activation
// and its first station loaded.
STimes ActivateFirstPort(const QString& record)
{
    if (!dlopen(ZVKESP_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL))
        return {};
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ProcessCpuSeconds();
    if (FAILED(com::CoInitialize(nullptr)))
        return {};
    com::CComPtr<IPortHarmonic3> port;
    if (port.CoCreateInstance(CLSID_PortHarmonic) != S_OK)
        return {};
    const com::CComBSTR text(record), number(u"0123"_s);
    if (port->Load(3, 1, text, number) != S_OK)
        return {};
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            ProcessCpuSeconds() - cpuStart};
}

constexpr char kFirstStartVariable[] = "ZV_BENCH_FIRST_START";
constexpr char kRecordVariable[] = "ZV_BENCH_RECORD";

// A client's first start in a process of its own, made as a program is made (not a fork, whose every
// first write to memory would copy a page of this process): the times its activation took.
STimes FirstStart(const QString& record)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return {};
    qputenv(kFirstStartVariable, QByteArray::number(channel[1]));
    qputenv(kRecordVariable, record.toUtf8());
    char program[] = "/proc/self/exe";
    char* const arguments[] = {program, nullptr};
    pid_t child = 0;
    const bool started = ::posix_spawn(&child, program, nullptr, nullptr, arguments, environ) == 0;
    qunsetenv(kFirstStartVariable);
    qunsetenv(kRecordVariable);
    ::close(channel[1]);
    STimes times;
    if (started && ::read(channel[0], &times, sizeof times) != sizeof times)
        times = {};
    ::close(channel[0]);
    int status = 0;
    if (started)
        ::waitpid(child, &status, 0);
    return times;
}

// A client's start after the server was registered for the current user, on the local disk (first
// argument 0) or in memory (1). Loading the library (a file of many megabytes) is left out, as it has
// nothing to do with the registry. With the second argument 1 the hives are put back as the registration
// left them before each run, so every run writes what a first start writes (the two settings keys the
// server opens for writing); with 0 they stay as an uncounted first start left them, so the runs write
// nothing.
void BM_FirstPortActivation(benchmark::State& state)
{
    CBenchRegistry registry(static_cast<int>(state.range(0)));
    const bool first = state.range(1) != 0;
    const QString user = registry.Hive(u"HKEY_CURRENT_USER"_s);
    const QString machine = registry.Hive(u"HKEY_LOCAL_MACHINE"_s);
    const bool registered = RunInChild(
        [](double* elapsed)
        {
            const PfnInstall install = ServerInstall();
            *elapsed = 0;
            return install && install(1, u"user") == S_OK;
        });
    QFile station(zvtest::SourceFile(u"server/testdata/stations/boston.json"_s));
    if (!registry.IsValid() || !registered || !station.open(QIODevice::ReadOnly))
        return state.SkipWithError("the server could not be registered");
    const recordwriter::CRecordWriter writer = recordwriter::FromJson(station.readAll());
    const QString text = writer.Enciphered(3, 1, u"0123");
    const QByteArray userBytes = ReadFile(user);
    const QByteArray machineBytes = QFile::exists(machine) ? ReadFile(machine) : QByteArray();
    // Without putting the hives back, the runs start after one first start that is not counted.
    if (!first && FirstStart(text).seconds < 0)
        return state.SkipWithError("the port could not be made");
    double cpuSeconds = 0;
    for (auto _ : state)
    {
        if (first && (!PutFile(user, userBytes) || !PutFile(machine, machineBytes)))
            return state.SkipWithError("the hives could not be put back");
        const STimes times = FirstStart(text);
        if (times.seconds < 0)
            return state.SkipWithError("the port could not be made");
        state.SetIterationTime(times.seconds);
        cpuSeconds += times.cpuSeconds;
    }
    // The started program's own processor time per start, in milliseconds.
    state.counters["child_cpu_ms"] = benchmark::Counter(cpuSeconds * 1e3, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FirstPortActivation)
    ->Args({kDisk, 1})
    ->Args({kMemory, 1})
    ->Args({kDisk, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
} // namespace

// Run again by FirstStart as a client's first start, this program activates, sends the times down the
// pipe the variable names and ends; otherwise it runs the benchmarks.
int main(int argc, char** argv)
{
    if (const QByteArray channel = qgetenv(kFirstStartVariable); !channel.isEmpty())
    {
        const STimes times = ActivateFirstPort(qEnvironmentVariable(kRecordVariable));
        return ::write(channel.toInt(), &times, sizeof times) == sizeof times ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
