/*
 * Implements registry-style calls over two hive stores, the user's and the machine's, with the
 * classes root shown as a merge of the Software\Classes branch of both. A call takes a copy of its
 * handle from the handle table, locks the hives behind the handle's root, refreshes them, resolves
 * the path to tree nodes and then reads them or passes an edit to the store. Handles opened from
 * one another share a group. A group's changes go to the file when its last handle closes or on a
 * flush, while a write made directly through a predefined root goes there at once.
 */
#include "registry/Registry.h"

#include "registry/HiveStore.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

using namespace Qt::StringLiterals;

namespace reg
{
namespace
{
enum class ERoot
{
    ClassesRoot,
    CurrentUser,
    LocalMachine,
};

constexpr std::uintptr_t kFirstRoot = 0x80000000u;
constexpr std::uintptr_t kRootCount = 3;
// Asking for even one of these rights makes an open depend on the hive being writable, since the
// callers test for a non-zero overlap. KEY_READ alone has none of them, so keys of a hive that
// cannot be written still open for reading.
constexpr DWORD kWriteAccess =
    KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE | WRITE_DAC | WRITE_OWNER;
// Unlike kWriteAccess, these rights must all be present on the handle before its key may be
// emptied.
constexpr DWORD kEmptyTreeAccess = DELETE | KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE | KEY_SET_VALUE;

// Get hands out a copy, so a call works on a snapshot and does not see the handle being marked
// deleted afterwards. That is why the callers look the path up again once the hives are locked.
struct SHandle
{
    ERoot root = ERoot::CurrentUser;
    QStringList path; // below the root, as the caller spelt it
    // The path passed through FoldName, computed once when the handle is added, so that
    // MarkDeleted can compare names without folding those of every open handle again.
    QStringList folded;
    DWORD access = 0;
    bool predefined = false;
    // A deleted handle stays in the table: it still counts as a member of its group and has to be
    // closed like any other.
    bool deleted = false;
    CHiveStore::GroupId group = 0; // 0 for a predefined root
};

// A group of handles: one opened from a predefined root and those opened from it, from them and so on.
// What they write reaches the hive files when the last of them is closed, apart from other groups.
struct SGroup
{
    // Add raises this and Remove lowers it; the entry is dropped at zero, which is the moment the
    // group's changes are due in the files.
    int handles = 0;
    // The two flags tell RegCloseKey which stores to lock and end the group in. A group that only
    // read leaves both false, and closing it takes no hive mutex.
    bool wroteUser = false;
    bool wroteMachine = false;
};

QStringList FoldPath(const QStringList& path)
{
    QStringList folded;
    folded.reserve(path.size());
    for (const QString& part : path)
        folded.append(FoldName(part));
    return folded;
}

// Open handles by number. Numbers are never handed out twice, so a closed handle stays invalid.
class CHandleTable
{
public:
    // The group a write or an opening through parent belongs to: parent's, or for a predefined root a
    // new one. Numbers are never handed out twice.
    CHiveStore::GroupId GroupFor(const SHandle& parent)
    {
        // The number only has to be unique, so relaxed ordering is enough and the table's mutex is
        // not needed. A new number has no entry in m_groups until Add registers a handle under it.
        return parent.group != 0 ? parent.group : m_nextGroup.fetch_add(1, std::memory_order_relaxed);
    }

    // A handle of group (GroupFor its parent); wrote names the hive the opening wrote to, if any.
    HKEY Add(const SHandle& parent, const QStringList& path, DWORD access, CHiveStore::GroupId group,
             std::optional<EHive> wrote)
    {
        std::lock_guard lock(m_mutex);
        m_next += 4;
        // Handle numbers go up in steps of 4 and would land on 0x80000000, which Get takes for a
        // predefined root. The counter then jumps to 0x80000000 + 12 = 0x8000000C, past the
        // reserved range and still a multiple of 4.
        if (m_next >= kFirstRoot && m_next < kFirstRoot + kRootCount)
            m_next = kFirstRoot + 4 * kRootCount;
        m_handles.emplace(m_next, SHandle{parent.root, path, FoldPath(path), access, false, false, group});
        // The first handle of a group creates its entry here with a count of zero, which the next
        // line raises to one.
        SGroup& members = m_groups[group];
        ++members.handles;
        if (wrote)
            (*wrote == EHive::User ? members.wroteUser : members.wroteMachine) = true;
        return reinterpret_cast<HKEY>(m_next);
    }

    void NoteWrite(const SHandle& handle, EHive hive)
    {
        std::lock_guard lock(m_mutex);
        // The group can be gone by now if another thread closed its last handle after the caller
        // copied this one; the write is then not noted.
        if (const auto it = m_groups.find(handle.group); it != m_groups.end())
            (hive == EHive::User ? it->second.wroteUser : it->second.wroteMachine) = true;
    }

    // Fills handle for a deleted key too, before answering ERROR_KEY_DELETED. RegFlushKey relies
    // on this, as it still needs the root and the group of such a handle. Only
    // ERROR_INVALID_HANDLE leaves the output untouched.
    DWORD Get(HKEY key, SHandle* handle)
    {
        const auto number = reinterpret_cast<std::uintptr_t>(key);
        if (number >= kFirstRoot && number < kFirstRoot + kRootCount)
        {
            // Indexed by the distance from the first root: HKEY_CURRENT_USER is 0x80000001, so
            // index 1 gives ERoot::CurrentUser. The order here must follow the numeric order of
            // the predefined keys.
            constexpr ERoot roots[] = {ERoot::ClassesRoot, ERoot::CurrentUser, ERoot::LocalMachine};
            *handle = SHandle{roots[number - kFirstRoot], {}, {}, KEY_ALL_ACCESS, true, false};
            return ERROR_SUCCESS;
        }
        std::lock_guard lock(m_mutex);
        const auto it = m_handles.find(number);
        if (it == m_handles.end())
            return ERROR_INVALID_HANDLE;
        *handle = it->second;
        return handle->deleted ? ERROR_KEY_DELETED : ERROR_SUCCESS;
    }

