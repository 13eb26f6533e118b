/*
 * Tests the stores that keep settings records: registry keys, the private profile, the string
 * table, text files and shared maps. The fixture gives each test its own registry and home folder,
 * so a test can write through a store and compare the raw values or bytes left behind. Many stores
 * live in an inner scope, because the destructor is what stores the last record. Failures are
 * played through the atomic writer's fault hook, environment variables and a small mounted disk,
 * and a second process shows that settings outlive the one that wrote them.
 */
#include "pmx/ProfileFile.h"
#include "pmx/ProfileKeys.h"
#include "pmx/ProfileMapOrPrivate.h"
#include "pmx/ProfilePrivate.h"
#include "pmx/ProfileRegistryKey.h"
#include "pmx/ProfileResource.h"
#include "pmx/ProfileWriteFailure.h"
#include "pmx/StringResource.h"
#include "registry/Registry.h"
#include "testing/SmallFileSystem.h"
#include "testing/TemporaryRegistry.h"
#include "win/AtomicFile.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <functional>

using namespace Qt::StringLiterals;
using namespace pmx;

namespace
{
// A file that cannot be opened gives the same empty result as an empty one, so a caller comparing
// two reads must first make sure that there was something to read.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QFile creates no folders, so the folder must exist; an older file of that name is cut to nothing
// first.
bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A registry and a home folder of the test's own, and the application's maker and product.
class ProfileStores : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_registry.IsValid());
        // The maker and product belong to the whole process, not to the fixture, so they are kept
        // here for TearDown to put back for the tests that follow.
        m_company = GetProfileCompanyName();
        m_product = GetProfileProductName();
        SetApplicationProfile(u"Pellmark"_s, u"Zelvane"_s);
    }
    void TearDown() override { SetApplicationProfile(m_company, m_product); }

    // The raw value under HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE; type REG_NONE when there is none.
    static QByteArray RawValue(reg::HKEY root, const QString& path, const QString& name, DWORD* type)
    {
        *type = reg::REG_NONE;
        reg::HKEY key = nullptr;
        if (reg::RegOpenKeyEx(root, path, reg::KEY_READ, &key) != ERROR_SUCCESS)
            return {};
        QByteArray data;
        reg::QueryBinary(key, name, &data, type);
        reg::RegCloseKey(key);
        return data;
    }
    static void SetMachineValue(const QString& path, const QString& name, const QString& text)
    {
        reg::HKEY key = nullptr;
        // A failed assertion leaves just this helper; the calling test runs on without the value.
        ASSERT_EQ(reg::RegCreateKeyEx(reg::HKEY_LOCAL_MACHINE, path, reg::KEY_ALL_ACCESS, &key),
                  ERROR_SUCCESS);
        reg::SetString(key, name, text);
        reg::RegCloseKey(key);
    }

    QString Path(const QString& name) const { return m_registry.Path(name); }

private:
    zvtest::TemporaryRegistry m_registry{zvtest::TemporaryRegistry::Home::Own};
    QString m_company;
    QString m_product;
};

QByteArray Utf16z(const QString& text)
{
    // The registry keeps the terminating zero with the text, so it is counted too: "1" becomes two
    // UTF-16 units, 4 bytes.
    QByteArray bytes(reinterpret_cast<const char*>(text.utf16()), (text.size() + 1) * 2);
    return bytes;
}

