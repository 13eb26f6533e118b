/*
 * Checks the registry against real hive files in a temporary folder: what happens to damaged
 * files, what other processes see and lose, and when a group of writes reaches the file. The
 * fixture points PELLMARK_REGISTRY_DIR at its folder and resets the registry's cache before and
 * after a test. Tests compare two views, this process's own through the Reg functions and the
 * file's through ReadFile or ParseHive, and often call ResetForTests between them so that the next
 * read comes from the file. Hooks in the atomic writer stand for a full disk, a kill or a
 * competing writer at a chosen step. Forked children play the other processes and leave through
 * _exit or SIGKILL, so they never run the parent's test teardown.
 */
#include "registry/Hive.h"
#include "registry/Registry.h"

#include "testing/SmallFileSystem.h"
#include "testing/TemporaryRegistry.h"
#include "win/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <random>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;
using namespace reg;

namespace
{
const QByteArray kDamaged = "Windows Registry Editor Version 5.00\r\n\r\n"
                            "[HKEY_CURRENT_USER\\Software]\r\n"
                            "\"Good\"=dword:00000001\r\n"
                            "\"Bad\"=dword:xyz\r\n";

// Truncates and rewrites the file in place, without the lock file and without a rename, as a
// foreign program or an editor would. A failed ASSERT returns from this helper only; the calling
// test goes on.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A missing or unreadable file gives empty bytes, the same as an empty file. A check that some
// text is absent therefore also passes when there is no hive at all; tests that care about the
// difference check QFile::exists as well.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A fault hook answers with an errno value, and 0 lets the write go on. This one fails the step
// after the bytes were written, which the registry has to report as ERROR_DISK_FULL with the
// system's text for ENOSPC.
int FullDisk(win::EAtomicWriteStep step, const QString&)
{
    return step == win::EAtomicWriteStep::Written ? ENOSPC : 0;
}

// Dies when the new file is complete but has not yet taken the hive's name. SIGKILL cannot be
// caught, so no cleanup runs and the temporary file stays behind, which is the state the next
// writer has to cope with.
int KillAtRename(win::EAtomicWriteStep step, const QString&)
{
    if (step == win::EAtomicWriteStep::BeforeRename)
        ::raise(SIGKILL);
    return 0;
}

// Replacements that got as far as the rename since the counter was last cleared. It outlives a
// single test, so a test sets it to 0 before it installs CountReplacements.
int g_replacements = 0;
int CountReplacements(win::EAtomicWriteStep step, const QString&)
{
    if (step == win::EAtomicWriteStep::BeforeRename)
        ++g_replacements;
    return 0;
}

// Another process that writes one value when told to, set going before this process writes anything.
int g_otherGo = -1;
// The child's process id while it still has its write to do, 0 once it has exited with success,
// and -1 when it failed. Only a positive value triggers the hook, so the other process is let go
// once however many files this process opens afterwards.
pid_t g_other = 0;
// Lets the other process write in full between this writer's making of its new file and the lock on it:
// the other's cleaning of stale files runs in that gap.
int OtherWritesBeforeTheLock(win::EAtomicWriteStep step, const QString&)
{
    if (step == win::EAtomicWriteStep::Opened && g_other > 0)
    {
        // One byte ends the child's blocking read on the pipe. The waitpid that follows holds this
        // writer inside the hook until the child has exited, so the child's whole write, cleaning
        // included, falls into the gap before the lock.
        [[maybe_unused]] const ssize_t sent = ::write(g_otherGo, "g", 1);
        int status = 0;
        ::waitpid(g_other, &status, 0);
        // An exit status of 0 gives 0; a status of 1 or 2, or death by a signal, gives -1. The
        // test asserts 0 at its end, which also catches a hook that never ran, since g_other would
        // then still hold the process id.
        g_other = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : -1;
    }
    return 0;
}

// The line as the hive file spells it, for searches in the raw text: Value("C", 3) gives
// "C"=dword:00000003, and 10 would end in 0000000a with a lower-case digit. The name goes in
// unescaped, so it must hold no quote or backslash.
QByteArray Value(const QString& name, DWORD value)
{
    return "\"" + name.toUtf8() + "\"=dword:" + QByteArray::number(value, 16).rightJustified(8, '0');
}

// Writes values 0 to count - 1 under Software\Kept.
void WriteValues(int count)
{
    // The handle comes from the root, so the whole loop is one group. Calling this again with a
    // larger count changes only the added values: after WriteValues(5), WriteValues(6) writes v5
    // and finds v0 to v4 as they were.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\Kept"_s, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(SetDword(key, u"v%1"_s.arg(i), static_cast<DWORD>(i)), ERROR_SUCCESS);
    // The last handle of the group closes here, so this is where the new hive takes the old one's
    // place. A hook such as KillAtRename strikes during this call and not during the loop.
    RegCloseKey(key);
}

// Checks v0 to v(count - 1) and ignores further values in the key, so it can follow a test that
// added its own. It reads through the registry; after ResetForTests that means from the file,
// otherwise it also checks what this process has cached.
void ExpectValues(int count)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Kept"_s, KEY_READ, &key), ERROR_SUCCESS);
    for (int i = 0; i < count; ++i)
    {
        DWORD value = 0;
        EXPECT_EQ(QueryDword(key, u"v%1"_s.arg(i), &value), ERROR_SUCCESS) << i;
        EXPECT_EQ(value, static_cast<DWORD>(i));
    }
    RegCloseKey(key);
}

// Gives a test a folder of its own and a registry without cached hives, open handles or an old
// problem text. Tests that need other settings, such as a read-only machine hive or another
// folder, change the environment themselves, and TearDown removes those variables again.
class RegistryFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        // The folder variable has to be in place before the first registry access, or the test
        // would work on the hives of the user who runs it. The read-only variable is removed
        // because an inherited one would refuse the machine writes that some tests make.
        qputenv("PELLMARK_REGISTRY_DIR", QFile::encodeName(m_folder.path()));
        qunsetenv("PELLMARK_REGISTRY_MACHINE_READONLY");
        ResetForTests();
    }
    void TearDown() override
    {
        // The hooks go before the reset. ResetForTests writes the groups a test left open, for
        // instance after a failed ASSERT, and a remaining FullDisk or CountSyncs would interfere
        // with those writes.
        win::SetAtomicWriteFaultHook(nullptr);
        win::SetSyncFunction(nullptr);
        // Runs while the folder variable still names the test's folder. Without the variable an
        // access falls back to the user's configuration folder, so leftover handles must be closed
        // first.
        ResetForTests();
        qunsetenv("PELLMARK_REGISTRY_DIR");
        qunsetenv("PELLMARK_REGISTRY_MACHINE_READONLY");
    }

    // Hides reg::HiveFile inside the tests: this one takes the name of a root, not a handle, and
    // only builds the path, whether or not the file exists.
    QString HiveFile(const QString& root) const { return m_folder.filePath(root + u".reg"_s); }
    QStringList SetAside(const QString& root) const
    {
        // The names carry the time they were set aside, and a second file within the same second
        // gets -2 appended, so sorting by name puts the older one first. The filter takes plain
        // files only; a FIFO or a folder that was set aside does not show here.
        return QDir(m_folder.path()).entryList({root + u".reg.corrupt-*"_s}, QDir::Files, QDir::Name);
    }

    // Made anew with each test's fixture object and removed with its contents when that object
    // goes, which is after TearDown has closed the handles that pointed into it.
    QTemporaryDir m_folder{zvtest::TemporaryRegistry::FolderTemplate()};
};

// Damage is met twice, once by a read and once by a write. Each time the operation that met it
// answers ERROR_BADDB and the bytes are kept under a new name, and the following operation sees an
// empty hive.
TEST_F(RegistryFiles, DamagedHiveIsKeptAsideAndReported)
{
    const QString user = u"HKEY_CURRENT_USER"_s;
    WriteFile(HiveFile(user), kDamaged);

    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software"_s, KEY_READ, &key), ERROR_BADDB);
    const QString problem = LastHiveProblem();
    EXPECT_TRUE(problem.contains(HiveFile(user))) << problem.toStdString();
    EXPECT_TRUE(problem.contains(u"line 5"_s)) << problem.toStdString();
    ASSERT_EQ(SetAside(user).size(), 1);
    EXPECT_EQ(ReadFile(m_folder.filePath(SetAside(user).first())), kDamaged);
    EXPECT_FALSE(QFile::exists(HiveFile(user)));

    // Work goes on in a new hive; the damaged one stays as it was.
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software"_s, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"Software"_s, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key, u"Fresh"_s, 1), ERROR_SUCCESS);
    // A flush and not a close, because the same handle is used below to show what becomes of it
    // when its hive is replaced by a damaged one.
    ASSERT_EQ(RegFlushKey(key), ERROR_SUCCESS);
    EXPECT_TRUE(ReadFile(HiveFile(user)).contains("\"Fresh\"=dword:00000001"));

    // A write that meets a damaged file sets it aside too, and does not put a hive in its place.
    WriteFile(HiveFile(user), kDamaged + "\r\n");
    // The write checks the file before it changes anything, finds text it cannot read and moves it
    // away. The extra line end makes this file differ from the first damaged one, so the two kept
    // copies can be told apart.
    EXPECT_EQ(SetDword(key, u"Lost"_s, 2), ERROR_BADDB);
    const QStringList aside = SetAside(user);
    ASSERT_EQ(aside.size(), 2);
    EXPECT_EQ(ReadFile(m_folder.filePath(aside.first())), kDamaged);
    EXPECT_EQ(ReadFile(m_folder.filePath(aside.last())), kDamaged + "\r\n");
    EXPECT_FALSE(QFile::exists(HiveFile(user)));
    // The hive is empty after the damaged file went, so it no longer holds the Software key this
    // handle was opened on. The handle answers that its key is gone and does not bring the key
    // back.
    EXPECT_EQ(SetDword(key, u"Later"_s, 3), ERROR_KEY_DELETED) << "the key went with the damaged hive";
    RegCloseKey(key);
}