    // Removes the handle; ended receives its group when it was the group's last handle, else nothing,
    // and id the group's number.
    bool Remove(HKEY key, SGroup* ended, CHiveStore::GroupId* id)
    {
        *ended = {};
        std::lock_guard lock(m_mutex);
        const auto it = m_handles.find(reinterpret_cast<std::uintptr_t>(key));
        if (it == m_handles.end())
            return false;
        *id = it->second.group;
        // The group is looked up before the erase, because the handle's entry, and the group
        // number in it, is gone afterwards.
        const auto group = m_groups.find(it->second.group);
        m_handles.erase(it);
        if (group != m_groups.end() && --group->second.handles == 0)
        {
            *ended = group->second;
            m_groups.erase(group);
        }
        return true;
    }

    // Marks the handles of the hive's own root on the key at hivePath (when includeKey) and below it: a
    // key created later under the same name is another key for them.
    void MarkDeleted(EHive hive, const QStringList& hivePath, bool includeKey)
    {
        const ERoot root = hive == EHive::User ? ERoot::CurrentUser : ERoot::LocalMachine;
        const QStringList folded = FoldPath(hivePath);
        std::lock_guard lock(m_mutex);
        for (auto& [number, handle] : m_handles)
        {
            // A handle with a shorter path cannot be at or below the deleted key. This test also
            // keeps std::equal from reading past the end of handle.folded.
            if (handle.root != root || handle.folded.size() < folded.size())
                continue;
            if (!includeKey && handle.folded.size() == folded.size())
                continue;
            // Compares whole path components, not characters: deleting Software\Foo marks handles
            // on Software\Foo and Software\Foo\Bar but not one on Software\Foobar.
            if (std::equal(folded.begin(), folded.end(), handle.folded.begin()))
                handle.deleted = true;
        }
    }

