#include "mfcx/widgets/FileDialogCore.h"

#include "file/DirectoryMap.h"
#include "pmx/ProfileKeys.h"
#include "testing/TemporaryRegistry.h"
#include "testing/widgets/ScriptedInteraction.h"
#include "testing/widgets/WidgetTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <sys/types.h>

using namespace Qt::StringLiterals;
using namespace mfcx;

namespace
{
TEST(FileFilters, ParsingTable)
{
    struct SCase
    {
        QString text;
        QStringList descriptions;
        std::vector<QStringList> extensions;
    };
    const SCase cases[] = {
        {u"XML Files (*.xml)|*.xml|All Files (*.*)|*.*||"_s,
         {u"XML Files (*.xml)"_s, u"All Files (*.*)"_s},
         {{u"xml"_s}, {u"*.*"_s}}},
        {u"Text|*.txt;*.log||"_s, {u"Text"_s}, {{u"txt"_s, u"log"_s}}},
        // "****" is all files, a lone "*" and empty parts add nothing, ".x" and "x" are "x".
        {u"A|****;*;;.abc;abc;*.XML|"_s, {u"A"_s}, {{u"*.*"_s, u"abc"_s, u"abc"_s, u"XML"_s}}},
        // Other wildcards than these are no extensions either.
        {u"A|**;*.*x;***;x|"_s, {u"A"_s}, {{u"x"_s}}},
        // The last pair has no closing bar.
        {u"A|*.a|B|*.b"_s, {u"A"_s}, {{u"a"_s}}},
        {u"A|"_s, {}, {}},
        {QString(), {}, {}},
        {u"||||"_s, {u""_s, u""_s}, {{}, {}}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.text.toStdString());
        const std::vector<SFileFilter> filters = ParseFileFilters(c.text);
        ASSERT_EQ(filters.size(), c.descriptions.size());
        for (std::size_t i = 0; i < filters.size(); ++i)
        {
            EXPECT_EQ(filters[i].description, c.descriptions[static_cast<qsizetype>(i)]);
            EXPECT_EQ(filters[i].extensions, c.extensions[i]);
        }
    }
}

TEST(FileFilters, DefaultExtensionAndMatching)
{
    const std::vector<SFileFilter> filters = ParseFileFilters(u"X|*.xml;*.txt|All|*.*|None|*||"_s);
    EXPECT_EQ(filters[0].DefaultExtension(), u"xml"_s);
    EXPECT_EQ(filters[1].DefaultExtension(), QString());
    EXPECT_EQ(filters[2].DefaultExtension(), QString());
    EXPECT_TRUE(filters[0].Matches(u".XML"_s));
    EXPECT_TRUE(filters[0].Matches(u"*.txt"_s));
    EXPECT_FALSE(filters[0].Matches(u"log"_s));
    EXPECT_EQ(filters[0].NameFilter(), u"X (*.xml *.txt)"_s);
    EXPECT_EQ(filters[1].NameFilter(), u"All (*)"_s);
}

TEST(TypedNames, SplittingTable)
{
    struct SCase
    {
        QString text;
        QStringList names;
    };
    const SCase cases[] = {
        {u"notices.xml"_s, {u"notices.xml"_s}},
        {u"  a b  "_s, {u"a b"_s}}, // unquoted: inner spaces kept, trailing dropped
        {u"\"a b.txt\" \"c.txt\""_s, {u"a b.txt"_s, u"c.txt"_s}},
        {u"\" x \""_s, {u" x "_s}}, // quoted: every character kept
        {u"a\"b\"c"_s, {u"a"_s, u"b"_s, u"c"_s}},
        {u"\"\" \"b\""_s, {u"b"_s}}, // an empty name would end the list early
        {u"\"open"_s, {u"open"_s}},
        {u"   "_s, {}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(SplitTypedNames(c.text), c.names);
    }
}

TEST(TypedNames, ComposingPaths)
{
    struct SCase
    {
        QString folder, typed, extension, path;
    };
    const QString home = QDir::homePath();
    const SCase cases[] = {
        {u"/d"_s, u"notices"_s, u"xml"_s, u"/d/notices.xml"_s},
        {u"/d/"_s, u"notices."_s, u"xml"_s, u"/d/notices.xml"_s}, // one dot only
        {u"/d"_s, u"notices.txt"_s, u"xml"_s, u"/d/notices.txt"_s},
        {u"/d"_s, u"notices"_s, QString(), u"/d/notices"_s}, // all files
        {u"/d"_s, u".profile"_s, u"xml"_s, u"/d/.profile"_s},
        {u"/d"_s, u"/other/n"_s, u"xml"_s, u"/other/n.xml"_s}, // a new path
        {u"/d"_s, u"~/n.txt"_s, u"xml"_s, home + u"/n.txt"_s},
        {u"/d"_s, u"a:b"_s, QString(), u"/d/a:b"_s}, // ":" is an ordinary character
        {u"/d"_s, u"sub/n"_s, u"xml"_s, u"/d/sub/n.xml"_s},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.typed.toStdString());
        EXPECT_EQ(ComposeTypedPath(c.folder, c.typed, c.extension), c.path);
    }
}

// A directory map of the test's own with extension kinds xml (0), txt (1), log (2), abc (3), and folders.
class DefaultDirs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_registry.IsValid());
        m_company = pmx::GetProfileCompanyName();
        m_product = pmx::GetProfileProductName();
        pmx::SetApplicationProfile(u"Pellmark"_s, u"Zelvane"_s);
        for (const char* name : {"x", "t", "l", "other"})
            ASSERT_TRUE(QDir().mkpath(Path(QString::fromLatin1(name))));
    }
    void TearDown() override { pmx::SetApplicationProfile(m_company, m_product); }

    QString Path(const QString& below) const { return m_registry.Path(below); }
    // Registers the four kinds with the given folders for xml, txt, log, abc.
    void Register(const QString& xml, const QString& txt, const QString& log, const QString& abc)
    {
        m_map.Register(0, u"xml"_s, u"Notices"_s, u"Notices"_s, QString(), Path(xml) + u"/n.xml"_s, 1);
        m_map.Register(1, u"txt"_s, u"Text"_s, u"TextFiles"_s, QString(), Path(txt) + u"/n.txt"_s, 1);
        m_map.Register(2, u"log"_s, u"Logs"_s, u"Logs"_s, QString(), Path(log) + u"/n.log"_s, 1);
        m_map.Register(3, u"abc"_s, u"Abc"_s, u"Abc"_s, QString(), Path(abc) + u"/n.abc"_s, 1);
    }

    zvtest::TemporaryRegistry m_registry;
    file::CDirectoryMap m_map;
    QString m_company;
    QString m_product;
};

