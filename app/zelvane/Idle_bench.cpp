// The idle program: the built Zelvane under Xvfb on the bundled data, left alone once the start's work is
// over. Target: 0.3 % of a core (cpu_percent). What wakes it is reported as counters of wake-ups per
// second (a thread's context switches), one for each of its threads by name: "Zelvane" is the
// user-interface thread, where every timer and ticker and the display's socket run; zv-chart-draw,
// zv-worker, zv-helper and zv-file-watch are the chart's draw thread, the worker pool, its helper threads
// and the file watcher; QXcbEventQueue reads the display's events.

#include "zelvane/ProgramUnderXvfb.h"

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

namespace
{
// The start's splash goes after 5 s; the toolkit's pooled threads, which drew the first chart, end after
// 30 s without work.
constexpr auto kSettle = std::chrono::seconds(40);
constexpr auto kWindow = std::chrono::seconds(10);

struct SThreadCounts
{
    double cpuTicks = 0;
    double switches = 0;
};

// The CPU ticks and context switches of every thread of the process, summed by thread name.
std::map<std::string, SThreadCounts> ReadThreads(pid_t pid)
{
    std::map<std::string, SThreadCounts> counts;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* folder = ::opendir(tasks.c_str());
    if (!folder)
        return counts;
    while (const dirent* entry = ::readdir(folder))
    {
        if (entry->d_name[0] == '.')
            continue;
        const std::string task = tasks + "/" + entry->d_name;
        std::string name;
        std::getline(std::ifstream(task + "/comm"), name);
        std::string stat;
        std::getline(std::ifstream(task + "/stat"), stat);
        const std::size_t close = stat.rfind(')');
        if (name.empty() || close == std::string::npos)
            continue;
        // After the name: state, then fields 4 to 13; utime and stime are fields 14 and 15.
        std::istringstream fields(stat.substr(close + 2));
        std::string field;
        double user = 0, system = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i)
            if (i == 14)
                user = std::atof(field.c_str());
            else if (i == 15)
                system = std::atof(field.c_str());
        SThreadCounts& sum = counts[name];
        sum.cpuTicks += user + system;
        std::ifstream status(task + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.find("ctxt_switches:") != std::string::npos)
                sum.switches += std::atof(line.c_str() + line.find(':') + 1);
    }
    ::closedir(folder);
    return counts;
}

void BM_IdleProgram(benchmark::State& state)
{
    zvbench::CUserUnderXvfb user;
    if (const std::string failure = user.Prepare(); !failure.empty())
    {
        state.SkipWithError(failure.c_str());
        return;
    }
    zvbench::CChild program;
    const auto started = std::chrono::steady_clock::now();
    if (!zvbench::StartToReadyLine(program, user.GetEnv()))
    {
        state.SkipWithError("the program wrote no readiness line");
        return;
    }
    std::this_thread::sleep_until(started + kSettle);

    const double ticksPerSecond = double(::sysconf(_SC_CLK_TCK));
    double cpuSeconds = 0, seconds = 0;
    std::map<std::string, double> wakeups;
    for (auto _ : state)
    {
        const std::map<std::string, SThreadCounts> before = ReadThreads(program.GetPid());
        const auto begin = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(kWindow);
        const std::map<std::string, SThreadCounts> after = ReadThreads(program.GetPid());
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        if (after.empty() || program.Poll())
        {
            state.SkipWithError("the program ended");
            break;
        }
        state.SetIterationTime(elapsed);
        seconds += elapsed;
        // A thread that ended in the window takes what it counted with it: its share is not known.
        for (const auto& [name, counts] : after)
        {
            const auto earlier = before.find(name);
            const SThreadCounts from = earlier == before.end() ? SThreadCounts{} : earlier->second;
            cpuSeconds += std::max(0.0, counts.cpuTicks - from.cpuTicks) / ticksPerSecond;
            wakeups[name] += std::max(0.0, counts.switches - from.switches);
        }
    }
    if (seconds <= 0)
        return;
    state.counters["cpu_percent"] = benchmark::Counter(100 * cpuSeconds / seconds);
    double total = 0;
    for (const auto& [name, count] : wakeups)
    {
        std::string key = "wakeups_per_s_" + name;
        std::replace(key.begin(), key.end(), ' ', '_');
        state.counters[key] = benchmark::Counter(count / seconds);
        total += count;
    }
    state.counters["wakeups_per_s"] = benchmark::Counter(total / seconds);
}
BENCHMARK(BM_IdleProgram)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(3);
} // namespace