    // The counters keep their values, so a handle number from before the call stays invalid
    // instead of naming a handle opened later.
    void Clear()
    {
        std::lock_guard lock(m_mutex);
        m_handles.clear();
        m_groups.clear();
    }

private:
    // Add, NoteWrite and MarkDeleted take this while their callers hold hive mutexes. The order is
    // therefore hive first, table second, and no method of this class may take a hive mutex while
    // holding this one.
    std::mutex m_mutex;
    std::unordered_map<std::uintptr_t, SHandle> m_handles;
    std::unordered_map<CHiveStore::GroupId, SGroup> m_groups;
    // Raised before use, so the first handle is 0x1004.
    std::uintptr_t m_next = 0x1000;
    // Starts at 1 because group 0 marks a predefined root, for which GroupFor draws a new number
    // each time.
    std::atomic<CHiveStore::GroupId> m_nextGroup{1};
};

CHandleTable& Handles()
{
    static CHandleTable table;
    return table;
}

CHiveStore& UserStore()
{
    return CHiveStore::Get(EHive::User);
}

CHiveStore& MachineStore()
{
    return CHiveStore::Get(EHive::Machine);
}

const QStringList& ClassesPrefix()
{
    static const QStringList prefix{u"Software"_s, u"Classes"_s};
    return prefix;
}

// Holds the mutexes of the hives behind a root, always the user's before the machine's.
class CRootLock
{
public:
    explicit CRootLock(ERoot root)
    {
        // The classes root passes both tests and so locks both hives, while each of the other
        // roots locks one. Any code that needs both must keep to this order or use a
        // deadlock-avoiding lock, or two threads could each wait for the other.
        if (root != ERoot::LocalMachine)
            m_user = std::unique_lock(UserStore().Mutex());
        if (root != ERoot::CurrentUser)
            m_machine = std::unique_lock(MachineStore().Mutex());
    }

private:
    std::unique_lock<std::mutex> m_user;
    std::unique_lock<std::mutex> m_machine;
};

// A read inside a CReadBatch may take the tree of the batch's first look at the file; a write never does.
enum class EUse
{
    Read,
    Write,
};

// Must run with the root's hives locked. For the classes root a failure of the user's store is
// returned before the machine's is looked at, so a merged view is not built from only one current
// hive.
DWORD RefreshRoot(ERoot root, EUse use)
{
    const bool forRead = use == EUse::Read;
    if (root != ERoot::LocalMachine)
    {
        if (const DWORD result = UserStore().Refresh(forRead); result != ERROR_SUCCESS)
            return result;
    }
    if (root != ERoot::CurrentUser)
        return MachineStore().Refresh(forRead);
    return ERROR_SUCCESS;
}

// A key as seen through a root: one node, or for the classes root up to two (the user's first).
struct SView
{
    std::vector<const SHiveKey*> nodes;
    bool exists = false;
};

SView View(ERoot root, const QStringList& path)
{
    SView view;
    switch (root)
    {
    case ERoot::CurrentUser:
    case ERoot::LocalMachine:
        if (const SHiveKey* node =
                (root == ERoot::CurrentUser ? UserStore() : MachineStore()).Root().Find(path))
            view.nodes.push_back(node);
        break;
    case ERoot::ClassesRoot:
        // The user's store comes first, and the order matters: FindValue, Values and Subkeys let
        // the earlier node win when both hives have the same name.
        for (CHiveStore* store : {&UserStore(), &MachineStore()})
        {
            if (const SHiveKey* node = store->Root().Find(ClassesPrefix() + path))
                view.nodes.push_back(node);
        }
        break;
    }
    // A root always exists, even while the classes keys are still missing from both hives.
    view.exists = !view.nodes.empty() || path.isEmpty();
    return view;
}

struct STarget
{
    CHiveStore* store = nullptr;
    EHive hive = EHive::User;
    QStringList hivePath;
};

STarget MakeTarget(EHive hive, const QStringList& hivePath)
{
    return {hive == EHive::User ? &UserStore() : &MachineStore(), hive, hivePath};
}

// Where a change to the existing key at path goes.
STarget WriteTarget(ERoot root, const QStringList& path)
{
    switch (root)
    {
    case ERoot::CurrentUser:
        return MakeTarget(EHive::User, path);
    case ERoot::LocalMachine:
        return MakeTarget(EHive::Machine, path);
    case ERoot::ClassesRoot:
        break;
    }
    const QStringList hivePath = ClassesPrefix() + path;
    const bool perUser = !path.isEmpty() && UserStore().Root().Find(hivePath);
    return MakeTarget(perUser ? EHive::User : EHive::Machine, hivePath);
}

// Where new keys below the existing key at parentPath go.
STarget CreateTarget(ERoot root, const QStringList& parentPath, const QStringList& path)
{
    if (root != ERoot::ClassesRoot)
        return WriteTarget(root, path);
    const bool perUser = !parentPath.isEmpty() && UserStore().Root().Find(ClassesPrefix() + parentPath);
    return MakeTarget(perUser ? EHive::User : EHive::Machine, ClassesPrefix() + path);
}

// Refuses NUL, line breaks and unpaired surrogates. An empty name passes, which a value may have;
// for key names SplitPath turns empty parts away first.
bool ValidName(QStringView name, qsizetype maxLength)
{
    if (name.size() > maxLength)
        return false;
    for (QChar c : name)
    {
        if (c == QChar::Null || c == u'\r' || c == u'\n')
            return false;
    }
    return name.isValidUtf16();
}

// An empty subKey gives no parts and succeeds, which the callers read as the key itself. After a
// failure parts may hold the components accepted so far and must not be used.
DWORD SplitPath(const QString& subKey, QStringList* parts)
{
    parts->clear();
    QStringView view(subKey);
    if (view.isEmpty())
        return ERROR_SUCCESS;
    if (view.endsWith(u'\\'))
        view.chop(1);
    for (QStringView part : view.split(u'\\'))
    {
        if (part.isEmpty())
            return ERROR_BAD_PATHNAME;
        if (!ValidName(part, kMaxKeyNameLength))
            return ERROR_INVALID_PARAMETER;
        parts->append(part.toString());
    }
    return ERROR_SUCCESS;
}

const SHiveValue* FindValue(const SView& view, QStringView name)
{
    for (const SHiveKey* node : view.nodes)
    {
        if (const SHiveValue* value = node->Value(name))
            return value;
    }
    return nullptr;
}

// Values and subkeys in enumeration order, the first node's winning where names meet.
std::vector<const SHiveValue*> Values(const SView& view)
{
    // The map sorts by folded name and try_emplace keeps the entry already there. If the user's
    // node has a and c and the machine's has a and b, the result is a, b, c with the user's a.
    std::map<QString, const SHiveValue*> merged;
    for (const SHiveKey* node : view.nodes)
    {
        for (const auto& [folded, value] : node->values)
            merged.try_emplace(folded, &value);
    }
    std::vector<const SHiveValue*> values;
    values.reserve(merged.size());
    for (const auto& [folded, value] : merged)
        values.push_back(value);
    return values;
}

// Only this level is merged. Where both hives have a subkey, the node returned is the first one
// and lacks the other's children, so use it for its name and resolve the path through View to go
// deeper.
std::vector<const SHiveKey*> Subkeys(const SView& view)
{
    std::map<QString, const SHiveKey*> merged;
    for (const SHiveKey* node : view.nodes)
    {
        for (const auto& [folded, child] : node->subkeys)
            merged.try_emplace(folded, child.get());
    }
    std::vector<const SHiveKey*> subkeys;
    subkeys.reserve(merged.size());
    for (const auto& [folded, child] : merged)
        subkeys.push_back(child);
    return subkeys;
}

// With data given, cbData must be given too; the callers check that. For a value of 10 bytes and a
// buffer of 4, the type is set, cbData becomes 10, the buffer stays untouched and the answer is
// ERROR_MORE_DATA, so the caller can retry with enough room.
DWORD CopyOut(const SHiveValue& value, DWORD* type, BYTE* data, DWORD* cbData)
{
    if (type)
        *type = value.type;
    const auto size = static_cast<DWORD>(value.data.size());
    if (!data)
    {
        if (cbData)
            *cbData = size;
        return ERROR_SUCCESS;
    }
    if (*cbData < size)
    {
        *cbData = size;
        return ERROR_MORE_DATA;
    }
    // An empty value may come with a null source pointer, which memcpy does not allow even for
    // zero bytes.
    if (size > 0)
        std::memcpy(data, value.data.constData(), size);
    *cbData = size;
    return ERROR_SUCCESS;
}

// Runs read on the key of an open handle that has the needed rights, with its hives locked and current.
template <typename F> DWORD ReadKey(HKEY key, DWORD needed, F&& read)
{
    SHandle handle;
    if (const DWORD result = Handles().Get(key, &handle); result != ERROR_SUCCESS)
        return result;
    // Every needed right must be there, not just one of them. Predefined roots carry
    // KEY_ALL_ACCESS and so pass.
    if ((handle.access & needed) != needed)
        return ERROR_ACCESS_DENIED;
    CRootLock lock(handle.root);
    if (const DWORD result = RefreshRoot(handle.root, EUse::Read); result != ERROR_SUCCESS)
        return result;
    const SView view = View(handle.root, handle.path);
    if (!view.exists)
        return ERROR_KEY_DELETED;
    return read(view);
}

// After a write of group through handle into target: a write through a predefined root is a group of its
// own and goes to the file at once; any other joins the handle's group.
DWORD Wrote(const SHandle& handle, CHiveStore::GroupId group, const STarget& target)
{
    // No handle in the table carries the group number drawn for this write, so no later close
    // would bring it to the file.
    if (handle.predefined)
        return target.store->EndGroup(group);
    Handles().NoteWrite(handle, target.hive);
    return ERROR_SUCCESS;
}

// Runs edit on the stored key behind an open handle (KEY_SET_VALUE) with the handle's hives locked. The
// edit is kept to be applied again over a newer file, so it owns what it uses; setsValue names the value
// it sets whole, if it does.
template <typename F> DWORD EditValues(HKEY key, F&& edit, std::optional<QString> setsValue = std::nullopt)
{
    SHandle handle;
    if (const DWORD result = Handles().Get(key, &handle); result != ERROR_SUCCESS)
        return result;
    if (!(handle.access & KEY_SET_VALUE))
        return ERROR_ACCESS_DENIED;
    CRootLock lock(handle.root);
    // A write refreshes without the batch's older tree, so that the existence check and the choice
    // of hive below rest on the current file.
    if (const DWORD result = RefreshRoot(handle.root, EUse::Write); result != ERROR_SUCCESS)
        return result;
    if (!View(handle.root, handle.path).exists)
        return ERROR_KEY_DELETED;
    const STarget target = WriteTarget(handle.root, handle.path);
    const bool isClassesRoot = handle.root == ERoot::ClassesRoot && handle.path.isEmpty();
    const CHiveStore::GroupId group = Handles().GroupFor(handle);
    const DWORD status =
        target.store->Modify(group,
                             [hivePath = target.hivePath, isClassesRoot,
                              edit = std::forward<F>(edit)](SHiveKey& root, bool& changed) -> DWORD
                             {
                                 // The node is found by path inside the edit rather than taken
                                 // from the view above, because the edit can run again on another
                                 // tree in which the old pointer means nothing.
                                 SHiveKey* node = root.Find(hivePath);
                                 if (!node && isClassesRoot)
                                 {
                                     // The classes root exists before any class key does.
                                     node = &root;
                                     // Walks down from the hive root and adds what is missing,
                                     // here Software and then Classes. Adding either marks the
                                     // tree as changed even if the edit itself changes nothing.
                                     for (const QString& part : hivePath)
                                     {
                                         bool created = false;
                                         node = &node->AddSubkey(part, &created);
                                         changed = changed || created;
                                     }
                                 }
                                 if (!node)
                                     return ERROR_KEY_DELETED;
                                 return edit(*node, changed);
                             },
                             {target.hivePath, target.hivePath, std::move(setsValue)});
    return status == ERROR_SUCCESS ? Wrote(handle, group, target) : status;
}

// The base of the typed getters. It returns the stored bytes whole under a single lock, so they
// need no size query first, and it writes the outputs only when the value is found.
DWORD QueryRaw(HKEY key, const QString& name, DWORD* type, QByteArray* data)
{
    return ReadKey(key, KEY_QUERY_VALUE,
                   [&](const SView& view) -> DWORD
                   {
                       const SHiveValue* value = FindValue(view, name);
                       if (!value)
                           return ERROR_FILE_NOT_FOUND;
                       *type = value->type;
                       *data = value->data;
                       return ERROR_SUCCESS;
                   });
}

DWORD SetRaw(HKEY key, const QString& name, DWORD type, const QByteArray& data)
{
    // A value the hive reader would refuse would cost the whole hive on the next read.
    if (!ValidName(name, kMaxValueNameLength) || data.size() > kMaxValueBytes)
        return ERROR_INVALID_PARAMETER;
    // The lambda captures name and data by value because the store may keep it after this call
    // returns. The name is also passed on separately, since this edit replaces the value as a
    // whole.
    return EditValues(
        key,
        [name, type, data](SHiveKey& node, bool& changed) -> DWORD
        {
            // SetValue stands on the left so that it runs in any case. With changed first, an edit
            // that had just created the classes root would skip storing the value.
            changed = node.SetValue(name, type, data) || changed;
            return ERROR_SUCCESS;
        },
        name);
}

// An odd last byte is dropped: 5 bytes give 2 units. The casts to unsigned char keep a byte such
// as 0xE9 from being sign-extended and setting the high bits of the unit.
QString FromUtf16Le(const QByteArray& data)
{
    QString text(data.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(static_cast<char16_t>(static_cast<unsigned char>(data.at(2 * i)) |
                                              static_cast<unsigned char>(data.at(2 * i + 1)) << 8));
    return text;
}

// Appends to what data already holds, so SetMultiString can chain calls, and adds a terminator
// after the text. For ab the bytes are 61 00 62 00 00 00, in this order on any machine.
void AppendUtf16Le(QByteArray& data, QStringView text)
{
    for (QChar c : text)
    {
        data.append(static_cast<char>(c.unicode() & 0xFF));
        data.append(static_cast<char>(c.unicode() >> 8));
    }
    data.append(2, '\0');
}
} // namespace

DWORD RegCreateKeyEx(HKEY key, const QString& subKey, DWORD access, HKEY* result, DWORD* disposition)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    SHandle parent;
    if (const DWORD status = Handles().Get(key, &parent); status != ERROR_SUCCESS)
        return status;
    QStringList parts;
    if (const DWORD status = SplitPath(subKey, &parts); status != ERROR_SUCCESS)
        return status;
    // A predefined root is handed back as itself instead of getting a table entry. An empty subKey
    // on an ordinary handle goes on and yields a second handle to the same key, in the same group
    // and with its own access.
    if (parts.isEmpty() && parent.predefined)
    {
        *result = key;
        if (disposition)
            *disposition = REG_OPENED_EXISTING_KEY;
        return ERROR_SUCCESS;
    }