TEST_F(ProfileStores, PrivateStoresRegSzTextsUnderTheSectionKey)
{
    {
        // The scope ends the store before the raw values are read, since its last record is still
        // pending until then.
        CProfilePrivate options(u"Options"_s);
        options.SetInt(u"Height Units"_s, 1);
        // The second set flushes the first; the destructor flushes the second.
        options.SetInt(u"Depth Units"_s, 2);
        options.SetEntry(u"Place"_s);
        // The comma inside the text forces quotes around that token, and the rectangle adds four
        // tokens in the order left, top, right, bottom, which makes six in all.
        options << u"a,b"_s << 7 << CRect{1, 2, 3, 4};
    }
    DWORD type = 0;
    const QString key = u"Software\\Pellmark\\Zelvane\\Options"_s;
    EXPECT_EQ(RawValue(reg::HKEY_CURRENT_USER, key, u"Height Units"_s, &type), Utf16z(u"1"_s));
    EXPECT_EQ(type, reg::REG_SZ);
    EXPECT_EQ(RawValue(reg::HKEY_CURRENT_USER, key, u"Depth Units"_s, &type), Utf16z(u"2"_s));
    EXPECT_EQ(RawValue(reg::HKEY_CURRENT_USER, key, u"Place"_s, &type), Utf16z(u"\"a,b\",7,1,2,3,4"_s));

    CProfilePrivate again(u"Options"_s);
    EXPECT_EQ(again.GetInt(u"Height Units"_s, 0, false), 1);
    EXPECT_EQ(again.GetInt(u"Depth Units"_s, 0, false), 2);
    // The first >> after this loads the whole record; the following ones go on from where the last
    // token ended, so the order must match the writing.
    again.SetEntry(u"Place"_s);
    QString text;
    int number = 0;
    CRect rect;
    again >> text >> number >> rect;
    EXPECT_EQ(text, u"a,b"_s);
    EXPECT_EQ(number, 7);
    EXPECT_EQ(rect, (CRect{1, 2, 3, 4}));
    // A missing entry reads as its default and, with write-back, is created with it.
    EXPECT_EQ(again.GetInt(u"Missing"_s, 3, true), 3);
    // The write-back is still pending after the get, and this store lives on, so the raw value
    // would not be there without the flush.
    again.Flush();
    EXPECT_EQ(RawValue(reg::HKEY_CURRENT_USER, key, u"Missing"_s, &type), Utf16z(u"3"_s));
}

TEST_F(ProfileStores, PrivateReadsOnlyTextValuesAndDebugHasItsOwnSection)
{
    {
        CProfilePrivateDebug debug;
        debug.SetBool(u"Trace"_s, true);
        EXPECT_EQ(debug.GetSection(), u"Debug"_s);
    }
    CProfilePrivate section(u"Debug"_s);
    EXPECT_TRUE(section.GetBool(u"Trace"_s, false, false));

    reg::HKEY key = nullptr;
    ASSERT_EQ(reg::RegCreateKeyEx(reg::HKEY_CURRENT_USER, u"Software\\Pellmark\\Zelvane\\Debug"_s,
                                  reg::KEY_ALL_ACCESS, &key),
              ERROR_SUCCESS);
    // Written past the store as a number, which the store has no way to produce itself.
    reg::SetDword(key, u"Level"_s, 5);
    reg::RegCloseKey(key);
    // The value 5 exists but is not text, so it counts as missing and the default 9 comes back.
    EXPECT_EQ(section.GetInt(u"Level"_s, 9, false), 9);
}

// The stores' own Load and Store, to put exact record texts in and take them out.
template <class Base> struct CRaw : Base
{
    using Base::Base;
    using Base::Load;
    using Base::Store;
};

TEST_F(ProfileStores, PrivateKeepsAnIniFileUntilTheApplicationNamesItsMaker)
{
    // With no maker named, the profile goes to an ini file in the home folder instead of the
    // registry; the two checks at the end prove where it went.
    SetApplicationProfile(QString(), u"Zelvane"_s);
    // Quotes and spaces at either end are part of the record and must come back unchanged.
    const QStringList records = {u"\"a,b\",7"_s, u"x,\"y\""_s, u"  7 "_s, u"@at"_s, u"a=b;c"_s, u""_s};
    {
        CRaw<CProfilePrivate> writer(u"Options"_s);
        for (qsizetype i = 0; i < records.size(); ++i)
        {
            writer.SetEntry(u"Record %1"_s.arg(i));
            // Calling Store directly leaves the record idle, so the next SetEntry has nothing
            // pending that could overwrite the text just stored.
            writer.Store(records[i]);
        }
    }
    CRaw<CProfilePrivate> reader(u"Options"_s);
    for (qsizetype i = 0; i < records.size(); ++i)
    {
        reader.SetEntry(u"Record %1"_s.arg(i));
        EXPECT_EQ(reader.Load(), records[i]) << i;
    }
    EXPECT_TRUE(QFileInfo::exists(Path(u"home/.config/Zelvane.ini"_s)));
    EXPECT_FALSE(QFileInfo::exists(Path(u"registry/HKEY_CURRENT_USER.reg"_s)));
}

