#pragma once
// A hive file with its parsed tree cached in memory. Reads re-parse only when the file changed (device,
// inode, size, modification and change times).
//
// Writes are grouped, and several groups may be open at once (each handle group of Registry.cpp is one):
// a change edits the tree at once (this process sees every group's changes) and is kept with its group's
// other changes. EndGroup writes one group's changes, and only those, in one atomic replacement: it takes
// the lock file beside the hive, re-reads the hive and applies the group's changes over whatever the file
// holds then (another process's writes, groups of ours written meanwhile), so writers in several
// processes keep each other's changes and a killed process leaves each group whole or absent. A group's
// first change writes the new hive to the temporary file that the group will put in place, so a disk
// without room for the hive fails that change. A group that fails to reach the file takes only its own
// changes out of memory.
//
// A delete takes the other groups' earlier changes inside its key only once its group is in the file:
// until then they stay theirs, to be written by their own ends, so a delete that fails or is lost with
// the process costs them nothing. Changes made after the delete there whose groups reach the file first
// are kept too, and the delete's group writes them again after it (they are in the file already), so the
// file ends as the changes were made whichever group ends first.
//
// EndGroup flushes the replacement and its folder to the disk (one flush each); FlushGroup ends one group
// and flushes once for it and whatever of this process's is in the file unflushed; Flush does so for
// every open group, as the store's destruction does (process exit, unloading the library).
#include "registry/Hive.h"

#include "win/AtomicFile.h"

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <optional>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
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

    // The hives set aside as damaged that the set-aside note lists, the note removed: each is told once.
    QStringList TakeSetAside();

    // Whether this process may replace the hive file (the machine hive also not while
    // PELLMARK_REGISTRY_MACHINE_READONLY is set).
    bool Writable();

    // A group of writes; each open group has its own number, never 0.
    using GroupId = std::uint64_t;

    // What a change touches, beside what it does. key: the key it writes into, creates or removes (a
    // hive path). needs: the key that must exist for it (created in the file from this process's view
    // when only another open group made it). value: for a change that sets one value whole in key, its
    // name, so that it takes the place of its group's earlier change of the same value (a key held open
    // and written without end keeps one change per value). removes: the change deletes key, or with
    // keepsKey empties it; the other groups' earlier changes inside it go once the group is in the file
    // (they went from the tree at once, but stay their groups' to write until then).
    struct SScope
    {
        QStringList key;
        QStringList needs;
        std::optional<QString> value;
        bool removes = false;
        bool keepsKey = false;
    };

    // Lets change edit the tree, which Refresh has brought up to date: change returns a result code and
    // sets changed when it edited something. A change that succeeded joins the group; it is applied
    // again to a newer file, so it must own what it uses. A failed change, or a group's first change
    // that cannot be written, drops what it did from memory.
    using Change = std::function<DWORD(SHiveKey& root, bool& changed)>;
    DWORD Modify(GroupId group, Change change, SScope scope);

    // Writes the group's changes into the file in one replacement (nothing when there are none), over
    // the file as it stands. A key the group wrote into that only another open group of this process
    // created goes to the file with it (empty), so the write is not lost. When the replacement fails,
    // the group's changes are gone from memory too; the hive keeps its old contents and the other
    // groups stay as they were.
    DWORD EndGroup(GroupId group, win::EFlush flush = win::EFlush::Now);
    // Ends every open group, each in a replacement of its own; the first failure is the answer.
    DWORD EndGroups(win::EFlush flush);
    // Ends the group (0: none) and puts the file on the disk with what this process put in place
    // unflushed; the other open groups stay open.
    DWORD FlushGroup(GroupId group);
    // Ends every open group and puts the file on the disk.
    DWORD Flush();

    // Forgets the cached tree, the open groups and the default folder.
    void Reset();

    QString RootName() const;
    // The hive file's path as the folder setting gives it now.
    const QString& Path()
    {
        SyncPath();
        return m_path;
    }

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

    // An open group's replacement file and what it holds.
    struct SGroup
    {
        std::unique_ptr<win::CAtomicFile> file; // made at the group's first change
        QByteArray bytes;
        std::unordered_map<QString, std::size_t> values; // the change in m_pending setting each value
    };
    // The group of a change that is in the file already.
    static constexpr GroupId kWritten = 0;
    struct SPending
    {
        GroupId group = 0;  // kWritten once its group is in the file
        Change change;      // empty once a later change of the group set the same value
        QStringList folded; // SScope's key, by folded names
        QStringList needs;
        QString slot; // the value the change sets whole, when it does
        bool removes = false;
        bool keepsKey = false;
    };

    void SyncPath();
    void AdoptGroup();
    void DropGroup(GroupId group);
    void DropGroups();
    void RemovePending(const std::function<bool(const SPending&)>& remove);
    static bool Takes(const SPending& removal, const SPending& pending);
    void ForgetWritten(GroupId group);
    void ForgetSettled();
    void ClearDeletedSubkeys(SHiveKey& tree, std::size_t index) const;
    void Replay();
    DWORD FlushFile(DWORD result);
    DWORD WriteGroup(GroupId group, SGroup& state, win::EFlush flush);
    std::unique_ptr<win::CAtomicFile> NewGroupFile() const;
    DWORD WriteGroupFile(SGroup& state, const QByteArray& bytes);
    DWORD StatFile(SIdentity* identity);
    DWORD Load(bool lockHeld, bool compareBytes, int attempt = 0);
    DWORD SetAside(const SIdentity& identity, const QString& reason, bool lockHeld, int attempt);
    DWORD Save(SGroup& state, const QByteArray& bytes, win::EFlush flush);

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

    std::vector<SPending> m_pending;    // every open group's changes, in the order they were made
    std::size_t m_replaced = 0;         // entries of m_pending whose change a later one took the place of
    std::map<GroupId, SGroup> m_groups; // the open groups that changed something, oldest first
    GroupId m_serialized = 0;           // the group whose file holds the tree as it stands, if any
    bool m_unflushed = false;           // a replacement of this process was put in place without a flush
    pid_t m_owner = 0;                  // the process the groups and m_unflushed belong to
    std::uint64_t m_lookedIn = 0;       // the read batch whose look at the file found m_root current
};

// The outermost CReadBatch open on this thread (0: none); each has its own number.
std::uint64_t CurrentReadBatch() noexcept;

void SetHiveProblem(const QString& problem);
QString HiveProblem();
void ClearHiveProblem();

// The file beside the user hive that lists, one path a line, the damaged user hives set aside and not yet
// taken (TakeSetAsideUserHives).
QString SetAsideNote(const QString& hive);
} // namespace reg