    const QStringList path = parent.path + parts;
    CRootLock lock(parent.root);
    if (const DWORD status = RefreshRoot(parent.root, EUse::Write); status != ERROR_SUCCESS)
        return status;
    if (!View(parent.root, parent.path).exists)
        return ERROR_KEY_DELETED;
    // Counts how much of the path exists. From a handle on Software with subKey A\B\C and only A
    // present, depth starts at 1 and stops at 2 of 4, so B and C are to be created.
    qsizetype depth = parent.path.size();
    while (depth < path.size() && View(parent.root, path.mid(0, depth + 1)).exists)
        ++depth;
    const CHiveStore::GroupId group = Handles().GroupFor(parent);

    std::optional<EHive> created;
    if (depth == path.size())
    {
        if ((access & kWriteAccess) && !WriteTarget(parent.root, path).store->Writable())
            return ERROR_ACCESS_DENIED;
    }
    else
    {
        // The right to create subkeys is asked of the parent handle only when something is
        // missing; opening an existing key through this function does not need it.
        if (!(parent.access & KEY_CREATE_SUB_KEY))
            return ERROR_ACCESS_DENIED;
        const STarget target = CreateTarget(parent.root, path.mid(0, depth), path);
        // The hive path without the parts taken from subKey, which is the parent handle's own key:
        // for Software\A\B\C opened as B\C it is the first 4 - 2 = 2 parts, Software\A.
        const QStringList parentHivePath = target.hivePath.mid(0, target.hivePath.size() - parts.size());
        // Where the check is left out, the edit creates any missing key on the way. A class key
        // needs this while Software\Classes is not yet in the hive.
        const bool checkParent = !parent.predefined && parent.root != ERoot::ClassesRoot;
        // The key is missing from this process's view, so a change that succeeds creates it.
        const DWORD status = target.store->Modify(
            group,
            [checkParent, parentHivePath, hivePath = target.hivePath](SHiveKey& root, bool& changed) -> DWORD
            {
                // Another process may have deleted the parent meanwhile; it is not brought back.
                if (checkParent && !root.Find(parentHivePath))
                    return ERROR_KEY_DELETED;
                // Starts from the hive root, not from the deepest existing key, so the same edit
                // also works on a newer tree in which some of the keys have appeared or vanished.
                SHiveKey* node = &root;
                for (const QString& part : hivePath)
                {
                    bool created = false;
                    node = &node->AddSubkey(part, &created);
                    changed = changed || created;
                }
                return ERROR_SUCCESS;
            },
            {target.hivePath, checkParent ? parentHivePath : QStringList()});
        if (status != ERROR_SUCCESS)
            return status;
        created = target.hive;
    }
    // The new key is written with the group of its handle.
    *result = Handles().Add(parent, path, access, group, created);
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

DWORD RegOpenKeyEx(HKEY key, const QString& subKey, DWORD access, HKEY* result)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    SHandle parent;
    if (const DWORD status = Handles().Get(key, &parent); status != ERROR_SUCCESS)
        return status;
    QStringList parts;
    if (const DWORD status = SplitPath(subKey, &parts); status != ERROR_SUCCESS)
        return status;
    if (parts.isEmpty() && parent.predefined)
    {
        *result = key;
        return ERROR_SUCCESS;
    }