TEST_F(ProfileStores, RegistryKeyReadsTextValuesOnly)
{
    const QString path = u"Software\\Pellmark\\Common\\S57 Drawing"_s;
    SetMachineValue(path, u"Font size"_s, u"1.5"_s);
    {
        reg::HKEY key = nullptr;
        ASSERT_EQ(reg::RegOpenKeyEx(reg::HKEY_LOCAL_MACHINE, path, reg::KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
        reg::SetDword(key, u"Count"_s, 4);
        // The text must come back with its percent signs: the store does not expand variables.
        reg::SetString(key, u"Expand"_s, u"%HOME%"_s, reg::REG_EXPAND_SZ);
        reg::RegCloseKey(key);
    }
    CProfileRegistryKey store(reg::HKEY_LOCAL_MACHINE, path);
    ASSERT_NE(store.GetKey(), nullptr);
    EXPECT_EQ(store.GetDouble(u"Font size"_s, 1.0, false), 1.5);
    // The key holds the number 4 under this name, yet the read gives -1, as for a missing value.
    EXPECT_EQ(store.GetInt(u"Count"_s, -1, false), -1);
    EXPECT_EQ(store.GetString(u"Expand"_s, QString(), false), u"%HOME%"_s);
    EXPECT_EQ(store.GetString(u"Missing"_s, u"none"_s, false), u"none"_s);
}

TEST_F(ProfileStores, MachineSettingsAreReadButNotWrittenByAnOrdinaryUser)
{
    const QString path = u"SOFTWARE\\Pellmark\\Zelvane\\S57 Chart Settings"_s;
    SetMachineValue(path, u"Group 1 Zoom Factor"_s, u"4.5"_s);
    const QByteArray hive = ReadAll(Path(u"registry/HKEY_LOCAL_MACHINE.reg"_s));
    // Without this check two failed reads, both empty, would pass for an unchanged file.
    ASSERT_FALSE(hive.isEmpty());

    // Makes the registry refuse writes to the machine's keys, as it would for an ordinary user.
    qputenv("PELLMARK_REGISTRY_MACHINE_READONLY", "1");
    {
        CProfileLocalMachine machine(u"S57 Chart Settings"_s);
        // Creating the key with all access fails here, so the constructor falls back to opening it
        // for reading.
        EXPECT_NE(machine.GetKey(), nullptr);
        // The write-back is asked for but goes nowhere: the value is read as 4.5, and the flush
        // that follows finds that the key was not opened for writing.
        EXPECT_EQ(machine.GetDouble(u"Group 1 Zoom Factor"_s, 4.0, true), 4.5);
        EXPECT_EQ(machine.GetDouble(u"Coverage Zoom Factor"_s, 400.0, true), 400.0);
        machine.SetInt(u"Other"_s, 1);
    }
    EXPECT_EQ(ReadAll(Path(u"registry/HKEY_LOCAL_MACHINE.reg"_s)), hive);

    // A key that does not exist and cannot be created: no key, defaults, no writes.
    {
        CProfileLocalMachine missing(u"Nowhere"_s);
        EXPECT_EQ(missing.GetKey(), nullptr);
        missing.SetInt(u"Value"_s, 3);
        // This get flushes the 3 first, which is lost for want of a key; the load is then empty,
        // so the default 8 comes back.
        EXPECT_EQ(missing.GetInt(u"Value"_s, 8, true), 8);
    }
    EXPECT_EQ(ReadAll(Path(u"registry/HKEY_LOCAL_MACHINE.reg"_s)), hive);

    // With write access the write-back creates the missing value.
    qunsetenv("PELLMARK_REGISTRY_MACHINE_READONLY");
    {
        CProfileLocalMachine machine(u"S57 Chart Settings"_s);
        // The result does not matter here. What counts is the pending write-back, which the
        // destructor stores.
        machine.GetDouble(u"Coverage Zoom Factor"_s, 400.0, true);
    }
    DWORD type = 0;
    EXPECT_EQ(RawValue(reg::HKEY_LOCAL_MACHINE, path, u"Coverage Zoom Factor"_s, &type), Utf16z(u"400"_s));
}

TEST_F(ProfileStores, ResourceReadsTheStringTableAndStoresNothing)
{
    RegisterStringResources({{61001, u"Red,255,\"dark red\""}});
    {
        CProfileResource table(61001);
        EXPECT_EQ(table.ReadString(QString()), u"Red"_s);
        EXPECT_EQ(table.ReadInt(0), 255);
        EXPECT_EQ(table.ReadString(QString()), u"dark red"_s);
        // The record is used up after three tokens, and a read past its end gives the default.
        EXPECT_EQ(table.ReadString(u"end"_s), u"end"_s);
        // Ends the reading, so that the write below starts a record of its own; that record is
        // dropped when the table goes out of scope.
        table.Flush();
        table.WriteInt(5);
    }
    CProfileResource again(61001);
    EXPECT_EQ(again.ReadString(QString()), u"Red"_s);
    CProfileResource missing(61002);
    // An unknown string number loads as an empty record, not as an error.
    EXPECT_EQ(missing.ReadInt(-4), -4);
}

TEST_F(ProfileStores, FileHoldsOneRecordPerLine)
{
    // Neither folder exists yet; opening the file for writing has to create both.
    const QString path = Path(u"new/folder/filter.zlvfilter"_s);
    {
        CProfileFile out(path, CProfileFile::kWrite);
        ASSERT_TRUE(out.IsOk());
        out << u"Station"_s << 3;
        EXPECT_TRUE(out.NextRecord());
        out << u"Höhe, in m"_s << 2.5;
        EXPECT_TRUE(out.NextRecord());
        // No NextRecord follows, so the last line gets no line end; the destructor still stores
        // it.
        out << true;
    }
    // The second text is quoted for its comma, the numbers are plain, and true is written as 1.
    EXPECT_EQ(ReadAll(path), u"Station,3\r\n\"Höhe, in m\",2.5\r\n1"_s.toUtf8());

    CProfileFile in(path, CProfileFile::kRead);
    ASSERT_TRUE(in.IsOk());
    QString text;
    int number = 0;
    double value = 0;
    bool flag = false;
    in >> text >> number;
    EXPECT_EQ(text, u"Station"_s);
    EXPECT_EQ(number, 3);
    ASSERT_TRUE(in.NextRecord());
    in >> text >> value;
    EXPECT_EQ(text, u"Höhe, in m"_s);
    EXPECT_EQ(value, 2.5);
    ASSERT_TRUE(in.NextRecord());
    in >> flag;
    EXPECT_TRUE(flag);
    EXPECT_FALSE(in.NextRecord());
    // Asking again after the end must stay false and must not start over at the first record.
    EXPECT_FALSE(in.NextRecord());
    EXPECT_FALSE(in.IsOk());
}

TEST_F(ProfileStores, FileRecordsReadBackAsWritten)
{
    const QStringList records = {
        u"line\nfeed"_s,
        u"carriage\rreturn"_s,
        u"both\r\nends"_s,
        u"trailing CR\r"_s,
        u"\r"_s,
        u"\n\n"_s,
        u"\r\n"_s,
        u"a\x10n"_s,
        u"\x10\x10r"_s,
        u"end\x10"_s,
        u"plain, \"text\""_s,
        u""_s,
        u"last\r"_s,
    };
    // A mark at the start of a record that starts the file is the record's, not the encoding's.
    const QStringList first = {u"\uFEFFmarked"_s};
    // The marked record needs a file of its own, because the mark can be mistaken for the
    // encoding's only at the very start of a file.
    for (const QStringList& written : {records, first})
    {
        const QString path = Path(u"records.txt"_s);
        {
            CRaw<CProfileFile> out(path, CProfileFile::kWrite);
            for (qsizetype i = 0; i < written.size(); ++i)
            {
                // NextRecord stands between records and not after the last, so a file of one
                // record has no line end at all.
                if (i > 0)
                {
                    EXPECT_TRUE(out.NextRecord());
                }
                out.Store(written[i]);
            }
            EXPECT_TRUE(out.Close());
        }
        // One line a record, whatever the records hold.
        const QByteArray bytes = ReadAll(path);
        // Line ends inside a record must be stored in some other form, so the bytes counted here
        // are the separators alone: 13 records give 12 of each, and the single marked record gives
        // none.
        EXPECT_EQ(bytes.count('\n'), written.size() - 1);
        EXPECT_EQ(bytes.count('\r'), written.size() - 1);

        CRaw<CProfileFile> in(path, CProfileFile::kRead);
        QStringList read;
        // The first record is current as soon as the file is open, so it is loaded before
        // NextRecord is called.
        do
            read.append(in.Load());
        while (in.NextRecord());
        EXPECT_EQ(read, written);
    }
}

TEST_F(ProfileStores, FileReadsOlderFilesAndLineEnds)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
        QStringList records;
    };
    // A line end at the very end opens no further record, while an empty line in the middle is
    // one. The code page bytes have no mark and are not valid UTF-8, which is what tells them
    // apart. The UTF-16 bytes carry their length, 10 with the mark, because the literal would
    // otherwise end at its first zero.
    const Case cases[] = {
        {"trailing line end", "a,1\r\nb,2\r\n", {u"a,1"_s, u"b,2"_s}},
        {"line feeds only", "a\nb", {u"a"_s, u"b"_s}},
        {"empty line kept", "a\r\n\r\nc", {u"a"_s, u""_s, u"c"_s}},
        {"lone CR stays", "a\rb\r\nc", {u"a\rb"_s, u"c"_s}},
        {"DLE not before n, r or DLE stays", "a\x10z\r\n\x10", {u"a\x10z"_s, u"\x10"_s}},
        {"code page 1252", "caf\xE9,1\r\nna\xEFve", {u"café,1"_s, u"naïve"_s}},
        {"UTF-8 with mark", "\xEF\xBB\xBFx\xC3\xA9", {u"xé"_s}},
        {"UTF-16", QByteArray("\xFF\xFEq\0\r\0\n\0r\0", 10), {u"q"_s, u"r"_s}},
    };
    for (const Case& c : cases)
    {
        const QString path = Path(u"old.txt"_s);
        ASSERT_TRUE(WriteAll(path, c.bytes));
        CRaw<CProfileFile> in(path, CProfileFile::kRead);
        QStringList records;
        do
            records.append(in.Load());
        while (in.NextRecord());
        EXPECT_EQ(records, c.records) << c.name;
    }

    // An empty file has no records.
    ASSERT_TRUE(WriteAll(Path(u"empty.txt"_s), QByteArray()));
    CProfileFile empty(Path(u"empty.txt"_s), CProfileFile::kRead);
    // No record and an empty record look alike to a typed read: both give the default.
    EXPECT_EQ(empty.ReadInt(6), 6);
    EXPECT_FALSE(empty.NextRecord());
}

