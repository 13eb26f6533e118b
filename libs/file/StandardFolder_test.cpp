/*
 * Runs GetStandardFolder against a folder tree of its own by pointing HOME, the XDG variables and
 * TMPDIR into a temporary directory. The tests add folders step by step and ask again, which works
 * because the answers follow the disk at the time of the call; the order of the steps is therefore
 * part of each test. The environment and the application profile belong to the whole process, so
 * the fixture saves both before changing them and puts them back afterwards. Expected paths end in
 * a slash, the form AsString gives for a folder.
 */
#include "file/StandardFolder.h"

#include "pmx/ProfileKeys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <tuple>
#include <vector>

using namespace Qt::StringLiterals;
using file::GetStandardFolder;

namespace
{
// A home, XDG folders and a temporary folder of the test's own, and the application's maker and product.
class StandardFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Whether a variable was set is kept apart from its value, because qgetenv gives an empty
        // array both for an unset and for an empty one. TearDown needs the difference to choose
        // between qputenv and qunsetenv.
        for (const char* name :
             {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CACHE_HOME", "TMPDIR"})
            m_saved.emplace_back(name, qgetenv(name), qEnvironmentVariableIsSet(name));
        Set("HOME", u"home"_s);
        Set("XDG_CONFIG_HOME", u"home/.config"_s);
        Set("XDG_DATA_HOME", u"home/.local/share"_s);
        Set("XDG_CACHE_HOME", u"home/.cache"_s);
        Set("TMPDIR", u"tmp"_s);
        // Set is not used here because it would create the folders, and SharedDataFolders starts
        // from the case where neither exists. The order matters too: usr/local/share is searched
        // first.
        qputenv("XDG_DATA_DIRS", QFile::encodeName(Path(u"usr/local/share"_s) + u':' + Path(u"usr/share"_s)));
        m_company = pmx::GetProfileCompanyName();
        m_product = pmx::GetProfileProductName();
        pmx::SetApplicationProfile(u"Pellmark"_s, u"Zelvane"_s);
    }
    void TearDown() override
    {
        for (const auto& [name, value, set] : m_saved)
            set ? qputenv(name, value) : qunsetenv(name);
        pmx::SetApplicationProfile(m_company, m_product);
    }

    void Set(const char* name, const QString& below)
    {
        ASSERT_TRUE(QDir().mkpath(Path(below)));
        qputenv(name, QFile::encodeName(Path(below)));
    }
    QString Path(const QString& below) const { return m_dir.filePath(below); }

    QTemporaryDir m_dir;

private:
    // The names are string literals, so keeping the bare pointers until TearDown is fine.
    std::vector<std::tuple<const char*, QByteArray, bool>> m_saved;
    QString m_company;
    QString m_product;
};

TEST_F(StandardFolder, UserFolders)
{
    EXPECT_EQ(GetStandardFolder(0).AsString(), QDir::currentPath() + u'/');
    // No documents folder: the home folder stands in.
    EXPECT_EQ(GetStandardFolder(5).AsString(), Path(u"home/"_s));
    ASSERT_TRUE(QDir().mkpath(Path(u"home/Documents"_s)));
    EXPECT_EQ(GetStandardFolder(5).AsString(), Path(u"home/Documents/"_s));
    // Nothing has created this folder: kind 6 is returned whether it exists or not, unlike kind 13
    // below, which stays empty until its folder is there.
    EXPECT_EQ(GetStandardFolder(6).AsString(), Path(u"home/.local/share/Pellmark/Zelvane/"_s));

    EXPECT_EQ(GetStandardFolder(13).AsString(), QString());
    ASSERT_TRUE(QDir().mkpath(Path(u"home/.local/share/applications"_s)));
    EXPECT_EQ(GetStandardFolder(13).AsString(), Path(u"home/.local/share/applications/"_s));
}

TEST_F(StandardFolder, SharedDataFolders)
{
    // None of the system data folders exists: the user's data folder.
    EXPECT_EQ(GetStandardFolder(15).AsString(), Path(u"home/.local/share/"_s));
    EXPECT_EQ(GetStandardFolder(7).AsString(), Path(u"home/.local/share/Pellmark/Zelvane/"_s));

    ASSERT_TRUE(QDir().mkpath(Path(u"usr/local/share"_s)));
    ASSERT_TRUE(QDir().mkpath(Path(u"usr/share/Pellmark/Zelvane"_s)));
    // Both system folders exist now, so with no particular folder asked for the first in the list
    // is taken.
    EXPECT_EQ(GetStandardFolder(15).AsString(), Path(u"usr/local/share/"_s));
    // The folder that holds the product's data wins over the first one.
    EXPECT_EQ(GetStandardFolder(7).AsString(), Path(u"usr/share/Pellmark/Zelvane/"_s));
    // Neither system folder holds Pellmark/Common, so the search falls back to the first that
    // exists, although the maker's folder is in the second.
    EXPECT_EQ(GetStandardFolder(8).AsString(), Path(u"usr/local/share/Pellmark/Common/"_s));
    EXPECT_EQ(GetStandardFolder(14).AsString(), QString());
    ASSERT_TRUE(QDir().mkpath(Path(u"usr/share/applications"_s)));
    // The first system folder has no applications folder, so the search must go on to the second.
    EXPECT_EQ(GetStandardFolder(14).AsString(), Path(u"usr/share/applications/"_s));
    EXPECT_EQ(GetStandardFolder(9).AsString(), u"/opt/Pellmark/"_s);
}

TEST_F(StandardFolder, ProgramFolders)
{
    // The expected value comes from the same proc link the code reads, so it holds wherever the
    // test program was built.
    const QString program = QFileInfo(QFile::symLinkTarget(u"/proc/self/exe"_s)).path() + u'/';
    EXPECT_EQ(GetStandardFolder(4).AsString(), program);
    // This code is linked into the test program.
    EXPECT_EQ(GetStandardFolder(3).AsString(), program);
}

TEST_F(StandardFolder, TemporaryFolderIsTheUsersAlone)
{
    const QString expected = Path(u"tmp/pellmark-%1/"_s.arg(::getuid()));
    EXPECT_EQ(GetStandardFolder(12).AsString(), expected);
    struct stat info = {};
    ASSERT_EQ(::lstat(QFile::encodeName(expected).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // Opened up by someone: closed again.
    ::chmod(QFile::encodeName(expected).constData(), 0777);
    // The folder exists this time, so mkdir fails and the mode check has to restore 0700.
    EXPECT_EQ(GetStandardFolder(12).AsString(), expected);
    ASSERT_EQ(::lstat(QFile::encodeName(expected).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // A link planted in its place is not followed.
    ASSERT_TRUE(QDir(expected).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(Path(u"elsewhere"_s)));
    // The final slash is cut off because the link must be created under the bare name.
    ASSERT_TRUE(QFile::link(Path(u"elsewhere"_s), expected.chopped(1)));
    // The name is now a link and not a folder, so the answer moves to the cache folder, which the
    // call itself creates.
    EXPECT_EQ(GetStandardFolder(12).AsString(), Path(u"home/.cache/pellmark/tmp/"_s));
}

TEST_F(StandardFolder, KindsWithoutAFolderHere)
{
    // The known kinds run from 0 to 15, so 16 and -1 are the nearest values outside.
    for (int kind : {1, 2, 16, -1})
        EXPECT_EQ(GetStandardFolder(kind).AsString(), QString()) << kind;
    // Mount points, when there are any, are folders.
    for (int kind : {10, 11})
    {
        // What is mounted depends on the machine, so only the form of the answer can be checked:
        // either empty or an existing folder.
        const file::CFolderName folder = GetStandardFolder(kind);
        EXPECT_TRUE(folder.IsEmpty() || folder.Exists()) << kind;
    }
}
} // namespace