TEST_F(DefaultDirs, KindsAndSharedFolders)
{
    Register(u"x"_s, u"x"_s, u"x"_s, u"other"_s);
    const auto filters =
        ParseFileFilters(u"XML Files (*.xml)|*.xml|Text Files (*.txt; *.log)|*.txt;*.log|All Files (*.*)|*.*||"_s);

    // One kind: its folder under its name.
    auto dirs = BuildDefaultDirs(2, filters, m_map);
    ASSERT_EQ(dirs.size(), 1u);
    EXPECT_EQ(dirs[0], (SDefaultDir{u"Logs"_s, Path(u"x/"_s), {u"*.*"_s}}));
    EXPECT_TRUE(BuildDefaultDirs(kNoDefaultDirs, filters, m_map).empty());

    // Per extension: the XML filter under its kind's name, the text filter under its description
    // shortened before the parenthesis; the second pass adds nothing.
    dirs = BuildDefaultDirs(kFoldersPerExtension, filters, m_map);
    ASSERT_EQ(dirs.size(), 2u);
    EXPECT_EQ(dirs[0], (SDefaultDir{u"Notices"_s, Path(u"x/"_s), {u"xml"_s}}));
    EXPECT_EQ(dirs[1], (SDefaultDir{u"Text Files "_s, Path(u"x/"_s), {u"txt"_s, u"log"_s}}));
}

TEST_F(DefaultDirs, MixedFoldersFallToTheSecondPass)
{
    Register(u"x"_s, u"t"_s, u"l"_s, u"other"_s);
    auto filters = ParseFileFilters(u"XML Files (*.xml)|*.xml|Text Files (*.txt; *.log)|*.txt;*.log||"_s);
    auto dirs = BuildDefaultDirs(kFoldersPerExtension, filters, m_map);
    ASSERT_EQ(dirs.size(), 3u);
    EXPECT_EQ(dirs[0].label, u"Notices"_s);
    // Each left-over extension alone, under its kind's name, after the entries it was seen before.
    EXPECT_EQ(dirs[1], (SDefaultDir{u"Text"_s, Path(u"t/"_s), {u"txt"_s}}));
    EXPECT_EQ(dirs[2], (SDefaultDir{u"Logs"_s, Path(u"l/"_s), {u"log"_s}}));

}