TEST_F(ProfileStores, FileThatCannotBeOpenedReadsNothingAndTakesNoWrites)
{
    ASSERT_TRUE(WriteAll(Path(u"plain"_s), "x"));
    // A file stands where the folder should be created.
    CProfileFile blocked(Path(u"plain/sub/file.txt"_s), CProfileFile::kWrite);
    EXPECT_FALSE(blocked.IsOk());
    // The write must be swallowed without harm, both now and when the destructor flushes it.
    blocked << 1;
    EXPECT_FALSE(blocked.NextRecord());

    CProfileFile missing(Path(u"missing.txt"_s), CProfileFile::kRead);
    EXPECT_FALSE(missing.IsOk());
    EXPECT_EQ(missing.ReadInt(9), 9);
    EXPECT_FALSE(missing.NextRecord());

    CProfileFile badMode(Path(u"mode.txt"_s), 2);
    EXPECT_FALSE(badMode.IsOk());
}

TEST_F(ProfileStores, FileIsReplacedOnlyWhenCompletelyWritten)
{
    const QString path = Path(u"filter.txt"_s);
    ASSERT_TRUE(WriteAll(path, "old,1"));
    {
        CProfileFile out(path, CProfileFile::kWrite);
        out << u"new"_s;
        out.NextRecord();
        out << 2;
        // One record is finished and another begun, but the old content stays in place until the
        // writer is done.
        EXPECT_EQ(ReadAll(path), QByteArray("old,1"));
    }
    // The destructor has completed the new file and put it in the old one's place.
    EXPECT_EQ(ReadAll(path), QByteArray("new\r\n2"));
}