// The read-only variable stands for a user who may not write the machine hive's folder, and it
// works for any user who runs the test, root included. With the file stuck in place, a second
// access has to fail like the first and not continue with an empty hive.
TEST_F(RegistryFiles, DamagedHiveThatCannotBeMovedFailsEveryAccess)
{
    const QString machine = u"HKEY_LOCAL_MACHINE"_s;
    QByteArray damaged = kDamaged;
    // The key line has to name the root the file belongs to. Otherwise the wrong root name could
    // be what the reader objects to, and not the damaged value.
    damaged.replace("HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE");
    WriteFile(HiveFile(machine), damaged);
    qputenv("PELLMARK_REGISTRY_MACHINE_READONLY", "1");

    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Software"_s, KEY_READ, &key), ERROR_BADDB);
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Software"_s, KEY_READ, &key), ERROR_BADDB);
    EXPECT_TRUE(LastHiveProblem().contains(u"could not be set aside"_s)) << LastHiveProblem().toStdString();
    EXPECT_EQ(ReadFile(HiveFile(machine)), damaged);
    EXPECT_TRUE(SetAside(machine).isEmpty());
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\Unharmed"_s, KEY_ALL_ACCESS, &key), ERROR_SUCCESS)
        << "the user hive is not affected";
    RegCloseKey(key);

    // Once the hive may be written, the next write moves it aside.
    qunsetenv("PELLMARK_REGISTRY_MACHINE_READONLY");
    // The first access after write permission returns still meets the damaged file. It sets the
    // file aside and answers ERROR_BADDB; the same call repeated then creates the key in an empty
    // hive.
    EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"Software\\New"_s, KEY_ALL_ACCESS, &key), ERROR_BADDB);
    EXPECT_EQ(SetAside(machine).size(), 1);
    EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"Software\\New"_s, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    RegCloseKey(key);
}

// Puts four things at the hive's path that a plain read would hang on, read without end or load in
// full. Each has to be recognised, set aside whole and leave the path free for a new hive. The
// second part checks the bound on a single value, from both sides.
TEST_F(RegistryFiles, OnlyABoundedRegularFileIsReadAsAHive)
{
    const QString user = u"HKEY_CURRENT_USER"_s;
    const QByteArray native = QFile::encodeName(HiveFile(user));
    // One obstacle: what names it in a failure, make puts it at the hive's path, and reason is the
    // text LastHiveProblem has to contain.
    struct SCase
    {
        const char* what;
        std::function<void()> make;
        const char* reason;
    };
    const SCase cases[] = {
        {"a FIFO, which would block the reader", [&] { ASSERT_EQ(::mkfifo(native.constData(), 0600), 0); },
         "not a regular file"},
        {"a link to an endless device", [&] { ASSERT_EQ(::symlink("/dev/zero", native.constData()), 0); },
         "not a regular file"},
        {"a folder", [&] { ASSERT_TRUE(QDir().mkdir(HiveFile(user))); }, "not a regular file"},
        {"a file past the bound",
         [&]
         {
             WriteFile(HiveFile(user), "Windows Registry Editor Version 5.00\r\n");
             // Extends the file to one byte past the bound without writing the bytes, so the case
             // costs little time or disk. The header line is valid, which leaves the size as the
             // only ground for refusal.
             ASSERT_EQ(::truncate(native.constData(), kMaxHiveBytes + 1), 0);
         },
         "larger than 64 MiB"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Three of the cases expect the same reason. Clearing the last problem first makes sure
        // the text found below belongs to this case and is not left from the one before.
        ResetForTests();
        c.make();
        // A reader that blocks or reads without end fails the test rather than hanging it.
        ::alarm(60);
        HKEY key = nullptr;
        EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software"_s, KEY_READ, &key), ERROR_BADDB);
        ::alarm(0);
        EXPECT_TRUE(LastHiveProblem().contains(QLatin1String(c.reason))) << LastHiveProblem().toStdString();
        // QFileInfo follows links, and /dev/zero exists, so a link still lying at the path would
        // be noticed here. Setting aside has to move the link itself, not what it points to.
        EXPECT_FALSE(QFileInfo(HiveFile(user)).exists()) << "set aside";
        ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"Software"_s, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
        RegCloseKey(key);
        // The next case makes its object at this same path, and mkfifo, symlink and mkdir fail
        // when the name is taken.
        QFile::remove(HiveFile(user));
    }
    // One kept object for each of the four cases. QDir::System is needed to list the FIFO and the
    // link to a device, and QDir::Dirs for the folder, so the fixture's SetAside would count too
    // few.
    EXPECT_EQ(QDir(m_folder.path())
                  .entryList({user + u".reg.corrupt-*"_s},
                             QDir::Files | QDir::Dirs | QDir::System | QDir::NoDotAndDotDot)
                  .size(),
              4);

    // A value past the bound of a setting is refused before it can spoil the hive.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"Software"_s, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    // One byte over the bound. The same buffer serves both sides of the limit: its full size is
    // refused, and size() - 1, exactly kMaxValueBytes, is stored.
    const QByteArray huge(kMaxValueBytes + 1, 'x');
    EXPECT_EQ(RegSetValueEx(key, u"Huge"_s, REG_BINARY, reinterpret_cast<const BYTE*>(huge.constData()),
                            static_cast<DWORD>(huge.size())),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegSetValueEx(key, u"Largest"_s, REG_BINARY, reinterpret_cast<const BYTE*>(huge.constData()),
                            static_cast<DWORD>(huge.size() - 1)),
              ERROR_SUCCESS);
    RegCloseKey(key);
    // Forgets the cached tree, so the size below comes from parsing the file. That shows a value
    // of the largest size also leaves a hive that can be read again.
    ResetForTests();
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software"_s, KEY_READ, &key), ERROR_SUCCESS);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueEx(key, u"Largest"_s, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, static_cast<DWORD>(kMaxValueBytes));
    RegCloseKey(key);
}

// A foreign edit has to be noticed in two ways: by a read when the file looks different from
// outside, and by a write even when size and time may look the same. The second half ends with
// values from both programs in the file.
TEST_F(RegistryFiles, ChangesByOthersAreSeen)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\Shared"_s, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key, u"Value"_s, 1), ERROR_SUCCESS);
    ASSERT_EQ(RegFlushKey(key), ERROR_SUCCESS);
    DWORD value = 0;
    ASSERT_EQ(QueryDword(key, u"Value"_s, &value), ERROR_SUCCESS);

    // Another program rewrites the hive.
    const QString hive = HiveFile(u"HKEY_CURRENT_USER"_s);
    QByteArray text = ReadFile(hive);
    // The replacement text is longer because it adds a line, so the file's size changes and the
    // next read can tell without relying on the clock.
    WriteFile(hive, QByteArray(text).replace("dword:00000001", "dword:00000002\r\n\"Added\"=\"x\""));
    EXPECT_EQ(QueryDword(key, u"Value"_s, &value), ERROR_SUCCESS);
    EXPECT_EQ(value, 2u);

    // An edit in place that keeps the length, right after our own write, may share the file's size and
    // clock tick; a writer compares the bytes, so it keeps that edit.
    ASSERT_EQ(SetDword(key, u"Value"_s, 4), ERROR_SUCCESS);
    ASSERT_EQ(RegFlushKey(key), ERROR_SUCCESS);
    text = ReadFile(hive);
    WriteFile(hive, QByteArray(text).replace("dword:00000004", "dword:00000005"));
    ASSERT_EQ(SetDword(key, u"Other"_s, 3), ERROR_SUCCESS);
    // Closes key, and with it the group that holds only Other, since the value 4 already went with
    // the flush. The group is laid over the file as it is now. A result of 5 below shows the
    // writer took the foreign edit; 4 would mean it had written out its own cached copy.
    ResetForTests();
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Shared"_s, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(QueryDword(key, u"Value"_s, &value), ERROR_SUCCESS);
    EXPECT_EQ(value, 5u);
    QString added;
    EXPECT_EQ(QueryString(key, u"Added"_s, &added), ERROR_SUCCESS);
    RegCloseKey(key);
}

// Inside a read batch a thread's reads share one look at the file; its writes, other threads and the
// first read after the batch look again.
TEST_F(RegistryFiles, ReadsInABatchShareOneLookAtTheFile)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\Shared"_s, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key, u"Value"_s, 1), ERROR_SUCCESS);
    ASSERT_EQ(RegFlushKey(key), ERROR_SUCCESS);
    const QString hive = HiveFile(u"HKEY_CURRENT_USER"_s);
    // Another program sets the value; the new text is longer, so the file's size tells it apart.
    int other = 0;
    // Rewrites the file with a new value and a growing number of extra lines. The text
    // "Value"=dword: is 14 characters and the number 8 more, so at + 22 is the first byte after
    // the old value. Each call adds a line such as "Other1"="x", which keeps every new text longer
    // than the one before.
    const auto otherWrites = [&](DWORD value)
    {
        const QByteArray text = ReadFile(hive);
        const qsizetype at = text.indexOf("\"Value\"=dword:");
        ASSERT_GE(at, 0);
        WriteFile(hive, text.left(at) + "\"Other" + QByteArray::number(++other) +
                            "\"=\"x\"\r\n\"Value\"=dword:" +
                            QByteArray::number(value, 16).rightJustified(8, '0') + text.mid(at + 22));
    };
    // Folds a failed read into DWORD(-1), a number no test value uses, so a missing value or key
    // cannot pass for an expected one.
    const auto read = [&key](const QString& name = u"Value"_s)
    {
        DWORD value = 0;
        return QueryDword(key, name, &value) == ERROR_SUCCESS ? value : DWORD(-1);
    };
    // A batch belongs to the thread that opened it. Reading from a new thread while this one is
    // inside a batch shows whether that limit holds; the join keeps the captured references alive
    // for the thread's whole run.
    const auto readOnOtherThread = [&read]
    {
        DWORD value = 0;
        std::thread([&] { value = read(); }).join();
        return value;
    };

    {
        // The batch takes its look with the first read, not here. That look finds 1, so the change
        // to 2 made after it stays hidden from this thread until the thread writes.
        const CReadBatch batch;
        EXPECT_EQ(read(), 1u);
        otherWrites(2);
        EXPECT_EQ(read(), 1u);
        {
            // The end of an inner scope must not end the outer one: the read after it still gives
            // 1 although the file holds 2. The new handle opened here shows that opening a key
            // also uses the batch's look.
            const CReadBatch inner;
            HKEY again = nullptr;
            ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Shared"_s, KEY_READ, &again),
                      ERROR_SUCCESS);
            DWORD value = 0;
            EXPECT_EQ(QueryDword(again, u"Value"_s, &value), ERROR_SUCCESS);
            EXPECT_EQ(value, 1u);
            RegCloseKey(again);
        }
        EXPECT_EQ(read(), 1u);
        EXPECT_EQ(readOnOtherThread(), 2u);
        // A write looks at the file, and this process sees its own write at once.
        ASSERT_EQ(SetDword(key, u"Own"_s, 7), ERROR_SUCCESS);
        EXPECT_EQ(read(u"Own"_s), 7u);
        // The write had to look at the file, and from then on the batch reads what that look
        // found. The 2 that was hidden at the start of the batch therefore shows, together with
        // this process's own value.
        EXPECT_EQ(read(), 2u);
    }
    ASSERT_EQ(RegFlushKey(key), ERROR_SUCCESS);
    otherWrites(3);
    EXPECT_EQ(read(), 3u);
    {
        const CReadBatch next;
        // The change comes after the batch was opened but before its first read, so it is seen.
        // What counts is the moment of the first read, not the start of the scope.
        otherWrites(4);
        EXPECT_EQ(read(), 4u);
        // A write into a key another program removed meanwhile finds it gone.
        WriteFile(hive, "Windows Registry Editor Version 5.00\r\n");
        // The file no longer holds the key, yet reads in the batch keep answering 4 from their
        // earlier look. The write on the next line looks for itself and reports the key as
        // deleted.
        EXPECT_EQ(read(), 4u);
        EXPECT_EQ(SetDword(key, u"Late"_s, 1), ERROR_KEY_DELETED);
    }
    RegCloseKey(key);
}

