/*
 * Checks the name matcher on a table of cases and the directory walker on a small real folder
 * tree. The fixture builds a fresh tree for each of its tests, and its Walk helper runs a walker
 * to the end and returns the paths relative to the tree, so that expectations are plain ordered
 * lists. Further tests add links, a pipe and changed permissions to that tree, or change the
 * current directory for a pattern without a folder.
 */
#include "file/DirectoryWalker.h"

#include "file/DirectorySaver.h"
#include "file/FileNameMatcher.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using file::CDirectoryWalker;

namespace
{
TEST(FileNameMatcher, WildcardsIgnoringCase)
{
    struct Case
    {
        const char16_t* name;
        const char16_t* pattern;
        bool match;
    };
    // Four question marks stand for exactly four characters, so 001_area.dat fails. Semicolons
    // separate alternatives and the blank after one is ignored; *.* also takes a name without a
    // dot, and an empty pattern matches nothing.
    const Case cases[] = {
        {u"page.htm", u"*.htm", true},
        {u"page.html", u"*.htm", false},
        {u"PAGE.HTM", u"*.htm", true},
        {u"0001_area.dat", u"????_*.dat", true},
        {u"001_area.dat", u"????_*.dat", false},
        {u"noext", u"*.*", true},
        {u"a.b.c", u"*.c", true},
        {u"abc", u"a*b*c", true},
        {u"abcb", u"a*b", true},
        {u"ab", u"a*b*c", false},
        {u"x.txt", u"*.doc; *.txt", true},
        {u"x.txt", u"*.doc;*.pdf", false},
        {u"x", u"", false},
        {u"Ärger.dat", u"ä*", true},
        {u"x", u"*", true},
        {u"", u"*", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(file::CFileNameMatcher::Match(QString::fromUtf16(c.name), QString::fromUtf16(c.pattern)),
                  c.match)
            << QString::fromUtf16(c.name).toStdString() << " / "
            << QString::fromUtf16(c.pattern).toStdString();
}

class DirectoryWalker : public ::testing::Test
{
protected:
    // The names mix letter case, hidden entries and two levels of sub-folders, so that order,
    // filter and recursion each change the expected lists.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        for (const QString& folder : {u"b"_s, u"a/deep"_s, u".git"_s})
            ASSERT_TRUE(QDir(m_dir.path()).mkpath(folder));
        for (const QString& name : {u"2.dat"_s, u"1.DAT"_s, u"x.txt"_s, u".hidden.dat"_s, u"b/3.dat"_s,
                                    u"a/4.dat"_s, u"a/deep/5.dat"_s, u".git/6.dat"_s})
            Touch(name);
    }
    void Touch(const QString& name)
    {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
    }
    QString Path(const QString& name) const { return m_dir.path() + u'/' + name; }

    // The paths found, relative to the test folder.
    QStringList Walk(const QString& pattern, CDirectoryWalker::CFilter filter, bool recurse) const
    {
        CDirectoryWalker walker(Path(pattern), filter, recurse);
        QStringList found;
        while (walker.Next())
        {
            // section cuts off the part after the last slash, so this holds only if the path ends
            // in exactly the name reported.
            EXPECT_EQ(walker.GetPath(), walker.GetPath().section(u'/', 0, -2) + u'/' + walker.GetName());
            found.append(walker.GetPath().mid(m_dir.path().size() + 1));
        }
        // Asking again after the end must stay false and not start over.
        EXPECT_FALSE(walker.Next());
        return found;
    }

    QTemporaryDir m_dir;
};

TEST_F(DirectoryWalker, ListsMatchesFolderByFolder)
{
    EXPECT_EQ(Walk(u"*.dat"_s, CDirectoryWalker::DefaultFilter(), false),
              (QStringList{u"1.DAT"_s, u"2.dat"_s}));
    // Sub-folders after the folder's own files, depth first; folders beginning with "." are not entered.
    EXPECT_EQ(Walk(u"*.dat"_s, CDirectoryWalker::DefaultFilter(), true),
              (QStringList{u"1.DAT"_s, u"2.dat"_s, u"a/4.dat"_s, u"a/deep/5.dat"_s, u"b/3.dat"_s}));
    // Hidden files and folders only when the filter lets them through.
    EXPECT_EQ(Walk(u"*"_s, {0, 0}, false),
              (QStringList{u".git"_s, u".hidden.dat"_s, u"1.DAT"_s, u"2.dat"_s, u"a"_s, u"b"_s, u"x.txt"_s}));
    // The walk still goes through a to reach a/deep, and both top folders come before it because a
    // folder's own matches are listed first.
    EXPECT_EQ(Walk(u"*"_s, {CDirectoryWalker::kDirectory, CDirectoryWalker::kHidden}, true),
              (QStringList{u"a"_s, u"b"_s, u"a/deep"_s}));
}

TEST_F(DirectoryWalker, FilterFlagsOfFiles)
{
    ::chmod(QFile::encodeName(Path(u"2.dat"_s)).constData(), 0444);
    // A pipe nobody writes to would block a reader that opens it; the walk only asks for its
    // status.
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path(u"pipe.dat"_s)).constData(), 0600), 0);
    // The target is read-only by now, yet the link must not show up under kReadOnly below. It does
    // pass the default filter, as 0x0800 is not part of 0x63.
    ASSERT_TRUE(QFile::link(Path(u"2.dat"_s), Path(u"link.dat"_s)));
    EXPECT_EQ(Walk(u"*.dat"_s, {CDirectoryWalker::kReadOnly, 0}, false), (QStringList{u"2.dat"_s}));
    EXPECT_EQ(Walk(u"*.dat"_s, {CDirectoryWalker::kDevice, 0}, false), (QStringList{u"pipe.dat"_s}));
    EXPECT_EQ(Walk(u"*.dat"_s, {CDirectoryWalker::kReparsePoint, 0}, false), (QStringList{u"link.dat"_s}));
    EXPECT_EQ(Walk(u"*.dat"_s, CDirectoryWalker::DefaultFilter(), false),
              (QStringList{u"1.DAT"_s, u"2.dat"_s, u"link.dat"_s}));
}

