/*
 * Builds cell-directory archives byte by byte and checks what the loaders make of them. The
 * helpers nest: keys and rectangles go into entries and entries into a whole directory, which is
 * then loaded from memory or written under a temporary folder for the constructor that takes a
 * path. Entries that load are stored again and compared as bytes, while damaged input has to end
 * in an exception. Scale-fix lines and the store's folder layout are checked from literal input to
 * literal results.
 */
#include "s57/CellDirectory.h"

#include "archive/Archive.h"
#include "pmx/Logger.h"
#include "s57/CompScaleFixes.h"
#include "s57/SencFolderName.h"
#include "win/FrameworkException.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <string>

using namespace Qt::StringLiterals;
using namespace std::string_literals;

namespace
{
template <class T> std::string BytesOf(T value)
{
    // The value's own memory is copied, so the bytes follow the host's order and T has to be
    // trivially copyable.
    std::string bytes(sizeof(T), '\0');
    std::memcpy(bytes.data(), &value, sizeof(T));
    return bytes;
}

// An archive text with the Unicode tag (ASCII names only).
std::string Text(const std::string& ascii)
{
    // The length is a single byte, so this form suits short names only. "ABC" becomes FF FE FF 03,
    // then 41 00 42 00 43 00: ten bytes.
    std::string b = "\xFF\xFE\xFF"s + static_cast<char>(ascii.size());
    for (char c : ascii)
        b += std::string{c, '\0'};
    return b;
}

std::string Key(const std::string& name, std::uint8_t usage, std::uint8_t product)
{
    // The s suffix keeps both zero bytes; a plain literal would end at the first one. A key named
    // "ABC" takes 10 + 1 + 1 + 2 = 14 bytes.
    return Text(name) + static_cast<char>(usage) + static_cast<char>(product) + "\0\0"s;
}

std::string Rect(std::int32_t n, std::int32_t s, std::int32_t e, std::int32_t w)
{
    return BytesOf(n) + BytesOf(s) + BytesOf(e) + BytesOf(w);
}

// An entry of schema 1 or 2 (the common items, then the two bytes for 2), or a later schema with the
// given tail.
std::string Entry(std::uint8_t schema, const std::string& name, const std::string& tail = {})
{
    // For the name "ABC" this part is 69 bytes: 1 for the schema, 14 for the numbers, 14 for the
    // key, 24 for the three doubles and 16 for the rectangle. The cut-off file further down relies
    // on this layout.
    std::string b = static_cast<char>(schema) + BytesOf<std::int32_t>(11) + BytesOf<std::int32_t>(12) + BytesOf<std::int16_t>(13) +
                    BytesOf<std::int32_t>(50000) + Key(name, 4, 1) + BytesOf(1.5) + BytesOf(2.5) + BytesOf(3.5) +
                    Rect(510000000, 500000000, 20000000, 10000000);
    if (schema >= 2)
        b += "\x07\x08"s;
    return b + tail;
}

std::string Directory(const std::vector<std::pair<std::string, std::string>>& entries, const std::string& extra = {},
                      std::uint32_t extraCount = 0)
{
    // The entry count is taken from the list, but extraCount is the caller's to match with the
    // keys packed in extra.
    std::string b = "\x01"s + BytesOf(static_cast<std::uint32_t>(entries.size()));
    for (const auto& [key, entry] : entries)
        b += key + entry;
    return b + BytesOf(extraCount) + extra;
}

QString Write(const QTemporaryDir& dir, const QString& name, const std::string& bytes)
{
    QDir(dir.path()).mkpath(QFileInfo(dir.filePath(name)).path());
    QFile file(dir.filePath(name));
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one. The file is closed by its destructor, so it is complete when the
    // caller opens it.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return file.fileName();
}

QByteArray Store(s57::CCellDirectoryEntry& entry)
{
    QByteArray bytes;
    arch::CArchive ar(bytes, arch::CArchive::store);
    entry.Serialize(ar);
    // Closed by hand so that writing has ended before the return value is made; the archive's
    // destructor would run only after that.
    ar.Close();
    return bytes;
}

// Exceptions from Serialize pass through to the caller, which the tests of refused entries depend
// on.
s57::CCellDirectoryEntry LoadEntry(const std::string& bytes)
{
    QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
    arch::CArchive ar(data, arch::CArchive::load);
    s57::CCellDirectoryEntry entry;
    entry.Serialize(ar);
    return entry;
}
} // namespace