TEST_F(RegistryFiles, EachReplacementIsStampedLaterThanTheHiveItReplaces)
{
    // Readers know a new hive by its inode, size and times. Two replacements within one clock tick, the
    // second taking the inode the first freed, or a hive stamped by a clock ahead of ours, must still
    // differ in time.
    WriteValues(1);
    const QByteArray hive = QFile::encodeName(HiveFile(u"HKEY_CURRENT_USER"_s));
    timespec ahead{};
    ASSERT_EQ(::clock_gettime(CLOCK_REALTIME, &ahead), 0);
    ahead.tv_sec += 3600;
    // The first entry is the access time, left as it is; the second sets the modification time one
    // hour ahead. The next replacement therefore has to be stamped later than a time the system
    // clock has not reached yet.
    const timespec times[2] = {{0, UTIME_OMIT}, ahead};
    ASSERT_EQ(::utimensat(AT_FDCWD, hive.constData(), times, 0), 0);
    timespec last = ahead;
    // Five replacements in quick succession, many of which may fall into one clock tick. The value
    // written is i + 1, so it differs from the stored one each time; writing 0 over v0's 0 would
    // replace nothing and leave the time unchanged.
    for (int i = 0; i < 5; ++i)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Kept"_s, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
        ASSERT_EQ(SetDword(key, u"v0"_s, static_cast<DWORD>(i + 1)), ERROR_SUCCESS);
        ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
        struct stat info
        {
        };
        ASSERT_EQ(::stat(hive.constData(), &info), 0);
        // Seconds decide first and nanoseconds break a tie. An equal stamp fails the check,
        // because a reader could take the new hive for the old one.
        EXPECT_TRUE(info.st_mtim.tv_sec > last.tv_sec ||
                    (info.st_mtim.tv_sec == last.tv_sec && info.st_mtim.tv_nsec > last.tv_nsec))
            << i;
        last = info.st_mtim;
    }
}

// Two processes replace the same file 60 times each, and every replacement has to carry along what
// the other wrote since. A lost update would show as a count below 120 or as a missing name.
TEST_F(RegistryFiles, TwoProcessesWritingAtOnceKeepEveryValue)
{
    constexpr int kProcesses = 2;
    constexpr int kValues = 60;
    // Both children wait on the pipe and start together when the parent closes it.
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p)
    {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
        {
            ::close(gate[1]);
            char byte = 0;
            // Returns 0 at end of file, once no process holds the pipe's write end any more. That
            // is why the child closed its own copy first: with it still open, the read would wait
            // for ever.
            [[maybe_unused]] const ssize_t got = ::read(gate[0], &byte, 1);
            // Each value in a group of its own, so that every one is a replacement of the file.
            int failures = 0;
            for (int i = 0; i < kValues; ++i)
            {
                HKEY key = nullptr;
                // A failed open leaves with 100, while failed writes are counted and capped at 99,
                // so the exit status tells the two kinds of failure apart.
                if (RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\Race"_s, KEY_ALL_ACCESS, &key) !=
                    ERROR_SUCCESS)
                    ::_exit(100);
                // The number encodes the writer: process 1 stores 1005 under p1-5, while process 0
                // stays between 0 and 59. A value that landed under the other process's name would
                // be noticed.
                if (SetDword(key, u"p%1-%2"_s.arg(p).arg(i), static_cast<DWORD>(p * 1000 + i)) !=
                        ERROR_SUCCESS ||
                    RegCloseKey(key) != ERROR_SUCCESS)
                    ++failures;
            }
            ::_exit(std::min(failures, 99));
        }
        children.push_back(pid);
    }
    ::close(gate[0]);
    ::close(gate[1]);
    for (const pid_t pid : children)
    {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }

    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Race"_s, KEY_READ, &key), ERROR_SUCCESS);
    DWORD values = 0;
    EXPECT_EQ(RegQueryInfoKey(key, nullptr, nullptr, &values, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(values, static_cast<DWORD>(kProcesses * kValues));
    for (int p = 0; p < kProcesses; ++p)
    {
        for (int i = 0; i < kValues; ++i)
        {
            DWORD value = 0;
            EXPECT_EQ(QueryDword(key, u"p%1-%2"_s.arg(p).arg(i), &value), ERROR_SUCCESS);
            EXPECT_EQ(value, static_cast<DWORD>(p * 1000 + i));
        }
    }
    RegCloseKey(key);
    // A process that had read a half-written hive would have taken it for damaged and moved it
    // away. No such file means that each read met a complete one.
    EXPECT_TRUE(SetAside(u"HKEY_CURRENT_USER"_s).isEmpty());
}

// Follows the hive through three settings: the configuration folder when the registry variable is
// unset, another folder given by the variable, and a path where no folder can be made.
TEST_F(RegistryFiles, HivesFollowTheFolderSetting)
{
    // Null when the variable was not set, as opposed to set but empty. The restore below relies on
    // that difference to remove the variable again or put its old value back.
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    // Inside the test's own folder, so that the default location is exercised without touching the
    // configuration of the user who runs the test.
    const QString config = m_folder.filePath(u"config"_s);
    qunsetenv("PELLMARK_REGISTRY_DIR");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    ResetForTests();

    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\Where"_s, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key, u"Here"_s, 1), ERROR_SUCCESS);
    RegCloseKey(key);
    const QString userHive = config + u"/pellmark-registry/HKEY_CURRENT_USER.reg"_s;
    ASSERT_TRUE(QFile::exists(userHive));
    EXPECT_EQ(QFile::permissions(userHive) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0)
        << "the user's hive is private";
    if (oldConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldConfig);

    // The folder variable is read on every access.
    const QString other = m_folder.filePath(u"other"_s);
    qputenv("PELLMARK_REGISTRY_DIR", QFile::encodeName(other));
    // There is no reset between the change of the variable and this call. The key was just written
    // to the other folder, so finding it here would mean that the cached hive was used without
    // looking at the variable again.
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Where"_s, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\There"_s, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_TRUE(QFile::exists(other + u"/HKEY_CURRENT_USER.reg"_s));
    EXPECT_TRUE(QFile::exists(other + u"/HKEY_CURRENT_USER.reg.lock"_s));

    // A folder that cannot be made gives an error, not a silent success.
    const QString blocked = m_folder.filePath(u"blocked"_s);
    // A plain file holds the name the folder would need. Unlike missing permissions, this stops
    // root too. Its contents are compared afterwards to show that the failed attempt left it
    // alone.
    WriteFile(blocked, "a file where the folder should be");
    qputenv("PELLMARK_REGISTRY_DIR", QFile::encodeName(blocked));
    EXPECT_NE(RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\Nowhere"_s, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    EXPECT_EQ(ReadFile(blocked), QByteArray("a file where the folder should be"));
}
} // namespace

// The disk is full from the group's first write, so that write itself answers and the caller
// learns of it before closing. The old hive, the folder's contents and the values this process
// sees all have to be as before.
TEST_F(RegistryFiles, AWriteThatCannotReachTheDiskFailsWithTheReasonAndKeepsEveryValue)
{
    WriteValues(20);
    const QString hive = HiveFile(u"HKEY_CURRENT_USER"_s);
    const QByteArray before = ReadFile(hive);
    win::SetAtomicWriteFaultHook(&FullDisk);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Kept"_s, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    EXPECT_EQ(SetDword(key, u"Lost"_s, 1), ERROR_DISK_FULL);
    RegCloseKey(key);
    EXPECT_TRUE(LastHiveProblem().contains(u"No space left on device"_s)) << LastHiveProblem().toStdString();
    win::SetAtomicWriteFaultHook(nullptr);
    EXPECT_EQ(ReadFile(hive), before);
    // The hive and its lock file, and nothing else: the temporary file of the failed write was
    // removed. The lock file stays between writes.
    EXPECT_EQ(QDir(m_folder.path()).entryList(QDir::Files, QDir::Name),
              (QStringList{u"HKEY_CURRENT_USER.reg"_s, u"HKEY_CURRENT_USER.reg.lock"_s}));
    ExpectValues(20);
}

// A child dies with its new hive complete but not yet renamed. The old hive has to stay in force,
// the leftover file must not disturb readers, and the next write clears it away.
TEST_F(RegistryFiles, AWriterKilledAtTheRenameLeavesTheHiveAndTheNextWriterClearsItsFile)
{
    WriteValues(5);
    const QString hive = HiveFile(u"HKEY_CURRENT_USER"_s);
    const QByteArray before = ReadFile(hive);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        win::SetAtomicWriteFaultHook(&KillAtRename);
        // Needs a sixth value: v0 to v4 hold their numbers already, and a group without a change
        // makes no replacement, so the hook would never fire. The _exit below is reached only in
        // that case, and the check for SIGKILL would then fail.
        WriteValues(6);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(ReadFile(hive), before);
    const QStringList files = QDir(m_folder.path()).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 3) << files.join(u' ').toStdString();
    // The listing is sorted by name, and the temporary file comes after the hive and the hive's
    // lock file, hence index 2.
    EXPECT_TRUE(win::IsTemporaryFileName(files.at(2), u"HKEY_CURRENT_USER.reg"_s));

    ResetForTests();
    ExpectValues(5);
    WriteValues(7);
    EXPECT_EQ(QDir(m_folder.path()).entryList(QDir::Files, QDir::Name),
              (QStringList{u"HKEY_CURRENT_USER.reg"_s, u"HKEY_CURRENT_USER.reg.lock"_s}));
    ExpectValues(7);
}

