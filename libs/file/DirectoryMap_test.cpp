/*
 * Tests the directory map against a temporary registry and folder tree, and the directory saver
 * against the real current directory. The fixture swaps in its own company and product names,
 * which form the registry key that its Stored and Store helpers open directly. The tests can
 * therefore compare what the map returns with what it wrote. Which folders exist on disk matters
 * to many of the expected results.
 */
#include "file/DirectoryMap.h"

#include "file/DirectorySaver.h"
#include "file/FileName.h"
#include "pmx/ProfileKeys.h"
#include "registry/Registry.h"
#include "testing/TemporaryRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using file::CDirectoryMap;

namespace
{
// Registry hives and folders of the test's own.
class DirectoryMap : public ::testing::Test
{
protected:
    // The previous company and product names are saved before they are replaced, so that TearDown
    // can put them back for later tests.
    void SetUp() override
    {
        ASSERT_TRUE(m_registry.IsValid());
        m_company = pmx::GetProfileCompanyName();
        m_product = pmx::GetProfileProductName();
        pmx::SetApplicationProfile(u"Pellmark"_s, u"Zelvane"_s);
        // "docs" really exists, unlike "old", "out", "elsewhere" or "gone", which the tests use as
        // paths without creating them.
        ASSERT_TRUE(QDir().mkpath(Path(u"docs"_s)));
    }
    void TearDown() override
    {
        pmx::SetApplicationProfile(m_company, m_product);
    }

    QString Path(const QString& below) const { return m_registry.Path(below); }