TEST(CellDirectory, KeyReadsUpperCaseAndOrdersByRegistryKeyThenCodeUnits)
{
    const std::string bytes = Key("gb4x0000", 4, 1);
    QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
    arch::CArchive ar(data, arch::CArchive::load);
    s57::SCellKey key;
    key.Serialize(ar);
    EXPECT_EQ(key.name, u"GB4X0000"_s);
    EXPECT_EQ(key.usage.usage, 4);
    EXPECT_EQ(key.usage.product, 1);

    const s57::SCellKey a{u"AB"_s, s57::SUsage(4, 1)}, b{u"ABC"_s, s57::SUsage(4, 1)}, c{u"AA"_s, s57::SUsage(5, 1)};
    EXPECT_TRUE(a < b);      // a prefix first
    EXPECT_TRUE(b < c);      // usage before name
    EXPECT_FALSE(a < a);
    // U+00C4 is 196 and Z is 90, so code units put Z first, where a language's own collation would
    // usually place the umlaut near A.
    const s57::SCellKey high{u"\u00C4"_s, s57::SUsage(4, 1)}, low{u"Z"_s, s57::SUsage(4, 1)};
    EXPECT_TRUE(low < high); // code units, not locale order
}

TEST(CellDirectory, OlderSchemasFillWhatTheyLackAndStoreAsSeven)
{
    s57::CCellDirectoryEntry old = LoadEntry(Entry(2, "ABC"));
    EXPECT_EQ(old.GetNumber1(), 11);
    EXPECT_EQ(old.GetShortValue(), 13);
    EXPECT_EQ(old.GetCompilationScale(), 50000);
    EXPECT_EQ(old.GetKey().name, u"ABC"_s);
    EXPECT_EQ(old.GetDate2().GetValue(), 2.5);
    // The third double in the bytes is 3.5 here too, but a schema-2 entry reports 0; the schema-7
    // entry in the next test reports the stored 3.5.
    EXPECT_EQ(old.GetDate3().GetValue(), 0.0);
    EXPECT_EQ(old.GetByte1(), 7);
    EXPECT_EQ(old.GetByte2(), 8);
    // Schema 2 has no index extent, so it comes from the stored rectangle widened by 1666666 on
    // each side: north becomes 511666666 and west 8333334. That is a sixth of the rectangle's
    // 10000000 span, rounded down; these numbers alone do not tell a fixed margin from a
    // proportional one.
    EXPECT_EQ(old.GetIndexExtent().north, 510000000 + 1666666);
    EXPECT_EQ(old.GetIndexExtent().west, 10000000 - 1666666);
    // The missing coverage is filled with one four-corner polygon over the stored rectangle,
    // without the margin.
    ASSERT_EQ(old.GetCoverage().size(), 1u);
    ASSERT_EQ(old.GetCoverage()[0].GetVertices().size(), 4u);
    EXPECT_EQ(old.GetCoverage()[0].GetBounds().north, 510000000);
    EXPECT_EQ(old.GetCoverage()[0].GetBounds().east, 20000000);

    // Stored again it is schema 7 and reads back the same.
    const QByteArray stored = Store(old);
    ASSERT_EQ(stored.at(0), 7);
    s57::CCellDirectoryEntry again = LoadEntry(stored.toStdString());
    // Comparing the bytes also covers fields that no getter is called for here.
    EXPECT_EQ(Store(again), stored);
    EXPECT_EQ(again.GetIndexExtent().north, old.GetIndexExtent().north);
    EXPECT_EQ(again.GetCoverage().size(), 1u);
}