// Repeats the full-disk case on a small file system that really runs out of room, without a hook.
// It is skipped where that file system cannot be mounted.
TEST_F(RegistryFiles, FullDiskNeedsMount)
{
    zvtest::CSmallFileSystem fs;
    ZV_SKIP_UNLESS_MOUNTED(fs);
    qputenv("PELLMARK_REGISTRY_DIR", QFile::encodeName(fs.Path()));
    ResetForTests();
    // Smaller than one buffered write: the size that was installed truncated.
    WriteValues(40);
    const QString hive = fs.Path(u"HKEY_CURRENT_USER.reg"_s);
    const QByteArray before = ReadFile(hive);
    ASSERT_LT(before.size(), 16 * 1024);
    fs.Fill();

    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Kept"_s, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    EXPECT_EQ(SetDword(key, u"Lost"_s, 1), ERROR_DISK_FULL);
    RegCloseKey(key);
    EXPECT_TRUE(LastHiveProblem().contains(u"No space left on device"_s)) << LastHiveProblem().toStdString();
    EXPECT_EQ(ReadFile(hive), before);
    EXPECT_EQ(QDir(fs.Path()).entryList(QDir::Files, QDir::Name),
              (QStringList{u"HKEY_CURRENT_USER.reg"_s, u"HKEY_CURRENT_USER.reg.lock"_s, u"filler"_s}));
    ResetForTests();
    ExpectValues(40);
    // The small file system goes when fs is destroyed at the end of this body, before TearDown
    // runs. Its hive has to be forgotten and the variable pointed back to the test's folder while
    // it is still there.
    ResetForTests();
    qputenv("PELLMARK_REGISTRY_DIR", QFile::encodeName(m_folder.path()));
}

// Follows the file through the life of a group: no file while handles are open, one replacement at
// the flush, one at the last close, one for a delete through the root, and none when nothing
// changed. The counter goes 1, 2, 3 and stays at 3.
TEST_F(RegistryFiles, AGroupReachesTheFileInOneReplacementWhenItsLastHandleCloses)
{
    const QString hive = HiveFile(u"HKEY_CURRENT_USER"_s);
    // What another process reads is what the file holds.
    const auto inFile = [&](const char* text) { return ReadFile(hive).contains(text); };
    g_replacements = 0;
    win::SetAtomicWriteFaultHook(&CountReplacements);

    HKEY app = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\App"_s, KEY_ALL_ACCESS, &app), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(app, u"A"_s, 1), ERROR_SUCCESS);
    HKEY sub = nullptr;
    ASSERT_EQ(RegCreateKeyEx(app, u"Sub"_s, KEY_ALL_ACCESS, &sub), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(sub, u"B"_s, 2), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(sub), ERROR_SUCCESS);
    // The writes under Sub belong to the group that app began, and app is still open. The hive has
    // never been written at this point, so the absence of the file shows that closing sub wrote
    // nothing.
    EXPECT_FALSE(QFile::exists(hive)) << "a subkey opened from an open key is of that key's group";
    DWORD value = 0;
    HKEY reader = nullptr;
    // Opened from the root, so it begins a group of its own, and it still sees the other group's
    // values. Closing it ends a group without writes and must not carry app's writes to the file.
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\App\\Sub"_s, KEY_READ, &reader), ERROR_SUCCESS);
    EXPECT_EQ(QueryDword(reader, u"B"_s, &value), ERROR_SUCCESS) << "this process sees its writes at once";
    EXPECT_EQ(RegCloseKey(reader), ERROR_SUCCESS);
    EXPECT_FALSE(QFile::exists(hive)) << "closing a reader ends no writer's group";

    EXPECT_EQ(RegFlushKey(app), ERROR_SUCCESS);
    EXPECT_TRUE(inFile("[HKEY_CURRENT_USER\\Software\\App\\Sub]") && inFile(Value(u"A"_s, 1)) &&
                inFile(Value(u"B"_s, 2)));
    // Two keys and two values, four changes in all, went out in a single replacement.
    EXPECT_EQ(g_replacements, 1);
    ASSERT_EQ(SetDword(app, u"C"_s, 3), ERROR_SUCCESS);
    EXPECT_FALSE(inFile(Value(u"C"_s, 3)));
    EXPECT_EQ(RegCloseKey(app), ERROR_SUCCESS);
    EXPECT_TRUE(inFile(Value(u"C"_s, 3)));
    EXPECT_EQ(g_replacements, 2);

    // A write through a predefined root is a group of its own.
    EXPECT_EQ(RegDeleteTree(HKEY_CURRENT_USER, u"Software\\App\\Sub"_s), ERROR_SUCCESS);
    EXPECT_FALSE(inFile("App\\Sub"));
    EXPECT_EQ(g_replacements, 3);
    // Writing what a value holds already writes nothing.
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\App"_s, KEY_ALL_ACCESS, &app), ERROR_SUCCESS);
    // A already holds 1 in the file, so the group ends without a change and the counter below
    // stays where it was.
    ASSERT_EQ(SetDword(app, u"A"_s, 1), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(app), ERROR_SUCCESS);
    EXPECT_EQ(g_replacements, 3);
    EXPECT_EQ(QDir(m_folder.path()).entryList(QDir::Files, QDir::Name),
              (QStringList{u"HKEY_CURRENT_USER.reg"_s, u"HKEY_CURRENT_USER.reg.lock"_s}));
}

// Two groups of this process are open while a child writes a value beside one and deletes the key
// of the other. The close has to merge with the first and must not revive the second.
TEST_F(RegistryFiles, AGroupGoesOverWhatAnotherProcessWroteMeanwhile)
{
    HKEY key = nullptr;
    // The key goes to the file in a group of its own first. The child can then delete it there,
    // and this process has written into a key that really existed.
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\Gone"_s, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    HKEY mine = nullptr;
    HKEY gone = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\Shared"_s, KEY_ALL_ACCESS, &mine), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(mine, u"Mine"_s, 1), ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Gone"_s, KEY_ALL_ACCESS, &gone), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(gone, u"Late"_s, 1), ERROR_SUCCESS);

    // The other process inherits this one's open group through fork; it must neither write nor remove it.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        HKEY other = nullptr;
        // The child starts with copies of the parent's open handles and leaves them alone. It
        // leaves through _exit, which skips the end-of-process work that would write the copied
        // groups a second time.
        const bool ok = RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\Shared"_s, KEY_ALL_ACCESS, &other) ==
                            ERROR_SUCCESS &&
                        SetDword(other, u"Theirs"_s, 2) == ERROR_SUCCESS &&
                        RegCloseKey(other) == ERROR_SUCCESS &&
                        RegDeleteTree(HKEY_CURRENT_USER, u"Software\\Gone"_s) == ERROR_SUCCESS;
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const QByteArray theirs = ReadFile(HiveFile(u"HKEY_CURRENT_USER"_s));
    // Mine is absent because the child wrote its own group and not the one it inherited. Its
    // delete has taken Gone from the file although the parent still holds a handle on that key.
    EXPECT_TRUE(theirs.contains(Value(u"Theirs"_s, 2)) && !theirs.contains(Value(u"Mine"_s, 1)) &&
                !theirs.contains("Software\\Gone"))
        << theirs.toStdString();

    // Before its group ends this process sees the other's writes under its own.
    DWORD value = 0;
    EXPECT_EQ(QueryDword(mine, u"Theirs"_s, &value), ERROR_SUCCESS);
    EXPECT_EQ(QueryDword(mine, u"Mine"_s, &value), ERROR_SUCCESS);
    EXPECT_EQ(QueryDword(gone, u"Late"_s, &value), ERROR_KEY_DELETED) << "the write went with its key";
    // The write into the deleted key has nowhere to go, and that is not an error of this group:
    // the close succeeds and the key stays away, as the last open of Gone confirms.
    EXPECT_EQ(RegCloseKey(gone), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(mine), ERROR_SUCCESS);

    ResetForTests();
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Shared"_s, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(QueryDword(key, u"Mine"_s, &value), ERROR_SUCCESS);
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(QueryDword(key, u"Theirs"_s, &value), ERROR_SUCCESS);
    EXPECT_EQ(value, 2u);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Gone"_s, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(QDir(m_folder.path()).entryList(QDir::Files, QDir::Name),
              (QStringList{u"HKEY_CURRENT_USER.reg"_s, u"HKEY_CURRENT_USER.reg.lock"_s}));
}

// Aims at a narrow gap: this process has made its temporary file but does not hold a lock on it
// yet, while another writer clears leftovers. The file must not be taken for a dead writer's, and
// both values have to arrive.
TEST_F(RegistryFiles, AnotherWriterCleaningBetweenAGroupsFileAndItsLockTakesNothing)
{
    WriteValues(2);
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        ::close(gate[1]);
        char byte = 0;
        // Waits for the byte the hook sends. When the parent closes the pipe without sending one,
        // the read returns 0 and the child leaves with 2, so it does not linger.
        if (::read(gate[0], &byte, 1) != 1)
            ::_exit(2);
        HKEY other = nullptr;
        const bool ok =
            RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Kept"_s, KEY_ALL_ACCESS, &other) == ERROR_SUCCESS &&
            SetDword(other, u"Theirs"_s, 2) == ERROR_SUCCESS && RegCloseKey(other) == ERROR_SUCCESS;
        ::_exit(ok ? 0 : 1);
    }
    ::close(gate[0]);
    g_otherGo = gate[1];
    g_other = child;
    // Installed after the fork, so the child writes without it; with the hook in the child as
    // well, its write would be interrupted in turn. The pipe and the process id are set first
    // because the hook uses both.
    win::SetAtomicWriteFaultHook(&OtherWritesBeforeTheLock);

    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Kept"_s, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    // The group's first write makes the temporary file, so the hook runs inside this call and the
    // child's whole write takes place here. The close below then has to put Mine over a hive that
    // already holds Theirs.
    EXPECT_EQ(SetDword(key, u"Mine"_s, 1), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    win::SetAtomicWriteFaultHook(nullptr);
    ::close(gate[1]);
    ASSERT_EQ(g_other, 0) << "the other process wrote its value";

    ResetForTests();
    ExpectValues(2);
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Kept"_s, KEY_READ, &key), ERROR_SUCCESS);
    DWORD value = 0;
    EXPECT_EQ(QueryDword(key, u"Mine"_s, &value), ERROR_SUCCESS);
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(QueryDword(key, u"Theirs"_s, &value), ERROR_SUCCESS);
    EXPECT_EQ(value, 2u);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_EQ(QDir(m_folder.path()).entryList(QDir::Files, QDir::Name),
              (QStringList{u"HKEY_CURRENT_USER.reg"_s, u"HKEY_CURRENT_USER.reg.lock"_s}));
}

