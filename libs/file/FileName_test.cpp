/*
 * Checks how paths split into parts and how unique files are created, using real files in
 * temporary folders. The splitting cases run from a table; the creation tests share a fixture
 * whose folder is removed with its contents after each test. Because the counter behind the unique
 * names starts at a time-dependent value, the test for taken names reads it back from a first name
 * and reckons from there.
 */
#include "file/FileName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <thread>

using namespace Qt::StringLiterals;
using file::CFileName;
using file::CFolderName;

namespace
{
TEST(FileName, Parts)
{
    struct Case
    {
        QString path, directory, title, extension;
    };
    const Case cases[] = {
        {u"/data/ports.txt"_s, u"/data/"_s, u"ports"_s, u".txt"_s},
        {u"C:\\Data\\a.b.c"_s, u"C:/Data/"_s, u"a.b"_s, u".c"_s},
        {u"/a.d/name"_s, u"/a.d/"_s, u"name"_s, u""_s},
        {u"name."_s, u""_s, u"name"_s, u"."_s},
        {u"/home/.profile"_s, u"/home/"_s, u""_s, u".profile"_s},
        {u"/data/"_s, u"/data/"_s, u""_s, u""_s},
        {u""_s, u""_s, u""_s, u""_s},
    };
    for (const Case& c : cases)
    {
        const CFileName name(c.path);
        EXPECT_EQ(name.GetDrive(), QString());
        EXPECT_EQ(name.GetDirectory(), c.directory) << c.path.toStdString();
        EXPECT_EQ(name.GetTitle(), c.title) << c.path.toStdString();
        EXPECT_EQ(name.GetExtension(), c.extension) << c.path.toStdString();
        // Title and extension split at the same position, so joined they must give the name, even
        // when one is empty.
        EXPECT_EQ(name.GetName(), c.title + c.extension) << c.path.toStdString();
        EXPECT_EQ(name.FolderName().AsString(), c.directory) << c.path.toStdString();
    }
    EXPECT_EQ(CFileName(CFolderName(u"/data"_s), u"x.txt"_s).AsString(), u"/data/x.txt"_s);
}

TEST(FileName, ExistsAndSizeOfFilesOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath(u"five"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("12345");
    // Closing flushes the five buffered bytes, so that stat sees them.
    file.close();
    EXPECT_TRUE(CFileName(dir.filePath(u"five"_s)).Exists());
    EXPECT_EQ(CFileName(dir.filePath(u"five"_s)).GetSize(), 5u);
    EXPECT_FALSE(CFileName(dir.path()).Exists());
    EXPECT_EQ(CFileName(dir.path()).GetSize(), ~std::uint64_t{0});
    EXPECT_FALSE(CFileName(dir.filePath(u"none"_s)).Exists());
    EXPECT_EQ(CFileName(dir.filePath(u"none"_s)).GetSize(), ~std::uint64_t{0});
}

// Gives each test its own empty folder; a fatal failure in SetUp keeps the test body from running.
class UniqueFileName : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    CFolderName Folder() const { return CFolderName(m_dir.path()); }
    QTemporaryDir m_dir;
};

TEST_F(UniqueFileName, CreatesTheFileItNames)
{
    const QString path = file::MakeUniqueFileName(u"..tmp"_s, Folder(), u"Pellmark"_s);
    // The thread id may need more than six digits, the counter never does.
    const QRegularExpression form(u"^Pellmark_[0-9a-f]{6,}[0-9a-f]{6}\\.tmp$"_s);
    EXPECT_TRUE(form.match(QFileInfo(path).fileName()).hasMatch()) << path.toStdString();
    EXPECT_EQ(QFileInfo(path).path() + u'/', Folder().AsString());
    struct stat info = {};
    // lstat examines the name itself, so a link in the file's place would not pass as a regular
    // file.
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_size, 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(UniqueFileName, SkipsNamesThatAreTakenAndNeverFollowsALink)
{
    // The counter's part is the last six digits; the next calls take the following values.
    const QString first = file::MakeUniqueFileName(u"tmp"_s, Folder(), u"p"_s);
    // The last ten characters are six counter digits and the four of .tmp; what precedes them
    // stays the same because the calls all come from this thread.
    const QString stem = first.left(first.size() - 10);
    const uint counter = QStringView(first).mid(first.size() - 10, 6).toUInt(nullptr, 16);
    const auto nameFor = [&](uint value)
    { return stem + QString::number(value % 16777216u, 16).rightJustified(6, u'0') + u".tmp"_s; };
    QFile taken(nameFor(counter + 1));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.write("keep");
    taken.close();
    const QString target = m_dir.filePath(u"target"_s);
    // The link's target does not exist: an open that followed the link would create it, which the
    // check on target below would show.
    ASSERT_TRUE(QFile::link(target, nameFor(counter + 2)));

    // The file at +1 and the link at +2 both make the exclusive open fail with EEXIST, so the
    // third try wins.
    EXPECT_EQ(file::MakeUniqueFileName(u"tmp"_s, Folder(), u"p"_s), nameFor(counter + 3));
    EXPECT_FALSE(QFileInfo::exists(target));
    QFile check(nameFor(counter + 1));
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), QByteArray("keep"));
}

TEST_F(UniqueFileName, ThreadsGetDifferentFilesAndAMissingFolderGetsNone)
{
    // Sized beforehand, so each thread writes its own element and nothing moves while they run.
    std::vector<QString> names(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < names.size(); ++i)
        threads.emplace_back([&, i] { names[i] = file::MakeUniqueFileName(u"x"_s, Folder(), u"t"_s); });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(std::set<QString>(names.begin(), names.end()).size(), names.size());
    for (const QString& name : names)
        EXPECT_TRUE(QFileInfo(name).isFile()) << name.toStdString();

    // Opening in a missing folder fails with ENOENT, which ends the attempts at once.
    EXPECT_EQ(file::MakeUniqueFileName(u"x"_s, CFolderName(m_dir.filePath(u"missing"_s)), u"t"_s), QString());
}
} // namespace