TEST(CellDirectory, SchemaSevenFlagsTextAndCoverage)
{
    // The archive form of a four-corner polygon, as a schema-2 entry makes it.
    const s57::CCellDirectoryEntry source = LoadEntry(Entry(2, "ABC"));
    QByteArray polygonBytes;
    {
        arch::CArchive ar(polygonBytes, arch::CArchive::store);
        // Letting the polygon store itself spares the test from spelling out the polygon's layout.
        ar << source.GetCoverage()[0];
        ar.Close();
    }
    const std::string polygon = polygonBytes.toStdString();
    // The order is index extent, fourth date, text, flags, coverage count, polygons. Flags 0x0005
    // set bits 0 and 2, read back as suppressed and flag 3, while bits 1 and 3 stay clear for
    // flags 2 and 4.
    const std::string tail = Rect(1, 2, 3, 4) + BytesOf(4.5) + Text("note") + BytesOf<std::uint16_t>(0x0005) +
                             BytesOf<std::uint32_t>(1) + polygon;
    s57::CCellDirectoryEntry entry = LoadEntry(Entry(7, "ABC", tail));
    // A stored index extent is taken as it is, with no margin added.
    EXPECT_EQ(entry.GetIndexExtent().north, 1);
    EXPECT_EQ(entry.GetIndexExtent().west, 4);
    EXPECT_EQ(entry.GetDate3().GetValue(), 3.5);
    EXPECT_EQ(entry.GetDate4().GetValue(), 4.5);
    EXPECT_EQ(entry.GetText(), u"note"_s);
    EXPECT_TRUE(entry.IsSuppressed());
    EXPECT_FALSE(entry.GetFlag2());
    EXPECT_TRUE(entry.GetFlag3());
    EXPECT_FALSE(entry.GetFlag4());
    ASSERT_EQ(entry.GetCoverage().size(), 1u);
    EXPECT_EQ(entry.GetCoverage()[0].GetVertices().size(), 4u);

    // A coverage count the bytes cannot hold is refused before anything is allocated.
    const std::string huge = Rect(1, 2, 3, 4) + BytesOf(4.5) + Text("") + BytesOf<std::uint16_t>(0) + BytesOf<std::uint32_t>(0x7FFFFFFF);
    EXPECT_THROW(LoadEntry(Entry(7, "ABC", huge)), win::CArchiveException);
    EXPECT_ANY_THROW(LoadEntry(Entry(8, "ABC")));
}

TEST(CellDirectory, FileKeepsFirstOfEqualKeysRejectsUnsafeNamesAndAppliesFixes)
{
    QTemporaryDir dir;
    // Both keys read as X1, so two stored extra keys leave one.
    const std::string extra = Key("x1", 4, 1) + Key("X1", 4, 1);
    const QString path =
        Write(dir, u"directory/pellmark.directory"_s,
              Directory({{Key("abc", 4, 1), Entry(2, "ABC")},
                         {Key("ABC", 4, 1), Entry(1, "ABC")},
                         {Key("DEF", 5, 1), Entry(2, "DEF")},
                         {Key("../../etc", 4, 1), Entry(2, "../../etc")},
                         {Key("a\\b", 4, 1), Entry(2, "A\\B")}},
                        extra, 2));
    // Only the directory's path goes to the constructor, which finds this file beside it, so it
    // must be written first. "007" is decimal 7 and the carriage return does no harm. The four abc
    // lines are refused for a zero, a hex number, a trailing letter and a third column, so ABC
    // keeps 50000. The ghi line adds no entry.
    Write(dir, u"directory/compscalefixes.txt"_s, "def\t007\r\nabc\t0\nabc\t0x10\nabc\t12a\nabc\t1\t2\nghi\t99\n");

    pmx::CLogger log;
    const s57::CCellDirectory directory(path, &log);
    // Of five stored entries, the second ABC and the two names with path separators are dropped
    // without failing the load.
    ASSERT_EQ(directory.size(), 2u);
    const auto abc = directory.Find({u"ABC"_s, s57::SUsage(4, 1)});
    ASSERT_NE(abc, directory.end());
    EXPECT_EQ(abc->second->GetByte1(), 7); // the schema-2 entry read first
    EXPECT_EQ(abc->second->GetCompilationScale(), 50000);
    EXPECT_EQ(directory.Find({u"DEF"_s, s57::SUsage(5, 1)})->second->GetCompilationScale(), 7);
    EXPECT_EQ(directory.GetExtraKeys().size(), 1u);

    // Truncated: an archive exception, no directory.
    const QString cut = Write(dir, u"cut.directory"_s, Directory({{Key("ABC", 4, 1), Entry(2, "ABC")}}).substr(0, 40));
    // Braces matter: with parentheses the statement would declare a variable named cut instead of
    // opening the file. The 40 bytes are 5 of header, 14 of key and 21 of the entry, which ends
    // after the first letter of its own name.
    EXPECT_THROW(s57::CCellDirectory{cut}, win::CArchiveException);
    const QString many = Write(dir, u"many.directory"_s, "\x01"s + BytesOf<std::uint32_t>(0xFFFFFFFF));
    EXPECT_THROW(s57::CCellDirectory{many}, win::CArchiveException);
    EXPECT_ANY_THROW(s57::CCellDirectory{dir.filePath(u"missing.directory"_s)});
}

