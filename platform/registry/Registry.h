#pragma once
// The registry as Windows code sees it: keys opened by handle under HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE
// and HKEY_CLASSES_ROOT, typed values, and the system's result codes. Each hive (user, machine) is a text
// file in the registry export format; every function returns ERROR_SUCCESS or a system error code.
//
// Where the hives live: $PELLMARK_REGISTRY_DIR/HKEY_CURRENT_USER.reg and HKEY_LOCAL_MACHINE.reg when that
// variable is set (read on every access); otherwise the user hive is
// <XDG config folder>/pellmark-registry/HKEY_CURRENT_USER.reg and the machine hive
// /var/lib/pellmark-registry/HKEY_LOCAL_MACHINE.reg.
//
// Names: key and value names compare without regard to case and keep the case they were first written
// with; subkey paths separate keys with backslashes (one trailing backslash is allowed); an empty value
// name is the key's default value. Subkeys and values enumerate in the order of their upper-cased names.
//
// Machine writes: a user who may not write the machine hive's file or folder (or any user while
// PELLMARK_REGISTRY_MACHINE_READONLY=1) gets ERROR_ACCESS_DENIED when opening or creating a machine key
// with write access and on every machine write; reads work.
//
// HKEY_CLASSES_ROOT is HKCU\Software\Classes laid over HKLM\Software\Classes. Reads see both: a key
// exists when it exists in either; values and subkeys are the union, the per-user one winning when a name
// is in both. Writes (values, opening with write access, deleting) go to the per-user key when the key
// exists per user, else to the machine key. A new key goes per user when its parent key exists per user
// (the classes root itself does not count), else to the machine part; so new top-level class keys land in
// the machine part, as they do for the system.
//
// Damaged hives: a hive file that cannot be read as export text is renamed to
// <hive file>.corrupt-<yyyyMMdd-HHmmss> beside it (-2, -3 ... appended when that name is taken; nothing is
// overwritten) and the operation that met it returns ERROR_BADDB; later operations start from an empty
// hive. While the file cannot be moved (no write access), every operation on that hive returns ERROR_BADDB,
// until the file is mended or a process that may write it sets it aside. LastHiveProblem() tells what
// happened, and TakeSetAsideUserHives() tells a program of the user hives any process set aside.
//
// Handles: each open gives its own handle; closing a predefined root does nothing. A handle whose key was
// deleted (in this process, or by anyone when the key is gone) answers ERROR_KEY_DELETED, even after a key
// of that name is created again in this process. All functions are safe to call from any thread.
//
// Writes: this process sees a write at once; the hive file gets writes in groups. A handle opened from a
// predefined root begins a group, and a handle opened from a handle of a group joins it. Any number of
// groups may be open at once, in one thread or in several. What a group writes (values, keys created,
// keys deleted), and only that, reaches the file in one atomic replacement when the group's last handle
// is closed, however many changes it holds; a write through a predefined root itself is a group of its
// own. RegFlushKey writes its handle's group as it stands (the group goes on; what it writes later goes
// with its close) and no other group. The end of the process (or the unloading of a library holding this
// registry) writes what is still open, each group in its own replacement. Other processes see a group
// once it is in the file. A replacement takes the lock file beside the hive, re-reads the hive and
// applies the group's writes over what the file holds then (other processes' writes, this process's
// groups closed meanwhile), so no one's writes are lost; a write into a key that another process deleted
// meanwhile goes with the key. A key that only another open group created goes to the file (empty) with
// a group that wrote into it. A key deleted in this process is gone from this process's view at once,
// with the other open groups' writes inside it; those writes leave their groups only when the delete
// reaches the file. Until then they are their groups' own: a group closed first writes them, and the
// delete then takes them from the file; a delete that fails, or is lost with the process, leaves them to
// their groups. So the file ends as the writes were made, whichever group closes first.
//
// Failures: a group's first write already writes the new hive to a temporary file beside it, so a disk
// without room fails that write with ERROR_DISK_FULL; a failure when the group goes to the file is the
// answer of RegCloseKey or RegFlushKey. Either way the hive keeps its old contents, the group's writes are
// gone from this process's view too, and LastHiveProblem() says why; other open groups are not touched
// and their closes answer for their own writes. A process killed while groups are open loses those groups
// only: each group is in the file whole or not at all.
//
// The disk: each group's replacement is flushed to the disk with its folder (one flush each) before
// RegCloseKey returns, so what a settings dialog or a registration closed survives a power cut.
// RegFlushKey flushes once for its group; the end of the process flushes once for all it writes.
//
// One registry per process: this layer is a shared library, so a program and the server libraries it
// loads read one cached copy of each hive and share its open groups.