    const QStringList path = parent.path + parts;
    CRootLock lock(parent.root);
    if (const DWORD status = RefreshRoot(parent.root, EUse::Read); status != ERROR_SUCCESS)
        return status;
    // The two lookups tell the failures apart: ERROR_KEY_DELETED when the handle's own key is
    // gone, ERROR_FILE_NOT_FOUND when only the requested one is missing.
    if (!View(parent.root, parent.path).exists)
        return ERROR_KEY_DELETED;
    if (!View(parent.root, path).exists)
        return ERROR_FILE_NOT_FOUND;
    // Refuses write access at opening time, so the caller learns of a read-only hive before its
    // first write. For a class key this asks the hive that a later change would go to.
    if ((access & kWriteAccess) && !WriteTarget(parent.root, path).store->Writable())
        return ERROR_ACCESS_DENIED;
    *result = Handles().Add(parent, path, access, Handles().GroupFor(parent), std::nullopt);
    return ERROR_SUCCESS;
}

DWORD RegCloseKey(HKEY key)
{
    const auto number = reinterpret_cast<std::uintptr_t>(key);
    // Predefined roots are not in the table and hold no group, so closing one succeeds without
    // doing anything.
    if (number >= kFirstRoot && number < kFirstRoot + kRootCount)
        return ERROR_SUCCESS;
    SGroup ended;
    CHiveStore::GroupId group = 0;
    // The handle is gone from here on, even if writing the group fails below; a failure code does
    // not mean that the close can be repeated. Remove has released the table's mutex by the time
    // the hive mutexes are taken.
    if (!Handles().Remove(key, &ended, &group))
        return ERROR_INVALID_HANDLE;
    // The group's last handle: what it wrote goes to the files, and the first failure is the answer.
    DWORD result = ERROR_SUCCESS;
    if (ended.wroteUser)
    {
        std::lock_guard lock(UserStore().Mutex());
        result = UserStore().EndGroup(group);
    }
    if (ended.wroteMachine)
    {
        std::lock_guard lock(MachineStore().Mutex());
        const DWORD machine = MachineStore().EndGroup(group);
        if (result == ERROR_SUCCESS)
            result = machine;
    }
    return result;
}

DWORD RegFlushKey(HKEY key)
{
    SHandle handle;
    // A handle to a deleted key is let through, because its group may still hold changes to be
    // written, the deletion itself among them.
    if (const DWORD status = Handles().Get(key, &handle); status == ERROR_INVALID_HANDLE)
        return status;
    // Only the handle's own group is ended: another group written half way would be in the file without
    // the rest of it, and a failure would be answered to someone else than its writer.
    CRootLock lock(handle.root);
    DWORD result = ERROR_SUCCESS;
    if (handle.root != ERoot::LocalMachine)
        result = UserStore().FlushGroup(handle.group);
    if (handle.root != ERoot::CurrentUser)
    {
        // The machine's hive is flushed even when the user's has failed, so one bad file does not
        // hold back the other; the first failure is still the one returned.
        const DWORD machine = MachineStore().FlushGroup(handle.group);
        if (result == ERROR_SUCCESS)
            result = machine;
    }
    return result;
}

DWORD RegQueryValueEx(HKEY key, const QString& name, DWORD* type, BYTE* data, DWORD* cbData)
{
    if (data && !cbData)
        return ERROR_INVALID_PARAMETER;
    return ReadKey(key, KEY_QUERY_VALUE,
                   [&](const SView& view) -> DWORD
                   {
                       const SHiveValue* value = FindValue(view, name);
                       return value ? CopyOut(*value, type, data, cbData) : ERROR_FILE_NOT_FOUND;
                   });
}

DWORD RegSetValueEx(HKEY key, const QString& name, DWORD type, const BYTE* data, DWORD cbData)
{
    if (!data && cbData > 0)
        return ERROR_INVALID_PARAMETER;
    const QByteArray bytes =
        cbData > 0 ? QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(cbData))
                   : QByteArray();
    return SetRaw(key, name, type, bytes);
}