    static QString Stored(reg::HKEY root, const QString& name)
    {
        reg::HKEY key = nullptr;
        if (reg::RegOpenKeyEx(root, u"SOFTWARE\\Pellmark\\Zelvane\\Directories"_s, reg::KEY_READ, &key) !=
            ERROR_SUCCESS)
            return u"<no key>"_s;
        QString text = u"<none>"_s;
        reg::QueryString(key, name, &text);
        reg::RegCloseKey(key);
        return text;
    }
    // Writes past the map, to prepare values as if they had been stored earlier. ASSERT_EQ needs a
    // void function and leaves just this helper, not the calling test.
    static void Store(reg::HKEY root, const QString& name, const QString& text)
    {
        reg::HKEY key = nullptr;
        ASSERT_EQ(reg::RegCreateKeyEx(root, u"SOFTWARE\\Pellmark\\Zelvane\\Directories"_s,
                                      reg::KEY_ALL_ACCESS, &key),
                  ERROR_SUCCESS);
        reg::SetString(key, name, text);
        reg::RegCloseKey(key);
    }

private:
    zvtest::TemporaryRegistry m_registry;
    QString m_company;
    QString m_product;
};

TEST_F(DirectoryMap, RegistrationStoresTheResolvedLocation)
{
    CDirectoryMap map;
    map.RegisterFile(0, u"Filters"_s, u"Filters"_s, Path(u"docs/Filter1.zlvFilter"_s), 1);
    map.Register(3, QString(), u"Export Data"_s, u"ExportData"_s, QString(), Path(u"docs"_s), 1);
    EXPECT_EQ(Stored(reg::HKEY_CURRENT_USER, u"Filters"_s), Path(u"docs/Filter1.zlvFilter"_s));
    // The folder was given without a trailing "/" and is stored with one.
    EXPECT_EQ(Stored(reg::HKEY_CURRENT_USER, u"ExportData"_s), Path(u"docs/"_s));
    EXPECT_EQ(map.GetName(3), u"Export Data"_s);
    // Index 1 is a blank slot made when 3 was registered, while 7 lies past the end of the table;
    // both give an empty name.
    EXPECT_EQ(map.GetName(1), QString()); // never registered
    EXPECT_EQ(map.GetName(7), QString());

    // Nothing stored, no alternative, no default: the current directory, and that is stored.
    const file::CDirectorySaver saver(Path(u"docs"_s));
    // The saver has made "docs" the current directory, so that is what the empty location resolves
    // to.
    map.Register(5, QString(), u"Scratch"_s, u"Scratch"_s, QString(), QString(), 1);
    EXPECT_EQ(Stored(reg::HKEY_CURRENT_USER, u"Scratch"_s), Path(u"docs/"_s));

    // A machine-wide location goes to the machine's key.
    map.Register(6, QString(), u"Shared"_s, u"Shared"_s, QString(), Path(u"docs"_s), 0);
    EXPECT_EQ(Stored(reg::HKEY_LOCAL_MACHINE, u"Shared"_s), Path(u"docs/"_s));
}

TEST_F(DirectoryMap, StoredValuesAlternativesAndDefaultsInTurn)
{
    Store(reg::HKEY_CURRENT_USER, u"OldPorts"_s, Path(u"old"_s));
    Store(reg::HKEY_CURRENT_USER, u"Notices"_s, Path(u"docs/"_s));
    Store(reg::HKEY_CURRENT_USER, u"Analysis"_s, Path(u"docs/result.txt"_s));
    CDirectoryMap map;
    // PortsAndRegions is not stored yet, the empty parts are dropped and Missing has no value, so
    // OldPorts decides and the default is not reached.
    map.Register(2, QString(), u"Ports and Regions"_s, u"PortsAndRegions"_s, u"|Missing||OldPorts"_s,
                 Path(u"default"_s), 1);
    EXPECT_EQ(map.GetFolder(2).AsString(), Path(u"old/"_s));
    // Registration copies the alternative's value to the kind's own value name, where later reads
    // find it first.
    EXPECT_EQ(Stored(reg::HKEY_CURRENT_USER, u"PortsAndRegions"_s), Path(u"old/"_s));

    // A folder kind whose value names a file resolves to its folder.
    map.Register(4, QString(), u"Analyse"_s, u"Analysis"_s, QString(), QString(), 1);
    EXPECT_EQ(map.GetFolderFor(4), Path(u"docs/"_s));
    // A file kind whose value names a folder gets the default's file name.
    map.RegisterFile(6, u"Notices"_s, u"Notices"_s, Path(u"x/Notices.xml"_s), 1);
    EXPECT_EQ(map.GetFile(6), Path(u"docs/Notices.xml"_s));
    // A folder whose name has a dot is still a folder.
    ASSERT_TRUE(QDir().mkpath(Path(u"data.v2"_s)));
    // The folder has to exist for this: otherwise "data.v2" would pass for a file name and its
    // parent would be stored.
    map.SetFolder(2, Path(u"data.v2"_s));
    EXPECT_EQ(map.GetFolder(2).AsString(), Path(u"data.v2/"_s));
    // An entry without a value name reads only its alternatives and never writes.
    map.Register(8, QString(), u"Legacy"_s, QString(), u"OldPorts"_s, QString(), 1);
    // OldPorts still holds "old", because registering kind 2 wrote to another value name.
    EXPECT_EQ(map.GetFolder(8).AsString(), Path(u"old/"_s));
    map.SetFolder(8, Path(u"new"_s));
    EXPECT_EQ(map.GetFolder(8).AsString(), Path(u"old/"_s));
}

TEST_F(DirectoryMap, StoringFollowsTheKind)
{
    CDirectoryMap map;
    map.Register(0, u".abc"_s, u"Filters"_s, u"Filters"_s, QString(), Path(u"docs/Filter1.abc"_s), 1);
    map.Register(3, QString(), u"Export"_s, u"ExportData"_s, QString(), Path(u"docs"_s), 1);

    // A file kind keeps a full file path as it is, even when the folder does not exist.
    map.SetFolderOfFile(0, Path(u"elsewhere/mine.abc"_s));
    EXPECT_EQ(Stored(reg::HKEY_CURRENT_USER, u"Filters"_s), Path(u"elsewhere/mine.abc"_s));
    // The path has no file name, so the one of the default path, Filter1.abc, is added.
    map.SetFolder(0, Path(u"other/"_s));
    EXPECT_EQ(Stored(reg::HKEY_CURRENT_USER, u"Filters"_s), Path(u"other/Filter1.abc"_s));
    // "out/report.txt" does not exist as a folder, so its last part counts as a file name and is
    // cut off.
    map.SetFolder(3, Path(u"out/report.txt"_s));
    EXPECT_EQ(Stored(reg::HKEY_CURRENT_USER, u"ExportData"_s), Path(u"out/"_s));
    map.SetFolder(3, Path(u"docs"_s)); // an existing folder without its "/"
    EXPECT_EQ(Stored(reg::HKEY_CURRENT_USER, u"ExportData"_s), Path(u"docs/"_s));

    EXPECT_EQ(map.FindExtension(u".abc"_s), 0);
    EXPECT_EQ(map.FindExtension(u"abc"_s), 0);
    EXPECT_EQ(map.FindExtension(u"ABC"_s), -1);
    // "file" in any letter case stands for the default's own extension.
    map.Register(7, u"file"_s, u"Tables"_s, u"Tables"_s, QString(), Path(u"docs/Table1.zlvTable"_s), 1);
    EXPECT_EQ(map.FindExtension(u"zlvTable"_s), 7);
    // The word itself is not entered as an extension; the default path's "zlvTable" took its
    // place.
    EXPECT_EQ(map.FindExtension(u"file"_s), -1);
    map.SetFolderByExtension(u"abc"_s, Path(u"docs/new.abc"_s));
    // The stored value is now the file path "docs/new.abc", and asking for the folder cuts off the
    // name.
    EXPECT_EQ(map.GetFolderByExtension(u".abc"_s).AsString(), Path(u"docs/"_s));
    map.SetFolderByExtension(u"xyz"_s, Path(u"nowhere"_s)); // unknown: nothing
    EXPECT_EQ(map.GetFolderByExtension(u"xyz"_s).AsString(), QDir::currentPath() + u'/');

    // Bad indexes never fail.
    map.SetFolder(-1, Path(u"x"_s));
    // The highest index so far is 7, so -1 and 99 lie on either side of the table.
    map.SetFolder(99, Path(u"x"_s));
    EXPECT_EQ(map.GetFile(99), QString());
    EXPECT_EQ(map.GetFolder(99).AsString(), QDir::currentPath() + u'/');

    // A machine-wide location an ordinary user cannot write is skipped silently.
    qputenv("PELLMARK_REGISTRY_MACHINE_READONLY", "1");
    map.Register(5, QString(), u"Shared"_s, u"Shared"_s, QString(), Path(u"docs"_s), 0);
    // Nothing was written to the machine's hive, not even the key.
    EXPECT_EQ(Stored(reg::HKEY_LOCAL_MACHINE, u"Shared"_s), u"<no key>"_s);
    // The location still resolves, because with no stored value the default path answers.
    EXPECT_EQ(map.GetFolder(5).AsString(), Path(u"docs/"_s));
}

TEST_F(DirectoryMap, NumberedFileNames)
{
    CDirectoryMap map;
    map.RegisterFile(0, u"Filters"_s, u"Filters"_s, Path(u"docs/Filter1.zlvFilter"_s), 1);
    // No file exists in "docs" yet, so the first number is free.
    EXPECT_EQ(map.GetNewFileName(u"Filter"_s, 0, QString()), Path(u"docs/Filter1.zlvFilter"_s));
    // Opening for writing creates each file, and it stays on disk after the QFile is gone. The
    // search looks at the disk, so the names must really exist.
    for (const QString& taken : {u"Filter1.zlvFilter"_s, u"Filter2.zlvFilter"_s})
    {
        QFile file(Path(u"docs/"_s + taken));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(map.GetNewFileName(u"Filter"_s, 0, QString()), Path(u"docs/Filter3.zlvFilter"_s));
    // A folder that exists is kept, whatever fallback is offered.
    ASSERT_TRUE(QDir().mkpath(Path(u"other"_s)));
    EXPECT_EQ(map.GetNewFileName(u"Filter"_s, 0, Path(u"other"_s)), Path(u"docs/Filter3.zlvFilter"_s));

    // A missing folder gives way to the fallback.
    map.SetFolder(0, Path(u"gone/"_s));
    // The fallback replaces the folder alone; prefix, numbering and extension stay, and 1 and 2
    // are taken in "docs".
    EXPECT_EQ(map.GetNewFileName(u"Filter"_s, 0, Path(u"docs"_s)), Path(u"docs/Filter3.zlvFilter"_s));
    // With no fallback the missing folder is kept, and number 1 is free in it.
    EXPECT_EQ(map.GetNewFileName(u"Filter"_s, 0, QString()), Path(u"gone/Filter1.zlvFilter"_s));
    // The table has one entry, so index 4 is a bad index and gives an empty name.
    EXPECT_EQ(map.GetNewFileName(u"Filter"_s, 4, QString()), QString());

    // Numbers go up to 999 and no further.
    map.SetFolder(0, Path(u"docs/"_s));
    // Files 1 and 2 exist from above; adding 3 to 998 leaves 999 as the last free number.
    for (int n = 3; n <= 998; ++n)
    {
        QFile file(Path(u"docs/Filter%1.zlvFilter"_s.arg(n)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(map.GetNewFileName(u"Filter"_s, 0, QString()), Path(u"docs/Filter999.zlvFilter"_s));
    QFile last(Path(u"docs/Filter999.zlvFilter"_s));
    // With 999 taken as well, the search runs out of numbers and returns an empty text.
    ASSERT_TRUE(last.open(QIODevice::WriteOnly));
    EXPECT_EQ(map.GetNewFileName(u"Filter"_s, 0, QString()), QString());
}

// Two savers are nested to show that each one restores the directory that was current when it was
// made. The temporary directory is declared outside the block, so it still exists while the savers
// use it.
TEST(DirectorySaver, RestoresTheCurrentDirectory)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString before = QDir::currentPath();
    {
        const file::CDirectorySaver saver(dir.path());
        EXPECT_EQ(saver.GetSaved(), before);
        // The canonical path is compared because the temporary path may lead through a symbolic
        // link, which the current directory shows resolved.
        EXPECT_EQ(QDir::currentPath(), QFileInfo(dir.path()).canonicalFilePath());
        {
            // Made without a folder, this saver leaves the current directory alone and just
            // remembers it, so the change to "/" is undone at the closing brace.
            const file::CDirectorySaver inner;
            QDir::setCurrent(u"/"_s);
        }
        EXPECT_EQ(QDir::currentPath(), QFileInfo(dir.path()).canonicalFilePath());
    }
    EXPECT_EQ(QDir::currentPath(), before);
}
} // namespace
