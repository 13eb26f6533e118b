#pragma once
// A registry of the test's own for as long as the object lives: the hives in <folder>/registry of a fresh
// folder (in memory where /dev/shm is writable: flushing a hive costs nothing there), machine writes
// allowed, and, when asked, a home folder of its own (<folder>/home with its XDG configuration and data
// folders), so no test reads or writes the user's settings. Afterwards the variables are as they were, as
// DecimalCommaLocale restores the locale, and the registry forgets the test's hives.
//
// Header-only, so that benchmarks can use it without linking GoogleTest: a member of a test fixture, a
// global test environment, or a benchmark's set-up; the users link the registry already.

#include "registry/Registry.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <vector>

namespace zvtest
{
class TemporaryRegistry
{
public:
    enum class Home
    {
        Kept, // HOME and the XDG folders stay the user's
        Own,  // HOME=<folder>/home, XDG_CONFIG_HOME=<home>/.config, XDG_DATA_HOME=<home>/.local/share
    };

    explicit TemporaryRegistry(Home home = Home::Kept) : m_folder(FolderTemplate())
    {
        Save("PELLMARK_REGISTRY_DIR");
        Save("PELLMARK_REGISTRY_MACHINE_READONLY");
        if (home == Home::Own)
        {
            Save("HOME");
            Save("XDG_CONFIG_HOME");
            Save("XDG_DATA_HOME");
        }
        if (!m_folder.isValid())
            return;
        qputenv("PELLMARK_REGISTRY_DIR", QFile::encodeName(Path(QStringLiteral("registry"))));
        qunsetenv("PELLMARK_REGISTRY_MACHINE_READONLY");
        if (home == Home::Own)
        {
            const QString folder = Path(QStringLiteral("home"));
            m_valid = QDir().mkpath(folder);
            qputenv("HOME", QFile::encodeName(folder));
            qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder + QStringLiteral("/.config")));
            qputenv("XDG_DATA_HOME", QFile::encodeName(folder + QStringLiteral("/.local/share")));
        }
        else
            m_valid = true;
        reg::ResetForTests();
    }
    ~TemporaryRegistry()
    {
        reg::ResetForTests();
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it)
            it->set ? qputenv(it->name, it->value) : qunsetenv(it->name);
    }
    TemporaryRegistry(const TemporaryRegistry&) = delete;
    TemporaryRegistry& operator=(const TemporaryRegistry&) = delete;

    // False when the folder could not be made.
    bool IsValid() const { return m_valid; }
    // A path in the folder: "registry/HKEY_CURRENT_USER.reg", "home/.config/...", or a file of the test's.
    QString Path(const QString& below = {}) const
    {
        return below.isEmpty() ? m_folder.path() : m_folder.filePath(below);
    }

    // A QTemporaryDir template in memory where /dev/shm is writable (hive flushes cost nothing there),
    // else in the temporary folder; for tests that make their hive folders themselves.
    static QString FolderTemplate()
    {
        const QFileInfo shm(QStringLiteral("/dev/shm"));
        return (shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath()) +
               QStringLiteral("/zv-test-XXXXXX");
    }

private:
    struct SSaved
    {
        const char* name;
        QByteArray value;
        bool set;
    };

    void Save(const char* name) { m_saved.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)}); }

    QTemporaryDir m_folder;
    std::vector<SSaved> m_saved;
    bool m_valid = false;
};
} // namespace zvtest