// The merged list is built anew for each call, so an index is stable only while the key does not
// change. Deleting the subkey at index 0 moves the next one to 0, and a loop that deletes while
// counting up would skip keys.
DWORD RegEnumKeyEx(HKEY key, DWORD index, QString* name)
{
    if (!name)
        return ERROR_INVALID_PARAMETER;
    return ReadKey(key, KEY_ENUMERATE_SUB_KEYS,
                   [&](const SView& view) -> DWORD
                   {
                       const std::vector<const SHiveKey*> subkeys = Subkeys(view);
                       if (index >= subkeys.size())
                           return ERROR_NO_MORE_ITEMS;
                       *name = subkeys[index]->name;
                       return ERROR_SUCCESS;
                   });
}

// If the buffer is too small, name and type are already set when ERROR_MORE_DATA comes back, and
// the same index can be asked for again.
DWORD RegEnumValue(HKEY key, DWORD index, QString* name, DWORD* type, BYTE* data, DWORD* cbData)
{
    if (!name || (data && !cbData))
        return ERROR_INVALID_PARAMETER;
    return ReadKey(key, KEY_QUERY_VALUE,
                   [&](const SView& view) -> DWORD
                   {
                       const std::vector<const SHiveValue*> values = Values(view);
                       if (index >= values.size())
                           return ERROR_NO_MORE_ITEMS;
                       *name = values[index]->name;
                       return CopyOut(*values[index], type, data, cbData);
                   });
}