TEST(CellDirectory, ScaleFixLines)
{
    // Names are folded to upper case and the later line wins, so A is 6, the reverse of the
    // directory's first-wins rule. Spaces around a number are ignored, and a line with an empty
    // name is skipped.
    const auto fixes = s57::CCompScaleFixes::Parse("a\t5\nA\t6\nb\t0\nc\t0x12\nd\t12a\ne\t1\t2\nf\t007\n\t\ng\t 8 \n");
    const std::map<QString, std::uint32_t> expected{{u"A"_s, 6}, {u"F"_s, 7}, {u"G"_s, 8}};
    EXPECT_EQ(fixes, expected);
}

TEST(SencFolderName, PathsFollowTheLayoutAndFindOtherLetterCase)
{
    QTemporaryDir dir;
    const s57::CSencFolderName store(file::CFolderName(dir.path()));
    const s57::SCellKey key{u"ABC"_s, s57::SUsage(131, 2)};
    // With nothing on disk yet, the paths come out in the store's own spelling.
    EXPECT_EQ(store.Path_CellFolder(key).AsString(), dir.path() + u"/cells/ODD/131/ABC/"_s);
    EXPECT_EQ(store.Path_CellCurrent(key).AsString(), dir.path() + u"/cells/ODD/131/ABC/ABC.current"_s);
    EXPECT_EQ(store.Path_Directory().AsString(), dir.path() + u"/directory/pellmark.directory"_s);
    EXPECT_FALSE(store.IsValid());

    // The store object was made before these files exist, so it has to look at the disk when asked
    // and not just on construction.
    Write(dir, u"PELLMARK.SENC"_s, "x");
    Write(dir, u"Cells/odd/131/abc/abc.Current"_s, "x");
    EXPECT_TRUE(store.IsValid());
    EXPECT_EQ(store.Path_CellCurrent(key).AsString(), dir.path() + u"/Cells/odd/131/abc/abc.Current"_s);
    EXPECT_TRUE(store.Path_CellCurrent(key).Exists());
    // Folders that exist lend their spelling, while the file that does not exist keeps the default
    // one.
    EXPECT_EQ(store.Path_CellPrevious(key).AsString(), dir.path() + u"/Cells/odd/131/abc/ABC.previous"_s);

    // A separator or ".." would lead out of the cell's folder and an empty name would leave no
    // folder of its own, so each gives an empty path.
    for (const QString& name : {u"../X"_s, u"A/B"_s, u"A\\B"_s, u".."_s, QString()})
    {
        EXPECT_TRUE(store.Path_CellFolder({name, s57::SUsage(4, 1)}).IsEmpty()) << name.toStdString();
        EXPECT_TRUE(store.Path_CellCurrent({name, s57::SUsage(4, 1)}).AsString().isEmpty());
    }
}