TEST_F(DefaultDirs, LeftOverExtensionsGroupByFolder)
{
    // No filter has one folder for all its extensions: txt, log and abc share one and form a group,
    // last one first; xml alone takes its kind's name. Both go before the filters' entries would.
    Register(u"other"_s, u"x"_s, u"x"_s, u"x"_s);
    const auto filters = ParseFileFilters(u"Mixed|*.xml;*.txt|More|*.log;*.abc;*.xml||"_s);
    const auto dirs = BuildDefaultDirs(kFoldersPerExtension, filters, m_map);
    ASSERT_EQ(dirs.size(), 2u);
    EXPECT_EQ(dirs[0], (SDefaultDir{u"Notices"_s, Path(u"other/"_s), {u"xml"_s}}));
    EXPECT_EQ(dirs[1], (SDefaultDir{u"(*.txt *.log *.abc)"_s, Path(u"x/"_s), {u"abc"_s, u"txt"_s, u"log"_s}}));
}

TEST_F(DefaultDirs, FilterFit)
{
    const auto filters = ParseFileFilters(u"X|*.xml|T|*.txt;*.log|A|*.*||"_s);
    const SDefaultDir textDir{u"t"_s, u"/t/"_s, {u"log"_s, u"txt"_s}};
    const SDefaultDir allDir{u"a"_s, u"/a/"_s, {u"*.*"_s}};
    EXPECT_FALSE(FilterFitsDefaultDir(filters[0], textDir, false));
    EXPECT_TRUE(FilterFitsDefaultDir(filters[1], textDir, true));
    EXPECT_TRUE(FilterFitsDefaultDir(filters[0], allDir, true));
    const SDefaultDir logFirst{u"l"_s, u"/l/"_s, {u"abc"_s, u"txt"_s}};
    EXPECT_FALSE(FilterFitsDefaultDir(filters[1], logFirst, true));
    EXPECT_TRUE(FilterFitsDefaultDir(filters[1], logFirst, false));
}

// A tree with a file, a read-only file, a FIFO, a link loop and a sub-folder.
class ChosenFiles : public zvtest::WidgetTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        Write(u"plain.txt"_s);
        Write(u"locked.txt"_s);
        ASSERT_TRUE(QFile::setPermissions(Path(u"locked.txt"_s), QFile::ReadOwner | QFile::ReadGroup));
        ASSERT_EQ(::mkfifo(QFile::encodeName(Path(u"pipe"_s)).constData(), 0600), 0);
        ASSERT_TRUE(QFile::link(Path(u"loop"_s), Path(u"loop"_s)));
        ASSERT_TRUE(QDir().mkpath(Path(u"sub"_s)));
    }
    QString Path(const QString& name) const { return m_folder.filePath(name); }
    void Write(const QString& name)
    {
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep");
    }

    QTemporaryDir m_folder;
    zvtest::CScriptedInteraction m_interaction;
};

TEST_F(ChosenFiles, KindsOfPaths)
{
    EXPECT_EQ(GetPathKind(Path(u"plain.txt"_s)), EPathKind::File);
    EXPECT_EQ(GetPathKind(Path(u"none.txt"_s)), EPathKind::Missing);
    EXPECT_EQ(GetPathKind(Path(u"none/none.txt"_s)), EPathKind::Missing);
    for (const QString& name : {u"pipe"_s, u"loop"_s, u"sub"_s})
        EXPECT_EQ(GetPathKind(Path(name)), EPathKind::NotAFile) << name.toStdString();
    EXPECT_EQ(GetPathKind(u"/dev/null"_s), EPathKind::NotAFile);
    EXPECT_TRUE(IsReadOnlyFile(Path(u"locked.txt"_s)));
    EXPECT_FALSE(IsReadOnlyFile(Path(u"plain.txt"_s)));
}