namespace
{
// The disk fills up after some writes have gone through.
int g_writesLeft = 0;
int DiskFillsUp(win::EAtomicWriteStep step, const QString&)
{
    // The counter goes down at Written steps only, because && stops at the first false part. With
    // 3 left, three such steps pass and the fourth reports a full disk, as do those after it; 0
    // lets a step go ahead.
    return step == win::EAtomicWriteStep::Written && g_writesLeft-- <= 0 ? ENOSPC : 0;
}

// Writes records until Close; whether the file was stored.
bool WriteRecords(const QString& path, int count, QString* error)
{
    // Each record has three tokens, and its number makes the lines differ, so a file that was cut
    // short or mixed with an older one would show.
    CProfileFile out(path, CProfileFile::kWrite);
    for (int i = 0; i < count; ++i)
    {
        if (i > 0)
            out.NextRecord();
        out << u"Record number"_s << i << u"with some text to fill the line"_s;
    }
    // Close reports whether the file was stored, and the error text is fetched after it, since a
    // failure may first come up there.
    const bool ok = out.Close();
    *error = out.GetErrorText();
    return ok;
}
} // namespace

TEST_F(ProfileStores, FileThatCannotBeWrittenCompletelyKeepsTheOldFileAndSaysWhy)
{
    const QString path = Path(u"filter.txt"_s);
    QString error;
    ASSERT_TRUE(WriteRecords(path, 249, &error));
    EXPECT_TRUE(error.isEmpty());
    const QByteArray before = ReadAll(path);

    win::SetAtomicWriteFaultHook(&DiskFillsUp);
    // The first 300 Written steps pass and the next one fails, so the disk fills up in the middle
    // of the new file rather than at its start.
    g_writesLeft = 300;
    EXPECT_FALSE(WriteRecords(path, 260, &error));
    win::SetAtomicWriteFaultHook(nullptr);
    EXPECT_EQ(error, u"No space left on device"_s);
    EXPECT_EQ(ReadAll(path), before);
    // No other visible file may be left in the folder, such as a half-written one.
    EXPECT_EQ(QDir(Path(QString())).entryList(QDir::Files), QStringList{u"filter.txt"_s});

    // The destructor alone does the same, silently.
    win::SetAtomicWriteFaultHook(&DiskFillsUp);
    // The fourth Written step fails while the ten records go out, and no Close is called that
    // could report it.
    g_writesLeft = 3;
    {
        CProfileFile out(path, CProfileFile::kWrite);
        for (int i = 0; i < 10; ++i)
        {
            out << i;
            out.NextRecord();
        }
    }
    win::SetAtomicWriteFaultHook(nullptr);
    EXPECT_EQ(ReadAll(path), before);
}

