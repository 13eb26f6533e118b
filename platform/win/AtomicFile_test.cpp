/*
 * Checks atomic replacement on real files, in a temporary folder or, for the full disk, on a small
 * mounted file system. Several tests steer the writer through the fault hook, which makes a step
 * fail, runs a competing cleanup or kills the process just before the rename. The tests then
 * compare the target's bytes and mostly the folder's whole listing too, so a leftover temporary
 * file fails them as surely as wrong bytes. The hook and its variables are global to the process:
 * a test sets them before it opens a writer, and the fixture clears the hook afterwards.
 */
#include "win/AtomicFile.h"

#include "testing/SmallFileSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

using namespace Qt::StringLiterals;

namespace
{
// The marker keeps a file that cannot be opened apart from an empty one, which gives an empty
// array.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Writes in place, without the code under test. A failed ASSERT leaves only this helper; the
// calling test goes on with the failure recorded.
void WriteRaw(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Hidden files are listed as well and the order is by name, so a test can compare the whole list
// exactly.
QStringList Names(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Fails one step with an errno, chosen by the test.
win::EAtomicWriteStep g_failStep;
int g_failError = 0;
// The hook is a plain function pointer and cannot capture anything, so the step and its errno come
// from globals.
int FailStep(win::EAtomicWriteStep step, const QString&)
{
    return step == g_failStep ? g_failError : 0;
}

// Another writer of the same target cleans up just after this writer made its first two files, before
// it locks them.
int g_opened = 0;
// The count goes up only at Opened, as && stops at the other steps. Files one and two are removed
// while still unlocked; the third survives. The target's path is what precedes the last suffix
// mark.
int CleanBeforeTheLock(win::EAtomicWriteStep step, const QString& temporary)
{
    if (step == win::EAtomicWriteStep::Opened && ++g_opened <= 2)
    {
        const QString target = temporary.left(temporary.lastIndexOf(u".zvtmp-"_s));
        win::RemoveStaleTemporaryFiles(target);
    }
    return 0;
}

// SIGKILL cannot be caught, so no destructor runs and the fully written temporary file stays
// behind.
int KillAtRename(win::EAtomicWriteStep step, const QString&)
{
    if (step == win::EAtomicWriteStep::BeforeRename)
        ::raise(SIGKILL);
    return 0;
}

class AtomicFile : public ::testing::Test
{
protected:
    // Runs even after a failed ASSERT has left the test early, so a hook cannot leak into the next
    // test.
    void TearDown() override { win::SetAtomicWriteFaultHook(nullptr); }
    QTemporaryDir m_dir;
    QString Path(const QString& name) const { return m_dir.filePath(name); }
};
} // namespace

TEST_F(AtomicFile, ReplacesKeepingPermissionsAndFollowsLinks)
{
    const QString target = Path(u"data.txt"_s);
    const auto mode = [&]
    {
        struct stat info
        {
        };
        // The mask drops the file type bits of st_mode and keeps the permissions; a failed stat
        // gives 0, which matches no expected mode.
        return ::stat(QFile::encodeName(target).constData(), &info) == 0 ? info.st_mode & 07777 : 0u;
    };
    ASSERT_TRUE(win::WriteFileAtomically(target, "first", nullptr, 0600));
    EXPECT_EQ(mode(), 0600u);
    ASSERT_TRUE(::chmod(QFile::encodeName(target).constData(), 0640) == 0);
    // The default newMode of 0666 is passed here, so the 0640 expected below can only come from
    // the replaced file.
    ASSERT_TRUE(win::WriteFileAtomically(target, "second"));
    EXPECT_EQ(ReadAll(target), "second");
    EXPECT_EQ(mode(), 0640u);

    // A link stays a link; what it points to gets the bytes.
    const QString link = Path(u"link.txt"_s);
    ASSERT_TRUE(QFile::link(target, link));
    ASSERT_TRUE(win::WriteFileAtomically(link, "third"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(ReadAll(target), "third");
    EXPECT_EQ(Names(m_dir.path()), (QStringList{u"data.txt"_s, u"link.txt"_s}));
}

TEST_F(AtomicFile, FailureAtAnyStepKeepsTheOldFileAndSaysWhy)
{
    const QString target = Path(u"data.txt"_s);
    WriteRaw(target, "old bytes");
    const struct
    {
        win::EAtomicWriteStep step;
        int error;
    } cases[] = {
        {win::EAtomicWriteStep::Created, EACCES},
        {win::EAtomicWriteStep::Written, ENOSPC},
        {win::EAtomicWriteStep::BeforeRename, EIO},
    };
    win::SetAtomicWriteFaultHook(&FailStep);
    for (const auto& c : cases)
    {
        g_failStep = c.step;
        g_failError = c.error;
        win::CAtomicFile file(target);
        // The chain stops at the first failure: the Created fault already ends Open, the Written
        // fault ends Write, and the BeforeRename fault is reached only inside Commit.
        const bool ok = file.Open() && file.Write("new bytes, longer than the old") && file.Commit();
        EXPECT_FALSE(ok) << int(c.step);
        EXPECT_EQ(file.Error(), c.error) << int(c.step);
        EXPECT_EQ(file.ErrorText(), qt_error_string(c.error));
        EXPECT_EQ(ReadAll(target), "old bytes") << int(c.step);
        // The writer is still in scope here, so this shows that the failure itself removed the
        // temporary file, not the destructor.
        EXPECT_EQ(Names(m_dir.path()), QStringList{u"data.txt"_s}) << int(c.step);
    }
    // Nothing written after a failed write reaches the disk, and the commit reports it.
    g_failStep = win::EAtomicWriteStep::Written;
    g_failError = ENOSPC;
    win::CAtomicFile file(target);
    ASSERT_TRUE(file.Open());
    EXPECT_FALSE(file.Write("a"));
    // With the hook gone nothing makes the next write fail except the failure the writer
    // remembers.
    win::SetAtomicWriteFaultHook(nullptr);
    EXPECT_FALSE(file.Write("b"));
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(file.Error(), ENOSPC);
    EXPECT_EQ(ReadAll(target), "old bytes");
}

TEST_F(AtomicFile, AKilledWritersFileIsRemovedByTheNextWriterAndNothingElse)
{
    const QString target = Path(u"data.txt"_s);
    WriteRaw(target, "old bytes");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child has its own copy of the hook pointer, so setting it leaves the parent's alone.
    // Should the kill not happen, _exit ends the child without destructors, which would otherwise
    // delete the folder the parent still uses.
    if (child == 0)
    {
        win::SetAtomicWriteFaultHook(&KillAtRename);
        win::WriteFileAtomically(target, "never installed");
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    const QStringList left = Names(m_dir.path());
    ASSERT_EQ(left.size(), 2);
    const QString stale = left.at(0) == u"data.txt"_s ? left.at(1) : left.at(0);
    EXPECT_TRUE(win::IsTemporaryFileName(stale, u"data.txt"_s));
    EXPECT_EQ(ReadAll(Path(stale)), "never installed");
    EXPECT_EQ(ReadAll(target), "old bytes");

    // Names close to the pattern, a file of another target and a live writer's file all stay.
    const QStringList bystanders = {u"data.txt.zvtmp-ABCDE"_s,   u"data.txt.zvtmp-ABCDEFG"_s,
                                    u"data.txt.zvtmp-ABC.EF"_s,  u"data.txt.bak"_s,
                                    u"other.txt.zvtmp-ABCDEF"_s, u"xdata.txt.zvtmp-ABCDEF"_s};
    for (const QString& name : bystanders)
        WriteRaw(Path(name), "keep");
    // Its lock stays held during the next replacement, whose cleanup must therefore pass over this
    // file while the bystanders stay because of their names.
    win::CAtomicFile live(target);
    ASSERT_TRUE(live.Open());
    ASSERT_TRUE(live.Write("live"));

    ASSERT_TRUE(win::WriteFileAtomically(target, "new bytes"));
    EXPECT_EQ(ReadAll(target), "new bytes");
    EXPECT_FALSE(QFile::exists(Path(stale)));
    for (const QString& name : bystanders)
        EXPECT_TRUE(QFile::exists(Path(name))) << name.toStdString();
    EXPECT_TRUE(QFile::exists(live.TemporaryPath()));
    // The last rename wins: the live writer replaces the "new bytes" installed after it was
    // opened.
    ASSERT_TRUE(live.Commit());
    EXPECT_EQ(ReadAll(target), "live");
}

TEST_F(AtomicFile, AWriterWhoseNewFileIsCleanedAwayBeforeItsLockMakesAnother)
{
    const QString target = Path(u"data.txt"_s);
    WriteRaw(target, "old bytes");
    g_opened = 0;
    win::SetAtomicWriteFaultHook(&CleanBeforeTheLock);
    win::CAtomicFile file(target);
    ASSERT_TRUE(file.Open());
    // Two files lost to the cleanup and the third one kept.
    EXPECT_EQ(g_opened, 3);
    ASSERT_TRUE(file.Write("new bytes"));
    ASSERT_TRUE(file.Commit()) << file.ErrorText().toStdString();
    EXPECT_EQ(ReadAll(target), "new bytes");
    EXPECT_EQ(Names(m_dir.path()), QStringList{u"data.txt"_s});
}

TEST_F(AtomicFile, NamesWithWildcardCharactersAreCleanedToo)
{
    // Read as a wildcard pattern, this name would match notices1.xml and not itself. The count of
    // 1 and the surviving file show that it is compared literally.
    const QString target = Path(u"notices[1]*.xml"_s);
    WriteRaw(target + u".zvtmp-Ab3dE9"_s, "stale");
    WriteRaw(Path(u"notices1.xml.zvtmp-Ab3dE9"_s), "another target's");
    EXPECT_EQ(win::RemoveStaleTemporaryFiles(target), 1);
    EXPECT_EQ(Names(m_dir.path()), QStringList{u"notices1.xml.zvtmp-Ab3dE9"_s});
}

TEST_F(AtomicFile, FullDiskNeedsMount)
{
    zvtest::CSmallFileSystem fs;
    ZV_SKIP_UNLESS_MOUNTED(fs);
    const QString target = fs.Path(u"data.txt"_s);
    const QByteArray old(3000, 'o');
    WriteRaw(target, old);
    fs.Fill();
    // Small enough for a single buffered write, the case that was reported as success.
    int error = 0;
    // Replacing 3000 bytes with 100 still needs new space, because the old file stays until the
    // rename.
    EXPECT_FALSE(win::WriteFileAtomically(target, QByteArray(100, 'n'), &error));
    EXPECT_EQ(error, ENOSPC);
    EXPECT_EQ(qt_error_string(error), u"No space left on device"_s);
    EXPECT_EQ(ReadAll(target), old);
    EXPECT_EQ(Names(fs.Path()), (QStringList{u"data.txt"_s, u"filler"_s}));
}