// A child closes three groups and is killed inside a fourth. The file has to hold the 30 values of
// the closed groups and none of the six written to the open one.
TEST_F(RegistryFiles, AWriterKilledInTheMiddleOfAGroupLosesThatGroupOnly)
{
    constexpr int kGroups = 3;
    constexpr int kPerGroup = 10;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // Runs one past kGroups on purpose: groups 0 to 2 are closed, and group 3 is the one that
        // dies after its value with i = 5.
        for (int g = 0; g <= kGroups; ++g)
        {
            HKEY key = nullptr;
            if (RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\Kept"_s, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
                ::_exit(1);
            for (int i = 0; i < kPerGroup; ++i)
            {
                if (SetDword(key, u"g%1-%2"_s.arg(g).arg(i), static_cast<DWORD>(g * 100 + i)) !=
                    ERROR_SUCCESS)
                    ::_exit(1);
                // Half way through the last group.
                if (g == kGroups && i == kPerGroup / 2)
                    ::raise(SIGKILL);
            }
            if (RegCloseKey(key) != ERROR_SUCCESS)
                ::_exit(1);
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Kept"_s, KEY_READ, &key), ERROR_SUCCESS);
    DWORD values = 0;
    EXPECT_EQ(RegQueryInfoKey(key, nullptr, nullptr, &values, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(values, static_cast<DWORD>(kGroups * kPerGroup));
    for (int g = 0; g < kGroups; ++g)
    {
        for (int i = 0; i < kPerGroup; ++i)
        {
            DWORD value = 0;
            EXPECT_EQ(QueryDword(key, u"g%1-%2"_s.arg(g).arg(i), &value), ERROR_SUCCESS);
            EXPECT_EQ(value, static_cast<DWORD>(g * 100 + i));
        }
    }
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_TRUE(SetAside(u"HKEY_CURRENT_USER"_s).isEmpty());

    // The killed group's file is left; the next writer clears it.
    const QStringList files = QDir(m_folder.path()).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 3) << files.join(u' ').toStdString();
    EXPECT_TRUE(win::IsTemporaryFileName(files.at(2), u"HKEY_CURRENT_USER.reg"_s));
    // v0 is new in the key, so this makes a real replacement, and with it the writer removes the
    // file the killed process left.
    WriteValues(1);
    EXPECT_EQ(QDir(m_folder.path()).entryList(QDir::Files, QDir::Name),
              (QStringList{u"HKEY_CURRENT_USER.reg"_s, u"HKEY_CURRENT_USER.reg.lock"_s}));
}

// The first write finds room and the close does not. The failure has to come out of RegCloseKey,
// and both values have to disappear from the file's view and from this process's.
TEST_F(RegistryFiles, AGroupThatCannotBeWrittenFailsItsCloseAndKeepsTheHive)
{
    WriteValues(3);
    const QString hive = HiveFile(u"HKEY_CURRENT_USER"_s);
    const QByteArray before = ReadFile(hive);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Kept"_s, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key, u"First"_s, 1), ERROR_SUCCESS);
    // The group grew past what its first write found room for.
    win::SetAtomicWriteFaultHook(&FullDisk);
    // Succeeds although the disk is full by now: only the first write of a group tries the disk,
    // and later ones are kept in memory until the group ends.
    ASSERT_EQ(SetDword(key, u"Second"_s, 2), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_DISK_FULL);
    EXPECT_TRUE(LastHiveProblem().contains(u"No space left on device"_s)) << LastHiveProblem().toStdString();
    win::SetAtomicWriteFaultHook(nullptr);
    EXPECT_EQ(ReadFile(hive), before);
    EXPECT_EQ(QDir(m_folder.path()).entryList(QDir::Files, QDir::Name),
              (QStringList{u"HKEY_CURRENT_USER.reg"_s, u"HKEY_CURRENT_USER.reg.lock"_s}));
    // Memory does not claim what the file lacks.
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Kept"_s, KEY_READ, &key), ERROR_SUCCESS);
    DWORD value = 0;
    // The key itself was in the file before and opens as usual, so the answer is a missing value
    // and not a deleted key.
    EXPECT_EQ(QueryDword(key, u"First"_s, &value), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(QueryDword(key, u"Second"_s, &value), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    ExpectValues(3);
}

// The temporary file of an open group vanishes before the close. The group's writes are also held
// in memory, so the close can make a new file with everything, the value written before the
// removal included.
TEST_F(RegistryFiles, AGroupWhoseFileWasRemovedWhileItsKeyWasOpenIsWrittenAfresh)
{
    WriteValues(3);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Kept"_s, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key, u"First"_s, 1), ERROR_SUCCESS);
    // Someone removes the group's file, taking it for a killed writer's.
    QStringList files = QDir(m_folder.path()).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 3) << files.join(u' ').toStdString();
    ASSERT_TRUE(win::IsTemporaryFileName(files.at(2), u"HKEY_CURRENT_USER.reg"_s));
    ASSERT_TRUE(QFile::remove(m_folder.filePath(files.at(2))));
    ASSERT_EQ(SetDword(key, u"Second"_s, 2), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    ResetForTests();
    ExpectValues(3);
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Kept"_s, KEY_READ, &key), ERROR_SUCCESS);
    DWORD value = 0;
    EXPECT_EQ(QueryDword(key, u"First"_s, &value), ERROR_SUCCESS);
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(QueryDword(key, u"Second"_s, &value), ERROR_SUCCESS);
    EXPECT_EQ(value, 2u);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_EQ(QDir(m_folder.path()).entryList(QDir::Files, QDir::Name),
              (QStringList{u"HKEY_CURRENT_USER.reg"_s, u"HKEY_CURRENT_USER.reg.lock"_s}));
}

namespace
{
// Calls of the sync function since the counter was cleared. CountSyncs takes the real function's
// place and reports success, so the test counts flushes without making any.
int g_syncs = 0;
int CountSyncs(int)
{
    ++g_syncs;
    return 0;
}

// Writers of groups in Software\Kept, each value named "<writer>-<round><group>-<i>": a group is the name
// up to its last '-'. Group a holds kPerGroup values, b twice as many (half written after a's close),
// t and u (one per thread) kPerGroup.
constexpr int kPerGroup = 20;

// Tells the complete size from the name's last letter: "3-0b" should have 40 values, "3-0a" or
// "100-2t" 20. A group found in the file with another number was torn apart.
int GroupSize(const QString& group)
{
    return group.endsWith(u'b') ? 2 * kPerGroup : kPerGroup;
}

// Writes the half-open range from..to, so group b can be written in two calls, 0 to 19 and 20 to
// 39, with another group's close between them.
bool WriteGroupValues(HKEY key, const QString& group, int from, int to)
{
    for (int i = from; i < to; ++i)
    {
        if (SetDword(key, u"%1-%2"_s.arg(group).arg(i), static_cast<DWORD>(i)) != ERROR_SUCCESS)
            return false;
    }
    return true;
}

// The pipe on which a writer tells that its first round is in the file; -1 once told.
std::atomic<int> g_firstRound{-1};

void RoundDone()
{
    // The exchange hands the descriptor to one caller only. Two threads may finish their first
    // round together, and later rounds call this as well; they get -1 and do nothing, so one byte
    // is sent and the pipe is closed once.
    if (const int fd = g_firstRound.exchange(-1); fd >= 0)
    {
        [[maybe_unused]] const ssize_t sent = ::write(fd, "r", 1);
        ::close(fd);
    }
}

// Begins a new group with each call, since the handle comes from the root; two calls in a row give
// two independent groups on the same key. The result is null when the key cannot be opened.
HKEY OpenKept()
{
    HKEY key = nullptr;
    return RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Kept"_s, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS
               ? key
               : nullptr;
}

// Two groups open at once in one thread, without end; returns on a failure.
void WriteTwoGroupsInOneThread(int writer)
{
    for (int round = 0;; ++round)
    {
        const QString a = u"%1-%2a"_s.arg(writer).arg(round);
        const QString b = u"%1-%2b"_s.arg(writer).arg(round);
        HKEY first = OpenKept();
        HKEY second = OpenKept();
        // The order matters: b has 20 of its 40 values when a closes. If a's close carried b's
        // writes along, a kill before b's own close would leave b half in the file, and the size
        // check would find it.
        if (!first || !second || !WriteGroupValues(first, a, 0, kPerGroup) ||
            !WriteGroupValues(second, b, 0, kPerGroup) || RegCloseKey(first) != ERROR_SUCCESS ||
            !WriteGroupValues(second, b, kPerGroup, 2 * kPerGroup) || RegCloseKey(second) != ERROR_SUCCESS)
            return;
        RoundDone();
    }
}

// One group at a time in each of two threads, without end; returns on a failure.
void WriteGroupsInTwoThreads(int writer)
{
    const auto write = [writer](char thread)
    {
        for (int round = 0;; ++round)
        {
            HKEY key = OpenKept();
            if (!key ||
                !WriteGroupValues(key, u"%1-%2%3"_s.arg(writer).arg(round).arg(QChar(thread)), 0,
                                  kPerGroup) ||
                RegCloseKey(key) != ERROR_SUCCESS)
                return;
            RoundDone();
        }
    };
    // Group letters t and u keep the two threads' names apart, as in 100-0t-5 and 100-0u-5. The
    // join comes back only after both threads have failed; in a normal run the parent kills the
    // process first.
    std::thread other(write, 'u');
    write('t');
    other.join();
}

// The values of each writer's group that the hive file holds in Software\\Kept.
std::map<QString, int> GroupsInKept(const QString& hive)
{
    std::map<QString, int> groups;
    SHiveKey root;
    QString error;
    // Parses the file's bytes directly, past the registry's cache and handles, so the result is
    // what any other process would find. A hive that does not parse fails the test here.
    EXPECT_TRUE(ParseHive(ReadFile(hive), u"HKEY_CURRENT_USER", root, &error)) << error.toStdString();
    const SHiveKey* kept = root.Find({u"Software"_s, u"Kept"_s});
    if (!kept)
        return groups;
    for (const auto& [folded, value] : kept->values)
    {
        const qsizetype end = value.name.lastIndexOf(u'-');
        // A name such as 0-3b-17 has two dashes and counts for group 0-3b, the part before the
        // last dash. The values v0 and so on have none and are left out.
        if (end > 0 && value.name.count(u'-') == 2)
            ++groups[value.name.left(end)];
    }
    return groups;
}
} // namespace

// Kills a busy writer at a random moment, 12 times for each way of holding two groups open, and
// then counts each group's values in the file. A group may be missing, but it must not be there in
// part.
TEST_F(RegistryFiles, GroupsOpenAtOnceInAKilledWriterAreEachWholeOrAbsent)
{
    constexpr int kKills = 12;
    WriteValues(1);
    // A new seed for each run, put into the trace so that a failure names the delays that led to
    // it. The kill still races with the writer, so the same seed need not hit the same moment.
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    // Some time after the writer's first round, whose groups are whole then.
    std::uniform_int_distribution<int> delay(0, 10'000);
    struct SCase
    {
        const char* what;
        void (*write)(int writer);
        // Keeps the cases apart in the one file they share: writers 0 to 11 belong to the first
        // case and 100 to 111 to the second.
        int firstWriter;
    };
    const SCase cases[] = {
        {"two groups in one thread", &WriteTwoGroupsInOneThread, 0},
        {"a group in each of two threads", &WriteGroupsInTwoThreads, 100},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (int kill = 0; kill < kKills; ++kill)
        {
            int told[2];
            ASSERT_EQ(::pipe(told), 0);
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0)
            {
                ::close(told[0]);
                g_firstRound = told[1];
                // Comes back only after a failed write. The child then exits with 1 and the parent
                // sees an ordinary exit in place of a signal, which it reports as a failure in the
                // writer.
                c.write(c.firstWriter + kill);
                ::_exit(1);
            }
            ::close(told[1]);
            char byte = 0;
            // Holds the parent back until the child's first round is in the file. The parent has
            // closed its own write end, so a child that died early gives 0 here and not an endless
            // wait.
            EXPECT_EQ(::read(told[0], &byte, 1), 1) << "the writer wrote a round";
            ::close(told[0]);
            ::usleep(static_cast<useconds_t>(delay(random)));
            ::kill(child, SIGKILL);
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFSIGNALED(status)) << "a write failed in the writer";
        }
        int whole = 0;
        for (const auto& [group, values] : GroupsInKept(HiveFile(u"HKEY_CURRENT_USER"_s)))
        {
            const int writer = group.section(u'-', 0, 0).toInt();
            if (writer < c.firstWriter || writer >= c.firstWriter + kKills)
                continue;
            EXPECT_EQ(values, GroupSize(group)) << group.toStdString();
            whole += values == GroupSize(group);
        }
        // At least one whole group for each of the 12 killed writers. The bound suits both cases:
        // a first round is two groups in the single thread, but a single group of whichever thread
        // finished first in the other.
        EXPECT_GE(whole, kKills) << "each writer's first round is in the file";
    }
    EXPECT_TRUE(SetAside(u"HKEY_CURRENT_USER"_s).isEmpty());
    ExpectValues(1);
}

// The writes of two groups are interleaved, F1, O1, F2, and the disk is full only while the first
// one closes. Its key and values have to go without taking anything of the other group with them.
TEST_F(RegistryFiles, AGroupThatCannotBeWrittenFailsAloneAndTheOthersAreWritten)
{
    WriteValues(3);
    const QString hive = HiveFile(u"HKEY_CURRENT_USER"_s);
    HKEY failing = nullptr;
    HKEY other = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\Failing"_s, KEY_ALL_ACCESS, &failing),
              ERROR_SUCCESS);
    ASSERT_EQ(SetDword(failing, u"F1"_s, 1), ERROR_SUCCESS);
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\Other"_s, KEY_ALL_ACCESS, &other), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(other, u"O1"_s, 1), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(failing, u"F2"_s, 2), ERROR_SUCCESS);

    // The disk fills up before the first group goes to the file.
    win::SetAtomicWriteFaultHook(&FullDisk);
    EXPECT_EQ(RegCloseKey(failing), ERROR_DISK_FULL);
    win::SetAtomicWriteFaultHook(nullptr);
    EXPECT_FALSE(ReadFile(hive).contains("Software\\Failing"));
    EXPECT_FALSE(ReadFile(hive).contains("Software\\Other")) << "a group goes to the file with its own close";

    // The other group goes on as if nothing had happened, and its close writes it.
    DWORD value = 0;
    // O1 was written before the failure and is not in the file yet. Reading it here shows that
    // dropping the failed group's writes left this group's alone.
    EXPECT_EQ(QueryDword(other, u"O1"_s, &value), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(other, u"O2"_s, 2), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(other), ERROR_SUCCESS);

    ResetForTests();
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Failing"_s, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Other"_s, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(QueryDword(key, u"O1"_s, &value), ERROR_SUCCESS);
    EXPECT_EQ(QueryDword(key, u"O2"_s, &value), ERROR_SUCCESS);
    EXPECT_EQ(value, 2u);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    ExpectValues(3);
    EXPECT_EQ(QDir(m_folder.path()).entryList(QDir::Files, QDir::Name),
              (QStringList{u"HKEY_CURRENT_USER.reg"_s, u"HKEY_CURRENT_USER.reg.lock"_s}));
}

TEST_F(RegistryFiles, AGroupOfAnySizeReachesTheFileInOneReplacement)
{
    constexpr int kChanges = 5000;
    WriteValues(3);
    // Writes one group of 5000 values and closes it. killAt is the index at which the process
    // kills itself before writing; -1 matches no index, so the group runs to its end.
    const auto writeGroup = [](int killAt)
    {
        HKEY key = OpenKept();
        for (int i = 0; key && i < kChanges; ++i)
        {
            if (i == killAt)
                ::raise(SIGKILL);
            if (SetDword(key, u"Big%1"_s.arg(i), static_cast<DWORD>(i)) != ERROR_SUCCESS)
                return false;
        }
        return key && RegCloseKey(key) == ERROR_SUCCESS;
    };
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // Dies at index 3000, with 3000 changes made and the group still open. The count of 3 read
    // below shows that a large group is not sent to the file in portions along the way.
    if (child == 0)
        ::_exit(writeGroup(kChanges * 3 / 5) ? 0 : 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Kept"_s, KEY_READ, &key), ERROR_SUCCESS);
    DWORD values = 0;
    EXPECT_EQ(RegQueryInfoKey(key, nullptr, nullptr, &values, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(values, 3u) << "nothing of the killed group";
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    g_replacements = 0;
    win::SetAtomicWriteFaultHook(&CountReplacements);
    EXPECT_TRUE(writeGroup(-1));
    EXPECT_EQ(g_replacements, 1);
    ResetForTests();
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Kept"_s, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryInfoKey(key, nullptr, nullptr, &values, nullptr, nullptr), ERROR_SUCCESS);
    // The three values from the start and the 5000 of the group, 5003 together, after a reset and
    // thus from the file.
    EXPECT_EQ(values, static_cast<DWORD>(3 + kChanges));
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

// A group is on the disk when its close returns: one flush of the file and one of its folder.
TEST_F(RegistryFiles, EachGroupWrittenIsFlushedOnceWithItsFolder)
{
    WriteValues(1);
    // Cleared and hooked after WriteValues, whose own flushes must not count. From here the
    // expected numbers rise by 2 for a group that wrote something: 2, 4, 6, 8, 10 and 12.
    g_syncs = 0;
    win::SetSyncFunction(&CountSyncs);
    HKEY first = OpenKept();
    HKEY second = OpenKept();
    // Opened with write access like the others, yet it never writes. What decides about a flush is
    // whether the group changed something, not which rights its handle has.
    HKEY reader = OpenKept();
    ASSERT_TRUE(first && second && reader);
    for (int i = 0; i < 10; ++i)
    {
        ASSERT_EQ(SetDword(first, u"First%1"_s.arg(i), 1), ERROR_SUCCESS);
        ASSERT_EQ(SetDword(second, u"Second%1"_s.arg(i), 1), ERROR_SUCCESS);
    }
    EXPECT_EQ(g_syncs, 0) << "nothing before a group ends";
    EXPECT_EQ(RegCloseKey(first), ERROR_SUCCESS);
    EXPECT_EQ(g_syncs, 2);
    EXPECT_EQ(RegCloseKey(reader), ERROR_SUCCESS);
    EXPECT_EQ(g_syncs, 2) << "a group that wrote nothing flushes nothing";
    EXPECT_EQ(RegCloseKey(second), ERROR_SUCCESS);
    EXPECT_EQ(g_syncs, 4);
    EXPECT_EQ(SetDword(HKEY_CURRENT_USER, u"Root"_s, 1), ERROR_SUCCESS);
    EXPECT_EQ(g_syncs, 6) << "a write through a root is a group of its own";
    EXPECT_EQ(RegFlushKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
    EXPECT_EQ(g_syncs, 6) << "everything is on the disk already";

    // A flush ends its handle's group only, in one flush of the file and its folder: another group
    // written half way would be in the file without the rest of it.
    const QString hive = HiveFile(u"HKEY_CURRENT_USER"_s);
    first = OpenKept();
    second = OpenKept();
    ASSERT_EQ(SetDword(first, u"Flushed"_s, 1), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(second, u"Flushed2"_s, 1), ERROR_SUCCESS);
    // A call on the root returns success without writing the two open groups; they are not
    // reachable through a root. The count stays at 6 although Flushed and Flushed2 are waiting.
    EXPECT_EQ(RegFlushKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
    EXPECT_EQ(g_syncs, 6) << "a root has no group to write";
    EXPECT_EQ(RegFlushKey(first), ERROR_SUCCESS);
    EXPECT_EQ(g_syncs, 8);
    EXPECT_TRUE(ReadFile(hive).contains(Value(u"Flushed"_s, 1)));
    EXPECT_FALSE(ReadFile(hive).contains(Value(u"Flushed2"_s, 1)));
    // The flushed group goes on, and its close writes what it wrote since.
    ASSERT_EQ(SetDword(first, u"Later"_s, 1), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(first), ERROR_SUCCESS);
    EXPECT_EQ(g_syncs, 10);
    EXPECT_TRUE(ReadFile(hive).contains(Value(u"Later"_s, 1)));
    EXPECT_EQ(RegCloseKey(second), ERROR_SUCCESS);
    EXPECT_EQ(g_syncs, 12);
    EXPECT_TRUE(ReadFile(hive).contains(Value(u"Flushed2"_s, 1)));
    ResetForTests();
    // Both groups were closed before the reset, so it finds nothing to write and flushes nothing.
    EXPECT_EQ(g_syncs, 12);
}

// A flush that fails answers its own caller; another group's writes stay with that group's close.
TEST_F(RegistryFiles, AFlushThatFailsLeavesTheOtherGroupsToTheirCloses)
{
    WriteValues(1);
    const QString hive = HiveFile(u"HKEY_CURRENT_USER"_s);
    HKEY flushed = OpenKept();
    HKEY other = OpenKept();
    ASSERT_TRUE(flushed && other);
    ASSERT_EQ(SetDword(flushed, u"Flushed"_s, 1), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(other, u"Other1"_s, 1), ERROR_SUCCESS);
    win::SetAtomicWriteFaultHook(&FullDisk);
    // Still succeeds on the full disk, because the group made its temporary file with its first
    // write. The lack of room comes out at the flush on the next line.
    ASSERT_EQ(SetDword(flushed, u"Grown"_s, 1), ERROR_SUCCESS);
    EXPECT_EQ(RegFlushKey(flushed), ERROR_DISK_FULL);
    win::SetAtomicWriteFaultHook(nullptr);
    ASSERT_EQ(SetDword(other, u"Other2"_s, 2), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(other), ERROR_SUCCESS);
    // The failed flush has already answered for this group's writes and dropped them. Nothing is
    // left to write, so the close succeeds and does not report the same failure again.
    EXPECT_EQ(RegCloseKey(flushed), ERROR_SUCCESS);
    const QByteArray text = ReadFile(hive);
    EXPECT_TRUE(text.contains(Value(u"Other1"_s, 1)) && text.contains(Value(u"Other2"_s, 2)));
    EXPECT_FALSE(text.contains("Flushed") || text.contains("Grown"));
}

// The key New exists only in maker's open group when writer writes into it and closes first. The
// file then has to get the key with writer's value but without maker's, and maker's close adds its
// own value later.
TEST_F(RegistryFiles, AGroupWritingIntoAKeyThatAnotherOpenGroupMadeKeepsItsWrite)
{
    const QString hive = HiveFile(u"HKEY_CURRENT_USER"_s);
    HKEY maker = nullptr;
    HKEY writer = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\New"_s, KEY_ALL_ACCESS, &maker), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(maker, u"Maker"_s, 1), ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\New"_s, KEY_ALL_ACCESS, &writer), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(writer, u"Writer"_s, 2), ERROR_SUCCESS);
    HKEY below = nullptr;
    // Opened from writer's handle, so it joins that group; the new subkey goes to the file with
    // writer's close, below a parent the file did not have before.
    ASSERT_EQ(RegCreateKeyEx(writer, u"Below"_s, KEY_ALL_ACCESS, &below), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(below), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(writer), ERROR_SUCCESS);
    // The key goes with the write, the other group's value stays with its group.
    EXPECT_TRUE(ReadFile(hive).contains("[HKEY_CURRENT_USER\\Software\\New\\Below]"));
    EXPECT_TRUE(ReadFile(hive).contains(Value(u"Writer"_s, 2)));
    EXPECT_FALSE(ReadFile(hive).contains(Value(u"Maker"_s, 1)));
    EXPECT_EQ(RegCloseKey(maker), ERROR_SUCCESS);
    EXPECT_TRUE(ReadFile(hive).contains(Value(u"Maker"_s, 1)));
    EXPECT_TRUE(ReadFile(hive).contains(Value(u"Writer"_s, 2)));
}

// Two groups hold unwritten values, one inside a tree that gets deleted, the other in a key that
// gets emptied. Their later closes must not bring back what was taken away.
TEST_F(RegistryFiles, AKeyDeletedWhileOtherOpenGroupsWroteInItStaysDeleted)
{
    const QString hive = HiveFile(u"HKEY_CURRENT_USER"_s);
    HKEY deep = nullptr;
    HKEY kept = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\Gone\\Deep"_s, KEY_ALL_ACCESS, &deep),
              ERROR_SUCCESS);
    ASSERT_EQ(SetDword(deep, u"Deep"_s, 1), ERROR_SUCCESS);
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\Emptied"_s, KEY_ALL_ACCESS, &kept),
              ERROR_SUCCESS);
    ASSERT_EQ(SetDword(kept, u"Value"_s, 1), ERROR_SUCCESS);

    EXPECT_EQ(RegDeleteTree(HKEY_CURRENT_USER, u"Software\\Gone"_s), ERROR_SUCCESS);
    HKEY emptied = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Emptied"_s, KEY_ALL_ACCESS, &emptied),
              ERROR_SUCCESS);
    // An empty subkey name empties the key and keeps it. That is why the file still has the line
    // for Emptied at the end, while Value is gone.
    EXPECT_EQ(RegDeleteTree(emptied, QString()), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(emptied), ERROR_SUCCESS);
    // Closes after the delete has reached the file. The group's write went with its key, so the
    // close succeeds with nothing to store and does not create Gone again.
    EXPECT_EQ(RegCloseKey(deep), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(kept), ERROR_SUCCESS);
    EXPECT_FALSE(ReadFile(hive).contains("Software\\Gone"));
    EXPECT_TRUE(ReadFile(hive).contains("[HKEY_CURRENT_USER\\Software\\Emptied]"));
    EXPECT_FALSE(ReadFile(hive).contains(Value(u"Value"_s, 1)));
}

namespace
{
// The values of a key as the hive file holds them (name=number), and "<subkey>/" for each subkey; empty
// when the key is not in the file.
std::map<QString, DWORD> KeyInFile(const QString& hive, const QStringList& path)
{
    std::map<QString, DWORD> found;
    SHiveKey root;
    QString error;
    EXPECT_TRUE(ParseHive(ReadFile(hive), u"HKEY_CURRENT_USER", root, &error)) << error.toStdString();
    const SHiveKey* key = root.Find(path);
    if (!key)
        return found;
    for (const auto& [folded, value] : key->values)
    {
        // Stays 0 for a value that is not four bytes long, so such a value is listed by name
        // without its contents. The tests that use this helper store plain numbers.
        DWORD number = 0;
        if (value.data.size() == sizeof number)
            std::memcpy(&number, value.data.constData(), sizeof number);
        found[value.name] = number;
    }
    // The trailing slash marks a subkey in the same map, for example Sub/ beside W1. One
    // comparison of maps then checks values and subkeys together and also catches extra ones.
    for (const auto& [folded, subkey] : key->subkeys)
        found[subkey->name + u'/'] = 0;
    return found;
}

enum class EDeleterEnd
{
    DeleteFails,          // the disk is full at the delete, the group's first write
    ClosesFailingLater,   // the disk is full at its close, after the writer's
    ClosesFailingEarlier, // the disk is full at its close, before the writer's
    Killed,               // the process is killed after the writer's close, before the deleter's
};
} // namespace

// One group writes inside a key, another deletes the key and does not reach the file: the writer's close
// answers for all it wrote, and the file holds it.
TEST_F(RegistryFiles, ADeleteThatNeverReachesTheFileLeavesAnotherGroupsWritesInTheKeyWhole)
{
    const QString hive = HiveFile(u"HKEY_CURRENT_USER"_s);
    const QStringList shared{u"Software"_s, u"Shared"_s};
    // What the key holds after the writer's close: Old from the preparation, W1 and the subkey
    // Sub. W2 is inside Sub and is checked separately.
    const std::map<QString, DWORD> writerWhole{{u"Old"_s, 1}, {u"W1"_s, 1}, {u"Sub/"_s, 0}};
    struct SCase
    {
        const char* what;
        EDeleterEnd end;
    };
    for (const SCase c :
         {SCase{"the delete fails", EDeleterEnd::DeleteFails},
          SCase{"the deleter's close fails after the writer's", EDeleterEnd::ClosesFailingLater},
          SCase{"the deleter's close fails before the writer's", EDeleterEnd::ClosesFailingEarlier},
          SCase{"killed before the deleter's close", EDeleterEnd::Killed}})
    {
        SCOPED_TRACE(c.what);
        ResetForTests();
        // Removed after the reset has closed all handles, so that no open group can write the file
        // again and each case starts without a hive.
        QFile::remove(hive);
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\Shared"_s, KEY_ALL_ACCESS, &key),
                  ERROR_SUCCESS);
        ASSERT_EQ(SetDword(key, u"Old"_s, 1), ERROR_SUCCESS);
        ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);

        // Returns false when a step does not answer as it should.
        const auto run = [&]
        {
            HKEY writer = nullptr;
            HKEY sub = nullptr;
            HKEY deleter = nullptr;
            if (RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Shared"_s, KEY_ALL_ACCESS, &writer) !=
                    ERROR_SUCCESS ||
                SetDword(writer, u"W1"_s, 1) != ERROR_SUCCESS ||
                RegCreateKeyEx(writer, u"Sub"_s, KEY_ALL_ACCESS, &sub) != ERROR_SUCCESS ||
                SetDword(sub, u"W2"_s, 2) != ERROR_SUCCESS ||
                RegOpenKeyEx(HKEY_CURRENT_USER, u"Software"_s, KEY_ALL_ACCESS, &deleter) != ERROR_SUCCESS)
                return false;
            // The delete is the first write of deleter's group, so it tries the disk and fails at
            // once. The key must stay usable for the writer, which the further write of W3 through
            // the old handle shows.
            if (c.end == EDeleterEnd::DeleteFails)
            {
                win::SetAtomicWriteFaultHook(&FullDisk);
                const DWORD deleted = RegDeleteTree(deleter, u"Shared"_s);
                win::SetAtomicWriteFaultHook(nullptr);
                return deleted == ERROR_DISK_FULL && SetDword(sub, u"W3"_s, 3) == ERROR_SUCCESS &&
                       RegCloseKey(sub) == ERROR_SUCCESS && RegCloseKey(writer) == ERROR_SUCCESS &&
                       RegCloseKey(deleter) == ERROR_SUCCESS;
            }
            // Gives the deleter more to lose than the delete itself. Its value D1 has to be
            // missing from the file in each case, since the group as a whole never gets there.
            HKEY other = nullptr;
            if (RegDeleteTree(deleter, u"Shared"_s) != ERROR_SUCCESS ||
                RegCreateKeyEx(deleter, u"Other"_s, KEY_ALL_ACCESS, &other) != ERROR_SUCCESS ||
                SetDword(other, u"D1"_s, 1) != ERROR_SUCCESS || RegCloseKey(other) != ERROR_SUCCESS)
                return false;
            // Keeps the full disk to this one close. The writer's closes before or after it have
            // to find room, or their failure would hide what the case is about.
            const auto deleterFails = [deleter]
            {
                win::SetAtomicWriteFaultHook(&FullDisk);
                const DWORD closed = RegCloseKey(deleter);
                win::SetAtomicWriteFaultHook(nullptr);
                return closed == ERROR_DISK_FULL;
            };
            if (c.end == EDeleterEnd::ClosesFailingEarlier && !deleterFails())
                return false;
            // In this process's view the key is deleted at this point, yet these closes have to
            // succeed and write W1 and W2: while the delete is not in the file, the writes still
            // belong to the writer's group.
            if (RegCloseKey(sub) != ERROR_SUCCESS || RegCloseKey(writer) != ERROR_SUCCESS)
                return false;
            if (KeyInFile(hive, shared).count(u"W1"_s) == 0)
                return false; // the writer's close returned before its writes were in the file
            if (c.end == EDeleterEnd::Killed)
                ::raise(SIGKILL);
            // For the late failure the deleter's close is made to fail here, after the writer's
            // data is in the file. It must not take that data out again.
            return c.end != EDeleterEnd::ClosesFailingLater || deleterFails();
        };
        if (c.end == EDeleterEnd::Killed)
        {
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0)
            {
                // Ends in the SIGKILL when all goes well. Coming back means that a step failed,
                // and the exit status 1 then fails the parent's check for a signal.
                run();
                ::_exit(1);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "a step failed in the writer";
        }
        else
        {
            ASSERT_TRUE(run());
        }

        std::map<QString, DWORD> whole = writerWhole;
        EXPECT_EQ(KeyInFile(hive, shared), whole);
        std::map<QString, DWORD> sub{{u"W2"_s, 2}};
        if (c.end == EDeleterEnd::DeleteFails)
            sub[u"W3"_s] = 3;
        EXPECT_EQ(KeyInFile(hive, shared + QStringList{u"Sub"_s}), sub);
        EXPECT_TRUE(KeyInFile(hive, {u"Software"_s, u"Other"_s}).empty()) << "nothing of the deleter";
        if (c.end != EDeleterEnd::Killed)
        {
            // Nor does memory lose what the file holds.
            DWORD value = 0;
            ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Shared\\Sub"_s, KEY_READ, &key),
                      ERROR_SUCCESS);
            EXPECT_EQ(QueryDword(key, u"W2"_s, &value), ERROR_SUCCESS);
            EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
        }
    }
}

// A delete and the writes it took, in whichever order the groups close, end in the file as they were
// made: the writes before the delete go with the key, a write after it stays.
TEST_F(RegistryFiles, ADeleteAndAnotherGroupsWritesInTheKeyEndAsTheyWereMade)
{
    const QString hive = HiveFile(u"HKEY_CURRENT_USER"_s);
    for (const bool writerFirst : {true, false})
    {
        SCOPED_TRACE(writerFirst ? "the writer closes first" : "the deleter closes first");
        ResetForTests();
        QFile::remove(hive);
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\Shared"_s, KEY_ALL_ACCESS, &key),
                  ERROR_SUCCESS);
        ASSERT_EQ(SetDword(key, u"Old"_s, 1), ERROR_SUCCESS);
        ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);

        HKEY writer = nullptr;
        HKEY sub = nullptr;
        // Opened on Software and not on Shared, so the handle outlives the delete of Shared and
        // the same group can create the key a second time.
        ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software"_s, KEY_ALL_ACCESS, &writer), ERROR_SUCCESS);
        ASSERT_EQ(RegCreateKeyEx(writer, u"Shared\\Sub"_s, KEY_ALL_ACCESS, &sub), ERROR_SUCCESS);
        ASSERT_EQ(SetDword(sub, u"Before"_s, 1), ERROR_SUCCESS);
        ASSERT_EQ(RegCloseKey(sub), ERROR_SUCCESS);
        HKEY deleter = nullptr;
        ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software"_s, KEY_ALL_ACCESS, &deleter), ERROR_SUCCESS);
        // Lies between the writer's two writes: Before goes with the key, and After is made in the
        // new key. The file has to end that way although the groups close in either order.
        ASSERT_EQ(RegDeleteTree(deleter, u"Shared"_s), ERROR_SUCCESS);
        // The writer makes the key again after the delete.
        HKEY again = nullptr;
        ASSERT_EQ(RegCreateKeyEx(writer, u"Shared"_s, KEY_ALL_ACCESS, &again), ERROR_SUCCESS);
        ASSERT_EQ(SetDword(again, u"After"_s, 2), ERROR_SUCCESS);
        ASSERT_EQ(RegCloseKey(again), ERROR_SUCCESS);

        if (writerFirst)
        {
            // The deleter is still open, so the writer's close also puts Before into the file. The
            // deleter's close then removes it but has to leave After, which was written later than
            // the delete.
            EXPECT_EQ(RegCloseKey(writer), ERROR_SUCCESS);
            EXPECT_EQ(KeyInFile(hive, {u"Software"_s, u"Shared"_s, u"Sub"_s}),
                      (std::map<QString, DWORD>{{u"Before"_s, 1}}))
                << "the writer's close answers for its writes";
            EXPECT_EQ(RegCloseKey(deleter), ERROR_SUCCESS);
        }
        else
        {
            // The delete reaches the file first and takes Old with it. The writer's close then
            // adds the new key with After only; Before had left its group with the delete.
            EXPECT_EQ(RegCloseKey(deleter), ERROR_SUCCESS);
            EXPECT_TRUE(KeyInFile(hive, {u"Software"_s, u"Shared"_s}).empty());
            EXPECT_EQ(RegCloseKey(writer), ERROR_SUCCESS);
        }
        // Compares the whole key, so a leftover Sub, Before's parent, would be caught as well as
        // the old value.
        EXPECT_EQ(KeyInFile(hive, {u"Software"_s, u"Shared"_s}), (std::map<QString, DWORD>{{u"After"_s, 2}}));
        ResetForTests();
        DWORD value = 0;
        ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Shared"_s, KEY_READ, &key), ERROR_SUCCESS);
        EXPECT_EQ(QueryDword(key, u"Old"_s, &value), ERROR_FILE_NOT_FOUND);
        EXPECT_EQ(QueryDword(key, u"After"_s, &value), ERROR_SUCCESS);
        EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    }
}

