#pragma once
// A hive file with its parsed tree cached in memory. Reads re-parse only when the file changed (device,
// inode, size, modification and change times); a write takes the lock file beside the hive, re-reads the
// hive, applies the change and replaces the file atomically, so writers in several processes keep each
// other's changes.

#include "registry/Hive.h"

#include <sys/types.h>

#include <ctime>
#include <functional>
#include <mutex>

namespace reg
{
enum class EHive
{
    User,
    Machine,
};

class CHiveStore
{
public:
    explicit CHiveStore(EHive hive) : m_hive(hive) {}
    CHiveStore(const CHiveStore&) = delete;
    CHiveStore& operator=(const CHiveStore&) = delete;

    // One process-wide store per hive.
    static CHiveStore& Get(EHive hive);

    // Everything below is called with Mutex() held.
    std::mutex& Mutex() { return m_mutex; }

    // Brings the tree up to date with the file: ERROR_SUCCESS, ERROR_BADDB for a damaged file (set aside
    // when possible), or the error of reading it.
    DWORD Refresh();
    const SHiveKey& Root() const { return m_root; }

    // Whether this process may replace the hive file (the machine hive also not while
    // PELLMARK_REGISTRY_MACHINE_READONLY is set).
    bool Writable();

    // Under the cross-process lock: re-reads the hive, lets change edit the tree (it returns a result code
    // and sets changed when it edited something) and saves the tree when it changed. A failed save drops
    // the cache, so memory never claims what the file does not hold.
    DWORD Modify(const std::function<DWORD(SHiveKey& root, bool& changed)>& change);

    // Forgets the cached tree and the default folder.
    void Reset();

    const QString& RootName() const;

private:
    struct SIdentity
    {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified{};
        timespec changed{};
        bool operator==(const SIdentity& other) const;
    };

    void SyncPath();
    DWORD StatFile(SIdentity* identity);
    DWORD Load(bool lockHeld, bool compareBytes, int attempt = 0);
    DWORD SetAside(const SIdentity& identity, const QString& reason, bool lockHeld, int attempt);
    DWORD Save();

    EHive m_hive;
    std::mutex m_mutex;
    QString m_defaultFolder;
    QString m_path;
    SHiveKey m_root;
    bool m_valid = false;   // m_root, m_identity and m_bytes describe the file as it was last seen
    bool m_damaged = false; // that file could not be parsed and is still in place
    QString m_damage;       // and why
    SIdentity m_identity;
    QByteArray m_bytes;
};

void SetHiveProblem(const QString& problem);
QString HiveProblem();
void ClearHiveProblem();
} // namespace reg