TEST_F(ProfileStores, FileOnAFullDiskNeedsMount)
{
    zvtest::CSmallFileSystem fs;
    // Mounting may not be possible where the tests run; the test is then skipped, not failed.
    ZV_SKIP_UNLESS_MOUNTED(fs);
    const QString path = fs.Path(u"filter.txt"_s);
    QString error;
    ASSERT_TRUE(WriteRecords(path, 249, &error));
    const QByteArray before = ReadAll(path);
    fs.Fill();
    // The same 249 records as before do not fit, because the old file keeps its space until the
    // new one is complete.
    EXPECT_FALSE(WriteRecords(path, 249, &error));
    EXPECT_EQ(error, u"No space left on device"_s);
    EXPECT_EQ(ReadAll(path), before);
    EXPECT_EQ(QDir(fs.Path()).entryList(QDir::Files, QDir::Name),
              (QStringList{u"filler"_s, u"filter.txt"_s}));
}

TEST_F(ProfileStores, MapStoresOnOneSectionShareTheirValues)
{
    auto map = std::make_shared<CProfileMapOrPrivate::CMapOfSections>();
    CProfileMapOrPrivate first(map, u"Chart View"_s);
    // The name differs in letter case only, so it must lead to the section that the first store
    // uses.
    CProfileMapOrPrivate second(map, u"chart view"_s);
    first.SetInt(u"Zoom"_s, 4);
    EXPECT_EQ(second.GetInt(u"Zoom"_s, 0, false), 0); // not yet flushed
    first.Flush();
    EXPECT_EQ(second.GetInt(u"zoom"_s, 0, false), 4);
    second.SetEntry(u"Columns"_s);
    second << 10 << 20;
    // Values are shared through the map and not between the stores themselves, so the first store
    // sees these tokens only after the flush.
    second.Flush();
    first.SetEntry(u"Columns"_s);
    int a = 0;
    int b = 0;
    first >> a >> b;
    EXPECT_EQ(a, 10);
    EXPECT_EQ(b, 20);

    // Two stores and two spellings have made one section between them.
    EXPECT_EQ(map->size(), 1u);
    EXPECT_EQ(map->GetSection(u"CHART VIEW"_s)->GetValue(u"Zoom"_s), u"4"_s);
    EXPECT_EQ(map->GetSection(u"Page 01"_s), map->GetSection(u"page 1"_s));

    // Nothing of it reached the registry.
    DWORD type = 0;
    // The bytes are ignored; the type alone tells that no such value exists.
    RawValue(reg::HKEY_CURRENT_USER, u"Software\\Pellmark\\Zelvane\\Chart View"_s, u"Zoom"_s, &type);
    EXPECT_EQ(type, reg::REG_NONE);
}