#include "win/Types.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace reg
{
using HKEY = struct SKey*;

inline const HKEY HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(std::uintptr_t{0x80000000u});
inline const HKEY HKEY_CURRENT_USER = reinterpret_cast<HKEY>(std::uintptr_t{0x80000001u});
inline const HKEY HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(std::uintptr_t{0x80000002u});

// Access rights of a key handle.
constexpr DWORD KEY_QUERY_VALUE = 0x0001;
constexpr DWORD KEY_SET_VALUE = 0x0002;
constexpr DWORD KEY_CREATE_SUB_KEY = 0x0004;
constexpr DWORD KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr DWORD KEY_NOTIFY = 0x0010;
constexpr DWORD KEY_CREATE_LINK = 0x0020;
constexpr DWORD DELETE = 0x00010000;
constexpr DWORD READ_CONTROL = 0x00020000;
constexpr DWORD WRITE_DAC = 0x00040000;
constexpr DWORD WRITE_OWNER = 0x00080000;
constexpr DWORD KEY_READ = READ_CONTROL | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY;
constexpr DWORD KEY_WRITE = READ_CONTROL | KEY_SET_VALUE | KEY_CREATE_SUB_KEY;
constexpr DWORD KEY_EXECUTE = KEY_READ;
constexpr DWORD KEY_ALL_ACCESS = 0x000F003F;

// Value types.
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_MULTI_SZ = 7;
constexpr DWORD REG_QWORD = 11;

// Dispositions of RegCreateKeyEx.
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Longest key name (one path component) and value name, in UTF-16 units. Names must not hold NUL, CR or
// LF (they could not be stored in the hive's text); such names give ERROR_INVALID_PARAMETER.
constexpr qsizetype kMaxKeyNameLength = 255;
constexpr qsizetype kMaxValueNameLength = 16383;

// Opens subKey below key, creating it and any missing keys on the way. The parent handle needs
// KEY_CREATE_SUB_KEY when something is created. An empty subKey gives a new handle to key itself (the root
// itself for a root). disposition, when given, receives REG_CREATED_NEW_KEY or REG_OPENED_EXISTING_KEY.
// ERROR_BAD_PATHNAME for an empty path component (a leading or doubled backslash).
DWORD RegCreateKeyEx(HKEY key, const QString& subKey, DWORD access, HKEY* result,
                     DWORD* disposition = nullptr);

// Opens an existing key; ERROR_FILE_NOT_FOUND when it is missing.
DWORD RegOpenKeyEx(HKEY key, const QString& subKey, DWORD access, HKEY* result);

// Closes the handle. When it is the last of its group, the group's writes go to the hive files and the
// disk, and a failure to write them is the answer (the handle is closed all the same).
DWORD RegCloseKey(HKEY key);

// Writes what the key's group has written so far to the key's hive files (both for HKEY_CLASSES_ROOT),
// in one replacement per file, and flushes them and their folders to the disk; returns once they are
// there. The group stays open for more writes; other groups are not written. For a predefined root there
// is no group: what this process closed is on the disk already. The first failure is the answer.
DWORD RegFlushKey(HKEY key);

// Reads a value (needs KEY_QUERY_VALUE). type, data and cbData may each be null, but data needs cbData.
// With data null, *cbData receives the size. With *cbData too small: ERROR_MORE_DATA and *cbData the size
// needed. Data comes back as stored: texts are UTF-16LE with the terminators the writer gave them.
DWORD RegQueryValueEx(HKEY key, const QString& name, DWORD* type, BYTE* data, DWORD* cbData);

// Stores a value (needs KEY_SET_VALUE); the bytes are kept as given, so a REG_SZ should include its
// terminating NUL, (length + 1) * 2 bytes.
DWORD RegSetValueEx(HKEY key, const QString& name, DWORD type, const BYTE* data, DWORD cbData);

// The name of the index-th subkey (needs KEY_ENUMERATE_SUB_KEYS); ERROR_NO_MORE_ITEMS past the last.
DWORD RegEnumKeyEx(HKEY key, DWORD index, QString* name);

// The index-th value (needs KEY_QUERY_VALUE), with the buffer rules of RegQueryValueEx for data; the name
// is filled in even when the data does not fit. ERROR_NO_MORE_ITEMS past the last.
DWORD RegEnumValue(HKEY key, DWORD index, QString* name, DWORD* type, BYTE* data, DWORD* cbData);

// Counts and longest sizes of a key (needs KEY_QUERY_VALUE); any pointer may be null. Name lengths are in
// characters without a terminator, the data length in bytes.
DWORD RegQueryInfoKey(HKEY key, DWORD* subKeys, DWORD* maxSubKeyLength, DWORD* values,
                      DWORD* maxValueNameLength, DWORD* maxValueLength);

// Removes a value (needs KEY_SET_VALUE); ERROR_FILE_NOT_FOUND when there is none.
DWORD RegDeleteValue(HKEY key, const QString& name);

// Removes subKey (an empty subKey: key itself) with its values; ERROR_ACCESS_DENIED when it still has
// subkeys or is a predefined root.
DWORD RegDeleteKey(HKEY key, const QString& subKey);

// Removes subKey with everything below it. An empty subKey empties key itself (its values and subkeys
// go, the key stays), which needs DELETE, KEY_ENUMERATE_SUB_KEYS, KEY_QUERY_VALUE and KEY_SET_VALUE on
// the handle. A predefined root is never emptied: ERROR_ACCESS_DENIED.
DWORD RegDeleteTree(HKEY key, const QString& subKey);

// Typed access for our own code, with the same result codes. A value of another type gives
// ERROR_UNSUPPORTED_TYPE; a REG_DWORD that is not 4 bytes long gives ERROR_INVALID_DATA.
// QueryString takes REG_SZ and REG_EXPAND_SZ (not expanded); the text ends at the first NUL.
DWORD QueryString(HKEY key, const QString& name, QString* value);
// Stores the text with its terminator, as REG_SZ or REG_EXPAND_SZ.
DWORD SetString(HKEY key, const QString& name, const QString& value, DWORD type = REG_SZ);
DWORD QueryDword(HKEY key, const QString& name, DWORD* value);
DWORD SetDword(HKEY key, const QString& name, DWORD value);
// The bytes of a value of any type; type, when given, receives its type.
DWORD QueryBinary(HKEY key, const QString& name, QByteArray* value, DWORD* type = nullptr);
DWORD SetBinary(HKEY key, const QString& name, const QByteArray& value, DWORD type = REG_BINARY);
// REG_MULTI_SZ: texts each ending in NUL, the list ending in one more NUL. An empty text cannot be part of
// such a list: ERROR_INVALID_PARAMETER.
DWORD QueryMultiString(HKEY key, const QString& name, QStringList* value);
DWORD SetMultiString(HKEY key, const QString& name, const QStringList& value);

// What last went wrong with a hive file in this process (damaged and set aside, unreadable, unwritable),
// with the file's path; empty when nothing has.
QString LastHiveProblem();

// The user hives set aside as damaged, by any process, since the last call (in any process), oldest first:
// the paths they were kept at. Each is answered once, so that a program tells its user once.
QStringList TakeSetAsideUserHives();

// The hive file behind a predefined root (the user hive for HKEY_CLASSES_ROOT), for messages that name
// it; empty for any other handle.
QString HiveFile(HKEY root);

// Reads on this thread inside the scope share one look at each hive file: the first read checks the file
// as every read does, later ones take the tree that look left. This process's own writes still show at
// once, and writes check the file as ever; a change another process makes meanwhile shows from the first
// read after the outermost scope. For short runs of reads that belong together (a class activation, a
// view's refresh), where a look per read would cost more than the reads.
class CReadBatch
{
public:
    CReadBatch() noexcept;
    ~CReadBatch();
    CReadBatch(const CReadBatch&) = delete;
    CReadBatch& operator=(const CReadBatch&) = delete;
};

// Closes every open handle (their groups go to the files, as closing them would do), forgets cached hives
// and clears LastHiveProblem, so a test can start afresh (for example after pointing PELLMARK_REGISTRY_DIR
// elsewhere).
void ResetForTests();
} // namespace reg