// A key that only another open group made, deleted by a third that fails: the write into it still goes
// to the file with the key.
TEST_F(RegistryFiles, AWriteIntoAKeyAnOpenGroupMadeAndAnotherDeletedGoesWithTheKey)
{
    const QString hive = HiveFile(u"HKEY_CURRENT_USER"_s);
    const QStringList fresh{u"Software"_s, u"New"_s};
    HKEY maker = nullptr;
    HKEY writer = nullptr;
    HKEY deleter = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\New"_s, KEY_ALL_ACCESS, &maker), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(maker, u"Maker"_s, 1), ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\New"_s, KEY_ALL_ACCESS, &writer), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(writer, u"Writer"_s, 2), ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software"_s, KEY_ALL_ACCESS, &deleter), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteTree(deleter, u"New"_s), ERROR_SUCCESS);
    // A further write of the deleting group, outside the deleted key. Its absence at the end shows
    // that the failed group was dropped as a whole.
    ASSERT_EQ(SetDword(deleter, u"Deleter"_s, 3), ERROR_SUCCESS);

    EXPECT_EQ(RegCloseKey(writer), ERROR_SUCCESS);
    EXPECT_EQ(KeyInFile(hive, fresh), (std::map<QString, DWORD>{{u"Writer"_s, 2}}));
    win::SetAtomicWriteFaultHook(&FullDisk);
    // The delete never reaches the file, so Maker is still its group's own write. The next close
    // puts it beside Writer, although this process had seen the key as deleted.
    EXPECT_EQ(RegCloseKey(deleter), ERROR_DISK_FULL);
    win::SetAtomicWriteFaultHook(nullptr);
    EXPECT_EQ(RegCloseKey(maker), ERROR_SUCCESS);
    EXPECT_EQ(KeyInFile(hive, fresh), (std::map<QString, DWORD>{{u"Maker"_s, 1}, {u"Writer"_s, 2}}));
    EXPECT_FALSE(ReadFile(hive).contains("Deleter"));
}