TEST_F(ProfileStores, MapStoreWithoutMapUsesTheProfile)
{
    {
        // With no map to keep the section in, the store falls back to the private profile, which
        // is read back below.
        CProfileMapOrPrivate store(nullptr, u"Print"_s);
        store.SetEntry(u"Page"_s);
        store << 1 << 2;
    }
    CProfilePrivate profile(u"Print"_s);
    // The entry holds "1,2", and a get by name returns its first token.
    EXPECT_EQ(profile.GetString(u"Page"_s, QString(), false), u"1"_s);
}

// Run as a second process by SettingsSurviveTheProcess: writes settings and ends.
TEST_F(ProfileStores, ChildProcessWritesSettings)
{
    // The parent test sets this variable. In an ordinary run it is empty and the test skips
    // itself.
    const QByteArray registry = qgetenv("ZV_PROFILE_CHILD_REGISTRY");
    if (registry.isEmpty())
        GTEST_SKIP() << "runs only as the child of SettingsSurviveTheProcess";
    qputenv("PELLMARK_REGISTRY_DIR", registry);
    // SetUp has already given this process a registry of its own; the reset makes the next access
    // use the parent's folder named above.
    reg::ResetForTests();
    CProfilePrivate options(u"Options"_s);
    // The store is destroyed at the end of the test body, before TearDown changes the maker and
    // product back, and that stores the value.
    options.SetInt(u"Written By"_s, static_cast<int>(QCoreApplication::applicationPid()));
}

TEST_F(ProfileStores, SettingsSurviveTheProcess)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"ZV_PROFILE_CHILD_REGISTRY"_s, Path(u"registry"_s));
    child.setProcessEnvironment(environment);
    // The link leads to the running test program, so the child is the same program, limited by the
    // filter to the one test that writes.
    child.start(QFile::symLinkTarget(u"/proc/self/exe"_s),
                {u"--gtest_filter=ProfileStores.ChildProcessWritesSettings"_s});
    ASSERT_TRUE(child.waitForFinished(30000));
    // An exit code means something only after a normal exit, so a crash is ruled out first.
    ASSERT_EQ(child.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();

    // Drops what this process holds of the registry, so that the value comes from what the child
    // left on disk.
    reg::ResetForTests();
    CProfilePrivate options(u"Options"_s);
    const int writer = options.GetInt(u"Written By"_s, 0, false);
    // A child that skipped its test also exits with 0. The default 0 shows that case, and the
    // comparison with this process's number shows that another one wrote the value.
    EXPECT_NE(writer, 0);
    EXPECT_NE(writer, static_cast<int>(QCoreApplication::applicationPid()));
}
int FullDiskAtFirstWrite(win::EAtomicWriteStep step, const QString&)
{
    // Fails each Written step, so nothing gets through from the very first one.
    return step == win::EAtomicWriteStep::Written ? ENOSPC : 0;
}

int FailsWhenPutInPlace(win::EAtomicWriteStep step, const QString&)
{
    // Lets all the data be written and fails just before the rename, which is how an error comes
    // up as late as the closing of the key.
    return step == win::EAtomicWriteStep::BeforeRename ? EIO : 0;
}