// Name lengths are in UTF-16 units without a terminator, data lengths in bytes as stored, so ab
// written by SetString counts as 6. For the classes root the numbers describe the merged key and
// match what the enumerations return.
DWORD RegQueryInfoKey(HKEY key, DWORD* subKeys, DWORD* maxSubKeyLength, DWORD* values,
                      DWORD* maxValueNameLength, DWORD* maxValueLength)
{
    return ReadKey(key, KEY_QUERY_VALUE,
                   [&](const SView& view) -> DWORD
                   {
                       const std::vector<const SHiveKey*> subkeyList = Subkeys(view);
                       const std::vector<const SHiveValue*> valueList = Values(view);
                       DWORD longestKey = 0;
                       for (const SHiveKey* child : subkeyList)
                           longestKey = std::max(longestKey, static_cast<DWORD>(child->name.size()));
                       DWORD longestName = 0;
                       DWORD longestData = 0;
                       for (const SHiveValue* value : valueList)
                       {
                           longestName = std::max(longestName, static_cast<DWORD>(value->name.size()));
                           longestData = std::max(longestData, static_cast<DWORD>(value->data.size()));
                       }
                       if (subKeys)
                           *subKeys = static_cast<DWORD>(subkeyList.size());
                       if (maxSubKeyLength)
                           *maxSubKeyLength = longestKey;
                       if (values)
                           *values = static_cast<DWORD>(valueList.size());
                       if (maxValueNameLength)
                           *maxValueNameLength = longestName;
                       if (maxValueLength)
                           *maxValueLength = longestData;
                       return ERROR_SUCCESS;
                   });
}

DWORD RegDeleteValue(HKEY key, const QString& name)
{
    return EditValues(key,
                      [name](SHiveKey& node, bool& changed) -> DWORD
                      {
                          if (!node.RemoveValue(name))
                              return ERROR_FILE_NOT_FOUND;
                          changed = true;
                          return ERROR_SUCCESS;
                      });
}

namespace
{
// RegDeleteKey and RegDeleteTree: removes the key at subKey below key (with whole, also its subkeys);
// RegDeleteTree with an empty subKey empties key itself instead.
DWORD DeleteKey(HKEY key, const QString& subKey, bool whole)
{
    SHandle handle;
    if (const DWORD status = Handles().Get(key, &handle); status != ERROR_SUCCESS)
        return status;
    QStringList parts;
    if (const DWORD status = SplitPath(subKey, &parts); status != ERROR_SUCCESS)
        return status;
    // An empty subKey means different things: RegDeleteTree empties the key and keeps it, while
    // RegDeleteKey removes the key the handle stands for.
    const bool emptyOnly = whole && parts.isEmpty();
    if (emptyOnly && (handle.access & kEmptyTreeAccess) != kEmptyTreeAccess)
        return ERROR_ACCESS_DENIED;
    const QStringList path = handle.path + parts;
    if (path.isEmpty())
        return ERROR_ACCESS_DENIED; // the predefined roots stay

    CRootLock lock(handle.root);
    if (const DWORD status = RefreshRoot(handle.root, EUse::Write); status != ERROR_SUCCESS)
        return status;
    if (!View(handle.root, handle.path).exists)
        return ERROR_KEY_DELETED;
    if (!View(handle.root, path).exists)
        return ERROR_FILE_NOT_FOUND;
    // For a class key in both hives this picks the user's copy. After its removal the machine's
    // copy shows through, so the key can still be opened.
    const STarget target = WriteTarget(handle.root, path);
    const CHiveStore::GroupId group = Handles().GroupFor(handle);
    const DWORD status = target.store->Modify(
        group,
        [hivePath = target.hivePath, emptyOnly, whole](SHiveKey& root, bool& changed) -> DWORD
        {
            // Removal goes through the parent because the parent's list holds the node.
            SHiveKey* parent = root.Find(hivePath.mid(0, hivePath.size() - 1));
            SHiveKey* node = parent ? parent->Subkey(hivePath.last()) : nullptr;
            if (!node)
                return ERROR_FILE_NOT_FOUND;
            if (emptyOnly)
            {
                // Has to be worked out before Clear, after which both lists are empty and a real
                // change would look like none.
                changed = !node->values.empty() || !node->subkeys.empty();
                node->Clear();
                return ERROR_SUCCESS;
            }
            // Without whole, a key that still has subkeys is refused and the tree is left as it
            // was.
            if (!whole && !node->subkeys.empty())
                return ERROR_ACCESS_DENIED;
            parent->RemoveSubkey(hivePath.last());
            changed = true;
            return ERROR_SUCCESS;
        },
        {target.hivePath, {}, std::nullopt, true, emptyOnly});
    if (status != ERROR_SUCCESS)
        return status;
    // Only after the store has accepted the change. An emptied key keeps its own handles valid and
    // loses those below it; a removed key loses both, possibly including the handle passed in,
    // whose group still gets the write through the copy held here.
    Handles().MarkDeleted(target.hive, target.hivePath, !emptyOnly);
    return Wrote(handle, group, target);
}
} // namespace

DWORD RegDeleteKey(HKEY key, const QString& subKey)
{
    return DeleteKey(key, subKey, false);
}

DWORD RegDeleteTree(HKEY key, const QString& subKey)
{
    return DeleteKey(key, subKey, true);
}

DWORD QueryString(HKEY key, const QString& name, QString* value)
{
    if (!value)
        return ERROR_INVALID_PARAMETER;
    DWORD type = REG_NONE;
    QByteArray data;
    if (const DWORD status = QueryRaw(key, name, &type, &data); status != ERROR_SUCCESS)
        return status;
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        return ERROR_UNSUPPORTED_TYPE;
    QString text = FromUtf16Le(data);
    // The text ends at the first NUL, so the terminator is not returned and anything behind it is
    // dropped. Data stored without a terminator is taken whole.
    const qsizetype end = text.indexOf(QChar::Null);
    if (end >= 0)
        text.truncate(end);
    *value = text;
    return ERROR_SUCCESS;
}

