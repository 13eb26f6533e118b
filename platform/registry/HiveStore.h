#pragma once
// A hive file with its parsed tree cached in memory. Reads re-parse only when the file changed (device,
// inode, size, modification and change times).
//
// Writes are grouped: a change edits the tree at once (this process sees it) and is kept with the open
// group's other changes; EndGroup writes them all in one atomic replacement. It takes the lock file beside
// the hive, re-reads the hive and applies the group's changes again over whatever another process wrote
// meanwhile, so writers in several processes keep each other's changes. A group's first change writes the
// new hive to the temporary file that the group will put in place, so a disk without room for the hive
// fails that change. Replacements are not flushed to the disk one by one: Flush does that, and the store's
// destruction (process exit, unloading the library) ends the open group and flushes.

#include "registry/Hive.h"

#include "win/AtomicFile.h"

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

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
    ~CHiveStore();
    CHiveStore(const CHiveStore&) = delete;
    CHiveStore& operator=(const CHiveStore&) = delete;

    // One process-wide store per hive.
    static CHiveStore& Get(EHive hive);

    // Everything below is called with Mutex() held.
    std::mutex& Mutex() { return m_mutex; }

    // Brings the tree up to date with the file: ERROR_SUCCESS, ERROR_BADDB for a damaged file (set aside
    // when possible), or the error of reading it. For a read inside a CReadBatch the file is looked at
    // once per batch.
    DWORD Refresh(bool forRead = false);
    const SHiveKey& Root() const { return m_root; }

    // Whether this process may replace the hive file (the machine hive also not while
    // PELLMARK_REGISTRY_MACHINE_READONLY is set).
    bool Writable();

    // Lets change edit the tree, which Refresh has brought up to date: change returns a result code and
    // sets changed when it edited something. A change that succeeded joins the open group; it is applied
    // again to a newer file, so it must own what it uses. A failed change, or a first change that cannot
    // be written, drops what it did from memory.
    using Change = std::function<DWORD(SHiveKey& root, bool& changed)>;
    DWORD Modify(Change change);

    // Writes the open group's changes into the file in one replacement (nothing when there are none).
    // When that fails the group's changes are gone from memory too; the hive keeps its old contents.
    DWORD EndGroup(win::EFlush flush = win::EFlush::Later);
    // Ends the open group and puts the file on the disk.
    DWORD Flush();

    // Forgets the cached tree, the open group and the default folder.
    void Reset();

    QString RootName() const;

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
    void AdoptGroup();
    void DropGroup();
    void Replay();
    std::unique_ptr<win::CAtomicFile> NewGroupFile() const;
    DWORD WriteGroupFile(const QByteArray& bytes);
    DWORD StatFile(SIdentity* identity);
    DWORD Load(bool lockHeld, bool compareBytes, int attempt = 0);
    DWORD SetAside(const SIdentity& identity, const QString& reason, bool lockHeld, int attempt);
    DWORD Save(const QByteArray& bytes, win::EFlush flush);

    EHive m_hive;
    std::mutex m_mutex;
    QString m_defaultFolder;
    QByteArray m_folderVariable; // the folder setting m_path was made from
    QString m_path;
    SHiveKey m_root;
    bool m_valid = false;   // m_root, m_identity and m_bytes describe the file as it was last seen
    bool m_damaged = false; // that file could not be parsed and is still in place
    QString m_damage;       // and why
    SIdentity m_identity;
    QByteArray m_bytes;

    std::vector<Change> m_pending;                 // the open group's changes, in order
    std::unique_ptr<win::CAtomicFile> m_groupFile; // its replacement file, made at its first change
    QByteArray m_groupBytes;                       // and what that file holds,
    bool m_groupCurrent = false;                   // which is the tree as it stands
    bool m_unflushed = false;     // a replacement of this process was put in place without a flush
    pid_t m_owner = 0;            // the process the group and m_unflushed belong to
    std::uint64_t m_lookedIn = 0; // the read batch whose look at the file found m_root current
};

// The outermost CReadBatch open on this thread (0: none); each has its own number.
std::uint64_t CurrentReadBatch() noexcept;

void SetHiveProblem(const QString& problem);
QString HiveProblem();
void ClearHiveProblem();
} // namespace reg