// Settings that cannot be saved are told once per run, naming the settings file and the reason; the
// machine-wide settings, which an ordinary user may not write, are not.
TEST_F(ProfileStores, SettingsThatCannotBeSavedAreToldOncePerRunWithTheFileAndTheReason)
{
    struct SCase
    {
        const char* what;
        std::function<void()> fault;
        std::function<void(int)> write;
        const char* reason; // empty: nothing is told
    };
    // The store is a temporary that ends with the statement, so both the flush and the closing of
    // the key happen within the call, while the fault is in force.
    const auto writeOptions = [](int zoom) { CProfilePrivate(u"Options"_s).SetInt(u"Zoom"_s, zoom); };
    const auto writeMachine = [](int zoom)
    { CProfileLocalMachine(u"Directories"_s).SetInt(u"Zoom"_s, zoom); };
    // Goes to the machine's key, whose refused writes are expected to stay silent.
    const auto writeUserKey = [](int zoom)
    {
        CProfileRegistryKey(reg::HKEY_CURRENT_USER, u"Software\\Pellmark\\Zelvane\\Debug"_s)
            .SetInt(u"Zoom"_s, zoom);
    };
    const auto folderIsAFile = [this]
    {
        ASSERT_TRUE(WriteAll(Path(u"not-a-folder"_s), "x"));
        // A folder cannot be created below a plain file, so the registry has nowhere to put its
        // settings.
        qputenv("PELLMARK_REGISTRY_DIR", QFile::encodeName(Path(u"not-a-folder/registry"_s)));
    };
    const SCase cases[] = {
        {"a sound settings file", [] {}, writeOptions, ""},
        {"a registry folder below a file", folderIsAFile, writeOptions, "Access is denied"},
        {"a full disk at the write", [] { win::SetAtomicWriteFaultHook(&FullDiskAtFirstWrite); },
         writeOptions, "There is not enough space on the disk"},
        {"a failure when the key is closed", [] { win::SetAtomicWriteFaultHook(&FailsWhenPutInPlace); },
         writeOptions, "cannot write to the specified device"},
        {"a user key of its own, full disk", [] { win::SetAtomicWriteFaultHook(&FullDiskAtFirstWrite); },
         writeUserKey, "There is not enough space on the disk"},
        {"a user key of its own, folder below a file", folderIsAFile, writeUserKey, "Access is denied"},
        {"machine settings of an ordinary user", [] { qputenv("PELLMARK_REGISTRY_MACHINE_READONLY", "1"); },
         writeMachine, ""},
    };
    // Kept because some faults point the variable elsewhere; each pass puts it back.
    const QByteArray folder = qgetenv("PELLMARK_REGISTRY_DIR");
    // The first case stores 3 and then 4. The later ones fail or write to the machine's key, so 4
    // is what the last check finds.
    int zoom = 3;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        QStringList told;
        SetProfileWriteNotice([&told](const QString& text) { told.append(text); });
        c.fault();
        // The registry must start afresh after the fault is set, or it would go on with the folder
        // and data it already holds.
        reg::ResetForTests();
        // Asked for while the fault is in force: one fault moves the folder, and the notice has to
        // name the file in that place.
        const QString file = reg::HiveFile(reg::HKEY_CURRENT_USER);
        // Two writes that change something: the first failure is told, the second is not.
        c.write(zoom++);
        c.write(zoom++);
        // All faults are undone here, whichever one was set, and before the checks, which may
        // leave the pass early.
        win::SetAtomicWriteFaultHook(nullptr);
        qputenv("PELLMARK_REGISTRY_DIR", folder);
        qunsetenv("PELLMARK_REGISTRY_MACHINE_READONLY");
        QFile::remove(Path(u"not-a-folder"_s));
        reg::ResetForTests();
        if (*c.reason == '\0')
        {
            EXPECT_TRUE(told.isEmpty()) << told.join(u'\n').toStdString();
            continue;
        }
        // Stops the test when nothing was told, since the checks below look at the first notice.
        ASSERT_EQ(told.size(), 1) << "once per run";
        EXPECT_TRUE(told[0].contains(file)) << told[0].toStdString();
        EXPECT_TRUE(told[0].contains(QLatin1String(c.reason))) << told[0].toStdString();
    }
    // The last notice function refers to a list that ended with its pass of the loop, so it must
    // not stay installed.
    SetProfileWriteNotice(nullptr);
    // The failed writes are gone, the sound ones stayed.
    EXPECT_EQ(CProfilePrivate(u"Options"_s).GetInt(u"Zoom"_s, 0, false), 4);
}
} // namespace