TEST_F(DirectoryWalker, LinksNeverLeadInACircle)
{
    // A link back to the top and one to a sibling: neither is entered.
    ASSERT_TRUE(QFile::link(m_dir.path(), Path(u"a/deep/loop"_s)));
    // If this link were followed, b would be visited early as a/tob, and its file would be listed
    // as a/tob/3.dat instead of b/3.dat.
    ASSERT_TRUE(QFile::link(Path(u"b"_s), Path(u"a/tob"_s)));
    EXPECT_EQ(Walk(u"*.dat"_s, CDirectoryWalker::DefaultFilter(), true),
              (QStringList{u"1.DAT"_s, u"2.dat"_s, u"a/4.dat"_s, u"a/deep/5.dat"_s, u"b/3.dat"_s}));
    // A link to a folder shows as a folder.
    EXPECT_EQ(Walk(u"a/*"_s, {CDirectoryWalker::kDirectory, 0}, false),
              (QStringList{u"a/deep"_s, u"a/tob"_s}));
}

TEST_F(DirectoryWalker, PatternWithoutFolderAndEmptyResults)
{
    {
        // The pattern below has no folder, so it depends on this directory being current. The
        // enclosing block ends the saver, which changes back before the rest of the test.
        const file::CDirectorySaver saver(Path(u"b"_s));
        CDirectoryWalker walker(u"*.dat"_s, CDirectoryWalker::DefaultFilter(), false);
        EXPECT_EQ(walker.GetName(), QString());
        ASSERT_TRUE(walker.Next());
        EXPECT_EQ(walker.GetName(), u"3.dat"_s);
        EXPECT_EQ(walker.GetPath(), QDir::currentPath() + u"/3.dat"_s);
        // Dates from 1970 on have a high part of at least 0x019DB1DE, so zero would mean that no
        // time was filled in.
        EXPECT_NE(walker.GetLastWriteTime().dwHighDateTime, 0u);
        EXPECT_FALSE(walker.Next());
        EXPECT_EQ(walker.GetName(), QString());
    }
    CDirectoryWalker none(Path(u"*.none"_s), CDirectoryWalker::DefaultFilter(), true);
    EXPECT_FALSE(none.Next());
    // The folder itself does not exist: the walk gives up at its first stat and leaves an empty
    // result, without an exception.
    CDirectoryWalker missing(Path(u"missing/*.dat"_s), CDirectoryWalker::DefaultFilter(), true);
    EXPECT_FALSE(missing.Next());
}
} // namespace