TEST_F(ChosenFiles, ChecksAndTheirMessages)
{
    struct SCase
    {
        QString name;
        DWORD flags;
        bool accepted;
        QString message; // the line after the path
    };
    const SCase cases[] = {
        {u"plain.txt"_s, OFN_FILEMUSTEXIST | OFN_NOREADONLYRETURN, true, QString()},
        {u"none.txt"_s, OFN_FILEMUSTEXIST, false, u"File not found."_s},
        {u"pipe"_s, OFN_FILEMUSTEXIST, false, u"File not found."_s},
        {u"loop"_s, OFN_FILEMUSTEXIST, false, u"File not found."_s},
        {u"locked.txt"_s, OFN_NOREADONLYRETURN, false, u"This file exists with read only attributes."_s},
        {u"locked.txt"_s, 0, true, QString()},
        {u"none.txt"_s, 0, true, QString()}, // creatable, and nothing is left behind
        {u"none/none.txt"_s, 0, false, u"Failed to create file"_s},
        // Something that is not a file is neither opened nor removed by the test creation.
        {u"pipe"_s, 0, false, u"Failed to create file"_s},
        {u"none/none.txt"_s, OFN_NOTESTFILECREATE, true, QString()},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name.toStdString() + " " + std::to_string(c.flags));
        m_interaction.boxes.clear();
        EXPECT_EQ(ValidateChosenFile(Path(c.name), c.flags), c.accepted);
        if (c.message.isEmpty())
            EXPECT_TRUE(m_interaction.boxes.isEmpty());
        else
        {
            ASSERT_EQ(m_interaction.boxes.size(), 1);
            EXPECT_EQ(m_interaction.boxes[0].text.section(u'\n', 0, 0), Path(c.name));
            EXPECT_EQ(m_interaction.boxes[0].text.section(u'\n', 1, 1), c.message);
            EXPECT_EQ(m_interaction.boxes[0].type, MB_OK | MB_ICONWARNING);
        }
    }
    EXPECT_FALSE(QFileInfo::exists(Path(u"none.txt"_s)));
    EXPECT_EQ(GetPathKind(Path(u"pipe"_s)), EPathKind::NotAFile);
}

TEST_F(ChosenFiles, TestCreationLeavesAnExistingFileAlone)
{
    // A file that appeared after the existence check is neither truncated nor deleted.
    EXPECT_FALSE(CanCreateFile(Path(u"plain.txt"_s)));
    QFile f(Path(u"plain.txt"_s));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "keep");
    // A dangling link is not followed to create its target.
    ASSERT_TRUE(QFile::link(Path(u"target.txt"_s), Path(u"dangling"_s)));
    EXPECT_FALSE(CanCreateFile(Path(u"dangling"_s)));
    EXPECT_FALSE(QFileInfo::exists(Path(u"target.txt"_s)));
}

TEST_F(DefaultDirs, RememberingByKind)
{
    Register(u"x"_s, u"t"_s, u"l"_s, u"other"_s);
    m_map.Register(5, QString(), u"Export"_s, u"Export"_s, QString(), Path(u"x"_s), 1);
    // One path, kind per extension: that extension's kind.
    RememberChosenFolders({Path(u"other/a.txt"_s)}, kFoldersPerExtension, m_map);
    EXPECT_EQ(m_map.GetFolder(1).AsString(), Path(u"other/"_s));
    // Several paths, kind per extension: each extension's kind gets the folder of its first file.
    RememberChosenFolders({Path(u"other/a.log"_s), Path(u"other/b.log"_s), Path(u"other/c.abc"_s)},
                          kFoldersPerExtension, m_map);
    EXPECT_EQ(m_map.GetFolder(2).AsString(), Path(u"other/"_s));
    EXPECT_EQ(m_map.GetFolder(3).AsString(), Path(u"other/"_s));
    // Several paths, one kind.
    RememberChosenFolders({Path(u"t/a.x"_s), Path(u"t/b.y"_s)}, 5, m_map);
    EXPECT_EQ(m_map.GetFolder(5).AsString(), Path(u"t/"_s));
    // No kind: nothing; an unknown extension: nothing.
    RememberChosenFolders({Path(u"l/a.xml"_s)}, kNoDefaultDirs, m_map);
    RememberChosenFolders({Path(u"l/a.unknown"_s)}, kFoldersPerExtension, m_map);
    EXPECT_EQ(m_map.GetFolder(0).AsString(), Path(u"x/"_s));
}
} // namespace
