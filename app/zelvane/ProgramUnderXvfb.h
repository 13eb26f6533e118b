#pragma once
// The built Zelvane as a user meets it, for the benchmarks that start it: a display of its own under Xvfb,
// a user of its own prepared as scripts/run prepares one, and the program started to its readiness line.

#include "testing/TemporaryRegistry.h"
#include "testing/TestData.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace zvbench
{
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

    pid_t GetPid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    std::optional<int> m_status;
};

inline bool Executable(const char* path)
{
    return ::access(path, X_OK) == 0;
}

inline std::optional<std::string> FindInPath(const char* name)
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
inline std::optional<std::string> StartXvfb(const std::string& xvfb, CChild& child)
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
inline bool RunToEnd(const std::vector<std::string>& argv, const std::vector<std::string>& env)
{
    CChild child;
    return child.Start(argv, env) && child.Wait(std::chrono::seconds(30)) == 0;
}

// Reads everything of the file, so that the start finds it in the file cache.
inline void Warm(const std::string& path)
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

// A user of one's own on a display of one's own: the server registered for the user and the bundled data
// machine-wide, as scripts/run sets them, and the files the start reads warmed.
class CUserUnderXvfb
{
public:
    // An empty text once ready, else why not.
    std::string Prepare()
    {
        const std::optional<std::string> xvfb = FindInPath("Xvfb");
        if (!xvfb)
            return "Xvfb is not installed (Debian package xvfb): the program has no display";
        const std::string root = m_temp.path().toStdString();
        for (const char* folder : {"/home", "/runtime", "/registry", "/share/Pellmark/Zelvane"})
            QDir().mkpath(QString::fromStdString(root + folder));
        ::chmod((root + "/runtime").c_str(), 0700);
        const std::optional<std::string> name = StartXvfb(*xvfb, m_display);
        if (!name)
            return "Xvfb did not start";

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
        for (char** e = environ; *e; ++e)
        {
            const std::string entry = *e;
            const std::string key = entry.substr(0, entry.find('='));
            if (!own.contains(key) && key != "QT_QPA_PLATFORM" && key != "DBUS_SESSION_BUS_ADDRESS" &&
                key.rfind("PELLMARK_REGISTRY_", 0) != 0)
                m_env.push_back(entry);
        }
        for (const auto& [key, value] : own)
            m_env.push_back(key + "=" + value);

        const std::string areas = zvtest::SourceFile(QStringLiteral("data/areas")).toStdString();
        const std::string world = zvtest::SourceFile(QStringLiteral("data/world")).toStdString();
        const std::string key = "SOFTWARE\\Pellmark\\Zelvane\\Directories";
        if (!RunToEnd({ZV_REGSVR_PATH, ZVKESP_LIBRARY_PATH}, m_env) ||
            !RunToEnd({ZV_REGSVR_PATH, "--machine-default", key, "Areas Root", areas}, m_env) ||
            !RunToEnd({ZV_REGSVR_PATH, "--machine-default", key, "WVS Path", world}, m_env))
            return "zv-regsvr could not prepare the registry";
        Warm(areas);
        Warm(world);
        Warm(ZELVANE_PATH);
        Warm(ZVKESP_LIBRARY_PATH);
        return {};
    }

    const std::vector<std::string>& GetEnv() const { return m_env; }

private:
    QTemporaryDir m_temp{zvtest::TemporaryRegistry::FolderTemplate()};
    CChild m_display;
    std::vector<std::string> m_env;
};

// Starts the program and reads its readiness line; nullopt when none came within 30 s. The program runs on.
inline std::optional<std::string> StartToReadyLine(CChild& program, const std::vector<std::string>& env)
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
    ::close(fds[0]);
    if (line.find('\n') == std::string::npos)
        return std::nullopt;
    return line.substr(0, line.find('\n'));
}
} // namespace zvbench