// The terminator is stored as part of the data, so an empty string takes 2 bytes, not 0.
DWORD SetString(HKEY key, const QString& name, const QString& value, DWORD type)
{
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        return ERROR_INVALID_PARAMETER;
    QByteArray data;
    AppendUtf16Le(data, value);
    return SetRaw(key, name, type, data);
}

DWORD QueryDword(HKEY key, const QString& name, DWORD* value)
{
    if (!value)
        return ERROR_INVALID_PARAMETER;
    DWORD type = REG_NONE;
    QByteArray data;
    if (const DWORD status = QueryRaw(key, name, &type, &data); status != ERROR_SUCCESS)
        return status;
    if (type != REG_DWORD)
        return ERROR_UNSUPPORTED_TYPE;
    // Checked before the bytes are read, as a stored REG_DWORD can have any length: RegSetValueEx
    // does not tie the size to the type.
    if (data.size() != 4)
        return ERROR_INVALID_DATA;
    // Least significant byte first: 78 56 34 12 gives 0x12345678. The last byte is widened to
    // DWORD before the shift because, as an int, a value of 0x80 or more would reach the sign bit.
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
    *value = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<DWORD>(bytes[3]) << 24;
    return ERROR_SUCCESS;
}

DWORD SetDword(HKEY key, const QString& name, DWORD value)
{
    QByteArray data(4, '\0');
    // The shift binds tighter than the mask, so each step takes one byte: for 0x12345678, i = 1
    // gives 0x56. This matches the order QueryDword reads.
    for (int i = 0; i < 4; ++i)
        data[i] = static_cast<char>(value >> (8 * i) & 0xFF);
    return SetRaw(key, name, REG_DWORD, data);
}

// Accepts a value of any type and returns its bytes as stored, string terminators included.
DWORD QueryBinary(HKEY key, const QString& name, QByteArray* value, DWORD* type)
{
    if (!value)
        return ERROR_INVALID_PARAMETER;
    DWORD storedType = REG_NONE;
    QByteArray data;
    if (const DWORD status = QueryRaw(key, name, &storedType, &data); status != ERROR_SUCCESS)
        return status;
    *value = data;
    if (type)
        *type = storedType;
    return ERROR_SUCCESS;
}

DWORD SetBinary(HKEY key, const QString& name, const QByteArray& value, DWORD type)
{
    return SetRaw(key, name, type, value);
}

DWORD QueryMultiString(HKEY key, const QString& name, QStringList* value)
{
    if (!value)
        return ERROR_INVALID_PARAMETER;
    DWORD type = REG_NONE;
    QByteArray data;
    if (const DWORD status = QueryRaw(key, name, &type, &data); status != ERROR_SUCCESS)
        return status;
    if (type != REG_MULTI_SZ)
        return ERROR_UNSUPPORTED_TYPE;
    // Texts end at each NUL and the list at an empty text; a writer that left out the last terminators
    // still gives its texts.
    const QString units = FromUtf16Le(data);
    QStringList texts;
    qsizetype start = 0;
    // For ab NUL c NUL NUL the texts are found at 0 and 3, and the empty one at 5 ends the loop.
    // For ab NUL c without terminators the second text runs to the end at 4, and start becomes 5,
    // past the end.
    while (start < units.size())
    {
        qsizetype end = units.indexOf(QChar::Null, start);
        if (end < 0)
            end = units.size();
        if (end == start)
            break;
        texts.append(units.mid(start, end - start));
        start = end + 1;
    }
    *value = texts;
    return ERROR_SUCCESS;
}

DWORD SetMultiString(HKEY key, const QString& name, const QStringList& value)
{
    QByteArray data;
    for (const QString& text : value)
    {
        // An empty text would end the list early when read back, and a NUL inside one would split
        // it in two. As the value is stored only after the loop, a refused list leaves the old
        // value in place.
        if (text.isEmpty() || text.contains(QChar::Null))
            return ERROR_INVALID_PARAMETER;
        AppendUtf16Le(data, text);
    }
    // The empty text that ends the list. The texts ab and c take 6 + 4 + 2 = 12 bytes, and an
    // empty list is just these 2, which reads back as empty.
    data.append(2, '\0');
    return SetRaw(key, name, REG_MULTI_SZ, data);
}

QString LastHiveProblem()
{
    return HiveProblem();
}

QString HiveFile(HKEY root)
{
    if (root != HKEY_CURRENT_USER && root != HKEY_LOCAL_MACHINE && root != HKEY_CLASSES_ROOT)
        return QString();
    // The classes root spans two files and is answered with the user's. Other keys, ordinary
    // handles included, get an empty string above.
    CHiveStore& store = root == HKEY_LOCAL_MACHINE ? MachineStore() : UserStore();
    std::lock_guard lock(store.Mutex());
    return store.Path();
}

QStringList TakeSetAsideUserHives()
{
    std::lock_guard lock(UserStore().Mutex());
    return UserStore().TakeSetAside();
}

void ResetForTests()
{
    {
        // std::scoped_lock takes both mutexes without risk of deadlock, whatever order other
        // threads use. The block ends before the table is cleared, so the table's mutex is not
        // taken under the hive locks here.
        std::scoped_lock lock(UserStore().Mutex(), MachineStore().Mutex());
        // Closing every handle ends every group, as closing them one by one would.
        UserStore().EndGroups(win::EFlush::Now);
        MachineStore().EndGroups(win::EFlush::Now);
        UserStore().Reset();
        MachineStore().Reset();
    }
    Handles().Clear();
    ClearHiveProblem();
}
} // namespace reg