// A key emptied of its subkeys by one open group and then deleted by another (as a tree is deleted a
// level at a time) goes from the file with the delete, whichever group reaches the file first.
TEST_F(RegistryFiles, AKeyWhoseSubkeysAnotherOpenGroupDeletedGoesWithItsDelete)
{
    const QString hive = HiveFile(u"HKEY_CURRENT_USER"_s);
    for (const bool fromRoot : {true, false})
    {
        SCOPED_TRACE(fromRoot ? "deleted through the root" : "deleted by an open group");
        ResetForTests();
        QFile::remove(hive);
        HKEY key = nullptr;
        for (const QString& path : {u"Software\\Tree\\A"_s, u"Software\\Tree\\B\\Deep"_s})
        {
            ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, path, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
            ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
        }
        HKEY emptier = nullptr;
        ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Tree"_s, KEY_ALL_ACCESS, &emptier),
                  ERROR_SUCCESS);
        // A has no subkeys and can go with RegDeleteKey; B holds Deep and needs RegDeleteTree.
        // Both deletes stay in emptier's open group for now.
        ASSERT_EQ(RegDeleteKey(emptier, u"A"_s), ERROR_SUCCESS);
        ASSERT_EQ(RegDeleteTree(emptier, u"B"_s), ERROR_SUCCESS);
        if (fromRoot)
        {
            EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, u"Software\\Tree"_s), ERROR_SUCCESS);
            EXPECT_FALSE(ReadFile(hive).contains("Software\\Tree"));
            // This group's deletes concern subkeys of a key that has already left the file. The
            // close has nothing more to do there and must not write the key back.
            EXPECT_EQ(RegCloseKey(emptier), ERROR_SUCCESS);
        }
        else
        {
            HKEY deleter = nullptr;
            ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software"_s, KEY_ALL_ACCESS, &deleter),
                      ERROR_SUCCESS);
            // Unlike the delete through the root, this one waits for its group's close on the next
            // line, and that still comes before the close of the group that emptied the key.
            EXPECT_EQ(RegDeleteKey(deleter, u"Tree"_s), ERROR_SUCCESS);
            EXPECT_EQ(RegCloseKey(deleter), ERROR_SUCCESS);
            EXPECT_FALSE(ReadFile(hive).contains("Software\\Tree"));
            EXPECT_EQ(RegCloseKey(emptier), ERROR_SUCCESS);
        }
        EXPECT_FALSE(ReadFile(hive).contains("Software\\Tree"));
        ResetForTests();
        EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Tree"_s, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    }
}
