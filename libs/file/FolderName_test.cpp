/*
 * Checks the path form and its parts from tables of inputs, and folder creation against a real
 * temporary folder. Most creation checks call CreateFolder through a helper that turns its
 * exception into a pair of texts, so that success and failure compare alike. They also watch the
 * thread's context list, which outlives a single call: the fixture empties it first, and the tests
 * check what is left in it.
 */
#include "file/FolderName.h"

#include "env/ContextScope.h"
#include "env/Exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace Qt::StringLiterals;
using file::CFolderName;

namespace
{
TEST(FolderName, AlwaysEndsWithOneSeparator)
{
    const std::pair<QString, QString> cases[] = {
        {u"/data"_s, u"/data/"_s},      {u"/data/"_s, u"/data/"_s},       {u""_s, u""_s},
        {u"C:\\Data"_s, u"C:/Data/"_s}, {u"C:\\Data\\"_s, u"C:/Data/"_s}, {u"/"_s, u"/"_s},
        {u"rel\\sub"_s, u"rel/sub/"_s},
    };
    for (const auto& [given, expected] : cases)
        EXPECT_EQ(CFolderName(given).AsString(), expected) << given.toStdString();
    // A plain literal picks the char16_t constructor, the table's _s strings the QString one.
    EXPECT_EQ(CFolderName(u"/x").AsString(), u"/x/"_s);
    // The cast picks the pointer constructor, which turns null into an empty path.
    EXPECT_EQ(CFolderName(static_cast<const char16_t*>(nullptr)).AsString(), QString());
}

TEST(FolderName, PartsOfThePath)
{
    const std::pair<QString, QString> parents[] = {
        {u"/a/b/"_s, u"/a/"_s}, {u"/a/"_s, u"/"_s},  {u"/"_s, u""_s},
        {u"a/"_s, u""_s},       {u"a/b"_s, u"a/"_s}, {u""_s, u""_s},
    };
    for (const auto& [given, expected] : parents)
        EXPECT_EQ(CFolderName(given).GetParent().AsString(), expected) << given.toStdString();

    EXPECT_EQ(CFolderName(u"/a/b"_s).WithoutSeparator(), u"/a/b"_s);
    EXPECT_EQ(CFolderName(QString()).WithoutSeparator(), QString());
    EXPECT_EQ(CFolderName(u"/a"_s).GetSubFolder(u"b"_s), u"/a/b/"_s);
    EXPECT_EQ(CFolderName(u"/a/b"_s).GetDrive(), QString());

    const std::pair<QString, QString> roots[] = {
        {u"//server/share/dir/"_s, u"//server/share"_s},
        {u"\\\\server\\share\\dir"_s, u"//server/share"_s},
        {u"//server/"_s, u"//server"_s},
        {u"//server/share"_s, u"//server/share"_s},
        {u"/data/x/"_s, u""_s},
    };
    for (const auto& [given, expected] : roots)
        EXPECT_EQ(CFolderName(given).GetRoot(), expected) << given.toStdString();
}

class CreateFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Contexts left on this thread by an earlier test would spoil the checks for an empty
        // list.
        env::GetThreadContexts().TakeAll();
    }
    QString Path(const QString& name) const { return m_dir.filePath(name); }

    // Runs CreateFolder and returns the failure's description and details ("" when it worked).
    static std::pair<QString, QString> Failure(const QString& folder)
    {
        try
        {
            // Inside the fixture the bare name CreateFolder means the class, so the function needs
            // its namespace.
            file::CreateFolder(CFolderName(folder));
            return {};
        }
        catch (const env::CExceptionUser& e)
        {
            return {e.GetDescription(), e.GetDetails()};
        }
    }

    QTemporaryDir m_dir;
};

TEST_F(CreateFolder, MakesMissingParentsAndLeavesExistingFolders)
{
    const QString deep = Path(u"a/b/c"_s);
    EXPECT_EQ(Failure(deep), (std::pair<QString, QString>()));
    EXPECT_TRUE(QFileInfo(deep).isDir());
    EXPECT_TRUE(CFolderName(deep).Exists());
    // The file shows that a second call leaves the folder's contents alone.
    QFile marker(deep + u"/keep"_s);
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    EXPECT_EQ(Failure(deep + u'/'), (std::pair<QString, QString>()));
    EXPECT_TRUE(marker.exists());
    EXPECT_EQ(Failure(u"/"_s), (std::pair<QString, QString>()));
    EXPECT_TRUE(env::GetThreadContexts().empty());
}

TEST_F(CreateFolder, FailsClearly)
{
    QFile file(Path(u"file"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(Failure(Path(u"file"_s)),
              (std::pair(u"Unable to create folder"_s,
                         Path(u"file"_s) + u" already exists and is not a folder"_s)));
    // Below it: the parent is the file.
    EXPECT_EQ(Failure(Path(u"file/sub"_s)).second,
              Path(u"file"_s) + u" already exists and is not a folder"_s);

    // A relative name whose first folder is missing has no root to start from.
    const QString saved = QDir::currentPath();
    // The current folder belongs to the whole process. The checks up to the line that restores it
    // are not fatal, so a failed one does not skip it.
    ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
    // The last step up, missing, has no parent, so the message names it and not the whole path.
    EXPECT_EQ(Failure(u"missing/x/y"_s),
              (std::pair(u"Unable to create folder missing"_s,
                         QString::fromUtf16(file::kRootMissingText))));
    EXPECT_EQ(Failure(u"file/x"_s).second, u"file already exists and is not a folder"_s);
    QDir::setCurrent(saved);

    // Root may write despite the folder's permission bits, so mkdir would not fail for it.
    if (::geteuid() != 0)
    {
        ASSERT_TRUE(QDir().mkpath(Path(u"locked"_s)));
        QFile::setPermissions(Path(u"locked"_s), QFile::ReadOwner | QFile::ExeOwner);
        const auto [description, details] = Failure(Path(u"locked/new"_s));
        EXPECT_EQ(description, u"Unable to create folder"_s);
        // The reason's wording comes from the system, so only its presence is checked.
        EXPECT_FALSE(details.isEmpty());
        QFile::setPermissions(Path(u"locked"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

TEST_F(CreateFolder, CreateAnswersFalseAndDropsTheContext)
{
    QFile file(Path(u"file"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_FALSE(CFolderName(Path(u"file/sub"_s)).Create());
    // Create must leave nothing behind, though both file/sub and file opened a scope before the
    // throw.
    EXPECT_TRUE(env::GetThreadContexts().empty());
    EXPECT_TRUE(CFolderName(Path(u"new/sub"_s)).Create());

    // A failure that leaves CreateFolderPath names the folder in the context.
    try
    {
        file::CreateFolderPath(CFolderName(Path(u"file/x"_s)));
        FAIL();
    }
    catch (const env::CExceptionUser&)
    {
    }
    const env::CContextList contexts = env::GetThreadContexts().TakeAll();
    ASSERT_FALSE(contexts.empty());
    // The scopes unwind from the inside out, so the one CreateFolderPath opened comes last.
    EXPECT_EQ(contexts.back().what, u"Creating folder"_s);
    // The trailing separator tells it from CreateFolder's own context, which gives the path
    // without one.
    EXPECT_EQ(contexts.back().detail, Path(u"file/x/"_s));
}
} // namespace
